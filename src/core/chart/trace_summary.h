#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "chart/trace_math.h"
#include "rf/rf_file.h"

namespace korvex {

// What orders the points of a pixel column when a trace is reduced to its columns: any increasing
// function of the plotted value. dB and VSWR go by magnitude (no signal reads as the dB floor of
// -100 dB in dB, and as a gap in VSWR when it is NaN); phase and the real part of a
// spreadsheet set go by the value itself. A non-finite key is a gap in the line.
enum class ColumnKey { dbMagnitude, vswrMagnitude, phase, real };

// The key that orders a chart type's columns, or none for a chart type whose values depend on
// neighbouring points (group delay) or that has no rectangular trace.
std::optional<ColumnKey> columnKeyFor(ChartType type, bool spreadsheet);

double columnKeyOf(ColumnKey key, const Complex& s);

// The extremes of one parameter's column key over a sweep, kept in blocks of 16, 256, 4096, ...
// points. A range's lowest and highest point is then read from a few blocks instead of every point,
// which lets a zoom or pan reduce a million-point trace to its pixel columns without reading the
// million points again. The summary refers to the points it was built from: they must outlive it,
// unchanged.
class TraceSummary {
  public:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    TraceSummary(std::span<const TouchstonePoint> points, std::size_t param, ColumnKey key);
    // Over values already computed, a value beyond `reach` counting as no value (a gap).
    TraceSummary(std::shared_ptr<const std::vector<double>> values, double reach);

    struct Extremes {
        std::uint32_t lo = kNone;  // the first point with the lowest finite key
        std::uint32_t hi = kNone;  // the first point with the highest finite key
        bool gap = false;          // some point in the range has a non-finite key
    };
    // Over the points [a, b).
    Extremes extremes(std::size_t a, std::size_t b) const;

    double keyAt(std::size_t i) const;
    std::size_t param() const { return param_; }
    ColumnKey key() const { return key_; }

  private:
    struct Node {
        double loKey = 0.0;
        double hiKey = 0.0;
        std::uint32_t lo = kNone;
        std::uint32_t hi = kNone;
        bool gap = false;
    };
    void build(std::size_t count);

    std::span<const TouchstonePoint> points_;
    std::size_t param_ = 0;
    ColumnKey key_ = ColumnKey::real;
    std::shared_ptr<const std::vector<double>> values_;  // when set, the keys themselves
    double reach_ = 0.0;
    std::vector<std::vector<Node>> levels_;  // level l holds blocks of 16^(l+1) points
};

// The group delays of one parameter over a whole sorted sweep, computed once, with what the Y
// scale reads of any stretch of them: how many are finite and how many lie beyond
// kDelayScaleCutNs, and their extremes with and without those beyond it. A zoom, a pan or another
// set added then reads a million-point sweep's delays from a few blocks.
class DelaySummary {
  public:
    DelaySummary(std::span<const TouchstonePoint> points, std::size_t param);

    // groupDelaysNs of the whole sweep.
    const std::vector<double>& delays() const { return *delays_; }
    // groupDelaysNs of the points [a, b) of the sweep, read from the whole sweep's delays.
    std::vector<double> delaysOf(std::size_t a, std::size_t b) const;
    // The extremes of the whole sweep's delays, a non-finite delay a gap.
    const TraceSummary& summary() const { return all_; }

    // Adds to `extent` what accumulateYExtent adds for this parameter of the points [a, b) of the
    // sweep, with `ends` the values where the drawn line crosses the view's ends.
    void addExtent(ValueExtent& extent, std::size_t a, std::size_t b, std::span<const double> ends) const;

  private:
    // The finite delays and those beyond the cut among [a, b), and among [0, i).
    std::pair<std::size_t, std::size_t> countsIn(std::size_t a, std::size_t b) const;
    std::pair<std::size_t, std::size_t> countsBefore(std::size_t i) const;

    // Counted per block of delays: per delay, the counts filled as much memory again as the delays,
    // and a million-point sweep's first switch to group delay waited for the pages.
    static constexpr std::size_t kCountBlock = 256;
    std::shared_ptr<const std::vector<double>> delays_;
    std::vector<std::uint32_t> finiteBefore_, beyondBefore_;  // counts over [0, k * kCountBlock)
    TraceSummary inReach_, all_;
};

// Below this many points per pixel column a trace is reduced point by point: a summary would cost
// more to build than it saves.
inline constexpr std::size_t kSummaryPointsPerColumn = 16;

// Remembers, per point list, whether it is a sorted sweep and the summaries built over it, so that
// a zoom or pan of a chart reads neither the order nor the extremes of its lists again. A list is
// known by its address, length and a fingerprint of 64 of its points, checked on its first use after
// each forgetUnused; a list that changed or went away is read afresh. Summaries may be asked for
// from several threads at once; forgetUnused only while none is asked for.
class TraceSummaryCache {
  public:
    TraceSummaryCache() = default;
    // A cache moves only while no thread asks it for anything: a worker's cache is handed over whole.
    TraceSummaryCache(TraceSummaryCache&& other) noexcept : entries_(std::move(other.entries_)) {}
    TraceSummaryCache& operator=(TraceSummaryCache&& other) noexcept {
        entries_ = std::move(other.entries_);
        return *this;
    }

    // As pointsInView, with the list's order taken from the cache.
    std::span<const TouchstonePoint> pointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                                  std::vector<TouchstonePoint>& storage);
    // As pointsDrawnInView, with the list's order taken from the cache.
    std::span<const TouchstonePoint> pointsDrawnInView(std::span<const TouchstonePoint> points,
                                                       ViewRange view, std::vector<TouchstonePoint>& storage);
    // The summary of parameter `param` over the whole of `points`, or null where the list is not
    // sorted by finite frequencies.
    const TraceSummary* summary(std::span<const TouchstonePoint> points, std::size_t param, ColumnKey key);
    // The group delays of parameter `param` over the whole of `points`, or null where the list is not
    // a sorted sweep.
    const DelaySummary* delays(std::span<const TouchstonePoint> points, std::size_t param);
    // Whether delays() answers without computing anything: the delays are held, or the list is not
    // a sorted sweep.
    bool delaysKnown(std::span<const TouchstonePoint> points, std::size_t param);
    // Forgets the lists not asked for since the last call.
    void forgetUnused();
    // Takes over what `built` knows of its lists (their order and summaries), as if it had been asked
    // here: a worker that has just read a long sweep summarises it, so that adding the sweep to a
    // chart does not read its points again on the interface thread. The lists must not have moved.
    void adopt(TraceSummaryCache&& built);

  private:
    struct Entry {
        bool known = false;
        std::uint64_t fingerprint = 0;
        bool sorted = false;  // as pointsInView takes it
        bool sweep = false;   // sorted, and every frequency finite
        bool used = false;
        std::map<std::pair<std::size_t, ColumnKey>, std::unique_ptr<TraceSummary>> summaries;
        std::map<std::size_t, std::unique_ptr<DelaySummary>> delays;
    };
    Entry& entryFor(std::span<const TouchstonePoint> points);
    bool isSorted(std::span<const TouchstonePoint> points);
    std::map<std::pair<const TouchstonePoint*, std::size_t>, Entry> entries_;
    std::mutex mutex_;
};

// Adds to `extent` what accumulateYExtent adds for the visible parameters of `inView`, a stretch of
// the list `points`, read from the cache's summaries of `points`: in a dB or phase chart the plotted
// value rises with the column key, so a stretch's lowest and highest keys give its extent without
// reading every point again when another file is added or the view moves; a group delay chart reads
// the sweep's delays, computed once. A `cut` adds the values where the drawn line crosses the view's
// ends, as accumulateYExtent adds them. False, with nothing added, where it cannot be read so:
// another chart type, a list that is not a sorted sweep, or a stretch that is a copy rather than a
// part of `points`.
bool accumulateYExtentFromSummaries(ValueExtent& extent, ChartType type, TraceSummaryCache& cache,
                                    std::span<const TouchstonePoint> points,
                                    std::span<const TouchstonePoint> inView,
                                    const std::vector<bool>& paramVisible, const ViewCut* cut = nullptr);

}  // namespace korvex

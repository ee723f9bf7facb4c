#include "chart/trace_summary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace korvex {

namespace {

// A node of level l covers 16^(l+1) points: a level-0 node covers 16, a level-1 node 256.
constexpr std::size_t kBlockBits = 4;  // blocks of 16 points, then 16 blocks, ...

// An index beyond a point's values reads as a default Complex, as smithPathInView does.
Complex valueOf(const TouchstonePoint& pt, std::size_t p) {
    return p < pt.sParams.size() ? pt.sParams[p] : Complex{};
}

// FNV-1a over the bytes of a value.
void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 0x100000001b3ull;
    }
}

// Up to 64 points spread evenly from the first to the last are hashed, each by its frequency, its
// value count and the raw bytes of its values: with n = 1000, sample s reads index s * 999 / 63,
// so 0 and 999 are both read.
std::uint64_t fingerprintOf(std::span<const TouchstonePoint> points) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const std::size_t n = points.size();
    // An empty list has the starting hash unchanged.
    if (n == 0) return h;
    // A short list is read once through, not sampled 64 times over: thousands of short sets are
    // fingerprinted at each scale of the chart.
    const std::size_t samples = std::min<std::size_t>(64, n);
    for (std::size_t s = 0; s < samples; ++s) {
        // With one point the divisor samples - 1 would be 0, so index 0 is read directly.
        const TouchstonePoint& p = points[samples == 1 ? 0 : s * (n - 1) / (samples - 1)];
        mix(h, &p.freq, sizeof p.freq);
        const std::size_t values = p.sParams.size();
        mix(h, &values, sizeof values);
        if (values) mix(h, p.sParams.data(), values * sizeof(Complex));
    }
    return h;
}

}  // namespace

// A spreadsheet set is keyed by its real part whatever the chart; chart types without a key (group
// delay, Smith) get no summary, and their traces are then reduced from the points themselves.
std::optional<ColumnKey> columnKeyFor(ChartType type, bool spreadsheet) {
    if (spreadsheet) return ColumnKey::real;
    switch (type) {
        case ChartType::magnitudeDB:
            return ColumnKey::dbMagnitude;
        case ChartType::vswr:
            return ColumnKey::vswrMagnitude;
        case ChartType::phase:
            return ColumnKey::phase;
        default:
            return std::nullopt;
    }
}

// The dB key is |s| rather than its dB value: dB rises with |s|, so the same points are the
// extremes, and callers convert the chosen points through plottedValue.
double columnKeyOf(ColumnKey key, const Complex& s) {
    switch (key) {
        case ColumnKey::dbMagnitude: {
            const double m = s.abs();
            // Zero or NaN is the -100 dB floor, which is |s| = 1e-5.
            return m > 0.0 ? m : 1e-5;
        }
        case ColumnKey::vswrMagnitude:
            return s.abs();
        case ColumnKey::phase:
            return phaseDeg(s);
        case ColumnKey::real:
            return s.re;
    }
    // Reached only for a key outside the four listed.
    return 0.0;
}

// Keys are read from `points` when the tree is built and again on every extremes call, so the
// listed points must outlive the summary.
TraceSummary::TraceSummary(std::span<const TouchstonePoint> points, std::size_t param, ColumnKey key)
    : points_(points), param_(param), key_(key) {
    build(points.size());
}

// Values whose magnitude exceeds `reach` read as NaN in keyAt, so they count only as a gap and
// never as an extreme.
TraceSummary::TraceSummary(std::shared_ptr<const std::vector<double>> values, double reach)
    : values_(std::move(values)), reach_(reach) {
    build(values_->size());
}

// Level 0 is made from whole blocks of 16 keys, each later level from whole groups of 16 nodes
// below it, until a level has no nodes. With 1000 points: 62 level-0 nodes cover 992 points, 3
// level-1 nodes cover 768, level 2 would be empty, so two levels are kept.
void TraceSummary::build(std::size_t count) {
    constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
    // Indices arrive in rising order, so the strict comparisons keep the earliest index on a tie;
    // a key that is not finite only sets the gap flag.
    auto take = [](Node& node, std::uint32_t i, double k) {
        if (!std::isfinite(k)) {
            node.gap = true;
        } else if (node.lo == kNone) {
            node.lo = node.hi = i;
            node.loKey = node.hiKey = k;
        } else {
            if (k < node.loKey) node.lo = i, node.loKey = k;
            if (k > node.hiKey) node.hi = i, node.hiKey = k;
        }
    };
    // Only whole blocks: a range never uses a block that runs past its end.
    std::vector<Node> level(count >> kBlockBits);
    for (std::size_t b = 0; b < level.size(); ++b) {
        for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i)
            take(level[b], static_cast<std::uint32_t>(i), keyAt(i));
    }
    while (!level.empty()) {
        std::vector<Node> up(level.size() >> kBlockBits);
        for (std::size_t b = 0; b < up.size(); ++b) {
            Node& node = up[b];
            for (std::size_t c = b * kBlock; c < (b + 1) * kBlock; ++c) {
                const Node& child = level[c];
                node.gap = node.gap || child.gap;
                // A child whose keys were all non-finite passes on its gap and nothing else.
                if (child.lo == kNone) continue;
                take(node, child.lo, child.loKey);
                take(node, child.hi, child.hiKey);
            }
        }
        levels_.push_back(std::move(level));
        level = std::move(up);
    }
}

// A NaN delay fails the reach test and is returned as NaN, which is still treated as not finite;
// with an infinite reach only non-finite values are left out.
double TraceSummary::keyAt(std::size_t i) const {
    if (values_) {
        const double v = (*values_)[i];
        return std::abs(v) > reach_ ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    return columnKeyOf(key_, valueOf(points_[i], param_));
}

// Returns the indices of the first lowest and first highest finite key in [a, b), lo being kNone
// when there is none, and gap set when any key met was not finite. For a = 5, b = 300: points
// 5..15 one by one, level-0 blocks from 16 to 288, then 288..299 one by one, since no 256-block
// starting at 256 fits before 300.
TraceSummary::Extremes TraceSummary::extremes(std::size_t a, std::size_t b) const {
    Extremes out;
    double loKey = 0.0, hiKey = 0.0;
    auto take = [&](std::uint32_t i, double k) {
        if (out.lo == kNone) {
            out.lo = out.hi = i;
            loKey = hiKey = k;
            return;
        }
        // Ranges are taken from left to right, so the strict comparisons keep the first extreme.
        if (k < loKey) out.lo = i, loKey = k;
        if (k > hiKey) out.hi = i, hiKey = k;
    };
    // The end is clamped to the list's length; a start at or past it gives an empty result.
    b = std::min(b, values_ ? values_->size() : points_.size());
    std::size_t i = a;
    while (i < b) {
        // The largest whole block that starts at i and ends inside the range.
        int use = -1;
        // Levels are tried from the top down, so the widest fitting block is used.
        for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
            const std::size_t size = std::size_t{1} << (kBlockBits * (l + 1));
            if (i % size == 0 && i + size <= b) {
                use = l;
                break;
            }
        }
        if (use < 0) {
            const double k = keyAt(i);
            if (std::isfinite(k))
                take(static_cast<std::uint32_t>(i), k);
            else
                out.gap = true;
            ++i;
            continue;
        }
        const std::size_t size = std::size_t{1} << (kBlockBits * (use + 1));
        const Node& node = levels_[static_cast<std::size_t>(use)][i / size];
        out.gap = out.gap || node.gap;
        if (node.lo != kNone) {
            // The block's own first extremes come before any later equal ones.
            take(node.lo, node.loKey);
            take(node.hi, node.hiKey);
        }
        i += size;
    }
    return out;
}

// The caller holds mutex_. A fingerprint that differs from the stored one resets the entry and
// drops every summary built for the list at that address.
TraceSummaryCache::Entry& TraceSummaryCache::entryFor(std::span<const TouchstonePoint> points) {
    Entry& e = entries_[{points.data(), points.size()}];
    // A build asks once for the order and once per drawn parameter: the list is checked on the first.
    if (e.used) return e;
    const std::uint64_t fingerprint = fingerprintOf(points);
    if (!e.known || e.fingerprint != fingerprint) {
        e = Entry{};
        e.known = true;
        e.fingerprint = fingerprint;
        // Equal neighbouring frequencies still count as sorted; a sweep also needs every frequency
        // finite.
        e.sorted = std::is_sorted(points.begin(), points.end(),
                                  [](const auto& a, const auto& b) { return a.freq < b.freq; });
        e.sweep = e.sorted && std::all_of(points.begin(), points.end(),
                                          [](const auto& p) { return std::isfinite(p.freq); });
    }
    e.used = true;
    return e;
}

std::span<const TouchstonePoint> TraceSummaryCache::pointsInView(std::span<const TouchstonePoint> points,
                                                                 ViewRange view,
                                                                 std::vector<TouchstonePoint>& storage) {
    return korvex::pointsInView(points, view, storage, isSorted(points));
}

bool TraceSummaryCache::isSorted(std::span<const TouchstonePoint> points) {
    const std::lock_guard lock(mutex_);
    return entryFor(points).sorted;
}

std::span<const TouchstonePoint> TraceSummaryCache::pointsDrawnInView(std::span<const TouchstonePoint> points,
                                                                      ViewRange view,
                                                                      std::vector<TouchstonePoint>& storage) {
    return korvex::pointsDrawnInView(points, view, storage, isSorted(points));
}

// Nothing for a list that is not a sweep. Two threads may build the same summary at once; the
// first one stored is kept and the other is discarded.
const TraceSummary* TraceSummaryCache::summary(std::span<const TouchstonePoint> points, std::size_t param,
                                               ColumnKey key) {
    {
        const std::lock_guard lock(mutex_);
        Entry& e = entryFor(points);
        if (!e.sweep) return nullptr;
        if (const auto& slot = e.summaries[{param, key}]) return slot.get();
    }
    // Built outside the lock, so that the summaries of several traces are built at once.
    auto built = std::make_unique<TraceSummary>(points, param, key);
    const std::lock_guard lock(mutex_);
    // Looked up again under the new lock, since the entry may have changed while the lock was
    // released.
    auto& slot = entryFor(points).summaries[{param, key}];
    if (!slot) slot = std::move(built);
    return slot.get();
}

// Built the same way as summary: checked under the lock, computed outside it, and the first one
// stored kept.
const DelaySummary* TraceSummaryCache::delays(std::span<const TouchstonePoint> points, std::size_t param) {
    {
        const std::lock_guard lock(mutex_);
        Entry& e = entryFor(points);
        if (!e.sweep) return nullptr;
        if (const auto& slot = e.delays[param]) return slot.get();
    }
    auto built = std::make_unique<DelaySummary>(points, param);
    const std::lock_guard lock(mutex_);
    auto& slot = entryFor(points).delays[param];
    if (!slot) slot = std::move(built);
    return slot.get();
}

// True when no delay summary can be had (the list is not a sweep) or one is already built for
// `param`.
bool TraceSummaryCache::delaysKnown(std::span<const TouchstonePoint> points, std::size_t param) {
    const std::lock_guard lock(mutex_);
    Entry& e = entryFor(points);
    const auto it = e.delays.find(param);
    return !e.sweep || (it != e.delays.end() && it->second);
}

void TraceSummaryCache::forgetUnused() {
    const std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            it = entries_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

// Entries whose fingerprint matches one held here keep what is already held and take only what is
// missing; any other entry replaces the held one entirely. `built` is left empty.
void TraceSummaryCache::adopt(TraceSummaryCache&& built) {
    const std::lock_guard lock(mutex_);
    for (auto& [list, entry] : built.entries_) {
        if (!entry.known) continue;
        Entry& mine = entries_[list];
        // Checked against its fingerprint on its first use here, as after forgetUnused: a list that
        // was never added (or went away meanwhile) must not pass for another at the same address.
        entry.used = false;
        if (!mine.known || mine.fingerprint != entry.fingerprint) {
            mine = std::move(entry);
            continue;
        }
        for (auto& [key, summary] : entry.summaries)
            if (!mine.summaries[key]) mine.summaries[key] = std::move(summary);
        for (auto& [param, delays] : entry.delays)
            if (!mine.delays[param]) mine.delays[param] = std::move(delays);
    }
    built.entries_.clear();
}

// The delays are computed once over the whole list and shared by both summaries. finiteBefore_[k]
// and beyondBefore_[k] count the finite delays, and those beyond kDelayScaleCutNs, in indices
// below k * kCountBlock.
DelaySummary::DelaySummary(std::span<const TouchstonePoint> points, std::size_t param)
    : delays_(std::make_shared<const std::vector<double>>(groupDelaysNs(points, param))),
      inReach_(delays_, kDelayScaleCutNs),
      all_(delays_, std::numeric_limits<double>::infinity()) {
    const std::vector<double>& d = *delays_;
    const std::size_t blocks = d.size() / kCountBlock;
    finiteBefore_.resize(blocks + 1);
    beyondBefore_.resize(blocks + 1);
    for (std::size_t k = 0; k < blocks; ++k) {
        const auto [finite, beyond] = countsIn(k * kCountBlock, (k + 1) * kCountBlock);
        finiteBefore_[k + 1] = finiteBefore_[k] + finite;
        beyondBefore_[k + 1] = beyondBefore_[k] + beyond;
    }
}

std::pair<std::size_t, std::size_t> DelaySummary::countsIn(std::size_t a, std::size_t b) const {
    const std::vector<double>& d = *delays_;
    std::size_t finite = 0, beyond = 0;
    for (std::size_t i = a; i < b; ++i)
        if (std::isfinite(d[i])) {
            ++finite;
            beyond += std::abs(d[i]) > kDelayScaleCutNs;
        }
    return {finite, beyond};
}

// Whole blocks come from the tables and only the rest of the last block is scanned; i must not
// exceed the list's length.
std::pair<std::size_t, std::size_t> DelaySummary::countsBefore(std::size_t i) const {
    const std::size_t k = i / kCountBlock;
    const auto [finite, beyond] = countsIn(k * kCountBlock, i);
    return {finiteBefore_[k] + finite, beyondBefore_[k] + beyond};
}

// For a = 10, b = 13 the result is d[11], d[11], d[12]: the whole sweep's d[10] is the step from
// point 9, which lies outside the stretch.
std::vector<double> DelaySummary::delaysOf(std::size_t a, std::size_t b) const {
    const std::vector<double>& d = *delays_;
    b = std::min(b, d.size());
    if (a >= b) return {};
    // One point has no step to take a delay from.
    if (b - a == 1) return {0.0};
    // A stretch's first point has no neighbour before it within the stretch: it repeats its second's.
    std::vector<double> out(d.begin() + static_cast<std::ptrdiff_t>(a),
                            d.begin() + static_cast<std::ptrdiff_t>(b));
    out[0] = out[1];
    return out;
}

void DelaySummary::addExtent(ValueExtent& extent, std::size_t a, std::size_t b,
                             std::span<const double> ends) const {
    const std::vector<double>& d = *delays_;
    b = std::min(b, d.size());
    if (a >= b) return;
    // The delays of the stretch alone are those of the whole sweep from its second point on, its
    // first repeating its second's; a stretch of one point has the delay 0.
    std::size_t finite = 0, beyond = 0;
    const auto count = [&](double v) {
        if (!std::isfinite(v)) return;
        ++finite;
        if (std::abs(v) > kDelayScaleCutNs) ++beyond;
    };
    // Otherwise d[a + 1] is counted once more here, standing for the stretch's first point, as in
    // delaysOf. With d[1..3] = 100, 6000, 7000 and a = 0, b = 4: finite 4, beyond 2, not more than
    // half, so the reach is 5000 and only 100 is added.
    if (b - a == 1) {
        count(0.0);
    } else {
        count(d[a + 1]);
        const auto [finiteToB, beyondToB] = countsBefore(b);
        const auto [finiteToA, beyondToA] = countsBefore(a + 1);
        finite += finiteToB - finiteToA;
        beyond += beyondToB - beyondToA;
    }
    for (double v : ends) count(v);
    const bool whole = 2 * beyond > finite;
    const double reach = whole ? std::numeric_limits<double>::infinity() : kDelayScaleCutNs;
    if (b - a == 1) {
        extent.add(0.0);
    } else {
        // The extremes of a + 1..b also cover the first point, whose delay equals d[a + 1].
        const TraceSummary& summary = whole ? all_ : inReach_;
        const TraceSummary::Extremes e = summary.extremes(a + 1, b);
        if (e.lo != TraceSummary::kNone) {
            extent.add(d[e.lo]);
            extent.add(d[e.hi]);
        }
    }
    // A NaN end passes this test, and ValueExtent::add ignores it.
    for (double v : ends)
        if (!(std::abs(v) > reach)) extent.add(v);
}

// Returns false, with `extent` unchanged, for any other chart type, for an inView that is not a
// part of `points`, or where a visible parameter has no summary because the list is not a sweep.
bool accumulateYExtentFromSummaries(ValueExtent& extent, ChartType type, TraceSummaryCache& cache,
                                    std::span<const TouchstonePoint> points,
                                    std::span<const TouchstonePoint> inView,
                                    const std::vector<bool>& paramVisible, const ViewCut* cut) {
    if (type != ChartType::magnitudeDB && type != ChartType::phase && type != ChartType::groupDelay)
        return false;
    if (inView.empty()) {
        // A view between two points: the line crossing it is all there is to read.
        accumulateYExtent(extent, type, inView, paramVisible, cut);
        return true;
    }
    // std::less orders any two pointers, even into different arrays, where the built-in < leaves
    // that unspecified.
    const std::less<const TouchstonePoint*> before;
    if (before(inView.data(), points.data()) ||
        before(points.data() + points.size(), inView.data() + inView.size()))
        return false;
    const std::size_t a = static_cast<std::size_t>(inView.data() - points.data()), b = a + inView.size();
    // The parameter count is taken from the first point in view.
    const std::size_t n = inView.front().sParams.size();
    if (type == ChartType::groupDelay) {
        std::vector<std::pair<std::size_t, const DelaySummary*>> delays;
        for (std::size_t p = 0; p < n; ++p) {
            if (p >= paramVisible.size() || !paramVisible[p]) continue;
            const DelaySummary* summary = cache.delays(points, p);
            if (!summary) return false;
            delays.emplace_back(p, summary);
        }
        for (const auto& [p, summary] : delays)
            summary->addExtent(extent, a, b, cut ? viewEndValues(type, *cut, p) : std::vector<double>{});
        return true;
    }
    const ColumnKey key = type == ChartType::phase ? ColumnKey::phase : ColumnKey::dbMagnitude;
    std::vector<const TraceSummary*> summaries;
    for (std::size_t p = 0; p < n; ++p) {
        if (p >= paramVisible.size() || !paramVisible[p]) continue;
        const TraceSummary* summary = cache.summary(points, p, key);
        if (!summary) return false;
        summaries.push_back(summary);
    }
    for (const TraceSummary* summary : summaries) {
        const TraceSummary::Extremes e = summary->extremes(a, b);
        if (e.lo == TraceSummary::kNone) continue;
        // The summary's indices count from the start of `points`, which is why points rather than
        // inView is read.
        extent.add(plottedValue(type, valueOf(points[e.lo], summary->param())));
        extent.add(plottedValue(type, valueOf(points[e.hi], summary->param())));
    }
    if (cut)
        for (const TraceSummary* summary : summaries)
            for (double v : viewEndValues(type, *cut, summary->param())) extent.add(v);
    return true;
}

}  // namespace korvex

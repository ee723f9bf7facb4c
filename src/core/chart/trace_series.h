#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "chart/chart_pointer_math.h"
#include "chart/smith_math.h"
#include "chart/trace_math.h"
#include "chart/trace_summary.h"
#include "rf/rf_file.h"

namespace korvex {

// One trace as a chart draws it, before any toolkit: its points (x and y of the rectangular chart,
// or Re and Im of the reflection on the Smith chart), colour, width and dash.
struct TraceSeries {
    std::vector<ChartPoint> points;
    std::uint32_t argb = 0;  // the colour; its alpha is replaced by `opacity`
    double opacity = 1.0;
    double width = 1.5;
    std::vector<double> dash;  // drawn and skipped lengths; empty is solid
    bool curved = false;
};

// What the chart's traces are built from. `ensureVisible(n)` grows the visibility list to n
// values (new entries on) before a set with n values is drawn; `paramVisible` is read after it.
struct TraceSeriesInput {
    const std::vector<RFFilePtr>* files = nullptr;
    const std::vector<bool>* paramVisible = nullptr;
    std::function<void(std::size_t)> ensureVisible;
    PointsOf pointsOf;
    ViewRange freqView;
    ChartType type = ChartType::magnitudeDB;
    bool monoColors = false;
    std::span<const std::uint32_t> palette;
    // Sets of different port counts share the chips by parameter name: which of a set's n values
    // are drawn, and the chip (colour slot) of its value j. Without them, both go by index.
    std::function<std::vector<bool>(std::size_t n)> visibleFor;
    std::function<std::size_t(std::size_t n, std::size_t j)> chipOf;
    // The drawn traces are reduced to what the plot's pixels can show: a few points per column of
    // a rectangular plot `columns` wide, or per pixel of the Smith chart's `smithGrid`, with at most
    // `smithBudget` points where noise still leaves more.
    int columns = 1600;
    // Remembers the order and column extremes of the lists between builds; without it, every build
    // reads all points in view.
    TraceSummaryCache* summaries = nullptr;
    SmithViewport smithGrid{kSmithDefaultView, kSmithDefaultView, 600.0, 600.0};
    std::size_t smithBudget = 600 * 16;
    // Runs job(0) ... job(n - 1) and returns when all have run, at once where it can: each trace's
    // reduction reads only the data and writes only its own trace, so the result is the same in
    // any order. Without it they run one after another.
    std::function<void(std::size_t n, const std::function<void(std::size_t)>& job)> runAll;
};

// The traces of every visible set and S-parameter inside the frequency view: drift runs first (grey,
// 40 %, wider) so that the other traces lie over them; a colour per S-parameter, or per set while
// one S-parameter is shown or "Mono" is on; sets after the first dashed unless they carry a dash of
// their own or "Mono" is on. The Smith chart's traces are curved through the reduced points. A
// group-delay trace of one point in view has no points: a delay needs two.
std::vector<TraceSeries> buildTraceSeries(const TraceSeriesInput& in);

}  // namespace korvex

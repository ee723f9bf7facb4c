#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "chart/smith_math.h"
#include "chart/trace_math.h"

namespace korvex {

// The drawn form of a rectangular trace: the points are split into `columns` equal frequency
// columns over `xView`, and each column keeps its first, lowest, highest and last point, in the
// order in which they occur. The drawn line then covers exactly the pixels the full line would, at
// a cost that follows the plot's width instead of the point count, however noisy the values.
// Points outside the view fall into the end columns. A non-finite value is kept as it stands, so
// that the line still breaks there. `y` is parallel to `points`.
std::vector<ChartPoint> decimateToColumns(std::span<const TouchstonePoint> points, std::span<const double> y,
                                          ViewRange xView, int columns);

// decimateToColumns over the plotted values of parameter `param` (as traceValues gives them). The
// columns are ordered by the chart type's column key, so the plotted value is computed only for the
// points kept; the result is the same.
std::vector<ChartPoint> decimateTrace(std::span<const TouchstonePoint> points, std::size_t param,
                                      ChartType type, bool spreadsheet, ViewRange xView, int columns);

class TraceSummary;

// decimateTrace over the `count` points of `points` from `offset` on, which must be sorted by finite
// frequencies, with the lowest and highest point of each column read from `summary` (built over all
// of `points` for the chart type's column key). The result is the same; the cost follows the
// number of columns instead of the points in view.
std::vector<ChartPoint> decimateTrace(std::span<const TouchstonePoint> points, std::size_t offset,
                                      std::size_t count, const TraceSummary& summary, ChartType type,
                                      bool spreadsheet, ViewRange xView, int columns);

class DelaySummary;

// decimateToColumns over the group delays of the `count` points of `points` from `offset` on, as
// DelaySummary::delaysOf gives them, with the lowest and highest delay of each column read from
// `delays`, built over all of `points`. The result is the same; the cost follows the number of
// columns, and no copy of the delays is made.
std::vector<ChartPoint> decimateDelays(std::span<const TouchstonePoint> points, std::size_t offset,
                                       std::size_t count, const DelaySummary& delays, ViewRange xView,
                                       int columns);

// The drawn form of a Smith trace in `vp`'s pixels. Consecutive points in the same pixel collapse
// to the first and last of their run, which keeps the drawn shape to the pixel. Where that still
// leaves more than `budget` points (noise that jumps across the chart at every sample), consecutive
// runs are grouped and each group keeps its first point, its extremes on both axes and its last
// point, in their order: the envelope the scribble covers stays, its inner strokes go.
std::vector<ChartPoint> decimateScreenPath(std::span<const ChartPoint> points, const SmithViewport& vp,
                                           std::size_t budget);

}  // namespace korvex

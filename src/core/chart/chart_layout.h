#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/trace_math.h"
#include "config/chart_text_styles.h"

namespace korvex {

// The room the rectangular chart keeps for its axes, from the fonts of their texts (pixels).
struct AxisSizes {
    double yTicks = 0.0;  // the tick labels left of the plot
    double yTitle = 0.0;  // the Y axis title left of them
    double xTitle = 0.0;  // the X axis title below the plot
    double xTicks = 0.0;  // the tick labels between the plot and that title

    // Where the plot starts from the left edge of the chart.
    double leftWidth() const { return yTicks + yTitle; }
    // The room under the plot.
    double bottomHeight() const { return xTicks + xTitle; }
};

AxisSizes axisSizesOf(const ChartTextStyles& styles);

// The text of an axis tick: `v` with `digits` decimals; a value that rounds to zero reads without a
// sign ("0", never "-0").
std::string axisTickText(double v, int digits);

// Decimals for the labelled ticks of one axis, in increasing order: `baseDigits`, or the fewest more
// that give every label a text of its own. Two grid lines under one label would misstate the axis.
int distinctTickDecimals(const std::vector<double>& labelled, int baseDigits);

// Where a vertical reference line at x crosses a trace: on the first segment that spans x, none
// when no segment does (vertical segments are skipped).
std::optional<ChartPoint> verticalLineCrossing(const std::vector<ChartPoint>& trace, double x);

// Every point where a horizontal reference line at y crosses a trace, one per segment that
// reaches y (flat segments are skipped).
std::vector<ChartPoint> horizontalLineCrossings(const std::vector<ChartPoint>& trace, double y);

}  // namespace korvex

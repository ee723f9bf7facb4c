/*
 * Sizes the rectangular chart's axis margins from font sizes, writes tick labels, and finds where
 * vertical and horizontal reference lines cross a trace. Crossings are found by linear
 * interpolation between neighbouring points, with segments walked in the trace's order.
 */
#include "chart/chart_layout.h"

#include <algorithm>
#include <cmath>

#include "chart/frequency_text.h"
#include "rf/number_text.h"

namespace korvex {

AxisSizes axisSizesOf(const ChartTextStyles& styles) {
    AxisSizes a;
    // Each size is a multiple of its font size or an offset from it, held within fixed bounds. For
    // example, tick labels at 12 px give 12 × 4.5 = 54 px, while 30 px would give 135 and is held
    // at 100.
    a.yTicks = std::clamp(styles.yAxisTicks.size * 4.5, 22.0, 100.0);
    a.yTitle = std::clamp(styles.yAxisTitle.size + 10, 18.0, 50.0);
    a.xTitle = std::clamp(styles.xAxisTitle.size + 8, 14.0, 40.0);
    a.xTicks = std::clamp(styles.xAxisTicks.size * 2.4, 18.0, 50.0);
    return a;
}

std::string axisTickText(double v, int digits) {
    std::string t = toFixed(v, digits);
    // toFixed(-0.001, 2) gives "-0.00". When no non-zero digit follows the minus, the sign is
    // dropped.
    if (t.starts_with('-') && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
    return t;
}

int distinctTickDecimals(const std::vector<double>& labelled, int baseDigits) {
    return distinctDecimals(labelled, baseDigits);
}

std::optional<ChartPoint> verticalLineCrossing(const std::vector<ChartPoint>& trace, double x) {
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        const auto& a = trace[i];
        const auto& b = trace[i + 1];
        // A segment whose ends share an x (within 1e-12) would divide by zero.
        if (std::abs(b.x - a.x) < 1e-12) continue;
        // The test a.x <= x <= b.x matches only segments whose x rises. For example, a = (1, 0), b
        // = (3, 10) and x = 2 give y = 5.
        if (a.x <= x && x <= b.x) return ChartPoint{x, a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y)};
    }
    return std::nullopt;
}

std::vector<ChartPoint> horizontalLineCrossings(const std::vector<ChartPoint>& trace, double y) {
    std::vector<ChartPoint> out;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        const auto& a = trace[i];
        const auto& b = trace[i + 1];
        // A positive product means both ends lie on the same side of y. An end exactly on y
        // counts, so a point shared by two non-flat segments that lies on y is pushed once for
        // each segment.
        if ((a.y - y) * (b.y - y) > 0 || std::abs(b.y - a.y) < 1e-12) continue;
        out.push_back({a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), y});
    }
    return out;
}

}  // namespace korvex

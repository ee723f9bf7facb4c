#pragma once

#include <QString>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/line_chart_view.h"

namespace korvex {

class RFGraphScreenState;

// Where a reference line crosses a trace, with the label its dot shows.
struct Intersection {
    QString label;
    ChartPoint spot;
};

// Labelled with the frequency written apart from values `stepGhz` (the data's finest spacing) away.
std::vector<Intersection> findVLineIntersections(const std::vector<LineSeries>& series, double x, double stepGhz);
std::vector<Intersection> findHLineIntersections(const std::vector<LineSeries>& series, double y, double stepGhz);

// The room the state's rectangular chart keeps for its axes: as the text styles give it, the band
// of the Y tick labels widened to the widest label of the state's Y view, so that no label is cut
// or runs over the title. The chart, its overlays and its pointer maths all place the plot by this.
AxisSizes chartAxisSizes(const RFGraphScreenState& state);

// The rectangular chart of the state: axes, marker and reference lines over `series`, which the
// chart's series take over with the dots of the reference-line crossings added after them.
LineChartData buildCartesianChart(const RFGraphScreenState& state, std::vector<LineSeries> series);

}  // namespace korvex

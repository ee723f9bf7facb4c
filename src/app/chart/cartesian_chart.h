#pragma once

#include <QString>
#include <vector>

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

// The rectangular chart of the state: axes, marker and reference lines over `series`, which the
// chart's series take over with the dots of the reference-line crossings added after them.
LineChartData buildCartesianChart(const RFGraphScreenState& state, std::vector<LineSeries> series);

}  // namespace korvex

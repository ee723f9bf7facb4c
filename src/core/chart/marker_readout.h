#pragma once

#include <optional>
#include <span>
#include <string>

#include "chart/marker_values.h"
#include "chart/shown_data.h"
#include "rf/rf_file.h"

namespace korvex {

// The value of parameter i of what the chart shows of one data set at f GHz as the marker strip
// shows it, by chart type: "-3.01dB", "45.00°", "1.50", the Smith format's text, "1.234ns" (the
// trace's value at f as traceValueAt gives it); "N/A" where the set has no point or no value i there,
// and for the text and table views.
struct MarkerReading {
    std::string text;
    std::optional<double> value;  // the number the drift minimum and maximum compare
};
MarkerReading markerReading(const ShownData& shown, std::size_t i, double f, ChartType type,
                            SmithDataFormat smithFormat);
// The same for chip `chip` (laid out for `chipPorts` ports): the set's value of that S-parameter name,
// "N/A" where the set holds none.
MarkerReading chipMarkerReading(const ShownData& shown, std::size_t chip, int chipPorts, double f,
                                ChartType type, SmithDataFormat smithFormat);

// Width of a value box of the strip for n data sets shown.
int markerValueBoxWidth(ChartType type, int n);

// "2.450 GHz" for an ordinary marker, "2.450 GHz, 20M BW, Port2" for a tuning marker; the frequency
// written apart from values `stepGhz` (the data's finest spacing) away.
std::string markerLinkText(double ghz, bool tuning, double bwGhz, int outPort, double stepGhz);

}  // namespace korvex

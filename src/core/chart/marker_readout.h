#pragma once

#include <optional>
#include <span>
#include <string>

#include "chart/shown_data.h"
#include "rf/rf_file.h"

namespace korvex {

// The value of parameter i of what the chart shows of one data set at f GHz as the marker strip
// shows it, by chart type: "-3.01dB", "45.00°", "1.50", the Smith format's text, "1.234ns"; "N/A"
// where the set has no point or no value i there, and for the text and table views.
struct MarkerReading {
    std::string text;
    std::optional<double> value;  // the number the drift minimum and maximum compare
};
MarkerReading markerReading(const ShownData& shown, std::size_t i, double f, ChartType type,
                            SmithDataFormat smithFormat);

// Group delay (ns) of parameter i at f, interpolated between the delays of the neighbouring points;
// each point's delay comes from the phase step to the point before it, the first point's from the
// second. Reads only the few points around f, so a 100k-point set costs no full pass.
std::optional<double> groupDelayAtNs(std::span<const TouchstonePoint> points, std::size_t i, double f);

// Width of a value box of the strip for n data sets shown.
int markerValueBoxWidth(ChartType type, int n);

// The strip's parameter names: S11/S21/S12/S22 for four entries, else row-major over the smallest
// N with N² ≥ count.
std::string stripParamName(int index, int paramCount);

// "2.450 GHz" for an ordinary marker, "2.450 GHz, 20M BW, Port2" for a tuning marker.
std::string markerLinkText(double ghz, bool tuning, double bwGhz, int outPort);

}  // namespace korvex

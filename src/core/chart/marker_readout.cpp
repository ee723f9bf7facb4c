/*
 * Turns what a chart shows of one data set into the marker strip's texts and numbers. Rectangular
 * chart types read the plotted value through traceValueAt, and the Smith chart reads the point on
 * its line through markerValueAt. chipMarkerReading first maps a chip to the set's own value
 * position and then reads as markerReading does. The file also sizes the strip's value boxes and
 * writes a marker's link text.
 */
#include "chart/marker_readout.h"

#include <algorithm>
#include <cmath>

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/marker_values.h"
#include "chart/trace_math.h"
#include "rf/number_text.h"

namespace korvex {

MarkerReading markerReading(const ShownData& shown, std::size_t i, double f, ChartType type,
                            SmithDataFormat smithFormat) {
    const auto points = shown.points;
    switch (type) {
        case ChartType::magnitudeDB:
        case ChartType::phase:
        case ChartType::vswr:
        case ChartType::groupDelay: {
            const auto v = traceValueAt(points, i, f, type);
            if (!v) return {"N/A", std::nullopt};
            // Group delay gets three places ("1.234ns"), the others two. VSWR carries no unit,
            // giving "1.50".
            const int places = type == ChartType::groupDelay ? 3 : 2;
            const char* unit = type == ChartType::magnitudeDB  ? "dB"
                               : type == ChartType::phase      ? "°"
                               : type == ChartType::groupDelay ? "ns"
                                                               : "";
            return {toFixed(*v, places) + unit, *v};
        }
        case ChartType::smithChart: {
            const auto g = markerValueAt(points, i, f, ChartType::smithChart);
            if (!g) return {"N/A", std::nullopt};
            // The text follows the chosen Smith format against the reference of value i. The
            // number kept for comparison is the reflection coefficient's magnitude.
            return {formatSmithValue(*g, smithFormat,
                                     valueReference(shown.references, points.front().sParams.size(), i)),
                    g->abs()};
        }
        case ChartType::text:
        case ChartType::table:
            break;
    }
    return {"N/A", std::nullopt};
}

MarkerReading chipMarkerReading(const ShownData& shown, std::size_t chip, int chipPorts, double f,
                                ChartType type, SmithDataFormat smithFormat) {
    // Checks for an empty point list first, because reading the front point's value count needs at
    // least one point.
    const auto i = shown.points.empty()
                       ? std::nullopt
                       : valuePositionOfChip(shown.points.front().sParams.size(), chip, chipPorts);
    if (!i) return {"N/A", std::nullopt};
    return markerReading(shown, *i, f, type, smithFormat);
}

// Grows by 14 per set from a base per chart type, then clamps. For example, the default with n = 3
// gives 90, and n = 6 gives 132, clamped to 120.
int markerValueBoxWidth(ChartType type, int n) {
    switch (type) {
        case ChartType::smithChart:
            return std::clamp(n * 14 + 60, 74, 160);
        case ChartType::phase:
            return std::clamp(n * 14 + 52, 66, 130);
        case ChartType::groupDelay:
            return std::clamp(n * 14 + 52, 66, 120);
        default:
            return std::clamp(n * 14 + 48, 62, 120);
    }
}

std::string markerLinkText(double ghz, bool tuning, double bwGhz, int outPort, double stepGhz) {
    std::string s = frequencyText(ghz, stepGhz, 3) + " GHz";
    // The bandwidth is written in whole MHz, so 0.02 GHz gives "20M BW".
    if (tuning) s += ", " + toFixed(bwGhz * 1000.0, 0) + "M BW, Port" + std::to_string(outPort);
    return s;
}

}  // namespace korvex

#include "chart/marker_box.h"

#include <algorithm>
#include <cmath>

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/marker_values.h"
#include "chart/shown_data.h"
#include "chart/smith_math.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

namespace {

// Keeps v in [0, hi]; an area smaller than the kept margin pins the panel to its top left.
double keepIn(double v, double hi) {
    return std::max(0.0, std::min(v, hi));
}

// A set keeps the number of its place in the chart's list whatever is hidden before it, as the
// file list, the strip, the table and the marker CSV name it.
std::string setLabel(std::size_t index) {
    return "D" + std::to_string(index + 1);
}

}  // namespace

ChartPoint markerBoxHome(double width, double height) {
    return {keepIn((width - 200) / 2, width - 40), keepIn(0.62 * height, height - 40)};
}

ChartPoint clampMarkerBox(ChartPoint pos, double width, double height) {
    return {keepIn(pos.x, width - 40), keepIn(pos.y, height - 40)};
}

bool markerBoxPlaced(ChartPoint pos) {
    return pos.x < kFloatingUnplaced && pos.y < kFloatingUnplaced;
}

ChartPoint legendHome(double width, double /*height*/) {
    return {keepIn(width / 2 - 60, width - 20), 8};
}

ChartPoint clampLegend(ChartPoint pos, double width, double height) {
    return {keepIn(pos.x, width - 20), keepIn(pos.y, height - 20)};
}

bool legendPlaced(ChartPoint pos) {
    return pos.x < kFloatingUnplaced;
}

ChartPoint markerBoxShownAt(ChartPoint stored, double width, double height) {
    return clampMarkerBox(markerBoxPlaced(stored) ? stored : markerBoxHome(width, height), width, height);
}

ChartPoint legendShownAt(ChartPoint stored, double width, double height) {
    return clampLegend(legendPlaced(stored) ? stored : legendHome(width, height), width, height);
}

std::string markerBoxFileLabel(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    if (utf8CharCount(base) > 20) base = std::string(utf8FirstChars(base, 18)) + "\u2026";
    return base;
}

std::size_t markerBoxChip(const std::vector<bool>& paramVisible, int loadedPortCount) {
    const auto it = std::find(paramVisible.begin(), paramVisible.end(), true);
    if (it != paramVisible.end()) return static_cast<std::size_t>(it - paramVisible.begin());
    if (loadedPortCount < 2) return 0;
    // S21 is the second chip of a two-port, whose chips follow its stored order; more ports are
    // laid out row by row, where S21 opens the second row.
    return loadedPortCount == 2 ? 1 : static_cast<std::size_t>(loadedPortCount);
}

MarkerBoxTable buildMarkerBoxTable(const MarkerBoxInput& in) {
    MarkerBoxTable t;
    if (!in.files || in.markersGhz.empty()) return t;
    for (double f : in.markersGhz) t.freqTexts.push_back(frequencyText(f, kShortFrequency, in.freqStepGhz));
    const std::vector<bool> none;
    const std::size_t chip = markerBoxChip(in.paramVisible ? *in.paramVisible : none, in.loadedPortCount);
    const bool smith = in.chartType == ChartType::smithChart;
    // The box reads dB on every chart but VSWR and phase, the group delay chart among them.
    const ChartType boxType = in.chartType == ChartType::vswr || in.chartType == ChartType::phase
                                  ? in.chartType
                                  : ChartType::magnitudeDB;
    const char* unit = in.chartType == ChartType::vswr    ? ""
                       : in.chartType == ChartType::phase ? "\u00B0"
                                                          : "dB";
    // A row per set and a text per marker, each list sized once: thousands of sets would otherwise
    // grow each of their rows a marker at a time.
    t.rows.reserve(in.files->size());
    for (std::size_t d = 0; d < in.files->size(); ++d) {
        const RFFile& set = *(*in.files)[d];
        if (!set.isVisible) continue;
        MarkerBoxRow row;
        row.setIndex = d;
        row.values.reserve(in.markersGhz.size());
        row.label = in.useFileNames ? markerBoxFileLabel(set.name) : setLabel(d);
        const ShownData shown = shownDataOf(in.shownOf, set);
        const auto& points = shown.points;
        const std::optional<std::size_t> k =
            points.empty() ? std::nullopt
                           : valuePositionOfChip(points.front().sParams.size(), chip, in.loadedPortCount);
        if (!k) {
            row.values.assign(in.markersGhz.size(), "N/A");
            t.rows.push_back(std::move(row));
            continue;
        }
        const std::size_t p = *k;
        const double z0 = valueReference(shown.references, points.front().sParams.size(), p);
        // The read-outs give nothing outside the set's frequencies: the nearest or end point would
        // pass for a measured value.
        for (double f : in.markersGhz) {
            if (smith) {
                const auto g = markerValueAt(points, p, f, ChartType::smithChart);
                row.values.push_back(g ? getFormattedSmithValue(*g, in.smithFormat, z0) : "N/A");
            } else {
                const auto v = traceValueAt(points, p, f, boxType);
                row.values.push_back(v ? toFixed(*v, 2) + unit : "N/A");
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::vector<LegendEntry> legendEntries(const std::vector<RFFilePtr>& files) {
    std::vector<LegendEntry> out;
    for (std::size_t d = 0; d < files.size(); ++d) {
        if (!files[d]->isVisible) continue;
        out.push_back({d, setLabel(d) + "-" + files[d]->name});
    }
    return out;
}

}  // namespace korvex

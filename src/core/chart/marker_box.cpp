#include "chart/marker_box.h"

#include <algorithm>
#include <cmath>

#include "chart/data_views.h"
#include "chart/shown_data.h"
#include "chart/smith_math.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// Keeps v in [0, hi]; an area smaller than the kept margin pins the panel to its top left.
double keepIn(double v, double hi) {
    return std::max(0.0, std::min(v, hi));
}

// Length in characters of UTF-8 text, and its first n characters.
std::size_t charCount(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string firstChars(const std::string& s, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == n) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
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

std::string markerBoxFreqText(double ghz) {
    return ghz >= 1.0 ? toFixed(ghz, 3) + "G" : toFixed(ghz * 1000.0, 1) + "M";
}

std::string markerBoxFileLabel(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    if (charCount(base) > 20) base = firstChars(base, 18) + "\u2026";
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

std::optional<std::size_t> valuePositionOfChip(std::size_t valueCount, std::size_t chip,
                                               int loadedPortCount) {
    for (std::size_t p = 0; p < valueCount; ++p)
        if (chipIndexOf(valueCount, p, loadedPortCount) == chip) return p;
    return std::nullopt;
}

std::optional<double> yValueAtFreq(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                   ChartType type) {
    if (points.empty()) return std::nullopt;
    // Frequencies ascend: the nearest point is one of the two around f.
    const auto after = std::lower_bound(points.begin(), points.end(), f,
                                        [](const TouchstonePoint& p, double v) { return p.freq < v; });
    auto nearest = after == points.end() ? after - 1 : after;
    if (after != points.begin() && after != points.end() &&
        std::abs((after - 1)->freq - f) <= std::abs(after->freq - f))
        nearest = after - 1;
    if (k >= nearest->sParams.size()) return std::nullopt;
    const Complex s = nearest->sParams[k];
    const double mag = s.abs();
    switch (type) {
        case ChartType::vswr: {
            const double m = std::clamp(mag, 0.0, 0.9999);
            return (1 + m) / (1 - m);
        }
        case ChartType::phase:
            return std::atan2(s.im, s.re) * 180.0 / 3.141592653589793;
        default:
            return mag == 0.0 ? -100.0 : 20.0 * std::log10(mag);
    }
}

MarkerBoxTable buildMarkerBoxTable(const MarkerBoxInput& in) {
    MarkerBoxTable t;
    if (!in.files || in.markersGhz.empty()) return t;
    for (double f : in.markersGhz) t.freqTexts.push_back(markerBoxFreqText(f));
    const std::vector<bool> none;
    const std::size_t chip = markerBoxChip(in.paramVisible ? *in.paramVisible : none, in.loadedPortCount);
    const bool smith = in.chartType == ChartType::smithChart;
    const char* unit = in.chartType == ChartType::vswr    ? ""
                       : in.chartType == ChartType::phase ? "\u00B0"
                                                          : "dB";
    int shown = 0;
    for (std::size_t d = 0; d < in.files->size(); ++d) {
        const RFFile& set = *(*in.files)[d];
        if (!set.isVisible) continue;
        ++shown;
        MarkerBoxRow row;
        row.setIndex = d;
        row.label = in.useFileNames ? markerBoxFileLabel(set.name) : "D" + std::to_string(shown);
        const ShownData shown = shownDataOf(in.shownOf, set);
        const auto& points = shown.points;
        const std::optional<std::size_t> k =
            points.empty() ? std::nullopt
                           : valuePositionOfChip(points.front().sParams.size(), chip, in.loadedPortCount);
        for (double f : in.markersGhz) {
            // A set has no value where it was not measured: the nearest or end point would pass
            // for one, as the strip and the table do not.
            if (!k || !(f >= points.front().freq && f <= points.back().freq)) {
                row.values.emplace_back("N/A");
            } else if (smith) {
                const std::size_t n = points.front().sParams.size();
                row.values.push_back(getFormattedSmithValue(interpolatedSParam(points, *k, f), in.smithFormat,
                                                            valueReference(shown.references, n, *k)));
            } else {
                const auto v = yValueAtFreq(points, *k, f, in.chartType);
                row.values.push_back(v ? toFixed(*v, 2) + unit : "N/A");
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::vector<LegendEntry> legendEntries(const std::vector<RFFilePtr>& files) {
    std::vector<LegendEntry> out;
    int shown = 0;
    for (std::size_t d = 0; d < files.size(); ++d) {
        if (!files[d]->isVisible) continue;
        out.push_back({d, "D" + std::to_string(++shown) + "-" + files[d]->name});
    }
    return out;
}

}  // namespace korvex

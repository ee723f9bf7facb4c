/*
 * Keeps a chart's marker frequencies together with bandwidths, output ports and zoom ticks keyed
 * by marker index, and works out labels, steps and tuning subsets from them. Each change to the
 * list rekeys or trims those maps so their keys still name the same markers, and drops selection,
 * edit or drag state that a shift would leave on another marker. In tools mode the first
 * maxTuneMarkers markers are tuning markers labelled "T", the rest are numbered "M" after them,
 * and the tuning functions return only the tuning part.
 */
#include "chart/marker_model.h"

#include <algorithm>
#include <cmath>

#include "rf/number_text.h"

namespace korvex {

namespace {

template <class V>
std::map<int, V> rekeyAfterRemoval(const std::map<int, V>& in, int index) {
    std::map<int, V> out;
    for (const auto& [k, v] : in) {
        if (k < index)
            out.emplace(k, v);
        else if (k > index)
            out.emplace(k - 1, v);
    }
    return out;
}

template <class V>
std::map<int, V> keysBelow(const std::map<int, V>& in, int limit) {
    std::map<int, V> out;
    for (const auto& [k, v] : in)
        if (k >= 0 && k < limit) out.emplace(k, v);
    return out;
}

}  // namespace

void MarkerSet::insertAfterTuning(const std::vector<double>& ghz, int tuneCount, int outPort, double minGhz,
                                  double maxGhz) {
    // Keys at or above `from` move up by one; filling a fresh map keeps shifted keys from landing
    // on unshifted ones.
    auto raise = [](auto& map, int from) {
        std::remove_reference_t<decltype(map)> out;
        for (const auto& [k, v] : map) out.emplace(k >= from ? k + 1 : k, v);
        map = std::move(out);
    };
    for (std::size_t i = 0; i < ghz.size(); ++i) {
        const double v = ghz[i];
        // The negated range test also skips NaN, which fails every comparison.
        if (!(v >= minGhz && v <= maxGhz)) continue;
        // The target counts every input, skipped ones too: with tuneCount 2 and the first of two
        // frequencies out of range, the second goes to index 3.
        int k = tuneCount + static_cast<int>(i);
        // A target past the end appends instead, and k becomes the new last index so the maps key
        // the marker where it landed.
        if (count() < k) {
            markers.push_back(v);
            k = count() - 1;
        } else {
            raise(markerBWs, k);
            raise(markerOutPorts, k);
            // The zoom ticks are keyed the same way and stay with their markers.
            std::set<int> zoom;
            for (int z : zoomMarkers) zoom.insert(z >= k ? z + 1 : z);
            zoomMarkers = std::move(zoom);
            markers.insert(markers.begin() + k, v);
        }
        markerBWs[k] = kDefaultBandwidthGhz;
        markerOutPorts[k] = outPort;
    }
    // Indices have shifted, so the selection, bandwidth edit and drag are dropped rather than left
    // on another marker.
    selectedMarker = -1;
    bwEditMarker = -1;
    markerDragFreq.reset();
}

int MarkerSet::add(double ghz, int outPort, bool select) {
    markers.push_back(ghz);
    const int index = count() - 1;
    markerBWs[index] = kDefaultBandwidthGhz;
    markerOutPorts[index] = outPort;
    if (select) selectedMarker = index;
    return index;
}

void MarkerSet::remove(int index) {
    // An out-of-range index changes nothing.
    if (!isValidIndex(index)) return;
    markers.erase(markers.begin() + index);
    markerBWs = rekeyAfterRemoval(markerBWs, index);
    markerOutPorts = rekeyAfterRemoval(markerOutPorts, index);
    std::set<int> zoom;
    for (int k : zoomMarkers) {
        if (k < index)
            zoom.insert(k);
        else if (k > index)
            zoom.insert(k - 1);
    }
    zoomMarkers = std::move(zoom);
    if (selectedMarker >= count()) selectedMarker = -1;
    bwEditMarker = -1;
    markerDragFreq.reset();
}

void MarkerSet::replace(const std::vector<double>& ghz) {
    markers = ghz;
    selectedMarker = -1;
    bwEditMarker = -1;
}

void MarkerSet::restore(const std::vector<double>& ghz, const std::map<int, double>& bws,
                        const std::map<int, int>& ports) {
    markers = ghz;
    // Stored bandwidths and ports for markers past the restored list are dropped.
    markerBWs = keysBelow(bws, count());
    markerOutPorts = keysBelow(ports, count());
    // The selection stays while it names a marker, moves to the first when it falls past the end,
    // and is cleared when the list is empty.
    if (markers.empty())
        selectedMarker = -1;
    else if (selectedMarker >= count())
        selectedMarker = 0;
}

void MarkerSet::clear() {
    markers.clear();
    markerBWs.clear();
    markerOutPorts.clear();
    selectedMarker = -1;
}

int maxTuneMarkers(bool toolsMode, int markerCount, int loadedPortCount) {
    // Outside tools mode every marker is a tuning marker.
    if (!toolsMode) return markerCount;
    // A port count of 0 is taken as two ports; a two-port gets one tuning marker, a four-port
    // three.
    const int n = loadedPortCount == 0 ? 2 : loadedPortCount;
    if (n < 1) return 0;
    if (n == 1) return 1;
    return n - 1;
}

bool isTuneMarker(int index, bool toolsMode, int maxTune) {
    return toolsMode && index < maxTune;
}

std::string markerLabel(int index, bool toolsMode, int maxTune) {
    // Appending to a prefix string (rather than "T" + to_string) keeps g++ 12's -Wrestrict quiet.
    std::string label(1, 'M');
    // With maxTune 3, index 1 reads "T2" and index 4 reads "M2"; outside tools mode, index 4 reads
    // "M5".
    int number = index + 1;
    if (toolsMode) {
        if (index < maxTune)
            label[0] = 'T';
        else
            number = index - maxTune + 1;
    }
    label += std::to_string(number);
    return label;
}

int defaultOutPort(bool toolsMode, int loadedPortCount) {
    if (!toolsMode) return 1;
    // Tools mode picks port 2 unless the data is one-port; a port count below 1 counts as two.
    const int p = loadedPortCount < 1 ? 2 : loadedPortCount;
    return p == 1 ? 1 : 2;
}

double markerStepGhz(double viewSpan, double dataSpan, double dataStep) {
    // With no view span, the data's whole span decides the step.
    const double span = viewSpan > 0.0 ? viewSpan : dataSpan;
    // 1 MHz (0.001 GHz) for spans of 0.1 GHz and more, 0.1 MHz below.
    const double fixed = span >= 0.1 ? 0.001 : 0.0001;
    // The data step can only take over below ten fixed steps, which means a span under 1 MHz: a
    // 0.5 MHz view over points 10 kHz apart steps 0.00001 GHz, while a 50 MHz view steps 0.0001
    // GHz whatever the data.
    if (span >= 10.0 * fixed || !(dataStep > 0.0) || !std::isfinite(dataStep)) return fixed;
    return std::min(fixed, dataStep);
}

double readoutStepGhz(double viewSpan, double dataSpan, double dataStep) {
    const double step = markerStepGhz(viewSpan, dataSpan, dataStep);
    // Read-outs never resolve coarser than the data's spacing: a 1 GHz view over points 0.5 MHz
    // apart steps markers by 0.001 GHz but writes read-outs to 0.0005 GHz.
    return dataStep > 0.0 && std::isfinite(dataStep) ? std::min(step, dataStep) : step;
}

std::optional<double> parseMarkerFrequency(std::string_view text, double minGhz, double maxGhz) {
    const auto v = parseDouble(text);
    // Both bounds are inclusive; text that does not parse, or gives an infinite or NaN value,
    // yields none.
    if (!v || !std::isfinite(*v) || *v < minGhz || *v > maxGhz) return std::nullopt;
    return v;
}

std::vector<double> tuningFrequencies(const MarkerSet& m, bool toolsMode, int maxTune) {
    if (!toolsMode) return m.markers;
    // maxTune is clamped to the list, so a list shorter than the tuning slots is returned whole
    // and a negative maxTune returns nothing.
    const auto n = static_cast<std::size_t>(std::clamp(maxTune, 0, m.count()));
    return {m.markers.begin(), m.markers.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::map<int, double> tuningBandwidths(const MarkerSet& m, bool toolsMode, int maxTune) {
    if (!toolsMode) return m.markerBWs;
    std::map<int, double> out;
    for (const auto& [k, v] : m.markerBWs)
        if (k < maxTune) out.emplace(k, v);
    return out;
}

std::map<int, int> tuningOutPorts(const MarkerSet& m, bool toolsMode, int maxTune, int loadedPortCount) {
    if (!toolsMode) return m.markerOutPorts;
    const int ports = loadedPortCount < 1 ? 2 : loadedPortCount;
    std::map<int, int> out;
    for (const auto& [k, v] : m.markerOutPorts)
        if (k < maxTune) out.emplace(k, std::clamp(v, 1, ports));
    return out;
}

std::string tooManyMarkersText(std::string_view subject, std::size_t count) {
    return std::string(subject) + " " + std::to_string(count) + " markers, more than the " +
           std::to_string(kMaxChartMarkers) + " a chart may take";
}

void requireMarkerCount(std::string_view subject, std::size_t count) {
    // A count equal to kMaxChartMarkers passes; one more throws, naming the count and the bound.
    if (count > kMaxChartMarkers) throw Error(tooManyMarkersText(subject, count));
}

}  // namespace korvex

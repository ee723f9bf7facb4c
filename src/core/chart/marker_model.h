#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The most markers a chart holds, however they come to it (added, typed, placed as a set, read
// from a markers, configuration or circuit file). Each marker is a column of the marker table and
// the marker box, a line on the chart and a dot on every Smith trace, all redone on every input:
// at this many, a chart of four sweeps of 1,000,001 points still answers each input within 100 ms.
inline constexpr std::size_t kMaxChartMarkers = 300;

// "<subject> <count> markers, more than the 300 a chart may take", where subject names the way in
// and its verb ("the file holds").
std::string tooManyMarkersText(std::string_view subject, std::size_t count);
// Throws Error(tooManyMarkersText(subject, count)) when count is beyond kMaxChartMarkers.
void requireMarkerCount(std::string_view subject, std::size_t count);

// The frequency markers of a chart: each is identified by its position in `markers`, and the two
// maps and the zoom set are keyed by that position.
struct MarkerSet {
    std::vector<double> markers;  // GHz, in creation order
    int selectedMarker = -1;
    std::map<int, double> markerBWs;  // GHz
    int bwEditMarker = -1;
    std::map<int, int> markerOutPorts;  // port numbers from 1
    std::set<int> zoomMarkers;
    std::optional<double> markerDragFreq;

    static constexpr double kDefaultBandwidthGhz = 0.02;

    int count() const { return static_cast<int>(markers.size()); }
    bool isValidIndex(int i) const { return i >= 0 && i < count(); }

    // Appends a marker with the default bandwidth and the given output port; returns its index.
    int add(double ghz, int outPort, bool select);

    // Removes marker `index` (a valid index); later keys move down by one, the selection stays
    // unless it no longer names a marker, and any bandwidth edit or drag ends.
    void remove(int index);

    // Replaces the frequencies and ends the selection and bandwidth edit; the maps stay as they are.
    void replace(const std::vector<double>& ghz);

    // Replaces the markers with those of a saved circuit, dropping map entries that name no marker.
    void restore(const std::vector<double>& ghz, const std::map<int, double>& bws,
                 const std::map<int, int>& ports);

    // Empties the markers and both maps and ends the selection.
    void clear();

    // Inserts `ghz` after the `tuneCount` tuning markers: value i goes to index tuneCount + i (appended
    // when the list is shorter), later map keys move up, and each gets the default bandwidth and
    // `outPort`. Values outside [minGhz, maxGhz] are skipped but keep their position. Ends the selection.
    void insertAfterTuning(const std::vector<double>& ghz, int tuneCount, int outPort, double minGhz,
                           double maxGhz);
};

// Number of tuning markers: the marker count outside tools mode; in tools mode the loaded port
// count minus one (2 ports assumed when nothing is loaded), but 1 for a one-port.
int maxTuneMarkers(bool toolsMode, int markerCount, int loadedPortCount);

// "T<n>" for a tuning marker of the simulator's chart, "M<n>" otherwise.
std::string markerLabel(int index, bool toolsMode, int maxTune);
bool isTuneMarker(int index, bool toolsMode, int maxTune);

// Output port of a new marker.
int defaultOutPort(bool toolsMode, int loadedPortCount);

// Frequency step of the step buttons: 1 MHz for a span of 0.1 GHz or more, else 0.1 MHz; the data
// span stands in for an empty view. Where ten such steps would not fit in the span, the data's own
// finest spacing `dataStep` (0 for none) is taken when it is finer: a crystal measured over a few
// hertz is then stepped point by point instead of from one end to the other.
double markerStepGhz(double viewSpan, double dataSpan, double dataStep);

// The spacing every read-out of a marker's frequency writes apart (the step of frequencyText): the
// data's finest spacing `dataStep`, or the step buttons' step where that is finer, so that at a view
// narrower than the data's spacing each press of an arrow reads as a frequency of its own.
double readoutStepGhz(double viewSpan, double dataSpan, double dataStep);

// A marker frequency typed in GHz: accepted when it reads as a finite number within
// [minGhz, maxGhz], both ends included.
std::optional<double> parseMarkerFrequency(std::string_view text, double minGhz, double maxGhz);

// The tuning getters of tools mode: entries below maxTune, output ports clamped to 1..ports.
std::vector<double> tuningFrequencies(const MarkerSet& m, bool toolsMode, int maxTune);
std::map<int, double> tuningBandwidths(const MarkerSet& m, bool toolsMode, int maxTune);
std::map<int, int> tuningOutPorts(const MarkerSet& m, bool toolsMode, int maxTune, int loadedPortCount);

}  // namespace korvex

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/chart_text_styles.h"

namespace korvex {

// One chart configuration of a tab's graph list. Entries are shared by reference between the list,
// its clipboard and the plot settings panel, which edit them in place; `id` never changes.
struct GraphEntry {
    std::string id;
    std::string chartType = "magnitudeDB";
    int inputPort = 1;   // source port j
    int outputPort = 1;  // receive port i
    std::string graphTitle;
    bool showTitle = true;
    bool showMarkers = true;
    bool showLegend = true;
    std::string markerFreqsMhz;
    std::string smithDisplayFormat = "resistReact50";
    bool showFreqRange = true;
    std::optional<double> startFreqMhz;
    std::optional<double> stopFreqMhz;
    std::optional<double> refLevel;
    std::optional<double> ySpan;
    std::optional<double> legendX;
    std::optional<double> legendY;
    std::optional<double> markerBoxX;
    std::optional<double> markerBoxY;
    ChartTextStyles textStyles;

    // A new entry with a fresh id, its S-parameter's name (sParamName) for its title and every other
    // field at its default.
    static GraphEntry create(std::string chartType, int inputPort, int outputPort, int devicePorts = 0);

    // The entry's S-parameter as a device of `devicePorts` ports names it, the chart's loaded one
    // (rf/sparam_names.h): "S21" for output 2, input 1 of up to nine ports, "S_2_1" of ten and more.
    std::string sParamName(int devicePorts = 0) const;
    // "Smith Chart (S11)", "Magnitude Graph (S21)", ...
    std::string displayName(int devicePorts = 0) const;
    // Every field equal to this entry's, under a fresh id.
    GraphEntry copyWith() const;
};

using GraphEntryPtr = std::shared_ptr<GraphEntry>;

// A fresh identity text, unique within the process and unlikely to meet one of another run.
std::string newGraphEntryId();

// Marker frequencies in MHz from the entry's text: split at commas, each piece trimmed, pieces that
// are not numbers dropped.
std::vector<double> parseMarkerFreqsMhz(std::string_view text);
// How many markers parseMarkerFreqsMhz would find, without building them.
std::size_t countMarkerFreqsMhz(std::string_view text);
// The markers of a marker text (MHz) by the marker field's rule: counted before anything is built,
// then each frequency bounded as the field bounds it. Throws korvex::Error whose text starts with
// `owner` (the field's label, or a file's key) when the text holds more markers than a chart takes
// or a frequency the rule refuses.
std::vector<double> checkedMarkerFreqsMhz(std::string_view text, const std::string& owner);
// A stored marker text (MHz) without the markers the marker field's rule refuses: each is left out
// and its cause, which starts with `owner`, added to `dropped`; a text with none is returned as it
// is. Pieces that are not numbers stay, for applying the entry passes over them. Throws
// korvex::Error, as checkedMarkerFreqsMhz does, when the text holds more markers than a chart takes.
std::string markerTextWithinRule(std::string_view text, const std::string& owner,
                                 std::vector<std::string>& dropped);
// The entry's text for chart markers given in GHz: MHz with two decimals, or more where two would
// write markers, or values `stepGhz` (the data's finest spacing) apart, alike; joined by ", ".
std::string markerTextFromGhz(const std::vector<double>& ghz, double stepGhz);

// A chart position coordinate of this size or more marks a position the user never moved.
constexpr double kUnmovedPosition = 9000.0;

// What applying an entry and storing the chart's state need of a chart screen. The post-frame steps
// are handed to `afterNextFrame`, which runs them after the next drawn frame (and not at all when
// the chart has gone by then).
class EntryChart {
  public:
    virtual ~EntryChart() = default;

    virtual void setChartTypeByName(const std::string& name) = 0;
    virtual void showSingleParam(int out, int in) = 0;
    virtual void setShowGraphTitle(bool show) = 0;
    virtual void setGraphTitle(const std::string& title) = 0;
    virtual void setShowLegend(bool show) = 0;
    virtual void setShowFreqRangeLabel(bool show) = 0;
    virtual void setSmithFormatByName(const std::string& name) = 0;
    virtual void replaceMarkersGhz(const std::vector<double>& ghz) = 0;
    virtual void setTextStyles(const ChartTextStyles& styles) = 0;
    virtual void setLegendOffset(double x, double y) = 0;
    virtual void setMarkerBoxOffset(double x, double y) = 0;
    virtual void setFreqRangeGhz(double start, double stop, bool lock) = 0;
    virtual void unlockFreqRange() = 0;
    virtual void setYFromRefSpan(double ref, double span) = 0;
    virtual void autoScaleYAxis() = 0;
    virtual void afterNextFrame(std::function<void()> step) = 0;

    // Read by storeChartState.
    virtual std::vector<double> markersGhz() const = 0;
    virtual std::pair<double, double> freqViewGhz() const = 0;
    // What the chart's marker read-outs write apart (GHz), 0 for none: markers are written apart that
    // far.
    virtual double freqStepGhz() const { return 0.0; }
    virtual ChartTextStyles textStyles() const = 0;
    // The positions of the chart kind shown now.
    virtual std::pair<double, double> legendOffset() const = 0;
    virtual std::pair<double, double> markerBoxOffset() const = 0;
};

// Makes the chart show the entry: type, parameter, title, legend, Smith settings, markers, fonts and
// positions at once; the frequency view after the next frame and the Y view after the one after.
// The values are taken now, so a later edit of the entry does not change what the steps set.
void applyEntryToChart(const GraphEntry& entry, EntryChart& chart);

// Stores the chart's markers (when it has any), frequency view, fonts and moved positions into the
// entry, before the selection leaves it or a configuration is saved.
void storeChartState(GraphEntry& entry, const EntryChart& chart);

// The groups of settings that Sync copies, in the dialog's order.
struct SyncGroup {
    const char* key;
    const char* label;
};
const std::vector<SyncGroup>& syncGroups();
// Copies the chosen groups from `source` into `target`; a key absent from `chosen` counts as not
// chosen. Chart type, ports and positions are never copied.
void copySyncedSettings(const GraphEntry& source, GraphEntry& target,
                        const std::map<std::string, bool>& chosen);

}  // namespace korvex

#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/graph_entry.h"

namespace korvex {

// The chart's view as a configuration file keeps it.
struct ChartStateRecord {
    std::string chartType = "magnitudeDB";
    std::optional<double> freqStartGhz, freqEndGhz;
    std::optional<double> yMin, yMax;
    std::string smithFormat = "resistReact50";
    bool showLegend = true;
    bool showMarkerBox = true;
    bool showHoverInfo = true;
    bool showMarkerTable = false;
    // The positions of the chart type written; coordinates of 9000 or more (never moved) are
    // left out of the file one by one.
    std::optional<double> legendX, legendY;
    std::optional<double> markerBoxX, markerBoxY;
    std::vector<double> markers;  // GHz
    std::vector<std::string> loadedFiles;

    nlohmann::ordered_json toJson() const;
    // Missing or null keys take the defaults above; a value of the wrong type throws. Markers the
    // marker field's rule refuses are left out, each cause added to `droppedMarkers`.
    static ChartStateRecord fromJson(const nlohmann::json& j,
                                     std::vector<std::string>* droppedMarkers = nullptr);
    // Throws when the record's marker list holds more markers than a chart may take, naming the
    // count; the list is not read.
    static void requireMarkerBound(const nlohmann::json& j);
};

// The chart's de-embedding settings. A restored de-embedding is re-run when it was applied at the
// save (a file without "applied" counts as applied while enabled), so that a chart saved showing its
// sets raw is never given back de-embedded.
struct DeembedRecord {
    bool enabled = false;
    std::string inputPath;
    std::string outputPath;
    bool flipInput = true;
    bool flipOutput = true;
    bool applied = false;

    nlohmann::ordered_json toJson() const;
    static DeembedRecord fromJson(const nlohmann::json& j);
};

struct WindowSize {
    double width = 0;
    double height = 0;
};

// Everything a configuration file holds, as the writer is given it.
struct ConfigSnapshot {
    std::vector<GraphEntry> graphs;
    int selectedIndex = -1;
    std::optional<ChartStateRecord> chartState;  // with the chart screen only
    std::optional<DeembedRecord> deembed;        // likewise
    std::optional<WindowSize> window;            // none: written as {}
    // Simulator configurations only: makes the simulator snapshot when the text is made. It holds
    // the device's data, megabytes of text, and is made on a worker from values taken with the rest.
    std::function<nlohmann::json()> simState;
    // Not written: the chart's data sets the file cannot give back, for the save's message
    // (notKeptText); empty when it gives back all.
    std::string notKept;
};

// The static codec between graph entries and their objects in the file.
struct KorvexConfig {
    // Exactly the 19 keys in file order; fields without a value are null.
    static nlohmann::ordered_json entryToMap(const GraphEntry& entry);
    // A new entry with a fresh id; missing or null keys take their defaults, a value of the wrong
    // type (an integer written with a fraction among them) throws. Markers the marker field's rule
    // refuses are left out of "markerFreqsMhz" (markerTextWithinRule), each cause, starting with
    // `owner`, added to `droppedMarkers`.
    static GraphEntry entryFromMap(const nlohmann::json& map,
                                   std::vector<std::string>* droppedMarkers = nullptr,
                                   const std::string& owner = "'markerFreqsMhz'");
};

// The file's object, keys in file order.
nlohmann::ordered_json configDocument(const ConfigSnapshot& snapshot);
// The file's text: the object without indentation. Throws korvex::Error, before anything is
// written, for a text its reader would refuse for its size (checkJsonTextToWrite).
std::string encodeConfigDocument(const ConfigSnapshot& snapshot);
// The file's object from its text; throws when the text is beyond the size rule of a file built
// whole as JSON (rf/json_budget.h), not JSON or not an object.
nlohmann::json decodeConfigText(std::string_view text);

// The outer window size measured as "width,height" text, taken only when both are numbers above 200.
std::optional<WindowSize> parseMeasuredWindowSize(std::string_view text);
// A saved window size is restored only from 400 by 300 up.
bool isRestorableWindowSize(double width, double height);

}  // namespace korvex

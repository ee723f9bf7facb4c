#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/korvex_config.h"
#include "sim/circuit_file.h"

namespace korvex {

// The three readers of a configuration file: the configuration row's "Cfg. Load", and the side
// panel's loaders for a dropped ".pcf" and ".pcfs". They share one algorithm and differ only in
// the rules below.
enum class ConfigReader { row, plotLoader, simLoader };

struct ConfigReaderRules {
    // The extension a loader's path must end with (any case); empty: no test (the dialog filters).
    std::string extension;
    // A file without "graphs" is refused (nothing applied, no message) instead of read as no entries.
    bool graphsRequired = false;
    // The pause between clearing the chart's data sets and loading the listed ones.
    int fileLoadWaitMs = 100;
    enum class SimState { never, onlyAfterChartState, whenPresent };
    SimState simState = SimState::never;
    // The window size is restored only when the chart state was applied.
    bool windowNeedsChartState = false;
    // Refused, with nothing changed, when the tab's chart is not ready (a hand-over is never
    // reported as done when it could not be).
    bool needsChart = false;
    // Where the path is remembered; empty: the caller remembers it.
    std::string pathKey;
    std::string successPrefix;
    std::string failurePrefix;
    // Said when the file is not read because another load of the tab is still under way.
    std::string refusedPrefix;
};

const ConfigReaderRules& rulesFor(ConfigReader reader);

// Whether the reader takes the path at all (tested before the file is read).
bool acceptsConfigPath(ConfigReader reader, std::string_view path);

// What loading a file's listed data sets left out, and what the reader warned of on those it read.
struct ListedFilesLoad {
    struct NotLoaded {
        std::string path;
        std::string cause;
        // The cause lists an archive's entries, each with why, bounded already.
        bool entries = false;
    };
    std::vector<NotLoaded> notLoaded;
    // Archives some of whose entries loaded: the path and the entries not loaded, each with why.
    std::vector<NotLoaded> entriesNotLoaded;
    // Each file read with warnings, named with them (warnedFileText in rf/read_warnings.h).
    std::vector<std::string> warned;
};

// What a reader acts on: the tab's graph list, its chart screen, the simulator and the window.
// Operations of a part that does not exist do nothing.
class ConfigTarget {
  public:
    virtual ~ConfigTarget() = default;

    // Replaces the graph list's entries and applies the selected one to the chart.
    virtual void applyEntries(std::vector<GraphEntry> entries, int selectedIndex) = 0;

    virtual bool hasChart() const = 0;
    virtual void restoreDeembedState(const DeembedRecord& deembed) = 0;
    virtual void clearFiles() = 0;
    // Loads each path in order, a path that is not loaded leaving the others to load, and once all
    // are done gives `done` what was not loaded, each with why, and the files read with warnings.
    // The files may be read on a worker, with `done` called later from the event loop.
    virtual void loadFiles(const std::vector<std::string>& paths,
                           std::function<void(const ListedFilesLoad& load)> done) = 0;
    // Shows only the S-parameter of output port `out` and input port `in` (1-based).
    virtual void showSingleParam(int out, int in) = 0;
    virtual void setChartTypeByName(const std::string& name) = 0;
    virtual void setFreqRangeGhz(double start, double end) = 0;
    virtual void setYRange(double min, double max) = 0;
    virtual void setSmithFormatByName(const std::string& name) = 0;
    virtual void setShowLegend(bool on) = 0;
    virtual void setShowMarkerBox(bool on) = 0;
    virtual void setShowHoverInfo(bool on) = 0;
    virtual void setShowMarkerTable(bool on) = 0;
    virtual void setLegendOffset(double x, double y) = 0;
    virtual void setMarkerBoxOffset(double x, double y) = 0;
    virtual void replaceMarkersGhz(const std::vector<double>& ghz) = 0;
    // After the next frame and 800 ms, re-runs de-embedding if the chart is still shown.
    virtual void reapplyDeembedLater() = 0;

    virtual bool hasSimulator() const = 0;
    virtual void applySimSnapshot(SimulatorSnapshot snapshot) = 0;

    // After the next frame, resizes the program's own window (sizes below 400 by 300 ignored).
    virtual void restoreWindowSizeLater(double width, double height) = 0;

    // Runs `then` after `ms` milliseconds, never from inside this call.
    virtual void wait(int ms, std::function<void()> then) = 0;
};

struct ConfigReadResult {
    enum class Outcome { applied, refused, failed };
    Outcome outcome = Outcome::applied;
    std::string error;  // for `failed`
    // For `applied`: the listed data sets that were not loaded, each with why ("not loaded: a.s2p
    // (no such file); b.s2p (<the reader's cause>)"), then those read with warnings, for the user to
    // hear of; empty when all were read as they are.
    std::string note;
};

// A decoded file with its simulator snapshot read apart: the part that holds the device's data is
// read where the text is decoded (on a worker), so that applying the file only installs it.
struct ConfigDocument {
    nlohmann::json doc;  // the file's object, without "simState"
    bool hasSimState = false;
    // The snapshot as read, or why it could not be (its cause).
    std::optional<SimulatorSnapshot> simState;
    std::string simStateError;
};
ConfigDocument splitConfigDocument(nlohmann::json doc);

// Applies a decoded file to the target by the reader's rules and calls `done` once. Every record the
// file holds is read and checked first: a file refused for any of them changes nothing. A failure
// of the target while it applies stops the reader where it happened.
void applyConfigDocument(ConfigReader reader, ConfigDocument doc, ConfigTarget& target,
                         std::function<void(const ConfigReadResult&)> done);
// The same for a file's object not yet split.
void applyConfigDocument(ConfigReader reader, nlohmann::json doc, ConfigTarget& target,
                         std::function<void(const ConfigReadResult&)> done);

}  // namespace korvex

#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "config/config_reader.h"
#include "config/remembered_path.h"
#include "rf/rf_file.h"
#include "rf/step_outcome.h"

class QThreadPool;
class QWidget;

namespace korvex {

class GraphListPanel;
class RFGraphScreenState;
class SettingsStore;

// What one column's configuration files are read from and applied to: its chart, its graph list,
// the simulator's snapshot (simulator column only) and the program's own window.
struct ColumnBinding {
    QPointer<RFGraphScreenState> chart;
    QPointer<GraphListPanel> list;
    // Takes what the simulator snapshot is made of, as it is now, and gives what makes it: that runs
    // on a worker, the snapshot holding the device's data.
    std::function<std::function<nlohmann::json()>()> getSimSnapshot;
    std::function<void(SimulatorSnapshot)> applySimSnapshot;
    // Whether a data set comes back from the column's own state (the simulator's circuit gives back
    // its device and results); given, it alone decides: no path is listed, and a set it does not keep
    // is named at a save whatever its path (listedFilesOf). None: only listed paths give sets back.
    std::function<bool(const RFFile&)> keptOtherwise;
    // Any widget of the program's own window, the one that is measured and resized.
    QPointer<QWidget> anchor;
};

// The file's content for the column as it is now, in plain values: its text may be made on a worker.
ConfigSnapshot takeConfigSnapshot(const ColumnBinding& binding);

// The reader's view of the column. Waits and post-frame steps are dropped once `owner` is gone.
class ColumnConfigTarget : public ConfigTarget {
  public:
    ColumnConfigTarget(ColumnBinding binding, QObject* owner) : b_(std::move(binding)), owner_(owner) {}

    void applyEntries(std::vector<GraphEntry> entries, int selectedIndex) override;
    bool hasChart() const override { return !b_.chart.isNull(); }
    void restoreDeembedState(const DeembedRecord& d) override;
    void clearFiles() override;
    void loadFiles(const std::vector<std::string>& paths,
                   std::function<void(const ListedFilesLoad& load)> done) override;
    void showSingleParam(int out, int in) override;
    void setChartTypeByName(const std::string& name) override;
    void setFreqRangeGhz(double start, double end) override;
    void setYRange(double min, double max) override;
    void setSmithFormatByName(const std::string& name) override;
    void setShowLegend(bool on) override;
    void setShowMarkerBox(bool on) override;
    void setShowHoverInfo(bool on) override;
    void setShowMarkerTable(bool on) override;
    void setLegendOffset(double x, double y) override;
    void setMarkerBoxOffset(double x, double y) override;
    void replaceMarkersGhz(const std::vector<double>& ghz) override;
    void reapplyDeembedLater() override;
    bool hasSimulator() const override { return static_cast<bool>(b_.applySimSnapshot); }
    void applySimSnapshot(SimulatorSnapshot snapshot) override { b_.applySimSnapshot(std::move(snapshot)); }
    void restoreWindowSizeLater(double width, double height) override;
    void wait(int ms, std::function<void()> then) override;

  private:
    ColumnBinding b_;
    QPointer<QObject> owner_;
};

// Reads the file at `path` on a worker of `pool` and applies it by the reader's rules; `done` is
// called once, with a failure when `owner` goes away before the file is applied.
void readConfigFile(ConfigReader reader, const QString& path, const ColumnBinding& binding, QObject* owner,
                    std::function<void(const ConfigReadResult&)> done, QThreadPool* pool = nullptr);

// The outer size of the program's own window, or its content size when that is implausible; none
// without a window.
std::optional<WindowSize> captureWindowSize(QWidget* anchor);
// Resizes the program's own window so that its outer size is width by height (below 400 by 300:
// nothing).
void restoreWindowSize(QWidget* anchor, double width, double height);

// The settings store under the configuration row's rules.
class SettingsKeyValues : public KeyValueStore {
  public:
    explicit SettingsKeyValues(SettingsStore& store) : store_(store) {}
    std::optional<std::string> getString(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;

  private:
    SettingsStore& store_;
};

// The part of a path after its last separator.
QString fileNameOf(const QString& path);
// What a successful read adds to its message: "; not loaded: a.s2p (no such file)", or nothing.
QString noteText(const ConfigReadResult& result);
// A read applied whole is done; one applied with a note (sets not loaded, markers left out, warnings)
// is partial; one not applied is refused.
StepOutcome outcomeOf(const ConfigReadResult& result);

}  // namespace korvex

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "config/graph_entry.h"
#include "desktop/column/column_config.h"

namespace korvex {

class CfgMenuPanel;
class GraphListPanel;
class PlotSettingsPanel;
class RFGraphScreenState;
class SettingsStore;

// What a chart tab's column of the side panel is bound to.
struct ChartColumnSetup {
    RFGraphScreenState* chart = nullptr;
    QString title = "Graph List";
    QString extension = ".pcf";
    QString pathKey = "korvex_cfg_last_path";
    QString titleSuffix;  // of the plot settings header
    // The simulator snapshot (ColumnBinding's); given for the simulator column only.
    std::function<std::function<nlohmann::json()>()> getSimSnapshot;
    std::function<void(SimulatorSnapshot)> applySimSnapshot;
    // Which data sets the column's own state gives back (ColumnBinding::keptOtherwise).
    std::function<bool(const RFFile&)> keptOtherwise;
    // The folder the explorer shows (empty when none), its refresh after a save, the transient
    // message line.
    std::function<QString()> getFolder;
    std::function<void()> onSaved;
    std::function<void(const QString&, StepOutcome)> snack;
    // The settings store of the remembered path; null: the program's own store.
    SettingsStore* settings = nullptr;

    // The Plot tab's column and the Simulator tab's column: the simulator's chart and how its
    // snapshot is taken and applied.
    static ChartColumnSetup plot(RFGraphScreenState* chart);
    // `givesBack` says which of the chart's sets applying the snapshot shows again.
    static ChartColumnSetup simulator(RFGraphScreenState* chart,
                                      std::function<std::function<nlohmann::json()>()> getSnapshot,
                                      std::function<void(SimulatorSnapshot)> applySnapshot,
                                      std::function<bool(const RFFile&)> givesBack);
};

// One chart tab's column of the side panel, top to bottom: a divider, the graph list, a divider,
// the configuration row, a divider, the plot settings.
class ChartColumn : public QWidget {
    Q_OBJECT
  public:
    explicit ChartColumn(ChartColumnSetup setup, QWidget* parent = nullptr);
    ~ChartColumn() override;

    // A dropped configuration file of this column's kind: read and applied to the graph list, the
    // chart (and the simulator); `done` gets true when it was applied. On success the path is
    // remembered and becomes the configuration row's current file.
    void loadConfigFile(const QString& path, std::function<void(bool)> done);

    GraphListPanel* graphList() const { return list_; }
    CfgMenuPanel* configRow() const { return row_; }
    PlotSettingsPanel* plotSettings() const { return settings_; }

  private:
    void say(const QString& text, StepOutcome outcome = StepOutcome::done) const;
    // What the column's configuration files are read from and applied to.
    ColumnBinding binding();

    ChartColumnSetup setup_;
    std::unique_ptr<SettingsStore> ownStore_;
    GraphListPanel* list_;
    CfgMenuPanel* row_;
    PlotSettingsPanel* settings_;
};

}  // namespace korvex

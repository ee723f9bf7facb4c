#pragma once

#include <QPointer>
#include <functional>

#include "shell/tab_targets.h"

namespace korvex {

class ConverterTabState;
class DesktopSidePanel;
class OthersTabState;
class RFGraphScreenState;
class ToolsTabState;

// Operations the hand-offs need whose target tabs do not offer them yet. Each hook is called with
// the live target state; while a hook is empty the operation does nothing. Wiring one is a single
// assignment once the target operation exists.
struct PendingTargetOps {
    // Replaces the chart's band-71 preset, for a test that watches when it runs.
    std::function<void(RFGraphScreenState&)> applyB71MultiMarkerAndEnableTable;
};

// The real tabs behind the window's hand-offs: the states the scaffold made after the first frame.
class LiveTabTargets : public TabTargets {
  public:
    LiveTabTargets();
    ~LiveTabTargets() override;

    PendingTargetOps pending;

    void setStates(RFGraphScreenState* graph, ToolsTabState* tools, ConverterTabState* converter,
                   OthersTabState* others);
    void setSidePanel(DesktopSidePanel* panel);

    bool hasChart() const override;
    void addFiles(std::vector<RFFilePtr> files) override;
    void addExampleFile(RFFilePtr file) override;
    void setMagnitudeDbMode() override;
    void loadSimulationData(const RFFile& result, bool clearAll) override;
    void resetFitView() override;
    void handleSharedPaths(const QStringList& paths) override;
    void loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done) override;
    void applyB71MultiMarkerAndEnableTable() override;
    void setDragOver(bool over) override;
    int chartFileCount() const override;

    bool hasSimulator() const override;
    void loadSnpFileFromPlot(RFFilePtr file, const QString& entriesNote, const QString& from) override;
    void loadSimExample(SimExample example, RFFilePtr file) override;
    void loadCircuitFromUtils(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                              std::optional<SubstrateData> substrateData) override;

    bool hasConverter() const override;
    void receiveFilesFromPlot(const std::vector<RFFilePtr>& files) override;
    void runDuplexerSummaryExample() override;

    bool hasOthers() const override;
    void showVideoClips() override;

    void loadConfigFile(const QString& path, std::function<void(bool)> done) override;
    void loadSimConfigFile(const QString& path, std::function<void(bool)> done) override;

  private:
    QPointer<RFGraphScreenState> graph_;
    QPointer<ToolsTabState> tools_;
    QPointer<ConverterTabState> converter_;
    QPointer<OthersTabState> others_;
    QPointer<DesktopSidePanel> sidePanel_;
};

}  // namespace korvex

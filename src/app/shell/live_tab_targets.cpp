/*
 * Passes the window's hand-off calls on to whichever tab states and side panel are currently live.
 * Each target is held as a QPointer, so a destroyed state counts as absent. Chart, simulator,
 * converter and others operations are skipped while their state is null. The two config loaders
 * instead answer false through their callback when no side panel is set. Until setStates runs, the
 * has queries answer false and chartFileCount answers 0.
 */
#include "shell/live_tab_targets.h"

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "converter/converter_tab.h"
#include "desktop/desktop_side_panel.h"
#include "others/others_tab.h"
#include "simulator/tools_tab.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

LiveTabTargets::LiveTabTargets() = default;
LiveTabTargets::~LiveTabTargets() = default;

void LiveTabTargets::setSidePanel(DesktopSidePanel* panel) {
    sidePanel_ = panel;
}

// The QPointer tests true only while the state passed to setStates still exists.
bool LiveTabTargets::hasChart() const {
    return graph_;
}

bool LiveTabTargets::hasSimulator() const {
    return tools_;
}

bool LiveTabTargets::hasConverter() const {
    return converter_;
}

bool LiveTabTargets::hasOthers() const {
    return others_;
}

// Any of these may be null; a null state turns that tab's operations into no-ops.
void LiveTabTargets::setStates(RFGraphScreenState* graph, ToolsTabState* tools, ConverterTabState* converter,
                               OthersTabState* others) {
    graph_ = graph;
    tools_ = tools;
    converter_ = converter;
    others_ = others;
}

void LiveTabTargets::addFiles(std::vector<RFFilePtr> files) {
    if (graph_) graph_->addFiles(std::move(files));
}

// Replaces earlier copies of an example instead of stacking them. A loaded set counts as a copy
// when its name matches and its path tests false or equals the new file's path. Example: sets [a,
// x (no path), x (path p)] and a new x with path p give copies {1, 2}; both go before x is
// appended.
void LiveTabTargets::addExampleFile(RFFilePtr file) {
    if (!graph_ || !file) return;
    std::vector<int> copies;
    const auto& sets = graph_->files();
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i]->name == file->name && (!sets[i]->path || sets[i]->path == file->path))
            copies.push_back(static_cast<int>(i));
    // Indices are gathered in ascending order and removed in one call, so none shift between
    // removals.
    if (!copies.empty()) graph_->removeFilesAt(std::move(copies));
    graph_->addFile(std::move(file));
}

void LiveTabTargets::setMagnitudeDbMode() {
    if (graph_) graph_->setMagnitudeDbMode();
}

void LiveTabTargets::loadSimulationData(const RFFile& result, bool clearAll) {
    if (graph_) graph_->loadSimulationData(result.s2pData, clearAll, result.s2pHeader, result.name);
}

void LiveTabTargets::resetFitView() {
    if (graph_) graph_->resetFitView();
}

void LiveTabTargets::handleSharedPaths(const QStringList& paths) {
    if (graph_) ChartFileActions(graph_).handleSharedPaths(paths);
}

void LiveTabTargets::loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done) {
    if (graph_) ChartFileActions(graph_).loadSharedPathsInBackground(paths, std::move(done));
}

// A hook in pending, when set, runs in place of the chart's own preset.
void LiveTabTargets::applyB71MultiMarkerAndEnableTable() {
    if (!graph_) return;
    if (pending.applyB71MultiMarkerAndEnableTable)
        pending.applyB71MultiMarkerAndEnableTable(*graph_);
    else
        graph_->applyB71MultiMarkerAndEnableTable();
}

void LiveTabTargets::setDragOver(bool over) {
    if (graph_) graph_->setDragOver(over);
}

int LiveTabTargets::chartFileCount() const {
    return graph_ ? static_cast<int>(graph_->files().size()) : 0;
}

void LiveTabTargets::loadSnpFileFromPlot(RFFilePtr file, const QString& entriesNote, const QString& from) {
    if (tools_) tools_->loadSnpFileFromPlot(std::move(file), false, entriesNote, from);
}

// Each example goes to its own tools-tab loader; the Z2PE loader takes no file.
void LiveTabTargets::loadSimExample(SimExample example, RFFilePtr file) {
    if (!tools_) return;
    switch (example) {
        case SimExample::twoPortMatching:
            tools_->loadExample2PortMatching(std::move(file));
            break;
        case SimExample::lbAntennaS1P:
            tools_->loadExampleLBAntennaS1P(std::move(file));
            break;
        case SimExample::wifiBpf:
            tools_->loadExampleWiFiBPF(std::move(file));
            break;
        case SimExample::twoPortMatchingZ2PE:
            tools_->loadExample2PortMatchingZ2PE();
            break;
    }
}

void LiveTabTargets::loadCircuitFromUtils(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                          std::optional<SubstrateData> substrateData) {
    if (tools_) tools_->loadCircuitFromUtils(std::move(blocks), mode, std::move(substrateData));
}

void LiveTabTargets::receiveFilesFromPlot(const std::vector<RFFilePtr>& files) {
    if (converter_) converter_->receiveFilesFromPlot(files);
}

void LiveTabTargets::runDuplexerSummaryExample() {
    if (converter_) converter_->runDuplexerSummaryExample();
}

void LiveTabTargets::showVideoClips() {
    if (others_) others_->showVideoClips();
}

// With no side panel, done is called at once with false, so the caller still gets an answer.
void LiveTabTargets::loadConfigFile(const QString& path, std::function<void(bool)> done) {
    if (sidePanel_)
        sidePanel_->loadConfigFile(path, std::move(done));
    else
        done(false);
}

void LiveTabTargets::loadSimConfigFile(const QString& path, std::function<void(bool)> done) {
    if (sidePanel_)
        sidePanel_->loadSimConfigFile(path, std::move(done));
    else
        done(false);
}

}  // namespace korvex

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chart/shared_path_load.h"
#include "rf/circuit_block.h"
#include "rf/rf_file.h"
#include "sim/sim_circuit.h"

namespace korvex {

class MessageBar;

// The tabs in the order of the bottom navigation bar; the index is the tab's number everywhere.
enum ShellTab : int { homeTab, plotTab, converterTab, simulatorTab, utilsTab, othersTab, kTabCount };

// The simulator's example loads.
enum class SimExample { twoPortMatching, lbAntennaS1P, wifiBpf, twoPortMatchingZ2PE };

using SubstrateData = std::map<std::string, double>;

// The operations of the other tabs that the window's hand-offs, example runners and drop routing
// call. Each target is looked up when it is called: `has...` answers whether its state exists now
// (none does before the first frame), and an operation whose state is absent does nothing.
class TabTargets {
  public:
    virtual ~TabTargets() = default;

    // The Plot tab's chart screen.
    virtual bool hasChart() const = 0;
    // Several sets in one update, in their order: the chart rescales and redraws once for all of them.
    virtual void addFiles(std::vector<RFFilePtr> files) = 0;
    // The chart's addFile for an installed example: a copy of it that an earlier run left in the chart (a set
    // of the same name read from the same installed file, or from no file) goes first, so that running it
    // again shows it once.
    virtual void addExampleFile(RFFilePtr file) = 0;
    virtual void setMagnitudeDbMode() = 0;
    // The chart's loadSimulationData with the record's points, name and header comments.
    virtual void loadSimulationData(const RFFile& result, bool clearAll) = 0;
    virtual void resetFitView() = 0;
    virtual void handleSharedPaths(const QStringList& paths) = 0;
    // The same with reading on a worker, each path on its own; `done` hears on the interface
    // thread what each path gave.
    virtual void loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done) = 0;
    virtual void applyB71MultiMarkerAndEnableTable() = 0;
    virtual void setDragOver(bool over) = 0;
    // How many data sets the chart holds (0 without a chart).
    virtual int chartFileCount() const = 0;

    // The Simulator tab.
    virtual bool hasSimulator() const = 0;
    // `entriesNote` follows the file's name in the Simulator's message (an archive's entries not taken).
    // `from` names where the file came from in the Simulator's message (ToolsTabState).
    virtual void loadSnpFileFromPlot(RFFilePtr file, const QString& entriesNote, const QString& from) = 0;
    // The Z2P_E example takes no file.
    virtual void loadSimExample(SimExample example, RFFilePtr file) = 0;
    virtual void loadCircuitFromUtils(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                      std::optional<SubstrateData> substrateData) = 0;

    // The Converter tab.
    virtual bool hasConverter() const = 0;
    virtual void receiveFilesFromPlot(const std::vector<RFFilePtr>& files) = 0;
    virtual void runDuplexerSummaryExample() = 0;

    // The Others tab.
    virtual bool hasOthers() const = 0;
    virtual void showVideoClips() = 0;

    // The side panel's configuration loaders; `done` gets true when the file was loaded, false
    // otherwise (also when the side panel has no state).
    virtual void loadConfigFile(const QString& path, std::function<void(bool)> done) = 0;
    virtual void loadSimConfigFile(const QString& path, std::function<void(bool)> done) = 0;
};

// What the hand-offs need of the window itself.
class ShellHost {
  public:
    virtual ~ShellHost() = default;
    virtual int currentTab() const = 0;
    // Shows the tab (also when it is current) and rebuilds.
    virtual void selectTab(int index) = 0;
    // Runs `fn` once after the next frame; calls registered in one frame run in that order.
    virtual void afterNextFrame(std::function<void()> fn) = 0;
    // A refusal or failure the user must hear about (red, a few seconds).
    virtual void showFailure(const QString& text) = 0;
    // A step done with something the user must know of (orange, a few seconds).
    virtual void showNotice(const QString& text) = 0;
    // The window's message line, where a worker's result joins the notice of the step that started
    // it (inCurrentStep); none when the host has no line of its own.
    virtual MessageBar* messageBar() const { return nullptr; }
};

}  // namespace korvex

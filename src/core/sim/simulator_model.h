#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/matching_types.h"
#include "sim/component_lookup.h"
#include "sim/sim_circuit.h"

namespace korvex {

struct ResetOptions {
    bool keepFnMode = false;
    bool keepMatchPorts = false;
    bool keepSetup = false;
};

// What a double tap on a strip tile asks the view to open.
enum class TileDialog { none, portSelect, z2pe, pickFile, librarySelector, valueEdit, lineEdit };

// The value dialog of a lumped element: "Edit Value (<letter>)", its field text and unit.
struct ValueEditSpec {
    std::string title;
    std::string text;
    std::string unit;  // "nH", "pF" or "Ω"
};

// The line dialog of a line or open stub: texts of its fields as shown when it opens.
struct LineEditSpec {
    std::string title;      // "Edit Microstrip" or "Edit Open Stub"
    bool physical = false;  // width and length, else Z0, electrical length and design frequency
    bool isStub = false;
    std::vector<std::string> labels;
    std::vector<std::string> texts;
    bool tJunction = false;
};

// What removing the selection did: the view clears the chart's data sets when the device went.
enum class RemoveOutcome { nothing, blockRemoved, deviceRemoved };

// What a composite request did; `message`, when not empty, says why the request was refused.
struct CompositeOutcome {
    bool made = false;
    std::string message;
};

// What a picked file or a new device block did: `applied` false means nothing changed and
// `message` says why.
struct DeviceOutcome {
    bool applied = false;
    std::string message;
};

// The Simulator tab's model, free of the window toolkit: the engine's circuit and set-up plus
// what the editor adds on top (strip selection, modes, undo and redo, matching settings).
// Every edit takes its undo snapshot, changes the circuit and re-runs the sweep, which reports
// through onSimulated.
// What a step took beside the circuit: removing the device empties the tab's chart (its data sets
// and markers) and resets the sweep. The step's undo snapshot keeps them, so that Undo gives them
// back with the device and Redo takes them again.
struct TakenBeside {
    double startFreq = 0.4;
    double endFreq = 8.0;
    int numPoints = 801;
    std::any chart;  // the view's record of its chart (onCaptureChart); empty without a view
};

// One undo step: the circuit with what the editor says about it, the Ideal/Real mode and the match
// the circuit was made from, so that an undone circuit never shows under another circuit's mode.
struct EditorSnapshot : CircuitState {
    std::optional<TakenBeside> beside;
    bool isRealMode = false;
    std::optional<MatchingResult> lastMatchResult;
    std::optional<double> lastMatchCenterGHz;
    std::optional<double> lastMatchBwMHz;
    bool z2peMlinMatched = false;
    bool z2peLcMatched = false;
};

class SimulatorModel : public SimCircuit {
  public:
    // ---- Auto-matching settings (read and written by the matching runs) ----
    double minSeL = 0.6, maxSeL = 56;
    double minShL = 0.6, maxShL = 56;
    double minSeC = 0.5, maxSeC = 56;
    double minShC = 0.2, maxShC = 5;
    double minStub = 0, maxStub = 70;
    double minTL = 0, maxTL = 70;
    double inputTargetRL = -20;
    std::map<int, double> outputTargetRLMap;
    TargetMode targetMode = TargetMode::targetReturnLoss;
    std::string matchComponentType = "L/C";
    bool matchMenuExpanded = false;
    bool isAutoTopology = true;
    bool isAutoCircuitCfg = true;
    CircuitConfig circuitCfg = CircuitConfig::seriesL;
    CircuitConfig inputCircuitCfg = CircuitConfig::seriesL;
    CircuitConfig outputCircuitCfg = CircuitConfig::seriesL;
    MatchTopology inputTopology = MatchTopology::l_sh_port;
    double inputTargetZReal = 50;
    double inputTargetZImag = 0;
    TuneMode tuneMode = TuneMode::minimizeLoss;
    std::vector<int> selectedMatchOutputPorts;
    std::map<int, double> outZRealMap;
    std::map<int, double> outZImagMap;
    std::vector<double> targetBWs;
    std::map<int, MatchTopology> outputTopologies;
    std::optional<MatchingResult> lastMatchResult;
    std::optional<double> lastMatchCenterGHz;
    std::optional<double> lastMatchBwMHz;
    bool z2peMlinMatched = false;
    bool z2peLcMatched = false;
    bool isMatching = false;

    // ---- Strip selection and modes ----
    std::string selectedBlockId;
    int selectedPart = 0;
    int selectedIndex = -1;
    bool isRealMode = false;
    bool fnMode = false;
    std::string lineUnit = "mm";

    // ---- Undo ----
    std::vector<EditorSnapshot> undoStack;  // oldest first, at most 50 after a save
    std::vector<EditorSnapshot> redoStack;
    static constexpr std::size_t kMaxUndo = 50;

    // Where failures that the user is not told about go (the debug log).
    std::function<void(const std::string&)> debugLog;
    // Called where an edit leaves the tab's chart without data sets and markers (the device
    // removed, the circuit cleared or replaced), before the sweep runs.
    std::function<void()> onChartCleared;
    // The chart's contents as the view records them, and how it puts such a record back: a step that
    // empties the chart keeps them for its Undo.
    std::function<std::any()> onCaptureChart;
    std::function<void(const std::any&)> onRestoreChart;

    // ================= Undo and reset =================
    void _saveState();
    // Both return whether a snapshot was restored (and the circuit re-simulated).
    bool _undo();
    bool _redo();
    EditorSnapshot editorSnapshot() const;
    TakenBeside takenBeside() const;
    void _restoreState(EditorSnapshot state);
    // Clears the circuit. The caller runs _runSimulation 100 ms later.
    void _resetCircuit(bool saveUndo, ResetOptions options = {});

    // ================= The strip =================
    // Whether a block of the input chain or of a branch is a library part or a physical line.
    bool holdsRealParts() const;
    // The shown output port gets its chain, never one at the input port: a device without an output
    // port keeps the empty chain of port 2 that a reset leaves, so the strip ends on that port's tile.
    void ensureOutputChain();
    // Port count of the device the sweep uses; 2 without one or without points.
    int devicePortCount() const;
    // The output port the strip shows (the active one, unless it is the input port).
    int shownOutputPort() const;
    // Input port tile, input chain, device, shown chain, output port tile.
    std::vector<CircuitBlock> _getDisplayBlocks() const;
    bool isTileSelected(const CircuitBlock& tile, int position) const;
    // A tap at `y` pixels below the tile's top. Returns whether the view must run the sweep
    // (cycling the output port does).
    bool tapTile(int position, double y);
    // A double tap: selects an unselected tile first, then says which dialog opens.
    TileDialog doubleTapTile(int position, double y);
    void clearSelection();
    // Makes `port` the input port. Takes a snapshot when the chain it drops holds blocks.
    void _changePort(int port);
    // Returns whether the output port moved.
    bool _cycleOutputPort();
    // Brings both port numbers into range for the device, creates the chains they need and
    // writes them into the device block.
    void clampPorts();

    // ================= Editing =================
    // The block that `id` names in the shown path; nullptr when there is none.
    CircuitBlock* _getBlockById(const std::string& id);
    const CircuitBlock* _getBlockById(const std::string& id) const;
    // An L, C or R button: a new block, or in FN mode a composite (whose refusal may carry a message).
    CompositeOutcome _handlePaletteClick(BlockType kind);
    void _addBlock(BlockType kind);
    CompositeOutcome _handleAddComposite(BlockType kind);
    void _replaceBlockInLists(const std::string& id, const CircuitBlock& block);
    RemoveOutcome _removeSelectedBlock();
    // Empties the circuit and both undo lists; the caller clears the chart and runs the sweep later.
    void _clearAllBlocks();
    std::optional<ValueEditSpec> valueEditSpec() const;
    // The value dialog's "Apply": why nothing changed (the text is not a number, or not a value the
    // part can have: the message names the field), or nothing when the value was stored. The text
    // is empty when there was nothing to edit.
    std::optional<std::string> applyValueEdit(const std::string& text);
    std::optional<LineEditSpec> lineEditSpec(const std::string& id) const;
    // The line dialog's "Apply", refused as applyValueEdit is.
    std::optional<std::string> applyLineEdit(const std::string& id, const std::vector<std::string>& texts,
                                             bool tJunction);
    bool _isTuneTargetSelected() const;
    // One tune step of the selected part; `takeSnapshot` is false while a held button repeats.
    // Returns why the step was refused (nothing changed, no undo step), or nothing.
    std::optional<std::string> _stepValue(bool up, int multiplier = 1, bool takeSnapshot = true);
    void toggleFnMode() { fnMode = !fnMode; }
    void toggleLineUnit() { lineUnit = lineUnit == "mm" ? "mil" : "mm"; }
    // Whether the palette button of `kind` takes input now.
    bool paletteEnabled(BlockType kind) const;

    // ================= Devices and circuits =================
    // The sweep range of a data set: its first and last frequency and its point count (clamped).
    void _applySimRangeFromSnpFile(const RFFile& file);
    // A new device replaces the circuit (loads from the Plot tab, drops, examples). The caller has
    // reset the circuit; selects the device tile.
    void installDevice(const RFFilePtr& file);
    // The chart's own open dialog brought `file`: it becomes the device; blocks are dropped.
    void adoptOpenedDevice(const RFFilePtr& file);
    // A calculated circuit; returns why it was refused (nothing changed) or nothing when it was placed.
    std::optional<std::string> loadCircuitFromUtils(
        std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
        const std::optional<std::map<std::string, double>>& substrateData);
    // Why a data set of `ports` ports cannot stand at the block `id` (empty for a new block), or
    // nothing when it can. The sweep simulates one device, and nothing after a one-port device:
    // a data set is refused where the strip would show it without it being simulated.
    std::optional<std::string> deviceRefusal(const std::string& id, int ports, const std::string& name) const;
    // A new device block next to the selection (the Z2P_E dialog); refused as deviceRefusal says.
    DeviceOutcome _addS2pBlockFromRfFile(const RFFilePtr& file);
    // A file picked for the S-parameter block (or device) `id`: it becomes the device where the
    // tile stood, the blocks before it on the strip in the input chain and those after it in the
    // shown output chain; refused as deviceRefusal says.
    DeviceOutcome applyPickedFile(const std::string& id, const RFFilePtr& file);
    // The data set that "Send to Plot" hands over; nullptr when nothing was simulated.
    RFFilePtr buildResultForPlot(const std::string& typedName) const;

  private:
    std::vector<CircuitBlock>* shownChain(bool create);
    std::vector<CircuitBlock>& chainOf(int port) { return outputBranches[port]; }
    RFFilePtr loadPart(char letter, double value, const char* failure) const;
    void insertNextToSelection(CircuitBlock block);
    // The device the sweep uses, when it holds data.
    std::optional<CircuitBlock> deviceWithData() const;
    // Makes the chain block `id` the device `made`, keeping the strip's order around it: the blocks
    // before its tile go to the input chain, those after it to the shown output chain. The strip
    // shows a block that already served as the device after the whole input chain and before the
    // whole shown chain (`wasDevice`): it leaves its chain without moving the others.
    void promoteToDevice(const std::string& id, CircuitBlock made, bool wasDevice);
    void log(const std::string& line) const;
};

// The twelve tuning ranges in the order the tuning range dialog shows them: one row per kind of
// part, its minimum and maximum in nH (part 'L'), pF ('C') or mm of line ('T').
struct TuningRangeRow {
    const char* label;   // "Series L"
    const char* minKey;  // the circuit file's keys under "ranges"
    const char* maxKey;
    char part;
    double SimulatorModel::*min;
    double SimulatorModel::*max;
};
inline const TuningRangeRow kTuningRangeRows[6] = {
    {"Series L", "minSeL", "maxSeL", 'L', &SimulatorModel::minSeL, &SimulatorModel::maxSeL},
    {"Shunt L", "minShL", "maxShL", 'L', &SimulatorModel::minShL, &SimulatorModel::maxShL},
    {"Series C", "minSeC", "maxSeC", 'C', &SimulatorModel::minSeC, &SimulatorModel::maxSeC},
    {"Shunt C", "minShC", "maxShC", 'C', &SimulatorModel::minShC, &SimulatorModel::maxShC},
    {"Open Stub", "minStub", "maxStub", 'T', &SimulatorModel::minStub, &SimulatorModel::maxStub},
    {"TL Length", "minTL", "maxTL", 'T', &SimulatorModel::minTL, &SimulatorModel::maxTL}};

}  // namespace korvex

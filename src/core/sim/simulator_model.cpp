/*
 * Holds the editing side of the Simulator: the strip of tiles built from the input chain, the
 * device and the shown output branch. It handles tap selection and output-port cycling, adding,
 * pairing, stepping and removing blocks, and installing devices and calculated circuits. The
 * circuit lives in inputBlocks, dutBlock and outputBranches, and selectedBlockId, selectedIndex
 * and selectedPart name the tile and element that edits act on. Undoable edits push a snapshot
 * with _saveState before changing anything, and typed or stepped values are first tried and
 * checked on a copy. _runSimulation then refreshes the result.
 */
#include "sim/simulator_model.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "rf/number_text.h"
#include "rf/ways_in.h"
#include "sim/circuit_values.h"

namespace korvex {

namespace {

// Fixed id of the device held in dutBlock, so tiles and lookups find it whatever id the block had
// before.
constexpr const char* kDut = "DUT_SNP";
// Id of the strip's first tile. Like every port tile's id it contains FIXED, which isPortTileId
// relies on.
constexpr const char* kInputTile = "INPUT_PORT_FIXED";

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}
// True for the input tile and for the output port tiles named P<n>_FIXED.
bool isPortTileId(const std::string& id) {
    return contains(id, "FIXED");
}
bool isShuntKind(BlockType t) {
    return name(t).rfind("shunt", 0) == 0;
}
bool isSeriesKind(BlockType t) {
    return name(t).rfind("series", 0) == 0;
}
bool isLineKind(BlockType t) {
    return t == BlockType::seriesLine || t == BlockType::shuntStubOpen;
}
bool isLumpedLC(BlockType t) {
    return t == BlockType::seriesL || t == BlockType::seriesC || t == BlockType::shuntL ||
           t == BlockType::shuntC;
}

// The palette letter: the first of L, C, R found in the kind's name; 0 for none.
char paletteLetter(BlockType t) {
    const std::string_view n = name(t);
    for (char c : {'L', 'C', 'R'})
        if (n.find(c) != std::string_view::npos) return c;
    return 0;
}

// The letter of the first or second element: a pair's by its last two letters, any other kind's
// by L, then C, else R.
char getTypeChar(BlockType t, bool first) {
    const std::string_view n = name(t);
    const std::string_view tail = n.size() >= 2 ? n.substr(n.size() - 2) : n;
    if (tail == "LC" || tail == "LR" || tail == "RC") return first ? tail[0] : tail[1];
    if (contains(n, "L")) return 'L';
    if (contains(n, "C")) return 'C';
    // A name with none of these letters defaults to R.
    return 'R';
}

// Starting values for a new element: 0.6 nH, 0.3 pF, otherwise 50 ohm.
double defaultValue(char letter) {
    switch (letter) {
        case 'L':
            return 6e-10;
        case 'C':
            return 3e-13;
        default:
            return 50.0;
    }
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Two missing data sets count as the same; one missing and one present do not.
bool sameDataName(const RFFilePtr& a, const RFFilePtr& b) {
    if (!a || !b) return !a && !b;
    return a->name == b->name;
}

CircuitBlock portTile(std::string id, int in, int out) {
    return CircuitBlock{.id = std::move(id), .type = BlockType::port, .snpPortIn = in, .snpPortOut = out};
}

CircuitBlock deviceBlock(const RFFilePtr& file, int in, int out) {
    return CircuitBlock{
        .id = kDut, .type = BlockType::s2p, .s2pFile = file, .snpPortIn = in, .snpPortOut = out};
}

// A data set without points counts as a two-port.
int portCountOfFile(const RFFile& f) {
    return f.s2pData.empty() ? 2 : std::max(1, portCountOf(f.s2pData.front().sParams.size()));
}

// A typed or stepped value makes the element ideal; a single element also drops its part data.
void setIdealValue(CircuitBlock& b, bool first, double v) {
    if (first) {
        b.value = v;
        b.isReal = false;
        // Without its file a single element is swept at its typed value. A pair's second element
        // keeps s2pFile2, but once isReal2 is cleared the sweep ignores that file.
        if (!b.isComposite()) b.s2pFile = nullptr;
    } else {
        b.value2 = v;
        b.isReal2 = false;
    }
}

// The pointer is into the vector and stays valid only until that vector changes.
CircuitBlock* findIn(std::vector<CircuitBlock>& chain, const std::string& id) {
    const auto it =
        std::find_if(chain.begin(), chain.end(), [&](const CircuitBlock& b) { return b.id == id; });
    return it == chain.end() ? nullptr : &*it;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Undo and reset

EditorSnapshot SimulatorModel::editorSnapshot() const {
    // The circuit part comes from snapshot(); the editor fields beside it are copied one by one.
    EditorSnapshot s;
    static_cast<CircuitState&>(s) = snapshot();
    s.isRealMode = isRealMode;
    s.lastMatchResult = lastMatchResult;
    s.lastMatchCenterGHz = lastMatchCenterGHz;
    s.lastMatchBwMHz = lastMatchBwMHz;
    s.z2peMlinMatched = z2peMlinMatched;
    s.z2peLcMatched = z2peLcMatched;
    return s;
}

// Appends the present state and drops the oldest entry beyond kMaxUndo; any new edit clears the
// redo stack.
void SimulatorModel::_saveState() {
    undoStack.push_back(editorSnapshot());
    if (undoStack.size() > kMaxUndo) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

TakenBeside SimulatorModel::takenBeside() const {
    // The sweep range and point count, plus the chart's state when a capture callback is set;
    // otherwise an empty any.
    return {startFreq, endFreq, numPoints, onCaptureChart ? onCaptureChart() : std::any()};
}

namespace {

// Moves the newest snapshot of `from` onto the model; `to` gets the state it replaces, with what
// lies beside the circuit too when the restored step had taken that.
bool stepBetween(SimulatorModel& m, std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to) {
    if (from.empty()) return false;
    EditorSnapshot state = std::move(from.back());
    from.pop_back();
    EditorSnapshot current = m.editorSnapshot();
    // Example: undoing a device removal restores the old range and chart. The redo entry then
    // holds the range and chart that were showing, so redo brings those back.
    if (state.beside) current.beside = m.takenBeside();
    to.push_back(std::move(current));
    m._restoreState(std::move(state));
    return true;
}

}  // namespace

bool SimulatorModel::_undo() {
    return stepBetween(*this, undoStack, redoStack);
}

bool SimulatorModel::_redo() {
    return stepBetween(*this, redoStack, undoStack);
}

// Takes the snapshot's circuit, mode and match, and its sweep range and chart only when it carries
// them. It then clears the selection and FN mode and reruns the simulation.
void SimulatorModel::_restoreState(EditorSnapshot state) {
    inputBlocks = std::move(state.inputBlocks);
    outputBranches = std::move(state.outputBranches);
    dutBlock = std::move(state.dutBlock);
    activeOutputPort = state.activeOutputPort;
    inputPortIndex = state.inputPortIndex;
    // The mode and the match go back with the circuit they described.
    isRealMode = state.isRealMode;
    lastMatchResult = std::move(state.lastMatchResult);
    lastMatchCenterGHz = state.lastMatchCenterGHz;
    lastMatchBwMHz = state.lastMatchBwMHz;
    z2peMlinMatched = state.z2peMlinMatched;
    z2peLcMatched = state.z2peLcMatched;
    if (state.beside) {
        startFreq = state.beside->startFreq;
        endFreq = state.beside->endFreq;
        numPoints = state.beside->numPoints;
        if (onRestoreChart) onRestoreChart(state.beside->chart);
    }
    selectedBlockId.clear();
    selectedIndex = -1;
    selectedPart = 0;
    fnMode = false;
    _runSimulation();
}

// Empties the circuit to one empty branch at port 2 with the input at port 1, after an optional
// undo snapshot. The options can keep FN mode, the sweep setup or the chosen match ports.
void SimulatorModel::_resetCircuit(bool saveUndo, ResetOptions options) {
    if (saveUndo) {
        // The stored match is dropped below, so it moves into the snapshot instead of being copied:
        // its simulated sweep may hold every point of a measured device.
        std::optional<MatchingResult> match = std::exchange(lastMatchResult, std::nullopt);
        _saveState();
        undoStack.back().lastMatchResult = std::move(match);
    }
    inputBlocks.clear();
    dutBlock.reset();
    outputBranches.clear();
    // Port 2's branch exists after every reset, so the strip has an output chain to show and to
    // insert into.
    outputBranches[2] = {};
    activeOutputPort = 2;
    inputPortIndex = 1;
    selectedBlockId.clear();
    selectedIndex = -1;
    selectedPart = 0;
    if (!options.keepFnMode) fnMode = false;
    lastMatchResult.reset();
    lastMatchCenterGHz.reset();
    lastMatchBwMHz.reset();
    z2peMlinMatched = false;
    z2peLcMatched = false;
    isRealMode = false;
    if (!options.keepSetup) _resetSetup();
    if (!options.keepMatchPorts) selectedMatchOutputPorts.clear();
}

void SimulatorModel::log(const std::string& line) const {
    if (debugLog) debugLog(line);
}

// ---------------------------------------------------------------------------------------------
// The strip

int SimulatorModel::devicePortCount() const {
    // Two ports when there is no device or the device has no file.
    const auto d = _findMainDut();
    if (!d || !d->s2pFile) return 2;
    return portCountOfFile(*d->s2pFile);
}

// The active output port unless it equals the input port. Then it is the lowest-numbered branch
// that is not the input's, or else the active port unchanged.
int SimulatorModel::shownOutputPort() const {
    if (activeOutputPort != inputPortIndex) return activeOutputPort;
    for (const auto& [port, chain] : outputBranches)
        if (port != inputPortIndex) return port;
    return activeOutputPort;
}

std::vector<CircuitBlock> SimulatorModel::_getDisplayBlocks() const {
    // Strip order: input tile, input blocks, device, the shown branch's blocks, output port tile.
    // The device is matched by id and data name, so a device found inside a list is drawn once, as
    // its own tile.
    std::vector<CircuitBlock> tiles;
    tiles.push_back(portTile(kInputTile, inputPortIndex, 2));
    const auto device = _findMainDut();
    auto isDevice = [&](const CircuitBlock& b) {
        return device && b.id == device->id && sameDataName(b.s2pFile, device->s2pFile);
    };
    for (const CircuitBlock& b : inputBlocks)
        if (!isDevice(b)) tiles.push_back(b);
    if (device) tiles.push_back(*device);
    const int shown = shownOutputPort();
    if (const auto it = outputBranches.find(shown); it != outputBranches.end())
        for (const CircuitBlock& b : it->second)
            if (!isDevice(b)) tiles.push_back(b);
    // The output tile's id holds the shown port number and FIXED, which marks it as a port tile.
    tiles.push_back(portTile("P" + std::to_string(shown) + "_FIXED", 1, shown));
    return tiles;
}

bool SimulatorModel::isTileSelected(const CircuitBlock& tile, int position) const {
    // A negative selectedIndex selects the tile by id alone, wherever it sits.
    return tile.id == selectedBlockId && (selectedIndex < 0 || selectedIndex == position);
}

void SimulatorModel::clearSelection() {
    selectedBlockId.clear();
    selectedIndex = -1;
    selectedPart = 0;
}

// Selects the tapped tile and, for a line or a pair, picks the element by the tap's height y.
// Returns true only when an output port tile cycled the output port.
bool SimulatorModel::tapTile(int position, double y) {
    const auto tiles = _getDisplayBlocks();
    if (position < 0 || position >= static_cast<int>(tiles.size())) return false;
    const CircuitBlock& tile = tiles[static_cast<std::size_t>(position)];
    // The input tile toggles: a second tap on it clears the selection.
    if (tile.id == kInputTile) {
        if (isTileSelected(tile, position) && selectedIndex == position) {
            clearSelection();
        } else {
            selectedBlockId = tile.id;
            selectedIndex = position;
            selectedPart = 0;
        }
        return false;
    }
    if (isPortTileId(tile.id)) return _cycleOutputPort();
    selectedBlockId = tile.id;
    selectedIndex = position;
    const bool composite = tile.isComposite();
    // Height thresholds: 30 for lines, 50 for shunt pairs, 28 for series pairs; below picks
    // element 0, above picks element 1. Example: y = 40 selects element 1 of a series pair but
    // element 0 of a shunt pair.
    if (isLineKind(tile.type))
        selectedPart = y > 30 ? 1 : 0;
    else if (composite && tile.isShunt())
        selectedPart = y > 50 ? 1 : 0;
    else if (composite)
        selectedPart = y > 28 ? 1 : 0;
    else
        selectedPart = 0;
    // The real/ideal switch follows the tapped block's first element; S-parameter tiles leave it
    // unchanged.
    if (tile.type != BlockType::s2p) isRealMode = tile.isReal;
    return false;
}

// Picks the dialog a double tap opens: port select for the input tile, none for output tiles, the
// Z2P_E dialog or a file picker for S-parameter blocks, a library selector for a real L or C, line
// edit for lines, else value edit.
TileDialog SimulatorModel::doubleTapTile(int position, double y) {
    const auto tiles = _getDisplayBlocks();
    if (position < 0 || position >= static_cast<int>(tiles.size())) return TileDialog::none;
    const CircuitBlock& tile = tiles[static_cast<std::size_t>(position)];
    if (tile.id == kInputTile) {
        selectedBlockId = tile.id;
        selectedIndex = position;
        selectedPart = 0;
        return TileDialog::portSelect;
    }
    if (isPortTileId(tile.id)) return TileDialog::none;
    // The dialog edits the selection, so the tapped tile becomes it first.
    if (!isTileSelected(tile, position)) tapTile(position, y);
    if (tile.type == BlockType::s2p)
        return tile.s2pFile && tile.s2pFile->name == "Z2P_E" ? TileDialog::z2pe : TileDialog::pickFile;
    const std::string_view n = name(tile.type);
    const bool second = tile.isComposite() && selectedPart == 1;
    bool resistor = false;
    // In a pair, the element is a resistor when its letter in the name's tail is R: the second of
    // LR or the first of RC.
    if (tile.isComposite()) {
        const std::string_view tail = n.substr(n.size() - 2);
        resistor = (tail == "LR" && selectedPart == 1) || (tail == "RC" && selectedPart == 0);
    } else {
        resistor = contains(n, "R");
    }
    const bool real = second ? tile.isReal2 : tile.isReal;
    // A resistor is edited by value even when marked real.
    if (real && !resistor && !isLineKind(tile.type)) return TileDialog::librarySelector;
    if (isLineKind(tile.type)) {
        // Opening a line's editor sets the real/ideal switch to the line's own mode.
        if (tile.isReal != isRealMode) isRealMode = tile.isReal;
        return TileDialog::lineEdit;
    }
    return TileDialog::valueEdit;
}

// Fits the port choice to the device's port count. An input port out of range becomes 1. A
// one-port outputs at port 1 and a two-port at the other port. Larger devices keep a valid active
// port other than the input and get a branch for each non-input port. The device block's ports
// follow.
void SimulatorModel::clampPorts() {
    const int n = devicePortCount();
    if (inputPortIndex < 1 || inputPortIndex > n) inputPortIndex = 1;
    if (n <= 1) {
        activeOutputPort = 1;
    } else if (n == 2) {
        activeOutputPort = inputPortIndex == 1 ? 2 : 1;
    } else {
        if (activeOutputPort < 1 || activeOutputPort > n || activeOutputPort == inputPortIndex)
            activeOutputPort = inputPortIndex == 1 ? 2 : 1;
        for (int p = 1; p <= n; ++p)
            if (p != inputPortIndex) chainOf(p);
    }
    ensureOutputChain();
    if (dutBlock) {
        dutBlock->snpPortIn = inputPortIndex;
        dutBlock->snpPortOut = activeOutputPort;
    }
}

// Makes sure the active output port has a branch unless it is the input port, and that port 2 has
// one when no branch exists.
void SimulatorModel::ensureOutputChain() {
    if (activeOutputPort != inputPortIndex) chainOf(activeOutputPort);
    if (outputBranches.empty()) chainOf(2);
}

// Moves the input to port and deletes the branch at that port, so a snapshot is taken only if that
// branch held blocks. Example: on a four-port, moving the input to 3 removes branch 3, makes port
// 1 the output, and ensures branches 1, 2 and 4.
void SimulatorModel::_changePort(int port) {
    const int n = devicePortCount();
    if (port < 1 || port > n) return;
    if (const auto it = outputBranches.find(port); it != outputBranches.end() && !it->second.empty())
        _saveState();
    inputPortIndex = port;
    outputBranches.erase(port);
    if (n <= 2) {
        activeOutputPort = port == 1 ? 2 : 1;
    } else {
        activeOutputPort = port == 1 ? 2 : 1;
        for (int p = 1; p <= n; ++p)
            if (p != port) chainOf(p);
    }
    chainOf(activeOutputPort);
    // The device's ports are updated where it is held: in dutBlock, or on the block found as the
    // device in the shown lists.
    if (dutBlock && dutBlock->id == kDut) {
        dutBlock->snpPortIn = inputPortIndex;
        dutBlock->snpPortOut = activeOutputPort;
    } else if (const auto d = _findMainDut()) {
        if (CircuitBlock* b = _getBlockById(d->id)) {
            b->snpPortIn = inputPortIndex;
            b->snpPortOut = activeOutputPort;
        }
    }
    selectedBlockId.clear();
    selectedIndex = -1;
    _runSimulation();
}

// Steps the output port to the next one, wrapping past n and skipping the input port. Example with
// four ports, input 1 and output 4: 4 wraps to 1, which is the input, so 2. Needs a device with a
// file and at least two ports; no undo snapshot is taken.
bool SimulatorModel::_cycleOutputPort() {
    const auto d = _findMainDut();
    if (!d || !d->s2pFile) return false;
    const int n = devicePortCount();
    if (n < 2) return false;
    auto advance = [n](int p) { return p + 1 > n ? 1 : p + 1; };
    int next = advance(activeOutputPort);
    if (next == inputPortIndex) next = advance(next);
    activeOutputPort = next;
    chainOf(next);
    if (dutBlock)
        dutBlock->snpPortOut = next;
    else if (CircuitBlock* b = _getBlockById(d->id))
        b->snpPortOut = next;
    selectedBlockId.clear();
    selectedIndex = -1;
    _runSimulation();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

std::vector<CircuitBlock>* SimulatorModel::shownChain(bool create) {
    const int port = shownOutputPort();
    if (const auto it = outputBranches.find(port); it != outputBranches.end()) return &it->second;
    return create ? &chainOf(port) : nullptr;
}

// Reuses the non-const lookup.
const CircuitBlock* SimulatorModel::_getBlockById(const std::string& id) const {
    return const_cast<SimulatorModel*>(this)->_getBlockById(id);
}

// Looks up the device by kDut, then the input chain, then only the shown branch; blocks in other
// branches are not found.
CircuitBlock* SimulatorModel::_getBlockById(const std::string& id) {
    if (id.empty()) return nullptr;
    if (id == kDut && dutBlock) return &*dutBlock;
    if (CircuitBlock* b = findIn(inputBlocks, id)) return b;
    if (auto* chain = shownChain(false))
        if (CircuitBlock* b = findIn(*chain, id)) return b;
    return nullptr;
}

// The library part with exactly this letter and value. Returns null with no library, no such part,
// an empty part number, or when loading its data throws; a throw is logged after the failure
// prefix.
RFFilePtr SimulatorModel::loadPart(char letter, double value, const char* failure) const {
    if (!library) return nullptr;
    const auto part = library->exact(letter, value);
    if (!part || part->pn.empty()) return nullptr;
    try {
        return library->partData(*part);
    } catch (const std::exception& e) {
        log(std::string(failure) + e.what());
        return nullptr;
    }
}

void SimulatorModel::insertNextToSelection(CircuitBlock block) {
    if (selectedBlockId == kInputTile) {
        // With the input tile selected, the block goes first in the input chain, next to the input
        // port.
        inputBlocks.insert(inputBlocks.begin(), std::move(block));
        return;
    }
    if (const auto d = deviceWithData(); d && portCountOfFile(*d->s2pFile) == 1) {
        // A one-port device ends the circuit: nothing after it would be simulated, so a block
        // asked for there goes in front of it.
        const auto it = std::find_if(inputBlocks.begin(), inputBlocks.end(),
                                     [&](const CircuitBlock& b) { return b.id == selectedBlockId; });
        // A selection that is not in the input chain appends the block to it.
        inputBlocks.insert(it == inputBlocks.end() ? it : it + 1, std::move(block));
        return;
    }
    const auto tiles = _getDisplayBlocks();
    const auto tile = std::find_if(tiles.begin(), tiles.end(),
                                   [&](const CircuitBlock& t) { return t.id == selectedBlockId; });
    std::vector<CircuitBlock>& shown = *shownChain(true);
    // No selection, a selection not on the strip, or a port tile: the block is appended to the
    // shown branch, beside the output port.
    if (selectedBlockId.empty() || tile == tiles.end() || isPortTileId(tile->id)) {
        shown.push_back(std::move(block));
        return;
    }
    // With the device selected, the block goes first in the output branch, right after the device.
    if (const auto d = _findMainDut(); d && d->id == tile->id) {
        shown.insert(shown.begin(), std::move(block));
        return;
    }
    auto after = [&](std::vector<CircuitBlock>& chain) {
        const auto it =
            std::find_if(chain.begin(), chain.end(), [&](const CircuitBlock& b) { return b.id == tile->id; });
        if (it == chain.end()) return false;
        chain.insert(it + 1, std::move(block));
        return true;
    };
    // Otherwise the block goes right after the selected block in whichever list holds it. It is
    // moved only on a match, so the fallback append still has it.
    if (after(inputBlocks) || after(shown)) return;
    shown.push_back(std::move(block));
}

// Port kinds are never added, nothing is added while an output port tile is selected, and in FN
// mode the click pairs instead of adding.
CompositeOutcome SimulatorModel::_handlePaletteClick(BlockType kind) {
    if (kind == BlockType::port) return {};
    if (isPortTileId(selectedBlockId) && selectedBlockId != kInputTile) return {};
    if (fnMode) return _handleAddComposite(kind);
    _addBlock(kind);
    return {};
}

void SimulatorModel::_addBlock(BlockType kind) {
    if (kind == BlockType::port) return;
    _saveState();
    CircuitBlock b{.id = CircuitBlock::nextId(), .type = kind, .isReal = isRealMode};
    if (isLineKind(kind)) {
        // A physical line takes its width and length in metres from the line calculator's fields.
        if (isRealMode) {
            b.value = _convertToMeters(calcW, calcWUnit);
            b.value2 = _convertToMeters(calcL, calcLUnit);
        } else {
            // An ideal line takes Z0 and electrical length from the calculator, designed at the
            // tuning frequency.
            b.value = calcZ0;
            b.value2 = calcEL;
            b.designFreq = tuneFreq;
        }
    } else if (kind == BlockType::s2p) {
        b.value = isRealMode ? 50.0 : 0.0;
    } else {
        b.value = defaultValue(getTypeChar(kind, true));
        // In real mode a lumped L or C takes the library part of exactly the default value. If
        // there is none, the file stays null and the sweep uses the value.
        if (isRealMode && isLumpedLC(kind))
            b.s2pFile = loadPart(getTypeChar(kind, true), b.value, "Failed load S2P: ");
    }
    const std::string id = b.id;
    insertNextToSelection(std::move(b));
    // The new block becomes the selection by id, wherever it was put.
    selectedBlockId = id;
    selectedIndex = -1;
    _runSimulation();
}

// In FN mode, turns the selected single element into a pair with a new element of the palette's
// kind; FN mode ends on every path.
CompositeOutcome SimulatorModel::_handleAddComposite(BlockType kind) {
    CompositeOutcome out;
    if (selectedBlockId.empty() || selectedBlockId == kDut) {
        fnMode = false;
        return out;
    }
    const CircuitBlock* found = _getBlockById(selectedBlockId);
    if (!found) {
        fnMode = false;
        return out;
    }
    const CircuitBlock sel = *found;
    if (sel.isComposite()) {
        fnMode = false;
        out.message = "Already a composite block.";
        return out;
    }
    // Only opposite sides pair. A series element with a shunt kind becomes a parallel pair in
    // series; a shunt element with a series kind becomes a series pair to ground.
    const bool series = sel.isSeries() && isShuntKind(kind);
    const bool shunt = sel.isShunt() && isSeriesKind(kind);
    const char selLetter = getTypeChar(sel.type, true);
    const char newLetter = getTypeChar(kind, true);
    // The palette never offers a pair of equal letters; a request for one changes nothing.
    if ((!series && !shunt) || selLetter == newLetter) {
        fnMode = false;
        return out;
    }
    _saveState();

    struct Element {
        char letter;
        double value;
        RFFilePtr file;
        bool real;
    };
    Element a{selLetter, sel.value, sel.s2pFile, sel.isReal};
    // A new capacitor in real mode starts at 0.1 pF; every other new element starts at its default
    // value.
    const double newValue = newLetter == 'C' && isRealMode ? 1e-13 : defaultValue(newLetter);
    Element b{newLetter, newValue, nullptr, isRealMode};
    // A new resistor has no part data; in real mode an L or C looks up the library part of exactly
    // that value.
    if (isRealMode && newLetter != 'R')
        b.file = loadPart(newLetter, newValue, "Failed to load composite part S2P: ");
    // Orders the elements L, R, C so the letters match a kind's tail. Example: a series 0.3 pF C
    // with a shunt L pick swaps to L then C and becomes seriesParaLC, with value the L's and
    // value2 the C's.
    auto rank = [](char c) { return c == 'L' ? 0 : c == 'R' ? 1 : 2; };
    if (rank(a.letter) > rank(b.letter)) std::swap(a, b);
    const std::string pair{a.letter, b.letter};
    BlockType type;
    if (series)
        type = pair == "LC"   ? BlockType::seriesParaLC
               : pair == "LR" ? BlockType::seriesParaLR
                              : BlockType::seriesParaRC;
    else
        type = pair == "LC"   ? BlockType::shuntSerLC
               : pair == "LR" ? BlockType::shuntSerLR
                              : BlockType::shuntSerRC;
    // The pair keeps the selected block's id, so the selection still points at it.
    const CircuitBlock made{.id = sel.id,
                            .type = type,
                            .value = a.value,
                            .value2 = b.value,
                            .s2pFile = a.file,
                            .s2pFile2 = b.file,
                            .isReal = a.real,
                            .isReal2 = b.real};
    _replaceBlockInLists(sel.id, made);
    fnMode = false;
    out.made = true;
    _runSimulation();
    return out;
}

// Replaces the first block with this id in the input chain, else in the shown branch.
void SimulatorModel::_replaceBlockInLists(const std::string& id, const CircuitBlock& block) {
    if (CircuitBlock* b = findIn(inputBlocks, id)) {
        *b = block;
        return;
    }
    if (auto* chain = shownChain(false))
        if (CircuitBlock* b = findIn(*chain, id)) *b = block;
}

// Port tiles and an empty selection remove nothing.
RemoveOutcome SimulatorModel::_removeSelectedBlock() {
    if (selectedBlockId.empty() || isPortTileId(selectedBlockId)) return RemoveOutcome::nothing;
    // Removing the device also clears the chart and resets the sweep setup, so its snapshot takes
    // the range and chart as well, and undo restores them.
    if (selectedBlockId == kDut ||
        (dutBlock && selectedBlockId == dutBlock->id && dutBlock->type == BlockType::s2p)) {
        _saveState();
        undoStack.back().beside = takenBeside();
        if (onChartCleared) onChartCleared();
        dutBlock.reset();
        selectedBlockId.clear();
        selectedIndex = -1;
        _resetSetup();
        _runSimulation();
        return RemoveOutcome::deviceRemoved;
    }
    _saveState();
    const std::string id = selectedBlockId;
    // Every block with this id goes, in both the input chain and the shown branch.
    auto drop = [&](std::vector<CircuitBlock>& chain) {
        std::erase_if(chain, [&](const CircuitBlock& b) { return b.id == id; });
    };
    drop(inputBlocks);
    if (auto* chain = shownChain(false)) drop(*chain);
    selectedBlockId.clear();
    selectedIndex = -1;
    fnMode = false;
    _runSimulation();
    return RemoveOutcome::blockRemoved;
}

// Clears the circuit together with the whole undo and redo history, so this step cannot be undone.
void SimulatorModel::_clearAllBlocks() {
    undoStack.clear();
    redoStack.clear();
    simPoints.clear();
    _resetCircuit(false);
    if (onChartCleared) onChartCleared();
}

// Title, text and unit for the selected element's value editor: L in nH and C in pF with two
// decimals, anything else in ohm. Example: 6e-10 H shows as 0.60 nH. Lines, S-parameter blocks and
// ports get none.
std::optional<ValueEditSpec> SimulatorModel::valueEditSpec() const {
    const CircuitBlock* b = _getBlockById(selectedBlockId);
    if (!b || isLineKind(b->type) || b->type == BlockType::s2p || b->type == BlockType::port)
        return std::nullopt;
    const bool first = !b->isComposite() || selectedPart == 0;
    const char letter = getTypeChar(b->type, first);
    const double v = first ? b->value : b->value2;
    ValueEditSpec spec;
    spec.title = std::string("Edit Value (") + letter + ")";
    switch (letter) {
        case 'L':
            spec.text = toFixed(v * 1e9, 2);
            spec.unit = "nH";
            break;
        case 'C':
            spec.text = toFixed(v * 1e12, 2);
            spec.unit = "pF";
            break;
        default:
            spec.text = toFixed(v, 2);
            spec.unit = "\u03A9";
            break;
    }
    return spec;
}

namespace {

// An element's or a line's value as the editor shows it: its own unit and how many of them make
// the part's base unit (henry, farad, ohm, metre, degree, GHz).
TypedField shownField(const CircuitBlock& b, int which, const std::string& lineUnit, std::string label) {
    // perBase is how many shown units make one base unit: 1000 mm or about 39370 mil per metre for
    // a physical line, 1e9 nH per henry, 1e12 pF per farad, and 1 otherwise.
    if (isLineKind(b.type)) {
        if (b.isReal) return {std::move(label), lineUnit, lineUnit == "mil" ? 1.0 / 2.54e-5 : 1000.0};
        const char* units[] = {"Ohm", "Deg", "GHz"};
        // Ideal line fields by index: 0 is Z0, 1 is electrical length, 2 is design frequency;
        // other indexes are clamped into that range.
        return {std::move(label), units[std::clamp(which, 0, 2)], 1.0};
    }
    switch (getTypeChar(b.type, which == 0)) {
        case 'L':
            return {std::move(label), "nH", 1e9};
        case 'C':
            return {std::move(label), "pF", 1e12};
        default:
            return {std::move(label), "\u03A9", 1.0};
    }
}

}  // namespace

// Returns nullopt when the value is applied, a message when it is refused, and an empty string
// when nothing editable is selected.
std::optional<std::string> SimulatorModel::applyValueEdit(const std::string& text) {
    const auto spec = valueEditSpec();
    CircuitBlock* b = _getBlockById(selectedBlockId);
    if (!spec || !b) return std::string();
    const std::string field = "Value (" + spec->unit + ")";
    const auto parsed = parseDouble(trim(text));
    if (!parsed) return field + ": \"" + std::string(trim(text)) + "\" is not a number";
    const bool first = !b->isComposite() || selectedPart == 0;
    const char letter = getTypeChar(b->type, first);
    // Typed nH and pF become henry and farad; for example, 2.2 nH becomes 2.2e-9.
    const double v = letter == 'L' ? *parsed * 1e-9 : letter == 'C' ? *parsed * 1e-12 : *parsed;
    CircuitBlock edited = *b;
    // The edit is tried on a copy; the model changes only after both checks pass.
    setIdealValue(edited, first, v);
    // The typed number is judged as typed, in the field's unit, before the part's own rule.
    if (auto refusal = valueRefusal([&] {
            checkTypedValue(*parsed, *b, first ? 0 : 1, shownField(*b, first ? 0 : 1, lineUnit, field),
                            spec->title);
            checkBlockValues(edited, spec->title);
        }))
        return refusal;
    _saveState();
    b = _getBlockById(selectedBlockId);
    setIdealValue(*b, first, v);
    _runSimulation();
    return std::nullopt;
}

namespace {

// The design frequency shown: the block's own when above 1e-9, else the tuning frequency, else 1
// GHz.
double shownDesignFreq(const CircuitBlock& b, double tuneFreq) {
    if (b.designFreq > 1e-9) return b.designFreq;
    return tuneFreq > 1e-9 ? tuneFreq : 1.0;
}

}  // namespace

// Fields for a line's editor. A physical line shows width and length in mil to one decimal or in
// mm to three; an ideal line shows Z0, electrical length and design frequency.
std::optional<LineEditSpec> SimulatorModel::lineEditSpec(const std::string& id) const {
    const CircuitBlock* b = _getBlockById(id);
    if (!b || !isLineKind(b->type)) return std::nullopt;
    LineEditSpec spec;
    spec.isStub = b->type == BlockType::shuntStubOpen;
    spec.title = spec.isStub ? "Edit Open Stub" : "Edit Microstrip";
    spec.physical = b->isReal;
    if (b->isReal) {
        const bool mil = lineUnit == "mil";
        auto shown = [&](double metres) {
            return mil ? toFixed(metres / 2.54e-5, 1) : toFixed(metres * 1000.0, 3);
        };
        spec.labels = {"Width (" + lineUnit + ")", "Length (" + lineUnit + ")"};
        spec.texts = {shown(b->value), shown(b->value2)};
        spec.tJunction = b->hasTJunction;
    } else {
        spec.labels = {"Z0 (Ohm)", "Elec. Len (Deg)", "Design Freq (GHz)"};
        spec.texts = {toFixed(b->value, 1), toFixed(b->value2, 3), toFixed(shownDesignFreq(*b, tuneFreq), 4)};
    }
    return spec;
}

std::optional<std::string> SimulatorModel::applyLineEdit(const std::string& id,
                                                         const std::vector<std::string>& texts,
                                                         bool tJunction) {
    const auto spec = lineEditSpec(id);
    // An empty string means no such line or too few fields.
    if (!spec || texts.size() < 2) return std::string();
    // Both first fields must read as numbers, even when left as shown.
    for (std::size_t i = 0; i < 2; ++i)
        if (!parseDouble(trim(texts[i])))
            return spec->title + ": " + spec->labels[i] + " \"" + std::string(trim(texts[i])) +
                   "\" is not a number";
    const double a = *parseDouble(trim(texts[0]));
    const double b = *parseDouble(trim(texts[1]));
    CircuitBlock edited = *_getBlockById(id);
    // A field left as it was shown keeps the stored number exactly, not the rounded text.
    auto unchanged = [&](std::size_t i) { return i < spec->texts.size() && texts[i] == spec->texts[i]; };
    // Example: a stored width of 0.0012345 m shows as 1.235 mm; leaving that text keeps 0.0012345
    // m instead of 0.001235.
    if (spec->physical) {
        // Typed physical sizes go back to metres: 1 mil is 2.54e-5 m and 1 mm is 0.001 m.
        const double scale = lineUnit == "mil" ? 2.54e-5 : 0.001;
        if (!unchanged(0)) edited.value = a * scale;
        if (!unchanged(1)) edited.value2 = b * scale;
        if (spec->isStub) edited.hasTJunction = tJunction;
    } else {
        if (!unchanged(0)) edited.value = a;
        if (!unchanged(1)) edited.value2 = b;
        // An unchanged or absent frequency field keeps the shown design frequency, so a stored
        // zero takes the tuning frequency. A typed frequency that does not read or is not above
        // 1e-9 falls back the same way.
        if (unchanged(2) || texts.size() < 3) {
            edited.designFreq = shownDesignFreq(edited, tuneFreq);
        } else {
            const auto f = parseDouble(trim(texts[2]));
            edited.designFreq = f && *f > 1e-9 ? *f : tuneFreq > 1e-9 ? tuneFreq : 1.0;
        }
    }
    // Only the fields that changed are checked as typed; the whole edited block is checked after
    // them.
    if (auto refusal = valueRefusal([&] {
            const CircuitBlock& shown = *_getBlockById(id);
            for (std::size_t i = 0; i < 2; ++i)
                if (!unchanged(i))
                    checkTypedValue(i == 0 ? a : b, shown, static_cast<int>(i),
                                    shownField(shown, static_cast<int>(i), lineUnit, spec->labels[i]),
                                    spec->title);
            if (!spec->physical && texts.size() >= 3 && !unchanged(2))
                checkTypedValue(edited.designFreq, shown, 2, shownField(shown, 2, lineUnit, spec->labels[2]),
                                spec->title);
            checkBlockValues(edited, spec->title);
        }))
        return refusal;
    _saveState();
    *_getBlockById(id) = std::move(edited);
    _runSimulation();
    return std::nullopt;
}

// Any selected block is a tune target except port tiles, the device and S-parameter blocks.
bool SimulatorModel::_isTuneTargetSelected() const {
    if (selectedBlockId.empty() || isPortTileId(selectedBlockId) || selectedBlockId == kDut) return false;
    const CircuitBlock* b = _getBlockById(selectedBlockId);
    return b && b->type != BlockType::s2p && b->type != BlockType::port;
}

// Steps the selected element or line up or down by multiplier steps; with takeSnapshot false no
// undo entry is added. Returns a message when the step is refused.
std::optional<std::string> SimulatorModel::_stepValue(bool up, int multiplier, bool takeSnapshot) {
    if (selectedBlockId.empty() || isPortTileId(selectedBlockId) || selectedBlockId == kDut)
        return std::nullopt;
    CircuitBlock* b = _getBlockById(selectedBlockId);
    if (!b || b->type == BlockType::s2p || b->type == BlockType::port) return std::nullopt;
    const double sign = up ? 1.0 : -1.0;
    const bool first = !b->isComposite() || selectedPart == 0;
    const char letter = getTypeChar(b->type, first);
    // An L or C steps through library parts when the switch is in real mode or the element is
    // already real. Resistors and lines always step by value.
    const bool real =
        !isLineKind(b->type) && letter != 'R' && (isRealMode || (first ? b->isReal : b->isReal2));
    if (real) {
        if (!library) return std::nullopt;
        const double c = first ? b->value : b->value2;
        const auto part =
            up ? library->next(letter, c, multiplier) : library->previous(letter, c, multiplier);
        if (!part)
            return std::string("Tune step: the library holds no ") + (up ? "larger " : "smaller ") + letter +
                   " part";
        if (takeSnapshot) _saveState();
        RFFilePtr file;
        try {
            file = library->partData(*part);
        } catch (const std::exception& e) {
            log(std::string("Failed to load S2P during step: ") + e.what());
        }
        b = _getBlockById(selectedBlockId);
        if (!b) return std::nullopt;
        if (first) {
            b->value = part->val;
            b->isReal = true;
            // The part's data replaces the element's file even when loading failed. The file is
            // then null and the sweep uses the part's value.
            b->s2pFile = file;
        } else {
            b->value2 = part->val;
            b->isReal2 = true;
            b->s2pFile2 = file;
        }
        _runSimulation();
        return std::nullopt;
    }
    // A line steps its length; an element its value, never below zero.
    CircuitBlock stepped = *b;
    const int which = isLineKind(b->type) ? 1 : first ? 0 : 1;
    double next = 0.0;
    if (isLineKind(b->type)) {
        // A physical line's length steps by 0.127 mm (5 mil) in mil units, else by 0.1 mm; an
        // ideal line's electrical length steps by 1 degree.
        const double step = b->isReal ? (calcLUnit == "mil" ? 1.27e-4 : 1e-4) : 1.0;
        next = stepped.value2 = std::max(0.0, b->value2 + sign * multiplier * step);
    } else {
        // Element steps are 0.5 ohm, 0.1 nH or 0.05 pF. Example: 0.6 nH stepped down by seven
        // steps would be -0.1 nH, so it stops at 0.
        const double step = letter == 'R' ? 0.5 : letter == 'L' ? 1e-10 : 5e-14;
        next = std::max(0.0, (first ? b->value : b->value2) + sign * multiplier * step);
        setIdealValue(stepped, first, next);
    }
    const TypedField shown = shownField(*b, which, lineUnit, "the stepped value");
    if (auto refusal = valueRefusal([&] {
            // The check sees the value in the field's unit, next times perBase; for example,
            // 0.7e-9 H is checked as 0.7 nH.
            checkTypedValue(next * shown.perBase, *b, which, shown, "Tune step");
            checkBlockValues(stepped, "Tune step");
        }))
        return refusal;
    if (takeSnapshot) _saveState();
    *_getBlockById(selectedBlockId) = std::move(stepped);
    _runSimulation();
    return std::nullopt;
}

bool SimulatorModel::paletteEnabled(BlockType kind) const {
    if (isLineKind(kind)) return !fnMode;
    // Outside FN mode the S-parameter button adds an empty block that can only ever take the
    // device's place; in FN mode it opens the Z2P_E dialog for a new device. Either way it has no
    // use beside a device in place.
    if (kind == BlockType::s2p) return !deviceWithData();
    if (kind == BlockType::port) return true;
    if (!fnMode) return true;
    const CircuitBlock* b = _getBlockById(selectedBlockId);
    if (!b) return false;
    const char letter = paletteLetter(kind);
    // In FN mode a kind pairs only with a selected element of the other side that has a different
    // letter.
    if (isSeriesKind(kind)) return b->isShunt() && paletteLetter(b->type) != letter;
    return b->isSeries() && paletteLetter(b->type) != letter;
}

// ---------------------------------------------------------------------------------------------
// Devices and circuits

void SimulatorModel::_applySimRangeFromSnpFile(const RFFile& file) {
    // Sets the sweep to the file's first and last frequency and its point count, clamped to
    // 2..1601. The count is capped before the int conversion so a very large set cannot overflow
    // it.
    if (file.s2pData.empty()) return;
    startFreq = file.s2pData.front().freq;
    endFreq = file.s2pData.back().freq;
    numPoints = _clampSimPoints(static_cast<int>(std::min<std::size_t>(file.s2pData.size(), 1'000'000)));
}

// Makes the file the device with input port 1 and output port 2, or 1 for a one-port, fits the
// sweep to the file and selects it. It takes no snapshot and runs no simulation.
void SimulatorModel::installDevice(const RFFilePtr& file) {
    _applySimRangeFromSnpFile(*file);
    const int n = portCountOfFile(*file);
    inputPortIndex = 1;
    activeOutputPort = n < 2 ? 1 : 2;
    dutBlock = deviceBlock(file, 1, activeOutputPort);
    clampPorts();
    selectedBlockId = kDut;
    selectedIndex = -1;
}

// Empties the blocks and branches, keeping an empty branch at port 2, then installs the file; the
// undo history is kept.
void SimulatorModel::adoptOpenedDevice(const RFFilePtr& file) {
    inputBlocks.clear();
    outputBranches.clear();
    outputBranches[2] = {};
    clearSelection();
    fnMode = false;
    selectedMatchOutputPorts.clear();
    installDevice(file);
}

std::optional<std::string> SimulatorModel::loadCircuitFromUtils(
    std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
    const std::optional<std::map<std::string, double>>& substrateData) {
    // Named as the user sees them: by place and kind; the blocks' ids and the file's keys are
    // nowhere on screen.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (auto refusal = valueRefusal([&] {
                checkBlockValues(blocks[i],
                                 "block " + std::to_string(i + 1) + " of the calculated circuit (" +
                                     blocks[i].label() + ")",
                                 false);
            }))
            return refusal;
    // A one-port device ends the circuit, so blocks meant for port 2 are refused.
    if (mode == SimulatorInsertionMode::addToPort2)
        if (const auto d = deviceWithData(); d && portCountOfFile(*d->s2pFile) == 1)
            return "DUT is 1-Port device: blocks after it would not be simulated. Add them to port 1.";
    auto takeSubstrate = [&substrateData](SimCircuit& c) {
        // Keys missing from the substrate data take these defaults.
        auto get = [&](const char* key, double fallback) {
            const auto it = substrateData->find(key);
            return it == substrateData->end() ? fallback : it->second;
        };
        c.tuneFreq = get("freq", 1);
        c.er = get("er", 3.48);
        c.mur = get("mur", 1);
        c.h = get("h", 0.5);
        c.hUnit = "mm";
        c.t = get("t", 0.035);
        c.tUnit = "mm";
        c.cond = get("cond", 5.8e7);
        c.tand = get("tand", 0.0023);
        c.rough = get("rough", 0);
        c.roughUnit = "mm";
        c.dlm = get("dlm", 1);
        c.freqForEpsrTanD = get("freqForEpsrTanD", 1e9);
        c.lowFreqForTanD = get("lowFreqForTanD", 1000);
        c.highFreqForTanD = get("highFreqForTanD", 1e12);
        c._calculatePhysical();
    };
    if (substrateData) {
        // The substrate is applied to a copy and checked first; the model takes it only when it
        // passes.
        SimCircuit probe = *this;
        takeSubstrate(probe);
        if (auto refusal = valueRefusal([&] { checkSubstrateValues(probe); })) return refusal;
        takeSubstrate(*this);
    }
    // addToPort2 appends after the active branch's blocks and addToPort1 puts the blocks first,
    // next to the input port. replace drops the device, branches, selection and points and clears
    // the chart. Every block was checked above, so a refusal leaves the model unchanged.
    switch (mode) {
        case SimulatorInsertionMode::addToPort2: {
            auto& chain = chainOf(activeOutputPort);
            for (auto& b : blocks) chain.push_back(std::move(b));
            break;
        }
        case SimulatorInsertionMode::addToPort1:
            inputBlocks.insert(inputBlocks.begin(), std::make_move_iterator(blocks.begin()),
                               std::make_move_iterator(blocks.end()));
            break;
        case SimulatorInsertionMode::replace:
            _resetSetup();
            if (onChartCleared) onChartCleared();
            inputBlocks = std::move(blocks);
            outputBranches.clear();
            outputBranches[2] = {};
            dutBlock.reset();
            clearSelection();
            simPoints.clear();
            break;
    }
    // The calculators' circuits are ideal: the switch says real only while real parts remain.
    isRealMode = holdsRealParts();
    return std::nullopt;
}

// True when any element block in the input chain or any branch has either element marked real;
// devices and ports do not count.
bool SimulatorModel::holdsRealParts() const {
    auto real = [](const CircuitBlock& b) {
        return b.type != BlockType::s2p && b.type != BlockType::port && (b.isReal || b.isReal2);
    };
    if (std::any_of(inputBlocks.begin(), inputBlocks.end(), real)) return true;
    return std::any_of(outputBranches.begin(), outputBranches.end(), [&](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(), real);
    });
}

// The device only when its file holds points.
std::optional<CircuitBlock> SimulatorModel::deviceWithData() const {
    auto d = _findMainDut();
    if (!d || !d->s2pFile || d->s2pFile->s2pData.empty()) return std::nullopt;
    return d;
}

// Why a data set named name cannot become the device: another device already has data, or a
// one-port would leave blocks after it. An empty id means a new block ("not added"); any other id
// means an existing tile ("not loaded").
std::optional<std::string> SimulatorModel::deviceRefusal(const std::string& id, int ports,
                                                         const std::string& name) const {
    const std::string what = name + (id.empty() ? " not added: " : " not loaded: ");
    const auto device = deviceWithData();
    if (device && device->id != id)
        return what + "the circuit already has a device (" + device->s2pFile->name +
               ") and an S-parameter block beside it would not be simulated. Double-click the device to "
               "replace it.";
    if (ports != 1 || id.empty()) return std::nullopt;
    // A one-port has no output side: whatever the strip shows after the tile would drop out.
    const auto tiles = _getDisplayBlocks();
    const auto at =
        std::find_if(tiles.begin(), tiles.end(), [&](const CircuitBlock& t) { return t.id == id; });
    std::vector<std::string> after;
    // Every non-port tile after the given one is listed by label; two of them give "the blocks A,
    // B after it … Delete them first."
    for (auto it = at == tiles.end() ? at : at + 1; it != tiles.end(); ++it)
        if (it->type != BlockType::port) after.push_back(it->label());
    if (after.empty()) return std::nullopt;
    std::string list;
    for (const std::string& label : after) list += (list.empty() ? "" : ", ") + label;
    return what + "a 1-port device ends the circuit, so the block" + (after.size() == 1 ? " " : "s ") + list +
           " after it would not be simulated. Delete " + (after.size() == 1 ? "it" : "them") + " first.";
}

// Places made in dutBlock as the device where block id stood, so the device splits the strip
// there. Found in the input chain, the blocks after it move to the front of the shown branch.
// Found in the shown branch, the blocks before it move to the end of the input chain. With
// wasDevice only the old device entry is removed.
void SimulatorModel::promoteToDevice(const std::string& id, CircuitBlock made, bool wasDevice) {
    auto& shown = *shownChain(true);
    if (const auto it = std::find_if(inputBlocks.begin(), inputBlocks.end(),
                                     [&](const CircuitBlock& b) { return b.id == id; });
        it != inputBlocks.end()) {
        std::vector<CircuitBlock> after;
        if (!wasDevice)
            after.assign(std::make_move_iterator(it + 1), std::make_move_iterator(inputBlocks.end()));
        if (wasDevice)
            inputBlocks.erase(it);
        else
            inputBlocks.erase(it, inputBlocks.end());
        shown.insert(shown.begin(), std::make_move_iterator(after.begin()),
                     std::make_move_iterator(after.end()));
    } else if (const auto at = std::find_if(shown.begin(), shown.end(),
                                            [&](const CircuitBlock& b) { return b.id == id; });
               at != shown.end()) {
        if (!wasDevice)
            inputBlocks.insert(inputBlocks.end(), std::make_move_iterator(shown.begin()),
                               std::make_move_iterator(at));
        shown.erase(wasDevice ? at : shown.begin(), at + 1);
    }
    made.id = kDut;
    dutBlock = std::move(made);
}

DeviceOutcome SimulatorModel::_addS2pBlockFromRfFile(const RFFilePtr& file) {
    if (auto why = deviceRefusal("", portCountOfFile(*file), file->name)) return {false, *why};
    _saveState();
    CircuitBlock block{
        .id = CircuitBlock::nextId(), .type = BlockType::s2p, .designFreq = tuneFreq, .s2pFile = file};
    bool placed = true;
    if (selectedBlockId == kInputTile) {
        inputBlocks.insert(inputBlocks.begin(), block);
    } else {
        const auto tiles = _getDisplayBlocks();
        const bool shown = std::any_of(tiles.begin(), tiles.end(),
                                       [&](const CircuitBlock& t) { return t.id == selectedBlockId; });
        // No selection, or a selection not on the strip: the block goes to the end of the active
        // output branch.
        if (selectedBlockId.empty() || !shown) {
            chainOf(activeOutputPort).push_back(block);
        } else if (const auto it =
                       std::find_if(inputBlocks.begin(), inputBlocks.end(),
                                    [&](const CircuitBlock& b) { return b.id == selectedBlockId; });
                   it != inputBlocks.end()) {
            inputBlocks.insert(it + 1, block);
        } else if (const auto ch = outputBranches.find(activeOutputPort); ch != outputBranches.end()) {
            auto& chain = ch->second;
            const auto at = std::find_if(chain.begin(), chain.end(),
                                         [&](const CircuitBlock& b) { return b.id == selectedBlockId; });
            // The block goes after the selected block in the output branch, or first there when
            // the device is selected; otherwise it is not placed.
            if (at != chain.end())
                chain.insert(at + 1, block);
            else if (selectedBlockId == kDut)
                chain.insert(chain.begin(), block);
            else
                placed = false;
        } else {
            placed = false;
        }
    }
    // A selection found in neither list leaves the block unplaced and returns no success.
    if (!placed) return {};
    // The new block is the device where it was put, with the ports of a fresh device.
    promoteToDevice(
        block.id,
        CircuitBlock{.id = kDut, .type = BlockType::s2p, .s2pFile = file, .snpPortIn = 1, .snpPortOut = 2},
        false);
    // A new device starts on ports 1 and 2, which clampPorts then fits to its port count.
    inputPortIndex = 1;
    activeOutputPort = 2;
    clampPorts();
    selectedBlockId.clear();
    selectedIndex = -1;
    _runSimulation();
    return {true, {}};
}

// Loads a picked file into tile id, or into the device itself for kDut, keeping the current port
// choice; an unknown id does nothing.
DeviceOutcome SimulatorModel::applyPickedFile(const std::string& id, const RFFilePtr& file) {
    if (id != kDut && !_getBlockById(id)) return {};
    if (auto why = deviceRefusal(id, portCountOfFile(*file), file->name)) return {false, *why};
    _saveState();
    CircuitBlock made{.id = kDut,
                      .type = BlockType::s2p,
                      .s2pFile = file,
                      .snpPortIn = inputPortIndex,
                      .snpPortOut = activeOutputPort};
    _applySimRangeFromSnpFile(*file);
    if (id == kDut && dutBlock) {
        dutBlock = std::move(made);
    } else {
        const auto current = _findMainDut();
        // wasDevice is set when the tile was already the device found in the lists, so only that
        // tile is replaced.
        promoteToDevice(id, std::move(made), current && current->id == id);
    }
    selectedBlockId = kDut;
    selectedIndex = -1;
    clampPorts();
    _runSimulation();
    return {true, {}};
}

// A data set of the last simulated points, named for saving. The name is the typed one trimmed, or
// Sim_Result when empty, with the port count's extension added unless it already ends with it in
// any capitals. Returns null before any simulation.
RFFilePtr SimulatorModel::buildResultForPlot(const std::string& typedName) const {
    if (simPoints.empty()) return nullptr;
    std::string nameText(trim(typedName));
    if (nameText.empty()) nameText = "Sim_Result";
    const int n = portCountOf(simPoints.front().sParams.size());
    const std::string ext = numberedExtension(n);
    const std::string low = lower(nameText);
    if (low.size() < ext.size() || low.compare(low.size() - ext.size(), ext.size(), ext) != 0)
        nameText += ext;
    auto file = makeRFFile(nameText, simPoints);
    file->s2pHeader = _buildSimResultSaveComments();
    return file;
}

}  // namespace korvex

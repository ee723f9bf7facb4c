#include "sim/sim_circuit.h"

#include <utility>

namespace korvex {

std::string toDisplayString(SimulatorInsertionMode m) {
    switch (m) {
        case SimulatorInsertionMode::replace:
            return "SimulatorInsertionMode.replace";
        case SimulatorInsertionMode::addToPort1:
            return "SimulatorInsertionMode.addToPort1";
        case SimulatorInsertionMode::addToPort2:
            return "SimulatorInsertionMode.addToPort2";
    }
    return "";
}

CircuitState SimCircuit::snapshot() const {
    CircuitState s;
    s.inputBlocks.reserve(inputBlocks.size());
    for (const CircuitBlock& b : inputBlocks) s.inputBlocks.push_back(b.clone());
    for (const auto& [port, chain] : outputBranches) {
        std::vector<CircuitBlock>& copy = s.outputBranches[port];
        copy.reserve(chain.size());
        for (const CircuitBlock& b : chain) copy.push_back(b.clone());
    }
    if (dutBlock) s.dutBlock = dutBlock->clone();
    s.activeOutputPort = activeOutputPort;
    s.inputPortIndex = inputPortIndex;
    return s;
}

void SimCircuit::_saveState() {
    undoStack.push_back(snapshot());
    if (undoStack.size() > kMaxUndo) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

bool SimCircuit::_undo() {
    if (undoStack.empty()) return false;
    redoStack.push_back(snapshot());
    CircuitState state = std::move(undoStack.back());
    undoStack.pop_back();
    _restoreState(std::move(state));
    return true;
}

bool SimCircuit::_redo() {
    if (redoStack.empty()) return false;
    undoStack.push_back(snapshot());
    CircuitState state = std::move(redoStack.back());
    redoStack.pop_back();
    _restoreState(std::move(state));
    return true;
}

void SimCircuit::_restoreState(CircuitState state) {
    inputBlocks = std::move(state.inputBlocks);
    outputBranches = std::move(state.outputBranches);
    dutBlock = std::move(state.dutBlock);
    activeOutputPort = state.activeOutputPort;
    inputPortIndex = state.inputPortIndex;
    selectedBlockId.clear();
    selectedIndex = -1;
    selectedPart = 0;
    fnMode = false;
    _runSimulation();
}

void SimCircuit::_resetSetup() {
    startFreq = 0.4;
    endFreq = 8.0;
    numPoints = 801;
}

void SimCircuit::_resetCircuit(bool saveUndo, ResetOptions options) {
    if (saveUndo) _saveState();
    inputBlocks.clear();
    dutBlock.reset();
    outputBranches.clear();
    outputBranches[2] = {};
    activeOutputPort = 2;
    inputPortIndex = 1;
    selectedBlockId.clear();
    selectedIndex = -1;
    selectedPart = 0;
    if (!options.keepFnMode) fnMode = false;
    lastMatchCenterGHz.reset();
    lastMatchBwMHz.reset();
    z2peMlinMatched = false;
    z2peLcMatched = false;
    isRealMode = false;
    if (!options.keepSetup) _resetSetup();
    if (!options.keepMatchPorts) selectedMatchOutputPorts.clear();
}

}  // namespace korvex

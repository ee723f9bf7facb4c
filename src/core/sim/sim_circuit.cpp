/*
 * Deep-copies the circuit for undo and puts the sweep set-up back to its defaults.
 */
#include "sim/sim_circuit.h"

#include <utility>

namespace korvex {

// Each block is cloned, so later edits to the model do not reach the snapshot. The device block is
// copied only when there is one.
CircuitState SimCircuit::snapshot() const {
    CircuitState s;
    s.inputBlocks.reserve(inputBlocks.size());
    for (const CircuitBlock& b : inputBlocks) s.inputBlocks.push_back(b.clone());
    for (const auto& [port, chain] : outputBranches) {
        // operator[] adds an entry for every port, so empty branches are kept in the copy.
        std::vector<CircuitBlock>& copy = s.outputBranches[port];
        copy.reserve(chain.size());
        for (const CircuitBlock& b : chain) copy.push_back(b.clone());
    }
    if (dutBlock) s.dutBlock = dutBlock->clone();
    s.activeOutputPort = activeOutputPort;
    s.inputPortIndex = inputPortIndex;
    return s;
}

// Only start, end and point count are reset; the default R, L and C values are left as they are.
void SimCircuit::_resetSetup() {
    startFreq = 0.4;
    endFreq = 8.0;
    numPoints = 801;
}

}  // namespace korvex

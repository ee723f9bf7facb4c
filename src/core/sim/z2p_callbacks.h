#pragma once

#include <map>
#include <optional>
#include <vector>

#include "sim/simulator_model.h"

namespace korvex {

// What the closed-form Z2P engines read of the Simulator: frequencies in GHz, ranges in nH, pF and
// mm, substrate lengths in mm, return-loss targets in negative dB. The two chains and the output
// targets are the model's own (read-only to the engines); everything else is copied.
struct Z2PTestData {
    const std::vector<CircuitBlock>* inputBlocks = nullptr;
    std::vector<CircuitBlock> outputBlocksIfMissing;  // the empty list given when the branch is absent
    const std::vector<CircuitBlock>* outputBlocks = nullptr;
    int activeOutputPort = 2;
    std::optional<CircuitBlock> dutBlock;
    double tuneFreqGHz = 1, startFreqGHz = 0.4, endFreqGHz = 8;
    double minTLmm = 0, maxTLmm = 70, minStubmm = 0, maxStubmm = 70;
    double minSeL = 0.6, maxSeL = 56, minShL = 0.6, maxShL = 56;
    double minSeC = 0.5, maxSeC = 56, minShC = 0.2, maxShC = 5;
    double subEr = 3.48, subHmm = 0.5, subTmm = 0.0254, subCond = 5.8e7, subTanD = 0.0023, calcWmm = 1.13;
    bool isRealMode = false;
    double inputTargetRLdB = -20;
    const std::map<int, double>* outputTargetRLdBMap = nullptr;

    Z2PTestData() = default;
    Z2PTestData(const Z2PTestData&) = delete;  // outputBlocks may point into this record
    Z2PTestData& operator=(const Z2PTestData&) = delete;
};

// Builds the map fresh from the model; never fails and changes nothing.
void getZ2PTestData(const SimulatorModel& m, Z2PTestData& out);

// The engines' ways into the circuit. Each inserts, then re-simulates through `simulate`; an index
// outside 0 ... the list's length throws std::out_of_range (after creating a missing branch) and
// does not simulate. None takes an undo snapshot: the run resets the circuit with one first.
void insertOutputBlock(SimulatorModel& m, int port, int index, CircuitBlock block);
void addOutputBlockAtStart(SimulatorModel& m, int port, CircuitBlock block);
void insertInputBlock(SimulatorModel& m, int index, CircuitBlock block);
void addInputBlockAtStart(SimulatorModel& m, CircuitBlock block);

}  // namespace korvex

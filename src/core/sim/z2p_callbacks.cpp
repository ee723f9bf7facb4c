/*
 * Hands the closed-form Z2P engines a read view of the Simulator and lets them insert blocks into
 * its chains. getZ2PTestData points the record at the model's input chain, active output branch
 * and output return-loss targets, and copies the rest, converting substrate thickness and width to
 * mm. The insert helpers put one block at an index of a chain and then re-run the sweep, so the
 * engines see each insertion simulated before their next one.
 */
#include "sim/z2p_callbacks.h"

#include <stdexcept>

namespace korvex {

namespace {

double toMm(double value, const std::string& unit) {
    // 1 mil is 0.0254 mm, so 20 mil becomes 0.508 mm; any unit other than "mil" is taken as mm
    // already.
    return unit == "mil" ? value * 0.0254 : value;
}

void insertAt(std::vector<CircuitBlock>& list, int index, CircuitBlock block) {
    // An index equal to the length appends: a chain of 2 blocks accepts 0, 1 or 2.
    if (index < 0 || index > static_cast<int>(list.size()))
        throw std::out_of_range("block index " + std::to_string(index) + " outside 0.." +
                                std::to_string(list.size()));
    list.insert(list.begin() + index, std::move(block));
}

}  // namespace

void getZ2PTestData(const SimulatorModel& m, Z2PTestData& d) {
    d.inputBlocks = &m.inputBlocks;
    const auto it = m.outputBranches.find(m.activeOutputPort);
    d.outputBlocksIfMissing.clear();
    // Without that branch the record points at its own empty list, which is why Z2PTestData cannot
    // be copied.
    d.outputBlocks = it != m.outputBranches.end() ? &it->second : &d.outputBlocksIfMissing;
    d.activeOutputPort = m.activeOutputPort;
    d.dutBlock = m._findMainDut();
    d.tuneFreqGHz = m.tuneFreq;
    d.startFreqGHz = m.startFreq;
    d.endFreqGHz = m.endFreq;
    d.minTLmm = m.minTL;
    d.maxTLmm = m.maxTL;
    d.minStubmm = m.minStub;
    d.maxStubmm = m.maxStub;
    d.minSeL = m.minSeL;
    d.maxSeL = m.maxSeL;
    d.minShL = m.minShL;
    d.maxShL = m.maxShL;
    d.minSeC = m.minSeC;
    d.maxSeC = m.maxSeC;
    d.minShC = m.minShC;
    d.maxShC = m.maxShC;
    d.subEr = m.er;
    d.subHmm = toMm(m.h, m.hUnit);
    d.subTmm = toMm(m.t, m.tUnit);
    d.subCond = m.cond;
    d.subTanD = m.tand;
    d.calcWmm = toMm(m.calcW, m.calcWUnit);
    d.isRealMode = m.isRealMode;
    d.inputTargetRLdB = m.inputTargetRL;
    d.outputTargetRLdBMap = &m.outputTargetRLMap;
}

void insertOutputBlock(SimulatorModel& m, int port, int index, CircuitBlock block) {
    // operator[] creates a missing branch before insertAt checks the index, so a throw still
    // leaves that empty branch.
    insertAt(m.outputBranches[port], index, std::move(block));
    m._runSimulation();
}

void addOutputBlockAtStart(SimulatorModel& m, int port, CircuitBlock block) {
    insertOutputBlock(m, port, 0, std::move(block));
}

void insertInputBlock(SimulatorModel& m, int index, CircuitBlock block) {
    insertAt(m.inputBlocks, index, std::move(block));
    m._runSimulation();
}

void addInputBlockAtStart(SimulatorModel& m, CircuitBlock block) {
    insertInputBlock(m, 0, std::move(block));
}

}  // namespace korvex

#pragma once

// A Simulator holding a synthetic Z2P_E device, for the closed-form matching runs.

#include "sim/simulator_model.h"

namespace korvex {

inline Complex reflectionAgainst50(const Complex& z) {
    return (z - Complex(50.0)) / (z + Complex(50.0));
}

// Source and load impedance at 0.9, 1.0 and 1.1 GHz, swept over the same range with the tune
// frequency at 1 GHz. Another name makes it an ordinary measured two-port.
inline SimulatorModel z2peSimulator(const Complex& zs, const Complex& zl, const char* name = "Z2P_E") {
    std::vector<TouchstonePoint> pts;
    for (double f : {0.9, 1.0, 1.1})
        pts.emplace_back(f,
                         SParamList{reflectionAgainst50(zs), Complex(), Complex(), reflectionAgainst50(zl)});
    SimulatorModel m;
    m.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = makeRFFile(name, pts)};
    m.startFreq = 0.9;
    m.endFreq = 1.1;
    m.numPoints = 21;
    m.tuneFreq = 1.0;
    return m;
}

}  // namespace korvex

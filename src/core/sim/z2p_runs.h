#pragma once

#include <functional>
#include <string>
#include <vector>

#include "match/matching_types.h"
#include "match/z2p_engine.h"
#include "sim/simulator_model.h"

namespace korvex {

// The closed-form runs for the synthetic Z2P_E device: they read the Simulator's Z2P test data and
// insert their blocks through its call-backs. Each returns true only when it placed its match.
struct Z2PRuns {
    using Progress = std::function<void(const std::string& text, double value)>;

    // One ideal L-section of inductors and capacitors at the input and at the active output port.
    static bool runZ2PLCStyleAutoMatching(SimulatorModel& m, const Progress& progress);

    // Worst reflection magnitude (at most 1) at port index k over freqs (GHz) with the section embedded.
    static double _worstCaseGammaMagForZ2PNetworkLC(CircuitConfig cfg, const std::vector<double>& freqs,
                                                    int portIndex, MatchTopology topo,
                                                    const std::vector<double>& vals,
                                                    const std::vector<TouchstonePoint>& points);
    static CircuitBlock _makeSeriesLCBlock(bool isInductor, double value);
    static CircuitBlock _makeShuntLCBlock(bool isInductor, double value);
};

}  // namespace korvex

#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "calc/microstrip_calc.h"
#include "rf/circuit_block.h"
#include "sim/sim_circuit.h"

namespace korvex {

// How the calculators hand a circuit to the Simulator tab. The main window supplies it: it shows the
// Simulator tab and, after the next frame, passes the three values to the simulator, which places
// the blocks by the mode and takes the substrate when one is given. Blocks are in SI units with
// increasing ids; the substrate's lengths are in mm.
using SendToSimulator = std::function<void(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                           std::optional<calc::SubstrateData> substrateData)>;

}  // namespace korvex

#pragma once

#include <string>
#include <vector>

#include "sim/sim_circuit.h"

namespace korvex {

// Values a circuit's parts can have. A circuit that arrives from outside (a circuit file, a
// simulator snapshot, a calculator's hand-over) is checked against these before anything is kept;
// each check throws korvex::Error naming the block and the field.
inline constexpr double kMaxInductance = 1.0;        // henry
inline constexpr double kMaxCapacitance = 1.0;       // farad
inline constexpr double kMaxResistance = 1e12;       // ohm
inline constexpr double kMaxLineImpedance = 1e6;     // ohm
inline constexpr double kMaxElectricalLength = 1e6;  // degrees
inline constexpr double kMaxLineSize = 10.0;         // metres, width and length of a physical line
inline constexpr double kMaxFrequencyGHz = 1e4;

// The blocks of one chain; `where` names the chain ("the input chain", "the output chain of port 2").
void checkChainValues(const std::vector<CircuitBlock>& chain, const std::string& where);
// The device block: an S-parameter block whose data points are finite, at frequencies of 0 or more.
void checkDeviceValues(const CircuitBlock& device);
// The sweep range in GHz.
void checkSweepRange(double startGHz, double endGHz);
// The whole circuit: its chains, its device and its sweep range.
void checkCircuitValues(const SimCircuit& circuit);

}  // namespace korvex

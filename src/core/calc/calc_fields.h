#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/circuit_block.h"

// What every calculator shares: how a field's text becomes a number, and the blocks it hands to
// the simulator. Values in blocks are SI (ohms, henries, farads, metres); the screens show nH and pF.
namespace korvex::calc {

inline constexpr double kNano = 1e-9;
inline constexpr double kPico = 1e-12;

// A field's text as a decimal number (blanks at both ends ignored); the fallback when it is not one,
// an empty text included. No range check: each calculator guards its own inputs.
double readField(std::string_view text, double fallback = 0.0);

// A whole number (blanks at both ends ignored): an optional sign, then decimal digits or "0x" and
// hexadecimal digits. Nothing for any other text ("3.0" included) or a value beyond 64 bits.
std::optional<long long> readInteger(std::string_view text);

// A block with the calculators' defaults (design frequency 2.4 GHz, ports 1 and 2, ideal) and a
// fresh id, so that ids follow the order in which a calculator makes its blocks.
CircuitBlock makeBlock(BlockType type, double value, double value2 = 0.0);

// True when every value of every block is a finite number: nothing else may reach the simulator.
bool allValuesFinite(const std::vector<CircuitBlock>& blocks);

}  // namespace korvex::calc

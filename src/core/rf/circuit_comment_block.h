#pragma once

#include <string>
#include <vector>

#include "rf/circuit_block.h"

namespace korvex {

// A block's value as a comment line gives it: the tile's value text on one line (" / " between its
// lines) and, for an ideal line, the frequency its electrical length holds at, so that the circuit
// can be rebuilt from the saved file.
std::string commentValueText(const CircuitBlock& block);

// The circuit list that a saved simulation result carries: "! Circuit:" and one numbered line per
// block that is not bypassed. Empty for an empty list.
std::string _buildCircuitMatchingCommentBlock(const std::vector<CircuitBlock>& blocks);

}  // namespace korvex

#pragma once

#include <string>
#include <vector>

#include "rf/circuit_block.h"

namespace korvex {

// The circuit list that a saved simulation result carries: "! Circuit:" and one numbered line per
// block that is not bypassed. Empty for an empty list.
std::string _buildCircuitMatchingCommentBlock(const std::vector<CircuitBlock>& blocks);

}  // namespace korvex

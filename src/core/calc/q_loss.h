#pragma once

#include <string>
#include <vector>

#include "rf/circuit_block.h"

// Quality factor and a rough insertion loss of one inductor or capacitor with a series loss
// resistance, and the element as simulator blocks.
namespace korvex::calc {

enum class ElementKind { inductor, capacitor };

struct QLossEstimate {
    double q = 0.0;
    double ilDb = 0.0;  // 8.686 / Q, Q held at 1 or more
};

// value in nH (inductor) or pF (capacitor); an ESR of 0 or less counts as 1e-9 ohm.
QLossEstimate estimateQ(ElementKind kind, double value, double esrOhm, double freqGHz);

// "Q ≈ 248.8\nRough IL ≈ 0.03 dB (single element)".
std::string qLossText(const QLossEstimate& e);

// Shunt: the element alone (the ESR is left out). Series: a series resistor first when the ESR is
// above 0, then the element.
std::vector<CircuitBlock> qLossBlocks(ElementKind kind, double value, double esrOhm, bool shunt);

}  // namespace korvex::calc

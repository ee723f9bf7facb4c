/*
 * Estimates a single inductor's or capacitor's Q and rough insertion loss from its value and ESR
 * at one frequency, formats that estimate, and builds the element as circuit blocks.
 */
#include "calc/q_loss.h"

#include <algorithm>
#include <numbers>

#include "calc/calc_fields.h"
#include "rf/number_text.h"

namespace korvex::calc {

QLossEstimate estimateQ(ElementKind kind, double value, double esrOhm, double freqGHz) {
    // The floor keeps a zero or negative ESR from dividing by zero.
    const double r = std::max(esrOhm, 1e-9);
    const double omega = 2.0 * std::numbers::pi * freqGHz * 1e9;
    const double q =
        kind == ElementKind::inductor ? omega * (value * kNano) / r : 1.0 / (omega * (value * kPico) * r);
    // Example: 10 nH with 0.5 ohm at 1 GHz gives Q ≈ 62.8/0.5 ≈ 126 and IL ≈ 0.069 dB. Q below 1
    // is taken as 1, so the loss never exceeds 8.686 dB.
    return {q, 8.686 / std::max(q, 1.0)};
}

std::string qLossText(const QLossEstimate& e) {
    return "Q \u2248 " + toFixed(e.q, 1) + "\nRough IL \u2248 " + toFixed(e.ilDb, 2) + " dB (single element)";
}

std::vector<CircuitBlock> qLossBlocks(ElementKind kind, double value, double esrOhm, bool shunt) {
    const bool inductor = kind == ElementKind::inductor;
    const double si = inductor ? value * kNano : value * kPico;
    std::vector<CircuitBlock> blocks;
    // A shunt element is sent without its ESR. A series element gets a resistor ahead of it only
    // when the ESR is positive.
    if (shunt) {
        blocks.push_back(makeBlock(inductor ? BlockType::shuntL : BlockType::shuntC, si));
        return blocks;
    }
    if (std::max(esrOhm, 0.0) > 0.0) blocks.push_back(makeBlock(BlockType::seriesR, esrOhm));
    blocks.push_back(makeBlock(inductor ? BlockType::seriesL : BlockType::seriesC, si));
    return blocks;
}

}  // namespace korvex::calc

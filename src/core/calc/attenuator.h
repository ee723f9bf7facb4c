#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rf/circuit_block.h"

// Symmetric T and Pi attenuator pads between equal terminations.
namespace korvex::calc {

enum class PadType { tee, pi };

// A designed pad keeps the type and attenuation it was designed for, so that its text and its
// blocks can never describe another pad.
struct PadDesign {
    PadType type = PadType::tee;
    double r1 = 0.0;  // T: each series arm; Pi: each shunt arm (ohms)
    double r2 = 0.0;  // T: the shunt arm; Pi: the series arm (ohms)
    double attenuationDb = 0.0;
};

struct PadOutcome {
    std::optional<PadDesign> design;
    std::string error;  // empty on success
    // A refused input leaves earlier results alone; an attenuation too small for a pad clears them.
    bool clearsResults = false;
};

PadOutcome designPad(PadType type, double z0, double attenuationDb);

// "T-pad:\n  R1 (series) = 8.55 Ω\n  R2 (shunt) = 141.93 Ω\nInsertion loss ≈ 3.00 dB\n..." or "—".
std::string padResultText(const std::optional<PadDesign>& design);

// T: series R1, shunt R2, series R1. Pi: shunt R1, series R2, shunt R1.
std::vector<CircuitBlock> padBlocks(const PadDesign& design);

}  // namespace korvex::calc

/*
 * Designs a symmetric T or Pi pad from the termination impedance and the attenuation, then renders
 * the design as text or as three simulator blocks. The design record carries its own type, so both
 * renderers choose the same arm layout. Refusals come back as an error text together with a flag
 * that tells the caller whether earlier results should be cleared.
 */
#include "calc/attenuator.h"

#include <cmath>

#include "calc/calc_fields.h"
#include "rf/number_text.h"

namespace korvex::calc {

PadOutcome designPad(PadType type, double z0, double attenuationDb) {
    // The negated comparisons also refuse NaN, whose comparisons are all false.
    if (!(z0 > 0.0) || !std::isfinite(z0)) return {std::nullopt, "Z0 must be > 0.", false};
    if (!(attenuationDb > 0.0)) return {std::nullopt, "Attenuation must be > 0 dB.", false};
    // The voltage ratio of the attenuation: 3 dB gives k ≈ 1.4125, so a T-pad at 50 Ω gets r1 = 50
    // × 0.4125 / 2.4125 ≈ 8.55 Ω and r2 = 100 × 1.4125 / 0.9953 ≈ 141.9 Ω.
    const double k = std::pow(10.0, attenuationDb / 20.0);
    PadDesign d{type, 0.0, 0.0, attenuationDb};
    if (type == PadType::tee) {
        if (!(k * k > 1.0)) return {std::nullopt, "Attenuation too small for valid T-pad.", true};
        d.r1 = z0 * (k - 1.0) / (k + 1.0);
        d.r2 = 2.0 * z0 * k / (k * k - 1.0);
    } else {
        if (!(k > 1.0)) return {std::nullopt, "Attenuation too small for valid Pi-pad.", true};
        d.r1 = z0 * (k + 1.0) / (k - 1.0);
        d.r2 = z0 * (k * k - 1.0) / (2.0 * k);
    }
    // An infinite attenuation has no resistor values (∞/∞); nothing half-computed is kept.
    if (!std::isfinite(d.r1) || !std::isfinite(d.r2))
        return {std::nullopt, "Attenuation must be a finite number.", false};
    return {d, "", false};
}

std::string padResultText(const std::optional<PadDesign>& design) {
    // An absent design is shown as an em dash.
    if (!design) return "\u2014";
    const bool tee = design->type == PadType::tee;
    std::string text = tee ? "T-pad:\n  R1 (series) = " : "Pi-pad:\n  R1 (shunt) = ";
    text += toFixed(design->r1, 2) + " \u03A9\n";
    text += tee ? "  R2 (shunt) = " : "  R2 (series) = ";
    text += toFixed(design->r2, 2) + " \u03A9\n";
    text += "Insertion loss \u2248 " + toFixed(design->attenuationDb, 2) +
            " dB\nReturn loss (matched): \u221E (ideal)";
    return text;
}

// Both outer arms take r1, which keeps the pad symmetric; for a T-pad the middle arm is the shunt,
// and for a Pi-pad it is the series arm.
std::vector<CircuitBlock> padBlocks(const PadDesign& d) {
    std::vector<CircuitBlock> blocks;
    if (d.type == PadType::tee) {
        blocks.push_back(makeBlock(BlockType::seriesR, d.r1));
        blocks.push_back(makeBlock(BlockType::shuntR, d.r2));
        blocks.push_back(makeBlock(BlockType::seriesR, d.r1));
    } else {
        blocks.push_back(makeBlock(BlockType::shuntR, d.r1));
        blocks.push_back(makeBlock(BlockType::seriesR, d.r2));
        blocks.push_back(makeBlock(BlockType::shuntR, d.r1));
    }
    return blocks;
}

}  // namespace korvex::calc

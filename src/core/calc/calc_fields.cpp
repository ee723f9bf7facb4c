/*
 * Trims field text before parsing it as a decimal or whole number. It builds blocks with given
 * values, and allValuesFinite checks every value of every block, the design frequency included.
 */
#include "calc/calc_fields.h"

#include <cmath>

#include "rf/number_text.h"

namespace korvex::calc {

double readField(std::string_view text, double fallback) {
    return parseDouble(trim(text)).value_or(fallback);
}

std::optional<long long> readInteger(std::string_view text) {
    return parseInteger(trim(text));
}

CircuitBlock makeBlock(BlockType type, double value, double value2) {
    return CircuitBlock{.type = type, .value = value, .value2 = value2};
}

bool allValuesFinite(const std::vector<CircuitBlock>& blocks) {
    for (const CircuitBlock& b : blocks)
        if (!std::isfinite(b.value) || !std::isfinite(b.value2) || !std::isfinite(b.designFreq)) return false;
    return true;
}

}  // namespace korvex::calc

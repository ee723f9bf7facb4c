#include "calc/calc_fields.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "rf/number_text.h"

namespace korvex::calc {

double readField(std::string_view text, double fallback) {
    return parseDouble(trim(text)).value_or(fallback);
}

std::optional<long long> parseInteger(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // from_chars would take a second sign; the digits must start right here.
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
    if (negative) return static_cast<long long>(0 - magnitude);
    return static_cast<long long>(magnitude);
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

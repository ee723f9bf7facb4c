#include "rf/option_line.h"

#include <cmath>
#include <string>
#include <utility>

#include "rf/number_text.h"
#include "rf/number_token.h"

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::optional<double> unitWord(std::string_view w) {
    if (w == "HZ") return 1.0;
    if (w == "KHZ") return 1e3;
    if (w == "MHZ") return 1e6;
    if (w == "GHZ") return 1e9;
    return std::nullopt;
}

std::optional<PairFormat> formatWord(std::string_view w) {
    if (w == "RI") return PairFormat::ri;
    if (w == "MA") return PairFormat::ma;
    if (w == "DB") return PairFormat::db;
    return std::nullopt;
}

}  // namespace

OptionLine readOptionLine(std::string_view line) {
    line = line.substr(0, line.find('!'));
    if (line.starts_with('#')) line.remove_prefix(1);
    std::string up(line);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    OptionLine out;
    const auto fault = [&](std::string text) {
        if (!out.fault) out.fault = std::move(text);
    };
    const auto quoted = [](std::string_view w) { return "\"" + std::string(w) + "\""; };
    const std::string_view words(up);
    // A line that names a thing twice leaves open which it means: whichever is taken, other readers
    // take the other.
    const auto again = [&](bool named, std::string_view written, const char* thing) {
        if (named)
            fault("the option line's word " + quoted(written) + " names the " + thing + " a second time");
        return named;
    };
    bool referenceNamed = false;
    bool wantReference = false;
    for (std::size_t i = 0; i < words.size();) {
        while (i < words.size() && isBlank(words[i])) ++i;
        const std::size_t b = i;
        while (i < words.size() && !isBlank(words[i])) ++i;
        if (i == b) break;
        const std::string_view word = words.substr(b, i - b);
        const std::string_view written = line.substr(b, i - b);
        if (wantReference) {
            wantReference = false;
            double z = 0;
            if (!parseNumberToken(word, z)) {
                fault("the option line's \"R\" is followed by " + quoted(written) +
                      ", not a reference impedance");
            } else if (!std::isfinite(z) || z <= 0) {
                fault("the option line's reference " + quoted(written) + " is not an impedance above 0 ohms");
            } else if (!out.reference) {
                out.reference = z;
                out.referenceText = std::string(word);
            }
        } else if (word == "R") {
            again(std::exchange(referenceNamed, true), written, "reference");
            wantReference = true;
        } else if (const auto hz = unitWord(word)) {
            if (!again(out.hzPerUnit.has_value(), written, "frequency unit")) out.hzPerUnit = hz;
        } else if (const auto f = formatWord(word)) {
            if (!again(out.format.has_value(), written, "value format")) out.format = f;
        } else if (word == "S" || word == "Y" || word == "Z" || word == "H" || word == "G") {
            if (!again(out.parameter.has_value(), written, "parameter")) out.parameter = std::string(word);
        } else {
            fault("the option line's word " + quoted(written) + " cannot be read");
        }
    }
    if (wantReference) fault("the option line's \"R\" gives no reference impedance");
    return out;
}

const char* pairFormatName(PairFormat format) {
    switch (format) {
        case PairFormat::ri:
            return "RI";
        case PairFormat::ma:
            return "MA";
        case PairFormat::db:
            return "DB";
    }
    return "MA";
}

}  // namespace korvex

#include "rf/option_line.h"

#include <cmath>
#include <string>

#include "rf/number_text.h"
#include "rf/number_token.h"

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::optional<PairFormat> formatWord(std::string_view w) {
    if (w == "RI") return PairFormat::ri;
    if (w == "MA") return PairFormat::ma;
    if (w == "DB") return PairFormat::db;
    return std::nullopt;
}

}  // namespace

std::optional<double> frequencyUnitHz(std::string_view word) {
    std::string up(word);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (up == "HZ") return 1.0;
    if (up == "KHZ") return 1e3;
    if (up == "MHZ") return 1e6;
    if (up == "GHZ") return 1e9;
    return std::nullopt;
}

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
    // A repeat that names another value leaves open which one the line means: whichever is taken,
    // other readers take the other. A repeat that agrees says nothing new and is read.
    const auto another = [&](std::string_view written, const char* thing, const std::string& before) {
        fault("the option line's word " + quoted(written) + " names another " + thing + " than " +
              quoted(before));
    };
    // What each kind was first named as, as written, for the refusal of a repeat.
    std::string unitWritten, formatWritten, parameterWritten, referenceWritten;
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
                referenceWritten = std::string(written);
            } else if (z != *out.reference) {
                another(written, "reference", referenceWritten);
            }
        } else if (word == "R") {
            wantReference = true;
        } else if (const auto hz = frequencyUnitHz(word)) {
            if (!out.hzPerUnit) {
                out.hzPerUnit = hz;
                unitWritten = std::string(written);
            } else if (*hz != *out.hzPerUnit) {
                another(written, "frequency unit", unitWritten);
            }
        } else if (const auto f = formatWord(word)) {
            if (!out.format) {
                out.format = f;
                formatWritten = std::string(written);
            } else if (*f != *out.format) {
                another(written, "value format", formatWritten);
            }
        } else if (word == "S" || word == "Y" || word == "Z" || word == "H" || word == "G") {
            if (!out.parameter) {
                out.parameter = std::string(word);
                parameterWritten = std::string(written);
            } else if (*out.parameter != word) {
                another(written, "parameter", parameterWritten);
            }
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

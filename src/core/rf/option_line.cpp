#include "rf/option_line.h"

#include <cmath>
#include <string>

#include "rf/number_text.h"

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

struct Unit {
    const char* word;
    double hz;
};
constexpr Unit kAfterBlank[] = {{" MHZ", 1e6}, {" KHZ", 1e3}, {" HZ", 1.0}, {" GHZ", 1e9}};
constexpr Unit kAnywhere[] = {{"GHZ", 1e9}, {"MHZ", 1e6}, {"KHZ", 1e3}, {"HZ", 1.0}};

}  // namespace

OptionLine readOptionLine(std::string_view line, UnitWords units) {
    line = line.substr(0, line.find('!'));
    std::string up(line);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    OptionLine out;
    for (const Unit& u : units == UnitWords::afterBlank ? kAfterBlank : kAnywhere) {
        if (up.find(u.word) != std::string::npos) {
            out.hzPerUnit = u.hz;
            break;
        }
    }
    if (up.find("RI") != std::string::npos) {
        out.format = PairFormat::ri;
    } else if (up.find("MA") != std::string::npos) {
        out.format = PairFormat::ma;
    } else if (up.find("DB") != std::string::npos) {
        out.format = PairFormat::db;
    }
    // The reference is the word after a word "R"; "#R 75" counts too, the "#" being no word of its own.
    std::string_view previous;
    const std::string_view words = std::string_view(up).substr(up.starts_with('#') ? 1 : 0);
    for (std::size_t i = 0; i < words.size();) {
        while (i < words.size() && isBlank(words[i])) ++i;
        const std::size_t b = i;
        while (i < words.size() && !isBlank(words[i])) ++i;
        if (i == b) break;
        const std::string_view word = words.substr(b, i - b);
        if (previous == "R") {
            const auto z = parseDouble(word);
            if (z && std::isfinite(*z) && *z > 0) {
                out.reference = *z;
                out.referenceText = std::string(word);
            }
        } else if (word == "S" || word == "Y" || word == "Z" || word == "H" || word == "G") {
            out.parameter = std::string(word);
        }
        previous = word;
    }
    return out;
}

}  // namespace korvex

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// Reflection of `z` against 50 ohm; 1 where z + 50 is exactly 0.
Complex z2peGamma(const Complex& z);

// The three header lines of a Z2P_E device, each ending in a line break; the frequency and the
// impedances' parts are written in the shortest text that reads back as the same number.
std::string z2peHeader(double freqMHz, const Complex& zs, const Complex& zl);

// The Z2P_E data set: points at the given frequencies (GHz) with S11 = gamma(zs), S22 = gamma(zl) and
// no transmission, the header written for `headerFreqMHz`.
RFFilePtr makeZ2peDataSet(const std::vector<double>& freqsGHz, double headerFreqMHz, const Complex& zs,
                          const Complex& zl);

// The dialog's five texts: frequency (MHz), R and X of the source, R and X of the load.
using Z2peTexts = std::array<std::string, 5>;

// The texts read back from a Z2P_E header over `start`; parts the header lacks keep their start text.
Z2peTexts readZ2peHeader(std::string_view header, Z2peTexts start);

// What a paste filter makes of an edit: the text the edited field shows now and, when the edit was
// recognised, the texts written into the fields after the current frame.
struct RjSplit {
    std::string r;
    std::string x;
};
// "50 - j10" typed or pasted into an R or X field: the impedance split into its two field texts;
// nothing when the text is not one impedance (the edit then stands as typed).
std::optional<RjSplit> splitRjText(std::string_view newText);
// A row "3500 12.5 + j3.2 50 - j10" pasted into the frequency field: the five field texts; nothing
// when the text is not such a row.
std::optional<Z2peTexts> splitZ2peRow(std::string_view newText);
// A leading j (or J) dropped from a reactance token of at least two characters.
std::string stripJ(std::string_view token);

}  // namespace korvex

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// How the value pairs of a Touchstone file are written.
enum class PairFormat { ri, ma, db };

// The readers look for the unit word in two ways: the chart reader, the simulator's and the library's
// readers want a blank in front of it (" MHZ", so that "#MHz" leaves the unit alone), the shared
// reader takes it anywhere ("GHZ" first).
enum class UnitWords { afterBlank, anywhere };

// What one option line ("#" ...) names; a field is empty where the line names nothing of that kind,
// so that a later option line changes only what it names.
struct OptionLine {
    std::optional<double> hzPerUnit;
    std::optional<PairFormat> format;  // "RI", else "MA", else "DB", the first the line holds anywhere
    // The number after the word "R", when it is an impedance a network can be referred to (finite and
    // above 0); a line without a usable one leaves the reference at 50 ohms, as the format defines.
    std::optional<double> reference;
    // That reference as the line writes it (upper-cased), for a writer that states it again.
    std::optional<std::string> referenceText;
    // The parameter letter, the last word of the line that is one of S, Y, Z, H and G.
    std::optional<std::string> parameter;
};

// The one reading of an option line for every Touchstone reader; the text after "!" is a comment.
OptionLine readOptionLine(std::string_view line, UnitWords units);

}  // namespace korvex

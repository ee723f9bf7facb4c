#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// How the value pairs of a Touchstone file are written.
enum class PairFormat { ri, ma, db };

// What one option line ("#" ...) names; a field is empty where the line names nothing of that kind,
// so that a later option line changes only what it names. A file without any option line takes the
// format's defaults: GHz, S, MA, R 50.
struct OptionLine {
    std::optional<double> hzPerUnit;   // the word "HZ", "KHZ", "MHZ" or "GHZ"
    std::optional<PairFormat> format;  // the word "RI", "MA" or "DB"
    // The number after the word "R", when it is an impedance a network can be referred to (finite and
    // above 0); a line without a usable one leaves the reference at 50 ohms, as the format defines.
    std::optional<double> reference;
    // That reference as the line writes it (upper-cased), for a writer that states it again.
    std::optional<std::string> referenceText;
    // The parameter letter: the word S, Y, Z, H or G.
    std::optional<std::string> parameter;
    // Why the line cannot be read whole, naming the first word as written that the format does not
    // know ("GHz," or "R75"), the first that names another unit, format, parameter or reference than
    // the line has named already ("MA" in "# GHz S DB MA", "75" in "R 50 R 75"; a repeat of the same
    // value is read), an "R" without an impedance after it, or an impedance that is not a finite
    // number above 0; empty when every word reads. Read in part, such a line would put values under
    // another unit, format or reference without a word.
    std::optional<std::string> fault;
};

// The one reading of an option line for every Touchstone reader. The line is read word by word,
// whatever blanks part the words, without regard to case; the "#" need not stand apart from the
// first word ("#MHz"), and the text after "!" is a comment. A word the format does not know is
// named in `fault`, the line's other words read as they stand.
OptionLine readOptionLine(std::string_view line);

// A record's frequency in GHz from its value in a unit of `hzPerUnit` hertz, as every Touchstone
// reader takes it; the writers choose their text by it (appendFrequency), so that what they write
// reads back as the frequency held.
inline double frequencyInGhz(double value, double hzPerUnit) {
    return value * hzPerUnit / 1e9;
}

// Hertz per unit of a frequency unit word ("Hz", "kHz", "MHz", "GHz", in any letter case), the
// words an option line takes; nothing for any other word.
std::optional<double> frequencyUnitHz(std::string_view word);

// "RI", "MA" or "DB".
const char* pairFormatName(PairFormat format);

}  // namespace korvex

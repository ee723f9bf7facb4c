#pragma once

#include <cmath>
#include <cstdint>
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

namespace detail {
double frequencyInGhzFromText(double value, int shift);
}

// The power of ten a frequency's decimal exponent moves by from a unit of `hzPerUnit` hertz to GHz:
// 9 for Hz, 6 for kHz, 3 for MHz, 0 for GHz, and -1 for a unit of any other factor, which is scaled
// by its factor instead.
constexpr int frequencyUnitShift(double hzPerUnit) {
    return hzPerUnit == 1e9 ? 0 : hzPerUnit == 1e6 ? 3 : hzPerUnit == 1e3 ? 6 : hzPerUnit == 1.0 ? 9 : -1;
}

// A decimal number as written: ±mantissa·10^exponent, the mantissa of at most 19 digits.
struct WrittenDecimal {
    std::uint64_t mantissa = 0;
    std::int32_t exponent = 0;
    bool negative = false;
};

// The decimal that [b, e) writes ("-1.5e3", "32763.05"), or nothing for any other text or one of
// more than 19 significant digits (zeros that end the digits are not counted: "1000227794200813600.0"
// has 17).
std::optional<WrittenDecimal> writtenDecimal(const char* b, const char* e);

// A frequency in GHz from its decimal text in a unit of `hzPerUnit` hertz, the exponent shifted by
// the unit and read once (frequencyInGhz for the text of a number read alone).
double frequencyInGhz(const WrittenDecimal& text, double hzPerUnit);

// The same from the text itself, whatever count of digits it has ("7417870150.8203048706" Hz),
// correctly rounded: nothing when the text is not a decimal number ("+1.5e3" and ".5" are).
std::optional<double> frequencyInGhzOfText(std::string_view text, double hzPerUnit);

// The same from a cell's text and the value read from it: a text of 16 characters or more is read
// through its digits (it may need every one of them, as "9007199254740993" does), a shorter one
// through the value.
double frequencyInGhz(std::string_view text, double value, double hzPerUnit);

// A record's frequency in GHz from its value in a unit of `hzPerUnit` hertz, as every reader of a
// file takes it (the Touchstone readers, the CSV readers): the number's decimal text with its
// exponent shifted by the unit and read once, correctly rounded ("32763.05" Hz is 32763.05e-9 GHz).
// A product with the unit's factor rounds twice and can land one step beside the frequency the text
// names, where a neighbour one step away would merge with it. The text is the shortest that reads
// as `value`: the file's own text whenever it has at most 15 significant digits, as a text shorter
// than 16 characters has; a reader holding a longer text reads it by the forms above, as every
// writer's text (writeFrequency) is read. Units other than Hz, kHz, MHz and GHz are scaled by their
// factor.
inline double frequencyInGhz(double value, double hzPerUnit) {
    const int shift = frequencyUnitShift(hzPerUnit);
    if (shift == 0) return value;
    if (shift < 0) return value * hzPerUnit / 1e9;
    // A whole number below 2^53 is its own text: one division by an exact power of ten is the
    // correctly rounded shift. Most files list whole hertz or kilohertz.
    if (std::fabs(value) < 9007199254740992.0 &&
        value == static_cast<double>(static_cast<std::int64_t>(value)))
        return value / (shift == 9 ? 1e9 : shift == 6 ? 1e6 : 1e3);
    return detail::frequencyInGhzFromText(value, shift);
}

// Hertz per unit of a frequency unit word ("Hz", "kHz", "MHz", "GHz", in any letter case), the
// words an option line takes; nothing for any other word.
std::optional<double> frequencyUnitHz(std::string_view word);

// "RI", "MA" or "DB".
const char* pairFormatName(PairFormat format);

}  // namespace korvex

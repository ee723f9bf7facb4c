#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/complex.h"
#include "rf/number_write.h"
#include "rf/rf_file.h"

// The converter's Touchstone writer and the small rules that every converter output shares: how a
// number is written, how an output is named after its source, and how a data set's port count is
// taken. Pure functions, safe on any thread.
namespace korvex {

enum class TouchstoneOutFormat { ri, ma, db };
enum class FreqUnit { ghz, mhz, hz };

std::string_view name(TouchstoneOutFormat f);  // "ri", "ma", "db"
std::string_view name(FreqUnit u);             // "ghz", "mhz", "hz"

std::string toUpperAscii(std::string_view s);

// "GHz", "MHz", "Hz".
std::string_view _freqLabel(FreqUnit unit);
double freqFactor(FreqUnit unit);  // from GHz: 1, 1e3, 1e9

// Reserves room for a large text and asks for huge pages behind it: filling a fresh buffer of a
// hundred megabytes otherwise spends most of its time in first-touch page faults.
void reserveText(std::string& out, std::size_t bytes);

// The angle in degrees: atan2(im, re) * 180 / pi, the multiplication first.
inline double angleDeg(const Complex& z) {
    return std::atan2(z.im, z.re) * 180.0 / M_PI;
}
// 20 log10 |z| computed as ln|z| / ln 10 * 20; -100 for a magnitude not above zero.
inline double dbOfMagnitude(double mag) {
    if (mag <= 0.0) return -100.0;
    return std::log(mag) / std::log(10.0) * 20.0;
}

// How many values a dB writer writes as -100 dB for being 0: of the first n*n values of each
// point, those that are 0 and those the point lacks (written as zeros).
std::size_t zeroValueCount(const std::vector<TouchstonePoint>& points, int n);
// The outcome's account of them, after what it says before: "; 3 values of 0 written as -100 dB,
// which reads back as 1e-5"; nothing for none. A dB value cannot hold 0, and what it holds instead
// reads back as a small value, not as the 0 that went in.
std::string zeroDbNote(std::size_t zeros);

// What a source's option line said beyond unit, format and parameter. The converter keeps a
// reference other than 50 ohms in what it writes, rather than relabelling the values; the values
// are S-parameters whatever the source stated, as every reader converts the others.
struct OptionCarry {
    std::string reference = "50";  // the reference impedance as a number text
    bool operator==(const OptionCarry&) const = default;
};

// The reference of the first option line ("#") of a Touchstone text; the default when there is
// none or it names none. Only the head of a file is looked at.
OptionCarry optionCarryFromText(std::string_view text);

// "# GHZ S RI R 50", the unit and format in upper case, without line end: always S.
std::string _touchstoneHeader(TouchstoneOutFormat format, FreqUnit unit, const OptionCarry& carry = {});

// Appends one value as the two numbers of a Touchstone pair separated by one blank.
void appendComplexOut(std::string& out, const Complex& value, TouchstoneOutFormat format);

// The Touchstone text of `file` with `n` ports: the source's comment block without the program's
// own lines (withoutOwnLines, rf/touchstone_writer.h), the option line, one line per point with all n*n pairs
// in held order. Throws Error for a value it cannot write as finite numbers (requireFiniteValues) or
// frequencies out of order (requireRisingFrequencies).
std::string _formatTouchstone(const RFFile& file, TouchstoneOutFormat format, FreqUnit unit, int n,
                              const OptionCarry& carry = {});
// The same text in parts, for a text written a block of points at a time: the comment block and the
// option line, each ending with a line end; room enough for `points` lines of n ports; and the lines
// of `points`, appended (throwing Error as above, before any of them is written).
std::string _touchstoneHead(const RFFile& file, TouchstoneOutFormat format, FreqUnit unit,
                            const OptionCarry& carry = {});
std::size_t touchstoneLinesBound(std::size_t points, int n);
void appendTouchstoneLines(std::string& out, const std::vector<TouchstonePoint>& points,
                           TouchstoneOutFormat format, FreqUnit unit, int n);

// Nearest integer to the square root of the first point's value count; 0 without points.
int _portCount(const RFFile& file);

// The name with its last extension removed ("dut.b.s4p" -> "dut.b"); a name without a dot, or
// ending in one, is returned whole.
std::string _baseName(std::string_view name);

// "s2p", "s12p".
std::string _extForPorts(int n);

}  // namespace korvex

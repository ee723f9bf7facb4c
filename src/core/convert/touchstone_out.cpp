/*
 * Turns an RF data set into Touchstone text, and supplies the naming helpers that converter
 * outputs share. The text is the source's comment block, an option line that keeps the source's
 * reference impedance, and then one line per point with n*n value pairs in RI, MA or dB form.
 * _formatTouchstone builds the whole text by joining three parts: _touchstoneHead, a reserve sized
 * by touchstoneLinesBound, and appendTouchstoneLines. A caller that writes in blocks calls these
 * same parts itself, taking the head once and appending lines block by block.
 */
#include "convert/touchstone_out.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "rf/ways_in.h"

namespace korvex {

std::string_view name(TouchstoneOutFormat f) {
    switch (f) {
        case TouchstoneOutFormat::ri:
            return "ri";
        case TouchstoneOutFormat::ma:
            return "ma";
        case TouchstoneOutFormat::db:
            return "db";
    }
    // This line is reached only for a value outside the enum, such as a cast integer; it falls
    // back to RI, as the other mappers below fall back to GHz.
    return "ri";
}

std::string_view name(FreqUnit u) {
    switch (u) {
        case FreqUnit::ghz:
            return "ghz";
        case FreqUnit::mhz:
            return "mhz";
        case FreqUnit::hz:
            return "hz";
    }
    return "ghz";
}

std::string_view _freqLabel(FreqUnit unit) {
    switch (unit) {
        case FreqUnit::ghz:
            return "GHz";
        case FreqUnit::mhz:
            return "MHz";
        case FreqUnit::hz:
            return "Hz";
    }
    return "GHz";
}

double freqFactor(FreqUnit unit) {
    switch (unit) {
        case FreqUnit::ghz:
            return 1.0;
        case FreqUnit::mhz:
            return 1e3;
        case FreqUnit::hz:
            return 1e9;
    }
    return 1.0;
}

void reserveText(std::string& out, std::size_t bytes) {
    out.reserve(bytes);
    // Huge pages are advised over the whole capacity, not the size, because the lines appended
    // later fill the reserved room beyond the current size.
    adviseHugePages(out.data(), out.capacity());
}

std::string toUpperAscii(std::string_view s) {
    std::string u(s);
    // Only ASCII a to z change, so any other byte, including UTF-8, passes through unchanged.
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

OptionCarry optionCarryFromText(std::string_view text) {
    OptionCarry carry;
    const auto line = leadingTouchstoneOptionLine(text);
    // With no leading option line, or one that names no reference, the carry keeps its default
    // reference.
    if (!line) return carry;
    const OptionLine o = readOptionLine(*line);
    if (o.referenceText) carry.reference = *o.referenceText;
    return carry;
}

// Example: GHz, dB and the default carry give "# GHZ S DB R 50".
std::string _touchstoneHeader(TouchstoneOutFormat format, FreqUnit unit, const OptionCarry& carry) {
    std::string s = "# ";
    s += toUpperAscii(_freqLabel(unit));
    s += " S ";
    s += toUpperAscii(name(format));
    s += " R ";
    s += carry.reference;
    return s;
}

// For 0+1i, RI writes "0 1", MA writes "1 90", and dB writes "0 90". A zero value in dB becomes
// -100 through dbOfMagnitude. A format outside the enum appends nothing.
void appendComplexOut(std::string& out, const Complex& value, TouchstoneOutFormat format) {
    switch (format) {
        case TouchstoneOutFormat::ri:
            appendNumber(out, value.re);
            out += ' ';
            appendNumber(out, value.im);
            return;
        case TouchstoneOutFormat::ma:
            appendNumber(out, value.abs());
            out += ' ';
            appendNumber(out, angleDeg(value));
            return;
        case TouchstoneOutFormat::db:
            appendNumber(out, dbOfMagnitude(value.abs()));
            out += ' ';
            appendNumber(out, angleDeg(value));
            return;
    }
}

std::size_t zeroValueCount(const std::vector<TouchstonePoint>& points, int n) {
    // Both factors are widened before multiplying, so a large n cannot overflow int; an n of zero
    // or below counts nothing.
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0;
    std::size_t zeros = 0;
    for (const auto& p : points) {
        // Values past n*n are ignored, and missing ones are counted as zeros. Example: n = 2 and a
        // point of 3 values, one of them 0, add 1 + 1 = 2.
        const std::size_t held = std::min(count, p.sParams.size());
        zeros += count - held;
        // Only an exact 0 has no magnitude above zero: any other value, however small, has a dB value.
        for (std::size_t k = 0; k < held; ++k) zeros += p.sParams[k].re == 0.0 && p.sParams[k].im == 0.0;
    }
    return zeros;
}

std::string zeroDbNote(std::size_t zeros) {
    // An empty note lets the caller append the result unconditionally.
    if (zeros == 0) return {};
    return "; " + std::to_string(zeros) + (zeros == 1 ? " value" : " values") +
           " of 0 written as -100 dB, which reads back as 1e-5";
}

std::string _touchstoneHead(const RFFile& file, TouchstoneOutFormat format, FreqUnit unit,
                            const OptionCarry& carry) {
    std::string out;
    // The values are written in held order, so a marker that they were exchanged is not passed on.
    const std::string comments(trim(withoutOwnLines(file.s2pHeader)));
    // An empty comment block adds no blank line, so the option line is then the first line.
    if (!comments.empty()) {
        out += comments;
        out += '\n';
    }
    out += _touchstoneHeader(format, unit, carry);
    out += '\n';
    return out;
}

std::size_t touchstoneLinesBound(std::size_t points, int n) {
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0;
    // The bound allows 24 bytes for each frequency and 44 for each pair. Example: 1000 points and
    // n = 2 give 1000 * (24 + 4 * 44) = 200000. The bound only sizes the reserve; longer text
    // still grows the string.
    return points * (24 + count * 44);
}

void appendTouchstoneLines(std::string& out, const std::vector<TouchstonePoint>& points,
                           TouchstoneOutFormat format, FreqUnit unit, int n) {
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0;
    // Both checks run over every point before anything is appended, so a throw leaves `out`
    // without any of these lines. The flag is set for MA and dB output.
    requireFiniteValues(points, count, format != TouchstoneOutFormat::ri);
    requireRisingFrequencies(points);
    for (const auto& p : points) {
        // The scale passed is 1e9 for GHz, 1e6 for MHz and 1 for Hz.
        appendFrequency(out, p.freq, 1e9 / freqFactor(unit));
        for (std::size_t k = 0; k < count; ++k) {
            out += ' ';
            // A point with fewer values than the port count claims is written as zeros rather than
            // read past its end.
            appendComplexOut(out, k < p.sParams.size() ? p.sParams[k] : Complex{}, format);
        }
        out += '\n';
    }
}

std::string _formatTouchstone(const RFFile& file, TouchstoneOutFormat format, FreqUnit unit, int n,
                              const OptionCarry& carry) {
    std::string out = _touchstoneHead(file, format, unit, carry);
    // The reserve counts the head already written plus the lines, so the head is not reallocated
    // during the fill.
    reserveText(out, out.size() + touchstoneLinesBound(file.s2pData.size(), n));
    appendTouchstoneLines(out, file.s2pData, format, unit, n);
    return out;
}

int _portCount(const RFFile& file) {
    return file.portCount();
}

std::string _baseName(std::string_view n) {
    const auto dot = n.rfind('.');
    // "dut." is returned whole, while ".s2p", whose only dot is first, gives an empty base.
    if (dot == std::string_view::npos || dot + 1 == n.size()) return std::string(n);
    return std::string(n.substr(0, dot));
}

std::string _extForPorts(int n) {
    // Returns numberedExtension's text without its first character.
    return numberedExtension(n).substr(1);
}

}  // namespace korvex

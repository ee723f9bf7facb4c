#include "rf/touchstone_writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "rf/number_text.h"
#include "rf/number_write.h"
#include "rf/option_line.h"
#include "rf/renormalize.h"
#include "rf/sparam_names.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

constexpr std::string_view kDashedLine = "! ------------------------------------------\n";

void appendFramed(std::string& out, std::string_view block) {
    if (block.empty()) return;
    out += kDashedLine;
    out += block;
    // The closing dashes must stand on a line of their own.
    if (block.back() != '\n') out += '\n';
    out += kDashedLine;
}

// Option line and data lines, the values of every point in held order, which for a two-port is the
// Touchstone order S11, S21, S12, S22. The option line holds one reference: values of ports referred
// to different impedances are written renormalised to 50 ohms.
void appendData(std::string& out, const std::vector<TouchstonePoint>& stored,
                const std::vector<double>& references) {
    std::vector<TouchstonePoint> renormalized;
    const bool oneReference = references.empty() || allReferredTo(references, references.front());
    if (!oneReference) renormalized = renormalizedPoints(stored, references);
    const std::vector<TouchstonePoint>& points = oneReference ? stored : renormalized;
    const std::size_t firstCount = points.front().sParams.size();
    requireFiniteValues(points, firstCount, false);
    requireRisingFrequencies(points);
    out += "# Hz S RI R ";
    out += impedanceText(oneReference && !references.empty() ? references.front() : kSystemReference);
    out += '\n';
    // Every line lists as many values as the first point holds, or fewer where a point has fewer.
    // Every number is written in full: frequencies fractions of a hertz apart, and values far below
    // any fixed number of decimals (isolation of -250 dB), read back as the doubles held.
    for (const TouchstonePoint& p : points) {
        appendFrequency(out, p.freq, 1.0);
        out += ' ';
        for (std::size_t k = 0; k < std::min(firstCount, p.sParams.size()); ++k) {
            appendNumber(out, p.sParams[k].re);
            out += ' ';
            appendNumber(out, p.sParams[k].im);
            out += ' ';
        }
        out += '\n';
    }
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string padded(int v, std::size_t width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

}  // namespace

void requireFiniteValues(const std::vector<TouchstonePoint>& points, std::size_t valuesPerPoint, bool polar) {
    for (const TouchstonePoint& p : points) {
        const std::size_t count = std::min(valuesPerPoint, p.sParams.size());
        for (std::size_t k = 0; k < count; ++k) {
            const Complex& z = p.sParams[k];
            const bool parts = std::isfinite(z.re) && std::isfinite(z.im);
            // The magnitude as the polar writers compute it.
            if (parts && (!polar || std::isfinite(z.abs()))) continue;
            throw Error(sParamName(portCountOf(p.sParams.size()), k) + " at " + toShortString(p.freq) +
                        " GHz is " +
                        (parts ? "too large to write as magnitude and angle" : "not a finite number") +
                        ": a file holding it could not be read again");
        }
    }
}

namespace {

// The shortest text of `ghz` with its decimal exponent raised by `shift`, in writeNumber's notation
// (decimal from 1e-6 up to 1e21 with ".0" on whole numbers, else "1.5e-7"). Returns the end.
char* writeShifted(char* p, double ghz, int shift) {
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, ghz, std::chars_format::scientific);
    const char* q = text;
    if (*q == '-') *p++ = *q++;
    char d[24];
    int n = 0;
    for (; q < written.ptr && *q != 'e'; ++q)
        if (*q != '.') d[n++] = *q;
    int exponent = 0;
    if (q < written.ptr) std::from_chars(q + 1 + (q[1] == '+'), written.ptr, exponent);
    const int lead = exponent + shift;  // the power of ten of the first digit
    if (lead < -6 || lead > 20) {
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, d + 1, static_cast<std::size_t>(n - 1));
            p += n - 1;
        }
        *p++ = 'e';
        *p++ = lead < 0 ? '-' : '+';
        return std::to_chars(p, p + 8, lead < 0 ? -lead : lead).ptr;
    }
    const int whole = lead + 1;  // digits before the point
    if (whole <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-whole));
        p += -whole;
        std::memcpy(p, d, static_cast<std::size_t>(n));
        return p + n;
    }
    if (whole >= n) {
        std::memcpy(p, d, static_cast<std::size_t>(n));
        p += n;
        std::memset(p, '0', static_cast<std::size_t>(whole - n));
        p += whole - n;
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    std::memcpy(p, d, static_cast<std::size_t>(whole));
    p += whole;
    *p++ = '.';
    std::memcpy(p, d + whole, static_cast<std::size_t>(n - whole));
    return p + (n - whole);
}

}  // namespace

char* writeFrequency(char* p, double ghz, double hzPerUnit) {
    const int shift = frequencyUnitShift(hzPerUnit);
    if (shift == 0 || !std::isfinite(ghz) || ghz == 0.0) return writeNumber(p, ghz);
    // Fifteen digits or fewer name one double alone, so the reader's shift of them is exact; a text
    // of more is at least 16 characters long, which the readers read through every digit it has:
    // either way the text comes back as the frequency held, however long it is.
    if (shift > 0) return writeShifted(p, ghz, shift);
    // A unit of another factor: the nearest number in the unit whose shortest text reads back, or
    // the product.
    const double inUnit = ghz * (1e9 / hzPerUnit);
    char best[40];
    std::size_t bestLength = static_cast<std::size_t>(writeNumber(best, inUnit) - best);
    bool found = frequencyInGhz(inUnit, hzPerUnit) == ghz;
    double below = inUnit, above = inUnit;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Four steps each way reach every value that a factor up to 1e9 rounds to the one held.
    for (int step = 0; step < 4; ++step) {
        below = std::nextafter(below, -kInfinity);
        above = std::nextafter(above, kInfinity);
        for (const double candidate : {below, above}) {
            if (frequencyInGhz(candidate, hzPerUnit) != ghz) continue;
            char text[40];
            const auto length = static_cast<std::size_t>(writeNumber(text, candidate) - text);
            if (found && length >= bestLength) continue;
            std::memcpy(best, text, length);
            bestLength = length;
            found = true;
        }
    }
    std::memcpy(p, best, bestLength);
    return p + bestLength;
}

void appendFrequency(std::string& out, double ghz, double hzPerUnit) {
    char text[48];
    out.append(text, static_cast<std::size_t>(writeFrequency(text, ghz, hzPerUnit) - text));
}

void requireRisingFrequencies(const std::vector<TouchstonePoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double f = points[i].freq;
        const bool usable = std::isfinite(f) && f >= 0;
        if (usable && (i == 0 || f >= points[i - 1].freq)) continue;
        const std::string where =
            "the frequency " + toShortString(f) + " GHz of point " + std::to_string(i + 1);
        if (!usable) throw Error(where + " is not a frequency a file can hold");
        throw Error(where + " is below that of point " + std::to_string(i) +
                    ": a file holding it could not be read again");
    }
}

std::string withoutOwnLines(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, end - pos);
        if (line.find(kOldOrderMarker) == std::string_view::npos && trim(line) != trim(kOwnCommentLine))
            kept += line;
        pos = end;
    }
    return kept;
}

LocalDateTime LocalDateTime::now() {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const auto micros = duration_cast<microseconds>(t.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0));
    const long long sub = micros - static_cast<long long>(secs) * 1000000;
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    LocalDateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.millisecond = static_cast<int>(sub / 1000);
    d.microsecond = static_cast<int>(sub % 1000);
    return d;
}

std::string dateLineText(const LocalDateTime& t) {
    std::string s = padded(t.year, 4) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day) + " " +
                    twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + "." +
                    padded(t.millisecond, 3);
    if (t.microsecond != 0) s += padded(t.microsecond, 3);
    return s;
}

std::string savedReferenceNote(const RFFile& file) {
    const std::vector<double>& refs = file.referenceImpedances;
    if (refs.empty() || allReferredTo(refs, refs.front())) return {};
    return "values renormalised from " + referenceText(refs) +
           " to 50 ohms (the file states one reference for all ports)";
}

std::pair<std::string, std::string> _buildSnPContent(const RFFile& file, std::string_view circuitDescription,
                                                     const LocalDateTime& when) {
    if (file.s2pData.empty()) throw Error("the data set has no points");
    std::string out(kOwnCommentLine);
    out += "! Date: ";
    out += dateLineText(when);
    out += '\n';
    appendFramed(out, withoutOwnLines(circuitDescription));
    appendFramed(out, withoutOwnLines(file.s2pHeader));
    appendData(out, file.s2pData, file.referenceImpedances);
    const int ports = portCountOf(file.s2pData.front().sParams.size());
    return {std::move(out), numberedExtension(ports)};
}

}  // namespace korvex

#include "convert/sparam_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "rf/number_text.h"
#include "rf/number_token.h"
#include "rf/read_budget.h"
#include "rf/sparam_names.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"

namespace korvex {

std::string_view name(CsvLayout l) {
    return l == CsvLayout::wide ? "wide" : "long";
}

std::string_view name(ValueFormat f) {
    switch (f) {
        case ValueFormat::dbPhase:
            return "dbPhase";
        case ValueFormat::reIm:
            return "reIm";
        case ValueFormat::magPhase:
            return "magPhase";
    }
    return "dbPhase";
}

std::string_view pairLabel(ValueFormat f) {
    switch (f) {
        case ValueFormat::dbPhase:
            return "dB/Phase";
        case ValueFormat::reIm:
            return "Re/Im";
        case ValueFormat::magPhase:
            return "Mag/Phase";
    }
    return "dB/Phase";
}

namespace {

struct Suffixes {
    const char* first;
    const char* second;
};

Suffixes wideSuffixes(ValueFormat f) {
    switch (f) {
        case ValueFormat::dbPhase:
            return {"_dB", "_PhaseDeg"};
        case ValueFormat::reIm:
            return {"_Re", "_Im"};
        case ValueFormat::magPhase:
            return {"_Mag", "_PhaseDeg"};
    }
    return {"_dB", "_PhaseDeg"};
}

const char* longHeaderTail(ValueFormat f) {
    switch (f) {
        case ValueFormat::dbPhase:
            return ",PortFrom,PortTo,dB,PhaseDeg";
        case ValueFormat::reIm:
            return ",PortFrom,PortTo,Re,Im";
        case ValueFormat::magPhase:
            return ",PortFrom,PortTo,Mag,PhaseDeg";
    }
    return ",PortFrom,PortTo,dB,PhaseDeg";
}

std::string freqHeader(FreqUnit unit) {
    std::string s = "Freq(";
    s += _freqLabel(unit);
    s += ')';
    return s;
}

const Complex& valueAt(const TouchstonePoint& p, std::size_t k) {
    static const Complex kZero{};
    return k < p.sParams.size() ? p.sParams[k] : kZero;
}

}  // namespace

std::string _csvHeaderWide(int n, ValueFormat format, FreqUnit unit) {
    std::string s = freqHeader(unit);
    const auto suf = wideSuffixes(format);
    for (int p = 0; p < n * n; ++p) {
        const std::string nm = sParamName(n, static_cast<std::size_t>(p));
        s += ',';
        s += nm;
        s += suf.first;
        s += ',';
        s += nm;
        s += suf.second;
    }
    return s;
}

namespace {

// The two numbers of one value written at `p`, computed as the Touchstone pair is.
char* writePair(char* p, const Complex& z, ValueFormat f) {
    switch (f) {
        case ValueFormat::dbPhase:
            p = writeNumber(p, dbOfMagnitude(z.abs()));
            *p++ = ',';
            return writeNumber(p, angleDeg(z));
        case ValueFormat::reIm:
            p = writeNumber(p, z.re);
            *p++ = ',';
            return writeNumber(p, z.im);
        case ValueFormat::magPhase:
            p = writeNumber(p, z.abs());
            *p++ = ',';
            return writeNumber(p, angleDeg(z));
    }
    return p;
}

char* writeSmallInt(char* p, int v) {
    return std::to_chars(p, p + 12, v).ptr;
}

}  // namespace

namespace {

// The lines of points [first, last) appended to `out`.
void longLines(const RFFile& file, int n, ValueFormat format, FreqUnit unit, std::size_t first,
               std::size_t last, std::string& out) {
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    reserveText(out, out.size() + (last - first) * count * 56);
    // One point's lines are built in a local buffer and appended at once: two million small appends
    // to the string would cost more than the numbers themselves.
    constexpr std::size_t kLineMax = 32 + 1 + 12 + 1 + 12 + 1 + 32 + 1 + 32 + 1;
    std::vector<char> block(count * kLineMax);
    char freqText[48];
    const double hzPerUnit = 1e9 / freqFactor(unit);
    for (std::size_t i = first; i < last; ++i) {
        const auto& pt = file.s2pData[i];
        const auto freqLen =
            static_cast<std::size_t>(writeFrequency(freqText, pt.freq, hzPerUnit) - freqText);
        char* p = block.data();
        for (int j = 1; j <= n; ++j) {
            for (int k = 1; k <= n; ++k) {
                std::memcpy(p, freqText, freqLen);
                p += freqLen;
                *p++ = ',';
                p = writeSmallInt(p, k);
                *p++ = ',';
                p = writeSmallInt(p, j);
                *p++ = ',';
                p = writePair(p, valueAt(pt, static_cast<std::size_t>(valuePosition(n, j, k))), format);
                *p++ = '\n';
            }
        }
        out.append(block.data(), static_cast<std::size_t>(p - block.data()));
    }
}

}  // namespace

namespace {

// The wide lines of points [first, last) appended to `out`.
void wideLines(const RFFile& file, int n, ValueFormat format, FreqUnit unit, std::size_t first,
               std::size_t last, std::string& out) {
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    reserveText(out, out.size() + (last - first) * (24 + count * 44));
    std::vector<char> line(48 + count * (2 * 32 + 2) + 1);
    const double hzPerUnit = 1e9 / freqFactor(unit);
    for (std::size_t i = first; i < last; ++i) {
        const auto& pt = file.s2pData[i];
        char* p = writeFrequency(line.data(), pt.freq, hzPerUnit);
        for (std::size_t k = 0; k < count; ++k) {
            *p++ = ',';
            p = writePair(p, valueAt(pt, k), format);
        }
        *p++ = '\n';
        out.append(line.data(), static_cast<std::size_t>(p - line.data()));
    }
}

using LineWriter = void (*)(const RFFile&, int, ValueFormat, FreqUnit, std::size_t, std::size_t,
                            std::string&);

// The lines of every point after `out`'s header. A large file is written in slices of points on
// several cores; every line depends on its point alone, so the slices joined in order give the
// same text.
std::string allLines(std::string out, const RFFile& file, int n, ValueFormat format, FreqUnit unit,
                     LineWriter write) {
    const std::size_t points = file.s2pData.size();
    const std::size_t values = points * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::size_t slices = values < 200'000 ? 1 : std::min<std::size_t>(cores, points);
    if (slices <= 1) {
        write(file, n, format, unit, 0, points, out);
        return out;
    }
    std::vector<std::string> parts(slices);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < slices; ++t)
        threads.emplace_back([&, t] {
            write(file, n, format, unit, points * t / slices, points * (t + 1) / slices, parts[t]);
        });
    for (auto& th : threads) th.join();
    std::size_t total = out.size();
    for (const auto& part : parts) total += part.size();
    reserveText(out, total);
    for (auto& part : parts) {
        out += part;
        std::string().swap(part);
    }
    return out;
}

// Both layouts are read back as S-parameter CSV, which refuses a value that is not finite.
void requireWritable(const RFFile& file, int n, ValueFormat format) {
    requireFiniteValues(file.s2pData, static_cast<std::size_t>(n) * static_cast<std::size_t>(n),
                        format != ValueFormat::reIm);
}

}  // namespace

std::string _csvWide(const RFFile& file, ValueFormat format, FreqUnit unit) {
    const int n = _portCount(file);
    if (n <= 0) return {};
    requireWritable(file, n, format);
    return allLines(_csvHeaderWide(n, format, unit) + "\n", file, n, format, unit, wideLines);
}

std::string _csvLong(const RFFile& file, ValueFormat format, FreqUnit unit) {
    const int n = _portCount(file);
    if (n <= 0) return {};
    requireWritable(file, n, format);
    std::string header = freqHeader(unit);
    header += longHeaderTail(format);
    header += '\n';
    return allLines(std::move(header), file, n, format, unit, longLines);
}

std::optional<RFFile> _parseCsvToRfFileForPlot(std::string_view text, const std::string& name) {
    // The chart's reader: a CSV sent to the Plot reads as Open CSV reads it.
    return _parseCsvToRfFile(text, name);
}

}  // namespace korvex

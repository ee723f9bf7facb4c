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

std::pair<int, int> sParamPorts(int n, int position) {
    if (n == 2) {
        static constexpr int kI[] = {1, 2, 1, 2};
        static constexpr int kJ[] = {1, 1, 2, 2};
        return {kI[position & 3], kJ[position & 3]};
    }
    return {position / n + 1, position % n + 1};
}

std::string sParamName(int n, int position) {
    const auto [i, j] = sParamPorts(n, position);
    return "S" + std::to_string(i) + std::to_string(j);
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
        const std::string nm = sParamName(n, p);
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

namespace {

enum class Tag { ri, ma, db };

std::optional<long long> parseInteger(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

Complex toValue(Tag tag, std::optional<double> a, std::optional<double> b, double unreadableDb,
                std::string_view cell, std::uint64_t line) {
    switch (tag) {
        case Tag::ri:
            return {a.value_or(0.0), b.value_or(0.0)};
        case Tag::ma: {
            const double rad = b.value_or(0.0) * M_PI / 180.0;
            const double mag = a.value_or(0.0);
            return {mag * std::cos(rad), mag * std::sin(rad)};
        }
        case Tag::db: {
            const double rad = b.value_or(0.0) * M_PI / 180.0;
            const double mag = std::pow(10.0, a.value_or(unreadableDb) / 20.0);
            if (!std::isfinite(mag)) throw Error(overflowingDbCause(line, cell));
            return {mag * std::cos(rad), mag * std::sin(rad)};
        }
    }
    return {};
}

std::string_view tagText(Tag t) {
    return t == Tag::ri ? "RI" : t == Tag::ma ? "MA" : "DB";
}

Tag tagOf(PairFormat f) {
    return f == PairFormat::ri ? Tag::ri : f == PairFormat::ma ? Tag::ma : Tag::db;
}

bool contains(const std::vector<std::string_view>& v, std::string_view x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Where the column a header names stands; `otherwise` where no cell is that name.
std::size_t columnOf(const std::vector<std::string_view>& v, std::string_view x, std::size_t otherwise) {
    const auto at = std::find(v.begin(), v.end(), x);
    return at == v.end() ? otherwise : static_cast<std::size_t>(at - v.begin());
}

// A frequency cell's number as the chart's CSV reader reads it ("inf" and "nan" too, then refused by
// checkCsvFrequency); nothing for a cell that holds no number, whose line is skipped.
std::optional<double> frequencyCell(std::string_view cell) {
    double v = 0;
    if (!parseNumberToken(cell, v)) return std::nullopt;
    return v;
}

// The lines of a text that are not blank, one at a time, cut at "\n": no list of them is built.
class NonBlankLines {
  public:
    explicit NonBlankLines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            const std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++number_;
            if (!trim(line).empty()) return line;
        }
        return std::nullopt;
    }

    // Where the next line starts.
    std::size_t offset() const { return pos_; }
    // The number (from 1) of the line given last, blank lines counted, for refusals.
    std::uint64_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t number_ = 0;
};

std::optional<RFFile> readLong(const std::vector<std::string_view>& header, NonBlankLines& lines,
                               const CsvFrequencyColumn& frequency, const std::string& name,
                               ReadBudget& budget, std::uint64_t lineBound) {
    Tag tag;
    if (contains(header, "Re") && contains(header, "Im"))
        tag = Tag::ri;
    else if (contains(header, "Mag") && contains(header, "PhaseDeg"))
        tag = Tag::ma;
    else if (contains(header, "dB") && contains(header, "PhaseDeg"))
        tag = Tag::db;
    else
        return std::nullopt;
    // The ports and values are taken from the columns their names head: a file whose columns stand
    // in another order than the one written here would otherwise exchange S21 and S12, or the parts
    // of each value, without a word.
    const std::size_t fromCol = columnOf(header, "PortFrom", 1), toCol = columnOf(header, "PortTo", 2);
    const std::size_t firstCol = columnOf(header, tag == Tag::ri ? "Re" : tag == Tag::ma ? "Mag" : "dB", 3);
    const std::size_t secondCol = columnOf(header, tag == Tag::ri ? "Im" : "PhaseDeg", 4);
    const std::size_t freqCol = frequency.column;
    const std::size_t needed =
        std::max({std::size_t{5}, freqCol + 1, fromCol + 1, toCol + 1, firstCol + 1, secondCol + 1});
    const double hzPerUnit = 1e9 / frequency.perGhz();

    std::vector<LongCsvLine> rows;
    budget.reserve(rows, lineBound, ReadBudget::Use::met);
    long long n = 0;
    std::vector<std::string_view> f;
    while (const auto line = lines.next()) {
        splitCsvCells(*line, f, budget);
        if (f.size() < needed) continue;
        const auto freq = frequencyCell(f[freqCol]);
        const auto from = parseInteger(f[fromCol]);
        const auto to = parseInteger(f[toCol]);
        if (!freq || !from || !to) continue;
        // A line of no port pair fills no value: it must not make a point of zeros either.
        if (*from < 1 || *to < 1) continue;
        n = std::max({n, *from, *to});
        if (n > kMaxCsvPorts) continue;
        const std::uint64_t at = lines.number();
        const double ghz = frequencyInGhz(f[freqCol], *freq, hzPerUnit);
        checkCsvFrequency(ghz, f[freqCol], at);
        const auto a = sParameterCsvNumber(f[firstCol], at);
        const auto b = sParameterCsvNumber(f[secondCol], at);
        budget.roomForOneMore(rows, ReadBudget::Use::met);
        rows.push_back({ghz + 0.0, static_cast<std::uint32_t>(rows.size()),
                        static_cast<std::uint8_t>(*to), static_cast<std::uint8_t>(*from),
                        toValue(tag, a, b, -100.0, f[firstCol], at)});
    }
    if (n > kMaxCsvPorts)
        throw Error("the CSV names port " + std::to_string(n) + "; at most " + std::to_string(kMaxCsvPorts) +
                    " ports are read");
    if (rows.empty()) return std::nullopt;
    auto out = longCsvPoints(std::move(rows), static_cast<int>(n), budget);
    RFFile file(name, std::move(out));
    file.s2pHeader = "! Opened from CSV (Long)\n";
    file.format = std::string(tagText(tag));
    return file;
}

std::optional<RFFile> readWide(const std::vector<std::string_view>& header, NonBlankLines& lines,
                               const CsvFrequencyColumn& frequency, const std::string& name,
                               ReadBudget& budget) {
    const std::vector<std::size_t> at = frequencyFirstColumns(header.size(), frequency.column);
    std::vector<std::string_view> ordered;
    for (const std::size_t i : at) ordered.push_back(header[i]);
    const auto columns = wideCsvColumns(ordered);
    if (!columns) return std::nullopt;
    const double hzPerUnit = 1e9 / frequency.perGhz();
    const std::size_t pairs = columns->positions.size();
    const Tag tag = tagOf(columns->format);

    const std::uint64_t heldApart = touchstonePointBytes(pairs) - sizeof(TouchstonePoint);
    std::vector<TouchstonePoint> points;
    std::vector<std::string_view> f;
    while (const auto line = lines.next()) {
        budget.readUpTo(lines.offset());
        splitCsvCells(*line, f, budget);
        if (f.size() < 2 * pairs + 1 || f.size() <= frequency.column) continue;
        const auto freq = frequencyCell(f[at[0]]);
        if (!freq) continue;
        const std::uint64_t lineNo = lines.number();
        const double ghz = frequencyInGhz(f[at[0]], *freq, hzPerUnit);
        checkCsvFrequency(ghz, f[at[0]], lineNo);
        budget.roomForOneMore(points, ReadBudget::Use::built);
        budget.charge(heldApart, ReadBudget::Use::built);
        SParamList values(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::string_view first = f[at[2 * k + 1]];
            values[columns->positions[k]] = toValue(tag, sParameterCsvNumber(first, lineNo),
                                                    sParameterCsvNumber(f[at[2 * k + 2]], lineNo), 0.0, first, lineNo);
        }
        points.emplace_back(ghz, std::move(values));
    }
    if (points.empty()) return std::nullopt;
    RFFile out(name, std::move(points));
    out.s2pHeader = "! Opened from CSV (Wide)\n";
    out.format = std::string(tagText(tag));
    return out;
}

}  // namespace

std::optional<RFFile> _parseCsvToRfFileForPlot(std::string_view text, const std::string& name) {
    NonBlankLines lines(text);
    const auto first = lines.next();
    if (!first) return std::nullopt;
    const std::string_view header = trim(*first);
    ReadBudget budget(name, text.size(), "its points");
    std::vector<std::string_view> cells;
    splitCsvCells(header, cells, budget);
    // The frequency is read in the unit its header states, wherever it stands, as Open CSV reads it.
    const auto frequency = csvFrequencyColumn(cells);
    if (!frequency) return std::nullopt;
    const bool isLong =
        header.find("PortFrom") != std::string_view::npos && header.find("PortTo") != std::string_view::npos;
    return isLong ? readLong(cells, lines, *frequency, name, budget, lineCountBound(text))
                  : readWide(cells, lines, *frequency, name, budget);
}

}  // namespace korvex

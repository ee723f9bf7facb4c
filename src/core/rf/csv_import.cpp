#include "rf/csv_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/number_token.h"
#include "rf/option_line.h"
#include "rf/read_budget.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<std::string> csvFields(std::string_view line, ReadBudget& budget);
std::string quotedHeader(const std::vector<std::string_view>& cells);

Complex toValue(PairFormat f, double v, double w, std::string_view cell, std::uint64_t line) {
    switch (f) {
        case PairFormat::db: {
            const double m = std::pow(10.0, v / 20.0);
            // A finite number of dB can stand for a magnitude no double holds.
            if (!std::isfinite(m)) throw Error(overflowingDbCause(line, cell));
            return Complex::fromPolar(m, w * kPi / 180.0);
        }
        case PairFormat::ma:
            return Complex::fromPolar(v, w * kPi / 180.0);
        case PairFormat::ri:
            break;
    }
    return {v, w};
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view upperB) {
    if (a.size() != upperB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upperB[i]) return false;
    return true;
}

// One non-empty line and its 1-based number in the file, for messages.
struct Line {
    std::string_view text;
    std::size_t number;
};

// The non-empty trimmed lines of a text, one at a time, a leading byte order mark skipped; lines end
// at LF, CRLF or a lone CR. No list of them is built: for a text of short lines such a list takes
// several times the text.
class ContentLines {
  public:
    explicit ContentLines(std::string_view text) : text_(text) {
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
            skipped_ = 3;
        }
    }

    std::optional<Line> next() {
        while (at_ < text_.size()) {
            // The next LF is looked for once and kept: lines cut at lone CRs before it reuse it.
            if (!lfKnown_ || lf_ < at_) {
                const void* lf = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
                lf_ =
                    lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) : text_.size();
                lfKnown_ = true;
            }
            std::size_t end = lf_;
            std::size_t after = lf_ + 1;
            if (const void* cr = std::memchr(text_.data() + at_, '\r', lf_ - at_)) {
                end = static_cast<std::size_t>(static_cast<const char*>(cr) - text_.data());
                after = end + 1 == lf_ && lf_ < text_.size() ? lf_ + 1 : end + 1;
            }
            ++number_;
            const std::string_view line = trim(text_.substr(at_, end - at_));
            at_ = after;
            if (!line.empty()) return Line{line, number_};
        }
        return std::nullopt;
    }

    // Where the next line starts, counted in the text given (its byte order mark included).
    std::size_t offset() const { return at_ + skipped_; }

  private:
    std::string_view text_;
    std::size_t skipped_ = 0;
    std::size_t at_ = 0;
    std::size_t lf_ = 0;
    bool lfKnown_ = false;
    std::size_t number_ = 0;
};

std::optional<double> numberCell(std::string_view cell) {
    double v = 0;
    if (!parseNumberToken(cell, v)) return std::nullopt;
    return v;
}

// A value cell: a number, or an error for its line; a silent 0 would pass for a measured value.
double valueCell(std::string_view cell, const Line& line) {
    if (const auto v = sParameterCsvNumber(cell, line.number)) return *v;
    throw Error(notANumberCause(line.number, cell));
}

// The unit a header cell states when it names a frequency ("" for none); nothing for a cell that
// names no frequency.
std::optional<std::string_view> frequencyCellUnit(std::string_view cell) {
    std::size_t i = 0;
    while (i < cell.size() && isLetter(cell[i])) ++i;
    const std::string name = toUpper(cell.substr(0, i));
    if (name != "F" && name.find("FREQ") == std::string::npos) return std::nullopt;
    if (i < cell.size() && cell[i] == '.') ++i;
    const std::size_t nameEnd = i;
    while (i < cell.size() && isBlank(cell[i])) ++i;
    const std::string_view rest = cell.substr(i);
    if (rest.empty()) return std::string_view{};
    const auto enclosed = [&](char open, char close) -> std::optional<std::string_view> {
        if (rest.front() != open || rest.back() != close || rest.size() < 2) return std::nullopt;
        return trim(rest.substr(1, rest.size() - 2));
    };
    if (const auto u = enclosed('(', ')')) return u;
    if (const auto u = enclosed('[', ']')) return u;
    if (rest.front() == '/') return trim(rest.substr(1));
    // "Frequency GHz": the unit after a blank, one word.
    if (i > nameEnd && std::all_of(rest.begin(), rest.end(), isLetter)) return rest;
    return std::nullopt;
}

// A port cell: the port number for a whole number above zero, 0 for anything else (the line is
// skipped). Numbers past the port limit are held at one above it.
int portNumber(std::string_view cell) {
    if (cell.starts_with('+')) cell.remove_prefix(1);
    if (cell.empty()) return 0;
    int v = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return 0;
        v = std::min(v * 10 + (c - '0'), kMaxCsvPorts + 1);
    }
    return v;
}

int findColumn(const std::vector<std::string_view>& cells, std::string_view upperName) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (equalsNoCase(cells[i], upperName)) return static_cast<int>(i);
    return -1;
}

bool isLongHeader(const std::vector<std::string_view>& header) {
    return header.size() >= 5 && findColumn(header, "PORTFROM") >= 0 && findColumn(header, "PORTTO") >= 0;
}

RFFile makeSParamFile(const std::string& name, std::vector<TouchstonePoint> points, const char* header,
                      PairFormat format) {
    RFFile file(name, std::move(points));
    file.isVisible = true;
    file.s2pHeader = header;
    file.format = pairFormatName(format);
    file.isSpreadsheet = false;
    return file;
}

std::optional<RFFile> parseLong(std::string_view text, ContentLines& lines,
                                const std::vector<std::string_view>& header, const std::string& name,
                                ReadBudget& budget) {
    const int fromCol = findColumn(header, "PORTFROM");
    const int toCol = findColumn(header, "PORTTO");

    PairFormat format = PairFormat::ri;
    int firstCol = -1;
    int secondCol = -1;
    const int dbCol = findColumn(header, "DB");
    const int phaseCol = findColumn(header, "PHASEDEG");
    const int reCol = findColumn(header, "RE");
    const int imCol = findColumn(header, "IM");
    int magCol = findColumn(header, "MAG");
    if (magCol < 0) magCol = findColumn(header, "MAGNITUDE");
    if (dbCol >= 0 && phaseCol >= 0) {
        format = PairFormat::db;
        firstCol = dbCol;
        secondCol = phaseCol;
    } else if (reCol >= 0 && imCol >= 0) {
        firstCol = reCol;
        secondCol = imCol;
    } else if (magCol >= 0 && phaseCol >= 0) {
        format = PairFormat::ma;
        firstCol = magCol;
        secondCol = phaseCol;
    } else {
        firstCol = static_cast<int>(header.size()) - 2;
        secondCol = static_cast<int>(header.size()) - 1;
    }
    // The frequency stands where its header names it; a header naming none has it first, unless
    // another named column stands there: its values would pass for frequencies.
    const auto frequency = csvFrequencyColumn(header);
    const std::size_t freqCol = frequency ? frequency->column : 0;
    if (!frequency)
        for (const int named : {fromCol, toCol, firstCol, secondCol})
            if (named == 0)
                throw Error("the CSV header " + quotedHeader(header) +
                            " names no frequency column (such as \"Freq(GHz)\")");
    const double hzPerUnit = 1e9 / (frequency ? frequency->perGhz() : 1.0);
    const auto needed =
        std::max(static_cast<std::size_t>(std::max({fromCol, toCol, secondCol})) + 1, freqCol + 1);

    std::vector<LongCsvLine> entries;
    int n = 0;

    // A data line gives one entry at most: room for them all is taken, and charged, at once.
    budget.reserve(entries, lineCountBound(text), ReadBudget::Use::met);
    std::vector<std::string_view> cells;
    while (const auto line = lines.next()) {
        splitCsvCells(line->text, cells, budget);
        if (cells.size() < needed) continue;
        const auto freq = numberCell(cells[freqCol]);
        if (!freq) continue;
        const int from = portNumber(cells[static_cast<std::size_t>(fromCol)]);
        const int to = portNumber(cells[static_cast<std::size_t>(toCol)]);
        if (from <= 0 || to <= 0) continue;
        if (from > kMaxCsvPorts || to > kMaxCsvPorts)
            throw Error("CSV names a port above " + std::to_string(kMaxCsvPorts));
        if (static_cast<std::size_t>(firstCol) >= cells.size())
            throw Error("A CSV data line has no \"" +
                        std::string(header[static_cast<std::size_t>(firstCol)]) + "\" value");

        const double v = valueCell(cells[static_cast<std::size_t>(firstCol)], *line);
        const double w = valueCell(cells[static_cast<std::size_t>(secondCol)], *line);
        const double ghz = frequencyInGhz(cells[freqCol], *freq, hzPerUnit);
        checkCsvFrequency(ghz, cells[freqCol], line->number);
        budget.roomForOneMore(entries, ReadBudget::Use::met);
        n = std::max({n, from, to});
        // "1" and "1.0" are one frequency: lines are grouped by the value they name, not by their text.
        entries.push_back({ghz + 0.0, static_cast<std::uint32_t>(entries.size()),
                           static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from),
                           toValue(format, v, w, cells[static_cast<std::size_t>(firstCol)], line->number)});
    }
    if (entries.empty()) return std::nullopt;
    auto points = longCsvPoints(std::move(entries), n, budget);
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Long)\n", format);
}

std::optional<RFFile> parseWide(ContentLines& lines, const std::vector<std::string_view>& header,
                                const std::string& name, ReadBudget& budget) {
    const auto frequency = csvFrequencyColumn(header);
    if (!frequency) return std::nullopt;
    const std::vector<std::size_t> at = frequencyFirstColumns(header.size(), frequency->column);
    std::vector<std::string_view> ordered;
    for (const std::size_t i : at) ordered.push_back(header[i]);
    const auto columns = wideCsvColumns(ordered);
    if (!columns) return std::nullopt;
    const std::size_t pairs = columns->positions.size();
    const double hzPerUnit = 1e9 / frequency->perGhz();

    const std::uint64_t heldApart = touchstonePointBytes(pairs) - sizeof(TouchstonePoint);
    std::vector<TouchstonePoint> points;
    std::vector<std::string_view> cells;
    while (const auto line = lines.next()) {
        budget.readUpTo(lines.offset());
        splitCsvCells(line->text, cells, budget);
        if (cells.size() < header.size()) continue;
        const std::string_view freqCell = cells[at[0]];
        const auto freq = numberCell(freqCell);
        if (!freq) continue;
        TouchstonePoint p;
        p.freq = frequencyInGhz(freqCell, *freq, hzPerUnit);
        checkCsvFrequency(p.freq, freqCell, line->number);
        // Points follow the lines, so a frequency below the one before would be drawn and
        // interpolated out of place.
        if (!points.empty() && p.freq < points.back().freq)
            throw Error("line " + std::to_string(line->number) + ": the frequency \"" +
                        std::string(freqCell) + "\" is below the one before it");
        budget.roomForOneMore(points, ReadBudget::Use::built);
        budget.charge(heldApart, ReadBudget::Use::built);
        p.sParams.resize(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::string_view first = cells[at[2 * k + 1]];
            const double v = valueCell(first, *line);
            const double w = valueCell(cells[at[2 * k + 2]], *line);
            p.sParams[columns->positions[k]] = toValue(columns->format, v, w, first, line->number);
        }
        points.push_back(std::move(p));
    }
    if (points.empty()) return std::nullopt;
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Wide)\n", columns->format);
}

// "S<digits>_<suffix>" in any letter case: the digits, and the suffix in upper case.
struct SParamCell {
    std::string_view digits;
    std::string suffix;
};

std::optional<SParamCell> sParamCell(std::string_view cell) {
    if (cell.empty() || upper(cell[0]) != 'S') return std::nullopt;
    std::size_t i = 1;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
    if (i == 1 || i >= cell.size() || cell[i] != '_') return std::nullopt;
    return SParamCell{cell.substr(1, i - 1), toUpper(cell.substr(i + 1))};
}

std::optional<PairFormat> pairFormatOf(std::string_view first, std::string_view second) {
    const bool phase = second.starts_with("PHASE");
    if (first == "DB" && phase) return PairFormat::db;
    if (first == "RE" && second == "IM") return PairFormat::ri;
    if ((first == "MAG" || first == "MAGNITUDE") && phase) return PairFormat::ma;
    return std::nullopt;
}

// The S(i,j) of n ports that the digits of a name can stand for (the numbers are written without a
// separator), in the order of their positions.
std::vector<std::pair<int, int>> portsNamed(std::string_view digits, int n) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t cut = 1; cut < digits.size(); ++cut) {
        const std::string_view a = digits.substr(0, cut), b = digits.substr(cut);
        if (a.size() > 2 || b.size() > 2 || a.front() == '0' || b.front() == '0') continue;
        const int i = std::stoi(std::string(a)), j = std::stoi(std::string(b));
        if (i <= n && j <= n) out.emplace_back(i, j);
    }
    std::sort(out.begin(), out.end(), [n](const auto& x, const auto& y) {
        return valuePosition(n, x.first, x.second) < valuePosition(n, y.first, y.second);
    });
    return out;
}

// The header as a refusal quotes it: a header of thousands of columns is cut short.
std::string quotedHeader(const std::vector<std::string_view>& cells) {
    constexpr std::size_t kShown = 160;
    std::string text;
    for (std::size_t k = 0; k < cells.size() && text.size() <= kShown; ++k) {
        if (k) text += ',';
        text += cells[k];
    }
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return "\"" + text + "\"";
}

}  // namespace

std::optional<double> sParameterCsvNumber(std::string_view cell, std::uint64_t line) {
    double v = 0;
    if (!parseNumberToken(cell, v)) return std::nullopt;
    // "nan" or "inf" in place of a value stands for nothing measured: drawn, it would dive to the
    // floor of the dB chart or leave a gap, and pass on into every output made from the set.
    if (!std::isfinite(v)) throw Error(notANumberCause(line, cell));
    return v;
}

void checkCsvFrequency(double ghz, std::string_view cell, std::uint64_t line) {
    if (!std::isfinite(ghz))
        throw Error("line " + std::to_string(line) + ": the frequency \"" + std::string(cell) +
                    "\" is not a finite number");
    if (ghz < 0)
        throw Error("line " + std::to_string(line) + ": the frequency \"" + std::string(cell) +
                    "\" is negative");
}

double CsvFrequencyColumn::perGhz() const {
    const std::string u = toUpper(unit);
    if (u.empty() || u == "GHZ") return 1.0;
    if (u == "MHZ") return 1e3;
    if (u == "KHZ") return 1e6;
    if (u == "HZ") return 1e9;
    throw Error("the CSV frequency column \"" + std::string(cell) + "\" is in \"" + std::string(unit) +
                "\", not in Hz, kHz, MHz or GHz");
}

std::optional<CsvFrequencyColumn> csvFrequencyColumn(const std::vector<std::string_view>& header) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (const auto unit = frequencyCellUnit(header[i])) return CsvFrequencyColumn{i, header[i], *unit};
    return std::nullopt;
}

std::vector<std::size_t> frequencyFirstColumns(std::size_t cells, std::size_t frequencyColumn) {
    std::vector<std::size_t> at{frequencyColumn};
    for (std::size_t i = 0; i < cells; ++i)
        if (i != frequencyColumn) at.push_back(i);
    return at;
}

int valuePosition(int n, int i, int j) {
    if (n == 2) return (j - 1) * 2 + (i - 1);
    return (i - 1) * n + (j - 1);
}

std::vector<TouchstonePoint> longCsvPoints(std::vector<LongCsvLine> lines, int ports, ReadBudget& budget) {
    // Taken frequency by frequency, in the order of the lines within each.
    std::sort(lines.begin(), lines.end(), [](const LongCsvLine& a, const LongCsvLine& b) {
        return a.freq < b.freq || (a.freq == b.freq && a.order < b.order);
    });
    const auto size = static_cast<std::size_t>(ports) * static_cast<std::size_t>(ports);
    // The line (from f, to t) carries S(t, f).
    const auto positionOf = [ports](const LongCsvLine& l) {
        return static_cast<std::size_t>(valuePosition(ports, l.to, l.from));
    };
    // Each line's `order` becomes its pass over its frequency: how many lines of the same frequency
    // and port pair came before it.
    std::vector<std::uint32_t> seen(size, 0);
    std::vector<std::uint64_t> rowsOfPass;
    std::uint64_t pointCount = 0;
    std::uint64_t fullest = 0;
    const auto runEnd = [&](std::size_t i) {
        std::size_t j = i;
        while (j < lines.size() && lines[j].freq == lines[i].freq) ++j;
        return j;
    };
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t j = runEnd(i);
        for (std::size_t k = i; k < j; ++k) {
            LongCsvLine& l = lines[k];
            l.order = seen[positionOf(l)]++;
            if (l.order == rowsOfPass.size()) {
                budget.roomForOneMore(rowsOfPass, ReadBudget::Use::met);
                rowsOfPass.push_back(0);
            }
            ++rowsOfPass[l.order];
        }
        for (std::size_t k = i; k < j; ++k) seen[positionOf(lines[k])] = 0;
        pointCount += rowsOfPass.size();
        fullest = std::max(fullest, *std::max_element(rowsOfPass.begin(), rowsOfPass.end()));
        rowsOfPass.clear();
        i = j;
    }

    // Every point is padded to n x n values: a port number that no point has the rows to fill
    // would only make a file of a few lines take gigabytes.
    if (size > fullest)
        throw Error("CSV names port " + std::to_string(ports) + ", but no frequency has the " +
                    std::to_string(size) + " lines that " + std::to_string(ports) + " ports need");
    if (const std::uint64_t cost = pointCount * touchstonePointBytes(size); cost > kMaxTouchstoneBuildBytes)
        budget.refuse(pointsCostCause(pointCount, ports, cost));

    std::vector<TouchstonePoint> points;
    points.reserve(static_cast<std::size_t>(pointCount));
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t j = runEnd(i);
        const std::size_t first = points.size();
        for (std::size_t k = i; k < j; ++k) {
            const LongCsvLine& l = lines[k];
            while (points.size() <= first + l.order) points.emplace_back(l.freq, SParamList(size));
            points[first + l.order].sParams[positionOf(l)] = l.value;
        }
        i = j;
    }
    return points;
}

std::optional<WideCsvColumns> wideCsvColumns(const std::vector<std::string_view>& cells) {
    if (std::none_of(cells.begin() + (cells.empty() ? 0 : 1), cells.end(),
                     [](std::string_view c) { return sParamCell(c).has_value(); }))
        return std::nullopt;
    const auto refuse = [&](const std::string& why) {
        throw Error("the CSV header " + quotedHeader(cells) + " " + why);
    };
    if (cells.size() % 2 == 0)
        refuse("does not give each S-parameter two columns: " + std::to_string(cells.size() - 1) +
               " columns follow the frequency");
    const auto pairs = static_cast<std::uint64_t>((cells.size() - 1) / 2);
    // Names of up to kMaxCsvPorts ports, each standing for its own S(i,j), are at most that many.
    if (pairs > static_cast<std::uint64_t>(kMaxCsvPorts) * kMaxCsvPorts)
        refuse("names more than " + std::to_string(kMaxCsvPorts) + " ports");

    std::optional<PairFormat> format;
    // The pairs of each name, in column order.
    std::map<std::string_view, std::vector<std::size_t>> pairsOf;
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::string_view a = cells[2 * k + 1], b = cells[2 * k + 2];
        const auto first = sParamCell(a), second = sParamCell(b);
        if (!first || !second || first->digits != second->digits)
            refuse("pairs \"" + std::string(a) + "\" with \"" + std::string(b) +
                   "\": each S-parameter takes two columns of its own name, as S21_dB,S21_PhaseDeg");
        const auto f = pairFormatOf(first->suffix, second->suffix);
        if (!f)
            refuse("pairs \"" + std::string(a) + "\" with \"" + std::string(b) +
                   "\": not dB and phase, Re and Im, or Mag and phase");
        if (format && *format != *f) refuse("mixes pairs of different kinds of values");
        format = f;
        pairsOf[first->digits].push_back(k);
    }
    // The fewest ports whose S-parameters take each name as often as it is given ("S111" stands for
    // two of eleven ports, S1,11 and S11,1).
    int n = 1;
    for (const auto& [digits, ks] : pairsOf) {
        const auto named = portsNamed(digits, kMaxCsvPorts);
        if (named.empty())
            refuse("names S" + std::string(digits) + ", which is no S-parameter of up to " +
                   std::to_string(kMaxCsvPorts) + " ports");
        if (ks.size() > named.size()) refuse("names S" + std::string(digits) + " more than once");
        std::vector<int> reach;
        for (const auto& [i, j] : named) reach.push_back(std::max(i, j));
        std::sort(reach.begin(), reach.end());
        n = std::max(n, reach[ks.size() - 1]);
    }
    // Distinct names stand for distinct S(i,j): n*n of them are all of n ports. Fewer are a part of
    // them, as an export of S11 and S21 alone, which holds no network.
    const auto all = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    if (pairs != all) {
        const std::string cause = "names " + std::to_string(pairs) + " of the " + std::to_string(all) +
                                  " S-parameters of a " + std::to_string(n) + "-port";
        throw SomeSParametersNamed("the CSV header " + quotedHeader(cells) + " " + cause, cause);
    }

    WideCsvColumns out;
    out.ports = n;
    out.positions.resize(pairs);
    for (const auto& [digits, ks] : pairsOf) {
        const auto named = portsNamed(digits, n);
        for (std::size_t m = 0; m < ks.size(); ++m)
            out.positions[ks[m]] =
                static_cast<std::size_t>(valuePosition(n, named[m].first, named[m].second));
    }
    out.format = *format;
    return out;
}

void splitCsvCells(std::string_view line, std::vector<std::string_view>& cells, ReadBudget& budget) {
    cells.clear();
    // Room for every cell, charged before it is taken: one line of millions of commas would
    // otherwise take gigabytes as cells.
    budget.reserve(cells, static_cast<std::uint64_t>(std::count(line.begin(), line.end(), ',')) + 1,
                   ReadBudget::Use::met);
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = line.find(',', i);
        if (j == std::string_view::npos) {
            cells.push_back(trim(line.substr(i)));
            return;
        }
        cells.push_back(trim(line.substr(i, j - i)));
        i = j + 1;
    }
}

std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseCsvToRfFile(*decoded, name);
    ContentLines lines(text);
    const auto first = lines.next();
    if (!first) return std::nullopt;
    ReadBudget budget(name, text.size(), "its points");
    std::vector<std::string_view> header;
    splitCsvCells(first->text, header, budget);
    if (isLongHeader(header)) return parseLong(text, lines, header, name, budget);
    return parseWide(lines, header, name, budget);
}

std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseSpreadSheetCsvToRfFile(*decoded, name);
    std::uint64_t count = 0;
    for (ContentLines lines(text); lines.next();) ++count;
    if (count < 2) return std::nullopt;
    // Every line makes a row of one field at least: a text of many short lines is refused before a
    // row is built. What a row holds beyond that is charged before it is built.
    ReadBudget budget(name, text.size(), "its table");
    using Row = std::vector<std::string>;
    budget.charge(count * (sizeof(Row) + sizeof(std::string)), ReadBudget::Use::built);
    ContentLines lines(text);
    RFFile file;
    file.name = name;
    file.isVisible = true;
    file.s2pHeader = "! Opened from Spreadsheet CSV\n";
    file.isSpreadsheet = true;
    file.tableHeaders = csvFields(lines.next()->text, budget);
    std::vector<Row> rows;
    rows.reserve(count - 1);
    while (const auto line = lines.next()) {
        budget.readUpTo(lines.offset());
        rows.push_back(csvFields(line->text, budget));
    }
    file.tableRows = std::move(rows);
    return file;
}

namespace {

// Why a text read as a table is not S-parameters, when its header names S-parameters, ports or a
// frequency; empty for a header that names none of them, a table of something else.
std::string asTableReason(std::string_view text, const std::string& name) {
    ContentLines lines(text);
    const auto first = lines.next();
    if (!first) return {};
    ReadBudget budget(name, text.size(), "its header");
    std::vector<std::string_view> header;
    splitCsvCells(first->text, header, budget);
    if (isLongHeader(header))
        return "none of its lines holds a frequency, two port numbers and the values its header names";
    const bool namesSParameters = std::any_of(header.begin(), header.end(),
                                              [](std::string_view c) { return sParamCell(c).has_value(); });
    const auto frequency = csvFrequencyColumn(header);
    if (namesSParameters && !frequency)
        return "its header names S-parameters but no frequency column (such as \"Freq(GHz)\")";
    if (namesSParameters)
        return "none of its lines holds a frequency and a number in each of its " + std::to_string(header.size()) +
               " columns";
    if (frequency) return "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")";
    return {};
}

}  // namespace

CsvFileRead readCsvFile(const std::string& path) {
    std::string bytes = GatedFile(path, FileKind::text).readAll();
    std::string decoded;
    const std::string_view text = textOfFileBytes(bytes, decoded);
    // The bytes are not needed once they were decoded to another text.
    if (!decoded.empty()) std::string().swap(bytes);
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CsvFileRead out;
    std::optional<RFFile> set;
    std::optional<SomeSParametersNamed> some;
    try {
        set = _parseCsvToRfFile(text, name);
    } catch (const SomeSParametersNamed& e) {
        // A part of a network's S-parameters is shown as the table it is, saying why.
        some = e;
    }
    if (!set || set->s2pData.empty()) set = _parseSpreadSheetCsvToRfFile(text, name);
    if (!set && some) throw *some;
    if (!set)
        throw Error(name +
                    " holds no S-parameter columns and fewer than two lines: a table needs a header "
                    "line and a row");
    if (some)
        out.asTableBecause = "its header " + some->cause;
    else if (set->isSpreadsheet)
        out.asTableBecause = asTableReason(text, name);
    out.set = std::move(*set);
    return out;
}

namespace {

// Quote-aware split of one line into trimmed fields: commas inside double quotes stay in the field,
// and a doubled quote inside quotes stands for one quote character. What the fields take is charged
// to `budget` before they are made.
std::vector<std::string> csvFields(std::string_view line, ReadBudget& budget) {
    std::vector<std::string> fields;
    {
        // The fields beyond the first that the row is charged with already, before they are made.
        std::uint64_t commas = 0;
        bool quoted = false;
        for (const char c : line) {
            if (c == '"') quoted = !quoted;
            commas += !quoted && c == ',';
        }
        budget.charge(commas * sizeof(std::string), ReadBudget::Use::built);
        fields.reserve(static_cast<std::size_t>(commas) + 1);
    }
    // A field longer than a string holds in itself takes its characters apart: they are charged
    // before it is made, from where the field ends (the first comma outside quotes).
    const auto chargeField = [&](std::size_t start) {
        bool inQuotes = false;
        std::size_t end = start;
        for (; end < line.size() && (inQuotes || line[end] != ','); ++end) inQuotes ^= line[end] == '"';
        if (end - start > std::string().capacity()) budget.charge(end - start + 1, ReadBudget::Use::built);
    };
    std::string field;
    const auto store = [&] {
        fields.emplace_back(trim(field));
        field.clear();
    };
    bool quoted = false;
    bool fieldStarts = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (fieldStarts) chargeField(i);
        fieldStarts = false;
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            store();
            fieldStarts = true;
        } else {
            field += c;
        }
    }
    store();
    return fields;
}

}  // namespace

}  // namespace korvex

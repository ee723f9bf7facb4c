#include "rf/csv_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/number_token.h"
#include "rf/read_budget.h"
#include "rf/text_bytes.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;

// What the index of one frequency of the long layout takes besides its list entries: a node of the
// hash map (the key, the value, the link and the allocator's header) and its bucket.
constexpr std::uint64_t kGroupIndexBytes = 48;

enum class ValueFormat { DB, MA, RI };

const char* formatTag(ValueFormat f) {
    switch (f) {
        case ValueFormat::DB:
            return "DB";
        case ValueFormat::MA:
            return "MA";
        case ValueFormat::RI:
            break;
    }
    return "RI";
}

Complex toValue(ValueFormat f, double v, double w) {
    switch (f) {
        case ValueFormat::DB:
            return Complex::fromPolar(std::pow(10.0, v / 20.0), w * kPi / 180.0);
        case ValueFormat::MA:
            return Complex::fromPolar(v, w * kPi / 180.0);
        case ValueFormat::RI:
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
        if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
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

  private:
    std::string_view text_;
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
    double v = 0;
    if (!parseNumberToken(cell, v))
        throw Error("line " + std::to_string(line.number) + ": \"" + std::string(cell) +
                    "\" is not a number");
    return v;
}

// A frequency that a sweep can hold: finite and not negative.
void checkFrequency(double ghz, std::string_view cell, const Line& line) {
    if (!std::isfinite(ghz))
        throw Error("line " + std::to_string(line.number) + ": the frequency \"" + std::string(cell) +
                    "\" is not a finite number");
    if (ghz < 0)
        throw Error("line " + std::to_string(line.number) + ": the frequency \"" + std::string(cell) +
                    "\" is negative");
}

// Cells cut at every comma and trimmed; quotes have no meaning here.
void splitCells(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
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

// The letters of "FREQ ( <letters> )" in the first header cell, upper-cased; "GHZ" without them.
std::string frequencyUnit(std::string_view firstCell) {
    const std::string cell = toUpper(firstCell);
    for (std::size_t at = cell.find("FREQ"); at != std::string::npos; at = cell.find("FREQ", at + 1)) {
        std::size_t i = at + 4;
        while (i < cell.size() && isBlank(cell[i])) ++i;
        if (i >= cell.size() || cell[i] != '(') continue;
        ++i;
        while (i < cell.size() && isBlank(cell[i])) ++i;
        const std::size_t start = i;
        while (i < cell.size() && isLetter(cell[i])) ++i;
        const std::size_t end = i;
        if (end == start) continue;
        while (i < cell.size() && isBlank(cell[i])) ++i;
        if (i < cell.size() && cell[i] == ')') return cell.substr(start, end - start);
    }
    return "GHZ";
}

double toGHz(double value, std::string_view unitUpper) {
    if (unitUpper.find("GHZ") != std::string_view::npos) return value;
    if (unitUpper.find("MHZ") != std::string_view::npos) return value / 1000.0;
    if (unitUpper.find("KHZ") != std::string_view::npos) return value / 1e6;
    if (unitUpper.find("HZ") != std::string_view::npos) return value / 1e9;
    return value;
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

bool isWideHeader(const std::vector<std::string_view>& header) {
    return header.size() >= 3 && header.size() % 2 == 1 && toUpper(header[0]).starts_with("FREQ(");
}

// Lossless square root of a pair count, or -1 when it is not a square.
long long exactSquareRoot(std::uint64_t pairs) {
    auto n = static_cast<long long>(std::llround(std::sqrt(static_cast<double>(pairs))));
    while (n > 0 && static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) > pairs) --n;
    while (static_cast<std::uint64_t>(n + 1) * static_cast<std::uint64_t>(n + 1) <= pairs) ++n;
    return static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) == pairs ? n : -1;
}

RFFile makeSParamFile(const std::string& name, std::vector<TouchstonePoint> points, const char* header,
                      ValueFormat format) {
    RFFile file(name, std::move(points));
    file.isVisible = true;
    file.s2pHeader = header;
    file.format = formatTag(format);
    file.isSpreadsheet = false;
    return file;
}

std::optional<RFFile> parseLong(std::string_view text, ContentLines& lines,
                                const std::vector<std::string_view>& header, const std::string& name) {
    const std::string unit = frequencyUnit(header[0]);
    const int fromCol = findColumn(header, "PORTFROM");
    const int toCol = findColumn(header, "PORTTO");

    ValueFormat format = ValueFormat::RI;
    int firstCol = -1;
    int secondCol = -1;
    const int dbCol = findColumn(header, "DB");
    const int phaseCol = findColumn(header, "PHASEDEG");
    const int reCol = findColumn(header, "RE");
    const int imCol = findColumn(header, "IM");
    int magCol = findColumn(header, "MAG");
    if (magCol < 0) magCol = findColumn(header, "MAGNITUDE");
    if (dbCol >= 0 && phaseCol >= 0) {
        format = ValueFormat::DB;
        firstCol = dbCol;
        secondCol = phaseCol;
    } else if (reCol >= 0 && imCol >= 0) {
        firstCol = reCol;
        secondCol = imCol;
    } else if (magCol >= 0 && phaseCol >= 0) {
        format = ValueFormat::MA;
        firstCol = magCol;
        secondCol = phaseCol;
    } else {
        firstCol = static_cast<int>(header.size()) - 2;
        secondCol = static_cast<int>(header.size()) - 1;
    }
    const auto needed = static_cast<std::size_t>(std::max({fromCol, toCol, secondCol})) + 1;

    struct Entry {
        std::uint32_t group;
        std::uint8_t to;
        std::uint8_t from;
        Complex value;
    };
    std::vector<Entry> entries;
    std::vector<double> groupFreq;
    std::vector<std::uint64_t> groupRows;
    // "1" and "1.0" are one frequency: lines are grouped by the value they name, not by their text.
    std::unordered_map<double, std::uint32_t> groupOf;
    int n = 0;

    ReadBudget budget(name, text.size(), "its points");
    // A data line gives one entry at most: room for them all is taken, and charged, at once.
    budget.reserve(entries, lineCountBound(text), ReadBudget::Use::met);
    std::vector<std::string_view> cells;
    while (const auto line = lines.next()) {
        splitCells(line->text, cells);
        if (cells.size() < needed) continue;
        const auto freq = numberCell(cells[0]);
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
        const double ghz = toGHz(*freq, unit);
        checkFrequency(ghz, cells[0], *line);
        budget.roomForOneMore(entries, ReadBudget::Use::met);
        const auto [it, added] = groupOf.try_emplace(ghz + 0.0, static_cast<std::uint32_t>(groupFreq.size()));
        if (added) {
            budget.charge(kGroupIndexBytes, ReadBudget::Use::met);
            budget.roomForOneMore(groupFreq, ReadBudget::Use::met);
            budget.roomForOneMore(groupRows, ReadBudget::Use::met);
            groupFreq.push_back(ghz);
            groupRows.push_back(0);
        }
        ++groupRows[it->second];
        n = std::max({n, from, to});
        entries.push_back({it->second, static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from),
                           toValue(format, v, w)});
    }
    if (entries.empty()) return std::nullopt;

    // Every point is padded to n x n values: a port number that no frequency has the rows to fill
    // would only make a file of a few lines take gigabytes.
    const auto size = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    const std::uint64_t fullest = *std::max_element(groupRows.begin(), groupRows.end());
    if (size > fullest)
        throw Error("CSV names port " + std::to_string(n) + ", but no frequency has the " +
                    std::to_string(size) + " lines that " + std::to_string(n) + " ports need");
    if (const std::uint64_t cost = groupFreq.size() * touchstonePointBytes(size);
        cost > kMaxTouchstoneBuildBytes)
        budget.refuse(pointsCostCause(groupFreq.size(), n, cost));

    std::vector<TouchstonePoint> points(groupFreq.size());
    for (std::size_t g = 0; g < points.size(); ++g) {
        points[g].freq = groupFreq[g];
        points[g].sParams.assign(size, Complex{});
    }
    for (const auto& e : entries) {
        // A two-port is held as S11, S21, S12, S22; the line (from f, to t) carries S(t, f).
        const std::size_t at =
            n == 2 ? static_cast<std::size_t>((e.from - 1) * 2 + (e.to - 1))
                   : static_cast<std::size_t>(e.to - 1) * static_cast<std::size_t>(n) + (e.from - 1);
        points[e.group].sParams[at] = e.value;
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const TouchstonePoint& a, const TouchstonePoint& b) { return a.freq < b.freq; });
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Long)\n", format);
}

std::optional<RFFile> parseWide(ContentLines& lines, std::string_view headerLine,
                                const std::vector<std::string_view>& header, const std::string& name,
                                std::uint64_t textBytes) {
    const auto pairs = static_cast<std::uint64_t>((header.size() - 1) / 2);
    const long long n = exactSquareRoot(pairs);
    if (n < 0) return std::nullopt;
    if (n > kMaxCsvPorts) throw Error("CSV has more than " + std::to_string(kMaxCsvPorts) + " ports");

    const std::string unit = frequencyUnit(header[0]);
    const std::string headerUpper = toUpper(headerLine);
    const auto has = [&](const char* s) { return headerUpper.find(s) != std::string::npos; };
    ValueFormat format = ValueFormat::RI;
    if (has("_DB") && has("PHASE"))
        format = ValueFormat::DB;
    else if (has("_RE") && has("_IM"))
        format = ValueFormat::RI;
    else if (has("_MAG") && has("PHASE"))
        format = ValueFormat::MA;

    ReadBudget budget(name, textBytes, "its points");
    const std::uint64_t heldApart = touchstonePointBytes(pairs) - sizeof(TouchstonePoint);
    std::vector<TouchstonePoint> points;
    std::vector<std::string_view> cells;
    while (const auto line = lines.next()) {
        splitCells(line->text, cells);
        if (cells.size() < header.size()) continue;
        const auto freq = numberCell(cells[0]);
        if (!freq) continue;
        TouchstonePoint p;
        p.freq = toGHz(*freq, unit);
        checkFrequency(p.freq, cells[0], *line);
        // Points follow the lines, so a frequency below the one before would be drawn and
        // interpolated out of place.
        if (!points.empty() && p.freq < points.back().freq)
            throw Error("line " + std::to_string(line->number) + ": the frequency \"" +
                        std::string(cells[0]) + "\" is below the one before it");
        budget.roomForOneMore(points, ReadBudget::Use::built);
        budget.charge(heldApart, ReadBudget::Use::built);
        p.sParams.resize(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            const double v = valueCell(cells[2 * k + 1], *line);
            const double w = valueCell(cells[2 * k + 2], *line);
            p.sParams[k] = toValue(format, v, w);
        }
        points.push_back(std::move(p));
    }
    if (points.empty()) return std::nullopt;
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Wide)\n", format);
}

}  // namespace

std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseCsvToRfFile(*decoded, name);
    ContentLines lines(text);
    const auto first = lines.next();
    if (!first) return std::nullopt;
    std::vector<std::string_view> header;
    splitCells(first->text, header);
    if (isLongHeader(header)) return parseLong(text, lines, header, name);
    if (isWideHeader(header)) return parseWide(lines, first->text, header, name, text.size());
    return std::nullopt;
}

std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseSpreadSheetCsvToRfFile(*decoded, name);
    std::uint64_t count = 0;
    for (ContentLines lines(text); lines.next();) ++count;
    if (count < 2) return std::nullopt;
    // Every line makes a row of one field at least: a text of many short lines is refused before a
    // row is built. What a row holds beyond that is charged as it is read.
    ReadBudget budget(name, text.size(), "its table");
    using Row = std::vector<std::string>;
    budget.charge(count * (sizeof(Row) + sizeof(std::string)), ReadBudget::Use::built);
    const auto chargeBeyondOneField = [&](const Row& fields) {
        std::uint64_t bytes = (fields.capacity() - 1) * sizeof(std::string);
        for (const std::string& f : fields)
            if (f.capacity() > std::string().capacity()) bytes += f.capacity() + 1;
        budget.charge(bytes, ReadBudget::Use::built);
    };
    ContentLines lines(text);
    RFFile file;
    file.name = name;
    file.isVisible = true;
    file.s2pHeader = "! Opened from Spreadsheet CSV\n";
    file.isSpreadsheet = true;
    file.tableHeaders = _parseCsvLine(lines.next()->text);
    chargeBeyondOneField(*file.tableHeaders);
    std::vector<Row> rows;
    rows.reserve(count - 1);
    while (const auto line = lines.next()) {
        rows.push_back(_parseCsvLine(line->text));
        chargeBeyondOneField(rows.back());
    }
    file.tableRows = std::move(rows);
    return file;
}

std::optional<RFFile> readCsvFile(const std::string& path) {
    std::string bytes = GatedFile(path, FileKind::text).readAll();
    std::string decoded;
    const std::string_view text = textOfFileBytes(bytes, decoded);
    // The bytes are not needed once they were decoded to another text.
    if (!decoded.empty()) std::string().swap(bytes);
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto set = _parseCsvToRfFile(text, name);
    if (!set || set->s2pData.empty()) set = _parseSpreadSheetCsvToRfFile(text, name);
    return set;
}

std::vector<std::string> _parseCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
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
            fields.emplace_back(trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.emplace_back(trim(field));
    return fields;
}

}  // namespace korvex

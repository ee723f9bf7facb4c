#include "rf/csv_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <tuple>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/number_token.h"
#include "rf/option_line.h"
#include "rf/read_budget.h"
#include "rf/sparam_names.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;

std::string quotedHeader(const std::vector<std::string_view>& cells);
std::size_t digitsFrom(std::string_view s, std::size_t i);
std::string boundedCell(std::string_view cell);
std::string quotedCell(std::string_view cell);
std::optional<double> numberCell(std::string_view cell);
bool holdsNoValue(std::string_view cell);

// Each cell of a line as written, its quotes kept: cut at every `separator` outside double quotes. The
// one rule by which every reader cuts a line; a quote turns quoting on or off, two inside quotes (one
// written quote) turning it off and on again. Cut without a list of them, as the shape of a million rows
// is judged from every row.
template <class Each>
void eachWrittenCell(std::string_view line, char separator, Each each) {
    std::size_t start = 0;
    if (line.find('"') == std::string_view::npos) {
        for (std::size_t at; (at = line.find(separator, start)) != std::string_view::npos; start = at + 1)
            each(line.substr(start, at - start));
    } else {
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            quoted ^= line[i] == '"';
            if (line[i] == separator && !quoted) {
                each(line.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    each(line.substr(start));
}

// The separators of a line that cut it into cells: those outside quotes.
std::uint64_t cellSeparators(std::string_view line, char separator) {
    if (line.find('"') == std::string_view::npos)
        return static_cast<std::uint64_t>(std::count(line.begin(), line.end(), separator));
    std::uint64_t cells = 0;
    eachWrittenCell(line, separator, [&](std::string_view) { ++cells; });
    return cells - 1;
}

// A long text naming a port that no frequency has the lines of.
class PortsUnfilled : public Error {
  public:
    using Error::Error;
};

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
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetterOrDigit(char c) {
    return isLetter(c) || isDigit(c);
}
bool isSmall(char c) {
    return c >= 'a' && c <= 'z';
}
bool isCapital(char c) {
    return c >= 'A' && c <= 'Z';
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

// A line without the separators that end it, as a spreadsheet pads every line to the widest.
std::string_view withoutPadding(std::string_view line) {
    while (!line.empty() && (line.back() == ',' || line.back() == ';' || isBlank(line.back())))
        line.remove_suffix(1);
    return line;
}

// "BEGIN CH1_DATA": the line an analyser's export opens its table with, above the heading.
bool opensTable(std::string_view line) {
    line = withoutPadding(line);
    return line.starts_with("BEGIN") && (line.size() == 5 || isBlank(line[5]));
}

// "END": the line an analyser's export closes its table with ("END,,,," once a spreadsheet pads it).
bool closesTable(std::string_view line) {
    return withoutPadding(line) == "END";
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
            if (line.empty()) continue;
            // An analyser's export closes its table so: what follows is no row of it. The tables
            // it writes after are counted, so that a reader says they were not read.
            if (inTable_ && closesTable(line)) {
                inTable_ = false;
                while (const auto after = next()) {
                    if (!opensTable(after->text)) continue;
                    if (!laterTables_) laterTable_ = {withoutPadding(after->text), after->number};
                    ++laterTables_;
                }
                return std::nullopt;
            }
            return Line{line, number_};
        }
        return std::nullopt;
    }

    // The heading of the table, the lines after it being its rows; nothing for a table whose rows
    // stand under no heading, the lines then starting at its first row (defined below).
    std::optional<Line> heading(ReadBudget& budget);

    // What the readers say of the tables that follow the one read, once its END was met: "the table
    // \"BEGIN CH2_DATA\" on line 14, after END, is not read". Nothing when none follows.
    std::optional<std::string> tablesNotRead() const;

    // Where the next line starts, counted in the text given (its byte order mark included).
    std::size_t offset() const { return at_ + skipped_; }

  private:
    std::string_view text_;
    std::size_t skipped_ = 0;
    std::size_t at_ = 0;
    std::size_t lf_ = 0;
    bool lfKnown_ = false;
    std::size_t number_ = 0;
    bool inTable_ = false;
    std::uint64_t laterTables_ = 0;
    Line laterTable_{};
};

// How many lines other than comments above a table its heading is looked for among: an instrument
// writes a few lines before its table, and a table of millions of lines is not searched through for
// one. Comment lines are not counted: an export may open with hundreds of them.
constexpr int kHeadingSearch = 100;

bool namesValues(std::string_view cell);
std::optional<CsvFrequencyColumn> frequencyColumnOf(const std::vector<std::string_view>& header);

// Whether a line's cells head a table of S-parameters or measured values: one names a frequency
// (frequencyColumnOf), another an S-parameter, a port or a kind of value.
bool namesFrequencyAndValues(const std::vector<std::string_view>& cells) {
    const auto frequency = frequencyColumnOf(cells);
    if (!frequency) return false;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i != frequency->column && namesValues(cells[i])) return true;
    return false;
}

// Whether a line is a row of data: its first cell is a number, whichever of a comma, a semicolon, a
// tab or a blank ends it, as numpy's savetxt writes rows with any of them. Read without cutting the
// line into cells, which for a line of millions of cells takes memory of its own.
bool leadsWithNumber(std::string_view line) {
    const std::string_view first = line.substr(0, line.find_first_of(",; \t"));
    return first.find('"') == std::string_view::npos && numberCell(first);
}

// The separators other than a comma a heading's cells may be cut at, in the order they are tried: a
// spreadsheet set to a locale whose decimal mark is the comma writes semicolons, numpy's savetxt its
// default blank or the delimiter it is given.
constexpr char kOtherSeparators[] = {';', '\t', ' '};

// Whether a line that names no frequency and values when cut at commas names them when cut at a
// semicolon, a tab or a blank, as a spreadsheet set to a locale whose decimal mark is the comma and
// numpy's savetxt (its default blank, or the delimiter it is given) write a heading. Such a heading
// may hold commas of its own ("dB(S(1,1))"): semicolons and tabs are tried whatever the commas cut,
// blanks, which part the words of one heading too, only in a line that is one cell (`commaCells`).
bool namesAtAnotherSeparator(std::string_view line, std::size_t commaCells,
                             std::vector<std::string_view>& cells, std::string& unquoted,
                             ReadBudget& budget) {
    for (const char separator : kOtherSeparators) {
        if (separator == ' ' && commaCells > 1) break;
        splitCsvCells(line, cells, unquoted, budget, separator);
        if (cells.size() > 1 && namesFrequencyAndValues(cells)) return true;
    }
    return false;
}

// How a table's rows stand against its heading, decided once for the file. R's write.table and pandas'
// to_csv(index_label=False) write no heading over the row names, so every row holds one cell more than
// the heading, its row name first, whatever the frame's last column holds (a number, text, nothing);
// pandas' to_csv and R's write.csv head them with an empty cell, which heads them already. An analyser's
// comma export ends every line with a separator, and a spreadsheet pads every line with separators to
// the widest, so rows hold empty cells last that head nothing; a remark typed beside a few rows is
// theirs, and decides nothing. Read under the heading otherwise than they stand, a row name would put
// every value under the heading of the column before it.
struct RowShape {
    bool rowNameFirst = false;
    // The heading's cells that head the rows' cells: empty cells past them are padding. A heading typed
    // past the rows' last column ("Notes") heads none of them, and is not counted.
    std::size_t cells = 0;
    // Whether the rows as a whole hold no value past the heading's cells: a row that does differs from
    // the others, and is left out rather than read one column off.
    bool fitHeading = false;
    // What a read says of the shape taken where the rows fit their heading either way; empty otherwise.
    std::string note;
};

// A row's cells as they stand under the heading: without the row name its shape gives, and without
// the empty cells that pad it past the heading's.
void alignRow(std::vector<std::string_view>& cells, const RowShape& shape) {
    if (shape.rowNameFirst && cells.size() > 1) cells.erase(cells.begin());
    while (cells.size() > shape.cells && cells.back().empty()) cells.pop_back();
}

// A cell that holds text that is no value: no number, and none of the marks of a missing one.
bool holdsText(std::string_view cell) {
    return !holdsNoValue(cell) && !numberCell(cell);
}

// What a row that runs past the heading's cells is: a row whose cells past them hold text alone, a
// remark typed beside it, is read without them, the remark given in `remark`; one whose cells past
// them hold a number is left out, said why, as it may stand one column off. Nothing for a row that
// lines up, or one read as it is where every row runs past the heading.
std::optional<std::string> rowPastHeading(std::vector<std::string_view>& cells, const RowShape& shape,
                                          std::size_t cellsAsWritten, std::string_view& remark) {
    remark = {};
    if (!shape.fitHeading || cells.size() <= shape.cells) return std::nullopt;
    const auto past = cells.begin() + static_cast<std::ptrdiff_t>(shape.cells);
    if (std::all_of(past, cells.end(), [](std::string_view c) { return c.empty() || holdsText(c); })) {
        remark = *std::find_if(past, cells.end(), [](std::string_view c) { return !c.empty(); });
        cells.erase(past, cells.end());
        return std::nullopt;
    }
    return "it has " + std::to_string(cellsAsWritten) + " cells, more than the other rows";
}

// A cell as it stands between separators, its quotes dropped: "\"12\"" is 12.
std::string_view unquotedCell(std::string_view cell) {
    cell = trim(cell);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        cell = trim(cell.substr(1, cell.size() - 2));
    return cell;
}

// Whether a heading's first cell heads row names itself: empty, as pandas' to_csv and R's write.csv
// head them, or naming an index.
bool headsRowNames(std::string_view cell) {
    return cell.empty() || equalsNoCase(cell, "INDEX") || equalsNoCase(cell, "UNNAMED: 0");
}

// Whether a heading cell is the name pandas' read_csv gives a column that had no heading ("Unnamed: 9"):
// a column of the separators ending each line, empty in every row. (R's read.csv names one "X", a common
// heading of values, and writes it back full of "NA", a value the rows hold.)
bool namesHeadlessColumn(std::string_view cell) {
    return cell.starts_with("Unnamed: ");
}

// What rowShapeOf is told of a heading: its cells (its empty cells ending it dropped), whether its first
// heads row names itself (headsRowNames), whether its last is named as one that had no heading
// (namesHeadlessColumn) or names values (namesValues), its frequency column where it names one, and the
// separator its cells are cut at.
struct HeadingShape {
    std::size_t cells = 0;
    bool headedNames = false;
    bool headlessLast = false;
    bool lastNamesValues = true;
    std::optional<std::size_t> frequency;
    char separator = ',';
};

// The numbers a column holds, row by row, as far as they tell a sweep of frequencies: numbers in most
// rows, none below 0 and none below the one before.
class ColumnSweep {
  public:
    void see(std::optional<double> v) {
        if (!v) return;
        ++numbers_;
        large_ = large_ || std::abs(*v) >= 1e6;
        rising_ = rising_ && *v >= 0 && (numbers_ == 1 || *v >= last_);
        if (numbers_ == 2) step_ = *v - last_;
        rises_ += numbers_ > 1 && *v > last_;
        evenSteps_ = evenSteps_ && (numbers_ < 3 || std::abs(*v - last_ - step_) <= 1e-6 * std::abs(step_));
        last_ = *v;
    }
    // A column of one value in every row is a sweep only where it holds one row: a port column holds so.
    bool sweep(std::uint64_t rows) const {
        return rising_ && numbers_ * 2 > rows && (numbers_ == 1 || rises_ > 0);
    }
    // A sweep that rises by one step from row to row over three rows and more, as a frequency sweep does
    // and a column of measured values does not.
    bool evenSweep(std::uint64_t rows) const {
        return sweep(rows) && numbers_ >= 3 && evenSteps_ && step_ > 0;
    }
    // Values of 1e6 and more: a frequency in Hz, no S-parameter's value.
    bool large() const { return large_; }

  private:
    std::uint64_t numbers_ = 0, rises_ = 0;
    double last_ = 0, step_ = 0;
    bool rising_ = true, large_ = false, evenSteps_ = true;
};

// The shape of the rows that `rows` gives below a heading, decided once for the file. A heading whose
// first cell heads row names has no row name past its cells. Else the rows say it: where most of them
// hold a cell past the heading's that is a number or a mark of a missing one, or text beside first cells
// that are row names (counting two rows and more, quoted as R quotes them, or text), every row holds one
// cell more than the heading, a row name first (R's write.table, pandas' to_csv(index_label=False) of a
// frame whose last column is a number, NA or text); where few hold text there, it is a remark beside its
// row; where most hold an empty cell there, two readings remain: a separator ending each row (an
// analyser's export, a spreadsheet's padding) or a row name before an empty last column. Then, and
// wherever the heading names a frequency column, the reading under which every column fits its heading
// is taken: the frequency column a sweep (numbers in most rows, none below 0 or below the one before, not
// one value throughout), the column the other reading takes for the frequency, where it stands under
// another heading, holding no values of 1e6 and more and no sweep rising by one step row by row beside row
// numbers, and, with a row name first, the rows holding a cell under a last heading that names values.
// Where both fit, or neither, the
// rows' cells decide: an empty cell past the heading's is a row name's only where R quotes the row names or
// the heading's last column, named as one that had no heading, would hold the values; where both fit
// there, the note says which was taken. Taken with a row name first, rows that hold no cell under a last
// heading naming no values ("Notes" typed past a frame's last column) leave it heading none of them.
// Where half the rows hold the one value more, as two rows of which one is cut short do, row names quoted
// or counting the rows decide. A heading of one cell is taken as it stands: it may be one cut at
// semicolons, whose rows' decimal commas would pass for a row name.
RowShape rowShapeOf(ContentLines rows, const HeadingShape& heading) {
    const std::size_t headingCells = heading.cells;
    if (headingCells < 2) return RowShape{false, std::numeric_limits<std::size_t>::max(), false, {}};
    // Per row: what its cell past the heading's cells holds, and the one past that (the cell past a row
    // name's row); whether the heading's last column holds a value where no row name is taken.
    enum Past { absent, empty, value, text };
    std::uint64_t total = 0, lastHeld = 0;
    std::array<std::uint64_t, 4> pastOf{}, pastNextOf{};
    // Whether every row's first cell is quoted and its second not, as R's write.table quotes a row name,
    // and whether the first cells count the rows (0, 1, 2... as pandas numbers them; 1, 2, 3... as R does).
    bool quotedNames = true, counted = true;
    std::int64_t firstNumber = -1;
    std::uint64_t firstText = 0;
    // A quoted cell holding a comma where commas separate cells is quoted for it, as a value may be.
    const auto quotedForItsComma = [&](std::string_view cell) {
        return heading.separator == ',' && cell.find(',') != std::string_view::npos;
    };
    // A number as the rows write it: with a decimal comma where cells are separated otherwise than by
    // commas, as a spreadsheet in such a locale writes them.
    std::string decimal;
    const auto numberOf = [&](std::string_view cell) {
        if (heading.separator == ',' || cell.find(',') == std::string_view::npos) return numberCell(cell);
        decimal.assign(cell);
        std::replace(decimal.begin(), decimal.end(), ',', '.');
        const auto v = numberCell(decimal);
        return v ? v : numberCell(cell);
    };
    // The frequency column as the rows stand, and as they stand with a row name first.
    const std::size_t f = heading.frequency.value_or(std::numeric_limits<std::size_t>::max() - 1);
    ColumnSweep asTheyStand, afterName;
    while (const auto line = rows.next()) {
        std::size_t k = 0;
        Past past = absent, pastNext = absent;
        bool firstQuoted = false, secondQuoted = false, held = false;
        eachWrittenCell(line->text, heading.separator, [&](std::string_view written) {
            // Only the first cells, the frequency's and those about the heading's end are looked into: a
            // row of thousands of cells is judged at the cost of counting them.
            if (k > 1 && k + 1 < headingCells && k != f && k != f + 1) {
                ++k;
                return;
            }
            written = trim(written);
            const std::string_view cell = unquotedCell(written);
            const auto number = numberOf(cell);
            const bool isText = !holdsNoValue(cell) && !number;
            if (k == 0) {
                // A quoted name holds no comma: a quoted first cell that does is a value, as a
                // spreadsheet quotes "1,000,000,000".
                firstQuoted = written.starts_with('"') && !quotedForItsComma(cell);
                std::int64_t n = -1;
                const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), n);
                if (total == 0) firstNumber = n;
                firstText += isText;
                counted = counted && ec == std::errc() && end == cell.data() + cell.size() &&
                          (firstNumber == 0 || firstNumber == 1) &&
                          n == firstNumber + static_cast<std::int64_t>(total);
            }
            // R quotes a number grouped by thousands beside its quoted row name.
            if (k == 1) secondQuoted = written.starts_with('"') && !quotedForItsComma(cell);
            if (k == f) asTheyStand.see(number);
            if (k == f + 1) afterName.see(number);
            if (k + 1 == headingCells) held = !holdsNoValue(cell);
            if (k == headingCells || k == headingCells + 1)
                (k == headingCells ? past : pastNext) = cell.empty() ? empty : isText ? text : value;
            ++k;
        });
        ++total;
        ++pastOf[past];
        ++pastNextOf[pastNext];
        lastHeld += held;
        quotedNames = quotedNames && k > 1 && firstQuoted && !secondQuoted;
    }
    RowShape shape{false, headingCells, true, {}};
    if (total == 0) return shape;
    const auto most = [&](std::uint64_t count) { return count * 2 > total; };
    // Half the rows, as two rows of which one is cut short give: their names, quoted or counting the
    // rows, tell.
    const auto mostOrNamed = [&](std::uint64_t count) {
        return most(count) || (count > 0 && count * 2 == total && (quotedNames || counted));
    };
    if (!heading.headedNames) {
        // Text past the heading in most rows is a last column of text where the first cells are row
        // names: counting two rows and more, quoted as R quotes them, or text. Beside a frequency it is a
        // remark each row holds.
        const bool names = (counted && total > 1) || quotedNames || most(firstText);
        const bool held = !most(pastNextOf[value]) &&
                          (mostOrNamed(pastOf[value]) || (names && most(pastOf[value] + pastOf[text])));
        const bool emptyPast = !held && mostOrNamed(pastOf[empty]);
        bool named = held || (emptyPast && (quotedNames || (heading.headlessLast && mostOrNamed(lastHeld))));
        if (heading.frequency) {
            // As the rows stand, the column after the frequency's holds the frequencies a row name
            // would push there; with a row name first, the frequency's own column holds row names, or,
            // where it is not the first, the values of the column before it.
            const bool fitStanding =
                asTheyStand.sweep(total) &&
                !(f + 1 < headingCells &&
                  (afterName.large() || (counted && f == 0 && afterName.evenSweep(total))));
            // With a row name first, rows that hold no cell past the heading's would hold none under the
            // heading's last column, unless it names no values (a "Notes" typed past them).
            const bool fitNamed = afterName.sweep(total) && !(f > 0 && asTheyStand.large()) &&
                                  !(heading.lastNamesValues && most(pastOf[absent]));
            if (fitStanding != fitNamed) {
                named = fitNamed;
            } else if (fitStanding && emptyPast) {
                shape.note =
                    named ? "its rows hold a cell more than its heading, read as a row name first: read "
                            "without one, its columns would fit their headings too"
                          : "its rows end with an empty cell past its heading, read as a separator "
                            "ending each: read with a row name first, its columns would fit their "
                            "headings too";
            }
        }
        shape.rowNameFirst = named;
    }
    // A heading naming no values typed past the frame's last column, the rows holding no cell under it.
    if (shape.rowNameFirst && !heading.lastNamesValues && most(pastOf[absent] + pastOf[text]) &&
        !mostOrNamed(pastOf[text]))
        shape.cells = headingCells - 1;
    // A column of values that most rows hold past the heading, read without a row name, heads nothing.
    if (!shape.rowNameFirst && most(pastOf[value]) && shape.note.empty())
        shape.note = "its rows hold a column of values past its heading's, under no heading: not read";
    const auto& pastTheHeading = shape.cells < headingCells ? pastOf : pastNextOf;
    shape.fitHeading = !most((shape.rowNameFirst ? pastTheHeading : pastOf)[value]);
    return shape;
}

RowShape rowShapeOf(const ContentLines& rows, const std::vector<std::string_view>& heading,
                    char separator = ',') {
    HeadingShape of;
    of.cells = heading.size();
    of.separator = separator;
    if (!heading.empty()) {
        of.headedNames = headsRowNames(heading.front());
        of.headlessLast = namesHeadlessColumn(heading.back());
        of.lastNamesValues = namesValues(heading.back()) || csvFrequencyColumn({heading.back()});
    }
    if (const auto frequency = frequencyColumnOf(heading)) of.frequency = frequency->column;
    return rowShapeOf(rows, of);
}

// Where every reader of a CSV takes its table to begin. The heading is the first line that names a
// frequency and value columns, whatever stands above it: "!" or "#" comment lines, an analyser's
// "BEGIN CH1_DATA", a title. A "#" before the heading itself is numpy's comment mark
// ("# Freq(Hz),S11_re,..." as savetxt writes a header) and is no part of it; "#," heads a column named
// "#". Failing that, a line that names them cut at another separator heads the table, as a table of
// one column that the readers say is cut at it; failing that, the first line that is no comment, no
// "BEGIN" and no row of numbers heads a table of something else. Rows of numbers with nothing of
// these above them stand under no heading: the first of them is a row like the others, unless every
// row below it holds one cell more, a row name first (rowShapeOf): it then heads them. Comment
// lines are passed over uncounted, however many an instrument writes; other lines are looked among
// for a heading up to kHeadingSearch of them, or the first row. A line "END" below the heading ends
// the table.
std::optional<Line> ContentLines::heading(ReadBudget& budget) {
    struct Found {
        Line line;
        ContentLines rows;
    };
    std::optional<Found> first, otherSeparated;
    std::optional<ContentLines> rowsFrom;
    std::vector<std::string_view> cells;
    std::string unquoted;
    for (int looked = 0; looked < kHeadingSearch;) {
        const ContentLines before = *this;
        const auto line = next();
        if (!line) break;
        if (line->text.starts_with('!') || opensTable(line->text)) continue;
        const bool marked = line->text.starts_with('#') && !line->text.starts_with("#,");
        const Line candidate{marked ? trim(line->text.substr(1)) : line->text, line->number};
        bool row = !marked && leadsWithNumber(candidate.text);
        if (!row) {
            splitCsvCells(candidate.text, cells, unquoted, budget);
            if (namesFrequencyAndValues(cells)) {
                inTable_ = true;
                return candidate;
            }
            // A quoted number, as R's write.csv quotes a row's name.
            row = !marked && numberCell(cells.front());
            if (!row && !otherSeparated &&
                namesAtAnotherSeparator(candidate.text, cells.size(), cells, unquoted, budget))
                otherSeparated = Found{candidate, *this};
        }
        if (row) {
            // pandas' to_csv(index_label=False) of a frame whose columns are numbered heads its rows
            // with a line of numbers, every row below one cell longer, its row name first.
            inTable_ = true;
            // Its cells are counted, not cut: a row of millions of cells is refused by the reader's
            // budget, as no heading, not here.
            HeadingShape numbers;
            numbers.cells = cellSeparators(withoutPadding(candidate.text), ',') + 1;
            if (!first && !otherSeparated && rowShapeOf(*this, numbers).rowNameFirst) return candidate;
            rowsFrom = before;
            break;
        }
        if (marked) continue;
        if (!first) first = Found{candidate, *this};
        ++looked;
    }
    if (const auto& found = otherSeparated ? otherSeparated : first) {
        *this = found->rows;
        inTable_ = true;
        return found->line;
    }
    if (rowsFrom) {
        *this = *rowsFrom;
        inTable_ = true;
    }
    return std::nullopt;
}

std::optional<std::string> ContentLines::tablesNotRead() const {
    if (laterTables_ == 0) return std::nullopt;
    const std::string first = quotedCell(laterTable_.text) + " on line " + std::to_string(laterTable_.number);
    if (laterTables_ == 1) return "the table " + first + ", after END, is not read";
    return std::to_string(laterTables_) + " tables after END are not read: " + first + " and " +
           std::to_string(laterTables_ - 1) + " more";
}

// The empty cells that end a heading, as an analyser's comma export and a spreadsheet's padding end
// it, head no column.
void dropEmptyLastHeading(std::vector<std::string_view>& header) {
    while (header.size() > 1 && header.back().empty()) header.pop_back();
}

// The number a cell writes, as every CSV reader reads one: a number token (parseNumberToken), or one
// whose whole digits are grouped by thousands with commas, as a spreadsheet saves a cell formatted so
// ("100,000,000", quoted in a comma-separated file). A comma not between groups of three digits ("1,5")
// makes no number: it may be a decimal comma.
bool csvNumber(std::string_view cell, double& v) {
    if (parseNumberToken(cell, v)) return true;
    constexpr std::size_t kLongest = 64;
    if (cell.size() > kLongest || cell.find(',') == std::string_view::npos) return false;
    std::size_t i = cell.starts_with('+') || cell.starts_with('-') ? 1 : 0;
    const std::size_t lead = digitsFrom(cell, i) - i;
    if (lead == 0 || lead > 3) return false;
    std::array<char, kLongest> plain{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < i + lead; ++k) plain[n++] = cell[k];
    for (i += lead; i < cell.size() && cell[i] == ','; i += 4) {
        if (i + 4 > cell.size() || digitsFrom(cell, i + 1) < i + 4) return false;
        for (std::size_t k = i + 1; k < i + 4; ++k) plain[n++] = cell[k];
    }
    if (i < cell.size() && cell[i] != '.') return false;
    for (; i < cell.size(); ++i) plain[n++] = cell[i];
    return parseNumberToken(std::string_view(plain.data(), n), v);
}

std::optional<double> numberCell(std::string_view cell) {
    double v = 0;
    if (!csvNumber(cell, v)) return std::nullopt;
    return v;
}

// A value cell: a number, or an error for its line; a silent 0 would pass for a measured value.
double valueCell(std::string_view cell, const Line& line) {
    if (const auto v = sParameterCsvNumber(cell, line.number)) return *v;
    throw Error(notANumberCause(line.number, cell));
}

// "in" before a unit, as in "Frequency in MHz": the unit after it.
std::string_view withoutIn(std::string_view rest) {
    if (rest.size() > 2 && upper(rest[0]) == 'I' && upper(rest[1]) == 'N' && isBlank(rest[2]))
        return trim(rest.substr(2));
    return rest;
}

// The unit a header cell states when it names a frequency ("" for none); nothing for a cell that
// names no frequency.
std::optional<std::string_view> frequencyCellUnit(std::string_view cell) {
    std::size_t i = 0;
    while (i < cell.size() && isLetter(cell[i])) ++i;
    const std::string name = toUpper(cell.substr(0, i));
    const std::size_t word = name.rfind("FREQ");
    if (name != "F" && word == std::string::npos) return std::nullopt;
    // A unit glued to the name ("FreqMHz", "FrequencyInMHz"): the letters that end the name. Letters
    // there that are no unit are that unit's name, refused as such ("FreqTHz"), never GHz.
    if (word != std::string::npos && i == cell.size()) {
        std::size_t after = word + 4;
        if (name.compare(after, std::string::npos, "S") == 0)  // "Freqs"
            ++after;
        else if (name.compare(after, 7, "UENCIES") == 0)
            after += 7;
        else if (name.compare(after, 5, "UENCY") == 0)
            after += 5;
        std::string_view tail = cell.substr(after);
        // "In" before the unit, glued as "FrequencyInMHz" or "FREQINHZ" writes it.
        if (tail.size() > 2 && upper(tail[0]) == 'I' && upper(tail[1]) == 'N' &&
            (frequencyUnitHz(tail.substr(2)) || (tail[1] == 'n' && upper(tail[2]) == tail[2])))
            tail.remove_prefix(2);
        return tail;
    }
    // R's read.csv turns every sign of a heading into a dot: "Freq(Hz)" comes back as "Freq.Hz.",
    // "Frequency in MHz" as "Frequency.in.MHz".
    if (const std::string_view dotted = cell.substr(i);
        dotted.size() > 1 && dotted[0] == '.' &&
        std::all_of(dotted.begin(), dotted.end(), [](char c) { return c == '.' || isLetter(c); })) {
        std::string_view words[3];
        std::size_t count = 0;
        for (std::size_t at = 0; at < dotted.size() && count < 3;) {
            const std::size_t end = std::min(dotted.find('.', at), dotted.size());
            if (end > at) words[count++] = dotted.substr(at, end - at);
            at = end + 1;
        }
        if (count == 1) return words[0];
        if (count == 2 && equalsNoCase(words[0], "IN")) return words[1];
    }
    if (i < cell.size() && cell[i] == '.') ++i;
    std::string_view rest = trim(cell.substr(i));
    if (rest.empty()) return std::string_view{};
    bool apart = i < cell.size() && isBlank(cell[i]);
    if (rest.front() == '_' || rest.front() == '-' || rest.front() == '/') {
        // MATLAB's writetable turns every sign of a heading into "_": "Freq(Hz)" comes back as
        // "Freq_Hz_".
        if (rest.front() == '_')
            while (rest.size() > 1 && rest.back() == '_') rest.remove_suffix(1);
        rest = trim(rest.substr(1));
        apart = true;
    }
    if (apart) rest = withoutIn(rest);
    // A unit holds no bracket nor separator: a heading cut at the commas of its own columns'
    // names ("Freq [GHz];S11_dB;dB(S(1", of a line separated by semicolons) names no frequency.
    const auto holdsSigns = [](std::string_view u) {
        return u.find_first_of("()[];,\t\"") != std::string_view::npos;
    };
    const auto enclosed = [&](char open, char close) -> std::optional<std::string_view> {
        if (rest.size() < 2 || rest.front() != open || rest.back() != close) return std::nullopt;
        const std::string_view inner = withoutIn(trim(rest.substr(1, rest.size() - 2)));
        if (holdsSigns(inner)) return std::nullopt;
        return inner;
    };
    if (const auto u = enclosed('(', ')')) return u;
    if (const auto u = enclosed('[', ']')) return u;
    // "Freq_MHz", "Frequency GHz", "FREQ in rad/s": one word, set apart from the name.
    if (!apart || rest.empty() || std::any_of(rest.begin(), rest.end(), isBlank) || holdsSigns(rest))
        return std::nullopt;
    return rest;
}

// A port cell: the port number for a whole number, 0 included (a text counting its ports from 0),
// -1 for anything else (the line is left out). Numbers past the port limit are held at one above it.
int portNumber(std::string_view cell) {
    if (cell.starts_with('+')) cell.remove_prefix(1);
    if (cell.empty()) return -1;
    int v = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return -1;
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

// What a read of an S-parameter CSV filled or left out, said as the Touchstone readers say a record
// cut short: the set is read, and its warnings name each frequency concerned. A list of thousands
// names the first few.
class CsvGaps {
  public:
    explicit CsvGaps(double hzPerUnit)
        : unit_(hzPerUnit == 1     ? " Hz"
                : hzPerUnit == 1e3 ? " kHz"
                : hzPerUnit == 1e6 ? " MHz"
                                   : " GHz") {}

    // A value no cell gave, held as 0, at the frequency the file writes `freqCell`.
    void missing(std::string_view freqCell, const std::string& sParameter) {
        if (missing_.named.size() < kNamed) missing_.named.push_back(sParameter + " at " + at(freqCell));
        ++missing_.count;
    }
    // Values missing beyond those named.
    void moreMissing(std::uint64_t count) { missing_.count += count; }
    // A line whose frequency is `freqCell` that ends before the `wanted` cells its header gives; one
    // that ends before its frequency cell (a frequency column standing last), or whose frequency cell
    // gives none, has an empty `freqCell`.
    void cut(std::size_t line, std::size_t cells, std::size_t wanted, std::string_view freqCell) {
        if (cut_.named.size() < kNamed)
            cut_.named.push_back("line " + std::to_string(line) +
                                 (freqCell.empty() ? "" : " at " + at(freqCell)) + " (" +
                                 std::to_string(cells) + " of " + std::to_string(wanted) + " cells)");
        ++cut_.count;
    }

    // A line whose cells are all there that is left out, and why ("its frequency is \"NA\"").
    void leftOut(std::size_t line, const std::string& why) {
        if (leftOut_.named.size() < kNamed)
            leftOut_.named.push_back("line " + std::to_string(line) + " (" + why + ")");
        ++leftOut_.count;
    }
    // Text a line holds past the heading's cells, a remark typed beside its row, not read.
    void remark(std::size_t line, std::string_view cell) {
        if (remarks_.count == 0) firstRemark_ = "line " + std::to_string(line) + " holds " + quotedCell(cell);
        if (remarks_.named.size() < kNamed)
            remarks_.named.push_back("line " + std::to_string(line) + " (" + quotedCell(cell) + ")");
        ++remarks_.count;
    }
    // Something read otherwise than its cells write it, said first ("its ports are counted from 0").
    void readAs(std::string note) { readAs_.push_back(std::move(note)); }

    std::vector<std::string> warnings() const {
        std::vector<std::string> out = readAs_;
        if (missing_.count == 1) out.push_back(missing_.named[0] + " is missing: read as 0");
        if (missing_.count > 1)
            out.push_back(std::to_string(missing_.count) +
                          " values are missing, read as 0: " + missing_.list());
        if (cut_.count == 1) out.push_back(cut_.named[0] + " is cut short: left out");
        if (cut_.count > 1)
            out.push_back(std::to_string(cut_.count) + " lines are cut short and left out: " + cut_.list());
        if (leftOut_.count == 1) out.push_back(leftOut_.named[0] + " is left out");
        if (leftOut_.count > 1)
            out.push_back(std::to_string(leftOut_.count) + " lines are left out: " + leftOut_.list());
        if (remarks_.count == 1) out.push_back(firstRemark_ + " past the heading's columns: not read");
        if (remarks_.count > 1)
            out.push_back(std::to_string(remarks_.count) +
                          " lines hold remarks past the heading's columns, not read: " + remarks_.list());
        return out;
    }

  private:
    static constexpr std::size_t kNamed = 3;
    struct Named {
        std::uint64_t count = 0;
        std::vector<std::string> named;
        std::string list() const {
            std::string out;
            for (std::size_t k = 0; k < named.size(); ++k)
                out += (k == 0                                           ? ""
                        : k + 1 == named.size() && count == named.size() ? " and "
                                                                         : ", ") +
                       named[k];
            if (count > named.size()) out += " and " + std::to_string(count - named.size()) + " more";
            return out;
        }
    };
    std::string at(std::string_view freqCell) const { return boundedCell(freqCell) + unit_; }

    const char* unit_;
    Named missing_;
    Named cut_;
    Named leftOut_;
    Named remarks_;
    std::string firstRemark_;
    std::vector<std::string> readAs_;
};

RFFile makeSParamFile(const std::string& name, std::vector<TouchstonePoint> points, const char* header,
                      PairFormat format, const CsvGaps& gaps) {
    RFFile file(name, std::move(points));
    file.isVisible = true;
    file.s2pHeader = header;
    file.format = pairFormatName(format);
    file.isSpreadsheet = false;
    file.readWarnings = gaps.warnings();
    return file;
}

// Why a line whose cells are all there is left out for its frequency: its cell is empty or holds no
// number ("NA"). Nothing for a line whose frequency is a number, nor for one whose cells are all
// empty, a row of separators as a spreadsheet writes below its data.
std::optional<std::string> frequencyMissing(const std::vector<std::string_view>& cells, std::size_t freqCol) {
    const std::string_view cell = cells[freqCol];
    if (numberCell(cell) ||
        std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); }))
        return std::nullopt;
    if (cell.empty()) return "its frequency cell is empty";
    return "its frequency " + quotedCell(cell) + " is no number";
}

// A value cell that gives no value: empty, R's "NA" and "NaN" as R, numpy and pandas write a
// missing number, or "#N/A" as a spreadsheet writes one.
bool holdsNoValue(std::string_view cell) {
    return cell.empty() || equalsNoCase(cell, "NA") || equalsNoCase(cell, "NAN") || cell == "#N/A";
}

// Whether a line that ends before its header's cells do is a row cut short, to be said as left out,
// and the frequency cell it gives: a row whose frequency cell holds a number, or one of numbers and
// cells that give none ("", "NA") whose frequency cell gives none or that ends before it; or, cut
// before its frequency cell (a frequency column standing last), one whose first cell holds a number.
// The cell is given empty where it names no frequency. Nothing for any other line: a note below the
// rows is none of them.
std::optional<std::string_view> cutRowFrequency(const std::vector<std::string_view>& cells,
                                                std::size_t freqCol) {
    const auto isNumber = [](std::string_view c) { return numberCell(c).has_value(); };
    const bool numbersOrNone = std::any_of(cells.begin(), cells.end(), isNumber) &&
                               std::all_of(cells.begin(), cells.end(), [&](std::string_view c) {
                                   return isNumber(c) || holdsNoValue(c);
                               });
    if (freqCol >= cells.size())
        return isNumber(cells.front()) || numbersOrNone ? std::optional(std::string_view()) : std::nullopt;
    if (isNumber(cells[freqCol])) return cells[freqCol];
    if (holdsNoValue(cells[freqCol]) && numbersOrNone) return std::string_view();
    return std::nullopt;
}

// The numbers of a value's two cells; nothing for a value whose cells, or one of them, give no value
// (holdsNoValue). Throws Error for a cell that holds text that is no number.
std::optional<std::pair<double, double>> valueCells(std::string_view first, std::string_view second,
                                                    const Line& line) {
    if (holdsNoValue(first) || holdsNoValue(second)) return std::nullopt;
    return std::pair{valueCell(first, line), valueCell(second, line)};
}

// What a value column's heading names, read from its words wherever they stand, in any letter
// case: "S_dB", "S (dB)", "|S| [dB]", "S11 Log Mag(dB)" are dB; "Mag", "Magnitude", "S11 Mag(lin)"
// a magnitude; "Re", "Real", "Re(S)" and "Im", "Imag", "Im(S)" the two parts; "Phase", "Angle",
// "arg(S) [deg]", "S (deg)", "PhaseDeg" a phase in degrees, and one naming radians a phase in
// another unit. A word is what stands between blanks, "_", "(", "[", "|" and other signs, or begins
// with a capital after a small letter, as MATLAB glues the words of a heading ("LogMag_dB_").
enum class ValueKind { db, magnitude, real, imaginary, phase, phaseNotInDegrees };
constexpr std::size_t kValueKinds = 6;

// The words of a heading that tell what its column holds. `other` is set by a word saying the values
// are not the measured ones of the S-parameter named: an analyser's memory trace ("Mem", "Mem5"), a
// limit or a required level ("Upper Limit", "Spec").
struct KindWords {
    bool db = false, log = false, magnitude = false, real = false, imaginary = false, phase = false,
         radians = false, other = false;
    // A word that names no kind of value, no unit of one and nothing else here ("Target", "Ref",
    // "Smoothed"): the column may hold something other than the measurement.
    bool more = false;
    bool anyKind() const { return db || magnitude || real || imaginary || phase || radians; }
};

KindWords kindWordsOf(std::string_view heading) {
    KindWords k;
    for (std::size_t i = 0; i < heading.size();) {
        if (!isLetterOrDigit(heading[i])) {
            ++i;
            continue;
        }
        // A capital after a small letter starts a word, but for the "B" of "dB".
        const auto startsWord = [&](std::size_t at) {
            return isSmall(heading[at - 1]) && isCapital(heading[at]) &&
                   !(at - 1 == i && heading[at - 1] == 'd' && heading[at] == 'B');
        };
        std::size_t j = i + 1;
        while (j < heading.size() && isLetterOrDigit(heading[j]) && !startsWord(j)) ++j;
        const std::string w = toUpper(heading.substr(i, j - i));
        i = j;
        const auto is = [&w](std::initializer_list<std::string_view> words) {
            return std::find(words.begin(), words.end(), w) != words.end();
        };
        if (is({"DB", "MAGDB", "DBMAG", "LOGMAG", "LOGMAGDB"}))
            k.db = true;
        else if (w == "LOG")
            k.log = true;
        else if (is({"MAG", "MAGNITUDE", "LIN", "LINMAG", "MAGLIN", "LINEAR"}))
            k.magnitude = true;
        else if (is({"RE", "REAL"}))
            k.real = true;
        else if (is({"IM", "IMAG", "IMAGINARY"}))
            k.imaginary = true;
        else if (is({"DEG", "DEGS", "DEGREE", "DEGREES", "ANG", "ANGDEG", "ARG"}))
            k.phase = true;
        else if (is({"RAD", "RADS", "RADIAN", "RADIANS"}))
            k.radians = true;
        else if (w.starts_with("PHASE") || w.starts_with("ANGLE")) {
            k.phase = true;
            // An angle in radians read as degrees would turn every trace.
            k.radians = k.radians || w.find("RAD") != std::string::npos;
        } else if (is({"MEMORY", "LIMIT", "LIMITS", "UPPER", "LOWER", "SPEC", "SPECS"}) ||
                   (w.starts_with("MEM") && std::all_of(w.begin() + 3, w.end(), isDigit)))
            k.other = true;
        // A letter alone (the Qucs family's "r", MATLAB's "x" before a sign) and an analyser's trace
        // ("Trc1") say nothing of the values.
        else if (w.size() > 1 && !(w.starts_with("TRC") && std::all_of(w.begin() + 3, w.end(), isDigit)) &&
                 std::any_of(w.begin(), w.end(), isLetter))
            k.more = true;
    }
    return k;
}

std::optional<ValueKind> valueKindOf(std::string_view heading) {
    const KindWords k = kindWordsOf(heading);
    // A memory trace or a limit read as the data would be drawn as the measurement.
    if (k.other) return std::nullopt;
    if (k.radians) return ValueKind::phaseNotInDegrees;
    if (k.phase) return ValueKind::phase;
    if (k.db || (k.log && k.magnitude)) return ValueKind::db;
    if (k.magnitude) return ValueKind::magnitude;
    if (k.real != k.imaginary) return k.real ? ValueKind::real : ValueKind::imaginary;
    return std::nullopt;
}

// Whether a heading names a kind of value and words saying its values are something else than the
// measured ones (KindWords::other): the one rule by which both layouts name such a column and leave it.
bool holdsOtherValues(std::string_view heading) {
    const KindWords k = kindWordsOf(heading);
    return k.other && k.anyKind();
}

constexpr const char* kValuePairs = "dB and phase, Re and Im, or Mag and phase";

std::string phaseNotInDegreesCause(std::string_view heading) {
    return "gives the phase " + quotedCell(heading) + " in another unit than degrees";
}

// The columns of a long header's two numbers and what they are; `guessed` when no heading named
// them, the last two columns taken as the real and imaginary parts.
struct LongValueColumns {
    PairFormat format = PairFormat::ri;
    std::size_t first = 0;
    std::size_t second = 0;
    bool guessed = false;
};

// The value columns of a long header, by their headings wherever they stand: dB and phase, else Re
// and Im, else Mag and phase. Only where no heading names a kind of value are the last two columns
// taken as the real and imaginary parts, and never the frequency or a port. Throws Error naming the
// header when its headings name values that make no pair, or leave no column for them.
LongValueColumns longValueColumns(const std::vector<std::string_view>& header, std::size_t freqCol,
                                  std::size_t fromCol, std::size_t toCol) {
    const auto isValue = [&](std::size_t i) { return i != freqCol && i != fromCol && i != toCol; };
    std::optional<std::size_t> firstOf[kValueKinds];
    bool named = false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!isValue(i)) continue;
        // A memory trace or a limit beside the values names them too: no columns are guessed.
        named = named || holdsOtherValues(header[i]);
        if (const auto kind = valueKindOf(header[i])) {
            named = true;
            auto& at = firstOf[static_cast<std::size_t>(*kind)];
            if (!at) at = i;
        }
    }
    const auto of = [&](ValueKind k) { return firstOf[static_cast<std::size_t>(k)]; };
    const std::tuple<ValueKind, ValueKind, PairFormat> pairs[] = {
        {ValueKind::db, ValueKind::phase, PairFormat::db},
        {ValueKind::real, ValueKind::imaginary, PairFormat::ri},
        {ValueKind::magnitude, ValueKind::phase, PairFormat::ma},
    };
    for (const auto& [first, second, format] : pairs)
        if (of(first) && of(second)) return {format, *of(first), *of(second), false};
    const std::string refusal = "the CSV header " + quotedHeader(header) + " ";
    if (const auto phase = of(ValueKind::phaseNotInDegrees))
        throw Error(refusal + phaseNotInDegreesCause(header[*phase]));
    if (named) throw Error(refusal + "names no pair of value columns: " + kValuePairs);
    const std::size_t re = header.size() - 2, im = header.size() - 1;
    if (!isValue(re) || !isValue(im))
        throw Error(refusal + "names no value columns (" + kValuePairs + ") after its frequency and ports");
    return {PairFormat::ri, re, im, true};
}

// The unit of a frequency column, and what a read says of it. A column that states no unit is in GHz,
// unless it holds a value of 1e6 or more: no sweep reaches a million GHz, and an analyser's "freq" or a
// simulator's sweep from 0 Hz is in Hz. The whole column decides, as a sweep may start anywhere below
// 1 MHz (0 Hz, 9 kHz, 300 kHz). The unit taken is said whenever the heading states none.
struct FrequencyUnit {
    double hzPerUnit;
    std::string note;  // empty for a unit the heading states
};

FrequencyUnit frequencyUnitOf(const CsvFrequencyColumn& frequency, ContentLines rows, const RowShape& shape,
                              ReadBudget& budget) {
    if (!frequency.unit.empty()) return {frequency.hzPerUnit(), {}};
    std::vector<std::string_view> cells;
    std::string unquoted;
    // Only the frequency cell is looked at: a column of a million rows is read without cutting every
    // row into its cells.
    const std::size_t at = frequency.column + shape.rowNameFirst;
    bool inHz = false;
    while (!inHz) {
        const auto line = rows.next();
        if (!line) break;
        std::optional<std::string_view> cell;
        if (line->text.find('"') == std::string_view::npos) {
            std::size_t from = 0;
            for (std::size_t k = 0; k < at && from != std::string_view::npos; ++k) {
                from = line->text.find(',', from);
                if (from != std::string_view::npos) ++from;
            }
            if (from != std::string_view::npos)
                cell = trim(line->text.substr(from, line->text.find(',', from) - from));
        } else {
            splitCsvCells(line->text, cells, unquoted, budget);
            if (at < cells.size()) cell = cells[at];
        }
        const auto freq = cell ? numberCell(*cell) : std::nullopt;
        inHz = freq && *freq >= 1e6;
    }
    const double hzPerUnit = inHz ? 1.0 : frequency.hzPerUnit();
    const std::string unit =
        inHz ? "Hz, as it holds values of 1e6 and more" : "GHz, as its values are all below 1e6";
    if (frequency.cell.empty())
        return {hzPerUnit, "its first column has no heading: read as the frequency in " + unit};
    return {hzPerUnit,
            "its frequency column " + quotedCell(frequency.cell) + " states no unit: read in " + unit};
}

// The columns a read leaves out and why: no value of an S-parameter in them (or none it reads), an
// S-parameter read from columns before, or nothing in any row.
class ColumnsNotRead {
  public:
    using Why = WideCsvColumns::NotRead;

    ColumnsNotRead(const std::vector<std::string_view>& header,
                   std::vector<std::pair<std::size_t, Why>> columns, bool rowNameFirst)
        : header_(header),
          columns_(std::move(columns)),
          holds_(columns_.size(), false),
          rowNameFirst_(rowNameFirst) {}

    // Notes which of the columns hold a value in a row's cells.
    void see(const std::vector<std::string_view>& cells) {
        for (std::size_t k = 0; k < columns_.size(); ++k)
            if (!holds_[k] && columns_[k].first < cells.size() && !holdsNoValue(cells[columns_[k].first]))
                holds_[k] = true;
    }

    // What the set's warnings say of them: 'the column "Sigma" holds no S-parameter value: not read'.
    void say(CsvGaps& gaps) const;

  private:
    std::string label(std::size_t column) const {
        if (!header_[column].empty()) return quotedCell(header_[column]);
        return "column " + std::to_string(column + 1 + rowNameFirst_) + " (no heading)";
    }

    const std::vector<std::string_view>& header_;
    std::vector<std::pair<std::size_t, Why>> columns_;
    std::vector<bool> holds_;
    bool rowNameFirst_;
};

void ColumnsNotRead::say(CsvGaps& gaps) const {
    constexpr std::size_t kNamed = 3;
    const auto sayOf = [&](auto pick, const char* one, const char* many) {
        std::vector<std::size_t> of;
        for (std::size_t k = 0; k < columns_.size(); ++k)
            if (pick(k)) of.push_back(columns_[k].first);
        if (of.empty()) return;
        std::string list;
        for (std::size_t k = 0; k < of.size() && k < kNamed; ++k)
            list += (k == 0 ? "" : k + 1 == of.size() ? " and " : ", ") + label(of[k]);
        if (of.size() > kNamed) list += " and " + std::to_string(of.size() - kNamed) + " more";
        gaps.readAs((of.size() == 1 ? "the column " : "the columns ") + list + (of.size() == 1 ? one : many));
    };
    sayOf([&](std::size_t k) { return !holds_[k]; }, " is empty in every row: not read",
          " are empty in every row: not read");
    sayOf([&](std::size_t k) { return holds_[k] && columns_[k].second == Why::noValue; },
          " holds no S-parameter value: not read", " hold no S-parameter values: not read");
    sayOf([&](std::size_t k) { return holds_[k] && columns_[k].second == Why::otherValues; },
          " holds other values than the S-parameter it names (a memory trace, a limit): not read",
          " hold other values than the S-parameters they name (memory traces, limits): not read");
    sayOf([&](std::size_t k) { return holds_[k] && columns_[k].second == Why::anotherKind; },
          " holds another kind of value of an S-parameter read from its pair of columns: not read",
          " hold other kinds of values of S-parameters read from their pairs of columns: not read");
    sayOf([&](std::size_t k) { return holds_[k] && columns_[k].second == Why::repeated; },
          " names an S-parameter read from the columns before it: not read",
          " name S-parameters read from the columns before them: not read");
}

// Which of a heading's columns hold a value in some row of `rows`.
std::vector<bool> columnsHolding(ContentLines rows, std::size_t columns, const RowShape& shape,
                                 ReadBudget& budget) {
    std::vector<bool> holds(columns, false);
    std::vector<std::string_view> cells;
    std::string unquoted;
    while (const auto line = rows.next()) {
        splitCsvCells(line->text, cells, unquoted, budget);
        alignRow(cells, shape);
        for (std::size_t c = 0; c < std::min(columns, cells.size()); ++c)
            holds[c] = holds[c] || !holdsNoValue(cells[c]);
    }
    return holds;
}

// What a read says of the rows' shape: the shape taken where the rows fit their heading either way, and
// a heading typed past the rows' last column, which heads none of their cells.
void sayShape(CsvGaps& gaps, const std::vector<std::string_view>& heading, const RowShape& shape) {
    if (!shape.note.empty()) gaps.readAs(shape.note);
    if (shape.cells < heading.size())
        gaps.readAs("its heading " + quotedCell(heading.back()) + " stands past the rows' columns: not read");
}

// The heading's cells that head the rows' cells (RowShape::cells).
std::vector<std::string_view> headingOfRows(const std::vector<std::string_view>& heading,
                                            const RowShape& shape) {
    return {heading.begin(),
            heading.begin() + static_cast<std::ptrdiff_t>(std::min(heading.size(), shape.cells))};
}

std::optional<RFFile> parseLong(std::string_view text, ContentLines& lines,
                                const std::vector<std::string_view>& written, const std::string& name,
                                ReadBudget& budget) {
    // No column is the frequency unless its heading names one: the numbers of another column would
    // pass for frequencies.
    const auto frequency = csvFrequencyColumn(written);
    if (!frequency) return std::nullopt;
    // The heading cut to the rows' columns keeps the frequency's: a last heading naming one is never cut.
    const RowShape shape = rowShapeOf(lines, written);
    const std::vector<std::string_view> header = headingOfRows(written, shape);
    const auto [hzPerUnit, unitNote] = frequencyUnitOf(*frequency, lines, shape, budget);
    const std::size_t freqCol = frequency->column;
    const auto fromCol = static_cast<std::size_t>(findColumn(header, "PORTFROM"));
    const auto toCol = static_cast<std::size_t>(findColumn(header, "PORTTO"));
    auto columns = longValueColumns(header, freqCol, fromCol, toCol);
    if (columns.guessed) {
        // The last two columns that hold values: a column empty in every row, as pandas and R write
        // back an analyser's separator ending every line, is no part.
        const std::vector<bool> holds = columnsHolding(lines, header.size(), shape, budget);
        std::size_t last = header.size();
        while (last > 2 && !holds[last - 1]) --last;
        const auto isValue = [&](std::size_t c) { return c != freqCol && c != fromCol && c != toCol; };
        if (last < header.size() && isValue(last - 2) && isValue(last - 1))
            columns = {PairFormat::ri, last - 2, last - 1, true};
    }
    const auto [format, firstCol, secondCol, guessed] = columns;
    const std::size_t needed = std::max({fromCol, toCol, firstCol, secondCol, freqCol}) + 1;

    std::vector<LongCsvLine> entries;
    int n = 0;
    CsvGaps gaps(hzPerUnit);
    sayShape(gaps, written, shape);
    if (!unitNote.empty()) gaps.readAs(unitNote);
    if (guessed)
        gaps.readAs("its header names no kind of value: " + quotedCell(header[firstCol]) + " and " +
                    quotedCell(header[secondCol]) + " read as the real and imaginary parts");
    std::vector<std::pair<std::size_t, WideCsvColumns::NotRead>> others;
    // Columns of a kind of value the pair read leaves are not said: they are values, read otherwise.
    for (std::size_t c = header[0].empty() ? 1 : 0; c < header.size(); ++c)
        if (c != freqCol && c != fromCol && c != toCol && c != firstCol && c != secondCol &&
            !valueKindOf(header[c]))
            others.emplace_back(c, holdsOtherValues(header[c]) ? WideCsvColumns::NotRead::otherValues
                                                               : WideCsvColumns::NotRead::noValue);
    ColumnsNotRead notRead(header, std::move(others), shape.rowNameFirst);

    // A data line gives one entry at most: room for them all is taken, and charged, at once.
    budget.reserve(entries, lineCountBound(text), ReadBudget::Use::met);
    std::vector<std::string_view> cells;
    std::string unquoted;
    std::string_view remark;  // a remark beside the row, past the heading's cells
    // The lowest port any line names: 0 for a text that counts its ports from 0.
    int lowest = kMaxCsvPorts + 1;
    while (const auto line = lines.next()) {
        splitCsvCells(line->text, cells, unquoted, budget);
        const std::size_t written = cells.size();
        alignRow(cells, shape);
        if (cells.size() < needed) {
            if (const auto freqCell = cutRowFrequency(cells, freqCol))
                gaps.cut(line->number, cells.size(), header.size(), *freqCell);
            continue;
        }
        const auto freq = numberCell(cells[freqCol]);
        if (!freq) {
            if (const auto why = frequencyMissing(cells, freqCol)) gaps.leftOut(line->number, *why);
            continue;
        }
        if (const auto why = rowPastHeading(cells, shape, written, remark)) {
            gaps.leftOut(line->number, *why);
            continue;
        }
        if (!remark.empty()) gaps.remark(line->number, remark);
        notRead.see(cells);
        const int from = portNumber(cells[fromCol]);
        const int to = portNumber(cells[toCol]);
        if (from < 0 || to < 0) {
            const std::size_t bad = from < 0 ? fromCol : toCol;
            gaps.leftOut(line->number, "its " + boundedCell(header[bad]) + " " + quotedCell(cells[bad]) +
                                           " is no port number");
            continue;
        }
        if (from > kMaxCsvPorts || to > kMaxCsvPorts)
            throw Error("CSV names a port above " + std::to_string(kMaxCsvPorts));
        lowest = std::min({lowest, from, to});

        const std::string_view first = cells[firstCol];
        const auto numbers = valueCells(first, cells[secondCol], *line);
        const double ghz = frequencyInGhz(cells[freqCol], *freq, hzPerUnit);
        checkCsvFrequency(ghz, cells[freqCol], line->number);
        budget.roomForOneMore(entries, ReadBudget::Use::met);
        n = std::max({n, from, to});
        // "1" and "1.0" are one frequency: lines are grouped by the value they name, not by their text.
        entries.push_back(
            {ghz + 0.0, static_cast<std::uint32_t>(entries.size()), static_cast<std::uint8_t>(to),
             static_cast<std::uint8_t>(from), numbers.has_value(),
             numbers ? toValue(format, numbers->first, numbers->second, first, line->number) : Complex()});
    }
    if (entries.empty()) return std::nullopt;
    // Ports counted from 0, as a program indexing from 0 writes them: port 0 is the first port. Left
    // out, they would leave a part of the network, drawn as another one.
    if (lowest == 0) {
        if (n == kMaxCsvPorts)
            throw Error("CSV counts its ports from 0 and names port " + std::to_string(n) + ": more than " +
                        std::to_string(kMaxCsvPorts) + " ports");
        for (LongCsvLine& l : entries) {
            ++l.to;
            ++l.from;
        }
        ++n;
        gaps.readAs(n == 1 ? "its ports are counted from 0: port 0 read as port 1"
                           : "its ports are counted from 0: ports 0 to " + std::to_string(n - 1) +
                                 " read as 1 to " + std::to_string(n));
    }
    LongCsvMissing missing;
    std::vector<TouchstonePoint> points;
    try {
        points = longCsvPoints(std::move(entries), n, budget, &missing);
    } catch (const PortsUnfilled& e) {
        // A stray port 0 among ports counted from 1 leaves the lines short: say what was read so.
        if (lowest != 0) throw;
        throw Error(std::string("a line names port 0, so its ports are read as counted from 0: ") + e.what());
    }
    if (missing.count > 0) {
        // Each frequency is named as the file writes it: the text of the first line that gives it.
        std::map<double, std::string> freqText;
        for (const LongCsvLine& m : missing.first) freqText.emplace(m.freq, std::string());
        ContentLines again(text);
        again.heading(budget);
        for (std::size_t found = 0; found < freqText.size();) {
            const auto line = again.next();
            if (!line) break;
            splitCsvCells(line->text, cells, unquoted, budget);
            alignRow(cells, shape);
            const auto freq = freqCol < cells.size() ? numberCell(cells[freqCol]) : std::nullopt;
            if (!freq) continue;
            const auto at = freqText.find(frequencyInGhz(cells[freqCol], *freq, hzPerUnit) + 0.0);
            if (at != freqText.end() && at->second.empty()) {
                at->second = cells[freqCol];
                ++found;
            }
        }
        for (const LongCsvLine& m : missing.first)
            gaps.missing(freqText[m.freq], sParamName(n, m.to, m.from));
        gaps.moreMissing(missing.count - missing.first.size());
    }
    notRead.say(gaps);
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Long)\n", format, gaps);
}

std::optional<RFFile> parseWide(ContentLines& lines, const std::vector<std::string_view>& written,
                                const std::string& name, ReadBudget& budget) {
    const auto frequency = frequencyColumnOf(written);
    if (!frequency) return std::nullopt;
    // The heading cut to the rows' columns keeps the frequency's: a last heading naming one is never cut.
    const RowShape shape = rowShapeOf(lines, written);
    const std::vector<std::string_view> header = headingOfRows(written, shape);
    const std::vector<std::size_t> at = frequencyFirstColumns(header, frequency->column);
    const auto columns = wideCsvColumns(header, at);
    if (!columns) return std::nullopt;
    const std::size_t pairs = columns->positions.size();
    const auto [hzPerUnit, unitNote] = frequencyUnitOf(*frequency, lines, shape, budget);
    CsvGaps gaps(hzPerUnit);
    sayShape(gaps, written, shape);
    if (!unitNote.empty()) gaps.readAs(unitNote);
    ColumnsNotRead notRead(header, columns->notRead, shape.rowNameFirst);

    const std::uint64_t heldApart = touchstonePointBytes(pairs) - sizeof(TouchstonePoint);
    std::vector<TouchstonePoint> points;
    std::vector<std::string_view> cells;
    std::string unquoted;
    std::string_view remark;  // a remark beside the row, past the heading's cells
    while (const auto line = lines.next()) {
        budget.readUpTo(lines.offset());
        splitCsvCells(line->text, cells, unquoted, budget);
        const std::size_t written = cells.size();
        alignRow(cells, shape);
        // A line cut short is left out whole, as the Touchstone readers leave out a record cut short:
        // the values it lacks would be drawn as nulls.
        if (cells.size() < header.size()) {
            if (const auto freqCell = cutRowFrequency(cells, at[0]))
                gaps.cut(line->number, cells.size(), header.size(), *freqCell);
            continue;
        }
        const std::string_view freqCell = cells[at[0]];
        const auto freq = numberCell(freqCell);
        if (!freq) {
            if (const auto why = frequencyMissing(cells, at[0])) gaps.leftOut(line->number, *why);
            continue;
        }
        if (const auto why = rowPastHeading(cells, shape, written, remark)) {
            gaps.leftOut(line->number, *why);
            continue;
        }
        if (!remark.empty()) gaps.remark(line->number, remark);
        notRead.see(cells);
        TouchstonePoint p;
        p.freq = frequencyInGhz(freqCell, *freq, hzPerUnit);
        checkCsvFrequency(p.freq, freqCell, line->number);
        // Points follow the lines, so a frequency below the one before would be drawn and
        // interpolated out of place.
        if (!points.empty() && p.freq < points.back().freq)
            throw Error("line " + std::to_string(line->number) + ": the frequency " + quotedCell(freqCell) +
                        " is below the one before it");
        budget.roomForOneMore(points, ReadBudget::Use::built);
        budget.charge(heldApart, ReadBudget::Use::built);
        p.sParams.resize(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::string_view first = cells[columns->cells[k].first];
            const auto numbers = valueCells(first, cells[columns->cells[k].second], *line);
            if (!numbers) {
                gaps.missing(freqCell, sParamName(columns->ports, columns->positions[k]));
                continue;
            }
            p.sParams[columns->positions[k]] =
                toValue(columns->format, numbers->first, numbers->second, first, line->number);
        }
        points.push_back(std::move(p));
    }
    if (points.empty()) return std::nullopt;
    notRead.say(gaps);
    return makeSParamFile(name, std::move(points), "! Opened from CSV (Wide)\n", columns->format, gaps);
}

// An S-parameter named in a heading cell: its ports, and the words around it, what its value is.
struct SParamCell {
    // "2,1" where the name gives its two ports (apart, as "S(2,1)", "S[2][1]", "S_2_1", or as the two
    // digits of "S21"); the digits as written where more than two run together ("S1011"), which may be
    // cut in more than one place (portsNamed).
    std::string ports;
    std::string kind;     // the words before and after the name
    bool barred = false;  // between bars and no word, "|S(1,1)|": a magnitude
};

std::size_t digitsFrom(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

std::size_t blanksFrom(std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

// The ports of a name whose digits run together: two digits are one port each, more stay as written.
std::string runPorts(std::string_view digits) {
    if (digits.size() == 2) return std::string{digits[0], ',', digits[1]};
    return std::string(digits);
}

std::string apartPorts(std::string_view i, std::string_view j) {
    return std::string(i) + "," + std::string(j);
}

// A name's ports and kind, and where it ends, for the "S" at `s` of `cell`.
struct NameAt {
    std::string ports;
    std::string_view inner;  // scikit-rf's kind, between "s_" and the ports ("db" of "s_db 21")
    std::size_t end = 0;
};

// The ports that follow a name's "S": "21"; "(2,1)" and "[2,1]", "[2][1]" as the Qucs family and EM
// solvers write them; "_21", "_2_1" as MATLAB writes "S(2,1)" back; ".2.1." and ".2..1." as R's
// read.csv gives back "S(2,1)" and "S[2][1]"; " 21" and "_db 21" as scikit-rf writes them.
std::optional<NameAt> nameAfterS(std::string_view cell, std::size_t s) {
    const std::size_t a = s + 1;
    if (a >= cell.size()) return std::nullopt;
    const char c = cell[a];
    if (isDigit(c)) {
        const std::size_t d = digitsFrom(cell, a);
        return NameAt{runPorts(cell.substr(a, d - a)), {}, d};
    }
    if (c == '(' || c == '[') {
        const char close = c == '(' ? ')' : ']';
        const std::size_t i0 = blanksFrom(cell, a + 1), i1 = digitsFrom(cell, i0);
        if (i1 == i0) return std::nullopt;
        std::size_t k = blanksFrom(cell, i1);
        if (k < cell.size() && cell[k] == ',')
            ++k;
        else if (c == '[' && cell.substr(k).starts_with("]["))
            k += 2;
        else
            return std::nullopt;
        const std::size_t j0 = blanksFrom(cell, k), j1 = digitsFrom(cell, j0);
        const std::size_t e = blanksFrom(cell, j1);
        if (j1 == j0 || e >= cell.size() || cell[e] != close) return std::nullopt;
        return NameAt{apartPorts(cell.substr(i0, i1 - i0), cell.substr(j0, j1 - j0)), {}, e + 1};
    }
    if (c == '.') {  // R's read.csv turns every sign into a dot
        const std::size_t i1 = digitsFrom(cell, a + 1);
        // "s.21", as R gives back scikit-rf's "s 21".
        if (i1 >= a + 3 && (i1 == cell.size() || cell[i1] != '.'))
            return NameAt{runPorts(cell.substr(a + 1, i1 - a - 1)), {}, i1};
        std::size_t k = i1;
        while (k < cell.size() && cell[k] == '.') ++k;
        const std::size_t j1 = digitsFrom(cell, k);
        if (i1 == a + 1 || k == i1 || j1 == k || j1 >= cell.size() || cell[j1] != '.') return std::nullopt;
        return NameAt{apartPorts(cell.substr(a + 1, i1 - a - 1), cell.substr(k, j1 - k)), {}, j1 + 1};
    }
    // scikit-rf's ports after its attribute: "21", or "1_10" where one has two digits.
    const auto scikitPorts = [&](std::size_t d0, std::string_view inner) -> std::optional<NameAt> {
        const std::size_t d1 = digitsFrom(cell, d0);
        if (d1 > d0 && d1 + 1 < cell.size() && cell[d1] == '_' && isDigit(cell[d1 + 1])) {
            const std::size_t e = digitsFrom(cell, d1 + 1);
            return NameAt{apartPorts(cell.substr(d0, d1 - d0), cell.substr(d1 + 1, e - d1 - 1)), inner, e};
        }
        if (d1 < d0 + 2) return std::nullopt;
        return NameAt{runPorts(cell.substr(d0, d1 - d0)), inner, d1};
    };
    if (c == ' ') return scikitPorts(blanksFrom(cell, a), {});  // "s 21", its values complex
    if (c != '_') return std::nullopt;
    const std::size_t i1 = digitsFrom(cell, a + 1);
    if (i1 > a + 1) {
        // MATLAB's "S_2_1" and "S_12_1" set their ports apart ("S_2__1_" for "S[2][1]"); "S_21" runs
        // them together.
        std::size_t j0 = i1;
        while (j0 < cell.size() && cell[j0] == '_') ++j0;
        if (j0 > i1 && j0 < cell.size() && isDigit(cell[j0])) {
            const std::size_t j1 = digitsFrom(cell, j0);
            // A third number set apart: MATLAB's "S_1_1_2_1_" of a port and mode each, "S(1:1,2:1)".
            if (j1 + 1 < cell.size() && cell[j1] == '_' && isDigit(cell[j1 + 1])) return std::nullopt;
            return NameAt{apartPorts(cell.substr(a + 1, i1 - a - 1), cell.substr(j0, j1 - j0)), {}, j1};
        }
        // Two digits at least: "S_1" is no S-parameter, and heads columns of something else.
        if (i1 < a + 3) return std::nullopt;
        return NameAt{runPorts(cell.substr(a + 1, i1 - a - 1)), {}, i1};
    }
    // scikit-rf's "s_db 21", "s_deg_unwrap 21", or "s_db.21" as R's read.csv gives it back.
    std::size_t w = a + 1;
    while (w < cell.size() &&
           (isLetter(cell[w]) || (cell[w] == '_' && w + 1 < cell.size() && isLetter(cell[w + 1]))))
        ++w;
    // "s_db21": MATLAB's readtable deletes the blank, leaving scikit-rf's small letters as they are
    // ("S_WavePort1_1" is a port's name).
    const auto smallOnly = [&] {
        return std::all_of(cell.begin() + static_cast<std::ptrdiff_t>(s),
                           cell.begin() + static_cast<std::ptrdiff_t>(w),
                           [](char x) { return isSmall(x) || x == '_'; });
    };
    if (w == a + 1 || w >= cell.size() ||
        (cell[w] != ' ' && cell[w] != '.' && !(isDigit(cell[w]) && smallOnly())))
        return std::nullopt;
    return scikitPorts(cell[w] == '.' ? w + 1 : blanksFrom(cell, w), cell.substr(a + 1, w - a - 1));
}

// Whether the "S" at `s` of `cell` may begin a name: first in the cell, after a sign, or glued to the
// word before it, as MATLAB's readtable deletes the blank of "r S[1,1]" into "rS_1_1_" (a capital "S"
// after a small letter or "dB").
bool nameMayStart(std::string_view cell, std::size_t s) {
    if (upper(cell[s]) != 'S') return false;
    if (s == 0 || !isLetterOrDigit(cell[s - 1])) return true;
    return cell[s] == 'S' && (isSmall(cell[s - 1]) || (s >= 2 && cell[s - 2] == 'd' && cell[s - 1] == 'B'));
}

// Whether a name's ports are two of one digit each ("2,1"), the only ports a word glued after them
// leaves unambiguous ("S21Real").
bool onePortDigits(std::string_view ports) {
    return ports.size() == 3 && ports[1] == ',';
}

// The S-parameter a cell names, in any of the forms tools write (nameAfterS), in any letter case, with
// the kind of its value before, after or around it ("S21_dB", "S11 Log Mag(dB)", "|S21| [dB]",
// "Re(S11)", "dB(S(1,1)) []", "ang_deg(S(2,1))", "r S[1,1]", "arg(S[2][1]) (deg.)", "dB_S_1_1__"), or
// glued to it as MATLAB's readtable glues words by deleting the blank between them and capitalising
// the next ("S21LogMag_dB_", "S21Real", "rS_1_1_", "s_db21"). A word glued after ports of 10 and more
// ("S1011Real") is no name: such ports run on into it (gluedToPortsOfTen). An analyser's trace name
// before it ("reTrc1_S11", "re:Trc2_S21") names its trace, not a port: only the kind in front of it
// counts. Nothing for a cell naming no S-parameter.
std::optional<SParamCell> sParamName(std::string_view cell) {
    for (std::size_t s = 0; s < cell.size(); ++s) {
        if (!nameMayStart(cell, s)) continue;
        auto name = nameAfterS(cell, s);
        if (!name) continue;
        if (name->end < cell.size() && isLetterOrDigit(cell[name->end]) &&
            !(isLetter(cell[name->end]) && onePortDigits(name->ports)))
            continue;  // "S1x", "S1011Real"
        std::string_view before = cell.substr(0, s);
        // "Trc1_" before the name is the analyser's trace, whose number is no port.
        std::size_t t = before.size();
        while (t > 0 && !isLetterOrDigit(before[t - 1])) --t;
        const std::size_t traceDigits = t;
        while (t > 0 && isDigit(before[t - 1])) --t;
        if (t < traceDigits && t >= 3 && equalsNoCase(before.substr(t - 3, 3), "TRC"))
            before = before.substr(0, t - 3);
        const std::string_view after = cell.substr(name->end);
        const bool barred = trim(before).ends_with('|') && trim(after).starts_with('|');
        return SParamCell{std::move(name->ports),
                          std::string(before) + " " + std::string(name->inner) + " " + std::string(after),
                          barred};
    }
    return std::nullopt;
}

// Whether a cell names an S-parameter of ports of 10 and more with a word glued after them, as
// MATLAB's readtable writes "S1011 Real" back ("S1011Real"): ports that run on into a word are not
// read, however they might be cut.
bool gluedToPortsOfTen(std::string_view cell) {
    for (std::size_t s = 0; s < cell.size(); ++s) {
        if (!nameMayStart(cell, s)) continue;
        const auto name = nameAfterS(cell, s);
        if (!name || name->end >= cell.size() || !isLetter(cell[name->end])) continue;
        if (std::count_if(name->ports.begin(), name->ports.end(), isDigit) >= 3) return true;
    }
    return false;
}

// What the value of a column named by an S-parameter is: valueKindOf its words, or the Qucs family's
// "r" and "i" alone before the name ("r S[1,1]", "i S[1,1]").
// The Qucs family's "r" or "i" as the first word of a name's kind: the part it names; nothing for
// another first word, or for one that other words follow where it must stand `alone`.
std::optional<ValueKind> qucsKindOf(std::string_view kind, bool alone) {
    std::size_t i = 0;
    while (i < kind.size() && !isLetterOrDigit(kind[i])) ++i;
    std::size_t j = i;
    while (j < kind.size() && isLetterOrDigit(kind[j])) ++j;
    if (j != i + 1 ||
        (alone && std::any_of(kind.begin() + static_cast<std::ptrdiff_t>(j), kind.end(), isLetterOrDigit)))
        return std::nullopt;
    if (upper(kind[i]) == 'R') return ValueKind::real;
    if (upper(kind[i]) == 'I') return ValueKind::imaginary;
    return std::nullopt;
}

std::optional<ValueKind> kindOfNamed(const SParamCell& name) {
    if (const auto kind = valueKindOf(name.kind)) return kind;
    // Bars and no word around the name: its magnitude, as an EM solver heads "|S(1,1)|".
    if (name.barred && std::none_of(name.kind.begin(), name.kind.end(), isLetterOrDigit))
        return ValueKind::magnitude;
    return qucsKindOf(name.kind, true);
}

// Whether a column named by an S-parameter holds other values than the measured ones of it: its words
// name a kind of value, the Qucs family's "r" and "i" included, and say something else (KindWords).
bool holdsOtherValues(const SParamCell& name) {
    const KindWords k = kindWordsOf(name.kind);
    return k.other && (k.anyKind() || qucsKindOf(name.kind, false));
}

// Whether the words around the S-parameter a heading names say more than the kind of its value
// (KindWords::more): "S21 Target (dB)", "S21 Smoothed dB".
bool saysMore(std::string_view heading) {
    const auto name = sParamName(heading);
    return name && kindWordsOf(name->kind).more;
}

// Whether a name tells its ports: two digits or more, or two ports set apart ("S1" heads a column of
// something else).
bool namesPorts(const SParamCell& name) {
    return name.ports.size() > 1;
}

// A value column: a cell naming an S-parameter (sParamName) and the kind of its value ("S21_dB",
// "Re(S11)"). "S21_GroupDelay", "S11_VSWR" name an S-parameter but hold no value of it.
std::optional<SParamCell> sParamCell(std::string_view cell) {
    auto name = sParamName(cell);
    if (!name || !kindOfNamed(*name)) return std::nullopt;
    return name;
}

// Whether a heading cell names an S-parameter in any form: a value column, the name alone ("S21",
// "S(2,1)"), which leaves its kind of value unsaid, or a column of something measured of it
// ("S21_GroupDelay"). The one rule by which the table's finder, both readers and the reason a table
// gives tell a heading of S-parameters.
bool namesSParameter(std::string_view cell) {
    const auto name = sParamName(cell);
    return name && namesPorts(*name);
}

// The frequency column of a heading: the cell that names a frequency (csvFrequencyColumn), else an
// unnamed first column before columns that all name S-parameters, where scikit-rf's
// Network.to_dataframe and pandas write a frame's index of frequencies, in no stated unit.
std::optional<CsvFrequencyColumn> frequencyColumnOf(const std::vector<std::string_view>& header) {
    if (auto named = csvFrequencyColumn(header)) return named;
    if (header.size() < 2 || !header[0].empty() ||
        !std::all_of(header.begin() + 1, header.end(), namesSParameter))
        return std::nullopt;
    return CsvFrequencyColumn{0, header[0], {}};
}

// Whether a heading cell names S-parameter values: an S-parameter (glued to a word after ports of 10
// and more too), a port or a kind of value.
bool namesValues(std::string_view cell) {
    return namesSParameter(cell) || equalsNoCase(cell, "PORTFROM") || equalsNoCase(cell, "PORTTO") ||
           valueKindOf(cell) || gluedToPortsOfTen(cell);
}

// A name's ports as a refusal names them: "S21" for two ports of one digit, "S(12,1)" for others
// set apart, the digits as written where they run together.
std::string sParameterLabel(std::string_view ports) {
    const std::size_t comma = ports.find(',');
    if (comma == std::string_view::npos) return "S" + boundedCell(ports);
    if (comma == 1 && ports.size() == 3) return std::string{'S', ports[0], ports[2]};
    return "S(" + boundedCell(ports) + ")";
}

// The S(i,j) of n ports that the digits of a name can stand for, in the order of their positions:
// the numbers written without a separator may be cut in more than one place, "2,1" only at its comma.
std::vector<std::pair<int, int>> portsNamed(std::string_view digits, int n) {
    std::vector<std::pair<int, int>> out;
    const std::size_t comma = digits.find(',');
    for (std::size_t cut = 1; cut < digits.size(); ++cut) {
        if (comma != std::string_view::npos && cut != comma) continue;
        const std::string_view a = digits.substr(0, cut), b = digits.substr(cut + (cut == comma));
        if (a.size() > 2 || b.size() > 2 || a.front() == '0' || b.front() == '0') continue;
        const int i = std::stoi(std::string(a)), j = std::stoi(std::string(b));
        if (i <= n && j <= n) out.emplace_back(i, j);
    }
    std::sort(out.begin(), out.end(), [n](const auto& x, const auto& y) {
        return valuePosition(n, x.first, x.second) < valuePosition(n, y.first, y.second);
    });
    return out;
}

// The header as a refusal quotes it, its cells in the file's order: a header of thousands of columns,
// or of a cell of thousands of characters, is cut short, between two characters.
std::string quotedHeader(const std::vector<std::string_view>& cells) {
    constexpr std::size_t kShown = 160;
    std::string text;
    for (std::size_t k = 0; k < cells.size() && text.size() <= kShown; ++k) {
        if (k) text += ',';
        text += utf8Prefix(cells[k], kShown + 1);
    }
    if (text.size() > kShown) text = std::string(utf8Prefix(text, kShown)) + "...";
    return "\"" + text + "\"";
}

// A cell as a cause names it: a cell of thousands of characters is cut short, between two characters.
std::string boundedCell(std::string_view cell) {
    constexpr std::size_t kShown = 60;
    const std::string_view shown = utf8Prefix(cell, kShown);
    return std::string(shown) + (shown.size() < cell.size() ? "..." : "");
}

// A cell as a cause quotes it, bounded by boundedCell.
std::string quotedCell(std::string_view cell) {
    return "\"" + boundedCell(cell) + "\"";
}

}  // namespace

std::optional<double> sParameterCsvNumber(std::string_view cell, std::uint64_t line) {
    double v = 0;
    if (!csvNumber(cell, v)) return std::nullopt;
    // "nan" or "inf" in place of a value stands for nothing measured: drawn, it would dive to the
    // floor of the dB chart or leave a gap, and pass on into every output made from the set.
    if (!std::isfinite(v)) throw Error(notANumberCause(line, cell));
    return v;
}

void checkCsvFrequency(double ghz, std::string_view cell, std::uint64_t line) {
    if (!std::isfinite(ghz))
        throw Error("line " + std::to_string(line) + ": the frequency " + quotedCell(cell) +
                    " is not a finite number");
    if (ghz < 0)
        throw Error("line " + std::to_string(line) + ": the frequency " + quotedCell(cell) + " is negative");
}

double CsvFrequencyColumn::hzPerUnit() const {
    if (unit.empty()) return 1e9;
    if (const auto hz = frequencyUnitHz(unit)) return *hz;
    throw Error("the CSV frequency column " + quotedCell(cell) + " is in " + quotedCell(unit) +
                ", not in Hz, kHz, MHz or GHz");
}

std::optional<CsvFrequencyColumn> csvFrequencyColumn(const std::vector<std::string_view>& header) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (const auto unit = frequencyCellUnit(header[i])) return CsvFrequencyColumn{i, header[i], *unit};
    return std::nullopt;
}

std::vector<std::size_t> frequencyFirstColumns(const std::vector<std::string_view>& header,
                                               std::size_t frequencyColumn) {
    std::vector<std::size_t> at{frequencyColumn};
    const bool rowNumbers = header.size() > 1 && header[0].empty();
    for (std::size_t i = rowNumbers ? 1 : 0; i < header.size(); ++i)
        if (i != frequencyColumn) at.push_back(i);
    return at;
}

int valuePosition(int n, int i, int j) {
    if (n == 2) return (j - 1) * 2 + (i - 1);
    return (i - 1) * n + (j - 1);
}

std::vector<TouchstonePoint> longCsvPoints(std::vector<LongCsvLine> lines, int ports, ReadBudget& budget,
                                           LongCsvMissing* missing) {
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
        throw PortsUnfilled("CSV names port " + std::to_string(ports) + ", but no frequency has the " +
                            std::to_string(size) + " lines that " + std::to_string(ports) + " ports need");
    if (const std::uint64_t cost = pointCount * touchstonePointBytes(size); cost > kMaxTouchstoneBuildBytes)
        budget.refuse(pointsCostCause(pointCount, ports, cost));

    std::vector<TouchstonePoint> points;
    points.reserve(static_cast<std::size_t>(pointCount));
    // The places of the points of one frequency that a line gave a value.
    std::vector<std::uint8_t> given;
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t j = runEnd(i);
        const std::size_t first = points.size();
        given.clear();
        for (std::size_t k = i; k < j; ++k) {
            const LongCsvLine& l = lines[k];
            while (points.size() <= first + l.order) points.emplace_back(l.freq, SParamList(size));
            points[first + l.order].sParams[positionOf(l)] = l.value;
            given.resize((points.size() - first) * size);
            if (l.given) given[l.order * size + positionOf(l)] = 1;
        }
        if (missing) {
            for (std::size_t q = 0; q < given.size(); ++q) {
                if (given[q]) continue;
                if (missing->first.size() < LongCsvMissing::kNamed) {
                    const auto [to, from] = portsOf(ports, q % size);
                    missing->first.push_back({lines[i].freq, 0, static_cast<std::uint8_t>(to),
                                              static_cast<std::uint8_t>(from), false, Complex()});
                }
                ++missing->count;
            }
        }
        i = j;
    }
    return points;
}

std::optional<WideCsvColumns> wideCsvColumns(const std::vector<std::string_view>& header,
                                             const std::vector<std::size_t>& columns) {
    const auto refuse = [&](const std::string& why) {
        throw Error("the CSV header " + quotedHeader(header) + " " + why);
    };
    WideCsvColumns out;
    // The columns of each name, in column order, by what each holds. A name's two columns may stand
    // apart, as scikit-rf writes every dB column before every phase column. Columns that hold no value
    // of an S-parameter ("S21_GroupDelay", "Sigma", pandas' "Unnamed: 9") are not read.
    std::map<std::string, std::array<std::vector<std::size_t>, kValueKinds>> columnsOf;
    std::uint64_t valueColumns = 0;
    for (std::size_t k = 1; k < columns.size(); ++k) {
        const std::size_t c = columns[k];
        // Names of ports of 10 and more glued to a word: the file is a table, said why.
        if (gluedToPortsOfTen(header[c])) return std::nullopt;
        const auto named = sParamCell(header[c]);
        if (!named) {
            // A memory trace or a limit standing before the data's columns would take their place.
            const auto name = sParamName(header[c]);
            out.notRead.emplace_back(c, name && holdsOtherValues(*name) ? WideCsvColumns::NotRead::otherValues
                                                                        : WideCsvColumns::NotRead::noValue);
            continue;
        }
        columnsOf[named->ports][static_cast<std::size_t>(*kindOfNamed(*named))].push_back(c);
        ++valueColumns;
    }
    if (valueColumns == 0) return std::nullopt;
    // Of two columns of one name and kind, the one whose name says nothing more than the S-parameter and
    // the kind is the measurement: "S21_dB" is read, not "S21 Target (dB)" standing before it.
    for (auto& named : columnsOf)
        for (auto& cs : named.second)
            std::stable_partition(cs.begin(), cs.end(), [&](std::size_t c) { return !saysMore(header[c]); });
    // Names of up to kMaxCsvPorts ports, each standing for its own S(i,j), are at most that many.
    if (valueColumns / 2 > static_cast<std::uint64_t>(kMaxCsvPorts) * kMaxCsvPorts)
        refuse("names more than " + std::to_string(kMaxCsvPorts) + " ports");
    constexpr const char* kOwnName =
        "each S-parameter takes two columns of its own name, as S21_dB,S21_PhaseDeg";

    struct Pair {
        std::size_t first, second;  // the columns of the value's first and second number
        std::string_view ports;
        PairFormat format;
    };
    std::vector<Pair> found;
    for (const auto& named : columnsOf) {
        // Plain names, not structured bindings: clang lets a lambda capture those only from version
        // 16, and the fuzz build takes the system's clang 14.
        const std::string& ports = named.first;
        const auto& of = named.second;
        const auto kind = [&of](ValueKind k) -> const std::vector<std::size_t>& {
            return of[static_cast<std::size_t>(k)];
        };
        // The k-th column of one kind pairs with the k-th of its partner: Re with Im, dB with a phase,
        // a magnitude with the phases the dB columns leave.
        std::vector<std::size_t> left;
        const auto pairUp = [&](const std::vector<std::size_t>& a, std::span<const std::size_t> b,
                                PairFormat format) {
            const std::size_t m = std::min(a.size(), b.size());
            for (std::size_t q = 0; q < m; ++q) found.push_back({a[q], b[q], ports, format});
            left.insert(left.end(), a.begin() + static_cast<std::ptrdiff_t>(m), a.end());
            return b.subspan(m);
        };
        const auto& phases = kind(ValueKind::phase);
        const auto unpairedIm = pairUp(kind(ValueKind::real), kind(ValueKind::imaginary), PairFormat::ri);
        left.insert(left.end(), unpairedIm.begin(), unpairedIm.end());
        const auto afterDb = pairUp(kind(ValueKind::db), phases, PairFormat::db);
        const auto unpairedPhase = pairUp(kind(ValueKind::magnitude), afterDb, PairFormat::ma);
        left.insert(left.end(), unpairedPhase.begin(), unpairedPhase.end());
        const auto& radians = kind(ValueKind::phaseNotInDegrees);
        // A name that gives its two ports and a pair of them stands for its S(i,j): its further columns
        // are not read, as a name given again is not: a kind of value its pair holds given again
        // (scikit-rf's unwrapped phase beside its phase), or a third kind beside the pair (an analyser's
        // linear magnitude beside its dB and phase, a phase in radians).
        if (ports.find(',') != std::string::npos &&
            std::any_of(found.begin(), found.end(), [&](const Pair& p) { return p.ports == ports; })) {
            std::array<bool, kValueKinds> paired{};
            for (const Pair& p : found) {
                if (p.ports != ports) continue;
                for (std::size_t k = 0; k < kValueKinds; ++k)
                    paired[k] = paired[k] || std::find(of[k].begin(), of[k].end(), p.first) != of[k].end() ||
                                std::find(of[k].begin(), of[k].end(), p.second) != of[k].end();
            }
            for (std::size_t k = 0; k < kValueKinds; ++k)
                for (const std::size_t c : of[k])
                    if (std::find(left.begin(), left.end(), c) != left.end() ||
                        k == static_cast<std::size_t>(ValueKind::phaseNotInDegrees))
                        out.notRead.emplace_back(c, paired[k] ? WideCsvColumns::NotRead::repeated
                                                              : WideCsvColumns::NotRead::anotherKind);
            continue;
        }
        if (!radians.empty()) refuse(phaseNotInDegreesCause(header[radians.front()]));
        if (left.empty()) continue;
        std::size_t all = 0;
        for (const auto& cs : of) all += cs.size();
        std::sort(left.begin(), left.end());
        if (all % 2 || left.size() < 2)
            refuse("names " + sParameterLabel(ports) + " in " + std::to_string(all) +
                   (all == 1 ? " column: " : " columns: ") + kOwnName);
        refuse("pairs " + quotedCell(header[left[0]]) + " with " + quotedCell(header[left[1]]) + ": not " +
               kValuePairs);
    }
    // Pairs in the order their columns stand: a name given more than once takes its S(i,j) so.
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) {
        return std::min(x.first, x.second) < std::min(y.first, y.second);
    });
    // A name that gives its two ports stands for one S(i,j) however often and in whatever form it is
    // given ("dB(S(2,1))" and "S21_dB"): the first of its pairs whose names say nothing more than the
    // S-parameter and the kind is read, else its first, the others named as not read.
    const auto plain = [&](const Pair& p) {
        return !saysMore(header[p.first]) && !saysMore(header[p.second]);
    };
    std::map<std::string_view, const Pair*> chosen;
    for (const Pair& p : found) {
        if (p.ports.find(',') == std::string_view::npos) continue;
        const auto [at, fresh] = chosen.emplace(p.ports, &p);
        if (!fresh && !plain(*at->second) && plain(p)) at->second = &p;
    }
    std::map<std::string_view, std::vector<std::size_t>> pairsOf;
    std::vector<Pair> kept;
    for (const Pair& p : found) {
        auto& ks = pairsOf[p.ports];
        if (const auto at = chosen.find(p.ports); at != chosen.end() && at->second != &p) {
            out.notRead.emplace_back(std::min(p.first, p.second), WideCsvColumns::NotRead::repeated);
            out.notRead.emplace_back(std::max(p.first, p.second), WideCsvColumns::NotRead::repeated);
            continue;
        }
        if (p.format != found.front().format) refuse("mixes pairs of different kinds of values");
        ks.push_back(kept.size());
        kept.push_back(p);
    }
    // A column standing before the first its name is read from says something more than it: it is named
    // as holding other values, not as given again.
    for (auto& [c, why] : out.notRead) {
        if (why != WideCsvColumns::NotRead::repeated) continue;
        const auto name = sParamName(header[c]);
        const auto at = name ? chosen.find(name->ports) : chosen.end();
        if (at != chosen.end() && c < std::min(at->second->first, at->second->second))
            why = WideCsvColumns::NotRead::otherValues;
    }
    std::sort(out.notRead.begin(), out.notRead.end());
    const auto pairs = static_cast<std::uint64_t>(kept.size());
    // The fewest ports whose S-parameters take each name as often as it is given ("S111" stands for
    // two of eleven ports, S1,11 and S11,1).
    int n = 1;
    for (const auto& [ports, ks] : pairsOf) {
        const auto named = portsNamed(ports, kMaxCsvPorts);
        if (named.empty())
            refuse("names " + sParameterLabel(ports) + ", which is no S-parameter of up to " +
                   std::to_string(kMaxCsvPorts) + " ports");
        if (ks.size() > named.size()) refuse("names " + sParameterLabel(ports) + " more than once");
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
        throw SomeSParametersNamed("the CSV header " + quotedHeader(header) + " " + cause, cause);
    }

    out.ports = n;
    out.positions.resize(pairs);
    for (const auto& [ports, ks] : pairsOf) {
        const auto named = portsNamed(ports, n);
        for (std::size_t m = 0; m < ks.size(); ++m)
            out.positions[ks[m]] =
                static_cast<std::size_t>(valuePosition(n, named[m].first, named[m].second));
    }
    out.format = kept.front().format;
    for (const Pair& p : kept) out.cells.emplace_back(p.first, p.second);
    return out;
}

void splitCsvCells(std::string_view line, std::vector<std::string_view>& cells, std::string& unquoted,
                   ReadBudget& budget, char separator) {
    cells.clear();
    // Room for every cell, charged before it is taken: one line of millions of commas would
    // otherwise take gigabytes as cells.
    budget.reserve(cells, cellSeparators(line, separator) + 1, ReadBudget::Use::met);
    if (line.find('"') == std::string_view::npos) {
        eachWrittenCell(line, separator, [&](std::string_view cell) { cells.push_back(trim(cell)); });
        return;
    }
    // The unquoted text is never longer than the line: room for the line keeps every view into it.
    unquoted.clear();
    if (line.size() > unquoted.capacity()) {
        budget.charge(line.size() - unquoted.capacity(), ReadBudget::Use::met);
        unquoted.reserve(line.size());
    }
    eachWrittenCell(line, separator, [&](std::string_view cell) {
        const std::size_t start = unquoted.size();
        bool quoted = false;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            if (cell[i] != '"')
                unquoted += cell[i];
            else if (quoted && i + 1 < cell.size() && cell[i + 1] == '"')
                unquoted += cell[++i];
            else
                quoted = !quoted;
        }
        cells.push_back(trim(std::string_view(unquoted.data() + start, unquoted.size() - start)));
    });
}

std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseCsvToRfFile(*decoded, name);
    ContentLines lines(text);
    ReadBudget budget(name, text.size(), "its points");
    const auto first = lines.heading(budget);
    if (!first) return std::nullopt;
    std::vector<std::string_view> header;
    std::string headerText;
    splitCsvCells(first->text, header, headerText, budget);
    dropEmptyLastHeading(header);
    auto set = isLongHeader(header) ? parseLong(text, lines, header, name, budget)
                                    : parseWide(lines, header, name, budget);
    if (set)
        if (auto notRead = lines.tablesNotRead()) set->readWarnings.push_back(std::move(*notRead));
    return set;
}

namespace {

char separatorOfHeading(std::string_view heading, ReadBudget& budget);

// One row of a table: its cells as text. Every line was charged with one field already; the fields
// beyond it, and the characters of a field longer than a string holds in itself, are charged before
// they are made.
std::vector<std::string> csvFields(std::string_view line, char separator,
                                   std::vector<std::string_view>& cells, std::string& unquoted,
                                   ReadBudget& budget) {
    budget.charge(cellSeparators(line, separator) * sizeof(std::string), ReadBudget::Use::built);
    splitCsvCells(line, cells, unquoted, budget, separator);
    std::vector<std::string> fields;
    fields.reserve(cells.size());
    for (const std::string_view cell : cells) {
        if (cell.size() > std::string().capacity()) budget.charge(cell.size() + 1, ReadBudget::Use::built);
        fields.emplace_back(cell);
    }
    return fields;
}

}  // namespace

std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name) {
    if (auto decoded = decodeUtf16Text(text)) return _parseSpreadSheetCsvToRfFile(*decoded, name);
    ReadBudget budget(name, text.size(), "its table");
    // The lines from the heading on: what stands above it is no row. Rows under no heading are all
    // rows, the first among them.
    ContentLines lines(text);
    const auto heading = lines.heading(budget);
    const ContentLines rowsFrom = lines;
    std::uint64_t count = 0;
    while (lines.next()) ++count;
    if (count == 0) return std::nullopt;
    // Every line makes a row of one field at least: a text of many short lines is refused before a
    // row is built. What a row holds beyond that is charged before it is built.
    using Row = std::vector<std::string>;
    budget.charge((count + 1) * (sizeof(Row) + sizeof(std::string)), ReadBudget::Use::built);
    lines = rowsFrom;
    RFFile file;
    file.name = name;
    file.isVisible = true;
    file.s2pHeader = "! Opened from Spreadsheet CSV\n";
    file.isSpreadsheet = true;
    std::vector<std::string_view> cells;
    std::string unquoted;
    // Rows stand against their heading as the S-parameter reader takes them (rowShapeOf): a row name
    // first is shown under an empty heading, as pandas heads its index, and an empty cell ending every
    // row is no column. Shown as they stand, every value would sit under the heading of another column.
    // Its cells are cut at the separator the heading's are (separatorOfHeading), as a table's reason
    // names it.
    RowShape shape;
    const char separator = heading ? separatorOfHeading(heading->text, budget) : ',';
    if (heading) {
        Row headers = csvFields(heading->text, separator, cells, unquoted, budget);
        while (headers.size() > 1 && headers.back().empty()) headers.pop_back();
        shape =
            rowShapeOf(rowsFrom, std::vector<std::string_view>(headers.begin(), headers.end()), separator);
        if (shape.rowNameFirst) headers.insert(headers.begin(), std::string());
        file.tableHeaders = std::move(headers);
    }
    std::vector<Row> rows;
    rows.reserve(count);
    std::size_t widest = 0;
    while (const auto line = lines.next()) {
        budget.readUpTo(lines.offset());
        rows.push_back(csvFields(line->text, separator, cells, unquoted, budget));
        // The padding past the heading's cells heads nothing; the row name keeps its column.
        if (heading)
            while (rows.back().size() > shape.cells + shape.rowNameFirst && rows.back().back().empty())
                rows.back().pop_back();
        widest = std::max(widest, rows.back().size());
    }
    // A table shows the columns its headers name: rows under no heading show every cell under
    // empty ones, none of them taken for a name.
    if (!heading) {
        budget.charge(widest * sizeof(std::string), ReadBudget::Use::built);
        file.tableHeaders = std::vector<std::string>(widest);
    }
    if (auto notRead = lines.tablesNotRead()) file.readWarnings.push_back(std::move(*notRead));
    file.tableRows = std::move(rows);
    return file;
}

namespace {

// Whether a cell holds a complex number as numpy, pandas and MATLAB write one: "(0.1+0.2j)", "0.1-0.2i".
bool holdsComplexNumber(std::string_view cell) {
    cell = trim(cell);
    if (cell.size() > 2 && cell.front() == '(' && cell.back() == ')')
        cell = trim(cell.substr(1, cell.size() - 2));
    if (cell.size() < 4 || (cell.back() != 'j' && cell.back() != 'J' && cell.back() != 'i')) return false;
    cell.remove_suffix(1);
    // The sign that parts the imaginary part from the real one: not one that opens the cell or an
    // exponent.
    for (std::size_t k = cell.size() - 1; k > 0; --k)
        if ((cell[k] == '+' || cell[k] == '-') && upper(cell[k - 1]) != 'E')
            return numberCell(cell.substr(0, k)) && numberCell(cell.substr(k));
    return false;
}

// How a heading cell names the ports of an S-parameter where it names them by no numbers alone: by
// words, as "S(LumpPort1,LumpPort1)", "S[WavePort1,WavePort2]", a 3D EM solver's terminal
// "dB(St(Port1_T1,Port1_T1)) []" and modal "S(WavePort1:1,WavePort2:1)" (MATLAB's
// "S_LumpPort1_LumpPort1_", R's "S.LumpPort1.LumpPort1."): two words that each start with a letter
// and end with a digit, set apart by signs; or with modes, as "S(1:1,2:1)": a port number, a colon and
// the mode's ("S_1_1_2_1_", "S.1.1.2.1." as MATLAB and R give it back). An "S" or an "St" opens the
// name.
enum class PortsNamed { byNumbers, byWords, withModes };

PortsNamed portsNamedIn(std::string_view cell) {
    // The end of the port that starts at i, its mode after a colon included, and whether it is a word.
    struct Port {
        std::size_t end = 0;
        bool word = false;
        bool mode = false;
    };
    const auto portAt = [&](std::size_t i) -> std::optional<Port> {
        if (i >= cell.size() || !isLetterOrDigit(cell[i])) return std::nullopt;
        std::size_t j = i;
        while (j < cell.size() && isLetterOrDigit(cell[j])) ++j;
        Port p{j, isLetter(cell[i]), false};
        if (!isDigit(cell[j - 1]) || (!p.word && j - i > 2)) return std::nullopt;
        if (j + 1 < cell.size() && cell[j] == ':' && isDigit(cell[j + 1]))
            p = {digitsFrom(cell, j + 1), p.word, true};
        return p;
    };
    const auto signs = [&](std::size_t i) {
        while (i < cell.size() && !isLetterOrDigit(cell[i]) && cell[i] != ' ') ++i;
        return i;
    };
    PortsNamed found = PortsNamed::byNumbers;
    for (std::size_t s = 0; s + 1 < cell.size(); ++s) {
        if (upper(cell[s]) != 'S' || (s > 0 && isLetterOrDigit(cell[s - 1]))) continue;
        const std::size_t open = s + 1 < cell.size() && upper(cell[s + 1]) == 'T' ? s + 2 : s + 1;
        const std::size_t first = signs(open);
        if (first == open) continue;
        const auto a = portAt(first);
        if (!a) continue;
        const std::size_t second = signs(a->end);
        const auto b = second > a->end ? portAt(second) : std::nullopt;
        if (!b) continue;
        if (a->word || b->word) return PortsNamed::byWords;
        if (a->mode || b->mode) found = PortsNamed::withModes;
        // Four numbers set apart, as MATLAB and R give "S(1:1,2:1)" back: "S_1_1_2_1_", "S.1.1.2.1.".
        const std::size_t third = signs(b->end);
        const auto c = third > b->end ? portAt(third) : std::nullopt;
        const std::size_t fourth = c ? signs(c->end) : 0;
        const auto d = c && fourth > c->end ? portAt(fourth) : std::nullopt;
        if (c && d && !c->word && !d->word) found = PortsNamed::withModes;
    }
    return found;
}

// Whether a header names S-parameters, ports or a frequency.
bool namesSParameterData(const std::vector<std::string_view>& header) {
    return csvFrequencyColumn(header) || findColumn(header, "PORTFROM") >= 0 ||
           findColumn(header, "PORTTO") >= 0 || std::any_of(header.begin(), header.end(), namesSParameter);
}

// The separator a table's heading cuts its cells at: a comma, unless its cells cut at commas are one, or
// name no frequency and values ("Freq(GHz);dB(S(1,1))"), and cut at a semicolon or a tab they name
// S-parameters, ports or a frequency, or cut at blanks a frequency and values, as a spreadsheet set to a
// locale whose decimal mark is the comma and numpy's savetxt write it. Blanks stand between the words of
// one heading too ("Frequency (Hz)"): cut at them, a line is a heading only as the table's finder takes one.
char separatorOfHeading(std::string_view heading, ReadBudget& budget) {
    std::vector<std::string_view> header, cells;
    std::string unquoted, text;
    splitCsvCells(heading, header, unquoted, budget);
    dropEmptyLastHeading(header);
    for (const char separator : kOtherSeparators) {
        if (header.size() > 1 && (separator == ' ' || namesFrequencyAndValues(header))) continue;
        splitCsvCells(heading, cells, text, budget, separator);
        if (cells.size() > 1 &&
            (separator == ' ' ? namesFrequencyAndValues(cells) : namesSParameterData(cells)))
            return separator;
    }
    return ',';
}

// Why a text read as a table is not S-parameters, when its header names S-parameters, ports or a
// frequency, or when its rows stand under no heading; empty for a header that names none of them, a
// table of something else.
std::string asTableReason(std::string_view text, const std::string& name) {
    ContentLines lines(text);
    ReadBudget budget(name, text.size(), "its header");
    const auto first = lines.heading(budget);
    if (!first || leadsWithNumber(first->text))
        return "no line above its rows heads them with a frequency and S-parameter columns (such as "
               "\"Freq(GHz),S11_Re,S11_Im\")";
    std::vector<std::string_view> header;
    std::string unquoted;
    if (const char separator = separatorOfHeading(first->text, budget); separator != ',')
        return std::string("its cells are separated by ") +
               (separator == ';'    ? "semicolons"
                : separator == '\t' ? "tabs"
                                    : "blanks") +
               ", not by commas";
    splitCsvCells(first->text, header, unquoted, budget);
    dropEmptyLastHeading(header);
    const auto frequency = isLongHeader(header) ? csvFrequencyColumn(header) : frequencyColumnOf(header);
    if (isLongHeader(header) && !frequency)
        return "its header names ports but no frequency column (such as \"Freq(GHz)\")";
    if (isLongHeader(header))
        return "none of its lines holds a frequency, two port numbers and the cells of its values";
    if (const auto glued = std::find_if(header.begin(), header.end(), gluedToPortsOfTen);
        glued != header.end())
        return "its header glues a word to ports of 10 and more in " + quotedCell(*glued) +
               ": such ports are read only set apart from what follows (such as \"S(10,11) Real\")";
    if (!std::any_of(header.begin(), header.end(), namesSParameter)) {
        for (const auto how : {PortsNamed::byWords, PortsNamed::withModes})
            if (const auto named = std::find_if(header.begin(), header.end(),
                                                [how](std::string_view c) { return portsNamedIn(c) == how; });
                named != header.end())
                return "its header names the ports of " + quotedCell(*named) +
                       (how == PortsNamed::byWords ? " by words" : " with their modes") +
                       ", not by numbers (such as \"S(2,1)\")";
        if (frequency) return "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")";
        return {};
    }
    if (!frequency) return "its header names S-parameters but no frequency column (such as \"Freq(GHz)\")";
    // numpy and pandas write a complex number in one cell, as "(0.1+0.2j)". The row's cells take a
    // buffer of their own: the header's quoted cells are views into theirs, read again below.
    std::vector<std::string_view> cells;
    std::string rowText;
    if (const auto row = lines.next()) {
        splitCsvCells(row->text, cells, rowText, budget);
        if (const auto complex = std::find_if(cells.begin(), cells.end(), holdsComplexNumber);
            complex != cells.end())
            return "its cells hold complex numbers, as " + quotedCell(*complex) +
                   ": each S-parameter takes two columns of numbers (such as \"S21_Re,S21_Im\")";
    }
    if (std::none_of(header.begin(), header.end(),
                     [](std::string_view c) { return sParamCell(c).has_value(); }))
        return "its header names S-parameters but not what their values are (such as "
               "\"S21_dB,S21_PhaseDeg\")";
    return "none of its lines holds a frequency and a cell for each of its " + std::to_string(header.size()) +
           " columns";
}

// Why a text gives no table: a heading of S-parameters with no row under it, or no line but comments
// and a heading of something else.
std::string noTableCause(std::string_view text, const std::string& name) {
    ContentLines lines(text);
    ReadBudget budget(name, text.size(), "its header");
    if (const auto heading = lines.heading(budget)) {
        std::vector<std::string_view> cells;
        std::string unquoted;
        splitCsvCells(heading->text, cells, unquoted, budget);
        if (namesFrequencyAndValues(cells))
            return name + " holds no row under its heading " + quotedCell(heading->text);
    }
    return name +
           " holds no S-parameter columns and fewer than two lines: a table needs a header line and a row";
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
    if (!set) throw Error(noTableCause(text, name));
    if (some)
        out.asTableBecause = "its header " + some->cause;
    else if (set->isSpreadsheet)
        out.asTableBecause = asTableReason(text, name);
    out.set = std::move(*set);
    return out;
}

}  // namespace korvex

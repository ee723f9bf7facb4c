// The chart's Open CSV against CSV files composed from the parts tools write them with: the names of
// an S-parameter and of the kind of its value, the frequency heading and its unit, the columns and
// separators that pandas, R, MATLAB, numpy, spreadsheets and analysers add around the table, and the
// columns of other measures beside the S-parameters. Each file is composed by a fixed-seed generator
// from a random network, and what readCsvFile gives is compared with that network; a form no reader
// can take is checked to be shown as a table of every row, said why. A failing file is cut down to
// the fewest parts that still fail the same way, and printed whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rf/csv_import.h"
#include "scratch_folder.h"

namespace korvex::csv_grammar_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The parts a file is composed of; option 0 of each is the plainest form, that of the converter's
// own wide CSV ("Freq(GHz),S11_dB,S11_PhaseDeg,..." with nothing around it).
enum Dim : int {
    Ports,      // 2, 1, 3, 4, 10, 12
    Points,     // 3, 1, 2, 5
    Family,     // dB and phase, Re and Im, Mag and phase
    NameForm,   // S21, S_21, S(2,1), S[2,1], S[2][1]
    Place,      // where the kind stands: after, as a function, around, Qucs's prefix, scikit-rf's, a trace's
    Spelling,   // which spelling of that place, modulo the number it has
    Mixed,      // each pair's second column named in another form ("dB(S(2,1))" beside "S21_PhaseDeg")
    Order,      // held order, row by row, shuffled pairs, every first kind first, each pair's second first
    Transform,  // as written, as MATLAB's readtable/writetable gives it back, as R's read.csv/write.csv does
    FreqUnit,   // GHz, Hz, kHz, MHz, no unit over Hz, no unit over GHz
    FreqSpelling,  // how the frequency heading spells the unit, modulo the number of spellings
    Sweep,         // where the sweep starts: 1 GHz, 0 Hz, 9 kHz, 100 kHz, 300 kHz, 1 MHz
    Whole,         // none, or the sweep in whole numbers of its unit: 0, 1, 2... or 1, 2, 3...
    FreqLast,      // the frequency column first or last
    Index,         // none, pandas' index, R's write.csv row names, pandas' index_label=False, R's write.table
    EmptyCol,      // none, pandas' "Unnamed: 9" of empty cells, R's "X" of NA
    Trailing,      // none, a separator ending every line, ending every row, two empty cells ending every line
    Frame,         // none, an analyser's export, the same with a second table, numpy's "# " heading, a title
    Excel,         // every line padded with separators to the widest, as a spreadsheet saves a CSV
    Remark,        // none, or a remark typed in the cell right of one row
    Quote,         // cells holding a comma quoted, every cell quoted (QUOTE_ALL), R's text quoted
    Separator,     // commas, semicolons, semicolons and decimal commas (a spreadsheet's locale), tabs
    Thousands,     // the frequency cells grouped by thousands, as a spreadsheet formats them
    Extras,        // 0, 1 or 2 columns of other measures ("S21_GroupDelay", "Sigma")
    OtherValues,   // none, an analyser's memory trace of one S-parameter before its data, a spec and a limit
    Dup,           // S21's first kind also named in another form, holding the same numbers
    CutRow,        // a row cut short before its last value
    Crlf,          // LF or CRLF line ends
    LastColumn,    // none, or a last column of the frame: text in every row ("Status"), notes in a few rows,
                   // empty, NA; or a heading "Notes" typed after the last, a note beside one row
    Unreadable,    // none, complex cells "(1+2j)", ports named by words "S(LumpPort1,LumpPort2)", with
                   // modes "S(1:1,2:1)"
    kDims
};

struct DimInfo {
    const char* name;
    std::vector<int> weights;  // of each option when composing at random
};

const DimInfo kDimInfo[kDims] = {
    {"ports", {30, 20, 20, 20, 2, 2}},
    {"points", {4, 1, 2, 2}},
    {"family", {1, 1, 1}},
    {"name", {1, 1, 1, 1, 1}},
    {"kind", {4, 3, 2, 2, 2, 2}},
    {"spelling", {1, 1, 1, 1, 1, 1}},
    {"mixed", {6, 1}},
    {"order", {3, 1, 1, 1, 1}},
    {"transform", {3, 1, 1}},
    {"frequnit", {2, 1, 1, 1, 2, 1}},
    {"freqspelling", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"sweep", {1, 1, 1, 1, 1, 1}},
    {"whole", {6, 1, 1}},
    {"freqlast", {8, 1}},
    {"index", {4, 1, 1, 1, 1}},
    {"emptycol", {6, 1, 1}},
    {"trailing", {5, 1, 1, 1}},
    {"frame", {4, 1, 1, 1, 1}},
    {"excel", {5, 1}},
    {"remark", {5, 1}},
    {"quote", {4, 1, 1}},
    {"separator", {8, 1, 1, 1}},
    {"thousands", {6, 1}},
    {"extras", {6, 2, 1}},
    {"othervalues", {6, 1, 1}},
    {"dup", {9, 1}},
    {"cutrow", {8, 1}},
    {"crlf", {3, 1}},
    {"lastcolumn", {6, 1, 1, 1, 1, 1}},
    {"unreadable", {0, 0, 0, 0}},  // set by the test that composes them
};

constexpr int kPortCounts[] = {2, 1, 3, 4, 10, 12};
constexpr int kPointCounts[] = {3, 1, 2, 5};
constexpr double kSweepStarts[] = {1e9, 0, 9e3, 1e5, 3e5, 1e6};

enum Fam { dbPhase, reIm, magPhase };
enum PlaceKind { suffix, function, around, qucs, skrf, trace };

struct Recipe {
    std::array<int, kDims> v{};
    std::uint32_t seed = 0;
};

// The words around an S-parameter's name for each kind of value: before and after it, for its first
// and second number.
struct Spelled {
    const char* before[2];
    const char* after[2];
};

std::vector<Spelled> spellingsOf(int place, int family) {
    switch (place) {
        case suffix:
            if (family == dbPhase)
                return {{{"", ""}, {"_dB", "_PhaseDeg"}},
                        {{"", ""}, {" dB", " Phase"}},
                        {{"", ""}, {" Log Mag(dB)", " Phase(deg)"}},
                        {{"", ""}, {"_db", "_deg"}},
                        {{"", ""}, {" [dB]", " [deg]"}},
                        {{"", ""}, {" (dB)", " (deg)"}}};
            if (family == reIm)
                return {{{"", ""}, {"_re", "_im"}},
                        {{"", ""}, {"_Re", "_Im"}},
                        {{"", ""}, {"(REAL)", "(IMAG)"}},
                        {{"", ""}, {" Real", " Imag"}},
                        {{"", ""}, {" re", " im"}}};
            return {{{"", ""}, {"_Mag", "_PhaseDeg"}},
                    {{"", ""}, {" Mag(lin)", " Phase(deg)"}},
                    {{"", ""}, {"_mag", "_deg"}},
                    {{"", ""}, {" Magnitude", " Angle"}}};
        case function:
            if (family == dbPhase)
                return {{{"dB(", "ang_deg("}, {")", ")"}},
                        {{"dB(", "ang_deg("}, {") []", ") []"}},
                        {{"DB(", "PHASE("}, {")", ")"}}};
            if (family == reIm)
                return {{{"Re(", "Im("}, {")", ")"}},
                        {{"re(", "im("}, {")", ")"}},
                        {{"real(", "imag("}, {")", ")"}}};
            return {{{"mag(", "ang_deg("}, {")", ")"}}, {{"Mag(", "Phase("}, {")", ")"}}};
        case around:
            if (family == dbPhase)
                return {{{"|", "arg("}, {"| (dB)", ") (deg.)"}}, {{"|", "arg("}, {"| [dB]", ") [deg]"}}};
            return {};
        case qucs:
            if (family == reIm) return {{{"r ", "i "}, {"", ""}}};
            return {};
        case skrf:
            if (family == dbPhase) return {{{"s_db ", "s_deg "}, {"", ""}}};
            if (family == reIm) return {{{"s_re ", "s_im "}, {"", ""}}};
            return {{{"s_mag ", "s_deg "}, {"", ""}}};
        case trace:
            if (family == reIm) return {{{"re", "im"}, {"", ""}}, {{"re:", "im:"}, {"", ""}}};
            return {};
    }
    return {};
}

constexpr const char* kPlaceNames[] = {"after", "function", "around", "qucs", "scikit-rf", "trace"};

std::string portName(int nameForm, int i, int j) {
    const std::string a = std::to_string(i), b = std::to_string(j);
    switch (nameForm) {
        case 0:
            return "S" + a + b;
        case 1:
            return "S_" + a + b;
        case 2:
            return "S(" + a + "," + b + ")";
        case 3:
            return "S[" + a + "," + b + "]";
        default:
            return "S[" + a + "][" + b + "]";
    }
}

constexpr const char* kNameForms[] = {"S21", "S_21", "S(2,1)", "S[2,1]", "S[2][1]"};

// The heading of S(i,j)'s number `kind` (0 or 1) in the form `place` and spelling `spelling`.
std::string valueHeading(int place, int spelling, int family, int nameForm, int i, int j, int kind, int trc) {
    const auto spellings = spellingsOf(place, family);
    const Spelled& s = spellings[static_cast<std::size_t>(spelling) % spellings.size()];
    const int k = kind;
    if (place == skrf) return std::string(s.before[k]) + std::to_string(i) + std::to_string(j);
    if (place == trace)
        return std::string(s.before[k]) + "Trc" + std::to_string(trc) + "_S" + std::to_string(i) +
               std::to_string(j);
    return std::string(s.before[k]) + portName(nameForm, i, j) + s.after[k];
}

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// MATLAB's readtable/writetable (VariableNamingRule 'modify'): blanks deleted and the small letter
// after them made a capital, gluing the words ("S21 Log Mag(dB)" as "S21LogMag_dB_"), every other sign
// that is no letter, digit or "_" turned into "_", an "x" before a name that starts with no letter.
std::optional<std::string> matlabName(const std::string& h) {
    if (h.empty()) return h;
    std::string out;
    bool capital = false;
    for (char c : h) {
        if (isSpace(c)) {
            capital = true;
            continue;
        }
        if (capital && !out.empty() && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        capital = false;
        out += isAlnum(c) || c == '_' ? c : '_';
    }
    if (!((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z'))) out = "x" + out;
    return out;
}

// R's read.csv (make.names): every sign that is no letter, digit, "." or "_" turned into ".", an "X"
// before a name that starts with a digit, a "_" or a dot and a digit; an empty name is "X".
std::string rName(const std::string& h) {
    if (h.empty()) return "X";
    std::string out;
    for (char c : h) out += isAlnum(c) || c == '.' || c == '_' ? c : '.';
    const bool digit0 = out[0] >= '0' && out[0] <= '9';
    if (digit0 || out[0] == '_' || (out[0] == '.' && out.size() > 1 && out[1] >= '0' && out[1] <= '9'))
        out = "X" + out;
    return out;
}

std::string num(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

bool containsNoCase(const std::string& hay, const std::string& needle) {
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    return lower(hay).find(lower(needle)) != std::string::npos;
}

// "Hz" standing as a unit of its own, not the end of "GHz", "MHz" or "kHz".
bool saysHertz(const std::string& s) {
    for (std::size_t at = s.find("Hz"); at != std::string::npos; at = s.find("Hz", at + 1))
        if (at == 0 || !isAlnum(s[at - 1])) return true;
    return false;
}

// A composed file and the truth it holds.
struct Composed {
    std::string text;
    int ports = 0;
    std::vector<double> ghz;                   // of each point read
    std::vector<std::vector<Complex>> values;  // of each point read, in held positions
    std::size_t rows = 0;                      // rows the table of an unreadable form holds
    std::vector<std::string> mustSay;          // each said by some read warning
    std::vector<std::string> maySay;           // a read warning may say any of these
    bool hertzSaid = false;                    // a read warning says the column is read in Hz
    std::string problem;                       // what the reason for an unreadable form names
    // A readable form the generator knows no reader takes as written: a table of every row whose reason
    // names `problem` (other separators, ports of 10 and more glued to a word).
    bool asTable = false;
    // A refusal, or a table, whose reason names this is as sound as a read: one S-parameter named in
    // three columns, where its readers may take it as given twice or refuse it, saying so.
    std::string refusalNaming;
    // The headers of a table cut at another separator: each heading as written, an empty one first over
    // row names under no heading.
    std::vector<std::string> headers;
};

struct Column {
    std::string heading;
    bool headed = true;    // false: no heading cell (row names under no heading)
    bool text = false;     // its cells are text (row names)
    bool rQuoted = false;  // R quotes its row names and their empty heading whatever else it quotes
    bool typedPast =
        false;          // a heading typed past the rows' last column: a row holds its cell only when full
    int position = -1;  // the held position of the S-parameter whose value it is read as
    std::vector<std::string> cells;
};

std::string quoted(const std::string& cell) {
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The frequency heading of unit `unit` (GHz, Hz, kHz, MHz, none, none) in spelling `spelling`.
std::string frequencyHeading(int unit, int spelling) {
    if (unit >= 4) {
        static const char* kBare[] = {"freq", "Frequency", "Freq", "f", "FREQ"};
        return kBare[spelling];
    }
    static const char* kUnitNames[] = {"GHz", "Hz", "kHz", "MHz"};
    const std::string u = kUnitNames[unit];
    const std::string forms[] = {
        "Freq(" + u + ")", "Frequency (" + u + ")", "f (" + u + ")",   "Freq [" + u + "]", "Freq_" + u,
        "Frequency/" + u,  "Frequency in " + u,     "FREQ(" + u + ")", "freq [" + u + "]"};
    return forms[spelling];
}

// The file `recipe` composes, or nothing for parts that do not go together.
std::optional<Composed> compose(const Recipe& recipe) {
    const auto& v = recipe.v;
    const int n = kPortCounts[v[Ports]];
    const int points = kPointCounts[v[Points]];
    const int family = v[Family];
    const int place = v[Place];
    const int unreadable = v[Unreadable];
    const bool twoDigits = n >= 10;
    // Parts that do not go together, or that a tool never writes together.
    if (spellingsOf(place, family).empty()) return std::nullopt;
    if (v[Spelling] >= static_cast<int>(spellingsOf(place, family).size())) return std::nullopt;
    if ((place == skrf || place == trace) && (v[NameForm] != 0 || twoDigits)) return std::nullopt;
    // Ports of 10 and more run together ("S1011") are not composed, but where MATLAB glues the word
    // after them to them ("S1011 dB" as "S1011DB"): a table, said why.
    const auto gluesAfter = [&](int kind) {
        const auto sp = spellingsOf(place, family);
        const char* after = sp[static_cast<std::size_t>(v[Spelling]) % sp.size()].after[kind];
        return after[0] == ' ' && std::isalpha(static_cast<unsigned char>(after[1]));
    };
    const bool gluedTen = twoDigits && v[NameForm] < 2 && v[Transform] == 1 && place == suffix &&
                          !spellingsOf(place, family).empty() && gluesAfter(0) && gluesAfter(1);
    if (twoDigits && v[NameForm] < 2 && !gluedTen) return std::nullopt;
    if (v[Mixed] && place > around) return std::nullopt;
    // R's write.table quotes its row names and text, never its numbers.
    if (v[Index] == 4 && v[Quote] == 1) return std::nullopt;
    // A file's only row cut short has no other row to be told from: it is a whole row of fewer
    // columns, one without its row name, or one whose last cell is the remark.
    if (v[CutRow] && points < 2) return std::nullopt;
    if (v[Frame] == 3 && v[Quote] != 0) return std::nullopt;
    // A frame's last column stands last: no column of the separators, no remark or cut row beside it. A
    // heading typed past the columns of row names under no heading (R's write.table, pandas'
    // index_label=False) is told from the row names only by a frequency column that is no row number:
    // values of 1e6 and more, or three rows and more rising by one step.
    if (v[LastColumn] && (v[EmptyCol] || v[Remark] || v[CutRow])) return std::nullopt;
    // A note beside one row of two is as well a last column of text.
    if (v[LastColumn] == 5 && (v[Index] < 3 || kPointCounts[v[Points]] < 3)) return std::nullopt;
    // An empty last column beside row names neither quoted nor told by the frequency column reads
    // either way: the rows fit their headings read with a row name first and without one.
    const bool hzValues = (v[FreqUnit] == 1 || v[FreqUnit] == 4) && !v[Whole] &&
                          (kPointCounts[v[Points]] > 1 || kSweepStarts[v[Sweep]] >= 1e6);
    if ((v[LastColumn] == 2 || v[LastColumn] == 3) && v[Index] == 3 && !hzValues &&
        kPointCounts[v[Points]] < 3)
        return std::nullopt;
    // A tab-separated heading's empty first cell goes with the blanks around its line: one row beside
    // text does not tell the row names it heads.
    if (v[Separator] == 3 && v[Index] == 1 && (v[LastColumn] || v[EmptyCol])) return std::nullopt;
    // A locale whose decimal mark is the comma groups thousands otherwise.
    if (v[Separator] == 2 && v[Thousands]) return std::nullopt;
    // So does its empty last cell: rows of row names under no heading then hold as many cells as it.
    if (v[Separator] == 3 && v[Index] >= 3 && (v[EmptyCol] == 1 || v[LastColumn] == 3)) return std::nullopt;
    // Text beside the one row of a frame, its row name 0 as pandas names it, is as well a remark beside a
    // row at 0 Hz, unless the frequency column tells it.
    if ((v[LastColumn] == 1 || v[LastColumn] == 2) && v[Index] == 3 && !hzValues &&
        kPointCounts[v[Points]] == 1)
        return std::nullopt;
    if (v[FreqSpelling] >= (v[FreqUnit] >= 4 ? 5 : 9)) return std::nullopt;
    if (unreadable) {
        if (twoDigits || v[Extras] || v[OtherValues] || v[Dup] || v[CutRow] || v[Mixed]) return std::nullopt;
        if (unreadable == 1 && (family != 0 || (place != suffix && place != skrf) || v[Spelling] != 0))
            return std::nullopt;
        if (unreadable >= 2 && (place > around || (v[NameForm] != 2 && v[NameForm] != 3)))
            return std::nullopt;
    }

    std::mt19937 rng(recipe.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Composed out;
    out.ports = n;

    // The sweep, in Hz, and as the file writes it.
    const double start = kSweepStarts[v[Sweep]];
    const double stop = start >= 1e9 ? 1.5e9 + unit(rng) * 18.5e9 : 5e6 + unit(rng) * 5.995e9;
    static const double kUnitHz[] = {1e9, 1, 1e3, 1e6, 1, 1e9};
    const double unitHz = kUnitHz[v[FreqUnit]];
    std::vector<std::string> freqCells;
    std::vector<double> written;
    for (int p = 0; p < points; ++p) {
        const double hz = points == 1 ? start : std::round(start + (stop - start) * p / (points - 1));
        // A whole-number sweep counts as row numbers do: 0, 1, 2 GHz or 1, 2, 3 MHz.
        freqCells.push_back(v[Whole] ? std::to_string(v[Whole] - 1 + p) : num(hz / unitHz));
        written.push_back(std::strtod(freqCells.back().c_str(), nullptr));
        // "1,000,000,000": the whole digits grouped by thousands.
        std::string& cell = freqCells.back();
        if (v[Thousands] && cell.find('e') == std::string::npos)
            for (auto k = static_cast<std::ptrdiff_t>(std::min(cell.find('.'), cell.size())) - 3; k > 0;
                 k -= 3)
                cell.insert(static_cast<std::size_t>(k), ",");
    }
    // The values are in the unit the file was written in; a heading that states none is said to.
    double readHz = unitHz;
    if (v[FreqUnit] == 4) out.hertzSaid = true;
    if (v[FreqUnit] == 5) out.maySay.push_back("unit");
    // Stated outcome: values in Hz under a heading that states no unit, all below 1e6 (a whole-number
    // sweep, one point below 1 MHz), are as well a sweep in GHz; they are read in GHz, said.
    // The cells a reader sees: a row cut short loses the frequency standing last.
    const int cutRow = v[CutRow] ? static_cast<int>(rng() % static_cast<unsigned>(points)) : -1;
    double top = 0;
    for (int p = 0; p < points; ++p)
        if (p != cutRow || !v[FreqLast]) top = std::max(top, written[static_cast<std::size_t>(p)]);
    if (v[FreqUnit] == 4 && top < 1e6) {
        readHz = 1e9;
        out.hertzSaid = false;
        out.mustSay.push_back("read in GHz");
    }
    std::vector<double> ghz;
    for (double w : written) ghz.push_back(w * readHz / 1e9);

    const std::string freqHeading = frequencyHeading(v[FreqUnit], v[FreqSpelling]);

    // The network: every value distinct, drawn as a magnitude and a phase.
    const int count = n * n;
    std::vector<std::vector<Complex>> truth(static_cast<std::size_t>(points));
    std::vector<std::vector<std::array<std::string, 2>>> numbers(static_cast<std::size_t>(points));
    for (int p = 0; p < points; ++p) {
        for (int k = 0; k < count; ++k) {
            const double mag = 0.02 + unit(rng) * 1.4;
            const double deg = -179.0 + unit(rng) * 358.0;
            double a = 0, b = 0;
            if (family == reIm) {
                const Complex z = Complex::fromPolar(mag, deg * kPi / 180.0);
                a = z.re;
                b = z.im;
            } else {
                a = family == dbPhase ? 20.0 * std::log10(mag) : mag;
                b = deg;
            }
            const std::string sa = num(a), sb = num(b);
            const double ra = std::strtod(sa.c_str(), nullptr), rb = std::strtod(sb.c_str(), nullptr);
            Complex z{ra, rb};
            if (family != reIm)
                z = Complex::fromPolar(family == dbPhase ? std::pow(10.0, ra / 20.0) : ra, rb * kPi / 180.0);
            truth[static_cast<std::size_t>(p)].push_back(z);
            numbers[static_cast<std::size_t>(p)].push_back({sa, sb});
        }
    }

    // Where S(i,j) is held, and its ports.
    auto portsAt = [n](int position) {
        return n == 2 ? std::pair{position % 2 + 1, position / 2 + 1}
                      : std::pair{position / n + 1, position % n + 1};
    };
    std::string fail;  // a heading no transform gives back
    auto transform = [&](const std::string& h) {
        if (v[Transform] == 1) {
            const auto m = matlabName(h);
            if (!m) fail = h;
            return m.value_or(h);
        }
        if (v[Transform] == 2) return rName(h);
        return h;
    };

    std::vector<Column> valueCols;
    // The pairs, each (position, kind), in the order the file writes them.
    std::vector<int> pairOrder(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) pairOrder[static_cast<std::size_t>(k)] = k;
    if (v[Order] == 1)
        std::sort(pairOrder.begin(), pairOrder.end(), [&](int a, int b) { return portsAt(a) < portsAt(b); });
    if (v[Order] == 2) std::shuffle(pairOrder.begin(), pairOrder.end(), rng);
    std::vector<std::pair<int, int>> columnOrder;
    if (v[Order] == 3) {
        for (int kind : {0, 1})
            for (int k : pairOrder) columnOrder.emplace_back(k, kind);
    } else {
        for (int k : pairOrder)
            for (int kind : v[Order] == 4 ? std::array{1, 0} : std::array{0, 1})
                columnOrder.emplace_back(k, kind);
    }
    // The other form of a pair's second column, or of a name given twice.
    auto otherForm = [&](int position, int kind) {
        const auto [i, j] = portsAt(position);
        if (place == suffix) return valueHeading(function, 0, family, 2, i, j, kind, 0);
        return valueHeading(suffix, 0, family, twoDigits ? 2 : 0, i, j, kind, 0);
    };

    if (unreadable == 1) {
        // Complex numbers in one cell each, as numpy's savetxt and pandas write a complex array.
        for (int k : pairOrder) {
            const auto [i, j] = portsAt(k);
            Column c;
            c.heading = transform(place == skrf ? "s " + std::to_string(i) + std::to_string(j)
                                                : portName(v[NameForm], i, j));
            for (int p = 0; p < points; ++p) {
                const Complex z = truth[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%.17g%+.17gj)", z.re, z.im);
                c.cells.push_back(buf);
            }
            if (out.problem.empty()) out.problem = c.cells.front();
            valueCols.push_back(std::move(c));
        }
    } else {
        for (const auto& [k, kind] : columnOrder) {
            const auto [i, j] = portsAt(k);
            Column c;
            if (unreadable >= 2) {
                // Ports by words as 3D EM solvers name them: lumped, modal wave ports, terminals; or
                // port numbers with their modes.
                const std::string a = std::to_string(i), b = std::to_string(j);
                const unsigned variant = unreadable == 3 ? 3 : recipe.seed % 3;
                static const char* kProblems[] = {"LumpPort", "WavePort", "_T1", ":1"};
                const std::string words = variant == 0   ? "S(LumpPort" + a + ",LumpPort" + b + ")"
                                          : variant == 1 ? "S(WavePort" + a + ":1,WavePort" + b + ":1)"
                                          : variant == 2 ? "St(Port" + a + "_T1,Port" + b + "_T1)"
                                                         : "S(" + a + ":1," + b + ":1)";
                const auto spellings = spellingsOf(place, family);
                const Spelled& s = spellings[static_cast<std::size_t>(v[Spelling])];
                const std::size_t open = words.find('(');
                std::string name =
                    v[NameForm] == 3
                        ? words.substr(0, open) + "[" + words.substr(open + 1, words.size() - open - 2) + "]"
                        : words;
                c.heading = std::string(s.before[kind]) + name + s.after[kind];
                // MATLAB and R turn the colon into the sign they put between the ports.
                out.problem = variant == 3 ? "with their modes" : kProblems[variant];
            } else if (v[Mixed] && kind == 1) {
                c.heading = otherForm(k, kind);
            } else {
                c.heading = valueHeading(place, v[Spelling], family, v[NameForm], i, j, kind, k + 1);
            }
            c.heading = transform(c.heading);
            c.position = k;
            for (int p = 0; p < points; ++p)
                c.cells.push_back(numbers[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)]
                                         [static_cast<std::size_t>(kind)]);
            valueCols.push_back(std::move(c));
        }
    }
    std::size_t lastValue = valueCols.size() - 1;  // in valueCols, before extras go in
    if (v[Dup]) {
        const int position = n >= 2 ? 1 : 0;  // S21, or a one-port's S11
        Column c;
        c.heading = transform(otherForm(position, 0));
        for (int p = 0; p < points; ++p)
            c.cells.push_back(numbers[static_cast<std::size_t>(p)][static_cast<std::size_t>(position)][0]);
        out.maySay.push_back(c.heading);
        const auto [i, j] = portsAt(position);
        out.refusalNaming = "S" + std::to_string(i) + std::to_string(j) + " ";
        valueCols.push_back(std::move(c));
        lastValue = valueCols.size() - 1;
    }
    if (v[OtherValues]) {
        // An analyser's memory trace of one S-parameter, both its columns before the data's, as a
        // memory standing before its data trace; or a spec before its columns and a limit after them.
        const int position = n >= 2 ? 1 : 0;
        const auto [i, j] = portsAt(position);
        const std::string name = portName(v[NameForm], i, j);
        const auto sp = spellingsOf(place, family);
        const Spelled& spelled = sp[static_cast<std::size_t>(v[Spelling]) % sp.size()];
        std::vector<std::string> before, after;
        if (v[OtherValues] == 1) {
            for (int kind : {0, 1}) {
                const std::string trc = std::to_string(position + 1);
                if (place == suffix)
                    before.push_back(name + " Mem" + spelled.after[kind]);
                else if (place == trace)
                    before.push_back(std::string(spelled.before[kind]) + "Mem" + trc + "[Trc" + trc + "]_S" +
                                     std::to_string(i) + std::to_string(j));
                else
                    before.push_back(valueHeading(place, v[Spelling], family, v[NameForm], i, j, kind, 0) +
                                     " Mem");
            }
        } else {
            before.push_back("Spec " + name + " (dB)");
            after.push_back(name + " Upper Limit (dB)");
        }
        std::size_t first = valueCols.size(), last = 0;
        for (std::size_t c = 0; c < valueCols.size(); ++c)
            if (valueCols[c].position == position) {
                first = std::min(first, c);
                last = c;
            }
        const auto add = [&](const std::string& heading, std::size_t at) {
            Column c;
            c.heading = transform(heading);
            for (int p = 0; p < points; ++p) c.cells.push_back(num(-20 + unit(rng) * 30));
            out.mustSay.push_back(c.heading);
            if (at <= lastValue) ++lastValue;
            valueCols.insert(valueCols.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
        };
        for (const std::string& h : after) add(h, last + 1);
        for (auto h = before.rbegin(); h != before.rend(); ++h) add(*h, first);
    }
    if (v[Extras]) {
        std::vector<std::string> names = {"S11_VSWR", "Sigma"};
        if (n >= 2) names.insert(names.end(), {"S21_GroupDelay", "S21(GD)", "S21_K"});
        std::shuffle(names.begin(), names.end(), rng);
        for (int e = 0; e < v[Extras]; ++e) {
            Column c;
            c.heading = transform(names[static_cast<std::size_t>(e)]);
            for (int p = 0; p < points; ++p) c.cells.push_back(num(0.5 + unit(rng) * 3));
            out.mustSay.push_back(c.heading);
            const auto at = static_cast<std::size_t>(rng() % (valueCols.size() + 1));
            if (at <= lastValue) ++lastValue;
            valueCols.insert(valueCols.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
        }
    }
    if (!fail.empty()) return std::nullopt;

    std::vector<Column> cols;
    Column freq;
    freq.heading = transform(freqHeading);
    if (!fail.empty()) return std::nullopt;
    freq.cells = freqCells;
    if (!v[FreqLast]) cols.push_back(freq);
    for (auto& c : valueCols) cols.push_back(std::move(c));
    if (v[FreqLast]) cols.push_back(freq);
    // The column that stands last in the file before padding, among those a cut row loses from.
    const std::size_t cutFrom = (v[FreqLast] ? 0 : 1) + lastValue;
    const int lostPosition = cols[cutFrom].position;
    if (v[EmptyCol]) {
        Column c;
        c.heading = v[EmptyCol] == 1 ? "Unnamed: " + std::to_string(cols.size()) : "X";
        c.cells.assign(static_cast<std::size_t>(points), v[EmptyCol] == 1 ? "" : "NA");
        out.mustSay.push_back(c.heading);
        cols.push_back(std::move(c));
    }
    // The frame's last column, as pandas and R write text, notes, nothing and NA; R quotes its text.
    const int noteRow = points / 2;
    if (v[LastColumn]) {
        Column c;
        c.heading = transform(v[LastColumn] == 1 ? "Status" : "Notes");
        c.text = true;
        c.rQuoted = v[Index] == 4 && v[LastColumn] != 5;
        c.typedPast = v[LastColumn] == 5;
        for (int p = 0; p < points; ++p) {
            const bool noted = p == noteRow;
            switch (v[LastColumn]) {
                case 1:
                    c.cells.push_back(p % 2 ? "retest" : "ok");
                    break;
                case 2:
                    c.cells.push_back(noted ? "checked 17 Dec" : v[Index] == 4 ? "NA" : "");
                    break;
                case 4:
                    c.cells.push_back("NA");
                    break;
                default:
                    c.cells.push_back(noted && v[LastColumn] == 5 ? "checked 17 Dec" : "");
            }
        }
        // Stated outcome: a heading typed past the rows heads none of their cells, said, and the note beside
        // one row is a remark; where the lines are padded or end with a separator, every row holds a cell
        // under it, and it is a column holding no S-parameter values.
        out.mustSay.push_back(c.heading);
        cols.push_back(std::move(c));
    }
    const bool rowNames = v[Index] != 0;
    if (rowNames) {
        Column c;
        c.headed = v[Index] <= 2;
        c.text = true;
        c.rQuoted = v[Index] == 2 || v[Index] == 4;
        for (int p = 0; p < points; ++p) c.cells.push_back(std::to_string(c.rQuoted ? p + 1 : p));
        cols.insert(cols.begin(), std::move(c));
    }

    // Cells as the tool writes them: quoted where they hold the separator, a number's decimal mark a
    // comma in a spreadsheet's locale that separates cells by semicolons.
    const char sep = v[Separator] == 0 ? ',' : v[Separator] == 3 ? '\t' : ';';
    auto cellText = [&](const std::string& written, bool text, bool rQuoted) -> std::string {
        const int q = v[Quote];
        std::string cell = written;
        if (v[Separator] == 2 && !text) std::replace(cell.begin(), cell.end(), '.', ',');
        // R writes a missing text as NA, unquoted.
        if (rQuoted && cell == "NA") return cell;
        if (q == 1 || rQuoted || (q == 2 && text) ||
            cell.find_first_of(std::string{sep, '"'}) != std::string::npos)
            return quoted(std::as_const(cell));
        return cell;
    };
    // The remark stands beside a row that is whole.
    int remarkRow = v[Remark] ? static_cast<int>(rng() % static_cast<unsigned>(points)) : -1;
    if (remarkRow >= 0 && remarkRow == cutRow) remarkRow = (remarkRow + 1) % points;
    // A table cut at another separator is shown as a table, said why, whatever its headings hold: cut
    // at commas, "dB(S(1,1))" is two cells.
    if (v[Separator]) {
        out.asTable = true;
        out.problem = v[Separator] == 3 ? "separated by tabs" : "separated by semicolons";
        for (const Column& c : cols) out.headers.push_back(c.headed ? c.heading : "");
    } else if (gluedTen) {
        out.asTable = true;
        out.problem = "glues a word to ports of 10 and more";
    }
    std::vector<std::vector<std::string>> lines;  // of cells, frame lines as one cell
    std::vector<bool> tableLine;                  // heading and rows, which trailing cells end
    auto addFrame = [&](const std::string& l) {
        lines.push_back({l});
        tableLine.push_back(false);
    };
    auto addTable = [&](bool cutShort, int row) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            if (row < 0 && !cols[c].headed) continue;
            if (cutShort && c >= cutFrom + (rowNames ? 1 : 0)) break;
            if (row >= 0 && cols[c].typedPast && cols[c].cells[static_cast<std::size_t>(row)].empty()) break;
            if (row < 0)
                cells.push_back(cellText(cols[c].heading, true, cols[c].rQuoted));
            else
                cells.push_back(
                    cellText(cols[c].cells[static_cast<std::size_t>(row)], cols[c].text, cols[c].rQuoted));
        }
        if (row < 0 && v[Frame] == 3) cells.front() = "# " + cells.front();
        if (row >= 0 && row == remarkRow) cells.push_back(cellText("checked 17 Dec", true, false));
        lines.push_back(cells);
        tableLine.push_back(!cutShort && (row >= 0 || v[Trailing] != 2));
    };
    auto addRows = [&](bool forTruth) {
        addTable(false, -1);
        for (int p = 0; p < points; ++p) {
            addTable(p == cutRow, p);
            if (!forTruth) continue;
            std::vector<Complex> held = truth[static_cast<std::size_t>(p)];
            if (p == cutRow && v[Excel] && !v[FreqLast]) {
                // Stated outcome: a spreadsheet pads the row cut short to the others' width, so the cells
                // it lost are empty ones. The value one of them held is missing, held as 0 and said; a
                // column not read (an S-parameter named again) loses nothing.
                if (lostPosition >= 0) {
                    held[static_cast<std::size_t>(lostPosition)] = Complex();
                    out.mustSay.push_back("missing");
                }
            } else if (p == cutRow) {
                out.mustSay.push_back("line " + std::to_string(lines.size()));
                continue;
            }
            if (p == remarkRow || (v[LastColumn] == 5 && p == noteRow && !v[Excel] && !v[Trailing]))
                out.mustSay.push_back("line " + std::to_string(lines.size()) + " holds");
            out.ghz.push_back(ghz[static_cast<std::size_t>(p)]);
            // The network is drawn in held order (portsAt names each position).
            out.values.push_back(std::move(held));
        }
    };
    switch (v[Frame]) {
        case 1:
        case 2:
            addFrame("!CSV A.01.01");
            addFrame("!Date: Wednesday December 16 2026 23:10:00");
            addFrame("!Source: Standard");
            addFrame("");
            addFrame("BEGIN CH1_DATA");
            addRows(true);
            addFrame("END");
            if (v[Frame] == 2) {
                addFrame("BEGIN CH2_DATA");
                addRows(false);
                addFrame("END");
                out.mustSay.push_back("CH2_DATA");
            }
            break;
        case 4:
            addFrame("# Exported trace data");
            addFrame("Amplifier A7 bench 2");
            addRows(true);
            break;
        default:
            addRows(true);
    }
    out.rows = static_cast<std::size_t>(points);
    // Rows ending with an empty cell past the heading may fit it read either way, with a row name first
    // or without: a read may say which it took.
    if (v[Trailing] || v[Excel] || v[EmptyCol] || v[LastColumn] == 3)
        out.maySay.push_back("fit their headings");
    // Separators ending the lines, then a spreadsheet's padding of every line to the widest.
    const std::string kTrailing[] = {"", {sep}, {sep}, {sep, sep}};
    std::vector<std::string> texts;
    std::size_t widest = 0;
    std::vector<std::size_t> widths;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::string t;
        for (std::size_t c = 0; c < lines[l].size(); ++c) t += (c ? std::string{sep} : "") + lines[l][c];
        std::size_t width = lines[l].size();
        if (tableLine[l] && v[Trailing]) {
            t += kTrailing[v[Trailing]];
            width += v[Trailing] == 3 ? 2 : 1;
        }
        widest = std::max(widest, width);
        widths.push_back(width);
        texts.push_back(t);
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (v[Excel]) texts[l] += std::string(widest - widths[l], sep);
        out.text += texts[l] + (v[Crlf] ? "\r\n" : "\n");
    }
    return out;
}

std::string labelOf(const Recipe& s, int d) {
    const auto& v = s.v;
    const std::string name = kDimInfo[d].name;
    auto with = [&](const std::string& option) { return name + "=" + option; };
    switch (d) {
        case Ports:
            return with(std::to_string(kPortCounts[v[d]]));
        case Points:
            return with(std::to_string(kPointCounts[v[d]]));
        case Family:
            return with(v[d] == 0 ? "dB/phase" : v[d] == 1 ? "Re/Im" : "Mag/phase");
        case NameForm:
            return with(kNameForms[v[d]]);
        case Place:
        case Spelling: {
            const auto sp = spellingsOf(v[Place], v[Family]);
            if (d == Place) return with(kPlaceNames[v[d]]);
            if (sp.empty()) return with("-");
            const Spelled& x = sp[static_cast<std::size_t>(v[Spelling]) % sp.size()];
            return with(std::string(x.before[0]) + "S" + x.after[0] + " / " + x.before[1] + "S" + x.after[1]);
        }
        case Order: {
            static const char* o[] = {"held", "row by row", "shuffled", "first kinds first", "second first"};
            return with(o[v[d]]);
        }
        case Transform:
            return with(v[d] == 0 ? "none" : v[d] == 1 ? "MATLAB" : "R read.csv");
        case FreqUnit: {
            static const char* o[] = {"GHz", "Hz", "kHz", "MHz", "none, values in Hz", "none, values in GHz"};
            return with(o[v[d]]);
        }
        case Sweep:
            return with("from " + num(kSweepStarts[v[d]]) + " Hz");
        case Whole:
            return with(v[d] == 1 ? "0, 1, 2... of the heading's unit" : "1, 2, 3... of the heading's unit");
        case Remark:
            return with("a remark beside one row");
        case FreqSpelling:
            return with(frequencyHeading(v[FreqUnit], v[d]));
        case Mixed:
            return with("each pair's second column in another form");
        case FreqLast:
            return with("last");
        case Excel:
            return with("every line padded to the widest");
        case Dup:
            return with("S21's first number named again in another form");
        case CutRow:
            return with("a row cut short");
        case Crlf:
            return with("CRLF");
        case LastColumn: {
            static const char* o[] = {"none",
                                      "Status text in every row",
                                      "notes in a few rows",
                                      "empty in every row",
                                      "NA in every row",
                                      "Notes typed after the last heading"};
            return with(o[v[d]]);
        }
        case Index: {
            static const char* o[] = {"none", "pandas index", "R write.csv row names",
                                      "pandas index_label=False", "R write.table"};
            return with(o[v[d]]);
        }
        case EmptyCol:
            return with(v[d] == 0 ? "none" : v[d] == 1 ? "pandas Unnamed" : "R X of NA");
        case Trailing: {
            static const char* o[] = {"none", "separator ending every line", "separator ending every row",
                                      "two empty cells ending every line"};
            return with(o[v[d]]);
        }
        case Frame: {
            static const char* o[] = {"none", "analyser BEGIN/END", "analyser, two tables", "numpy '# '",
                                      "comment and title"};
            return with(o[v[d]]);
        }
        case Quote:
            return with(v[d] == 0 ? "minimal" : v[d] == 1 ? "QUOTE_ALL" : "R text quoted");
        case Unreadable:
            return with(v[d] == 0   ? "none"
                        : v[d] == 1 ? "complex cells"
                        : v[d] == 2 ? "ports named by words"
                                    : "ports with modes");
        case OtherValues:
            return with(v[d] == 1 ? "a memory trace before its data" : "a spec and a limit");
        case Separator: {
            static const char* o[] = {"commas", "semicolons", "semicolons and decimal commas", "tabs"};
            return with(o[v[d]]);
        }
        case Thousands:
            return with("frequencies grouped by thousands");
        default:
            return with(std::to_string(v[d]));
    }
}

// The parts of a recipe other than the plainest, as a failure names them.
std::string partsOf(const Recipe& s) {
    std::string out;
    for (int d = 0; d < kDims; ++d)
        if (s.v[d] != 0) out += (out.empty() ? "" : "; ") + labelOf(s, d);
    return out.empty() ? "(the plainest form)" : out;
}

struct Outcome {
    std::string category;  // empty: as it should be
    std::string detail;
};

// What readCsvFile gives of a readable composition against its truth.
Outcome judgeReadable(const Composed& c, const CsvFileRead& r) {
    const RFFile& set = r.set;
    if (set.isSpreadsheet || set.s2pData.empty()) {
        if (!c.refusalNaming.empty() && r.asTableBecause.find(c.refusalNaming) != std::string::npos)
            return {};
        return {"shown as a table", "asTableBecause: \"" + r.asTableBecause + "\""};
    }
    if (!r.asTableBecause.empty()) return {"read with a reason", r.asTableBecause};
    if (set.s2pData.size() != c.ghz.size())
        return {"points", std::to_string(set.s2pData.size()) + " points read, " +
                              std::to_string(c.ghz.size()) + " written"};
    if (set.portCount() != c.ports)
        return {"port count",
                std::to_string(set.portCount()) + " ports read, " + std::to_string(c.ports) + " written"};
    for (std::size_t p = 0; p < c.ghz.size(); ++p) {
        const double got = set.s2pData[p].freq, want = c.ghz[p];
        if (!(std::abs(got - want) <= 1e-12 * std::abs(want)))
            return {"frequency", "point " + std::to_string(p) + ": " + num(got) + " GHz read, " + num(want) +
                                     " GHz written"};
        const auto& got2 = set.s2pData[p].sParams;
        if (got2.size() != c.values[p].size()) return {"port count", "a point of another size"};
        for (std::size_t k = 0; k < got2.size(); ++k) {
            const Complex w = c.values[p][k];
            const double tol = 1e-12 * (1.0 + std::hypot(w.re, w.im));
            if (!(std::abs(got2[k].re - w.re) <= tol && std::abs(got2[k].im - w.im) <= tol))
                return {"value", "point " + std::to_string(p) + " position " + std::to_string(k) + ": " +
                                     num(got2[k].re) + "," + num(got2[k].im) + " read, " + num(w.re) + "," +
                                     num(w.im) + " written"};
        }
    }
    std::vector<bool> used(set.readWarnings.size(), false);
    auto said = [&](auto&& matches) {
        bool any = false;
        for (std::size_t w = 0; w < set.readWarnings.size(); ++w)
            if (matches(set.readWarnings[w])) used[w] = any = true;
        return any;
    };
    for (const std::string& m : c.mustSay)
        if (!said([&](const std::string& w) { return w.find(m) != std::string::npos; }))
            return {"warning missing", "no read warning names \"" + m + "\""};
    if (c.hertzSaid && !said([](const std::string& w) { return saysHertz(w); }))
        return {"warning missing", "no read warning says the unit-less column is read in Hz"};
    for (const std::string& m : c.maySay) said([&](const std::string& w) { return containsNoCase(w, m); });
    for (std::size_t w = 0; w < used.size(); ++w)
        if (!used[w]) return {"warning not asked for", set.readWarnings[w]};
    return {};
}

// What readCsvFile gives of a form no reader can take: a table of every row, said why, naming it.
Outcome judgeUnreadable(const Composed& c, const CsvFileRead& r) {
    const RFFile& set = r.set;
    if (!set.isSpreadsheet || !set.tableRows) return {"read as S-parameters", ""};
    if (set.tableRows->size() != c.rows)
        return {"rows lost", std::to_string(set.tableRows->size()) + " rows of " + std::to_string(c.rows)};
    const std::string& why = r.asTableBecause;
    if (why.empty()) return {"no reason", ""};
    if (why.find("names no S-parameter columns") != std::string::npos)
        return {"reason names no S-parameters", why};
    if (!containsNoCase(why, c.problem) && !containsNoCase(why, "complex"))
        return {"reason misses the problem", why + " (not naming \"" + c.problem + "\")"};
    if (!c.headers.empty() && set.tableHeaders != c.headers) {
        std::string shown;
        for (const std::string& h : set.tableHeaders.value_or(std::vector<std::string>()))
            shown += "[" + h + "]";
        return {"table not cut at its separator", shown};
    }
    return {};
}

struct Run {
    test::ScratchFolder folder{"korvex_csv_grammar"};
    std::filesystem::path file = folder / "composed.csv";

    Outcome judge(const Recipe& s, const Composed& c) {
        // A new file each time: a file cut back to nothing and written again is flushed to the disk
        // on closing, which for thousands of files takes seconds.
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << c.text;
        try {
            const CsvFileRead r = readCsvFile(file.string());
            return s.v[Unreadable] || c.asTable ? judgeUnreadable(c, r) : judgeReadable(c, r);
        } catch (const Error& e) {
            const std::string why = e.what();
            if (!s.v[Unreadable] && !c.asTable && !c.refusalNaming.empty() &&
                why.find(c.refusalNaming) != std::string::npos)
                return {};
            return {"refused", why};
        }
    }

    // The outcome of a recipe, nothing for one whose parts do not go together.
    std::optional<Outcome> outcome(const Recipe& s) {
        const auto c = compose(s);
        if (!c) return std::nullopt;
        return judge(s, *c);
    }
};

// A recipe drawn at random whose parts go together; nothing when none is found, as when
// KORVEX_CSV_GRAMMAR_PLAIN keeps plainest a part the forms asked for cannot do without.
std::optional<Recipe> randomRecipe(std::mt19937& rng, int unreadable) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Recipe s;
        for (int d = 0; d < kDims; ++d) {
            const auto& w = kDimInfo[d].weights;
            if (d == Unreadable) continue;
            std::discrete_distribution<int> pick(w.begin(), w.end());
            s.v[d] = pick(rng);
        }
        s.v[Unreadable] = unreadable;
        // Spellings are drawn among those of the kind's place.
        const auto sp = spellingsOf(s.v[Place], s.v[Family]);
        if (!sp.empty()) s.v[Spelling] = static_cast<int>(rng() % sp.size());
        s.v[FreqSpelling] = static_cast<int>(rng() % (s.v[FreqUnit] >= 4 ? 5u : 9u));
        if (s.v[Place] == skrf || s.v[Place] == trace) s.v[NameForm] = 0;
        // Ports of 10 and more run together only where MATLAB glues a word to them.
        if (kPortCounts[s.v[Ports]] >= 10)
            s.v[NameForm] =
                s.v[Transform] == 1 ? static_cast<int>(rng() % 5) : 2 + static_cast<int>(rng() % 3);
        if (unreadable == 1) {
            s.v[Family] = 0;
            s.v[Spelling] = 0;
            s.v[Place] = rng() % 3 == 0 ? skrf : suffix;
        }
        if (unreadable >= 2) s.v[NameForm] = 2 + static_cast<int>(rng() % 2);
        // Parts named in KORVEX_CSV_GRAMMAR_PLAIN ("transform,frequnit") are kept plainest, to look
        // past the failures they cause.
        if (const char* plain = std::getenv("KORVEX_CSV_GRAMMAR_PLAIN"))
            for (int d = 0; d < kDims; ++d)
                if (d != Unreadable && std::string(",").append(plain).append(",").find(
                                           std::string(",") + kDimInfo[d].name + ",") != std::string::npos)
                    s.v[d] = 0;
        s.seed = static_cast<std::uint32_t>(rng());
        if (compose(s)) return s;
    }
    return std::nullopt;
}

// The recipe cut down to the fewest parts other than the plainest that still fail, in any way. A part is
// only ever set back to its plainest form, so that each form that fails is named as itself.
Recipe minimise(Run& run, Recipe s) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int d = 0; d < kDims; ++d) {
            if (d == Unreadable) continue;
            if (s.v[d] == 0) continue;
            Recipe t = s;
            t.v[d] = 0;
            const auto o = run.outcome(t);
            if (o && !o->category.empty()) {
                s = t;
                changed = true;
            }
        }
    }
    return s;
}

// The recipe with the fewest ports and points that still fails as `category`: the shortest text that
// shows that failure.
Recipe shortest(Run& run, Recipe s, const std::string& category) {
    for (const auto& [d, option] : {std::pair{Ports, 1}, std::pair{Points, 1}, std::pair{Points, 2}}) {
        if (s.v[d] != 0) continue;
        Recipe t = s;
        t.v[d] = option;
        const auto o = run.outcome(t);
        if (o && o->category == category) {
            s = t;
            if (d == Points) break;
        }
    }
    return s;
}

int envInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Composes `cases` files of the given readability and reports each way they fail once, on its
// smallest file.
void composeAndRead(int unreadableForms, int cases) {
    const auto seed = static_cast<std::uint32_t>(envInt("KORVEX_CSV_GRAMMAR_SEED", 20261217));
    cases = envInt("KORVEX_CSV_GRAMMAR_CASES", cases);
    std::printf(
        "CSV grammar: seed %u, %d cases (KORVEX_CSV_GRAMMAR_SEED, _CASES; _PLAIN=frequnit,index keeps parts "
        "plainest)\n",
        seed, cases);
    std::mt19937 rng(seed);
    Run run;
    struct Found {
        Recipe minimal;
        Outcome outcome;
        std::string text;
        int cases = 0;
    };
    std::map<std::string, Found> found;  // by the parts that fail
    int minimised = 0;
    int failing = 0;
    for (int k = 0; k < cases; ++k) {
        const int unreadable = unreadableForms ? 1 + k % 3 : 0;
        const auto drawn = randomRecipe(rng, unreadable);
        if (!drawn) continue;
        const Recipe s = *drawn;
        const auto o = run.outcome(s);
        if (!o || o->category.empty()) continue;
        ++failing;
        // A failure whose parts hold those of one already cut down is taken as that one.
        bool known = false;
        for (auto& [key, f] : found) {
            bool holds = true;
            for (int d = 0; d < kDims && holds; ++d) holds = f.minimal.v[d] == 0 || f.minimal.v[d] == s.v[d];
            if (holds) {
                ++f.cases;
                known = true;
                break;
            }
        }
        if (known || minimised >= 200) continue;
        ++minimised;
        const Recipe m = minimise(run, s);
        auto& f = found[partsOf(m)];
        if (f.cases++ == 0) {
            const Recipe shown = shortest(run, m, run.outcome(m)->category);
            f = Found{m, *run.outcome(shown), compose(shown)->text, 1};
        }
    }
    for (const auto& [key, f] : found)
        ADD_FAILURE() << f.outcome.category << " (" << f.cases << " of " << cases
                      << " files)\n  parts: " << partsOf(f.minimal) << "\n  " << f.outcome.detail
                      << "\n  smallest file:\n"
                      << f.text;
    std::printf("CSV grammar: %d of %d composed files fail, in %zu ways\n", failing, cases, found.size());
}

}  // namespace

// S-parameters named in every form the tools write, under every frequency heading, amid the columns
// and separators tools add: each file reads as the network written, and says what it did not read.
TEST(CsvGrammar, ComposedFilesReadAsTheNetworkWritten) {
    composeAndRead(0, 3000);
}

// Complex numbers in one cell and ports named by words: no reader takes them, so each is a table of
// every row, and the reason names what is wrong with it.
TEST(CsvGrammar, UnreadableFormsKeepEveryRowAndSayWhy) {
    composeAndRead(1, 600);
}

}  // namespace korvex::csv_grammar_test

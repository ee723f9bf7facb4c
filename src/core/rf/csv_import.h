#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/rf_file.h"

namespace korvex {

// Highest port number an S-parameter CSV may name.
inline constexpr int kMaxCsvPorts = 99;

// S-parameter CSV in the long layout (one value per line, with PortFrom and PortTo columns) or,
// failing that, the wide layout (one line per frequency, a frequency column and a column pair per
// value). Every reader of a CSV, the table's included, takes its table to begin at the same heading:
// the first line naming a frequency column (csvFrequencyColumn) and value columns (an S-parameter, a
// port or a kind of value), whatever stands above it ("!" or "#" comment lines, blank lines, an
// analyser's "BEGIN CH1_DATA", a title), a "#" before it being numpy's comment mark
// ("# Freq(Hz),S11_re,..."); else one naming them cut at semicolons, tabs or blanks (a table of one
// column, its reason said); else the first line that is neither a comment, a "BEGIN" nor a row of
// numbers. Rows of numbers with none of these above them stand under no heading, unless every row
// but the first holds one cell more, a row name first: the first heads them. Comment lines do
// not count among the lines a heading is looked for in. A line "END" ends the table, as an
// analyser's export closes it; the tables after it are not read, said in the set's readWarnings.
// Lines end at LF, CRLF or a lone CR.
// In both layouts each value column is what its heading names, read from its words wherever
// they stand (after a blank, "_", "(", "[" or "|", or glued as MATLAB glues them, a capital after a
// small letter starting a word: "LogMag_dB_"): dB ("dB", "Log Mag(dB)", "|S| [dB]"), a magnitude
// ("Mag", "Magnitude", "Mag(lin)"), the parts ("Re", "Real", "Re(S)"; "Im", "Imag", "Im(S)") or a
// phase in degrees ("Phase", "Angle", "arg(S) [deg]", "S (deg)"); a wide column names its S-parameter
// and such a kind in any form tools write (wideCsvColumns). A column whose words say it holds other
// values than the measured ones, an analyser's memory trace ("S21 Mem Re", "re:Mem5[Trc2]_S21"), a
// limit or a required level ("S21 Upper Limit (dB)", "Spec S21 (dB)"), is no value column in either
// layout: it is named in the set's readWarnings and not read. A number cell may group its whole digits
// by thousands with commas ("1,000,000,000", quoted), as a spreadsheet saves a cell formatted so. A long
// header naming no kind of value takes its last two columns as Re and Im, said naming them. An unnamed first
// column, the row numbers that pandas' to_csv and R's write.csv write, is no data, unless no other column
// names a frequency and every other one an S-parameter: then it is the frequency (scikit-rf's
// Network.to_dataframe), said. Whether the rows hold a row name is decided once for the file (rowShapeOf),
// from the heading first: an empty first heading cell (or one naming an index) heads the row names itself;
// else the rows hold a row name first where most of them hold one cell more than the heading, a number, a
// missing one's mark, or text beside row names (R's write.table, pandas' to_csv(index_label=False) of a frame
// whose last column is text); where they read either way, as rows ending with an empty cell do, the reading
// under which every column fits its heading is taken (the frequency column a rising sweep, no value column
// holding that sweep or values of 1e6 and more), said where both fit. A heading typed past the rows' last
// column ("Notes") heads none of their cells, said. Text a few rows hold past the heading's cells is a remark
// typed beside them: the row is read, the remark named ('line 3 holds "checked 17 Dec" past the heading's
// columns: not read'); a row holding a number there, where the others do not, is left out, said, as it may
// stand one column off. A frequency column that states no unit is in GHz, unless its first frequency above 0
// is 1e6 or more: then in Hz, said. Ports counted from 0 read as counted from 1, said. The cells of a line
// are read by splitCsvCells (quoted cells as their text). Gives nothing when the text fits neither layout,
// names no frequency column, or yields no point. A value no line gives (a long text's missing line, a pair of
// empty cells or of R's "NA" or "NaN", or a spreadsheet's "#N/A") holds 0, and a line that ends before its
// header's cells do (its frequency a number, its frequency cell giving none while its other cells are numbers
// or give none, or its first cell a number when it ends before its frequency cell) is left out, as is a line
// whose cells are there but its frequency or a port: the set's readWarnings say each, naming each frequency
// as the file writes it ("S21 at 750 MHz is missing: read as 0") or the line left out. A cell quoted in a
// cause is cut short, between two characters, past a few dozen. Throws Error for a file that fits a layout
// but cannot be read (a port number above the limit, a value cell that holds text that is no number or a
// number that is not finite, a frequency that is not finite or is negative, value headings that make no pair
// or a phase not in degrees, values beyond the Touchstone readers' budget, rf/read_budget.h).
std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name);

// Any CSV as a table: the heading (as _parseCsvToRfFile finds it) gives the headers, each later line
// up to an "END" a row; rows under no heading are every row, under as many empty headers as the
// widest of them has cells. Every line is cut at the separator the heading's cells are (commas, or the
// semicolons, tabs or blanks a table's reason names). Rows stand under the heading as _parseCsvToRfFile
// reads them: a row name
// first (the rows holding one value more than the heading) under an empty header, the empty cells
// ending a row past the heading's dropped; a remark beside a row stays in it. Gives nothing for a text
// without a row. The tables after an "END" are not read, said in readWarnings. Throws Error for a table
// beyond the Touchstone readers' budget.
std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name);

// What the chart's CSV import gives: the data set, and why a text naming S-parameters is shown as a
// table instead ("its header names 2 of the 4 S-parameters of a 2-port"), empty otherwise.
struct CsvFileRead {
    RFFile set;
    std::string asTableBecause;
};

// The chart's CSV import of the file at `path`, named by the path's last segment: the S-parameter
// layouts, else a table; a wide header naming some but not all S-parameters of one port count is
// read as a table. A text whose header, cut at commas, semicolons or tabs, names S-parameters, ports
// or a frequency and that is read as a table says why in `asTableBecause` ("its cells are separated
// by semicolons, not by commas", also where its headings hold commas of their own, "dB(S(1,1))"; "its
// header names the ports of ... by words" or "with their modes", as 3D EM solvers name terminals and
// modes). The file is opened through the files' gate (rf/file_gate.h) as text
// whatever its name says, so an archive or binary data picked as a CSV is refused as such; text
// that is not UTF-8 is read as Latin-1. Rows under no heading say so in `asTableBecause`. Both
// readers keep the Touchstone readers' budget (rf/read_budget.h), the cells of every line included. Throws
// korvex::FileReadError (korvex::FileRefused) for a file refused or unreadable and korvex::Error for a text
// refused by its content, a text that fits no layout and holds no row among them (naming a heading of
// S-parameters that stands above no row).
CsvFileRead readCsvFile(const std::string& path);

// The frequency column of an S-parameter CSV header.
struct CsvFrequencyColumn {
    std::size_t column = 0;
    std::string_view cell;  // the header cell, as given
    std::string_view unit;  // the unit it states; empty for none, which is GHz

    // Hertz per unit's worth (frequencyUnitHz, rf/option_line.h): Hz, kHz, MHz or GHz in any letter
    // case, GHz for none. Throws Error naming the cell for any other unit ("Freq(THz)",
    // "FREQ in rad/s").
    double hzPerUnit() const;
};

// The first header cell that names a frequency: a word holding "Freq" ("Freq", "Frequency") or "f"
// alone, in any letter case (a dot may follow), then nothing or its unit in any common form: in "()"
// or "[]", after "/", "_", "-" or a blank, with or without "in" before it, glued to a word ending
// in "Freq" or "Frequency", or between dots as R's read.csv gives a heading back: "Frequency (MHz)",
// "Freq [MHz]", "Frequency/Hz", "Freq_MHz", "f_kHz", "Frequency in MHz", "FreqMHz", "FrequencyInMHz",
// "Freq.Hz.". A unit not enclosed is one word; the letters glued
// after the name are its unit ("FreqTHz" is in THz, refused by hzPerUnit). Nothing when no cell names
// a frequency: no column is the frequency unless its heading names one.
std::optional<CsvFrequencyColumn> csvFrequencyColumn(const std::vector<std::string_view>& header);

// Where the wide layout's columns stand in a line of `header`'s cells: the frequency's first, then every
// other column in its order but an unnamed first column, which holds row numbers (what wideCsvColumns
// takes).
std::vector<std::size_t> frequencyFirstColumns(const std::vector<std::string_view>& header,
                                               std::size_t frequencyColumn);

// The position of S(i,j) among an n-port's held values: a two-port holds S11, S21, S12, S22, every
// other port count row by row.
int valuePosition(int n, int i, int j);

// The column pairs of a wide S-parameter CSV header: `ports` ports, pair k holding the value at
// `positions[k]`, its two numbers in `format`, read from the header's columns `cells[k]` (the first
// number's, then the second's, as "S21_PhaseDeg,S21_dB" gives the second first).
struct WideCsvColumns {
    int ports = 0;
    PairFormat format = PairFormat::ri;
    std::vector<std::size_t> positions;
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    // The header's columns not read, in column order: those holding no value of an S-parameter
    // ("S21_GroupDelay", "Sigma"), those whose words say they hold other values than the measured
    // ones of the S-parameter they name (an analyser's memory trace "S21 Mem Re", a limit "S21 Upper
    // Limit (dB)", a required level "Spec S21 (dB)"), those of a third kind of value of an S-parameter
    // beside its pair ("S21 Mag" beside "S21 dB" and "S21 Phase"), and those naming again an
    // S-parameter read from columns before (its pair given again, scikit-rf's "s_deg_unwrap 21" after
    // "s_db 21" and "s_deg 21").
    enum class NotRead { noValue, otherValues, anotherKind, repeated };
    std::vector<std::pair<std::size_t, NotRead>> notRead;
};

// Thrown by wideCsvColumns for a header that names S-parameters of one port count, each once and in
// pairs of their own, but not all of them: its values make no network. `cause` is what the refusal
// says after the header ("names 2 of the 4 S-parameters of a 2-port").
class SomeSParametersNamed : public Error {
  public:
    SomeSParametersNamed(const std::string& what, std::string why) : Error(what), cause(std::move(why)) {}
    std::string cause;
};

// The wide header `header`, its columns taken in the order `columns` gives (frequencyFirstColumns):
// a value column names an S-parameter and the kind of its value, in any form tools write ("S21_dB",
// "S21 Log Mag(dB)", "S11(REAL)", "Re(S11)", "dB(S(2,1))", "reTrc1_S11", scikit-rf's "s_db 21", the
// Qucs family's "r S[2,1]", an EM solver's "|S[2][1]| (dB)", MATLAB's "dB_S_2_1__" and "S_12_1_re", and
// these as R's read.csv gives them back, "Re.S11.", "dB.S.2.1..", "s_db.21", and as MATLAB's readtable
// glues them, "S21LogMag_dB_", "S21Real", "rS_2_1_", "s_db21"; an EM solver's "|S(2,1)|" is a
// magnitude; an analyser's "Trc<n>" names a trace, not a port), in any letter case. Each name takes two
// columns, dB and phase, Re and Im, or Mag and phase in either order, each read as the long layout reads a
// value heading, wherever they stand (scikit-rf writes every dB column before every phase column), and each
// pair is placed by its name. A name that gives its two ports stands for one S(i,j) in whatever form: given
// again, or given a third kind of value beside its pair (scikit-rf's "s_deg_unwrap 21", an analyser's linear
// magnitude beside its dB and phase), its other columns are not read; of its columns of one kind, and of its
// pairs, those whose names say nothing more than the S-parameter and the kind are read ("S21_dB", not
// "S21 Target (dB)" before it, which is named as holding other values). Columns that hold no value of an
// S-parameter, or other values than its measured ones (a memory trace, a limit), are not read either;
// all are listed in `notRead`. A refusal quotes the header as the file writes it. Nothing when no column is a
// value column: the text is a table of something else. Throws SomeSParametersNamed for a header naming
// fewer than every S(i,j) of the fewest ports its names take, and Error naming the header when a name
// is given more often than it can stand for, is no S(i,j) of up to kMaxCsvPorts ports, or when its
// columns are not pairs of one name and one kind of value. Ports of ten and more are written without a
// separator ("S1011"): where a name reads as more than one S(i,j), its pairs take them in the order of
// their positions. Such ports with a word glued after them ("S1011Real", as MATLAB writes "S1011 Real"
// back) give nothing: the text is a table, its reason saying so.
std::optional<WideCsvColumns> wideCsvColumns(const std::vector<std::string_view>& header,
                                             const std::vector<std::size_t>& columns);

// The number in a value cell of an S-parameter CSV on line `line` (from 1) of its text, its whole digits
// grouped by thousands with commas or not ("-1,234.5"); nothing for a cell that holds no number (a
// comma that groups no three digits, "1,5", may be a decimal comma). The readers take "NA", "NaN" and "#N/A"
// as a missing value before they ask. Throws Error for a number that is not finite ("nan", "inf", "-inf", a
// decimal beyond the range of a double as "1e400"), worded as the Touchstone readers refuse it
// (notANumberCause, rf/touchstone_reader.h): 'line 3: "nan" is not a finite number'.
std::optional<double> sParameterCsvNumber(std::string_view cell, std::uint64_t line);

// Throws Error naming the line and the cell of a frequency (in GHz) that a sweep cannot hold: one that
// is not finite or is negative.
void checkCsvFrequency(double ghz, std::string_view cell, std::uint64_t line);

class ReadBudget;

// One value line of a long S-parameter CSV: S(to, from) at `freq`, its ports counted from 1.
static_assert(kMaxCsvPorts <= 255, "a port number is held in one byte");
struct LongCsvLine {
    double freq;
    std::uint32_t order;  // the line's place among the lines given
    std::uint8_t to;
    std::uint8_t from;
    bool given;  // false for a line whose value cells are empty: its value is missing, held as 0
    Complex value;
};

// The values of a long CSV's points that no line gave, held as 0: how many, and the frequency and
// ports of the first kNamed of them, in order of frequency.
struct LongCsvMissing {
    static constexpr std::size_t kNamed = 3;
    std::uint64_t count = 0;
    std::vector<LongCsvLine> first;
};

// The points of the value lines of a long CSV, of `ports` ports (each line's ports at most that),
// in ascending order of frequency. A sweep may pass a frequency more than once (the edges of its
// segments): the k-th line of a frequency and port pair fills the k-th point of that frequency, so
// each pass keeps its own point, in the order of the lines. A place no line gives a value holds 0,
// and is counted in `missing` when given. Throws Error when no point has the ports*ports lines the
// port count needs, and refuses through `budget` points that would take more than one read may build.
std::vector<TouchstonePoint> longCsvPoints(std::vector<LongCsvLine> lines, int ports, ReadBudget& budget,
                                           LongCsvMissing* missing = nullptr);

// The cells of one line of any CSV, into `cells`, each trimmed: cut at every `separator` (a comma
// unless told) outside double quotes. A double quote turns quoting on or off and is dropped, two inside
// quotes give one, so that "1,5 GHz" and "Frequency (MHz)" as R's write.csv quotes them read as their text. A
// cell that held quotes is a view into `unquoted`, which keeps it until the next line is split. The room they
// take is charged to `budget` before it is taken.
void splitCsvCells(std::string_view line, std::vector<std::string_view>& cells, std::string& unquoted,
                   ReadBudget& budget, char separator = ',');

}  // namespace korvex

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/touchstone_out.h"
#include "rf/csv_import.h"
#include "rf/rf_file.h"

// The long and wide S-parameter CSV layouts: the converter's writers and its reader of its own
// outputs. Both layouts start with "Freq(<unit>)"; the long one holds one line per frequency and
// port pair, the wide one one line per frequency with a column pair per value position.
namespace korvex {

enum class CsvLayout { wide, long_ };
enum class ValueFormat { dbPhase, reIm, magPhase };

std::string_view name(CsvLayout l);    // "wide", "long"
std::string_view name(ValueFormat f);  // "dbPhase", "reIm", "magPhase"
// "dB/Phase", "Re/Im", "Mag/Phase".
std::string_view pairLabel(ValueFormat f);

// "S<i><j>" of the value at position p of an n-port (a two-port's positions are S11, S21, S12, S22).
std::string sParamName(int n, int position);
// (i, j) of position p of an n-port, counted from 1.
std::pair<int, int> sParamPorts(int n, int position);

std::string _csvHeaderWide(int n, ValueFormat format, FreqUnit unit);
// The two layouts' writers. Throw Error for a value they cannot write as finite numbers
// (requireFiniteValues, rf/touchstone_writer.h): every reader refuses it.
std::string _csvWide(const RFFile& file, ValueFormat format, FreqUnit unit);
std::string _csvLong(const RFFile& file, ValueFormat format, FreqUnit unit);

// The converter's reader of both layouts. Nothing for text that fits neither, or whose header names
// no frequency column; the frequency is read where its header names it, in the unit it states
// (csvFrequencyColumn, rf/csv_import.h), and a unit other than Hz, kHz, MHz or GHz is refused. A value cell that holds
// no number reads as 0 (as -100 dB in the long layout); one that holds a number that is not finite is
// refused naming its line and cell (sParameterCsvNumber, rf/csv_import.h), and so is a frequency that
// is not finite or is negative (checkCsvFrequency). A long text gives a
// point per frequency, and one more for each time a sweep passes a frequency again (the k-th line of
// a frequency and port pair fills its k-th point); a wide text places each column pair by its name
// (wideCsvColumns, rf/csv_import.h). Throws Error for a wide header whose names are not the
// S-parameters of one port count, for a long text whose port count is above kMaxCsvPorts or
// whose N*N values per point exceed the rows of its fullest point: such a text would make us hold far
// more than it carries; and for a text whose lines, values or points go beyond the Touchstone
// readers' budget (rf/read_budget.h).
std::optional<RFFile> _parseCsvToRfFileForPlot(std::string_view text, const std::string& name);

}  // namespace korvex

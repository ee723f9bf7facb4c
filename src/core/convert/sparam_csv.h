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

std::string _csvHeaderWide(int n, ValueFormat format, FreqUnit unit);
// The two layouts' writers. Throw Error for a value they cannot write as finite numbers
// (requireFiniteValues, rf/touchstone_writer.h): every reader refuses it.
std::string _csvWide(const RFFile& file, ValueFormat format, FreqUnit unit);
std::string _csvLong(const RFFile& file, ValueFormat format, FreqUnit unit);

// The converter's reader of both layouts, for the CSV outputs it sends to the Plot tab: the chart's
// S-parameter CSV reader (_parseCsvToRfFile, rf/csv_import.h), so that a CSV reads, warns and is
// refused alike whichever way it reaches the Plot.
std::optional<RFFile> _parseCsvToRfFileForPlot(std::string_view text, const std::string& name);

}  // namespace korvex

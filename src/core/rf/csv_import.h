#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// Highest port number an S-parameter CSV may name.
inline constexpr int kMaxCsvPorts = 99;

// S-parameter CSV in the long layout (one value per line, with PortFrom and PortTo columns) or,
// failing that, the wide layout (one line per frequency, "Freq(<unit>)" then a column pair per
// value). Gives nothing when the text fits neither layout or yields no point. Throws Error for a
// file that fits a layout but cannot be read (a port number above the limit, a data line that
// lacks its value column, values beyond the Touchstone readers' budget, rf/read_budget.h).
std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name);

// Any CSV as a table: the first line gives the headers, each later line a row. Gives nothing for
// fewer than two non-empty lines. Throws Error for a table beyond the Touchstone readers' budget.
std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name);

// The chart's CSV import of the file at `path`, named by the path's last segment: the S-parameter
// layouts, else a table. The file is opened through the files' gate (rf/file_gate.h) as text
// whatever its name says, so an archive or binary data picked as a CSV is refused as such; text
// that is not UTF-8 is read as Latin-1. Both readers keep the Touchstone readers' budget
// (rf/read_budget.h). Nothing when the text fits no layout and is not a table of two lines or more.
// Throws korvex::FileReadError (korvex::FileRefused) for a file refused or unreadable and
// korvex::Error for a text refused by its content.
std::optional<RFFile> readCsvFile(const std::string& path);

// Quote-aware split of one line into trimmed fields: commas inside double quotes stay in the
// field, and a doubled quote inside quotes stands for one quote character.
std::vector<std::string> _parseCsvLine(std::string_view line);

}  // namespace korvex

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
// lacks its value column, more values than memory should hold).
std::optional<RFFile> _parseCsvToRfFile(std::string_view text, const std::string& name);

// Any CSV as a table: the first line gives the headers, each later line a row. Gives nothing for
// fewer than two non-empty lines.
std::optional<RFFile> _parseSpreadSheetCsvToRfFile(std::string_view text, const std::string& name);

// Quote-aware split of one line into trimmed fields: commas inside double quotes stay in the
// field, and a doubled quote inside quotes stands for one quote character.
std::vector<std::string> _parseCsvLine(std::string_view line);

}  // namespace korvex

#pragma once

#include <string>
#include <string_view>

namespace korvex {

// A text cell (a name, a comment; never a number) of any CSV the program writes, so that a
// spreadsheet shows it as the same text. A cell starting with =, +, -, @, tab or CR would be read
// as a formula: it gets a leading apostrophe. The cell goes between double quotes, inner quotes
// doubled, when it holds a comma, a double quote, CR or LF; otherwise it is written as it is.
std::string escapeCsv(std::string_view field);

}  // namespace korvex

/*
 * Escapes a cell in two steps: the apostrophe goes on first, so the quoting pass also covers it.
 */
#include "rf/csv_cell.h"

namespace korvex {

std::string escapeCsv(std::string_view field) {
    std::string cell;
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        cell = '\'';
    cell += field;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) {
        // For example, a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace korvex

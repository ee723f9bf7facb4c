#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/marker_box.h"
#include "chart/marker_values.h"
#include "rf/csv_cell.h"

namespace korvex {

// The markers file: {"version": 1, "unit": "GHz", "markers": [...]}, two-blank indentation, one
// number per line in the shortest round-trip form, no line feed after the closing brace.
std::string markersJsonText(const std::vector<double>& markersGhz);

// The marker frequencies (GHz) of a markers file, whatever its "unit" says: the numbers of its
// "markers" list in order, anything else in the list skipped. None when the text is JSON but not
// an object with a "markers" list. Throws Error when the text is not JSON, or when the list holds
// more numbers than a chart may take (naming the count): the list is counted as the text is read,
// and never built beyond that bound.
std::optional<std::vector<double>> parseMarkersJson(std::string_view text);

// The marker-value CSV: header, frequency line (MHz, two decimals, or more where two would write
// markers, or values `stepGhz` (the data's finest spacing) apart, alike), one line per row, then the
// delta lines of the marker table as `table` makes them; every line ends with a line feed. Written one
// row at a time: a table of thousands of sets and hundreds of markers is never held whole beside
// its text.
std::string markerValuesCsvText(const MarkerBoxReadouts& table, double stepGhz);

}  // namespace korvex

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/marker_values.h"
#include "rf/csv_cell.h"

namespace korvex {

// The markers file: {"version": 1, "unit": "GHz", "markers": [...]}, two-blank indentation, one
// number per line in the shortest round-trip form, no line feed after the closing brace.
std::string markersJsonText(const std::vector<double>& markersGhz);

// The marker frequencies (GHz) of a markers file, whatever its "unit" says. Throws Error when the
// text is not JSON, has no "markers" list, or the list holds anything but finite numbers: a file
// we would read only in part is refused whole.
std::vector<double> parseMarkersJson(std::string_view text);

// The marker-value CSV: header, frequency line (MHz, two decimals), one line per row, then the
// delta lines; every line ends with a line feed.
std::string markerValuesCsvText(const std::vector<double>& markersGhz,
                                const std::vector<MarkerValueRow>& rows,
                                const std::vector<MarkerDeltaRow>& deltas);

}  // namespace korvex

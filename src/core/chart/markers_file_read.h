#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The most markers a markers file may bring: every marker is a card, a table column and a line on
// the chart, and far more than anyone places by hand would take the chart seconds to lay out.
inline constexpr std::size_t kMaxMarkersPerFile = 1000;

// How many entries the top-level "markers" list of a markers text holds, counted no further than
// `limit` + 1 and without building the document: a larger file is refused at the count, not after it
// is built. A text that is not JSON counts what came before its fault; one without the list, 0.
std::size_t countMarkersUpTo(std::string_view text, std::size_t limit);

// The marker frequencies (GHz) of the markers file at `path`, read through the files' gate
// (rf/file_gate.h). Throws korvex::Error naming the cause: the file refused or unreadable, a list of
// more than kMaxMarkersPerFile markers (naming the count), or what parseMarkersJson refuses.
std::vector<double> readMarkersFile(const std::string& path);

}  // namespace korvex

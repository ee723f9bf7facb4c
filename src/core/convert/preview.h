#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

// The preview texts that a converter run leaves beside its outputs.
namespace korvex {

// S(b,a) of `file` as a title line and one row per point (at most 200, then a "... (<k> more)"
// line), its numbers in the data format "RI", "MA" or "DB" (any case; anything else is "DB").
// Empty when a port lies outside 1..N.
std::string _formatPreview(const RFFile& file, std::optional<std::string_view> format, int a, int b);
std::string _dbPhasePreview(const RFFile& file, int a, int b);

// The first n pieces of the text split at "\n", joined again with "\n".
std::string _truncateLines(std::string_view text, int n);

// "<header>Export ready: <count> file(s)\n" and the first five names, one per line, then "\n..."
// when there are six or more.
std::string exportListText(std::string_view header, const std::vector<std::string>& names);

}  // namespace korvex

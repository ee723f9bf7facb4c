#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// A drift run of the simulator's Monte-Carlo analysis: its rows fold into one group row.
bool isDriftRun(const RFFile& f);

// One row of the file list: a single set, or the group row of every drift run.
struct FileListRow {
    bool group = false;
    int index = -1;            // the set of a single row
    std::vector<int> members;  // the drift runs of the group row
};

// The rows in display order: every set that is not a drift run, with the group row directly after
// the first set whose name starts with "Sim_Result", or last when there is none.
std::vector<FileListRow> fileListRows(const std::vector<RFFilePtr>& files);

// "Drift MC (±5%)  (20 runs)", or "(18/20 runs)" while fewer runs than the total are loaded.
std::string driftGroupLabel(const std::vector<RFFilePtr>& files, const std::vector<int>& members,
                            std::optional<int> totalRuns);

// The dash pattern a set is drawn with when it has none of its own: solid for the first set or while
// exactly one S-parameter is visible, else dashes of 4 and gaps of 4. Empty means solid.
std::vector<int> defaultDashPattern(std::size_t index, const std::vector<bool>& paramVisible);

// Both absent, or both present with equal elements in order.
bool _dashEqual(const std::optional<std::vector<int>>& a, const std::optional<std::vector<int>>& b);

// The twelve colours and four dash styles of the line-style dialog.
inline constexpr std::array<std::uint32_t, 12> kLineStyleSwatches{
    0xFF0000FF, 0xFFFF0000, 0xFF09C212, 0xFFA52A2A, 0xFF800080, 0xFF00AACC,
    0xFFFFA500, 0xFF000000, 0xFFE91E63, 0xFF009688, 0xFF795548, 0xFF607D8B};

struct LineStyleChoice {
    const char* label;
    std::optional<std::vector<int>> pattern;
};
const std::vector<LineStyleChoice>& lineStyleChoices();

// The drawn segments of a dashed run from x0 to x1: patterns are taken in turn, the first drawn,
// the next skipped; each end is clamped to the run. Without a pattern one segment covers the run.
std::vector<std::pair<double, double>> dashSegments(double x0, double x1, const std::vector<int>& pattern);

}  // namespace korvex

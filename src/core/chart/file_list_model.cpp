/*
 * Builds the rows of the file list, folding every set whose name starts with "Drift MC" into one
 * group row that sits after the first "Sim_Result" set or last. It labels that group with the
 * tolerance found in its first member's name and a count of loaded runs against the total. It also
 * picks a set's default dash pattern, offers the line-style dialog's named styles, and cuts a
 * horizontal run into the drawn pieces of a dash pattern. The functions share no state, and
 * fileListRows builds the member lists that driftGroupLabel reads.
 */
#include "chart/file_list_model.h"

#include <algorithm>

namespace korvex {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "(±<digits>%)" at `pos` of `s`; its length, or 0.
std::size_t toleranceAt(std::string_view s, std::size_t pos) {
    // The plus-minus sign is two bytes in UTF-8, so every match compares byte runs. For "(±5%)"
    // the length is 1 + 2 + 1 + 2 = 6.
    static constexpr std::string_view kPlusMinus = "\u00B1";
    if (s.substr(pos, 1) != "(") return 0;
    std::size_t i = pos + 1;
    if (s.substr(i, kPlusMinus.size()) != kPlusMinus) return 0;
    i += kPlusMinus.size();
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // At least one digit is needed, so "(±%)" gives 0.
    if (i == digits || s.substr(i, 2) != "%)") return 0;
    return i + 2 - pos;
}

}  // namespace

bool isDriftRun(const RFFile& f) {
    return startsWith(f.name, "Drift MC");
}

std::vector<FileListRow> fileListRows(const std::vector<RFFilePtr>& files) {
    // The drift runs are gathered first so that a group row placed partway through the list still
    // holds runs listed after it.
    std::vector<int> drift;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (isDriftRun(*files[i])) drift.push_back(static_cast<int>(i));
    std::vector<FileListRow> rows;
    bool groupAdded = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (isDriftRun(*files[i])) continue;
        rows.push_back({false, static_cast<int>(i), {}});
        // Only the first "Sim_Result" set gets the group, and groupAdded stops a second one.
        if (!drift.empty() && !groupAdded && startsWith(files[i]->name, "Sim_Result")) {
            rows.push_back({true, -1, drift});
            groupAdded = true;
        }
    }
    // With no drift runs there is no group row at all.
    if (!drift.empty() && !groupAdded) rows.push_back({true, -1, drift});
    return rows;
}

std::string driftGroupLabel(const std::vector<RFFilePtr>& files, const std::vector<int>& members,
                            std::optional<int> totalRuns) {
    std::string tolerance;
    if (!members.empty()) {
        const std::string& name = files[static_cast<std::size_t>(members.front())]->name;
        // The first match from the left wins, and with no members the label has no tolerance.
        for (std::size_t pos = 0; pos < name.size(); ++pos) {
            if (const std::size_t len = toleranceAt(name, pos)) {
                tolerance = " ";
                tolerance.append(name, pos, len);
                break;
            }
        }
    }
    const int n = static_cast<int>(members.size());
    // With no total, n is used, so the label shows the count alone: n=18, t=20 gives "(18/20
    // runs)", while n=t=20 gives "(20 runs)".
    const int t = totalRuns.value_or(n);
    std::string label = "Drift MC";
    label += tolerance;
    label += "  (";
    if (n != t) {
        label += std::to_string(n);
        label += '/';
    }
    label += std::to_string(t);
    label += " runs)";
    return label;
}

std::vector<int> defaultDashPattern(std::size_t index, const std::vector<bool>& paramVisible) {
    const auto visible = std::count(paramVisible.begin(), paramVisible.end(), true);
    if (index == 0 || visible == 1) return {};
    return {4, 4};
}

bool _dashEqual(const std::optional<std::vector<int>>& a, const std::optional<std::vector<int>>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

const std::vector<LineStyleChoice>& lineStyleChoices() {
    static const std::vector<LineStyleChoice> kChoices{{"Solid", std::vector<int>{}},
                                                       {"Dash", std::vector<int>{8, 4}},
                                                       {"Dot", std::vector<int>{2, 3}},
                                                       {"Dash-Dot", std::vector<int>{8, 3, 2, 3}}};
    return kChoices;
}

std::vector<std::pair<double, double>> dashSegments(double x0, double x1, const std::vector<int>& pattern) {
    std::vector<std::pair<double, double>> out;
    // An empty or reversed run, or a NaN end, gives no segments.
    if (!(x1 > x0)) return out;
    // A pattern with no positive entry would never move x forward, so it is drawn solid.
    const bool usable = std::any_of(pattern.begin(), pattern.end(), [](int v) { return v > 0; });
    if (pattern.empty() || !usable) {
        out.emplace_back(x0, x1);
        return out;
    }
    double x = x0;
    bool draw = true;
    // Each entry flips between drawn and skipped, so with an odd-length pattern the roles swap on
    // each repeat. For {8, 4} from 0 to 20 the loop draws [0, 8], skips to 12, then draws [12,
    // 20].
    for (std::size_t k = 0; x < x1; k = (k + 1) % pattern.size(), draw = !draw) {
        // Negative entries count as zero length and only flip draw.
        const double len = std::max(0, pattern[k]);
        const double end = std::min(x + len, x1);
        if (draw && end > x) out.emplace_back(x, end);
        x = end;
    }
    return out;
}

}  // namespace korvex

#include "rf/zip_first_entry.h"

namespace korvex {

std::string entriesNotTakenNote(const std::vector<std::string>& notTaken) {
    if (notTaken.empty()) return {};
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t i = 0; i < notTaken.size() && i < kNamed; ++i) names += (i ? ", " : "") + notTaken[i];
    if (notTaken.size() > kNamed) names += " and " + std::to_string(notTaken.size() - kNamed) + " more";
    return " (first of " + std::to_string(notTaken.size() + 1) + " entries; not taken: " + names + ")";
}

}  // namespace korvex

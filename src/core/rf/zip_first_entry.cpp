#include "rf/zip_first_entry.h"

namespace korvex {

std::string entriesNote(const std::vector<std::string>& notTaken,
                        const std::vector<SnpEntryFailure>& failed) {
    if (notTaken.empty() && failed.empty()) return {};
    std::size_t entries = 1 + notTaken.size();
    for (const auto& f : failed)
        if (!f.entry.empty()) ++entries;
    std::string out = " (the first of " + std::to_string(entries) + " entries that reads";
    if (!failed.empty()) out += "; not read: " + failuresText(failed);
    if (!notTaken.empty()) {
        constexpr std::size_t kNamed = 3;
        out += "; not taken: ";
        for (std::size_t i = 0; i < notTaken.size() && i < kNamed; ++i) out += (i ? ", " : "") + notTaken[i];
        if (notTaken.size() > kNamed) out += " and " + std::to_string(notTaken.size() - kNamed) + " more";
    }
    return out + ")";
}

}  // namespace korvex

/*
 * Builds the note added after an archive entry's name: it counts the entries met and names those
 * that did not read and those left untaken.
 */
#include "rf/zip_first_entry.h"

#include "rf/step_outcome.h"

namespace korvex {

std::string entriesNote(const std::vector<std::string>& notTaken,
                        const std::vector<SnpEntryFailure>& failed) {
    if (notTaken.empty() && failed.empty()) return {};
    // The taken entry plus each untaken and failed one; a failure with an empty entry belongs to
    // the archive itself and is not counted. One failed and one untaken gives 3.
    std::size_t entries = 1 + notTaken.size();
    for (const auto& f : failed)
        if (!f.entry.empty()) ++entries;
    std::string out = " (the first of " + std::to_string(entries) + " entries that reads";
    if (!failed.empty()) out += "; not read: " + failuresText(failed);
    if (!notTaken.empty()) {
        out += "; not taken: " + boundedNames(notTaken, ", ", 3);
    }
    return out + ")";
}

}  // namespace korvex

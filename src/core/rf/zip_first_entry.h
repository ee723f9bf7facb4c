#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rf/zip_reader.h"

namespace korvex {

// For a reader that takes one entry of an archive: the first Touchstone entry read by
// `read(name, text)` where it inflated, as readFirstSnpEntry reads it, and the base names of the
// archive's other Touchstone entries in `notTaken`, so that the user hears which were left. Those
// are listed from the archive's directory, never inflated. What `read` throws reaches the caller as
// it was thrown; an archive that gives no entry throws why.
template <class Read>
auto readFirstSnpEntryNamingRest(std::string_view bytes, Read&& read, std::vector<std::string>& notTaken) {
    std::string taken;
    auto first = readFirstSnpEntry(bytes, [&](std::string entry, std::string_view text) {
        taken = entry;
        return read(std::move(entry), text);
    });
    bool skipped = false;
    for (auto& name : snpEntryNames(bytes)) {
        if (!skipped && name == taken) {
            skipped = true;
            continue;
        }
        notTaken.push_back(std::move(name));
    }
    return first;
}

// What a message adds after the name of the entry taken when others were not: " (first of 3
// entries; not taken: b.s2p, c.s2p)", the first three names and how many more; empty when none
// was left.
std::string entriesNotTakenNote(const std::vector<std::string>& notTaken);

}  // namespace korvex

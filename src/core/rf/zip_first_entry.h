#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rf/number_text.h"
#include "rf/zip_reader.h"

namespace korvex {

// What an archive gave a reader that takes one entry: the first entry that reads, the entries before
// it that did not read, each with its cause, and the Touchstone entries after it (not taken).
template <class T>
struct FirstSnpEntry {
    T value;
    std::string entry;  // the path of the entry taken
    std::vector<std::string> notTaken;
    std::vector<SnpEntryFailure> failed;
};

// The archive's first Touchstone entry that `read(entry, text)` reads without throwing, by the rule
// of readSnpEntries. The scan ends there: the entries after it are named from the archive's
// directory, never inflated, for an archive may hold several large sweeps. An archive from which no
// entry reads throws an Error naming each entry's cause.
template <class Read>
auto readFirstReadableSnpEntry(std::string_view bytes, Read&& read)
    -> FirstSnpEntry<std::invoke_result_t<Read&, const SnpEntry&, std::string_view>> {
    auto first = readSnpEntries(bytes, std::forward<Read>(read), 1);
    if (first.loaded.empty())
        throw Error(first.failed.empty() ? std::string("no Touchstone file in the archive")
                                         : "no entry of the archive reads: " + failuresText(first.failed));
    // The scan handed every Touchstone entry before the one taken to a failure, in directory order,
    // and named no failure of the archive itself (it ended by taking one): the entry taken is the
    // directory's entry at that count.
    const std::size_t taken = first.failed.size();
    SnpEntryListing listing = listSnpEntries(bytes);
    std::vector<std::string> rest;
    for (std::size_t i = taken + 1; i < listing.entries.size(); ++i)
        rest.push_back(std::move(listing.entries[i].path));
    if (listing.failure) first.failed.push_back({{}, std::move(*listing.failure)});
    return {std::move(first.loaded.front()), std::move(first.readEntries.front()), std::move(rest),
            std::move(first.failed)};
}

// What a message adds after the name of the entry taken when others were left:
// " (the first of 3 entries that reads; not read: a.s2p: <cause>; not taken: c.s2p)": every entry
// that did not read with its cause, and of the entries after the one taken, which are never read,
// the first three names and how many more. Empty when the archive held no other entry.
std::string entriesNote(const std::vector<std::string>& notTaken, const std::vector<SnpEntryFailure>& failed);

template <class T>
std::string entriesNote(const FirstSnpEntry<T>& first) {
    return entriesNote(first.notTaken, first.failed);
}

}  // namespace korvex

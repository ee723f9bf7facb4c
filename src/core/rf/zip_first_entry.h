#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rf/number_text.h"
#include "rf/zip_reader.h"

namespace korvex {

// What an archive gave a reader that takes one entry: the first entry that reads, the other
// entries that read (not taken) and every entry that did not, with its cause.
template <class T>
struct FirstSnpEntry {
    T value;
    std::string entry;  // the path of the entry taken
    std::vector<std::string> notTaken;
    std::vector<SnpEntryFailure> failed;
};

// The archive's first Touchstone entry that `read(entry, text)` reads without throwing, by the rule
// of readSnpEntries: every entry is read, so that the user hears which were left and why the
// others failed. An archive from which no entry reads throws an Error naming each entry's cause.
template <class Read>
auto readFirstReadableSnpEntry(std::string_view bytes, Read&& read)
    -> FirstSnpEntry<std::invoke_result_t<Read&, const SnpEntry&, std::string_view>> {
    auto all = readSnpEntries(bytes, std::forward<Read>(read), 1);
    if (all.loaded.empty())
        throw Error(all.failed.empty() ? std::string("no Touchstone file in the archive")
                                       : "no entry of the archive reads: " + failuresText(all.failed));
    std::vector<std::string> rest(std::make_move_iterator(all.readEntries.begin() + 1),
                                  std::make_move_iterator(all.readEntries.end()));
    return {std::move(all.loaded.front()), std::move(all.readEntries.front()), std::move(rest),
            std::move(all.failed)};
}

// What a message adds after the name of the entry taken when others were left:
// " (the first of 3 entries that reads; not read: a.s2p: <cause>; not taken: c.s2p)", with the
// first three names not taken
// and how many more. Empty when the archive held no other entry.
std::string entriesNote(const std::vector<std::string>& notTaken, const std::vector<SnpEntryFailure>& failed);

template <class T>
std::string entriesNote(const FirstSnpEntry<T>& first) {
    return entriesNote(first.notTaken, first.failed);
}

}  // namespace korvex

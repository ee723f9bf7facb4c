#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rf/number_text.h"
#include "rf/touchstone_reader.h"

namespace korvex {

// (entry base name, entry text as UTF-8)
using ZipTextEntry = std::pair<std::string, std::string>;

// An entry is inflated whole into memory before a reader takes its values, where a file on disk is
// read in blocks: it may hold as much text as those values and lines may take (the Touchstone
// readers' budget). One that declares more is refused by its declaration, before a byte inflates,
// and the entries after it are still read.
inline constexpr std::uint64_t kMaxZipEntryBytes = kMaxTouchstoneBuildBytes / 2;
// What all the entries read from one archive may inflate to together. Entries that share one
// compressed stream count each time they are read. An entry that would pass it by its declared size
// ends the scan before it inflates; one that passes it as it inflates (a declaration that lies) ends
// it there.
inline constexpr std::uint64_t kMaxZipTotalBytes = std::uint64_t{1} << 30;

// True when a base name ends, in any letter case, with ".s<digits>p".
bool isTouchstoneEntryName(std::string_view baseName);

// The Touchstone entries of a zip archive held in memory, in archive order: every file entry whose
// base name (the part after the last "/" once backslashes are slashes) ends with ".s<digits>p" and
// whose content is not empty. Text that is not UTF-8 is read as Latin-1. Bytes that are too short
// or do not begin with "PK" give an empty list; an entry that declares more than kMaxZipEntryBytes
// is left out; a damaged archive or entries that inflate to more than kMaxZipTotalBytes together
// end the scan, and the entries found before it are returned.
std::vector<ZipTextEntry> extractAllSnpFromZipBytes(std::string_view bytes);

// The first such entry, or nothing.
std::optional<ZipTextEntry> extractSnpFromZipBytes(std::string_view bytes);

// The same entries handed over one at a time, so that only one is held in memory: `take` gets each
// entry's base name and UTF-8 text (valid only during the call), and returns false to stop. Returns
// why entries were not handed over: each entry refused by its declared size (named one by one,
// "; " between them), then why the scan ended before the archive's end (a damaged archive or entry,
// more than kMaxZipTotalBytes, memory running out); nothing when none was refused and the scan read
// to the end or `take` stopped it. Entries handed over before stay valid.
std::optional<std::string> forEachSnpEntry(
    std::string_view bytes, const std::function<bool(std::string name, std::string_view text)>& take);

// The entry of base name `entry` alone (the first of that name), handed to `take` as
// forEachSnpEntry does: no other entry inflates. Returns why it was not handed over (refused,
// damaged, not in the archive), or nothing; what `take` throws reaches the caller as it was thrown.
std::optional<std::string> withSnpEntry(std::string_view bytes, std::string_view entry,
                                        const std::function<void(std::string_view text)>& take);

// The base names of the Touchstone entries as the archive's directory lists them, in archive order,
// without inflating any: an entry that declares no content is left out, one that declares too much
// is listed (reading it names the refusal). Empty for bytes that are not an archive or cannot be
// opened.
std::vector<std::string> snpEntryNames(std::string_view bytes);

// The archive's first Touchstone entry read by `read(name, text)` where it inflated: a copy of a
// large entry would double what it costs. What `read` throws reaches the caller as it was thrown;
// an archive that gives no entry throws why.
template <class Read>
auto readFirstSnpEntry(std::string_view bytes, Read&& read) {
    std::optional<std::invoke_result_t<Read&, std::string, std::string_view>> first;
    std::exception_ptr failure;
    const auto stop = forEachSnpEntry(bytes, [&](std::string entry, std::string_view text) {
        try {
            first.emplace(read(std::move(entry), text));
        } catch (...) {
            failure = std::current_exception();
        }
        return false;
    });
    if (failure) std::rethrow_exception(failure);
    if (!first) throw Error(stop ? *stop : std::string("no Touchstone file in the archive"));
    return std::move(*first);
}

}  // namespace korvex

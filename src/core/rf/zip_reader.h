#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rf/touchstone_reader.h"

namespace korvex {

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

// A Touchstone entry of an archive: a file entry whose base name ends with ".s<digits>p".
struct SnpEntry {
    // Its path in the archive, backslashes read as slashes: two entries of one base name in
    // different folders are told apart by it, and it is what the user is shown.
    std::string path;
    std::string name;  // the part after the last "/", which a data set read from it takes
    std::uint64_t declared = 0;
    // Its place in the archive's directory: an archive may hold one path twice, and each entry is
    // read as itself.
    std::uint64_t index = 0;
};

// Why an entry was not loaded; an empty `entry` stands for the archive itself (it cannot be opened,
// or its scan ended before its end, and the cause says which entries that left unread).
struct SnpEntryFailure {
    std::string entry;
    std::string cause;
    bool operator==(const SnpEntryFailure&) const = default;
};
// "lot1/a.s2p: <cause>", or the cause alone for the archive, whole (as the debug log takes it).
std::string failureText(const SnpEntryFailure& failure);
// Several as a message lists them: joined by "; ", each name and cause cut to its own bound, the
// list bounded (BoundedNames).
std::string failuresText(const std::vector<SnpEntryFailure>& failures);

// The Touchstone entries as the archive's directory lists them, in archive order, none inflated;
// `failure` says why the listing is incomplete (an archive that cannot be opened, a damaged
// directory). Bytes too short for an archive or that do not begin with "PK" list nothing and give
// no cause.
struct SnpEntryListing {
    std::vector<SnpEntry> entries;
    std::optional<std::string> failure;
};
SnpEntryListing listSnpEntries(std::string_view bytes);

// Why an entry listed in the directory is refused before it inflates (it declares no content, or
// more than kMaxZipEntryBytes), or nothing.
std::optional<std::string> entryRefusal(const SnpEntry& entry);

// Every Touchstone entry in archive order, one inflated at a time: `take` gets each entry that
// inflated with its text (UTF-8; text that is not UTF-8 is read as Latin-1; valid only during the
// call) and returns false to stop; `refused` gets each entry that did not inflate, with why (its
// declared size, none at all, damaged or binary data, data that do not match the declared size).
// Returns why the scan ended before the archive's end (it cannot be opened, a damaged directory,
// more than kMaxZipTotalBytes, memory running out), or nothing. What `take` throws reaches the
// caller.
using SnpEntryTake = std::function<bool(const SnpEntry& entry, std::string_view text)>;
using SnpEntryRefused = std::function<void(const SnpEntry& entry, std::string cause)>;
std::optional<std::string> forEachSnpEntry(std::string_view bytes, const SnpEntryTake& take,
                                           const SnpEntryRefused& refused);

// An archive opened once over its bytes and read entry by entry: opening reads the whole directory,
// so a reader of many entries opens the archive once rather than once per entry. `bytes` must
// outlive it; it is used by one thread at a time.
class SnpArchive {
  public:
    explicit SnpArchive(std::string_view bytes);
    ~SnpArchive();
    SnpArchive(const SnpArchive&) = delete;
    SnpArchive& operator=(const SnpArchive&) = delete;

    // The entry at directory place `index` alone, when it is the Touchstone entry at `path` (as
    // listSnpEntries listed it), handed to `take` as forEachSnpEntry does: no other entry inflates, and
    // another entry of the same path is never read in its place. Returns why it was not handed over
    // (refused, damaged, not in the archive), or nothing; what `take` throws reaches the caller as it
    // was thrown.
    std::optional<std::string> withEntry(std::uint64_t index, std::string_view path,
                                         const std::function<void(std::string_view text)>& take);
    // Hands back the memory kept from one entry to the next; the next entry read takes it again.
    void releaseBuffer();

  private:
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

// The archives on disk that one run reads entries from, each read from disk and opened at its first
// entry and kept for the next, so that a run over an archive's n entries costs n entries, not n
// whole archives. The archives kept stay within kMaxReadFileBytes, the one least recently read
// going first (the one being read is always kept), and only the one being read keeps memory to
// inflate into. An archive that cannot be read from disk is not kept: the next entry tries again.
class SnpArchiveFiles {
  public:
    SnpArchiveFiles();
    ~SnpArchiveFiles();
    SnpArchiveFiles(const SnpArchiveFiles&) = delete;
    SnpArchiveFiles& operator=(const SnpArchiveFiles&) = delete;

    // SnpArchive::withEntry on the archive at `archivePath`; what reading the file throws reaches the caller.
    std::optional<std::string> withEntry(const std::string& archivePath, std::uint64_t index,
                                         std::string_view path,
                                         const std::function<void(std::string_view text)>& take);

  private:
    struct Held;
    std::vector<std::unique_ptr<Held>> held_;  // most recently read last
};

// What an archive gave a reader: the values of the entries that read, in archive order, the path of
// each in `readEntries`, and every entry that did not load, with its cause.
template <class T>
struct SnpEntriesRead {
    std::vector<T> loaded;
    std::vector<std::string> readEntries;
    std::vector<SnpEntryFailure> failed;
};

// The one rule for reading an archive's Touchstone entries, whatever way it came in: each entry is
// read by `read(entry, text)` where it inflated; an entry whose read throws, or that is refused
// before it is read, is named with its cause and the others still load. The scan ends once `upTo`
// entries have loaded: the entries after are neither inflated nor read. Running out of memory ends
// the scan, named as a failure of the entry it hit.
template <class Read>
auto readSnpEntries(std::string_view bytes, Read&& read,
                    std::size_t upTo = std::numeric_limits<std::size_t>::max())
    -> SnpEntriesRead<std::invoke_result_t<Read&, const SnpEntry&, std::string_view>> {
    SnpEntriesRead<std::invoke_result_t<Read&, const SnpEntry&, std::string_view>> out;
    const auto stop = forEachSnpEntry(
        bytes,
        [&](const SnpEntry& entry, std::string_view text) {
            try {
                out.loaded.push_back(read(entry, text));
                out.readEntries.push_back(entry.path);
            } catch (const std::bad_alloc&) {
                out.failed.push_back({entry.path, "not enough memory to read it"});
                return false;
            } catch (const std::exception& e) {
                out.failed.push_back({entry.path, e.what()});
            }
            return out.loaded.size() < upTo;
        },
        [&](const SnpEntry& entry, std::string cause) {
            out.failed.push_back({entry.path, std::move(cause)});
        });
    if (stop) out.failed.push_back({{}, *stop});
    return out;
}

}  // namespace korvex

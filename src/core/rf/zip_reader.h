#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex {

// (entry base name, entry text as UTF-8)
using ZipTextEntry = std::pair<std::string, std::string>;

// An entry that declares more than this is refused: a small archive must not make us allocate gigabytes.
inline constexpr std::uint64_t kMaxZipEntryBytes = std::uint64_t{1} << 30;

// True when a base name ends, in any letter case, with ".s<digits>p".
bool isTouchstoneEntryName(std::string_view baseName);

// The Touchstone entries of a zip archive held in memory, in archive order: every file entry whose
// base name (the part after the last "/" once backslashes are slashes) ends with ".s<digits>p" and
// whose content is not empty. Text that is not UTF-8 is read as Latin-1. Bytes that are too short
// or do not begin with "PK" give an empty list; a damaged archive, or an entry that declares more
// than kMaxZipEntryBytes, ends the scan and the entries found before it are returned.
std::vector<ZipTextEntry> extractAllSnpFromZipBytes(std::string_view bytes);

// The first such entry, or nothing.
std::optional<ZipTextEntry> extractSnpFromZipBytes(std::string_view bytes);

}  // namespace korvex

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The program's one way of writing a file. Writes the bytes to a temporary file of short, fixed-length
// name beside the target and renames it over the target, so that a failed save leaves no partial file
// and an older file of that name intact. Every write, the flush to disk and the close are checked.
// With `createFolder` the target's folder and its parents are made first. A target that is a link
// is written where the link points. Returns an empty text on success, else a short description of
// what failed that names the cause (e.g. "No space left on device"). A file being replaced keeps its
// permissions.
std::string writeLocalFile(const std::filesystem::path& target, std::string_view bytes, bool createFolder);

// One file of a write of several.
struct LocalFileWrite {
    std::filesystem::path target;
    std::string_view bytes;
};

// Writes several files as one save: every file is first written whole beside its target, with the
// same care as `writeLocalFile`, and only when all are the targets are replaced, one rename each. A
// failure before the renames leaves every target as it was and says so. A rename failing on the way
// (the folder changed meanwhile) names the files already written and those that were not. Returns
// an empty text on success.
std::string writeLocalFiles(const std::vector<LocalFileWrite>& files);

// Copies the regular file `source` to `target`, which must not exist yet, with the same care: the copy
// appears under its name whole or not at all, and a failure names its cause. Returns an empty text on
// success. The copy takes the source's permissions.
std::string copyLocalFile(const std::filesystem::path& source, const std::filesystem::path& target);

// A path from UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8);

}  // namespace korvex

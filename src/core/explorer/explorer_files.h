#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::explorer {

namespace fs = std::filesystem;

// One row of a listed folder. A link counts as what it points at; a link that points nowhere is
// listed as a file, so that it can still be renamed or deleted.
struct ExplorerEntry {
    fs::path path;
    std::string name;
    bool isDir = false;
    std::optional<std::uintmax_t> size;   // files only; none when unreadable
    std::optional<std::time_t> modified;  // none when unreadable
};

// The direct entries of a folder, folders first, then by lower-cased name. Throws korvex::Error
// "Directory does not exist: <path>" for a missing folder and the system's cause for others.
std::vector<ExplorerEntry> listFolder(const fs::path& folder);
void sortEntries(std::vector<ExplorerEntry>& entries);

// True when `name` is one path component: not empty, no separator, not "." or "..", no NUL.
bool isSingleComponent(std::string_view name);

// Whether anything (a dangling link included) is at the path.
bool entryExists(const fs::path& path);

// Where an item pasted or dropped into `folder` goes: its own name there when free, else the
// first free of "<stem>_copy<ext>", "<stem>_copy1<ext>", "<stem>_copy2<ext>", ...
fs::path resolveDestPath(const fs::path& source, const fs::path& folder);

// True when `folder` is `dir` or lies below it, compared component by component after both are
// made canonical, so that "a/../b", links and trailing separators cannot hide it.
bool isSameOrBelow(const fs::path& folder, const fs::path& dir);

// The file operations of the explorer. Each throws korvex::Error with a short cause. None of
// them follows a link: a link is copied, moved and deleted as a link. None replaces an entry that
// already exists at its destination.
void copyEntry(const fs::path& source, const fs::path& dest);
void copyDirectory(const fs::path& source, const fs::path& target);
void moveEntry(const fs::path& source, const fs::path& dest);
void deleteEntry(const fs::path& path);
// Renames the entry within its folder; returns the new path.
fs::path renameEntry(const fs::path& path, std::string_view newName);
// Makes the folder `name` inside `parent` (an existing folder of that name is no failure).
fs::path createFolder(const fs::path& parent, std::string_view name);

// Refuses (korvex::Error) a paste or drop of `source` into `folder` that would put a folder into
// itself or below itself.
void checkNotIntoItself(const fs::path& source, const fs::path& folder);

// "512B", "1.5KB", "12.0MB".
std::string fileSizeText(std::uintmax_t bytes);
// The local date "2024-03-07".
std::string fileDateText(std::time_t time);

// The question of the delete dialog: "Delete a, b, c and 2 more?".
std::string deleteQuestion(const std::vector<std::string>& names);

}  // namespace korvex::explorer

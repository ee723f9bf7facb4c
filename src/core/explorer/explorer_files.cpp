/*
 * Performs the explorer's folder listing and file operations on std::filesystem, reporting each
 * failure as korvex::Error. Listing reads each entry's kind, size and time with their own error
 * codes, so an unreadable entry keeps empty fields instead of failing the list, and the result is
 * sorted with folders first. Copy, move and delete inspect the entry through symlink_status, so
 * links are handled as links. Copy and move first refuse to put a folder inside itself, and move
 * and rename go through renameNoReplace, which refuses an existing destination. Small helpers
 * format sizes, dates and the delete prompt.
 */
#include "explorer/explorer_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "instrument/local_file.h"
#include "rf/number_text.h"

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace korvex::explorer {

namespace {

[[noreturn]] void fail(const std::error_code& ec) {
    // The Error carries only the system's message text for the code.
    throw Error(ec.message());
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The entry's own name, also for a path written with a trailing separator.
fs::path ownName(const fs::path& p) {
    // Example: for "a/b/" the filename is empty, so "b" is taken from the parent path "a/b".
    return p.filename().empty() ? p.parent_path().filename() : p.filename();
}

fs::path withoutTrailingSeparator(fs::path p) {
    while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

// A file's copy appears whole or not at all: a copy cut short by a full disk would otherwise lie
// under the file's own name.
void copyRegularFile(const fs::path& source, const fs::path& dest) {
    // copyLocalFile reports a failure as non-empty text, which is raised here as Error.
    if (std::string error = copyLocalFile(source, dest); !error.empty()) throw Error(error);
}

bool isRealDirectory(const fs::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not a real directory; a
    // status error also gives false.
    return fs::is_directory(fs::symlink_status(p, ec));
}

// A rename that never replaces what is at `to`. The kernel checks and renames in one step where
// the file system allows it, so a file made meanwhile is not lost either.
void renameNoReplace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A missing source is reported first, so the "already exists" message below cannot mask it.
    if (!fs::exists(fs::symlink_status(from, ec)))
        fail(std::make_error_code(std::errc::no_such_file_or_directory));
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EEXIST) throw Error("\"" + ownName(to).string() + "\" already exists");
    // These codes mean renameat2 or its flag is unsupported here, so the code falls through to the
    // check-then-rename below; any other code is a real failure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        fail(std::error_code(errno, std::generic_category()));
#endif
    if (entryExists(to)) throw Error("\"" + ownName(to).string() + "\" already exists");
    fs::rename(from, to, ec);
    if (ec) fail(ec);
}

}  // namespace

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void sortEntries(std::vector<ExplorerEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const ExplorerEntry& a, const ExplorerEntry& b) {
        // When the kinds differ, a sorts first exactly when a is the folder. The stable sort keeps
        // listing order for names equal after lowering, such as "A.s2p" and "a.s2p".
        if (a.isDir != b.isDir) return a.isDir;
        return lowered(a.name) < lowered(b.name);
    });
}

std::vector<ExplorerEntry> listFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A missing path or a path that is not a folder gives the fixed message; any other error,
        // such as a denied permission, gives the system's message.
        if (ec && ec != std::errc::no_such_file_or_directory) fail(ec);
        throw Error("Directory does not exist: " + folder.string());
    }
    std::vector<ExplorerEntry> entries;
    fs::directory_iterator it(folder, ec);
    if (ec) fail(ec);
    // increment reports through ec, which is checked at the top of each pass and again after the
    // loop ends.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) fail(ec);
        ExplorerEntry e;
        e.path = it->path();
        e.name = it->path().filename().string();
        std::error_code statEc;
        // These calls follow links, so a link to a folder lists as a folder, while a dangling link
        // fails both calls and lists as a file without a size.
        e.isDir = it->is_directory(statEc);
        if (!e.isDir && it->is_regular_file(statEc)) {
            const auto size = it->file_size(statEc);
            if (!statEc) e.size = size;
        }
        // The size read's error is cleared so that the time read is judged on its own.
        statEc.clear();
        const auto written = it->last_write_time(statEc);
        // The file_clock time is converted to system_clock and then to time_t; on failure
        // `modified` stays empty.
        if (!statEc)
            e.modified = std::chrono::system_clock::to_time_t(
                std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                    std::chrono::file_clock::to_sys(written)));
        entries.push_back(std::move(e));
    }
    if (ec) fail(ec);
    sortEntries(entries);
    return entries;
}

bool isSingleComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 puts the NUL into the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path resolveDestPath(const fs::path& source, const fs::path& folder) {
    const std::string name = ownName(source).string();
    fs::path candidate = folder / name;
    if (!entryExists(candidate)) return candidate;
    const auto dot = name.rfind('.');
    // A dot at position 0 marks no extension. Examples: "data.s2p" gives "data_copy.s2p", then
    // "data_copy1.s2p"; ".cfg" gives ".cfg_copy"; "a.tar.gz" gives "a.tar_copy.gz".
    const bool split = dot != std::string::npos && dot != 0;
    const std::string stem = split ? name.substr(0, dot) : name;
    const std::string ext = split ? name.substr(dot) : std::string();
    candidate = folder / (stem + "_copy" + ext);
    for (unsigned long n = 1; entryExists(candidate); ++n)
        candidate = folder / (stem + "_copy" + std::to_string(n) + ext);
    return candidate;
}

bool isSameOrBelow(const fs::path& folder, const fs::path& dir) {
    std::error_code ec1, ec2;
    // weakly_canonical resolves links and ".." in the existing part of each path, and trailing
    // separators are dropped so both paths compare by components.
    const fs::path f = withoutTrailingSeparator(fs::weakly_canonical(folder, ec1));
    const fs::path d = withoutTrailingSeparator(fs::weakly_canonical(dir, ec2));
    if (ec1 || ec2) return false;
    auto fi = f.begin();
    // Each component of dir must equal the matching leading component of folder. Example: dir
    // "/a/b" and folder "/a/b/c" give true, while folder "/a/bc" gives false.
    for (const fs::path& part : d) {
        if (fi == f.end() || *fi != part) return false;
        ++fi;
    }
    return true;
}

void checkNotIntoItself(const fs::path& source, const fs::path& folder) {
    // Only a real folder is checked; a link to a folder may go inside its target, since only the
    // link itself moves.
    if (isRealDirectory(source) && isSameOrBelow(folder, source))
        throw Error("cannot put a folder into itself or a folder below it");
}

void copyDirectory(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (target.has_parent_path()) {
        // The parent folders are made first, so a nested target path can be created.
        fs::create_directories(target.parent_path(), ec);
        if (ec) fail(ec);
    }
    // The target must be new: copying into a folder that is already there could mix two trees.
    if (!fs::create_directory(target, ec)) {
        // create_directory returns false without an error when the entry already exists.
        if (ec) fail(ec);
        throw Error("\"" + ownName(target).string() + "\" already exists");
    }
    // A copy that fails part way is taken away again: a folder missing some of its files must not
    // pass for a copy. Only what this copy made is removed.
    try {
        fs::directory_iterator it(source, ec);
        if (ec) fail(ec);
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) fail(ec);
            const fs::path inside = target / it->path().filename();
            // The entry's own status is used, so a link inside the tree is copied as a link, not
            // followed.
            const auto st = it->symlink_status(ec);
            if (ec) fail(ec);
            if (fs::is_symlink(st)) {
                fs::copy_symlink(it->path(), inside, ec);
            } else if (fs::is_directory(st)) {
                copyDirectory(it->path(), inside);
            } else if (fs::is_regular_file(st)) {
                copyRegularFile(it->path(), inside);
            }
            // Entries of other kinds, such as pipes or sockets, are skipped. ec here is set only
            // by copy_symlink or by the status read.
            if (ec) fail(ec);
        }
        if (ec) fail(ec);
    } catch (...) {
        std::error_code ignored;
        // Nested copies lie inside this target, so removing it covers them too. Removal errors are
        // ignored so that the original exception is the one rethrown.
        fs::remove_all(target, ignored);
        throw;
    }
}

void copyEntry(const fs::path& source, const fs::path& dest) {
    // The destination's parent is checked, because dest names the new entry itself.
    checkNotIntoItself(source, dest.parent_path());
    std::error_code ec;
    const auto st = fs::symlink_status(source, ec);
    // An unreadable status is reported the same way as a missing source.
    if (ec || !fs::exists(st)) fail(std::make_error_code(std::errc::no_such_file_or_directory));
    if (fs::is_symlink(st)) {
        fs::copy_symlink(source, dest, ec);
    } else if (fs::is_directory(st)) {
        copyDirectory(source, dest);
    } else if (fs::is_regular_file(st)) {
        copyRegularFile(source, dest);
    } else {
        throw Error("not a file or folder");
    }
    // Only the copy_symlink branch can set ec at this point.
    if (ec) fail(ec);
}

void moveEntry(const fs::path& source, const fs::path& dest) {
    checkNotIntoItself(source, dest.parent_path());
    renameNoReplace(source, dest);
}

void deleteEntry(const fs::path& path) {
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    // A missing entry and an unreadable status both give the no-such-file message.
    if (ec || !fs::exists(st)) fail(std::make_error_code(std::errc::no_such_file_or_directory));
    // remove_all never follows a link inside the tree, and a link itself is removed by remove.
    if (fs::is_directory(st))
        fs::remove_all(path, ec);
    else
        fs::remove(path, ec);
    if (ec) fail(ec);
}

fs::path renameEntry(const fs::path& path, std::string_view newName) {
    if (!isSingleComponent(newName))
        throw Error("a name must not contain a path separator or be \".\" or \"..\"");
    // newName is a single component, so dest stays in the same folder.
    const fs::path dest = path.parent_path() / fs::path(std::string(newName));
    renameNoReplace(path, dest);
    return dest;
}

fs::path createFolder(const fs::path& parent, std::string_view name) {
    if (!isSingleComponent(name))
        throw Error("a name must not contain a path separator or be \".\" or \"..\"");
    const fs::path dest = parent / fs::path(std::string(name));
    std::error_code ec;
    // For an existing folder create_directory returns false without setting ec, so it passes as
    // success.
    fs::create_directory(dest, ec);
    if (ec) fail(ec);
    return dest;
}

std::string fileSizeText(std::uintmax_t bytes) {
    // Examples: 1023 gives "1023B", 1536 gives "1.5KB", and 1048576 gives "1.0MB". There is no
    // step above MB.
    if (bytes < 1024) return std::to_string(bytes) + "B";
    if (bytes < 1048576) return toFixed(static_cast<double>(bytes) / 1024.0, 1) + "KB";
    return toFixed(static_cast<double>(bytes) / 1048576.0, 1) + "MB";
}

std::string fileDateText(std::time_t time) {
    std::tm tm{};
    // localtime_r fills a local tm; if it fails, the date text is empty.
    if (!localtime_r(&time, &tm)) return {};
    auto twoDigits = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return std::to_string(tm.tm_year + 1900) + "-" + twoDigits(tm.tm_mon + 1) + "-" + twoDigits(tm.tm_mday);
}

std::string deleteQuestion(const std::vector<std::string>& names) {
    std::string q = "Delete ";
    // At most three names are listed, and an empty list gives "Delete ?".
    for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
        if (i) q += ", ";
        q += names[i];
    }
    if (names.size() > 3) q += " and " + std::to_string(names.size() - 3) + " more";
    return q + "?";
}

}  // namespace korvex::explorer

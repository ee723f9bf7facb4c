#include "instrument/local_file.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#endif

namespace korvex {

namespace {

// Names tried before giving up on a folder where every one is taken.
constexpr int kNameAttempts = 16;

// A name of fixed length beside the target: the target's own name may already be as long as the file
// system allows, so nothing of it is carried over. Hidden, so that a folder listing taken meanwhile
// does not offer it.
std::string temporaryName() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string name = ".korvex-";
    for (int i = 0; i < 12; ++i) name += kDigits[random() & 0xF];
    return name + ".tmp";
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

#if defined(_WIN32)

// Returns the failure, or an empty text once the bytes are in `temporary`, a new file in `folder`.
std::string writeTemporary(const std::filesystem::path& folder, const std::filesystem::path&,
                           std::string_view bytes, std::filesystem::path& temporary) {
    temporary = folder / temporaryName();
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return errnoText(errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? std::string() : std::string("write failed");
}

void syncFolder(const std::filesystem::path&) {}

std::string copyWhole(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec);
    if (ec && ec != std::errc::file_exists) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);  // a cut copy is not left under the file's name
    }
    return ec ? ec.message() : std::string();
}

#else

// Writes every byte or names why not: a short write is retried for the rest, so that the next call
// reports the cause (a full disk, the size limit) instead of leaving a cut file.
std::string writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errnoText(errno);
        if (written == 0) return errnoText(EIO);
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// Makes a new temporary file in `folder`, gives it `mode` when set (else the usual mode of new files,
// the umask applied), fills it through `fill(fd)` and puts it on disk. Returns the failure, or an
// empty text once the file is whole; `temporary` names the file to remove on failure (empty when
// none was made). A name that is taken, by another save or anything else, is left alone and another
// one drawn.
std::string writeTemporary(const std::filesystem::path& folder, std::optional<mode_t> mode,
                           const std::function<std::string(int fd)>& fill, std::filesystem::path& temporary) {
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        temporary = folder / temporaryName();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) {
        const std::string error = errnoText(errno);
        temporary.clear();
        return error;
    }
    std::string error;
    if (mode && ::fchmod(fd, *mode) != 0) error = errnoText(errno);
    if (error.empty()) error = fill(fd);
    // On disk before the rename makes it the file: a crash then leaves the old file or the new one.
    if (error.empty() && ::fsync(fd) != 0) error = errnoText(errno);
    if (::close(fd) != 0 && error.empty()) error = errnoText(errno);
    return error;
}

// The mode of the regular file at `path`, when there is one.
std::optional<mode_t> modeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

// Moves the finished file to `target` unless something is there already. The kernel checks and
// renames in one step where the file system allows it.
std::string moveIntoPlaceIfFree(const std::filesystem::path& temporary, const std::filesystem::path& target) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errnoText(errno);
#endif
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) return errnoText(EEXIST);
    std::filesystem::rename(temporary, target, ec);
    return ec ? ec.message() : std::string();
}

void syncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; not every file system can sync a folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

#endif

// A link is followed to the file it names, so that saving through it updates that file rather than
// replacing the link with a copy.
std::filesystem::path fileBehindLinks(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace {

std::string namesOf(const std::vector<LocalFileWrite>& files, std::size_t first, std::size_t last) {
    std::string out;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) out += ", ";
        out += files[i].target.filename().string();
    }
    return out;
}

}  // namespace

std::string writeLocalFiles(const std::vector<LocalFileWrite>& files) {
    struct Staged {
        std::filesystem::path target;
        std::filesystem::path temporary;
    };
    std::vector<Staged> staged;
    const auto discardFrom = [&staged](std::size_t first) {
        std::error_code ignored;
        for (std::size_t i = first; i < staged.size(); ++i)
            std::filesystem::remove(staged[i].temporary, ignored);
    };
    // Said only of a save of several files: a single file's failure needs no such note.
    const auto noneWritten = [&files] {
        return files.size() > 1 ? "; none of the " + std::to_string(files.size()) + " files was written"
                                : std::string();
    };
    for (const LocalFileWrite& file : files) {
        const std::filesystem::path& named = file.target;
        if (named.filename().empty()) {
            discardFrom(0);
            return "Cannot write '" + named.string() + "': not a file name" + noneWritten();
        }
        Staged next{fileBehindLinks(named), {}};
#if defined(_WIN32)
        std::string error =
            writeTemporary(next.target.parent_path(), next.target, file.bytes, next.temporary);
#else
        const std::string_view bytes = file.bytes;
        std::string error = writeTemporary(
            next.target.parent_path(), modeOf(next.target), [bytes](int fd) { return writeAll(fd, bytes); },
            next.temporary);
#endif
        if (!error.empty()) {
            std::error_code ignored;
            if (!next.temporary.empty()) std::filesystem::remove(next.temporary, ignored);
            discardFrom(0);
            return "Cannot write file '" + named.string() + "': " + error + noneWritten();
        }
        staged.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        std::error_code ec;
        std::filesystem::rename(staged[i].temporary, staged[i].target, ec);
        if (!ec) continue;
        discardFrom(i);
        std::string error = "Cannot write file '" + files[i].target.string() + "': " + ec.message();
        if (files.size() > 1)
            error += "; written: " + (i ? namesOf(files, 0, i) : std::string("none")) +
                     "; not written: " + namesOf(files, i, files.size());
        return error;
    }
    std::vector<std::filesystem::path> folders;
    for (const Staged& s : staged)
        if (std::find(folders.begin(), folders.end(), s.target.parent_path()) == folders.end())
            folders.push_back(s.target.parent_path());
    for (const auto& folder : folders) syncFolder(folder);
    return {};
}

std::string writeLocalFile(const std::filesystem::path& named, std::string_view bytes, bool createFolder) {
    if (createFolder && !named.filename().empty() && !named.parent_path().empty()) {
        std::error_code ec;
        std::filesystem::create_directories(named.parent_path(), ec);
        if (ec) return "Cannot create folder '" + named.parent_path().string() + "': " + ec.message();
    }
    return writeLocalFiles({{named, bytes}});
}

std::string copyLocalFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::string failed = "Cannot copy to '" + target.string() + "': ";
#if defined(_WIN32)
    if (std::string error = copyWhole(source, target); !error.empty()) return failed + error;
    return {};
#else
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "Cannot read '" + source.string() + "': " + errnoText(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return "Cannot read '" + source.string() + "': not a file";
    }
    std::string readError;
    const auto copy = [in, &readError](int fd) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return readError = errnoText(errno);
            if (n == 0) return std::string();
            if (std::string error =
                    writeAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                !error.empty())
                return error;
        }
    };
    std::filesystem::path temporary;
    std::string error = writeTemporary(target.parent_path(), st.st_mode & 0777, copy, temporary);
    ::close(in);
    if (error.empty()) error = moveIntoPlaceIfFree(temporary, target);
    if (!error.empty()) {
        std::error_code ignored;
        if (!temporary.empty()) std::filesystem::remove(temporary, ignored);
        if (!readError.empty()) return "Cannot read '" + source.string() + "': " + readError;
        return failed + error;
    }
    syncFolder(target.parent_path());
    return {};
#endif
}

}  // namespace korvex

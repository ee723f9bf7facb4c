#include "instrument/local_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvex {

namespace {

std::string temporaryName(const std::filesystem::path& target) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kDigits[random() & 0xF];
    return target.filename().string() + "." + suffix + ".part";
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

#if defined(_WIN32)

// Returns the failure, or an empty text once the bytes are in the temporary file.
std::string writeTemporary(const std::filesystem::path& temporary, const std::filesystem::path&,
                           std::string_view bytes) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return errnoText(errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? std::string() : std::string("write failed");
}

void syncFolder(const std::filesystem::path&) {}

#else

std::string writeTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target,
                           std::string_view bytes) {
    // Created with the usual mode (the umask applies); a file being replaced passes on its own.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errnoText(errno);
    std::string error;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        error = errnoText(errno);
    }
    for (std::size_t done = 0; error.empty() && done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = errnoText(written < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // On disk before the rename makes it the file: a crash then leaves the old file or the new one.
    if (error.empty() && ::fsync(fd) != 0) error = errnoText(errno);
    if (::close(fd) != 0 && error.empty()) error = errnoText(errno);
    return error;
}

void syncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; not every file system can sync a folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

#endif

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string writeLocalFile(const std::filesystem::path& target, std::string_view bytes, bool createFolder) {
    std::error_code ec;
    const std::filesystem::path folder = target.parent_path();
    if (target.filename().empty()) return "Cannot write '" + target.string() + "': not a file name";
    if (createFolder && !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return "Cannot create folder '" + folder.string() + "': " + ec.message();
    }
    const std::filesystem::path temporary = folder / temporaryName(target);
    if (std::string error = writeTemporary(temporary, target, bytes); !error.empty()) {
        std::filesystem::remove(temporary, ec);
        return "Cannot write file '" + target.string() + "': " + error;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "Cannot write file '" + target.string() + "': " + ec.message();
    }
    syncFolder(folder);
    return {};
}

}  // namespace korvex

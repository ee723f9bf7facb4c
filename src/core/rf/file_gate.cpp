/*
 * Gates every file read. GatedFile first takes the path's status and refuses anything but a
 * regular file. It then checks the size against a byte limit and the first kKindProbeBytes against
 * the expected kind, zip or text, before any content is read. On POSIX it holds one descriptor,
 * opened without waiting and checked again with fstat, and reads with pread at explicit offsets,
 * so readAll and readHead each start from byte 0 whatever was read before. Elsewhere each read
 * opens the path again through stdio. textOfFileBytes then turns the bytes read into UTF-8 text.
 */
#include "rf/file_gate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define KORVEX_GATE_POSIX 1
#endif

#include "rf/text_bytes.h"

namespace korvex {

namespace {

// Every refusal throws FileRefused naming the file only by its last path segment: "/data/amp.s2p"
// gives "amp.s2p is not a zip archive".
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw FileRefused(std::string(lastPathSegment(path)) + " " + why);
}

[[noreturn]] void refuseSize(const std::string& path, std::uint64_t size, std::uint64_t maxBytes) {
    refuse(path, "(" + byteSizeText(size) + ") is too large to read: a file may hold at most " +
                     byteSizeText(maxBytes));
}

// A zip needs only the two-byte "PK" start. For text, the two zip signatures are tested before the
// NUL search, so an archive picked as text is reported as an archive rather than as binary data.
void checkKind(const std::string& path, FileKind kind, std::string_view head) {
    if (kind == FileKind::zip) {
        if (!head.starts_with("PK")) refuse(path, "is not a zip archive");
        return;
    }
    // An archive holds NUL bytes too; naming it tells the user what was picked.
    if (head.starts_with(std::string_view("PK\x03\x04", 4)) ||
        head.starts_with(std::string_view("PK\x05\x06", 4)))
        refuse(path, "is a zip archive, not text");
    // binaryByteIn gives a zero-based offset, which is reported one-based: a NUL as the very first
    // byte reads "at byte 1".
    if (const auto nul = binaryByteIn(head))
        refuse(path, "holds binary data, not text (a NUL byte at byte " + std::to_string(*nul + 1) + ")");
}

#ifdef KORVEX_GATE_POSIX
// Gives the refusal reason for a status that is not a regular file; any type not named here falls
// to the general sentence.
std::string whatIsNot(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a named pipe, not a file: it is not read";
    if (S_ISSOCK(mode)) return "is a socket, not a file: it is not read";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file: it is not read";
    return "is not a regular file: it is not read";
}

// Up to `n` bytes at `at`; fewer only at the end of the file.
std::size_t readAt(const std::string& path, int fd, char* to, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    // pread takes the offset itself, so the descriptor's position is neither used nor moved. A
    // short read loops, EINTR retries, and a zero return means end of file, leaving done below n.
    while (done < n) {
        const ssize_t r = ::pread(fd, to + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw FileReadError("cannot read " + path + ": " + std::strerror(errno));
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}
#endif

}  // namespace

// Both separators count on every platform: "a/b\\c.s2p" gives "c.s2p", and a path ending in a
// separator gives an empty view. The result views into `path` and must not outlive it.
std::string_view lastPathSegment(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Only the last four bytes are compared, lowercasing ASCII capitals by hand so no locale plays in.
// "A.ZIP" and ".zip" are zip; "a.zipx" and any name shorter than four bytes are text.
FileKind fileKindForName(std::string_view path) {
    if (path.size() < 4) return FileKind::text;
    const std::string_view tail = path.substr(path.size() - 4);
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != ".zip"[i]) return FileKind::text;
    }
    return FileKind::zip;
}

std::optional<std::size_t> binaryByteIn(std::string_view head) {
    // A UTF-16 byte-order mark, in either byte order, exempts the whole head; otherwise only the
    // first kKindProbeBytes are searched, so a NUL further on is not reported.
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return std::nullopt;
    const auto nul = head.substr(0, kKindProbeBytes).find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    return nul;
}

#ifdef KORVEX_GATE_POSIX

GatedFile::GatedFile(const std::string& path, FileKind kind, std::uint64_t maxBytes)
    : path_(path), maxBytes_(maxBytes) {
    // The status first: opening a device can act on it, and opening a pipe for reading waits for a
    // writer unless it is opened without waiting.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileReadError("cannot open " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) refuse(path, whatIsNot(st.st_mode));
    // O_NONBLOCK keeps open from waiting if a pipe has replaced the path since the stat. O_NOCTTY
    // keeps a terminal from becoming the controlling terminal, and O_CLOEXEC keeps the descriptor
    // out of child processes.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) throw FileReadError("cannot open " + path + ": " + std::strerror(errno));
    // Every failure from here on closes the descriptor before rethrowing, since the destructor
    // does not run for a constructor that throws.
    try {
        // The path may have been replaced between the two looks: what is open is what counts.
        if (::fstat(fd_, &st) != 0) throw FileReadError("cannot open " + path + ": " + std::strerror(errno));
        if (!S_ISREG(st.st_mode)) refuse(path, whatIsNot(st.st_mode));
        size_ = static_cast<std::uint64_t>(st.st_size);
        if (size_ > maxBytes_) refuseSize(path, size_, maxBytes_);
        // Blocking reads are restored once the file is known to be regular; if F_GETFL fails, the
        // flag is left as it is.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        // The head is at most kKindProbeBytes and at most the size. It is cut to what readAt
        // returns, which is fewer bytes if the file shrank.
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kKindProbeBytes)), '\0');
        head.resize(readAt(path, fd_, head.data(), head.size(), 0));
        checkKind(path, kind, head);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

GatedFile::~GatedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string GatedFile::readAll() {
    // The size is only a hint: the file may change while it is read, so read on until the end, but
    // never past the size rule.
    std::string data;
    if (size_ > 0) {
        // Large texts in huge pages, backed before the first write: a fault per 4 KiB page of fresh
        // memory costs more than reading the file into it. The room is rounded so that the block the
        // allocator maps spans whole huge pages.
        const auto want = static_cast<std::size_t>(size_);
        constexpr std::size_t kHuge = std::size_t{2} << 20, kHeader = 64;
        // Below 1 MiB the reservation is exact. Otherwise, with want = 3 MiB: (3 MiB + 64 + 2 MiB)
        // / 2 MiB = 2, times 2 MiB gives 4 MiB, minus 64 and 1. The capacity, the terminator and a
        // 64-byte header allowance then fill 4 MiB exactly.
        data.reserve(want < kHuge / 2 ? want : (want + kHeader + kHuge) / kHuge * kHuge - kHeader - 1);
        adviseHugePagesCovering(data.data(), data.capacity());
        prefaultForWriting(data.data(), want);
        data.resize(want);
    }
    std::size_t got = readAt(path_, fd_, data.data(), data.size(), 0);
    // Only a read that filled the buffer can mean the file grew. Each further 64 KiB chunk is read
    // at offset got and checked against maxBytes_ before it is appended.
    if (got == data.size()) {
        char more[1 << 16];
        for (;;) {
            const std::size_t n = readAt(path_, fd_, more, sizeof more, got);
            if (n == 0) break;
            if (got + n > maxBytes_) refuseSize(path_, got + n, maxBytes_);
            data.resize(got);
            data.append(more, n);
            got += n;
        }
    }
    // Trims the buffer when the file shrank after it was opened: a size of 1000 with only 900
    // bytes read returns 900 bytes.
    data.resize(got);
    return data;
}

// Always reads from offset 0, whatever was read before; a file shorter than n yields just its
// bytes.
std::string GatedFile::readHead(std::size_t n) {
    std::string head(n, '\0');
    head.resize(readAt(path_, fd_, head.data(), n, 0));
    return head;
}

#else

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Opens the path afresh on each call and appends whole 64 KiB chunks until at least n bytes are
// held or the file ends. The result can therefore exceed n by up to 65535 bytes, and every caller
// cuts or checks it.
std::string readUpTo(const std::string& path, std::uint64_t n) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) throw FileReadError("cannot open " + path + ": " + std::strerror(errno));
    std::string data;
    char buf[1 << 16];
    std::size_t got = 0;
    while (data.size() < n && (got = std::fread(buf, 1, sizeof buf, f.get())) > 0) data.append(buf, got);
    if (std::ferror(f.get())) throw FileReadError("cannot read " + path);
    return data;
}

}  // namespace

// Without a descriptor, each check looks the path up again: status and size come from
// std::filesystem, and the head comes from a separate open.
GatedFile::GatedFile(const std::string& path, FileKind kind, std::uint64_t maxBytes)
    : path_(path), maxBytes_(maxBytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) throw FileReadError("cannot open " + path + ": " + ec.message());
    if (std::filesystem::is_directory(status)) refuse(path, "is a folder, not a file");
    if (!std::filesystem::is_regular_file(status)) refuse(path, "is not a regular file: it is not read");
    size_ = std::filesystem::file_size(path, ec);
    if (ec) throw FileReadError("cannot open " + path + ": " + ec.message());
    if (size_ > maxBytes_) refuseSize(path, size_, maxBytes_);
    checkKind(path, kind, readUpTo(path, kKindProbeBytes).substr(0, kKindProbeBytes));
}

GatedFile::~GatedFile() = default;

std::string GatedFile::readAll() {
    // Reading maxBytes_ + 1 bytes is enough to see that a file grew past the limit without reading
    // all of it.
    std::string data = readUpTo(path_, maxBytes_ + 1);
    if (data.size() > maxBytes_) refuseSize(path_, data.size(), maxBytes_);
    return data;
}

std::string GatedFile::readHead(std::size_t n) {
    std::string head = readUpTo(path_, n);
    head.resize(std::min(head.size(), n));
    return head;
}

#endif

// UTF-16 text, and bytes that are not valid UTF-8 (taken as Latin-1), are decoded into `decoded`
// and viewed there. Valid UTF-8 is viewed in place, minus a leading UTF-8 byte-order mark. The
// view lives only as long as the string it points into.
std::string_view textOfFileBytes(std::string_view bytes, std::string& decoded) {
    if (auto utf16 = decodeUtf16Text(bytes)) {
        decoded = std::move(*utf16);
        return decoded;
    }
    if (!isValidUtf8(bytes)) {
        decoded = latin1ToUtf8(bytes);
        return decoded;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

// The temporary GatedFile closes its descriptor at the end of the statement, after readAll has
// returned the content.
std::string readGatedFile(const std::string& path) {
    return GatedFile(path).readAll();
}

}  // namespace korvex

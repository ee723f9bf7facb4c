#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rf/number_text.h"

namespace korvex {

// The one size rule for every file the program reads, whichever way it comes in (a dialog, a drop,
// the explorer, a hand-over from another tab, a markers or configuration file) and for every entry
// of an archive: more than any read may build, so a larger file is refused before a byte is read.
inline constexpr std::uint64_t kMaxReadFileBytes = std::uint64_t{512} << 20;
// The same rule for a markers file, built whole into a document: a document takes several times its
// text, so such a file may hold an eighth as much. Configuration and circuit files, which hold
// devices' data, are held to the rule of rf/json_budget.h, whose cost check bounds their documents.
inline constexpr std::uint64_t kMaxDocumentFileBytes = kMaxReadFileBytes / 8;

// What a file must hold, judged by its first bytes: text (no NUL byte, unless it opens with a UTF-16
// byte-order mark) or a zip archive (it begins with "PK").
enum class FileKind { text, zip };

// The last segment of a path (after its last "/" or "\\"), by which a file is named in messages and
// data sets.
std::string_view lastPathSegment(std::string_view path);

// The kind that a path's name asks for: a zip archive for ".zip" in any letter case, text otherwise.
FileKind fileKindForName(std::string_view path);

// How many leading bytes decide a file's kind.
inline constexpr std::size_t kKindProbeBytes = std::size_t{64} << 10;

// Where the first NUL byte of a text's head lies (its first kKindProbeBytes), or nothing: no text
// holds one, while a zero-filled or sparse file, an image or an executable shows one at once. Text
// that opens with a UTF-16 byte-order mark holds NUL bytes by nature and gives nothing.
std::optional<std::size_t> binaryByteIn(std::string_view head);

// A file refused before it was read: not a regular file, beyond the size rule, or of another kind
// than its name says. The message names the file by its last path segment and the cause.
class FileRefused : public FileReadError {
  public:
    using FileReadError::FileReadError;
};

// The one way a file is opened for reading. Only a regular file (or a link to one) is opened: a named
// pipe, a device or a folder is refused from its status, and the file is opened without waiting, so
// a pipe that nothing writes to never holds a thread. Its size is checked against `maxBytes` and its
// first bytes against `kind` before anything else is read. Throws FileRefused for such a file and
// FileReadError when it cannot be opened or read.
class GatedFile {
  public:
    GatedFile(const std::string& path, FileKind kind, std::uint64_t maxBytes = kMaxReadFileBytes);
    explicit GatedFile(const std::string& path) : GatedFile(path, fileKindForName(path)) {}
    ~GatedFile();
    GatedFile(const GatedFile&) = delete;
    GatedFile& operator=(const GatedFile&) = delete;

    // The open descriptor (POSIX), owned by this object.
    int fd() const { return fd_; }
    // The size the file had when it was opened.
    std::uint64_t size() const { return size_; }
    // The whole content. A file that grew past `maxBytes` while it was read is refused.
    std::string readAll();
    // At most the first `n` bytes.
    std::string readHead(std::size_t n);

  private:
    std::string path_;
    std::uint64_t maxBytes_;
    std::uint64_t size_ = 0;
    int fd_ = -1;
};

// The whole file at `path` through the gate, its kind taken from its name. readFileBytes and
// FileBytes (rf/text_bytes.h) open files this way too.
std::string readGatedFile(const std::string& path);

// File bytes as UTF-8 text, as textFromFileBytes (rf/text_bytes.h) gives them, without a copy where
// the bytes are UTF-8 already: a view into `bytes`, or into `decoded`, which holds the text where it
// had to be decoded.
std::string_view textOfFileBytes(std::string_view bytes, std::string& decoded);

}  // namespace korvex

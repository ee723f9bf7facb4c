#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// Bytes taken one character per byte (Latin-1), encoded as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The longest start of `text` of at most `maxBytes` bytes that ends between characters: a quote cut
// to fit a message never splits a character's UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// How many characters UTF-8 `text` holds: its sequences, not its bytes.
std::size_t utf8CharCount(std::string_view text);

// The first `chars` characters of UTF-8 `text`, all of it when it holds no more.
std::string_view utf8FirstChars(std::string_view text, std::size_t chars);

// Bytes that begin with a UTF-16 byte-order mark (either byte order) decoded to UTF-8 without the
// mark; nothing for any other bytes. Throws korvex::Error for UTF-16 that is cut inside a
// character or holds an unpaired surrogate.
std::optional<std::string> decodeUtf16Text(std::string_view bytes);

// One line of a file as UTF-8: kept when it is valid UTF-8, otherwise read as Latin-1. Readers
// take their numbers from the raw bytes and decode only the lines they keep as text.
std::string lineAsUtf8(std::string_view line);

// File bytes as UTF-8 text: UTF-16 with a byte-order mark is decoded; valid UTF-8 is kept (a
// leading byte-order mark dropped); anything else is read as Latin-1, because instrument files
// often carry a bare "°" or "µ" byte. Throws korvex::Error for damaged UTF-16.
std::string textFromFileBytes(std::string bytes);

// The whole file at `path`. Throws korvex::FileReadError with the cause when it cannot be read.
std::string readFileBytes(const std::string& path);

// Asks the system to back a large buffer with huge pages where it can. Reading a big file into fresh
// memory otherwise spends much of its time in first-touch page faults.
void adviseHugePages(void* data, std::size_t bytes);

// The same for every page the range touches, its first and last pages too although other data
// may share them: for a block that the allocator mapped on its own, a few bytes past a huge-page
// boundary, so that its first 2 MiB can be a huge page too.
void adviseHugePagesCovering(void* data, std::size_t bytes);

// Backs a range of fresh memory that is about to be written, in one call: huge pages where the
// system has them, faulted in ahead of the writes. In a virtual machine one fault per 4 KiB page
// can cost more than the work done on the page. Does nothing where the system cannot.
void prefaultForWriting(void* data, std::size_t bytes);

// The whole content of a file, read into memory. The file is copied rather than mapped: a mapping
// would crash the program if an instrument or another program truncated the file while it is read.
// Throws korvex::FileReadError with the cause when the file cannot be read.
class FileBytes {
  public:
    explicit FileBytes(const std::string& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::string fallback_;
};

}  // namespace korvex

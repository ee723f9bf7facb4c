#include "rf/text_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define KORVEX_HAVE_MADVISE 1
#endif

#include "rf/file_gate.h"
#include "rf/large_memory.h"
#include "rf/number_text.h"

namespace korvex {

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, the usual content of a data file, a block at a time.
        while (end - p >= 64) {
            std::uint64_t acc = 0;
            for (int i = 0; i < 8; ++i) {
                std::uint64_t w;
                std::memcpy(&w, p + 8 * i, 8);
                acc |= w;
            }
            if (acc & 0x8080808080808080ull) break;
            p += 64;
        }
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (end - p < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += len;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // A byte that continues a sequence (10xxxxxx) starts no character: the cut goes before its lead.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

namespace {

// A byte that continues a UTF-8 sequence starts no character.
bool startsChar(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::size_t utf8CharCount(std::string_view text) {
    std::size_t chars = 0;
    for (char c : text) chars += startsChar(c) ? 1 : 0;
    return chars;
}

std::string_view utf8FirstChars(std::string_view text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsChar(text[i]) && seen++ == chars) return text.substr(0, i);
    return text;
}

std::optional<std::string> decodeUtf16Text(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool little = false;
    if (b0 == 0xFF && b1 == 0xFE) {
        little = true;
    } else if (!(b0 == 0xFE && b1 == 0xFF)) {
        return std::nullopt;
    }
    if (bytes.size() % 2 != 0) throw Error("the UTF-16 text ends in the middle of a character");
    const auto unit = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        return static_cast<std::uint32_t>(hi) << 8 | lo;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDFFF) {
            const std::uint32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (c > 0xDBFF || low < 0xDC00 || low > 0xDFFF)
                throw Error("the UTF-16 text holds a broken character at byte " + std::to_string(i));
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string lineAsUtf8(std::string_view line) {
    return isValidUtf8(line) ? std::string(line) : latin1ToUtf8(line);
}

std::string textFromFileBytes(std::string bytes) {
    if (auto decoded = decodeUtf16Text(bytes)) return std::move(*decoded);
    if (!isValidUtf8(bytes)) return latin1ToUtf8(bytes);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return bytes;
}

std::string readFileBytes(const std::string& path) {
    return readGatedFile(path);
}

void adviseHugePages(void* data, std::size_t bytes) {
#if defined(KORVEX_HAVE_MADVISE) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kPage = 4096;
    const auto a = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t lo = (a + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t hi = (a + bytes) & ~(kPage - 1);
    if (hi > lo + (std::uintptr_t{2} << 20)) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void adviseHugePagesCovering(void* data, std::size_t bytes) {
#if defined(KORVEX_HAVE_MADVISE) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kPage = 4096;
    const auto a = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t lo = a & ~(kPage - 1);
    const std::uintptr_t hi = (a + bytes + kPage - 1) & ~(kPage - 1);
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (hi - lo < kHuge) return;
    ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#ifdef __linux__
    // The allocator has already written its header into the first page, which is then backed by
    // a small page, and so would the rest of its 2 MiB: made one huge page now, while it holds
    // nothing else. An older kernel refuses the advice.
    constexpr int kCollapse = 25;  // MADV_COLLAPSE, Linux 6.1; the C library may not name it yet
    if ((lo & (kHuge - 1)) == 0) ::madvise(reinterpret_cast<void*>(lo), kHuge, kCollapse);
#endif
#else
    (void)data;
    (void)bytes;
#endif
}

void prefaultForWriting(void* data, std::size_t bytes) {
    adviseHugePages(data, bytes);
#if defined(KORVEX_HAVE_MADVISE) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    const auto a = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t lo = (a + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t hi = (a + bytes) & ~(kPage - 1);
    // An older kernel refuses the advice; the pages are then faulted in as they are written.
    if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#endif
}

FileBytes::FileBytes(const std::string& path) {
#ifdef KORVEX_HAVE_MADVISE
    // Read into fresh anonymous memory backed by huge pages where the system allows: first-touch
    // page faults otherwise dominate reading a large file. The file is copied, never mapped, so a
    // program that truncates it meanwhile cannot crash this one.
    const GatedFile gated(path);
    const int fd = gated.fd();
    if (gated.size() > (1 << 20)) {
        const auto want = static_cast<std::size_t>(gated.size());
        {
            data_ = static_cast<char*>(allocateLarge(want));
            capacity_ = want;
            // A large file is read in pieces side by side: copying from the page cache and backing
            // the buffer with memory both go faster on several cores than on one.
            const std::size_t parts = std::clamp<std::size_t>(want >> 21, 1, 8);
            std::vector<std::size_t> got(parts, 0);
            std::vector<int> failure(parts, 0);
            const auto readPart = [&](std::size_t i) {
                const std::size_t from = want * i / parts;
                const std::size_t to = want * (i + 1) / parts;
                prefaultForWriting(data_ + from, to - from);
                std::size_t done = 0;
                while (from + done < to) {
                    const ssize_t n =
                        ::pread(fd, data_ + from + done, to - from - done, static_cast<off_t>(from + done));
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) {
                        failure[i] = errno;
                        break;
                    }
                    if (n == 0) break;  // the file shrank while it was read
                    done += static_cast<std::size_t>(n);
                }
                got[i] = done;
            };
            std::vector<std::thread> threads;
            for (std::size_t i = 1; i < parts; ++i) threads.emplace_back(readPart, i);
            readPart(0);
            for (auto& t : threads) t.join();
            for (std::size_t i = 0; i < parts; ++i) {
                if (failure[i] != 0) {
                    const std::string cause = std::strerror(failure[i]);
                    freeLarge(data_, capacity_);
                    data_ = nullptr;
                    capacity_ = 0;
                    throw FileReadError("cannot read " + path + ": " + cause);
                }
            }
            // Take the pieces up to the first one that came up short: a file that shrank while it
            // was read keeps what is contiguous.
            for (std::size_t i = 0; i < parts; ++i) {
                size_ += got[i];
                if (got[i] != want * (i + 1) / parts - want * i / parts) break;
            }
            // A file that grew meanwhile is read again whole, the simple way.
            char probe = 0;
            if (size_ == capacity_ && ::pread(fd, &probe, 1, static_cast<off_t>(size_)) == 1) {
                freeLarge(data_, capacity_);
                data_ = nullptr;
                size_ = capacity_ = 0;
            } else {
                return;
            }
        }
    }
#endif
    fallback_ = readFileBytes(path);
    data_ = fallback_.data();
    size_ = fallback_.size();
}

FileBytes::~FileBytes() {
    if (capacity_ > 0) freeLarge(data_, capacity_);
}

}  // namespace korvex

#include "rf/zip_reader.h"

#include <dlfcn.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "rf/file_gate.h"
#include "rf/large_memory.h"
#include "rf/number_text.h"

#include "rf/text_bytes.h"

namespace korvex {

// An entry is read as a file is: the files' one size rule holds for it too.
static_assert(kMaxZipEntryBytes <= kMaxReadFileBytes);

namespace {

// The zip library is opened on the first archive rather than linked: with its compression and
// cryptography libraries it costs every start of the program a noticeable part of its time, and most
// sessions never open an archive.
#define KORVEX_ZIP_FUNCTIONS(X)                                                                   \
    X(zip_discard)                                                                                \
    X(zip_error_fini)                                                                             \
    X(zip_error_init) X(zip_error_strerror) X(zip_fclose) X(zip_file_strerror) X(zip_fopen_index) \
        X(zip_fread) X(zip_get_num_entries) X(zip_open_from_source) X(zip_source_buffer_create)   \
            X(zip_source_free) X(zip_stat_index) X(zip_stat_init) X(zip_strerror)

struct ZipLibrary {
#define KORVEX_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    KORVEX_ZIP_FUNCTIONS(KORVEX_ZIP_POINTER)
#undef KORVEX_ZIP_POINTER
    std::string failure;  // why the library is not there; empty once every function is found
};

const ZipLibrary& zipLibrary() {
    static ZipLibrary lib;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen(KORVEX_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            lib.failure = std::string("the zip library (" KORVEX_LIBZIP_SONAME ") cannot be loaded") +
                          (why ? std::string(": ") + why : std::string());
            return;
        }
#define KORVEX_ZIP_RESOLVE(name)                                                 \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));        \
    if (!lib.name) {                                                             \
        lib.failure = "the zip library (" KORVEX_LIBZIP_SONAME ") lacks " #name; \
        return;                                                                  \
    }
        KORVEX_ZIP_FUNCTIONS(KORVEX_ZIP_RESOLVE)
#undef KORVEX_ZIP_RESOLVE
    });
    return lib;
}

struct ArchiveCloser {
    void operator()(zip_t* z) const { zipLibrary().zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zipLibrary().zip_fclose(f); }
};

std::string baseNameOf(const char* entryName) {
    std::string name(entryName);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The text of one entry as it inflates. Its memory is faulted in ahead of the writes a step at a
// time, and kept from one entry to the next.
class InflateBuffer {
  public:
    // Room for n more bytes after what the buffer holds. The buffer doubles as the data arrive; once
    // doubling would pass the size the entry declares, it grows to that size (and a little, to see
    // data beyond it) and no further, so an entry is copied at most once at its full size.
    char* room(std::size_t n, std::uint64_t declared) {
        constexpr std::size_t kAhead = std::size_t{8} << 20;
        constexpr std::size_t kSlack = 4096;
        if (size_ + n > capacity_) {
            std::size_t capacity =
                capacity_ * 2 >= declared ? static_cast<std::size_t>(declared) + kSlack : capacity_ * 2;
            capacity = std::max(capacity, size_ + n);
            LargeArray<char> grown(capacity);
            backed_ = std::min(capacity, size_ + std::max(n, kAhead));
            prefaultForWriting(grown.get(), backed_);
            if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        } else if (size_ + n > backed_) {
            const std::size_t to = std::min(capacity_, std::max(size_ + n, backed_ + kAhead));
            prefaultForWriting(data_.get() + backed_, to - backed_);
            backed_ = to;
        }
        return data_.get() + size_;
    }
    void added(std::size_t n) { size_ += n; }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

  private:
    LargeArray<char> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t backed_ = 0;
};

// An archive opened over bytes in memory. Bytes too short to hold a local header signature plus
// anything at all, or that do not begin with "PK", are no archive and give no cause.
struct OpenedArchive {
    std::unique_ptr<zip_t, ArchiveCloser> archive;
    std::optional<std::string> failure;
};

OpenedArchive openArchive(std::string_view bytes) {
    OpenedArchive out;
    if (bytes.size() < 8 || bytes[0] != 'P' || bytes[1] != 'K') return out;
    const ZipLibrary& zip = zipLibrary();
    if (!zip.failure.empty()) {
        out.failure = zip.failure;
        return out;
    }
    zip_error_t error;
    zip.zip_error_init(&error);
    zip_source_t* source = zip.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip.zip_error_fini(&error);
        out.failure = "the archive cannot be opened";
        return out;
    }
    out.archive.reset(zip.zip_open_from_source(source, ZIP_RDONLY, &error));
    const std::string openError = zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    if (!out.archive) {
        zip.zip_source_free(source);
        out.failure = "the archive cannot be opened: " + openError;
    }
    return out;
}

// What the directory says of one entry.
struct EntryInfo {
    std::string name;  // base name; empty for a folder, another file or an entry without content
    std::uint64_t size = 0;
    std::optional<std::string> damage;
};

EntryInfo touchstoneEntryAt(zip_t* archive, zip_uint64_t index) {
    const ZipLibrary& zip = zipLibrary();
    EntryInfo out;
    zip_stat_t st;
    zip.zip_stat_init(&st);
    if (zip.zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
        out.damage = "entry " + std::to_string(index + 1) + " is damaged";
        return out;
    }
    const std::string_view rawName(st.name);
    if (rawName.empty() || rawName.back() == '/' || rawName.back() == '\\') return out;  // a folder
    std::string name = baseNameOf(st.name);
    if (!isTouchstoneEntryName(name) || st.size == 0) return out;
    out.name = std::move(name);
    out.size = st.size;
    return out;
}

std::optional<std::string> joined(const std::vector<std::string>& causes) {
    if (causes.empty()) return std::nullopt;
    std::string out;
    for (const auto& c : causes) out += (out.empty() ? "" : "; ") + c;
    return out;
}

// Reads the Touchstone entries in archive order (only those named `only` when it is given) and hands
// each to `take`; stops when `take` returns false, and at the first failure. Returns the refusals by
// declared size and the cause of an early end, as forEachSnpEntry says.
std::optional<std::string> scanArchive(std::string_view bytes, std::optional<std::string_view> only,
                                       const std::function<bool(std::string, std::string_view)>& take) {
    OpenedArchive opened = openArchive(bytes);
    if (!opened.archive) return opened.failure;
    const ZipLibrary& zip = zipLibrary();
    std::vector<std::string> causes;
    const auto ended = [&](std::string why) {
        causes.push_back(std::move(why));
        return joined(causes);
    };
    std::uint64_t total = 0;
    // One buffer serves every entry in turn: its memory is faulted in once, not once per entry.
    InflateBuffer content;
    const zip_int64_t count = zip.zip_get_num_entries(opened.archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        EntryInfo entry = touchstoneEntryAt(opened.archive.get(), index);
        if (entry.damage) return ended(*entry.damage);
        if (entry.name.empty() || (only && entry.name != *only)) continue;
        const std::string& name = entry.name;
        const std::uint64_t declared = entry.size;
        // Refused by what it declares, before a byte inflates; the next entries may still be read.
        if (declared > kMaxZipEntryBytes) {
            causes.push_back(name + " (" + byteSizeText(declared) +
                             ") is too large to read: an entry of an archive may hold at most " +
                             byteSizeText(kMaxZipEntryBytes));
            if (only) break;
            continue;
        }
        const std::string overTotal = "the archive inflates to more than " + byteSizeText(kMaxZipTotalBytes) +
                                      "; " + name + " and the entries after it were not read";
        if (total + declared > kMaxZipTotalBytes) return ended(overTotal);
        std::unique_ptr<zip_file_t, EntryCloser> file(zip.zip_fopen_index(opened.archive.get(), index, 0));
        if (!file) return ended(name + " cannot be read: " + zip.zip_strerror(opened.archive.get()));
        // The buffer grows with what has actually inflated, never from the size the archive
        // declares: a header may claim more than the data hold.
        content.clear();
        try {
            constexpr std::size_t kStep = std::size_t{1} << 20;
            for (;;) {
                // Inflate straight into the text, a step at a time past what has arrived.
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
                    kStep, declared - std::min<std::uint64_t>(declared, content.size()) + 1));
                const zip_int64_t n = zip.zip_fread(file.get(), content.room(want, declared), want);
                if (n < 0) return ended(name + " is damaged: " + zip.zip_file_strerror(file.get()));
                const auto got = static_cast<std::size_t>(n);
                if (got == 0) break;
                const bool first = content.size() == 0;
                content.added(got);
                if (content.size() > declared) return ended(name + " holds more data than it declares");
                // Binary data show in the first step: refused before the rest inflates.
                if (first) {
                    if (const auto nul = binaryByteIn(content.view()))
                        return ended(name + " holds binary data, not text (a NUL byte at byte " +
                                     std::to_string(*nul + 1) + ")");
                }
                if (total + got > kMaxZipTotalBytes) return ended(overTotal);
                total += got;
            }
            if (content.size() != declared) return ended(name + " holds less data than it declares");
            file.reset();
            std::string decoded;
            const std::string_view text = textOfFileBytes(content.view(), decoded);
            if (!take(std::string(name), text)) return joined(causes);
        } catch (const std::bad_alloc&) {
            return ended("not enough memory to read " + name);
        } catch (const Error& e) {
            return ended(name + ": " + e.what());
        }
        if (only) break;
    }
    return joined(causes);
}

}  // namespace

bool isTouchstoneEntryName(std::string_view name) {
    if (name.size() < 4) return false;
    const auto last = static_cast<unsigned char>(name.back());
    if (std::tolower(last) != 'p') return false;
    std::size_t i = name.size() - 1;
    std::size_t digits = 0;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) {
        --i;
        ++digits;
    }
    if (digits == 0 || i < 2) return false;
    return std::tolower(static_cast<unsigned char>(name[i - 1])) == 's' && name[i - 2] == '.';
}

std::vector<ZipTextEntry> extractAllSnpFromZipBytes(std::string_view bytes) {
    std::vector<ZipTextEntry> out;
    scanArchive(bytes, std::nullopt, [&](std::string name, std::string_view text) {
        out.emplace_back(std::move(name), std::string(text));
        return true;
    });
    return out;
}

std::optional<ZipTextEntry> extractSnpFromZipBytes(std::string_view bytes) {
    std::optional<ZipTextEntry> first;
    scanArchive(bytes, std::nullopt, [&](std::string name, std::string_view text) {
        first.emplace(std::move(name), std::string(text));
        return false;
    });
    return first;
}

std::optional<std::string> forEachSnpEntry(
    std::string_view bytes, const std::function<bool(std::string name, std::string_view text)>& take) {
    return scanArchive(bytes, std::nullopt, take);
}

std::optional<std::string> withSnpEntry(std::string_view bytes, std::string_view entry,
                                        const std::function<void(std::string_view text)>& take) {
    bool found = false;
    std::exception_ptr failure;  // the scan would take it for damage in the archive
    const auto stop = scanArchive(bytes, entry, [&](std::string, std::string_view text) {
        found = true;
        try {
            take(text);
        } catch (...) {
            failure = std::current_exception();
        }
        return false;
    });
    if (failure) std::rethrow_exception(failure);
    if (found) return std::nullopt;
    return stop.value_or(std::string(entry) + " is not in the archive");
}

std::vector<std::string> snpEntryNames(std::string_view bytes) {
    std::vector<std::string> names;
    const OpenedArchive opened = openArchive(bytes);
    if (!opened.archive) return names;
    const zip_int64_t count = zipLibrary().zip_get_num_entries(opened.archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryInfo entry = touchstoneEntryAt(opened.archive.get(), static_cast<zip_uint64_t>(i));
        if (entry.damage) break;
        if (!entry.name.empty()) names.push_back(std::move(entry.name));
    }
    return names;
}

}  // namespace korvex

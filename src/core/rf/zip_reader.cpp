#include "rf/zip_reader.h"

#include <dlfcn.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>

#include "rf/file_gate.h"
#include "rf/large_memory.h"
#include "rf/number_text.h"
#include "rf/step_outcome.h"
#include "rf/text_bytes.h"

namespace korvex {

// An entry is read as a file is: the files' one size rule holds for it too.
static_assert(kMaxZipEntryBytes <= kMaxReadFileBytes);

namespace {

// The zip library is opened on the first archive rather than linked: with its compression and
// cryptography libraries it costs every start of the program a noticeable part of its time, and most
// sessions never open an archive.
#define KORVEX_ZIP_FUNCTIONS(X)                                                                         \
    X(zip_discard)                                                                                      \
    X(zip_error_fini)                                                                                   \
    X(zip_error_init)                                                                                   \
    X(zip_error_strerror)                                                                               \
    X(zip_fclose)                                                                                       \
    X(zip_file_strerror) X(zip_fopen_index) X(zip_fread) X(zip_get_num_entries) X(zip_open_from_source) \
        X(zip_source_buffer_create) X(zip_source_free) X(zip_stat_index) X(zip_stat_init) X(zip_strerror)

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

// What the directory says of one entry: a Touchstone entry, something else (a folder, another
// file, an entry without content), or damage.
struct EntryInfo {
    std::optional<SnpEntry> entry;
    std::optional<std::string> damage;
};

std::string entryPathOf(const char* rawName) {
    std::string path(rawName);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

EntryInfo touchstoneEntryAt(zip_t* archive, zip_uint64_t index) {
    const ZipLibrary& zip = zipLibrary();
    EntryInfo out;
    zip_stat_t st;
    zip.zip_stat_init(&st);
    if (zip.zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
        out.damage = "entry " + std::to_string(index + 1) + " of the directory is damaged";
        return out;
    }
    std::string path = entryPathOf(st.name);
    if (path.empty() || path.back() == '/') return out;  // a folder
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!isTouchstoneEntryName(name)) return out;
    out.entry = SnpEntry{std::move(path), std::move(name), st.size, index};
    return out;
}

// One entry of the directory, by its place and the path it must have there.
struct EntryAt {
    std::uint64_t index;
    std::string_view path;
};

// Reads the Touchstone entries in archive order (only the one at `only` when it is given), hands
// each that inflates to `take` and each that does not to `refused`; stops when `take` returns false.
// Returns why the scan ended early, as forEachSnpEntry says.
// `content` serves every entry in turn: its memory is faulted in once, not once per entry.
std::optional<std::string> scanOpened(zip_t* archive, InflateBuffer& content, std::optional<EntryAt> only,
                                      const SnpEntryTake& take, const SnpEntryRefused& refused) {
    const ZipLibrary& zip = zipLibrary();
    std::uint64_t total = 0;
    const zip_int64_t listed = zip.zip_get_num_entries(archive, 0);
    const auto count = static_cast<zip_uint64_t>(std::max<zip_int64_t>(listed, 0));
    for (zip_uint64_t index = only ? only->index : 0; index < count; ++index) {
        const EntryInfo info = touchstoneEntryAt(archive, index);
        if (info.damage) return info.damage;
        if (only && (!info.entry || info.entry->path != only->path)) break;
        if (!info.entry) continue;
        const SnpEntry& entry = *info.entry;
        const std::string& name = entry.path;
        const std::uint64_t declared = entry.declared;
        // Refused by what it declares, before a byte inflates; the next entries may still be read.
        if (auto why = entryRefusal(entry)) {
            refused(entry, std::move(*why));
            if (only) break;
            continue;
        }
        const auto overTotal = [&] {
            return "the archive inflates to more than " + byteSizeText(kMaxZipTotalBytes) + "; " + name +
                   " and the entries after it were not read";
        };
        if (total + declared > kMaxZipTotalBytes) return overTotal();
        // A fault in one entry's data leaves the others readable: each has its own stream.
        std::optional<std::string> fault;
        std::unique_ptr<zip_file_t, EntryCloser> file(zip.zip_fopen_index(archive, index, 0));
        if (!file) {
            refused(entry, std::string("it cannot be read: ") + zip.zip_strerror(archive));
            if (only) break;
            continue;
        }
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
                if (n < 0) {
                    fault = std::string("it is damaged: ") + zip.zip_file_strerror(file.get());
                    break;
                }
                const auto got = static_cast<std::size_t>(n);
                if (got == 0) break;
                const bool first = content.size() == 0;
                content.added(got);
                if (total + got > kMaxZipTotalBytes) return overTotal();
                total += got;
                if (content.size() > declared) {
                    fault = "it holds more data than it declares";
                    break;
                }
                // Binary data show in the first step: refused before the rest inflates.
                if (first) {
                    if (const auto nul = binaryByteIn(content.view())) {
                        fault = "it holds binary data, not text (a NUL byte at byte " +
                                std::to_string(*nul + 1) + ")";
                        break;
                    }
                }
            }
            if (!fault && content.size() != declared) fault = "it holds less data than it declares";
            file.reset();
            if (fault) {
                refused(entry, std::move(*fault));
            } else {
                std::string decoded;
                std::string_view text;
                try {
                    text = textOfFileBytes(content.view(), decoded);
                } catch (const Error& e) {
                    fault = e.what();
                }
                if (fault)
                    refused(entry, std::move(*fault));
                else if (!take(entry, text))
                    return std::nullopt;
            }
        } catch (const std::bad_alloc&) {
            return "not enough memory to read " + name;
        }
        if (only) break;
    }
    return std::nullopt;
}

std::optional<std::string> scanArchive(std::string_view bytes, std::optional<EntryAt> only,
                                       const SnpEntryTake& take, const SnpEntryRefused& refused) {
    OpenedArchive opened = openArchive(bytes);
    if (!opened.archive) return opened.failure;
    InflateBuffer content;
    return scanOpened(opened.archive.get(), content, only, take, refused);
}

// The entry at `index` alone, when it has `path`, handed to `take` by `scan` (a scan restricted to
// it), as SnpArchive::withEntry says.
template <class Scan>
std::optional<std::string> entryAt(std::uint64_t index, std::string_view path,
                                   const std::function<void(std::string_view text)>& take, Scan&& scan) {
    bool found = false;
    std::optional<std::string> refusal;
    std::exception_ptr failure;  // thrown out of the scan, it would pass for damage in the archive
    const auto stop = scan(
        EntryAt{index, path},
        [&](const SnpEntry&, std::string_view text) {
            found = true;
            try {
                take(text);
            } catch (...) {
                failure = std::current_exception();
            }
            return false;
        },
        [&](const SnpEntry&, std::string cause) { refusal = std::move(cause); });
    if (failure) std::rethrow_exception(failure);
    if (found) return std::nullopt;
    if (refusal) return refusal;
    return stop.value_or(std::string(path) + " is not in the archive");
}

}  // namespace

std::optional<std::string> entryRefusal(const SnpEntry& entry) {
    if (entry.declared == 0) return "it is empty";
    if (entry.declared <= kMaxZipEntryBytes) return std::nullopt;
    return "it is too large to read (" + byteSizeText(entry.declared) +
           "): an entry of an archive may hold at most " + byteSizeText(kMaxZipEntryBytes);
}

std::string failureText(const SnpEntryFailure& failure) {
    return failure.entry.empty() ? failure.cause : failure.entry + ": " + failure.cause;
}

std::string failuresText(const std::vector<SnpEntryFailure>& failures) {
    BoundedNames out("; ");
    for (const auto& f : failures) {
        if (out.full())
            out.add({});
        else
            out.add(f.entry.empty() ? boundedText(f.cause, kCauseChars) : namedCause(f.entry, ": ", f.cause));
    }
    return out.text();
}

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

std::optional<std::string> forEachSnpEntry(std::string_view bytes, const SnpEntryTake& take,
                                           const SnpEntryRefused& refused) {
    return scanArchive(bytes, std::nullopt, take, refused);
}

struct SnpArchive::Opened {
    OpenedArchive archive;
    InflateBuffer content;
};

SnpArchive::SnpArchive(std::string_view bytes) : opened_(std::make_unique<Opened>()) {
    opened_->archive = openArchive(bytes);
}

SnpArchive::~SnpArchive() = default;

void SnpArchive::releaseBuffer() {
    opened_->content = InflateBuffer();
}

std::optional<std::string> SnpArchive::withEntry(std::uint64_t index, std::string_view path,
                                                 const std::function<void(std::string_view text)>& take) {
    return entryAt(index, path, take,
                   [&](std::optional<EntryAt> only, const SnpEntryTake& t,
                       const SnpEntryRefused& r) -> std::optional<std::string> {
                       if (!opened_->archive.archive) return opened_->archive.failure;
                       return scanOpened(opened_->archive.archive.get(), opened_->content, only, t, r);
                   });
}

struct SnpArchiveFiles::Held {
    std::string path;
    FileBytes bytes;
    SnpArchive archive;
    explicit Held(const std::string& p) : path(p), bytes(p), archive(bytes.bytes()) {}
};

SnpArchiveFiles::SnpArchiveFiles() = default;
SnpArchiveFiles::~SnpArchiveFiles() = default;

std::optional<std::string> SnpArchiveFiles::withEntry(
    const std::string& archivePath, std::uint64_t index, std::string_view path,
    const std::function<void(std::string_view text)>& take) {
    auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h->path == archivePath; });
    if (!held_.empty() && it != held_.end() - 1) {
        // Only the archive being read keeps memory to inflate into.
        held_.back()->archive.releaseBuffer();
    }
    if (it == held_.end()) {
        // Room is made before the archive is read, by the size it has on disk now: the archives
        // read longest ago go first.
        std::error_code ec;
        std::uint64_t kept = std::filesystem::file_size(archivePath, ec);
        if (ec) kept = 0;
        std::size_t keep = 0;
        while (keep < held_.size()) {
            const std::uint64_t size = held_[held_.size() - 1 - keep]->bytes.bytes().size();
            if (kept + size > kMaxReadFileBytes) break;
            kept += size;
            ++keep;
        }
        held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(keep));
        held_.push_back(std::make_unique<Held>(archivePath));
        it = held_.end() - 1;
    } else if (it != held_.end() - 1) {
        std::rotate(it, it + 1, held_.end());
        it = held_.end() - 1;
    }
    return (*it)->archive.withEntry(index, path, take);
}

SnpEntryListing listSnpEntries(std::string_view bytes) {
    SnpEntryListing out;
    const OpenedArchive opened = openArchive(bytes);
    if (!opened.archive) {
        out.failure = opened.failure;
        return out;
    }
    const zip_int64_t count = zipLibrary().zip_get_num_entries(opened.archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryInfo info = touchstoneEntryAt(opened.archive.get(), static_cast<zip_uint64_t>(i));
        if (info.damage) {
            out.failure = std::move(info.damage);
            break;
        }
        if (info.entry) out.entries.push_back(std::move(*info.entry));
    }
    return out;
}

}  // namespace korvex

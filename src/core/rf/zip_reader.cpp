#include "rf/zip_reader.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "rf/text_bytes.h"

namespace korvex {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string baseNameOf(const char* entryName) {
    std::string name(entryName);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reads every Touchstone entry in archive order and hands it to `take`; stops when `take` returns
// false or at the first failure.
template <class Take>
void scanArchive(std::string_view bytes, Take take) {
    // Shorter than a local header signature plus anything at all: not an archive.
    if (bytes.size() < 8 || bytes[0] != 'P' || bytes[1] != 'K') return;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return;
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0) return;
        if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) return;
        const std::string_view rawName(st.name);
        if (rawName.empty() || rawName.back() == '/' || rawName.back() == '\\') continue;  // a folder
        std::string name = baseNameOf(st.name);
        if (!isTouchstoneEntryName(name)) continue;
        if (st.size == 0) continue;
        if (st.size > kMaxZipEntryBytes) return;
        std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive.get(), index, 0));
        if (!file) return;
        // The declared size is only believed as far as the compressed data could inflate to it
        // (deflate stays below about 1:1032), so a lying header cannot make us reserve a gigabyte.
        std::string content;
        zip_uint64_t hint = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) hint = std::min<zip_uint64_t>(hint, st.comp_size * 1100 + 65536);
        content.reserve(static_cast<std::size_t>(hint));
        char buf[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buf, sizeof buf);
            if (n < 0) return;  // damaged data or a failed checksum
            if (n == 0) break;
            if (content.size() + static_cast<std::size_t>(n) > st.size) return;  // more than declared
            content.append(buf, static_cast<std::size_t>(n));
        }
        if (content.size() != st.size) return;
        if (!take(ZipTextEntry{std::move(name), textFromFileBytes(std::move(content))})) return;
    }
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
    scanArchive(bytes, [&](ZipTextEntry&& e) {
        out.push_back(std::move(e));
        return true;
    });
    return out;
}

std::optional<ZipTextEntry> extractSnpFromZipBytes(std::string_view bytes) {
    std::optional<ZipTextEntry> first;
    scanArchive(bytes, [&](ZipTextEntry&& e) {
        first = std::move(e);
        return false;
    });
    return first;
}

}  // namespace korvex

/*
 * Reads a library file whole, after checking that it is a regular file and within a size limit.
 */
#include "library/library_files.h"

#include <filesystem>

#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

std::string readLibraryFile(const std::string& path, std::uintmax_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw Error("no such file: " + path);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw Error("cannot read " + path + ": " + ec.message());
    if (size > maxBytes) throw Error("file too large: " + path);
    std::string bytes = readFileBytes(path);
    // The file can change between the size query and the read, so the bytes actually read are
    // checked against the limit again.
    if (bytes.size() > maxBytes) throw Error("file too large: " + path);
    return bytes;
}

}  // namespace korvex

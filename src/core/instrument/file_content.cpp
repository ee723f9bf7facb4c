/*
 * Checks that bytes fetched from an analyser really are the kind of file they will be saved as.
 * Touchstone text is judged by the Touchstone reader itself, and images by their headers: the PNG
 * signature, or BMP headers that are consistent and fit the byte count.
 */
#include "instrument/file_content.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "rf/touchstone_reader.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

// Little-endian read of `size` bytes at `at`: bytes 36 00 00 00 give 54; the caller ensures the
// bytes exist.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool isBmp(std::string_view bytes) {
    if (bytes.size() < 26 || bytes.substr(0, 2) != "BM") return false;
    const std::uint64_t offset = little(bytes, 10, 4);
    const std::uint32_t headerSize = little(bytes, 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    // A 12-byte header has 16-bit fields; a 40-byte or larger one has 32-bit signed fields and a
    // compression field, and needs 54 bytes to read them.
    if (headerSize == 12) {
        width = little(bytes, 18, 2);
        height = little(bytes, 20, 2);
        bits = little(bytes, 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 54) {
        width = static_cast<std::int32_t>(little(bytes, 18, 4));
        height = static_cast<std::int32_t>(little(bytes, 22, 4));
        bits = little(bytes, 28, 2);
        compression = little(bytes, 30, 4);
    } else {
        return false;
    }
    // A negative height marks rows stored top-down; only its magnitude matters for size.
    height = height < 0 ? -height : height;
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (width <= 0 || height <= 0 || width * height > 100000000) return false;
    // Rows pad to 4 bytes: width 3 at 24 bits gives (72+31)/32*4 = 12 bytes per row.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    return offset + stride * static_cast<std::uint64_t>(height) <= bytes.size();
}

}  // namespace

bool isTouchstoneText(std::string_view text, int numPorts) {
    // The reader's own verdict, for the port count the save asked for: what is kept as a file of
    // that name must open again.
    try {
        // The name takes its extension from numberedExtension for the port count, at least 1, so
        // the reader applies the same port rules as when the saved file is opened.
        const std::string name = "reply" + numberedExtension(std::max(numPorts, 1));
        return !readSharedTouchstone(name, text).file.s2pData.empty();
    } catch (const Error&) {
        return false;
    }
}

ImageKind imageKind(std::string_view bytes) {
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ImageKind::png;
    return isBmp(bytes) ? ImageKind::bmp : ImageKind::none;
}

bool namesPng(std::string_view fileName) {
    if (fileName.size() < 4) return false;
    std::string tail(fileName.substr(fileName.size() - 4));
    // Lower-cased through unsigned char, so ".PNG" and ".Png" also match.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

}  // namespace korvex

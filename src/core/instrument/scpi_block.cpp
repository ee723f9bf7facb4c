/*
 * Parses the header of an IEEE 488.2 definite-length block into where its data start and the
 * length it declares.
 */
#include "instrument/scpi_block.h"

namespace korvex {

BlockLayout inspectBlock(std::span<const std::uint8_t> bytes) {
    BlockLayout layout;
    if (bytes.size() < 2 || bytes[0] != '#') return layout;
    const int n = static_cast<int>(bytes[1]) - '0';
    if (n < 1 || bytes.size() <= static_cast<std::size_t>(n) + 2) return layout;
    layout.hasHeader = true;
    layout.dataOffset = static_cast<std::size_t>(n) + 2;
    std::uint64_t length = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t c = bytes[2 + i];
        if (c < '0' || c > '9') return layout;
        // Growth stops once the value passes kMaxBlockBytes, so even nine digits stay far from
        // 64-bit overflow yet still read as too large.
        if (length <= kMaxBlockBytes) length = length * 10 + (c - '0');
    }
    layout.declaredLength = length;
    return layout;
}

}  // namespace korvex

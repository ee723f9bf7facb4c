#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvex {

// No instrument reply is accepted beyond this size: a corrupt length field must not make us
// allocate or wait for gigabytes.
inline constexpr std::uint64_t kMaxBlockBytes = 256ull << 20;

// How an IEEE 488.2 reply is laid out. A definite-length block is "#", a digit n, n length digits
// and the data. Anything else (no "#", "#0" indefinite blocks, too few bytes) is taken whole.
struct BlockLayout {
    bool hasHeader = false;
    std::size_t dataOffset = 0;
    // The length the header declares; none when its digits are not a decimal number, in which case
    // the data run to the end of what was received. Values beyond kMaxBlockBytes saturate above it.
    std::optional<std::uint64_t> declaredLength;
};

BlockLayout inspectBlock(std::span<const std::uint8_t> bytes);

}  // namespace korvex

#pragma once

#include <cstddef>
#include <functional>

#include "chart/key_digest.h"

namespace korvex {

// The digest of items 0 ... count - 1 in their order, each added by `addItem`, read a chunk at a
// time on Qt's pool and the calling thread: the keys of thousands of sets, read one after the
// other, held the window thread several times a step. `addItem` only reads.
KeyDigest digestInChunks(std::size_t count, const std::function<void(KeyDigest&, std::size_t)>& addItem);

}  // namespace korvex

/*
 * Digests a run of indexed items by filling one digest per 512-item chunk in parallel, then
 * folding the count and each chunk's digest, in chunk order, into one.
 */
#include "chart/chunked_digest.h"

#include <algorithm>
#include <vector>

#include "common/worker_pools.h"

namespace korvex {

KeyDigest digestInChunks(std::size_t count, const std::function<void(KeyDigest&, std::size_t)>& addItem) {
    constexpr std::size_t kPerChunk = 512;
    // Rounds up: 1300 items give 3 chunks of 512, 512 and 276; no items give none, and the digest
    // then holds only the count.
    const std::size_t chunks = (count + kPerChunk - 1) / kPerChunk;
    std::vector<KeyDigest> parts(chunks);
    runInParallel(
        static_cast<int>(chunks),
        [&](int c) {
            const std::size_t from = static_cast<std::size_t>(c) * kPerChunk;
            KeyDigest& part = parts[static_cast<std::size_t>(c)];
            for (std::size_t i = from; i < std::min(count, from + kPerChunk); ++i) addItem(part, i);
        },
        generalWorkerPool());
    KeyDigest whole;
    whole.add(count);
    for (const KeyDigest& part : parts) whole.add(part);
    return whole;
}

}  // namespace korvex

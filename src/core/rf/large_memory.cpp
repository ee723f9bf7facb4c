#include "rf/large_memory.h"

#include <cstdint>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define KORVEX_HAVE_MMAP 1
#endif

namespace korvex {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t kLarge = std::size_t{1} << 20;

std::size_t mappedSize(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* allocateLarge(std::size_t bytes) {
#ifdef KORVEX_HAVE_MMAP
    if (bytes >= kLarge) {
        // Map one huge page more than needed and keep the aligned part: huge pages need aligned
        // addresses, which a mapping of an arbitrary length does not get.
        const std::size_t size = mappedSize(bytes);
        void* m =
            ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        const auto raw = reinterpret_cast<std::uintptr_t>(m);
        const std::uintptr_t aligned = (raw + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > raw) ::munmap(m, aligned - raw);
        const std::uintptr_t tail = aligned + size;
        const std::uintptr_t end = raw + size + kHugePage;
        if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void freeLarge(void* data, std::size_t bytes) noexcept {
    if (!data) return;
#ifdef KORVEX_HAVE_MMAP
    if (bytes >= kLarge) {
        ::munmap(data, mappedSize(bytes));
        return;
    }
#endif
    ::operator delete(data);
}

}  // namespace korvex

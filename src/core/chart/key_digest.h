#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace korvex {

// What a chart was built from, read as a list of numbers, kept as a digest of that list: thousands
// of sets make a list of megabytes, and written out it was made, copied and compared again at every
// rebuild. Values are read bit for bit (a NaN equals itself); two lists that differ give equal
// digests with a chance of about one in 2^128.
class KeyDigest {
  public:
    void add(double v) { addBits(std::bit_cast<std::uint64_t>(v)); }
    void add(const void* p) { addBits(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(std::size_t n) { addBits(static_cast<std::uint64_t>(n)); }
    void add(bool b) { add(b ? 1.0 : 0.0); }
    void add(int i) { add(static_cast<double>(i)); }
    // A part digested apart (on another thread) joins the whole as one value.
    void add(const KeyDigest& part) {
        addBits(part.lo_);
        addBits(part.hi_);
        addBits(part.count_);
    }

    friend bool operator==(const KeyDigest&, const KeyDigest&) = default;

  private:
    // Two lanes of MurmurHash3's 64-bit mixing, seeded apart, so that one value alters both.
    void addBits(std::uint64_t k) {
        ++count_;
        lo_ ^= std::rotl(k * 0x87c37b91114253d5ull, 31) * 0x4cf5ad432745937full;
        lo_ = std::rotl(lo_, 27) * 5 + 0x52dce729;
        hi_ ^= std::rotl((k ^ count_) * 0x4cf5ad432745937full, 33) * 0x87c37b91114253d5ull;
        hi_ = std::rotl(hi_, 31) * 5 + 0x38495ab5;
    }

    std::uint64_t lo_ = 0x9e3779b97f4a7c15ull;
    std::uint64_t hi_ = 0xc2b2ae3d27d4eb4full;
    std::uint64_t count_ = 0;
};

}  // namespace korvex

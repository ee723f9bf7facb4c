#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "rf/complex.h"
#include "rf/large_memory.h"

namespace korvex {

// One block of values shared by the value lists of many points, so that a reader can fill a whole
// sweep of three ports or more with a single allocation. Freed when the last list lets go of it.
class SParamArena {
  public:
    // A block of `values` values; the caller holds `refs` references to it.
    // Large blocks in whole huge pages: the first write to fresh memory otherwise costs a fault per
    // 4 KiB page.
    static SParamArena* create(std::size_t values, std::int64_t refs) {
        const std::size_t bytes = sizeof(SParamArena) + values * sizeof(Complex);
        return new (allocateLarge(bytes)) SParamArena(refs, bytes);
    }
    Complex* values() { return reinterpret_cast<Complex*>(this + 1); }
    void release(std::int64_t n = 1) {
        if (n > 0 && refs_.fetch_sub(n, std::memory_order_acq_rel) == n) {
            const std::size_t bytes = bytes_;
            this->~SParamArena();
            freeLarge(this, bytes);
        }
    }

  private:
    SParamArena(std::int64_t refs, std::size_t bytes) : refs_(refs), bytes_(bytes) {}
    alignas(Complex) std::atomic<std::int64_t> refs_;
    std::size_t bytes_;
};

// The N x N values of one frequency point. One- and two-port points (by far the most common, and
// the ones with a million points) keep their values inline, so a large sweep costs one block of
// memory instead of one heap allocation per point.
class SParamList {
  public:
    static constexpr std::uint32_t kInline = 4;

    SParamList() = default;
    explicit SParamList(std::size_t n, const Complex& v = {}) { assign(n, v); }
    SParamList(std::initializer_list<Complex> init) { assign(init.begin(), init.end()); }
    SParamList(const std::vector<Complex>& v) { assign(v.begin(), v.end()); }  // NOLINT: implicit by design
    // The `n` values at `values` inside `arena`, taking over one reference that the caller holds.
    // Only for more than kInline values; the list copies itself out of the arena before it grows.
    SParamList(SParamArena* arena, Complex* values, std::size_t n)
        : size_(static_cast<std::uint32_t>(n)), cap_(static_cast<std::uint32_t>(n)) {
        ext_.heap = values;
        ext_.arena = arena;
    }
    SParamList(const SParamList& o) { assign(o.begin(), o.end()); }
    SParamList(SParamList&& o) noexcept { moveFrom(o); }
    SParamList& operator=(const SParamList& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    SParamList& operator=(SParamList&& o) noexcept {
        if (this != &o) {
            release();
            moveFrom(o);
        }
        return *this;
    }
    ~SParamList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Complex* data() { return cap_ > kInline ? ext_.heap : inline_; }
    const Complex* data() const { return cap_ > kInline ? ext_.heap : inline_; }
    Complex* begin() { return data(); }
    Complex* end() { return data() + size_; }
    const Complex* begin() const { return data(); }
    const Complex* end() const { return data() + size_; }
    Complex& operator[](std::size_t i) { return data()[i]; }
    const Complex& operator[](std::size_t i) const { return data()[i]; }
    Complex& front() { return data()[0]; }
    const Complex& front() const { return data()[0]; }
    Complex& back() { return data()[size_ - 1]; }
    const Complex& back() const { return data()[size_ - 1]; }

    void reserve(std::size_t n) {
        if (n <= cap_) return;
        auto* p = static_cast<Complex*>(::operator new(n * sizeof(Complex)));
        std::copy(begin(), end(), p);
        const std::uint32_t kept = size_;
        release();
        size_ = kept;
        ext_.heap = p;
        ext_.arena = nullptr;
        cap_ = static_cast<std::uint32_t>(n);
    }
    void push_back(const Complex& v) {
        if (size_ == cap_) reserve(std::max<std::size_t>(cap_ * 2, kInline));
        data()[size_++] = v;
    }
    void resize(std::size_t n, const Complex& v = {}) {
        reserve(n);
        for (std::size_t i = size_; i < n; ++i) data()[i] = v;
        size_ = static_cast<std::uint32_t>(n);
    }
    void clear() { size_ = 0; }
    void assign(std::size_t n, const Complex& v) {
        size_ = 0;
        resize(n, v);
    }
    template <class It>
    void assign(It first, It last) {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        size_ = 0;
        reserve(n);
        std::copy(first, last, data());
        size_ = static_cast<std::uint32_t>(n);
    }

    std::vector<Complex> toVector() const { return {begin(), end()}; }
    operator std::vector<Complex>() const { return toVector(); }  // NOLINT: implicit by design

    bool operator==(const SParamList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

  private:
    void release() {
        if (cap_ > kInline) {
            if (ext_.arena) {
                ext_.arena->release();
            } else {
                ::operator delete(ext_.heap);
            }
        }
        cap_ = kInline;
        size_ = 0;
    }
    void moveFrom(SParamList& o) {
        size_ = o.size_;
        cap_ = o.cap_;
        if (o.cap_ > kInline) {
            ext_ = o.ext_;
        } else {
            std::copy(o.inline_, o.inline_ + kInline, inline_);  // fixed size: inline storage is never larger
        }
        o.cap_ = kInline;
        o.size_ = 0;
    }

    std::uint32_t size_ = 0;
    std::uint32_t cap_ = kInline;
    union {
        Complex inline_[kInline]{};
        struct {
            Complex* heap;
            SParamArena* arena;  // null when the list owns `heap` alone
        } ext_;
    };
};

}  // namespace korvex

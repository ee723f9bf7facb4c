#pragma once

#include <cstddef>
#include <utility>

namespace korvex {

// Memory for large buffers that a reader fills once: whole 2 MiB pages where the system has them.
// Backing fresh memory costs one page fault per page, and in a virtual machine one fault per 4 KiB
// can cost more than reading the text that fills the page. Small sizes come from the usual heap.
// allocateLarge throws std::bad_alloc; freeLarge takes the size that was allocated.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* data, std::size_t bytes) noexcept;

// An array of trivially copyable values in such memory, left uninitialised.
template <class T>
class LargeArray {
  public:
    LargeArray() = default;
    explicit LargeArray(std::size_t count)
        : data_(static_cast<T*>(allocateLarge(count * sizeof(T)))), count_(count) {}
    LargeArray(LargeArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), count_(std::exchange(o.count_, 0)) {}
    LargeArray& operator=(LargeArray&& o) noexcept {
        if (this != &o) {
            reset();
            data_ = std::exchange(o.data_, nullptr);
            count_ = std::exchange(o.count_, 0);
        }
        return *this;
    }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;
    ~LargeArray() { reset(); }

    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return count_; }

  private:
    void reset() {
        if (data_) freeLarge(data_, count_ * sizeof(T));
        data_ = nullptr;
        count_ = 0;
    }
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace korvex

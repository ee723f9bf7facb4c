#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rf/touchstone_reader.h"

namespace korvex {

// The refusal of a text that a read may not build from: "<name> (<size>) is too large to read: <why>",
// "the file" standing in for an empty name.
[[noreturn]] void refuseTooLargeToRead(std::string_view name, std::uint64_t textBytes,
                                       const std::string& why);

// Why a text whose lines and values went past half of kMaxTouchstoneBuildBytes was refused.
std::string unboundedReadCause();

// What one point of `values` values takes: the values beyond the few held in the point itself are
// held apart.
inline std::uint64_t touchstonePointBytes(std::uint64_t values) {
    return sizeof(TouchstonePoint) + (values > SParamList::kInline ? values * sizeof(Complex) : 0);
}

// Why `points` points of `ports` ports, which would take `cost` bytes, are not built.
std::string pointsCostCause(std::uint64_t points, int ports, std::uint64_t cost);

// The lines a text cut at line feeds holds at most: one more than its line feeds.
std::uint64_t lineCountBound(std::string_view text);

// What one read of a text may take besides the text itself: the Touchstone readers' budget, kept by
// every reader of a data file whatever its format. The bound is on what a read builds in memory, not
// on the file, which may be far smaller than what it describes. What the read builds (points, a table) may
// take kMaxTouchstoneBuildBytes, the lines and values met on the way there half as much. The memory is
// charged as the read goes, before it is taken, so a hostile text is stopped before it fills memory.
class ReadBudget {
  public:
    enum class Use { met, built };

    // `built` names what the read builds in the refusal ("its points", "its table").
    ReadBudget(std::string_view name, std::uint64_t textBytes, std::string built);

    // Charges `bytes`; throws korvex::Error naming the text and the bound it went past.
    void charge(std::uint64_t bytes, Use use);

    // Room for `n` elements in `v`, charged first.
    template <class T>
    void reserve(std::vector<T>& v, std::uint64_t n, Use use) {
        if (n <= v.capacity()) return;
        charge((n - v.capacity()) * sizeof(T), use);
        v.reserve(static_cast<std::size_t>(n));
    }

    // Room for one more element in `v`, its growth charged first.
    template <class T>
    void roomForOneMore(std::vector<T>& v, Use use) {
        if (v.size() < v.capacity()) return;
        const std::size_t more = std::max<std::size_t>(v.capacity(), 16);
        charge(std::uint64_t{more} * sizeof(T), use);
        v.reserve(v.capacity() + more);
    }

    // How far into its text the read has got: a refusal of what it builds then names the size the
    // whole text would build, judged from the part read, rather than only the bound.
    void readUpTo(std::uint64_t textOffset) { at_ = textOffset; }

    // Refuses the text for `why`, naming it and its size.
    [[noreturn]] void refuse(const std::string& why) const;

  private:
    std::string name_;
    std::uint64_t textBytes_;
    std::string what_;
    std::uint64_t met_ = 0;
    std::uint64_t built_ = 0;
    std::uint64_t at_ = 0;
};

}  // namespace korvex

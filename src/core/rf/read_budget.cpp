#include "rf/read_budget.h"

#include <algorithm>
#include <utility>

#include "rf/number_text.h"

namespace korvex {

void refuseTooLargeToRead(std::string_view name, std::uint64_t textBytes, const std::string& why) {
    throw Error((name.empty() ? std::string("the file") : std::string(name)) + " (" +
                byteSizeText(textBytes) + ") is too large to read: " + why);
}

std::string unboundedReadCause() {
    return "its values and lines would take more than " + byteSizeText(kMaxTouchstoneBuildBytes / 2) +
           " of memory before a single point is built";
}

std::string pointsCostCause(std::uint64_t points, int ports, std::uint64_t cost) {
    return std::to_string(points) + " points of " + std::to_string(ports) + " port(s) would take " +
           byteSizeText(cost) + " of memory, more than the " + byteSizeText(kMaxTouchstoneBuildBytes) +
           " one read may build";
}

std::uint64_t lineCountBound(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

ReadBudget::ReadBudget(std::string_view name, std::uint64_t textBytes, std::string built)
    : name_(name), textBytes_(textBytes), what_(std::move(built)) {}

void ReadBudget::refuse(const std::string& why) const {
    refuseTooLargeToRead(name_, textBytes_, why);
}

void ReadBudget::charge(std::uint64_t bytes, Use use) {
    if (use == Use::met) {
        met_ += bytes;
        if (met_ > kMaxTouchstoneBuildBytes / 2) refuse(unboundedReadCause());
        return;
    }
    built_ += bytes;
    if (built_ <= kMaxTouchstoneBuildBytes) return;
    // The size the whole text would build, from what the part read so far built; without a position
    // only what was charged is known, which is already past the bound.
    const bool partRead = at_ > 0 && at_ < textBytes_;
    const std::uint64_t estimate =
        partRead ? static_cast<std::uint64_t>(static_cast<long double>(built_) * textBytes_ / at_) : built_;
    refuse(what_ + " would take " + (partRead ? "about " : "at least ") + byteSizeText(estimate) +
           " of memory, more than the " + byteSizeText(kMaxTouchstoneBuildBytes) + " one read may build");
}

}  // namespace korvex

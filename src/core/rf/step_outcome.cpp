#include "rf/step_outcome.h"

namespace korvex {

StepOutcome outcomeOf(std::size_t doneCount, std::size_t leftCount) {
    if (leftCount == 0) return StepOutcome::done;
    return doneCount == 0 ? StepOutcome::refused : StepOutcome::partial;
}

std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string moreNamesText(std::size_t more) {
    return more == 0 ? std::string() : " \u2026 and " + countText(more) + " more";
}

std::string boundedNames(const std::vector<std::string>& names, std::string_view separator,
                         std::size_t shown) {
    BoundedNames list{std::string(separator), shown};
    for (const std::string& n : names) list.add(n);
    return list.text();
}

void BoundedNames::add(std::string_view name) {
    if (count_ < shown_) {
        if (count_ > 0) listed_ += separator_;
        listed_ += name;
    }
    ++count_;
}

std::string BoundedNames::text() const {
    return listed_ + moreNamesText(count_ > shown_ ? count_ - shown_ : 0);
}

}  // namespace korvex

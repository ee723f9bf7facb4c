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

std::string boundedName(std::string_view name) {
    // Counted in characters, not bytes: a byte that continues a UTF-8 sequence starts none.
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!starts(name[i])) continue;
        if (chars == kNameChars - 1) {
            // The name goes on past this character: is there more than this one character left?
            std::size_t next = i + 1;
            while (next < name.size() && !starts(name[next])) ++next;
            if (next == name.size()) return std::string(name);
            return std::string(name.substr(0, i)) + "\u2026";
        }
        ++chars;
    }
    return std::string(name);
}

std::string boundedNames(const std::vector<std::string>& names, std::string_view separator,
                         std::size_t shown) {
    BoundedNames list{std::string(separator), shown};
    for (const std::string& n : names) list.add(n);
    return list.text();
}

void BoundedNames::add(std::string_view name) {
    if (count_ < shown_)
        addList(boundedName(name));
    else
        ++count_;
}

void BoundedNames::addList(std::string_view list) {
    if (count_ < shown_) {
        if (count_ > 0) listed_ += separator_;
        listed_ += list;
    }
    ++count_;
}

std::string BoundedNames::text() const {
    return listed_ + moreNamesText(count_ > shown_ ? count_ - shown_ : 0);
}

}  // namespace korvex

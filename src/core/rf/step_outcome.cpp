#include "rf/step_outcome.h"

#include "rf/text_bytes.h"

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

std::string boundedText(std::string_view text, std::size_t chars) {
    if (utf8CharCount(text) <= chars) return std::string(text);
    if (chars == 0) return {};
    return std::string(utf8FirstChars(text, chars - 1)) + "\u2026";
}

std::string boundedName(std::string_view name) {
    return boundedText(name, kNameChars);
}

std::string namedCause(std::string_view name, std::string_view joiner, std::string_view cause,
                       std::string_view closer) {
    return boundedName(name) + std::string(joiner) + boundedText(cause, kCauseChars) + std::string(closer);
}

std::string boundedNames(const std::vector<std::string>& names, std::string_view separator,
                         std::size_t shown) {
    BoundedNames list{std::string(separator), shown};
    for (const std::string& n : names) list.add(list.full() ? std::string_view() : std::string_view(n));
    return list.text();
}

void BoundedNames::add(std::string_view entry) {
    if (closed_)
        ++count_;
    else
        addList(boundedText(entry, kEntryChars));
}

void BoundedNames::addList(std::string_view list) {
    ++count_;
    if (closed_) return;
    const std::size_t chars = utf8CharCount(list) + (listedCount_ > 0 ? utf8CharCount(separator_) : 0);
    // The first entry is always named, whatever its length: a list never says only "… and 3 more".
    if (listedCount_ >= shown_ || (listedCount_ > 0 && listedChars_ + chars > kListChars)) {
        closed_ = true;
        return;
    }
    if (listedCount_ > 0) listed_ += separator_;
    listed_ += list;
    listedChars_ += chars;
    ++listedCount_;
}

std::string BoundedNames::text() const {
    return listed_ + moreNamesText(count_ - listedCount_);
}

}  // namespace korvex

#include "rf/step_outcome.h"

namespace korvex {

namespace {

// A byte that continues a UTF-8 sequence starts no character.
bool startsChar(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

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

std::size_t charCount(std::string_view text) {
    std::size_t chars = 0;
    for (char c : text) chars += startsChar(c) ? 1 : 0;
    return chars;
}

std::string boundedText(std::string_view text, std::size_t chars) {
    if (chars == 0) return {};
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!startsChar(text[i])) continue;
        if (seen == chars - 1) {
            // The text goes on past this character: is there more than this one character left?
            std::size_t next = i + 1;
            while (next < text.size() && !startsChar(text[next])) ++next;
            if (next == text.size()) return std::string(text);
            return std::string(text.substr(0, i)) + "\u2026";
        }
        ++seen;
    }
    return std::string(text);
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
    const std::size_t chars = charCount(list) + (listedCount_ > 0 ? charCount(separator_) : 0);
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

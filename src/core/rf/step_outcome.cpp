#include "rf/step_outcome.h"

#include <algorithm>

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

namespace {

// `entry` cut to `chars` characters; a cause in brackets keeps its closing bracket after the "…".
std::string cutEntry(std::string_view entry, std::size_t chars) {
    if (!entry.ends_with(')') || chars < 2) return boundedText(entry, chars);
    std::string cut = boundedText(entry.substr(0, entry.size() - 1), chars - 1);
    if (std::count(cut.begin(), cut.end(), '(') > std::count(cut.begin(), cut.end(), ')')) cut += ')';
    return cut;
}

}  // namespace

void BoundedNames::add(std::string_view entry) {
    if (full())
        ++count_;
    else
        append(boundedText(entry, kEntryChars), false);
}

void BoundedNames::addList(std::string_view list) {
    if (full())
        ++count_;
    else
        append(list, true);
}

void BoundedNames::append(std::string_view text, bool whole) {
    ++count_;
    const std::size_t chars = utf8CharCount(text);
    const std::size_t least = (whole ? chars : std::min(chars, kEntryHeadChars)) +
                              (entries_.empty() ? 0 : utf8CharCount(separator_));
    // The first entry is always named, whatever its length: a list never says only "… and 3 more".
    if (!entries_.empty() && leastChars_ + least > kListChars) {
        closed_ = true;
        return;
    }
    entries_.push_back({std::string(text), chars, whole});
    leastChars_ += least;
}

std::string BoundedNames::text() const {
    const std::size_t separators = entries_.empty() ? 0 : (entries_.size() - 1) * utf8CharCount(separator_);
    // What the entries take when each is cut to at most `cap` characters.
    const auto taken = [&](std::size_t cap) {
        std::size_t chars = separators;
        for (const Entry& e : entries_) chars += e.whole ? e.chars : std::min(e.chars, cap);
        return chars;
    };
    // The longest entries are cut to the most characters that let the list fit; an entry alone
    // keeps its own bound. The entries were taken only while each fits cut to kEntryHeadChars.
    std::size_t cap = kEntryChars;
    if (entries_.size() > 1)
        while (cap > kEntryHeadChars && taken(cap) > kListChars) --cap;
    std::string out;
    for (const Entry& e : entries_) {
        if (&e != &entries_.front()) out += separator_;
        out += e.whole || e.chars <= cap ? e.text : cutEntry(e.text, cap);
    }
    return out + moreNamesText(count_ - entries_.size());
}

}  // namespace korvex

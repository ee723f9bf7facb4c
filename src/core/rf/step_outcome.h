#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// What a step says it did: all of it, part of it (naming what was left and why), or nothing.
// Every save, load, hand-over, export and match says its outcome as one of these, so that the same
// outcome reads the same (and is coloured the same) on every road.
enum class StepOutcome { done, partial, refused };

// The outcome of a step that did `doneCount` things and left `leftCount`: done when nothing was
// left, refused when nothing was done, partial otherwise.
StepOutcome outcomeOf(std::size_t doneCount, std::size_t leftCount);

// How many names a message lists at most before it counts the rest: a message naming thousands of
// files must still fit the window.
inline constexpr std::size_t kNamesShown = 10;

// How many characters a list names before it counts the rest: however long its names, a list (a list
// of lists too) takes a few lines of the window, not the window.
inline constexpr std::size_t kListChars = 300;

// How many characters one name (a file, an archive's entry) may take before it is cut with "…": a
// long name never takes the place of what is said of it.
inline constexpr std::size_t kNameChars = 60;

// How many characters what is said of one name (its cause) may take: enough for a list of causes
// bounded as any list is, with its count.
inline constexpr std::size_t kCauseChars = kListChars + 20;

// How many characters one entry of a list may take: a name with its cause, each within its own bound.
inline constexpr std::size_t kEntryChars = kNameChars + kCauseChars + 4;

// The fewest characters a list cuts an entry to: a name (at most kNameChars), what joins its cause
// and the cause's first words. An entry opens with its name, so that a list short of room cuts
// what is said of each name before it leaves a name out.
inline constexpr std::size_t kEntryHeadChars = kNameChars + 24;

// `text` cut to `chars` characters, its end replaced by "…" when it is longer; never inside a
// character's UTF-8 sequence.
std::string boundedText(std::string_view text, std::size_t chars);

// `name` cut to kNameChars characters (boundedText).
std::string boundedName(std::string_view name);

// A name with what is said of it, each cut to its own bound, so that a long name is cut and its
// cause kept: `name` + `joiner` + `cause` + `closer` ("bad.s2p: no option line",
// "gone.s2p (no such file)").
std::string namedCause(std::string_view name, std::string_view joiner, std::string_view cause,
                       std::string_view closer = {});

// A count with its thousands grouped: "9,990".
std::string countText(std::size_t n);

// What stands for the names a message leaves unlisted: " … and 9,990 more"; nothing for none.
std::string moreNamesText(std::size_t more);

// `names` joined by `separator`, bounded as BoundedNames bounds them.
std::string boundedNames(const std::vector<std::string>& names, std::string_view separator = ", ",
                         std::size_t shown = kNamesShown);

// A list of names built one at a time that keeps only what it will show: the first names, at most
// `shown` of them, then the count of the rest. A step over thousands of files counts the rest
// instead of building a text of each. The names shown take no more than kListChars characters
// (the first one whatever its length): when they would take more, what is said of each name is cut
// first, the longest first and never below kEntryHeadChars, so that every name shown is whole; only
// the names that do not fit even so are left to the count.
class BoundedNames {
  public:
    explicit BoundedNames(std::string separator = ", ", std::size_t shown = kNamesShown)
        : separator_(std::move(separator)), shown_(shown) {}

    // An entry (a name, or a name with its cause made by namedCause), cut to kEntryChars; a list
    // short of room cuts it further from its end.
    void add(std::string_view entry);
    // An entry made of names already bounded (a file's list of causes, "a, b … and 3 more of x.zip"):
    // counted as one name and, when shown, kept whole, so that its own count is never cut off.
    void addList(std::string_view list);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    // No name added from now on is shown: it is only counted.
    bool full() const { return closed_ || entries_.size() >= shown_; }
    // The names added, bounded.
    std::string text() const;

  private:
    struct Entry {
        std::string text;
        std::size_t chars;
        bool whole;  // a list of its own, never cut
    };
    void append(std::string_view text, bool whole);

    std::string separator_;
    std::size_t shown_;
    std::vector<Entry> entries_;
    // What the entries shown take at the least: each cut as far as a list may cut it, and the
    // separators between them.
    std::size_t leastChars_ = 0;
    std::size_t count_ = 0;
    bool closed_ = false;
};

}  // namespace korvex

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

// How many names a message lists before it counts the rest: a message naming thousands of files
// must still fit the window.
inline constexpr std::size_t kNamesShown = 10;

// How many characters one listed name (with its cause) may take before it is cut with "…": ten
// causes quoting a long heading each must fit the window as well.
inline constexpr std::size_t kNameChars = 120;

// `name` cut to kNameChars characters, its end replaced by "…" when it is longer; never inside a
// character's UTF-8 sequence.
std::string boundedName(std::string_view name);

// A count with its thousands grouped: "9,990".
std::string countText(std::size_t n);

// What stands for the names a message leaves unlisted: " … and 9,990 more"; nothing for none.
std::string moreNamesText(std::size_t more);

// `names` joined by `separator`, the first `shown` of them, each bounded by boundedName, then
// moreNamesText of the rest.
std::string boundedNames(const std::vector<std::string>& names, std::string_view separator = ", ",
                         std::size_t shown = kNamesShown);

// A list of names built one at a time that keeps only what it will show: a step over thousands of
// files counts the rest instead of building a text of each.
class BoundedNames {
  public:
    explicit BoundedNames(std::string separator = ", ", std::size_t shown = kNamesShown)
        : separator_(std::move(separator)), shown_(shown) {}

    // A name, with its cause, bounded by boundedName.
    void add(std::string_view name);
    // An entry made of names already bounded (a file's list of causes, "a, b … and 3 more of x.zip"):
    // counted as one name and kept whole, so that its own count is never cut off.
    void addList(std::string_view list);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    // The names added, bounded as boundedNames bounds them.
    std::string text() const;

  private:
    std::string separator_;
    std::size_t shown_;
    std::string listed_;
    std::size_t count_ = 0;
};

}  // namespace korvex

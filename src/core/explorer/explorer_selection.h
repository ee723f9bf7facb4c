#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvex::explorer {

// The explorer's selection: paths in the order they were selected, and the anchor that the next
// Shift-click extends from. Shift ranges and Ctrl+A run over the listed files only; folders are
// selected by the context menu alone.
class ExplorerSelection {
  public:
    const std::vector<std::string>& paths() const { return paths_; }
    bool contains(const std::string& path) const;
    bool empty() const { return paths_.empty(); }
    const std::optional<std::string>& anchor() const { return anchor_; }

    // A click on a file row that was not the second of a double click. `files` are the listed
    // files' paths in display order.
    void click(const std::string& path, bool ctrl, bool shift, const std::vector<std::string>& files);
    // The entry alone, as its anchor (a secondary click on an unselected row).
    void selectOnly(const std::string& path);
    // Ctrl+A: every listed file is added; nothing is removed.
    void addAll(const std::vector<std::string>& files);
    void remove(const std::string& path);
    // A click on the empty part of the list: the anchor stays.
    void clearPaths() { paths_.clear(); }
    // A new listing: selection and anchor go.
    void reset();

  private:
    void add(const std::string& path);

    std::vector<std::string> paths_;
    std::optional<std::string> anchor_;
};

// Two plain clicks on the same file less than 400 ms apart are a double click. The click that
// completes one is forgotten, so a third click starts a new pair. Time is passed in, so the rule
// runs on any clock.
class DoubleClickRule {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{400};

    // True when this click completes a double click; otherwise it becomes the last click.
    bool click(const std::string& path, bool ctrl, bool shift, Clock::time_point now);

  private:
    std::optional<std::string> lastPath_;
    Clock::time_point lastTime_{};
};

}  // namespace korvex::explorer

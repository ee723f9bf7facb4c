/*
 * Keeps the ordered multi-selection of listed paths and the anchor used for Shift ranges; click
 * chooses between range, toggle and single selection. DoubleClickRule is separate and decides from
 * path and time alone whether a plain click completes a pair.
 */
#include "explorer/explorer_selection.h"

#include <algorithm>

namespace korvex::explorer {

bool ExplorerSelection::contains(const std::string& path) const {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

void ExplorerSelection::add(const std::string& path) {
    if (!contains(path)) paths_.push_back(path);
}

void ExplorerSelection::remove(const std::string& path) {
    std::erase(paths_, path);
}

void ExplorerSelection::reset() {
    paths_.clear();
    anchor_.reset();
}

void ExplorerSelection::selectOnly(const std::string& path) {
    paths_.assign(1, path);
    anchor_ = path;
}

void ExplorerSelection::addAll(const std::vector<std::string>& files) {
    for (const auto& f : files) add(f);
}

void ExplorerSelection::click(const std::string& path, bool ctrl, bool shift,
                              const std::vector<std::string>& files) {
    // A Shift range adds every listed file between the anchor and the clicked file, inclusive and
    // in either direction, keeping what was already selected and leaving the anchor unchanged.
    if (shift && anchor_) {
        const auto from = std::find(files.begin(), files.end(), *anchor_);
        const auto to = std::find(files.begin(), files.end(), path);
        // An anchor that is not among the listed files, such as a folder picked through
        // selectOnly, leaves only the clicked path to add.
        if (from == files.end() || to == files.end()) {
            add(path);
            return;
        }
        const auto lo = std::min(from, to), hi = std::max(from, to);
        for (auto it = lo; it <= hi; ++it) add(*it);
        return;
    }
    if (ctrl) {
        // Ctrl toggles the path. Deselecting leaves the anchor as it was, while adding makes the
        // path the new anchor.
        if (contains(path)) {
            remove(path);
        } else {
            add(path);
            anchor_ = path;
        }
        return;
    }
    selectOnly(path);
}

bool DoubleClickRule::click(const std::string& path, bool ctrl, bool shift, Clock::time_point now) {
    // A click with Ctrl or Shift never completes a pair, but it still becomes the last click.
    if (!ctrl && !shift && lastPath_ == path && now - lastTime_ < kInterval) {
        lastPath_.reset();
        lastTime_ = {};
        return true;
    }
    lastPath_ = path;
    lastTime_ = now;
    return false;
}

}  // namespace korvex::explorer

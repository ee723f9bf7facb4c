/*
 * Keeps the bookmarked folders as a duplicate-free list, oldest first, of at most kMax entries.
 * The constructor trims a stored list to its newest kMax, and add refuses a duplicate and drops
 * the oldest one when the list is full.
 */
#include "explorer/explorer_bookmarks.h"

#include <algorithm>

namespace korvex::explorer {

ExplorerBookmarks::ExplorerBookmarks(std::vector<std::string> paths) : paths_(std::move(paths)) {
    // A store edited by hand may hold more; the newest are kept.
    if (paths_.size() > kMax) paths_.erase(paths_.begin(), paths_.end() - kMax);
}

bool ExplorerBookmarks::add(const std::string& folder) {
    if (std::find(paths_.begin(), paths_.end(), folder) != paths_.end()) return false;
    if (paths_.size() >= kMax) paths_.erase(paths_.begin());
    paths_.push_back(folder);
    return true;
}

void ExplorerBookmarks::remove(const std::string& folder) {
    std::erase(paths_, folder);
}

std::string ExplorerBookmarks::label(const std::string& folder) {
    const auto sep = folder.find_last_of("/\\");
    const std::string last = sep == std::string::npos ? folder : folder.substr(sep + 1);
    // For "/" or a path ending in a separator the last part is empty, so the whole path becomes
    // the label.
    return last.empty() ? folder : last;
}

}  // namespace korvex::explorer

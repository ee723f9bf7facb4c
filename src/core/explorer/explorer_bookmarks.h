#pragma once

#include <string>
#include <vector>

namespace korvex::explorer {

// The explorer's bookmarked folders, oldest first, at most five.
class ExplorerBookmarks {
  public:
    static constexpr std::size_t kMax = 5;

    ExplorerBookmarks() = default;
    explicit ExplorerBookmarks(std::vector<std::string> paths);

    const std::vector<std::string>& paths() const { return paths_; }
    // False (and no change) when the folder is already bookmarked; the oldest goes for a sixth.
    bool add(const std::string& folder);
    void remove(const std::string& folder);

    // The tab text: the folder's own name, or the whole path for a root.
    static std::string label(const std::string& folder);

  private:
    std::vector<std::string> paths_;
};

}  // namespace korvex::explorer

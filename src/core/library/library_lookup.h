#pragma once

#include <map>
#include <mutex>
#include <string>

#include "library/library_manager.h"
#include "sim/component_lookup.h"

namespace korvex {

// The installed component library as the simulator sees it. Look-ups read the manager's index as it
// stands at the call; a part's data is read from its file once and then shared.
class LibraryLookup : public ComponentLookup {
  public:
    explicit LibraryLookup(const LibraryManager& library) : library_(library) {}

    std::optional<ComponentDef> exact(char type, double value) const override;
    std::optional<ComponentDef> nearest(char type, double value) const override;
    std::optional<ComponentDef> next(char type, double value, int steps) const override;
    std::optional<ComponentDef> previous(char type, double value, int steps) const override;
    // Only a part of the loaded index reaches a file; throws korvex::Error naming the part otherwise,
    // and when its file cannot be read or holds no data (unreadPartFileText). A file is read once,
    // whether it was taken or refused: every sweep asks again why a part has no data.
    RFFilePtr partData(const ComponentDef& part) const override;

  private:
    const LibraryManager& library_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, RFFilePtr> cache_;
    mutable std::map<std::string, std::string> refused_;
};

}  // namespace korvex

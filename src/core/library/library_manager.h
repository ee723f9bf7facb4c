#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/component_def.h"

namespace korvex {

// What the library holds of one part type, for the texts that present it.
struct LibrarySummary {
    std::string vendor;  // label of the first part of the type
    std::string series;
    std::size_t count = 0;
    double minVal = 0.0;
    double maxVal = 0.0;
};

// The index of the component library. The program uses one per process (`instance`); it is read
// once, and a loaded index never changes again, so a worker may read it while the interface thread
// goes on. The caller says where the index lies; part files are looked up in the folders beside it.
//
// Every look-up that finds "the nearest" part takes the first part, in ascending value, with the
// smallest distance to the value. A value halfway between two parts takes the lower one: distances
// that differ only by the rounding of their subtraction count as equal.
class LibraryManager {
  public:
    static LibraryManager& instance();

    LibraryManager() = default;

    // Every part, in ascending `val` once loaded (parts of equal value keep their index order).
    const std::vector<ComponentDef>& components() const { return components_; }
    bool loaded() const { return loaded_; }
    // Why the last load failed (empty after a success), for the debug log.
    const std::string& lastError() const { return lastError_; }

    // Reads the index file unless an index is loaded. On any failure (missing file, not JSON, not a
    // list, an entry of the wrong shape) the library stays empty and unloaded, so the next call tries
    // again; the result says whether an index is loaded and lastError() why not.
    bool loadIndex(const std::string& indexPath);
    // The same for index text already read; `libraryFolder` holds the "inductors" and "capacitors"
    // folders of the part files.
    bool loadIndexText(std::string_view text, const std::string& libraryFolder);

    // The parts of one type letter, in ascending value.
    std::vector<ComponentDef> partsOfType(std::string_view type) const;
    // Position of the nearest part within partsOfType(type); nothing when the type has no part.
    std::optional<std::size_t> nearestIndex(std::string_view type, double value) const;
    // The nearest part and `span` parts on each side of it, clamped to the type's parts.
    std::vector<ComponentDef> findRange(std::string_view type, int span, double value) const;
    // The first part of the type whose value differs from `value` by less than 1e-15.
    std::optional<ComponentDef> findExact(std::string_view type, double value) const;
    // The part `steps` places above (below, when negative) the nearest part, clamped to the first and
    // last part: one tune step of a real value. Nothing when the type has no part.
    std::optional<ComponentDef> stepFrom(std::string_view type, double value, int steps) const;
    // The first part with this part number.
    std::optional<ComponentDef> findPart(std::string_view pn) const;

    // Where the series-mounted data file of a part lies. Only a part number that is in the loaded
    // index and safe as a file name reaches a path; the folder and file name follow the index's entry
    // for it, not the caller's copy.
    std::optional<std::string> partFilePath(std::string_view pn) const;

    LibrarySummary summary(std::string_view type) const;
    // The first vendor label of the index; empty when it gives none.
    std::string vendorLabel() const;

  private:
    std::vector<ComponentDef> components_;
    std::unordered_map<std::string, std::size_t> byPn_;
    std::string folder_;
    bool loaded_ = false;
    std::string lastError_;
};

}  // namespace korvex

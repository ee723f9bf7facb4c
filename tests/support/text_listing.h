#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chart/data_views.h"

namespace korvex::test {

// The Text view's whole listing of `files` inside `view`, built from the same steps the view takes:
// the visible sets' headings, their rows found, and the listing's lines joined.
inline std::string listedText(const std::vector<RFFilePtr>& files, ViewRange view) {
    std::vector<std::shared_ptr<const TextListingSet>> sets;
    for (auto& s : textListingHeadings(files, view)) {
        findTextListingRows(s);
        sets.push_back(std::make_shared<const TextListingSet>(std::move(s)));
    }
    return TextListing(std::move(sets)).text();
}

}  // namespace korvex::test

#include "library/library_lookup.h"

#include "library/library_part_data.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

std::string letter(char type) {
    return std::string(1, type);
}

}  // namespace

std::optional<ComponentDef> LibraryLookup::exact(char type, double value) const {
    return library_.findExact(letter(type), value);
}

std::optional<ComponentDef> LibraryLookup::nearest(char type, double value) const {
    return library_.stepFrom(letter(type), value, 0);
}

std::optional<ComponentDef> LibraryLookup::next(char type, double value, int steps) const {
    return library_.stepFrom(letter(type), value, steps);
}

std::optional<ComponentDef> LibraryLookup::previous(char type, double value, int steps) const {
    return library_.stepFrom(letter(type), value, -steps);
}

RFFilePtr LibraryLookup::partData(const ComponentDef& part) const {
    const auto path = library_.partFilePath(part.pn);
    if (!path) throw Error("part " + part.pn + " is not in the installed library");
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(*path); it != cache_.end()) return it->second;
    }
    std::string cause;
    auto file = loadAndParseAsset(*path, [&cause](std::string_view line) { cause = std::string(line); });
    if (!file) throw Error(cause.empty() ? "cannot read " + *path : cause);
    auto shared = makeRFFile(std::move(*file));
    std::lock_guard lock(mutex_);
    return cache_.emplace(*path, std::move(shared)).first->second;
}

}  // namespace korvex

/*
 * Serves LibraryManager's look-ups through the ComponentLookup interface, turning the type
 * character into the index's one-letter string. It caches each part file's parsed data, or its
 * refusal text, by path behind one mutex.
 */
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
    // The nearest part is a step of zero from the nearest position.
    return library_.stepFrom(letter(type), value, 0);
}

std::optional<ComponentDef> LibraryLookup::next(char type, double value, int steps) const {
    return library_.stepFrom(letter(type), value, steps);
}

std::optional<ComponentDef> LibraryLookup::previous(char type, double value, int steps) const {
    // The step count is negated, so previous(t, v, 2) gives the same part as stepFrom(t, v, -2).
    return library_.stepFrom(letter(type), value, -steps);
}

RFFilePtr LibraryLookup::partData(const ComponentDef& part) const {
    const auto path = library_.partFilePath(part.pn);
    if (!path) throw Error("part " + part.pn + " is not in the installed library");
    {
        // The lock covers only the two map look-ups; the file is read and parsed without it, so
        // other look-ups are not held up by disk access.
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(*path); it != cache_.end()) return it->second;
        if (auto it = refused_.find(*path); it != refused_.end()) throw Error(it->second);
    }
    PartFileRefusal refusal;
    auto file = loadAndParseAsset(*path, {}, &refusal);
    std::lock_guard lock(mutex_);
    // If another thread stored the same path in the meantime, emplace keeps the first entry and
    // returns it, so every caller sees the same text or the same shared data.
    if (!file) throw Error(refused_.emplace(*path, unreadPartFileText(refusal)).first->second);
    return cache_.emplace(*path, makeRFFile(std::move(*file))).first->second;
}

}  // namespace korvex

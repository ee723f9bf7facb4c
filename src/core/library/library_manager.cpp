/*
 * Holds the component-library index: it is loaded once from JSON into a list sorted by value plus
 * a map from part number to position. It answers per-type look-ups for the nearest, exact, stepped
 * and ranged parts, part file paths and summaries. loadIndex reads the file and passes its text
 * and folder to loadIndexText, which builds everything in locals and commits only at the end, so a
 * failed load leaves the manager empty and unloaded. Each nearest look-up filters one type in
 * ascending order and shares nearestPosition.
 */
#include "library/library_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "library/library_files.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// An index of a few hundred parts is tens of kilobytes; this leaves room for a vendor's full range.
constexpr std::uintmax_t kMaxIndexBytes = 16u << 20;

// Position of the nearest of `parts` (ascending value) to `value`; see the class comment for ties.
template <class Parts, class ValueOf>
std::size_t nearestPosition(const Parts& parts, double value, ValueOf valueOf) {
    // A relative tolerance far above the rounding of one subtraction and far below any step between
    // library values.
    const double tolerance = 1e-9 * std::fabs(value);
    // Precondition: parts is not empty, since parts[0] is read unguarded; every caller returns
    // early on an empty type.
    std::size_t best = 0;
    double bestDiff = std::fabs(valueOf(parts[0]) - value);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const double d = std::fabs(valueOf(parts[i]) - value);
        // A later part replaces the best one only when it is closer by more than the tolerance.
        // For value 1.5 with parts 1.0 and 2.0, both differences are 0.5, and 0.5 < 0.5 - 1.5e-9
        // fails, so 1.0 stays. For a value of 0 the tolerance is 0 and the comparison is strict.
        if (d < bestDiff - tolerance) {
            best = i;
            bestDiff = d;
        }
    }
    return best;
}

}  // namespace

// A function-local static, built on the first call; the language makes that construction safe
// against concurrent first calls.
LibraryManager& LibraryManager::instance() {
    static LibraryManager manager;
    return manager;
}

bool LibraryManager::loadIndex(const std::string& indexPath) {
    // Once an index is loaded, a later call returns true without reading `indexPath`, even when it
    // names another file.
    if (loaded_) return true;
    try {
        const std::string text = readLibraryFile(indexPath, kMaxIndexBytes);
        // For a bare file name the parent path is empty, and loadIndexText turns that into ".".
        return loadIndexText(text, std::filesystem::path(indexPath).parent_path().string());
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

bool LibraryManager::loadIndexText(std::string_view text, const std::string& libraryFolder) {
    if (loaded_) return true;
    try {
        // Text that is not valid JSON throws here and is caught below, which leaves the manager
        // unloaded.
        const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end());
        if (!doc.is_array()) throw Error("the library index is not a list");
        std::vector<ComponentDef> parts;
        parts.reserve(doc.size());
        for (const auto& entry : doc) parts.push_back(ComponentDef::fromJson(entry));
        // The sort is stable, so parts of equal value keep their index order, which the tie rule
        // of nearestPosition relies on.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const ComponentDef& a, const ComponentDef& b) { return a.val < b.val; });
        std::unordered_map<std::string, std::size_t> byPn;
        // emplace keeps the first occurrence of a repeated part number, so findPart returns the
        // lowest-valued entry with that number.
        for (std::size_t i = 0; i < parts.size(); ++i) byPn.emplace(parts[i].pn, i);
        // Commit happens only after every entry has parsed; before this point nothing in the
        // manager has changed.
        components_ = std::move(parts);
        byPn_ = std::move(byPn);
        // With "." as the folder, a capacitor X resolves to
        // "./capacitors/X_DC0V_25degC_series.s2p".
        folder_ = libraryFolder.empty() ? std::string(".") : libraryFolder;
        loaded_ = true;
        lastError_.clear();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

std::vector<ComponentDef> LibraryManager::partsOfType(std::string_view type) const {
    std::vector<ComponentDef> out;
    for (const ComponentDef& c : components_) {
        if (c.type == type) out.push_back(c);
    }
    return out;
}

std::optional<std::size_t> LibraryManager::nearestIndex(std::string_view type, double value) const {
    // Pointers avoid copying the parts. They follow the same order as partsOfType, so the position
    // returned indexes that list.
    std::vector<const ComponentDef*> parts;
    for (const ComponentDef& c : components_) {
        if (c.type == type) parts.push_back(&c);
    }
    if (parts.empty()) return std::nullopt;
    return nearestPosition(parts, value, [](const ComponentDef* c) { return c->val; });
}

std::vector<ComponentDef> LibraryManager::findRange(std::string_view type, int span, double value) const {
    std::vector<ComponentDef> parts = partsOfType(type);
    if (parts.empty()) return parts;
    const auto nearest =
        static_cast<long>(nearestPosition(parts, value, [](const ComponentDef& c) { return c.val; }));
    // A negative span counts as 0. With 10 parts, nearest position 1 and span 3: first is 0 and
    // last is 4, so five parts are returned.
    const long reach = std::max(span, 0);
    const long first = std::max(0L, nearest - reach);
    const long last = std::min(static_cast<long>(parts.size()) - 1, nearest + reach);
    return {parts.begin() + first, parts.begin() + last + 1};
}

std::optional<ComponentDef> LibraryManager::findExact(std::string_view type, double value) const {
    for (const ComponentDef& c : components_) {
        // The tolerance is absolute, not relative: for 2.2e-9 it allows a relative error of only
        // about 4.5e-7.
        if (c.type == type && std::fabs(c.val - value) < 1e-15) return c;
    }
    return std::nullopt;
}

std::optional<ComponentDef> LibraryManager::stepFrom(std::string_view type, double value, int steps) const {
    const std::vector<ComponentDef> parts = partsOfType(type);
    if (parts.empty()) return std::nullopt;
    // The step is added before clamping. With 5 parts, nearest position 3 and steps 4, the target
    // 7 clamps to 4, the last part.
    const long target =
        static_cast<long>(nearestPosition(parts, value, [](const ComponentDef& c) { return c.val; })) + steps;
    return parts[static_cast<std::size_t>(std::clamp(target, 0L, static_cast<long>(parts.size()) - 1))];
}

std::optional<ComponentDef> LibraryManager::findPart(std::string_view pn) const {
    // byPn_ is keyed by std::string without a transparent hash, so the view is copied into a
    // string for the look-up.
    const auto it = byPn_.find(std::string(pn));
    if (it == byPn_.end()) return std::nullopt;
    return components_[it->second];
}

std::optional<std::string> LibraryManager::partFilePath(std::string_view pn) const {
    const auto part = findPart(pn);
    // The safety check uses the part number stored in the index, not the caller's argument.
    if (!part || !isSafePartNumber(part->pn)) return std::nullopt;
    return folder_ + "/" + part->getFolder() + "/" + part->getFileName();
}

LibrarySummary LibraryManager::summary(std::string_view type) const {
    LibrarySummary s;
    for (const ComponentDef& c : components_) {
        if (c.type != type) continue;
        // The list is in ascending value, so the first part of the type gives minVal and the last
        // one assigned leaves the largest value in maxVal. A type with no parts returns all
        // defaults with count 0.
        if (s.count == 0) {
            s.vendor = c.vendor;
            s.series = c.series;
            s.minVal = c.val;
        }
        s.maxVal = c.val;
        ++s.count;
    }
    return s;
}

std::string LibraryManager::vendorLabel() const {
    for (const ComponentDef& c : components_) {
        // This is the first non-empty vendor in ascending value order, over parts of every type.
        if (!c.vendor.empty()) return c.vendor;
    }
    return {};
}

}  // namespace korvex

/*
 * Looks up parts in memory. The constructor sorts the parts by value once. Each query then copies
 * out the parts of one single-letter type, in that ascending order, and searches the copy. next
 * and previous share one clamped stepping routine, and part data are fetched by the loader given
 * at construction.
 */
#include "sim/component_lookup.h"

#include <algorithm>
#include <cmath>

#include "rf/number_text.h"

namespace korvex {

ComponentList::ComponentList(std::vector<ComponentDef> parts, Loader loader)
    : parts_(std::move(parts)), loader_(std::move(loader)) {
    // The sort is stable, so parts of equal value keep their given order, and nearestIndex's
    // strict comparison picks the earliest of them.
    std::stable_sort(parts_.begin(), parts_.end(),
                     [](const ComponentDef& a, const ComponentDef& b) { return a.val < b.val; });
}

std::vector<ComponentDef> ComponentList::ofType(char type) const {
    std::vector<ComponentDef> out;
    for (const ComponentDef& p : parts_)
        if (p.type.size() == 1 && p.type[0] == type) out.push_back(p);
    return out;
}

std::optional<ComponentDef> ComponentList::exact(char type, double value) const {
    for (const ComponentDef& p : ofType(type))
        if (std::fabs(p.val - value) < 1e-15) return p;
    return std::nullopt;
}

namespace {

// Index of the part nearest to `value`; of equal distances the first (the lower value).
std::size_t nearestIndex(const std::vector<ComponentDef>& parts, double value) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (std::fabs(parts[i].val - value) < std::fabs(parts[best].val - value)) best = i;
    return best;
}

}  // namespace

std::optional<ComponentDef> ComponentList::nearest(char type, double value) const {
    const auto parts = ofType(type);
    if (parts.empty()) return std::nullopt;
    return parts[nearestIndex(parts, value)];
}

std::optional<ComponentDef> ComponentList::stepped(char type, double value, int steps) const {
    const auto parts = ofType(type);
    if (parts.empty()) return std::nullopt;
    const auto last = static_cast<long>(parts.size()) - 1;
    // Example: with five parts, the nearest at index 3 and steps 4, 7 clamps to 4, the largest
    // part; steps -9 clamps to 0, the smallest.
    const long i = std::clamp(static_cast<long>(nearestIndex(parts, value)) + steps, 0L, last);
    return parts[static_cast<std::size_t>(i)];
}

std::optional<ComponentDef> ComponentList::next(char type, double value, int steps) const {
    return stepped(type, value, steps);
}

std::optional<ComponentDef> ComponentList::previous(char type, double value, int steps) const {
    return stepped(type, value, -steps);
}

RFFilePtr ComponentList::partData(const ComponentDef& part) const {
    // Without a loader, every request throws and the message names the part number.
    if (!loader_) throw Error("no data for part " + part.pn);
    return loader_(part);
}

}  // namespace korvex

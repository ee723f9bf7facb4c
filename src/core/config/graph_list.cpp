/*
 * Keeps a tab's graph entries as shared pointers, with a selected index that every mutator keeps
 * within -1..count-1, where -1 means none. Sync picks are stored as ids, so removing an entry
 * leaves a stale id, which syncTargets skips. The clipboard holds the copied entry itself, and
 * paste appends a copy of it under a fresh id.
 */
#include "config/graph_list.h"

#include <algorithm>

namespace korvex {

GraphEntryPtr GraphList::selected() const {
    return selected_ >= 0 && selected_ < count() ? entries_[static_cast<std::size_t>(selected_)] : nullptr;
}

int GraphList::indexOf(const std::string& id) const {
    for (int i = 0; i < count(); ++i)
        if (entries_[static_cast<std::size_t>(i)]->id == id) return i;
    return -1;
}

bool GraphList::select(int i) {
    if (i < 0 || i >= count()) return false;
    selected_ = i;
    return true;
}

void GraphList::append(GraphEntryPtr entry) {
    entries_.push_back(std::move(entry));
    selected_ = count() - 1;
}

void GraphList::copySelected() {
    if (auto e = selected()) clipboard_ = e;
}

bool GraphList::paste() {
    if (!clipboard_) return false;
    append(std::make_shared<GraphEntry>(clipboard_->copyWith()));
    return true;
}

bool GraphList::removeSelected() {
    if (!selected()) return false;
    // When the last row is removed, the selection moves up to the new last row, or to -1 when the
    // list empties. A pick of the removed entry stays but matches nothing.
    entries_.erase(entries_.begin() + selected_);
    if (selected_ >= count()) selected_ = count() - 1;
    return true;
}

void GraphList::move(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to > count()) return;
    // `to` is a drop slot, and removing the row first shifts later slots down by one; e.g. moving
    // from 1 to slot 3 in four rows puts the entry at index 2.
    if (from < to) --to;
    if (from == to) return;
    GraphEntryPtr e = entries_[static_cast<std::size_t>(from)];
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(e));
    // Rows between the old and new places shift by one, so a selection among them still points at
    // the same entry.
    int& s = selected_;
    if (s == from)
        s = to;
    else if (from < s && s <= to)
        --s;
    else if (to <= s && s < from)
        ++s;
}

void GraphList::replaceAll(std::vector<GraphEntryPtr> entries, int selectedIndex) {
    entries_ = std::move(entries);
    selected_ = std::clamp(selectedIndex, -1, count() - 1);
}

void GraphList::togglePick(int i) {
    if (i < 0 || i >= count()) return;
    const std::string& id = entries_[static_cast<std::size_t>(i)]->id;
    auto it = std::find(picks_.begin(), picks_.end(), id);
    if (it != picks_.end())
        picks_.erase(it);
    else
        picks_.push_back(id);
}

bool GraphList::isPicked(const std::string& id) const {
    return std::find(picks_.begin(), picks_.end(), id) != picks_.end();
}

std::vector<GraphEntryPtr> GraphList::syncTargets() const {
    std::vector<GraphEntryPtr> out;
    for (const std::string& id : picks_) {
        const int i = indexOf(id);
        // The selected entry is the sync source and is never its own target, whatever the picks
        // hold.
        if (i < 0 || i == selected_) continue;
        out.push_back(entries_[static_cast<std::size_t>(i)]);
    }
    return out;
}

}  // namespace korvex

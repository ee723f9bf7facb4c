#pragma once

#include <string>
#include <vector>

#include "config/graph_entry.h"

namespace korvex {

// The ordered entries of one tab's graph list with its selection, its Ctrl-picked sync targets and
// its clipboard. The sync targets are held by entry id, so removing or moving rows never turns a
// pick into another entry. The chart is not touched here: the panel applies what the answers say.
class GraphList {
  public:
    const std::vector<GraphEntryPtr>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    int selectedIndex() const { return selected_; }
    // The selected entry, or null.
    GraphEntryPtr selected() const;
    int indexOf(const std::string& id) const;

    // Selects row i; false (nothing changes) when i is outside the list.
    bool select(int i);
    // Appends the entry and selects it.
    void append(GraphEntryPtr entry);
    // The copy keeps the entry itself, so later edits show in what is pasted.
    void copySelected();
    const GraphEntryPtr& clipboard() const { return clipboard_; }
    // Appends a copy of the clipboard under a fresh id and selects it; false with an empty clipboard.
    bool paste();
    // Removes the selected entry; the selection stays at its index, or moves to the new last row.
    // False when nothing was selected.
    bool removeSelected();
    // Moves the row at `from` to the drop slot `to` (0..count, the slot before row `to`); the
    // selection follows its entry.
    void move(int from, int to);
    // Replaces every entry (a configuration file was read); the index is clamped to -1..count-1.
    // The sync targets and the clipboard stay.
    void replaceAll(std::vector<GraphEntryPtr> entries, int selectedIndex);

    // Ctrl+click: adds the row's entry to the sync targets, or takes it out when it is there.
    void togglePick(int i);
    bool isPicked(const std::string& id) const;
    // The entries to sync to, in pick order: picked entries still in the list, the source left out.
    std::vector<GraphEntryPtr> syncTargets() const;
    void clearPicks() { picks_.clear(); }

  private:
    std::vector<GraphEntryPtr> entries_;
    int selected_ = -1;
    std::vector<std::string> picks_;
    GraphEntryPtr clipboard_;
};

}  // namespace korvex

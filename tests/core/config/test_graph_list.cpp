/*
 * Tests GraphList, an ordered list of shared GraphEntry pointers that also keeps a selected row, a
 * set of sync picks and a clipboard. listOf builds a list with one entry per letter, and titles
 * reads the order back, so every case compares plain strings such as "ABC". The cases check that
 * removing and moving rows keep the selection and the picks on their entries, and that paste adds
 * copies with new ids. They also check that replaceAll clamps the index it is given.
 */
#include <gtest/gtest.h>

#include "config/graph_list.h"
#include "config/korvex_config.h"

using namespace korvex;

namespace {

// A list of entries titled by the given letters.
GraphList listOf(const std::string& titles, int selected) {
    GraphList l;
    for (char c : titles) {
        // Every entry is the same magnitudeDB chart from port 1 to port 2, so only the title set
        // below tells the entries apart.
        auto e = std::make_shared<GraphEntry>(GraphEntry::create("magnitudeDB", 1, 2));
        e->graphTitle = std::string(1, c);
        l.append(e);
    }
    // The selection is set after every append, so -1 gives a list with nothing selected, as
    // ReplaceAllClampsTheIndex uses.
    l.select(selected);
    return l;
}

std::string titles(const GraphList& l) {
    std::string s;
    for (const auto& e : l.entries()) s += e->graphTitle;
    return s;
}

}  // namespace

TEST(GraphList, RemoveKeepsTheSelectionInPlace) {
    struct Case {
        std::string before;
        int selected;
        std::string after;
        int selectedAfter;
    } cases[] = {{"ABC", 2, "AB", 1}, {"ABC", 0, "BC", 0}, {"ABC", 1, "AC", 1}, {"A", 0, "", -1}};
    for (const Case& c : cases) {
        GraphList l = listOf(c.before, c.selected);
        EXPECT_TRUE(l.removeSelected());
        EXPECT_EQ(titles(l), c.after);
        EXPECT_EQ(l.selectedIndex(), c.selectedAfter) << c.before << c.selected;
    }
    GraphList empty;
    // With nothing selected there is nothing to remove, and the call reports false.
    EXPECT_FALSE(empty.removeSelected());
}

TEST(GraphList, MoveFollowsTheSelectedEntry) {
    struct Case {
        int from, to, selected;
        std::string after;
        int selectedAfter;
    } cases[] = {{0, 3, 0, "BCA", 2}, {2, 0, 1, "CAB", 2}, {0, 2, 1, "BAC", 0},
                 {1, 1, 1, "ABC", 1}, {2, 1, 2, "ACB", 1}, {0, 9, 0, "ABC", 0}};
    for (const Case& c : cases) {
        GraphList l = listOf("ABC", c.selected);
        l.move(c.from, c.to);
        EXPECT_EQ(titles(l), c.after) << c.from << "->" << c.to;
        EXPECT_EQ(l.selectedIndex(), c.selectedAfter) << c.from << "->" << c.to;
    }
}

TEST(GraphList, SyncTargetsAreHeldByEntryNotRow) {
    // A selected, C picked; removing A must not turn the pick into nothing or into another entry.
    GraphList l = listOf("ABC", 0);
    // Picks are made by row, here C at row 2, but removing A above must still leave C picked.
    l.togglePick(2);
    l.removeSelected();
    ASSERT_EQ(titles(l), "BC");
    ASSERT_EQ(l.selectedIndex(), 0);
    ASSERT_EQ(l.syncTargets().size(), 1u);
    EXPECT_EQ(l.syncTargets()[0]->graphTitle, "C");

    // Moving rows keeps the picks on their entries, in pick order; the source is never a target.
    GraphList m = listOf("ABCD", 1);
    m.togglePick(3);
    m.togglePick(1);
    m.togglePick(0);
    // The picks were D, then B, then A, and B is the selected row, so it drops out of the targets.
    m.move(3, 0);  // D to the top
    std::string order;
    for (const auto& e : m.syncTargets()) order += e->graphTitle;
    EXPECT_EQ(order, "DA");
    m.togglePick(0);  // Ctrl+click again takes D out
    EXPECT_FALSE(m.isPicked(m.entries()[0]->id));
}

TEST(GraphList, ClipboardHoldsTheEntryItself) {
    GraphList l = listOf("A", 0);
    EXPECT_FALSE(l.paste());
    l.copySelected();
    // The clipboard holds the entry pointer itself, so this edit made after copying shows in both
    // pastes.
    l.selected()->graphTitle = "edited";
    ASSERT_TRUE(l.paste());
    ASSERT_TRUE(l.paste());
    EXPECT_EQ(titles(l), "editededitededited");
    // Each paste selects the entry it added, so the second paste ends at row 2.
    EXPECT_EQ(l.selectedIndex(), 2);
    EXPECT_NE(l.entries()[1]->id, l.entries()[2]->id);
    EXPECT_TRUE(KorvexConfig::entryToMap(*l.entries()[1]) == KorvexConfig::entryToMap(*l.entries()[2]));
    EXPECT_EQ(l.clipboard(), l.entries()[0]);
}

TEST(GraphList, ReplaceAllClampsTheIndex) {
    // With two entries, 5 clamps to the last row 1, any negative index becomes -1, and 0 stays 0.
    const std::pair<int, int> cases[] = {{5, 1}, {-3, -1}, {0, 0}};
    for (auto [given, expected] : cases) {
        GraphList l = listOf("A", 0);
        l.replaceAll(listOf("XY", -1).entries(), given);
        EXPECT_EQ(l.selectedIndex(), expected) << given;
    }
    GraphList l = listOf("A", 0);
    // An empty list has no row to select, whatever index is given.
    l.replaceAll({}, 0);
    EXPECT_EQ(l.selectedIndex(), -1);
}

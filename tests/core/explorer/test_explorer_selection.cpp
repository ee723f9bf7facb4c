/*
 * Tests ExplorerSelection's plain, Ctrl and Shift clicks against an ordered list of visible files,
 * together with the anchor each click sets or keeps, and DoubleClickRule's timing for two clicks
 * on one path. The selection keeps paths in the order they were added; a Shift range is taken from
 * the visible list between the anchor and the clicked file.
 */
#include <gtest/gtest.h>

#include "explorer/explorer_selection.h"

using namespace korvex::explorer;
using namespace std::chrono_literals;
using Paths = std::vector<std::string>;

namespace {
// The order of this list sets what a Shift range covers.
const Paths kFiles{"/d/a.s2p", "/d/b.s2p", "/d/c.s2p", "/d/d.s2p", "/d/e.s2p"};
}

TEST(ExplorerSelection, PlainCtrlAndShiftClicks) {
    ExplorerSelection s;
    s.click("/d/b.s2p", false, false, kFiles);
    EXPECT_EQ(s.paths(), Paths{"/d/b.s2p"});
    EXPECT_EQ(s.anchor(), "/d/b.s2p");

    s.click("/d/e.s2p", true, false, kFiles);  // Ctrl adds and moves the anchor
    EXPECT_EQ(s.paths(), (Paths{"/d/b.s2p", "/d/e.s2p"}));
    EXPECT_EQ(s.anchor(), "/d/e.s2p");

    s.click("/d/c.s2p", false, true, kFiles);  // Shift adds the range back to the anchor, removes nothing
    // The range from anchor e back to c is c, d, e; e is already selected, so only c and d are
    // appended, in list order.
    EXPECT_EQ(s.paths(), (Paths{"/d/b.s2p", "/d/e.s2p", "/d/c.s2p", "/d/d.s2p"}));
    EXPECT_EQ(s.anchor(), "/d/e.s2p");

    s.click("/d/e.s2p", true, false, kFiles);  // Ctrl on a selected path removes it; the anchor stays
    EXPECT_EQ(s.paths(), (Paths{"/d/b.s2p", "/d/c.s2p", "/d/d.s2p"}));
    EXPECT_EQ(s.anchor(), "/d/e.s2p");

    s.click("/d/a.s2p", false, false, kFiles);
    EXPECT_EQ(s.paths(), Paths{"/d/a.s2p"});
}

TEST(ExplorerSelection, ShiftWithoutUsableAnchorAddsTheClickedFileAlone) {
    ExplorerSelection s;
    // With no anchor a Shift click behaves as a plain one and sets the anchor.
    s.click("/d/c.s2p", false, true, kFiles);  // no anchor yet: a plain click
    EXPECT_EQ(s.paths(), Paths{"/d/c.s2p"});
    EXPECT_EQ(s.anchor(), "/d/c.s2p");

    s.selectOnly("/d/folder");  // the context menu may anchor a folder, which no range reaches
    s.click("/d/d.s2p", false, true, kFiles);
    // The folder anchor is not in kFiles, so no range can be formed; the clicked file is added
    // alone and the folder stays selected.
    EXPECT_EQ(s.paths(), (Paths{"/d/folder", "/d/d.s2p"}));
}

TEST(ExplorerSelection, CtrlAOnlyAddsFilesAndResetDropsTheAnchor) {
    ExplorerSelection s;
    s.selectOnly("/d/folder");
    s.addAll(kFiles);
    // The folder plus the five files.
    EXPECT_EQ(s.paths().size(), 6u);
    s.clearPaths();
    EXPECT_TRUE(s.empty());
    // clearPaths empties the selection but keeps the anchor; only reset drops it.
    EXPECT_EQ(s.anchor(), "/d/folder");
    s.reset();
    EXPECT_FALSE(s.anchor());
}

TEST(DoubleClickRule, FourHundredMillisecondsIsTheLimit) {
    // Starts ten seconds after the clock's epoch, so the rule's first click sits at a nonzero
    // time.
    const auto t0 = DoubleClickRule::Clock::time_point{} + 10s;
    struct Case {
        std::chrono::milliseconds gap;
        bool ctrl, shift;
        std::string second;
        bool expected;
    };
    // The limit is strict: 399ms pairs, 400ms does not, and equal times pair. A Ctrl or Shift
    // second click, or a click on another path, never pairs.
    const Case cases[] = {
        {399ms, false, false, "/d/a.s2p", true}, {400ms, false, false, "/d/a.s2p", false},
        {0ms, false, false, "/d/a.s2p", true},   {100ms, true, false, "/d/a.s2p", false},
        {100ms, false, true, "/d/a.s2p", false}, {100ms, false, false, "/d/b.s2p", false},
    };
    for (const auto& c : cases) {
        DoubleClickRule rule;
        EXPECT_FALSE(rule.click("/d/a.s2p", false, false, t0));
        EXPECT_EQ(rule.click(c.second, c.ctrl, c.shift, t0 + c.gap), c.expected) << c.gap.count() << "ms";
    }
}

TEST(DoubleClickRule, AThirdClickStartsANewPair) {
    DoubleClickRule rule;
    auto t = DoubleClickRule::Clock::time_point{} + 10s;
    EXPECT_FALSE(rule.click("/d/a.s2p", false, false, t));
    EXPECT_TRUE(rule.click("/d/a.s2p", false, false, t += 100ms));
    // After a pair completes, the rule starts over, so the third click is only the first of a new
    // pair.
    EXPECT_FALSE(rule.click("/d/a.s2p", false, false, t += 100ms));
    EXPECT_TRUE(rule.click("/d/a.s2p", false, false, t += 100ms));
    // A modified click still counts as the first of a pair.
    EXPECT_FALSE(rule.click("/d/a.s2p", true, false, t += 100ms));
    EXPECT_TRUE(rule.click("/d/a.s2p", false, false, t += 100ms));
}

/*
 * Tests AboutSteps, which walks pages made of steps revealed one at a time. Pages 0 to 3 hold 2,
 * 7, 7 and 1 steps: next() reveals a step or turns a page and returns close past the end, while
 * back() returns to a previous page with all its steps shown. The tests also check the main button
 * label and the "step / count" counter at each place.
 */
#include <gtest/gtest.h>

#include "info/about_steps.h"

using namespace korvex;
using Move = AboutSteps::Move;

namespace {
// Writes the position as "page:step", both counted from 0.
std::string where(const AboutSteps& s) {
    return std::to_string(s.pageIndex()) + ":" + std::to_string(s.stepIndex());
}
}  // namespace

TEST(AboutSteps, WalksForwardThroughEveryStepThenCloses) {
    AboutSteps s;
    EXPECT_EQ(s.counterText(), "1 / 2");
    std::vector<std::string> labels;
    int pages = 0, steps = 0;
    Move m;
    // From 0:0, 16 moves reach 3:0 (1 step, a page, 6 steps, a page, 6 steps, a page); the 17th
    // call returns close.
    while ((m = s.next()) != Move::close) {
        (m == Move::page ? pages : steps)++;
        labels.push_back(s.mainButtonLabel());
        // Guards against a walk that never closes.
        ASSERT_LT(labels.size(), 40u);
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(steps, 1 + 6 + 6);
    EXPECT_TRUE(s.isDone());
    EXPECT_EQ(s.mainButtonLabel(), "Close");
    EXPECT_EQ(where(s), "3:0");
}

TEST(AboutSteps, LabelsAndCounterAtEachPlace) {
    struct Case {
        int nexts;
        const char* where;
        const char* label;
        const char* counter;
        bool done;
    } cases[] = {
        {0, "0:0", "Next", "1 / 2", false},          {1, "0:1", "Next  \u203A", "2 / 2", false},
        {2, "1:0", "Next", "1 / 7", false},          {4, "1:2", "Next", "3 / 7", false},
        {8, "1:6", "Next  \u203A", "7 / 7", false},  {9, "2:0", "Next", "1 / 7", false},
        {15, "2:6", "Next  \u203A", "7 / 7", false}, {16, "3:0", "Close", "1 / 1", true},
    };
    for (const auto& c : cases) {
        AboutSteps s;
        for (int i = 0; i < c.nexts; ++i) s.next();
        EXPECT_EQ(where(s), c.where) << c.nexts;
        EXPECT_EQ(s.mainButtonLabel(), c.label) << c.nexts;
        EXPECT_EQ(s.counterText(), c.counter) << c.nexts;
        EXPECT_EQ(s.isDone(), c.done) << c.nexts;
    }
}

TEST(AboutSteps, BackReturnsToThePreviousPageFullyRevealed) {
    AboutSteps s;
    s.next();
    s.next();  // page 2, step 0
    ASSERT_EQ(where(s), "1:0");
    // Going back from the first step of a page opens the previous page with every step shown.
    EXPECT_EQ(s.back(), Move::page);
    EXPECT_EQ(where(s), "0:1");
    EXPECT_TRUE(s.isShown(0) && s.isShown(1));
    EXPECT_EQ(s.back(), Move::step);
    EXPECT_EQ(where(s), "0:0");
    EXPECT_FALSE(s.isShown(1));
    // At the very first step, back returns close and does not move.
    EXPECT_EQ(s.back(), Move::close);
    EXPECT_EQ(where(s), "0:0");

    for (int i = 0; i < 16; ++i) s.next();
    EXPECT_EQ(s.back(), Move::page);  // from the one-step last page to the third, fully revealed
    EXPECT_EQ(where(s), "2:6");
}

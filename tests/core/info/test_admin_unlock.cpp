#include <gtest/gtest.h>

#include "info/admin_unlock.h"

using namespace korvex;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Tests the five-tap admin unlock, where each gap must be under three seconds and a late tap
// starts a new run, and a string comparison that must match both length and every byte.
TEST(AdminTapCounter, FiveTapsWithGapsUnderThreeWholeSeconds) {
    AdminTapCounter c;
    const auto t0 = Clock::time_point{} + 100s;
    // Gaps of 2.9s are all under the limit, so the fifth tap unlocks and the count returns to 0.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(c.tap(t0 + i * 2900ms));
    EXPECT_TRUE(c.tap(t0 + 4 * 2900ms));
    EXPECT_EQ(c.count(), 0);
}

TEST(AdminTapCounter, AGapOfThreeSecondsStartsANewCount) {
    AdminTapCounter c;
    auto t = Clock::time_point{} + 100s;
    for (int i = 0; i < 4; ++i) c.tap(t += 100ms);
    // A gap of exactly 3000ms is too long, so that tap counts as 1 of a new run.
    EXPECT_FALSE(c.tap(t += 3000ms));  // the fifth tap comes too late: it is the first of a new run
    EXPECT_EQ(c.count(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(c.tap(t += 100ms));
    EXPECT_TRUE(c.tap(t += 100ms));
}

TEST(ConstantTimeEquals, ComparesWholeContents) {
    EXPECT_TRUE(constantTimeEquals("", ""));
    // Embedded NUL bytes are compared like any other byte.
    EXPECT_TRUE(constantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0b", 3)));
    EXPECT_FALSE(constantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
    EXPECT_FALSE(constantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(constantTimeEquals("secret", "secret "));
    EXPECT_FALSE(constantTimeEquals("", "x"));
}

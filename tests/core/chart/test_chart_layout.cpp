/*
 * Checks two tick-label helpers: distinctTickDecimals, which gives the fewest decimals, no fewer
 * than the base, that keep every label distinct (the base itself for zero or one tick), and
 * axisTickText, which drops the minus sign when a value rounds to zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chart/chart_layout.h"

using namespace korvex;

TEST(AxisTicks, LabelsGetTheFewestExtraDecimalsThatKeepThemApart) {
    struct Case {
        const char* what;
        std::vector<double> ticks;
        int base;
        int expected;
    } cases[] = {
        {"distinct at the base", {-8, -6, -4, -2}, 0, 0},
        {"uneven whole steps stay whole", {-2.2, -4.4, -6.6, -8.8, -11, -13.2}, 0, 0},
        {"0.005 steps need a third decimal", {0.035, 0.04, 0.045, 0.05, 0.055}, 2, 3},
        {"half-dB steps under whole numbers", {-1.5, -1, -0.5, 0, 0.5}, 0, 1},
        // -0.0004 and 0.0004 both read "0" at three decimals once the sign of zero is dropped.
        {"either side of zero", {-0.0012, -0.0004, 0.0004, 0.0012}, 2, 4},
        {"one label", {0.031}, 2, 2},
        {"no labels", {}, 2, 2},
    };
    // Streaming c.what into the failure message names the failing case, since every case shares
    // this one assertion.
    for (const Case& c : cases) EXPECT_EQ(distinctTickDecimals(c.ticks, c.base), c.expected) << c.what;
}

TEST(AxisTicks, ZeroReadsWithoutASign) {
    EXPECT_EQ(axisTickText(-0.004, 2), "0.00");
    EXPECT_EQ(axisTickText(-1e-9, 0), "0");
    EXPECT_EQ(axisTickText(-0.25, 2), "-0.25");
    EXPECT_EQ(axisTickText(0.0376, 3), "0.038");
}

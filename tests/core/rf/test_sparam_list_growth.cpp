#include <gtest/gtest.h>

#include "rf/sparam_list.h"

using korvex::Complex;
using korvex::SParamList;

// A three-port point grows past the inline storage one value at a time; no value may be lost.
TEST(SParamListGrowth, PushBackAndResizePastInlineKeepValues) {
    SParamList s;
    for (int k = 0; k < 9; ++k) s.push_back(Complex(k, -k));
    ASSERT_EQ(s.size(), 9u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s[k], Complex(k, -k));

    SParamList r{Complex(1, 1), Complex(2, 2)};
    r.resize(16, Complex(7, 0));
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[1], Complex(2, 2));
    EXPECT_EQ(r[15], Complex(7, 0));

    SParamList moved(std::move(s));
    ASSERT_EQ(moved.size(), 9u);
    EXPECT_EQ(moved[8], Complex(8, -8));
}

#include <gtest/gtest.h>

#include <vector>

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

// Lists that share one block of a reader: each copy, move, growth and release keeps its values, and
// the block lives until the last list lets go (the sanitizer build checks the memory itself).
TEST(SParamListGrowth, ListsSharingOneBlock) {
    auto* arena = korvex::SParamArena::create(3 * 9, 3 + 1);
    for (int k = 0; k < 27; ++k) arena->values()[k] = Complex(k, 0);
    std::vector<SParamList> lists;
    for (int i = 0; i < 3; ++i) lists.emplace_back(arena, arena->values() + 9 * i, 9);
    arena->release();  // the reader's own reference

    SParamList copy = lists[1];  // a copy owns its values
    lists[1][0] = Complex(-1, 0);
    EXPECT_EQ(copy[0], Complex(9, 0));

    SParamList moved = std::move(lists[0]);
    EXPECT_EQ(moved[8], Complex(8, 0));
    lists[2].push_back(Complex(99, 0));  // grows out of the block
    lists[2][0] = Complex(-2, 0);
    EXPECT_EQ(moved[0], Complex(0, 0));
    EXPECT_EQ(lists[2][9], Complex(99, 0));
    EXPECT_EQ(lists[2][8], Complex(26, 0));

    lists.clear();
    EXPECT_EQ(moved[5], Complex(5, 0));  // the block outlives the lists that went first
    moved = copy;
    EXPECT_EQ(moved[0], Complex(9, 0));
}

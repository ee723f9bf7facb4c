/*
 * Checks number-to-text and text-to-number conversion on chosen edge values. The fixed form rounds
 * exact ties away from zero. The short form keeps a trailing ".0" on whole numbers. The parser
 * returns an empty optional for text it refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rf/number_text.h"

using korvex::parseDouble;
using korvex::toFixed;
using korvex::toShortString;

TEST(NumberText, FixedRoundsExactTiesAwayFromZero) {
    struct Case {
        double x;
        int digits;
        const char* want;
    } cases[] = {
        {2.5, 0, "3"},       {-2.5, 0, "-3"},        {0.125, 2, "0.13"},     {-0.125, 2, "-0.13"},
        {1.005, 2, "1.00"},  // 1.005 is stored just below the tie
        {0.5, 0, "1"},       {9.995, 2, "9.99"},     {99.5, 0, "100"},       {1.25, 1, "1.3"},
        {3.14159, 3, "3.142"}, {1234.5678, 2, "1234.57"}, {0.0, 2, "0.00"}, {1e21, 2, "1e+21"},
        {1.5e300, 1, "1.5e+300"}, {std::numeric_limits<double>::infinity(), 2, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "NaN"}, {-0.001, 2, "-0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(toFixed(c.x, c.digits), c.want) << c.x << " " << c.digits;
}

// 0.001 and 123456789 stay in plain form, while 1e-7 and 1e21 switch to exponent form with no
// padded exponent digits.
TEST(NumberText, ShortestForm) {
    EXPECT_EQ(toShortString(2.0), "2.0");
    EXPECT_EQ(toShortString(2.4), "2.4");
    EXPECT_EQ(toShortString(0.001), "0.001");
    EXPECT_EQ(toShortString(1e-7), "1e-7");
    EXPECT_EQ(toShortString(1e21), "1e+21");
    EXPECT_EQ(toShortString(123456789.0), "123456789.0");
    EXPECT_EQ(toShortString(std::nan("")), "NaN");
}

// Surrounding blanks are allowed. Overflow reads as infinity and underflow as zero rather than
// failing. Only the spelling "NaN" is taken, so "nan" and "inf" are refused, as are hex, a decimal
// comma and doubled signs.
TEST(NumberText, ParseDouble) {
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble(" -2e3 "), -2000.0);
    EXPECT_EQ(parseDouble("+.5"), 0.5);
    EXPECT_EQ(parseDouble("5."), 5.0);
    EXPECT_EQ(parseDouble("1E-3"), 1e-3);
    EXPECT_TRUE(std::isinf(*parseDouble("1e999")));
    EXPECT_EQ(parseDouble("1e-999"), 0.0);
    EXPECT_TRUE(std::isnan(*parseDouble("NaN")));
    for (const char* bad : {"", " ", "abc", "1.2.3", "1e", "--1", "inf", "nan", "0x10", "1,5", "+-1"})
        EXPECT_FALSE(parseDouble(bad).has_value()) << bad;
}

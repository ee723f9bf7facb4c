#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart/key_digest.h"

using namespace korvex;

namespace {

KeyDigest digestOf(const std::vector<double>& values) {
    KeyDigest k;
    for (double v : values) k.add(v);
    return k;
}

}  // namespace

// A chart is built again only when its key changes: lists that differ anywhere, in order or in
// length, must not share a digest, and a list read again must give the same one.
TEST(KeyDigest, ListsThatDifferGiveDifferentDigests) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> lists = {
        {},         {0.0},           {-0.0},           {0.0, 0.0},
        {1.0, 2.0}, {2.0, 1.0},      {1.0, 2.0, 0.0},  {1.0, 2.0 + 1e-15},
        {nan},      {1e300, -1e300}, {5.0, -1.0, 3.0}, {5.0, 3.0, -1.0},
    };
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_TRUE(digestOf(lists[i]) == digestOf(lists[i])) << "list " << i;
        for (std::size_t j = i + 1; j < lists.size(); ++j)
            EXPECT_FALSE(digestOf(lists[i]) == digestOf(lists[j])) << "lists " << i << " and " << j;
    }
}

// Thousands of sets are keyed by their addresses and a few values each: every value counts.
TEST(KeyDigest, OneValueChangedAmongManyChangesTheDigest) {
    std::vector<double> values(50'000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(static_cast<double>(i));
    const KeyDigest before = digestOf(values);
    for (std::size_t i : {std::size_t{0}, std::size_t{24'999}, values.size() - 1}) {
        std::vector<double> changed = values;
        changed[i] = std::nextafter(changed[i], 2.0);
        EXPECT_FALSE(digestOf(changed) == before) << "value " << i;
    }
}

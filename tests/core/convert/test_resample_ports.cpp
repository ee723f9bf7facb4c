/*
 * Tests frequency resampling and port rearrangement of Touchstone data. Each case builds an RFFile
 * in memory and checks the values in the result. Some checks also look at the result's name,
 * header and format.
 */
#include <gtest/gtest.h>

#include "convert/port_ops.h"
#include "convert/resample.h"
#include "convert/sparam_csv.h"

using namespace korvex;

namespace {

// A three-port whose S(i,j) holds re = 10 i + j, so positions are easy to read.
RFFile labelled(int n, const std::string& name) {
    // Each (i,j) goes to the slot valuePosition gives it, so a result's layout can be read from
    // its real parts.
    SParamList v(static_cast<std::size_t>(n * n));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            v[static_cast<std::size_t>(valuePosition(n, i, j))] = Complex(10 * i + j, 0);
    RFFile f(name, {TouchstonePoint(1.0, v), TouchstonePoint(2.0, v)});
    f.s2pHeader = "! src\n";
    f.format = "DB";
    return f;
}

// Collects real parts in storage order. A two-port is stored as S11, S21, S12, S22.
std::vector<double> res(const TouchstonePoint& p) {
    std::vector<double> r;
    for (const auto& z : p.sParams) r.push_back(z.re);
    return r;
}

}  // namespace

TEST(Interpolation, ClampsEndsAndIsLinearInReIm) {
    // Frequency 1.0 appears twice. An exact hit returns the first point, but the span up to 2.0
    // starts from the second one: at 1.5 the result is the midpoint of (5,5) and (3,1), which is
    // (4,3).
    RFFile f("a.s1p",
             {TouchstonePoint(1.0, SParamList{{1.0, -1.0}}), TouchstonePoint(1.0, SParamList{{5.0, 5.0}}),
              TouchstonePoint(2.0, SParamList{{3.0, 1.0}}), TouchstonePoint(4.0, SParamList{{-1.0, 1.0}})});
    struct Case {
        double x;
        Complex z;
    };
    const Case cases[] = {{0.5, {1.0, -1.0}}, {1.0, {1.0, -1.0}}, {1.5, {4.0, 3.0}}, {2.0, {3.0, 1.0}},
                          {3.0, {1.0, 1.0}},  {4.0, {-1.0, 1.0}}, {9.0, {-1.0, 1.0}}};
    for (const auto& c : cases) {
        const auto p = _interpolateAt(f, c.x);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->freq, c.x);
        EXPECT_EQ(p->sParams[0], c.z) << c.x;
    }
    // A file with no points has nothing to interpolate, so no point comes back.
    EXPECT_FALSE(_interpolateAt(RFFile(), 1.0));
    const RFFile r = _resampleToGrid(f, {0.0, 1.5, 10.0});
    EXPECT_EQ(r.s2pData.size(), 3u);
    EXPECT_EQ(r.name, "a.s1p");
    // Resampling keeps the name but clears the format.
    EXPECT_FALSE(r.format);
}

TEST(Grids, PointsAndRepeatedAddition) {
    const auto g = gridByPoints(0.0, 6.0, 601);
    ASSERT_EQ(g.size(), 601u);
    EXPECT_EQ(g.front(), 0.0);
    EXPECT_EQ(g.back(), 6.0);
    EXPECT_DOUBLE_EQ(g[1], 0.01);
    struct Case {
        double start, stop, step;
        std::size_t count;
    };
    const Case cases[] = {
        {0.0, 1.0, 0.01, 100}, {0.0, 1.0, 0.1, 11}, {0.0, 6.0, 0.01, 601}, {1.0, 1.05, 0.1, 1}};
    // The grid is built by repeated addition, so rounding decides the end: 0.01 steps reach 100
    // points on 0..1 but 601 on 0..6.
    for (const auto& c : cases) EXPECT_EQ(gridByStep(c.start, c.stop, c.step)->size(), c.count) << c.step;
    // A step this small, with 1000 passed as the fourth argument, yields no grid.
    EXPECT_FALSE(gridByStep(0.0, 1.0, 1e-12, 1000));
    EXPECT_FALSE(gridByStep(1e16, 1e16 + 10, 0.5));  // a step that cannot move the sum
}

TEST(PortOps, SlicesInTwoPortOrder) {
    const RFFile three = labelled(3, "dut.s3p");
    struct Case {
        int a, b;
        const char* name;
        std::vector<double> values;
    };
    // Slicing ports 1 and 3 renames the file with a _p13 suffix. Swapping the order mirrors the
    // values, giving S33 first.
    const Case cases[] = {{1, 3, "dut_p13.s2p", {11, 31, 13, 33}}, {3, 1, "dut_p31.s2p", {33, 13, 31, 11}}};
    for (const auto& c : cases) {
        const RFFile s = _sliceToS2p(three, c.a, c.b);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(res(s.s2pData[1]), c.values);
        EXPECT_EQ(s.s2pHeader, "! src\n");
        EXPECT_FALSE(s.format);
    }
    const RFFile two = labelled(2, "t.s2p");
    EXPECT_EQ(res(_sliceToS2p(two, 1, 2).s2pData[0]), res(two.s2pData[0]));
    EXPECT_EQ(res(_sliceToS2p(two, 2, 1).s2pData[0]), (std::vector<double>{22, 12, 21, 11}));
}

TEST(PortOps, TransposeAndMapping) {
    const RFFile two = labelled(2, "t.s2p");
    const RFFile tr = _transpose(two);
    EXPECT_EQ(tr.name, "t_transpose.s2p");
    EXPECT_EQ(res(tr.s2pData[0]), (std::vector<double>{11, 12, 21, 22}));
    EXPECT_EQ(res(_transpose(tr).s2pData[0]), res(two.s2pData[0]));

    const RFFile four = labelled(4, "q.s4p");
    // The mapping {2,1,3,4} swaps ports 1 and 2, so the new S11 holds the old S22.
    const RFFile m = _applyMapping(four, _newToOldFromOldToNew({2, 1, 3, 4}));
    EXPECT_EQ(m.name, "q_mapped.s4p");
    EXPECT_EQ(m.s2pData[0].sParams[valuePosition(4, 1, 1)].re, 22);
    EXPECT_EQ(m.s2pData[0].sParams[valuePosition(4, 2, 1)].re, 12);
    EXPECT_EQ(res(_applyMapping(four, {1, 2, 3, 4}).s2pData[0]), res(four.s2pData[0]));
    EXPECT_EQ(_newToOldFromOldToNew({3, 1, 2}), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(_newToOldFromOldToNew({9, 1}), (std::vector<int>{2, 1}));  // out of range entry ignored
}

TEST(PortOps, SetOldToNewKeepsAPermutation) {
    std::vector<int> m{1, 2, 3};
    // Sending old port 1 to 3 swaps it with the port that held 3. This keeps the list a
    // permutation.
    EXPECT_TRUE(setOldToNew(m, 1, 3));
    EXPECT_EQ(m, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(setOldToNew(m, 1, 1));
    EXPECT_EQ(m, (std::vector<int>{1, 2, 3}));
    // Every call here returns false and leaves m unchanged: (1,1) already holds, and the other
    // pairs fall outside 1..3.
    for (auto [k, v] : {std::pair{1, 1}, {0, 2}, {4, 1}, {2, 0}, {2, 4}}) EXPECT_FALSE(setOldToNew(m, k, v));
    EXPECT_EQ(m, (std::vector<int>{1, 2, 3}));
}

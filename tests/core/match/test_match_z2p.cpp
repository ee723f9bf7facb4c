/*
 * Checks the Z2P engine's helpers through Z2PEngineProbe. The helpers covered are the frequency
 * grid, interpolation between stored points, the port impedance read from S-parameters, lumped
 * L-sections at 1 GHz with their range check and seeds, and the single-stub solver with its
 * lossless line formulas and seed. Each test builds its own data, so the tests share no state and
 * need no order. The expected values are textbook numbers for 25 Ω and 100 Ω loads on a 50 Ω
 * reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "match/z2p_engine.h"
#include "match_probe.h"

using namespace korvex;

namespace {

using Z = Z2PEngineProbe;

// Three two-port points with S11 and S22 set. Only the 4.0 GHz point has an imaginary S11, so a
// value halfway between the first two points reads S11 = (0.1 + 0.3) / 2 + j(0 + 0.2) / 2 = 0.2 +
// j0.1.
std::vector<TouchstonePoint> threePoints() {
    return {TouchstonePoint(3.5, SParamList{{0.1, 0}, {0, 0}, {0, 0}, {0.2, 0}}),
            TouchstonePoint(4.0, SParamList{{0.3, 0.2}, {0, 0}, {0, 0}, {0.4, 0}}),
            TouchstonePoint(4.5, SParamList{{0.5, 0}, {0, 0}, {0, 0}, {0.6, 0}})};
}

// True when v, scaled to nH or pF, lies on the 0.01 grid within 1e-6. For example 3.18e-12 with
// scale 1e12 gives x = 318.0.
bool onGrid(double v, double scale) {
    const double x = v * scale * 100.0;
    return std::abs(x - std::round(x)) < 1e-6;
}

}  // namespace

TEST(Z2PGrid, SetupFrequencies) {
    const std::vector<double> f = Z::setupFreqs(31, 0.4, 8.0);
    ASSERT_EQ(f.size(), 31u);
    EXPECT_DOUBLE_EQ(f.front(), 0.4);
    EXPECT_DOUBLE_EQ(f.back(), 8.0);
    // 31 points from 0.4 to 8.0 GHz have 30 equal steps of 7.6 / 30. The lines below expect counts
    // of 0 and 1 to still give both end points, a falling range to stay falling, and equal bounds
    // to repeat the value.
    EXPECT_NEAR(f[1] - f[0], 7.6 / 30, 1e-12);
    EXPECT_EQ(Z::setupFreqs(1, 1, 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(Z::setupFreqs(0, 1, 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(Z::setupFreqs(3, 2, 1), (std::vector<double>{2, 1.5, 1}));
    EXPECT_EQ(Z::setupFreqs(3, 1, 1), (std::vector<double>{1, 1, 1}));
}

TEST(Z2PGrid, InterpolatedPoint) {
    const auto pts = threePoints();
    // 4.0000005 is close enough to the stored 4.0 that the stored point comes back with its
    // frequency exactly 4.0. Frequencies outside 3.5 to 4.5 clamp to the nearest end point as
    // stored.
    const TouchstonePoint snapped = Z::interpolated(pts, 4.0000005);
    EXPECT_EQ(snapped.freq, 4.0);
    EXPECT_EQ(Z::interpolated(pts, 3.0).freq, 3.5);
    EXPECT_EQ(Z::interpolated(pts, 5.0).freq, 4.5);
    const TouchstonePoint mid = Z::interpolated(pts, 3.75);
    EXPECT_DOUBLE_EQ(mid.freq, 3.75);
    EXPECT_NEAR(mid.sParams[0].re, 0.2, 1e-12);
    EXPECT_NEAR(mid.sParams[0].im, 0.1, 1e-12);
    // Falling order interpolates the same and stays as stored.
    std::vector<TouchstonePoint> falling(pts.rbegin(), pts.rend());
    // Halfway between S22 of 0.2 and 0.4 is 0.3, whatever the storage order. The next line shows
    // the vector is not reordered.
    EXPECT_NEAR(Z::interpolated(falling, 3.75).sParams[3].re, 0.3, 1e-12);
    EXPECT_EQ(falling.front().freq, 4.5);
    // Even with no data at all, the result carries four S-parameters.
    EXPECT_EQ(Z::interpolated({}, 2.0).sParams.size(), 4u);
}

TEST(Z2PGrid, PortImpedance) {
    const std::vector<TouchstonePoint> matched{
        TouchstonePoint(1.0, SParamList{{0, 0}, {0, 0}, {0, 0}, {1, 0}})};
    // S11 = 0 gives exactly 50 Ω. Port 1 has S22 = 1, an open, and the test expects 5000 Ω rather
    // than an unbounded value. Empty data and port indices outside 0 and 1 fall back to 50 Ω.
    EXPECT_NEAR(Z::zii(0, matched, 1.0).re, 50.0, 1e-12);
    EXPECT_NEAR(Z::zii(1, matched, 1.0).re, 5000.0, 1e-9);
    EXPECT_NEAR(Z::zii(0, {}, 1.0).re, 50.0, 1e-12);
    EXPECT_NEAR(Z::zii(2, matched, 1.0).re, 50.0, 1e-12);
    EXPECT_NEAR(Z::zii(-1, matched, 1.0).re, 50.0, 1e-12);
}

// At 1 GHz a 25 Ω load needs Q = sqrt(50 / 25 − 1) = 1. That gives a series reactance of 25 Ω,
// which is 6.37 pF or 3.98 nH, and a shunt reactance of 50 Ω, which is 7.96 nH or 3.18 pF. For 100
// Ω the series reactance is 50 Ω and the shunt reactance 100 Ω (15.92 nH). vals[0] is the
// port-side element.
TEST(Z2PLSection, TextbookMatchesAtOneGigahertz) {
    struct Expect {
        CircuitConfig cfg;
        MatchTopology topo;
        double v0, v1;
    };
    struct Case {
        Complex z;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {{25, 0},
         {{CircuitConfig::seriesC, MatchTopology::l_sh_port, 7.96e-9, 6.37e-12},
          {CircuitConfig::seriesL, MatchTopology::l_sh_port, 3.18e-12, 3.98e-9}}},
        {{100, 0},
         {{CircuitConfig::seriesC, MatchTopology::l_sh_dut, 3.18e-12, 15.92e-9},
          {CircuitConfig::seriesL, MatchTopology::l_sh_dut, 7.96e-9, 1.59e-12}}},
    };
    for (const Case& c : cases) {
        const std::vector<LSectionCandidate> got = Z::lMatches(c.z, 1.0);
        ASSERT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cfg, c.expect[i].cfg);
            EXPECT_EQ(got[i].topo, c.expect[i].topo);
            // The relative tolerance of 1e-9 only passes because the results are already rounded
            // to the 0.01 nH / pF grid.
            EXPECT_NEAR(got[i].vals[0], c.expect[i].v0, c.expect[i].v0 * 1e-9);
            EXPECT_NEAR(got[i].vals[1], c.expect[i].v1, c.expect[i].v1 * 1e-9);
            EXPECT_GT(got[i].pathLen, 0.0);
        }
    }
}

TEST(Z2PLSection, EveryListedSectionMatchesToFiftyOhm) {
    for (const Complex z : {Complex(30, 40), Complex(12, -7), Complex(80, 60), Complex(25, -25)}) {
        const std::vector<LSectionCandidate> got = Z::lMatches(z, 1.0);
        ASSERT_FALSE(got.empty());
        for (const LSectionCandidate& c : got) {
            EXPECT_TRUE(
                onGrid(c.vals[0], MatchingCalculator::getComponentTypes(c.cfg, c.topo)[0] ? 1e9 : 1e12));
            // (a·z + b) / (c·z + d) is the input impedance of the ABCD network terminated in the
            // load z. The reflection of zin against 50 Ω must stay below 0.01.
            const CMatrix m =
                matchingNetworkAbcd(c.cfg, c.topo, c.vals, 0, 1, 50, 2 * std::numbers::pi * 1e9);
            const Complex zin = (m.a * z + m.b) / (m.c * z + m.d);
            // Rounding to 0.01 nH / pF leaves a small residue.
            EXPECT_LT(((zin - Complex(50)) / (zin + Complex(50))).abs(), 0.01);
        }
    }
    // Both orientations hold for 30 + j40 (each loses the solution of two like elements); for
    // 25 - j25 the zero series reactance is dropped.
    const std::vector<LSectionCandidate> both = Z::lMatches({30, 40}, 1.0);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].topo, MatchTopology::l_sh_port);
    EXPECT_EQ(both[1].topo, MatchTopology::l_sh_dut);
    const std::vector<LSectionCandidate> one = Z::lMatches({25, -25}, 1.0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].cfg, CircuitConfig::seriesL);
    // A load already at 50 Ω needs no section. A purely reactive load has no real part to
    // transform, so it gets none either.
    EXPECT_TRUE(Z::lMatches({50, 0}, 1.0).empty());
    EXPECT_TRUE(Z::lMatches({0, 30}, 1.0).empty());
}

TEST(Z2PLSection, RangesAndSeeds) {
    LCTuningRanges r;
    // Values are stored in farad and henry, while LCTuningRanges are compared in pF and nH. The
    // shunt 3.18e-12 F is read as 3.18 pF against maxShC.
    const LSectionCandidate port{CircuitConfig::seriesL, 0.1, MatchTopology::l_sh_port, {3.18e-12, 3.98e-9}};
    EXPECT_TRUE(Z::inRange(port, r));
    r.maxShC = 3.0;
    EXPECT_FALSE(Z::inRange(port, r));
    r.maxShC = 3.18;  // bounds included
    EXPECT_TRUE(Z::inRange(port, r));

    const LCTuningRanges d;
    // Only pi and T families give a seed. They use the matching L-section's two values and put a
    // third element at a range bound: the minimum shunt C for pi, the maximum series C for T, both
    // converted from pF.
    for (const MatchTopology t :
         {MatchTopology::l_sh_port, MatchTopology::l_sh_dut, MatchTopology::double_stub})
        EXPECT_FALSE(Z2PEngine::getZ2PLCMatchSeed(CircuitConfig::seriesL, t, {25, 0}, 1.0, d).has_value());
    const auto pi =
        Z2PEngine::getZ2PLCMatchSeed(CircuitConfig::seriesL, MatchTopology::pi_type, {25, 0}, 1.0, d);
    ASSERT_TRUE(pi.has_value());
    EXPECT_NEAR((*pi)[0], 3.18e-12, 1e-20);
    EXPECT_NEAR((*pi)[1], 3.98e-9, 1e-17);
    EXPECT_NEAR((*pi)[2], d.minShC * 1e-12, 1e-20);
    const auto t =
        Z2PEngine::getZ2PLCMatchSeed(CircuitConfig::seriesC, MatchTopology::t_type, {100, 0}, 1.0, d);
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR((*t)[0], 3.18e-12, 1e-20);
    EXPECT_NEAR((*t)[1], 15.92e-9, 1e-17);
    EXPECT_NEAR((*t)[2], d.maxSeC * 1e-12, 1e-20);
    // No section of the family within the ranges: no seed.
    LCTuningRanges narrow;
    // A 1.0 cap on shunt L excludes the 7.96 nH shunt inductor that the seriesC section for 25 Ω
    // needs, so the pi family finds no usable section.
    narrow.maxShL = 1.0;
    EXPECT_FALSE(
        Z2PEngine::getZ2PLCMatchSeed(CircuitConfig::seriesC, MatchTopology::pi_type, {25, 0}, 1.0, narrow)
            .has_value());
}

TEST(Z2PSingleStub, HundredOhmLoadHasEightSolutions) {
    // Free-space wavelength at 1 GHz is about 0.2998 m, so a 0.3 m range spans just over one
    // wavelength.
    const double lambda = 299792458.0 / 1e9;
    const auto sols = Z::stubs({100, 0}, 1.0, 1.0, 0.3, 0.3, 0.0, 0.0, 50.0);
    // The search finds 8 solutions at 4 distinct series lengths. 0.152 λ and 0.348 λ recur half a
    // wave later at 0.652 λ and 0.848 λ.
    ASSERT_EQ(sols.size(), 8u);
    std::vector<double> series;
    for (const SingleStubSolution& s : sols) {
        EXPECT_LT(s.tuneGammaMag, 1e-7);
        const double ls = s.seriesLen_m / lambda, lt = s.stubLen_m / lambda;
        if (std::none_of(series.begin(), series.end(), [&](double x) { return std::abs(x - ls) < 1e-6; }))
            series.push_back(ls);
        // Series lengths of 0.152 λ and 0.652 λ need a stub of 0.402 λ, modulo half a wave. The
        // other two need 0.098 λ.
        const bool firstKind = std::abs(ls - 0.152) < 0.001 || std::abs(ls - 0.652) < 0.001;
        const double stubFrac = lt - std::floor(lt * 2.0) / 2.0;  // modulo half a wave
        EXPECT_NEAR(stubFrac, firstKind ? 0.402 : 0.098, 0.001) << ls;
    }
    std::sort(series.begin(), series.end());
    const double expected[] = {0.152, 0.348, 0.652, 0.848};
    ASSERT_EQ(series.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(series[i], expected[i], 0.001);
    // For a 100 Ω load on 50 Ω, tan(βd) = sqrt(2) gives d = atan(sqrt(2)) / 2π ≈ 0.152 λ.
    EXPECT_NEAR(series[0], std::atan(std::sqrt(2.0)) / (2 * std::numbers::pi), 1e-6);
}

TEST(Z2PSingleStub, ShortSeriesRangeTakesTheClosestLength) {
    const double lambda = 299792458.0 / 1e9;
    const auto sols = Z::stubs({100, 0}, 1.0, 1.0, 0.01, 0.3, 0.0, 0.0, 50.0);
    ASSERT_EQ(sols.size(), 2u);
    for (const SingleStubSolution& s : sols) {
        // 0.01 m is well short of 0.152 λ ≈ 0.0456 m. The series length therefore sits at 0.01 m,
        // and the best stub leaves |Γ| ≈ 0.319 instead of a match.
        EXPECT_NEAR(s.seriesLen_m, 0.01, 1e-12);
        EXPECT_NEAR(s.tuneGammaMag, 0.319, 0.001);
        const double lt = s.stubLen_m / lambda;
        EXPECT_NEAR(lt - std::floor(lt * 2.0) / 2.0, 0.475, 0.002);
    }
    EXPECT_TRUE(Z::stubs({100, 0}, 1.0, 1.0, 0.05, 0.3, 0.05, 0.0, 50.0).empty());
    // A frequency of zero gives no solution.
    EXPECT_TRUE(Z::stubs({100, 0}, 0.0, 1.0, 0.3, 0.3, 0.0, 0.0, 50.0).empty());
}

TEST(Z2PSingleStub, LosslessLineAndSeed) {
    // A quarter wave turns 100 ohm into 25 ohm on a 50-ohm line.
    const double beta = Z::beta(1.0, 1.0);
    EXPECT_NEAR(beta, 2 * std::numbers::pi / (299792458.0 / 1e9), 1e-12);
    const Complex q = Z::zIn({100, 0}, beta, std::numbers::pi / 2 / beta, 50.0);
    EXPECT_NEAR(q.re, 25.0, 1e-6);
    EXPECT_NEAR(q.im, 0.0, 1e-6);
    // Seed: shortest total length among the solutions; none for an empty series range.
    const auto seed = Z2PEngine::getZ2PSingleStubSeed({100, 0}, 1.0, 0.1, 0.1, 0.0, 0.0, 5.8e7, 3.48, 0.0005,
                                                      3.5e-5, 0.0023, 0.0011);
    ASSERT_TRUE(seed.has_value());
    EXPECT_GT(seed->seriesLen_m, 0.0);
    EXPECT_GT(seed->stubLen_m, 0.0);
    EXPECT_FALSE(Z2PEngine::getZ2PSingleStubSeed({100, 0}, 1.0, 0.1, 0.1, 0.1, 0.0, 5.8e7, 3.48, 0.0005,
                                                 3.5e-5, 0.0023, 0.0011)
                     .has_value());
}

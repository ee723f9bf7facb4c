/*
 * Checks the matching optimizer through the probe: snapping lumped values to a grid, keeping each
 * element in its own range, and reaching a return-loss target with lumped and line networks. It
 * also checks repeatability with an injected random source and the ranges of that source's draws.
 * Each search builds one load point, fills OptimizeInputs with lcSearch, then overrides the seed,
 * bounds or generator before calling the probe. Results are judged by recomputing the input
 * reflection of the returned network with matchingNetworkAbcd and sToZ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "match/matching_calculator.h"
#include "match_probe.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_match_optimizer {

namespace {

using M = MatchingCalculator;
using P = MatchingCalculatorProbe;

constexpr double kW1G = 2.0 * std::numbers::pi * 1e9;

// Builds a one-port point holding the reflection of z against 50 ohm; 25 + j10 gives (-25 + j10) /
// (75 + j10).
std::vector<TouchstonePoint> loadAt1G(Complex z) {
    const Complex g = (z - Complex(50)) / (z + Complex(50));
    return {TouchstonePoint(1.0, SParamList{g})};
}

// Sets up a return-loss search with target |gamma| 0.05, lumped bounds of 0.6 to 56 nH and 0.2 to
// 56 pF, and line and stub lengths of 0 to 0.1. The seed has one entry per element: 5 nH for an
// inductor and 1 pF for a capacitor.
OptimizeInputs lcSearch(const std::vector<TouchstonePoint>& pts, CircuitConfig family, MatchTopology topo) {
    OptimizeInputs in;
    in.cost.bandPoints = pts;
    in.cost.family = family;
    in.cost.topology = topo;
    in.cost.tuneMode = TuneMode::targetZ;
    in.cost.targetMode = TargetMode::targetReturnLoss;
    in.cost.gammaTarget = 0.05;
    in.bounds.lMin = 0.6e-9;
    in.bounds.lMax = 56e-9;
    in.bounds.cMin = 0.2e-12;
    in.bounds.cMax = 56e-12;
    in.bounds.lineMin = 0.0;
    in.bounds.lineMax = 0.1;
    in.bounds.stubMin = 0.0;
    in.bounds.stubMax = 0.1;
    for (bool l : M::getComponentTypes(family, topo)) in.seed.push_back(l ? 5e-9 : 1e-12);
    return in;
}

// Returns |gamma| at the port after network v, using the ABCD input-impedance formula.
double gammaAt1G(const std::vector<TouchstonePoint>& pts, CircuitConfig f, MatchTopology t,
                 const std::vector<double>& v, double alpha = 0, double eeff = 1, double z0 = 50) {
    const CMatrix m = matchingNetworkAbcd(f, t, v, alpha, eeff, z0, kW1G);
    const Complex zl = M::sToZ(pts[0].sParams[0]);
    const Complex zin = (m.a * zl + m.b) / (m.c * zl + m.d);
    return ((zin - Complex(50)) / (zin + Complex(50))).abs();
}

// A value is on the grid when it is a whole number of hundredths of nH or pF; 1.23e-9 gives 123.0,
// and 1e-6 absorbs floating-point error.
bool onGrid(double v, bool inductor) {
    const double x = v * (inductor ? 1e9 : 1e12) * 100.0;
    return std::abs(x - std::round(x)) < 1e-6;
}

}  // namespace

// snap rounds to the nearest 0.01 nH or pF and clamps a negative result to zero.
TEST(MatchOptimizer, GridSnap) {
    EXPECT_NEAR(P::snap(1.234e-9, true), 1.23e-9, 1e-21);
    EXPECT_NEAR(P::snap(1.236e-9, true), 1.24e-9, 1e-21);
    EXPECT_NEAR(P::snap(4.565e-12, false), 4.57e-12, 1e-24);
    EXPECT_EQ(P::snap(-0.5e-12, false), 0.0);
}

TEST(MatchOptimizer, ShuntElementsKeepTheirOwnRanges) {
    // 25 + j10 ohm wants about 3.2 pF at the port; a shunt range of 0.2 ... 1 pF must hold anyway,
    // while the series inductor keeps the wide series range.
    const auto pts = loadAt1G({25, 10});
    MatchRandom rng(3);
    OptimizeInputs in = lcSearch(pts, CircuitConfig::seriesL, MatchTopology::pi_type);
    // The shunt positions get 0.2 to 1 pF, so the seed of 5 pF for them starts above that range.
    in.bounds.shunt = ShuntBounds{0.2e-12, 1e-12, 0.6e-9, 56e-9};
    in.seed = {5e-12, 5e-9, 5e-12};
    in.random = &rng;
    const std::vector<double> v = P::optimize(in);
    ASSERT_EQ(v.size(), 3u);
    // Positions 0 and 2 are the pi network's shunt capacitors; position 1 is its series inductor.
    for (std::size_t i : {0u, 2u}) {
        EXPECT_GE(v[i], 0.2e-12);
        EXPECT_LE(v[i], 1e-12);
    }
    EXPECT_GE(v[1], 0.6e-9);
    EXPECT_LE(v[1], 56e-9);
}

TEST(MatchOptimizer, LumpedSearchMatchesOnTheGridWithinBounds) {
    const auto pts = loadAt1G({25, 10});
    for (const CircuitConfig f : {CircuitConfig::seriesL, CircuitConfig::seriesC}) {
        MatchRandom rng(7);
        OptimizeInputs in = lcSearch(pts, f, MatchTopology::l_sh_port);
        in.seed = {100e-12, 100e-9};  // outside the bounds: brought into them
        // seriesC reverses the element types at l_sh_port, so the seed is swapped to keep 100 pF
        // on the capacitor.
        if (f == CircuitConfig::seriesC) std::swap(in.seed[0], in.seed[1]);
        in.random = &rng;
        const std::vector<double> v = P::optimize(in);
        ASSERT_EQ(v.size(), 2u);
        const std::vector<bool> ind = M::getComponentTypes(f, MatchTopology::l_sh_port);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(onGrid(v[i], ind[i]));
            EXPECT_GE(v[i], ind[i] ? in.bounds.lMin : in.bounds.cMin);
            EXPECT_LE(v[i], ind[i] ? in.bounds.lMax : in.bounds.cMax);
        }
        // Snapped values need only come within 1e-3 of the 0.05 target.
        EXPECT_LT(gammaAt1G(pts, f, MatchTopology::l_sh_port, v), 0.05 + 1e-3) << name(f);
    }
}

TEST(MatchOptimizer, LineSearchReachesTheReturnLossTarget) {
    // The Nelder-Mead refinement drives the line network under the target.
    const auto pts = loadAt1G({100, -30});
    MatchRandom rng(3);
    OptimizeInputs in = lcSearch(pts, CircuitConfig::transmissionLine, MatchTopology::l_sh_port);
    in.seed = {0.005, 0.005};
    in.random = &rng;
    const std::vector<double> v = P::optimize(in);
    ASSERT_EQ(v.size(), 2u);
    for (double x : v) {
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 0.1);
    }
    // The line search must reach the target to within 1e-6.
    EXPECT_LE(gammaAt1G(pts, CircuitConfig::transmissionLine, MatchTopology::l_sh_port, v), 0.05 + 1e-6);
}

// Two generators started from the same seed, 42, must produce identical results over three runs.
TEST(MatchOptimizer, InjectedGeneratorMakesSearchesRepeatable) {
    const auto pts = loadAt1G({18, -22});
    OptimizeInputs in = lcSearch(pts, CircuitConfig::seriesL, MatchTopology::pi_type);
    in.runs = 3;
    MatchRandom a(42), b(42);
    in.random = &a;
    const std::vector<double> first = P::repeated(in);
    in.random = &b;
    const std::vector<double> second = P::repeated(in);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 3u);
}

// With no seed values there is nothing to optimize, so no values come back.
TEST(MatchOptimizer, EmptySeedGivesNoValues) {
    const auto pts = loadAt1G({25, 0});
    OptimizeInputs in = lcSearch(pts, CircuitConfig::seriesL, MatchTopology::l_sh_port);
    in.seed.clear();
    EXPECT_TRUE(P::optimize(in).empty());
}

// Over 1000 draws, nextInt(n) must lie in [0, n) and nextDouble in [0, 1).
TEST(MatchRandomSource, DrawsStayInRange) {
    MatchRandom r(1);
    for (int i = 0; i < 1000; ++i) {
        const int k = r.nextInt(7);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 7);
        const double u = r.nextDouble();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

}  // namespace test_match_optimizer

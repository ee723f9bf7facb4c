/*
 * Checks the matching cost through `MatchingCalculatorProbe`'s static helpers. Each case builds a
 * band of one-port points that share one S11, wraps it in `NetworkCostInputs` and prices a list of
 * element values. The cases cover fixed costs for unusable candidates, a perfect match, band-edge
 * weighting, the length penalty, the reflection cap and the Q penalty. They also cover the
 * Smith-chart path length and winding, and the sum of series inductances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "match/matching_calculator.h"
#include "match_probe.h"

using namespace korvex;

namespace {

using P = MatchingCalculatorProbe;
using cd = std::complex<double>;

// Angular frequency at 1 GHz in rad/s. It is used both to size elements and to recompute the
// impedances the cost should see.
constexpr double kW1G = 2.0 * std::numbers::pi * 1e9;

// Every frequency carries the same S11, so only the network's own frequency dependence changes the
// cost across the band.
std::vector<TouchstonePoint> band(std::initializer_list<double> freqs, Complex s11) {
    std::vector<TouchstonePoint> pts;
    for (double f : freqs) pts.emplace_back(f, SParamList{s11});
    return pts;
}

// Defaults to targetZ and targetImpedance. Each case overwrites only the fields it probes.
NetworkCostInputs inputs(const std::vector<TouchstonePoint>& pts, CircuitConfig family, MatchTopology topo) {
    NetworkCostInputs in;
    in.bandPoints = pts;
    in.family = family;
    in.topology = topo;
    in.tuneMode = TuneMode::targetZ;
    in.targetMode = TargetMode::targetImpedance;
    return in;
}

}  // namespace

TEST(MatchCost, FixedCostsForUnusableCandidates) {
    const std::vector<TouchstonePoint> none;
    NetworkCostInputs in = inputs(none, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut);
    // An empty band with values inside every cap is priced at the fixed 1e9.
    EXPECT_EQ(P::cost(in, {0.01, 0.01}), 1e9);
    in.maxLength = 0.02;
    // The band is still empty, yet 0.03 over the 0.02 cap gives 1e10 rather than 1e9, so the cap
    // is checked before the band.
    EXPECT_EQ(P::cost(in, {0.03, 0.01}), 1e10);  // the length cap comes first
    const auto pts = band({1.0}, {0.0, 0.0});
    in.bandPoints = pts;
    // The cap applies to the second value too: 0.021 gives 1e10, while 0.019 is priced for real
    // and falls below 1e9.
    EXPECT_EQ(P::cost(in, {0.01, 0.021}), 1e10);
    EXPECT_LT(P::cost(in, {0.01, 0.019}), 1e9);
}

TEST(MatchCost, MatchedNetworkCostsNothing) {
    const auto pts = band({0.9, 1.0, 1.1}, {0.0, 0.0});
    for (const TuneMode mode : {TuneMode::targetZ, TuneMode::minimizeLoss}) {
        NetworkCostInputs in = inputs(pts, CircuitConfig::seriesL, MatchTopology::l_sh_dut);
        in.tuneMode = mode;
        // A 50 ohm load (S11 0) through zero-valued elements costs nothing in both tune modes.
        EXPECT_NEAR(P::cost(in, {0.0, 0.0}), 0.0, 1e-15);
    }
}

TEST(MatchCost, ReturnLossExcessCountsTwiceAtLineBandEdges) {
    // A zero-length line network leaves |Gamma| = 0.2 everywhere; edge weight 2 at 1.0 and 2.0 GHz.
    const auto pts = band({1.0, 1.5, 2.0}, {0.2, 0.0});
    NetworkCostInputs in = inputs(pts, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut);
    in.targetMode = TargetMode::targetReturnLoss;
    in.gammaTarget = 0.1;
    // With |Gamma| 0.2 and target 0.1, each point carries |Gamma|^2 = 0.04 plus an excess term of
    // 10 at the centre and 20 at each edge. Each edge is then doubled: (40.08 + 10.04 + 40.08) / 3
    // ≈ 30.07.
    EXPECT_NEAR(P::cost(in, {0.0, 0.0}), (40.08 + 10.04 + 40.08) / 3.0, 1e-9);
    // The linear term of minimizeLoss adds 0.5 |Gamma| per point, weighted like the rest.
    in.tuneMode = TuneMode::minimizeLoss;
    // Each point gains 0.5 × 0.2 = 0.1, and the expected value multiplies each edge point by 2 ×
    // 2: (80.56 + 10.14 + 80.56) / 3.
    EXPECT_NEAR(P::cost(in, {0.0, 0.0}), (2 * 2 * (0.04 + 0.1 + 20) + (0.04 + 0.1 + 10)) / 3.0, 1e-9);
}

TEST(MatchCost, LengthPenaltyOnFirstTwoValues) {
    const auto pts = band({1.0}, {0.0, 0.0});
    NetworkCostInputs in = inputs(pts, CircuitConfig::transmissionLine, MatchTopology::pi_type);
    in.targetMode = TargetMode::targetReturnLoss;
    const std::vector<double> v{0.01, 0.02, 0.05};
    const double base = P::cost(in, v);
    in.lengthPenaltyPerMeter = 20.0;
    // Only the first two values are charged: 20 × (0.01 + 0.02) = 0.6. The third value, 0.05, adds
    // nothing.
    EXPECT_NEAR(P::cost(in, v) - base, 20.0 * 0.03, 1e-12);
}

TEST(MatchCost, ReflectionCappedAtOne) {
    const auto pts = band({1.0}, {1.5, 0.0});  // negative resistance
    const NetworkCostInputs in = inputs(pts, CircuitConfig::seriesL, MatchTopology::l_sh_dut);
    // S11 of 1.5 would give 2.25 if squared directly; the cost comes out at 1.0.
    EXPECT_NEAR(P::cost(in, {0.0, 0.0}), 1.0, 1e-12);
}

TEST(MatchCost, ElementQPenaltyAgainstBandwidth) {
    // Band 0.995 ... 1.005 GHz: Q limit 100. A series inductor of Q 120 at the centre.
    const auto pts = band({0.995, 1.005}, {0.0, 0.0});
    const NetworkCostInputs in = inputs(pts, CircuitConfig::seriesL, MatchTopology::l_sh_port);
    // Chosen so that the reactance at 1 GHz is 120 × 50 = 6000 ohm, a ratio of 120 to the 50 ohm
    // resistance.
    const double l = 120.0 * 50.0 / kW1G;
    double mean = 0.0;
    for (double f : {0.995, 1.005}) {
        const cd z(50.0, 2 * std::numbers::pi * f * 1e9 * l);
        mean += std::norm((z - 50.0) / (z + 50.0)) / 2.0;
    }
    // A 10 MHz band at 1 GHz sets the limit at 100. A Q of 120 overshoots it by 20 and adds 0.5 ×
    // 20² = 200 to the mean |Gamma|².
    EXPECT_NEAR(P::cost(in, {0.0, l}), mean + 0.5 * 20.0 * 20.0, 1e-6);
    // A single frequency has no Q penalty.
    const auto one = band({1.0}, {0.0, 0.0});
    const NetworkCostInputs single = inputs(one, CircuitConfig::seriesL, MatchTopology::l_sh_port);
    const cd z(50.0, kW1G * l);
    // With one point there is no bandwidth, so the cost is just |Gamma|² of 50 + j6000 ohm.
    EXPECT_NEAR(P::cost(single, {0.0, l}), std::norm((z - 50.0) / (z + 50.0)), 1e-12);
}

TEST(MatchCost, SmithPathFromTheDeviceOutwards) {
    // 25 ohm through a series 3.98 nH then a shunt 3.18 pF lands near the centre.
    const Complex zDut(25.0, 0.0);
    const std::vector<double> v{3.18e-12, 3.98e-9};
    auto g = [](cd z) { return (z - 50.0) / (z + 50.0); };
    const cd z1 = cd(25.0, 0.0) + cd(0, kW1G * 3.98e-9);
    const cd z2 = 1.0 / (1.0 / z1 + cd(0, kW1G * 3.18e-12));
    // The values list the shunt C first and the series L second. The expected path applies the
    // inductor first, walking from the device outwards, and sums the straight Gamma-plane
    // distances of the two steps.
    const double expectedLength = std::abs(g(z1) - g(25.0)) + std::abs(g(z2) - g(z1));
    EXPECT_NEAR(P::pathLength(zDut, v, CircuitConfig::seriesL, MatchTopology::l_sh_port, kW1G),
                expectedLength, 1e-12);
    // Maps the angle into [0, 2π).
    auto ang = [](cd x) {
        const double a = std::arg(x);
        return a < 0 ? a + 2 * std::numbers::pi : a;
    };
    // Folds each angular step into [-π, π] before taking its size, so a step counts its shorter
    // turn.
    auto wrap = [](double d) {
        if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
        if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
        return std::abs(d);
    };
    const double expectedWinding = wrap(ang(g(z1)) - ang(g(25.0))) + wrap(ang(g(z2)) - ang(g(z1)));
    EXPECT_NEAR(P::winding(zDut, v, CircuitConfig::seriesL, MatchTopology::l_sh_port, kW1G), expectedWinding,
                1e-12);
    // No values give no path; a transmission-line configuration gives zero winding.
    EXPECT_EQ(P::pathLength(zDut, {}, CircuitConfig::seriesL, MatchTopology::l_sh_port, kW1G), 0.0);
    EXPECT_EQ(P::winding(zDut, v, CircuitConfig::transmissionLine, MatchTopology::l_sh_port, kW1G), 0.0);
}

TEST(MatchCost, SeriesInductanceSum) {
    // For a T in seriesL the first and third values are inductors: 1e-9 + 3e-9 = 4e-9. The 2e-12
    // capacitor is left out.
    EXPECT_NEAR(P::seriesLSum({1e-9, 2e-12, 3e-9}, CircuitConfig::seriesL, MatchTopology::t_type), 4e-9,
                1e-20);
    // For a Pi only the middle value, 2e-9, counts.
    EXPECT_NEAR(P::seriesLSum({1e-12, 2e-9, 3e-12}, CircuitConfig::seriesL, MatchTopology::pi_type), 2e-9,
                1e-20);
    // seriesC and transmission-line configurations have no series inductance to sum.
    EXPECT_EQ(P::seriesLSum({1e-12, 2e-9, 3e-12}, CircuitConfig::seriesC, MatchTopology::t_type), 0.0);
    EXPECT_EQ(P::seriesLSum({0.01, 0.02}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut), 0.0);
}

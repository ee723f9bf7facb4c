/*
 * Checks how matching candidates are ranked: choosing the input and output network, keeping the
 * best candidate per key, the effective Q of a network, and the charge an output network pays for
 * worsening the input reflection. Each case builds a RankingContext from identical band points, a
 * device impedance of 25 + j10 and 1 GHz, then asks the probe to pick from a candidate list whose
 * order can matter. Expected winners are given as indexes into that list and checked by family,
 * topology and values.
 */
#include <gtest/gtest.h>

#include <complex>
#include <numbers>

#include "match/matching_calculator.h"
#include "match_probe.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_match_ranking {

namespace {

using P = MatchingCalculatorProbe;
using CC = CircuitConfig;
using MT = MatchTopology;

constexpr double kW1G = 2.0 * std::numbers::pi * 1e9;

std::vector<TouchstonePoint> points(int n) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(1.0, SParamList{Complex(0.3, 0.1)});
    return pts;
}

// portCount and the port indexes keep their defaults unless a test sets them.
RankingContext context(const std::vector<TouchstonePoint>& pts, TargetMode mode) {
    RankingContext ctx;
    ctx.bandPoints = pts;
    ctx.zDut = {25.0, 10.0};
    ctx.omega0 = kW1G;
    ctx.targetMode = mode;
    return ctx;
}

// Series inductor of the given element Q at 1 GHz against 50 ohm.
double lForQ(double q) {
    // Q = w L / 50, so L = Q x 50 / w; Q 40 gives about 3.18 nH.
    return q * 50.0 / kW1G;
}

// Candidates are written as MatchCandidate{values, family, topology, cost}.
struct Case {
    const char* what;
    TargetMode mode;
    int bandPoints;
    std::vector<MatchCandidate> candidates;
    std::size_t expected;  // index into candidates
};

}  // namespace

TEST(MatchRanking, InputSelectionRules) {
    const MatchCandidate lPort{{1e-12, 2e-9}, CC::seriesL, MT::l_sh_port, 0.9};
    const MatchCandidate piLow{{1e-12, 2e-9, 1e-12}, CC::seriesL, MT::pi_type, 0.1};
    const MatchCandidate pi03{{1e-12, 2e-9, 1e-12}, CC::seriesL, MT::pi_type, 0.3};
    const MatchCandidate lDut05{{2e-9, 1e-12}, CC::seriesL, MT::l_sh_dut, 0.5};
    // The 1e-15 F element has a negligible Q, so this network's Q is that of the inductor.
    const MatchCandidate highQ{{lForQ(40), 1e-15}, CC::seriesL, MT::l_sh_dut, 1.00};
    const MatchCandidate lowQ{{1e-15, lForQ(10)}, CC::seriesC, MT::l_sh_dut, 1.03};
    const MatchCandidate zeroQ40{{lForQ(40), 1e-15}, CC::seriesL, MT::l_sh_dut, 0.0};
    const MatchCandidate tinyQ10{{1e-15, lForQ(10)}, CC::seriesC, MT::l_sh_dut, 0.001};
    const MatchCandidate pass226{{2e-9, 1e-12}, CC::seriesC, MT::t_type, 2.25};
    const MatchCandidate fail227{{1e-12, 2e-9}, CC::seriesL, MT::l_sh_port, 2.27};
    // In the cases, L(Port) at cost 0.9 beats a pi at 0.1, and a pi at 0.3 scores 0.6 against 0.5
    // and loses. Q 10 at cost 1.03 is within 5 % of 1.00 and wins when listed later; listed first,
    // it loses to the cheaper one. A best cost of 0 leaves no room for the Q rule, and with 22
    // points 2.25 passes while 2.27 fails.
    const Case cases[] = {
        {"fixed topology order beats cost", TargetMode::targetReturnLoss, 10, {piLow, lPort}, 1},
        {"nothing passes: Pi counts double", TargetMode::targetReturnLoss, 1, {pi03, lDut05}, 1},
        {"scan: Pi counts double", TargetMode::targetImpedance, 5, {pi03, lDut05}, 1},
        {"Q rule: later lower-Q within 5 %", TargetMode::targetImpedance, 5, {highQ, lowQ}, 1},
        {"Q rule: order matters", TargetMode::targetImpedance, 5, {lowQ, highQ}, 1},
        {"best score 0 is never replaced by Q", TargetMode::targetImpedance, 5, {zeroQ40, tinyQ10}, 0},
        {"threshold of 22 points is 2.26", TargetMode::targetReturnLoss, 22, {fail227, pass226}, 1},
    };
    for (const Case& c : cases) {
        const auto pts = points(c.bandPoints);
        const MatchCandidate got = P::selectInput(c.candidates, context(pts, c.mode));
        const MatchCandidate& want = c.candidates[c.expected];
        EXPECT_EQ(got.cfg, want.cfg) << c.what;
        EXPECT_EQ(got.topo, want.topo) << c.what;
        EXPECT_EQ(got.values, want.values) << c.what;
    }
}

// Candidates sharing a key collapse to one, kept in the order in which each key first appeared.
TEST(MatchRanking, BestPerKeyKeepsFirstAppearanceOrder) {
    const auto pts = points(5);
    // Two line networks of one key that both pass: the shorter first two lengths survive.
    const MatchCandidate longCheap{{0.02, 0.02}, CC::transmissionLine, MT::l_sh_dut, 0.1};
    const MatchCandidate shortDear{{0.005, 0.01}, CC::transmissionLine, MT::l_sh_dut, 0.8};
    const MatchCandidate other{{0.01, 0.01}, CC::transmissionLine, MT::l_sh_port, 0.3};
    auto kept = P::bestPerKey({longCheap, other, shortDear}, context(pts, TargetMode::targetReturnLoss));
    ASSERT_EQ(kept.size(), 2u);
    // shortDear takes the first slot, where longCheap's key first appeared.
    EXPECT_EQ(kept[0].values, shortDear.values);
    EXPECT_EQ(kept[1].topo, MT::l_sh_port);
    // Outside return-loss mode the lower cost survives.
    kept = P::bestPerKey({longCheap, other, shortDear}, context(pts, TargetMode::targetImpedance));
    // In impedance mode, longCheap's 0.1 beats shortDear's 0.8.
    EXPECT_EQ(kept[0].values, longCheap.values);
    // Equal lumped costs: the shorter Smith path wins.
    const MatchCandidate a{{1e-12, 30e-9}, CC::seriesL, MT::l_sh_port, 0.4};
    const MatchCandidate b{{2e-12, 4e-9}, CC::seriesL, MT::l_sh_port, 0.4};
    const RankingContext ctx = context(pts, TargetMode::targetImpedance);
    // pathLength measures the Smith chart path each network takes from zDut; the expectation
    // follows whichever path is shorter rather than fixing one.
    const double pa = P::pathLength(ctx.zDut, a.values, a.cfg, a.topo, kW1G);
    const double pb = P::pathLength(ctx.zDut, b.values, b.cfg, b.topo, kW1G);
    kept = P::bestPerKey({a, b}, ctx);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].values, (pb < pa ? b : a).values);
}

TEST(MatchRanking, EffectiveQ) {
    // The tiny capacitor adds nothing, so the l_sh_dut network reports the inductor's Q of 12.
    EXPECT_NEAR(P::effectiveQ({lForQ(12), 1e-15}, CC::seriesL, MT::l_sh_dut, 1.0), 12.0, 1e-9);
    // A shunt capacitor's Q against 50 ohm is w C 50, so C = Q / (w 50); alongside the Q-12
    // inductor, the network reports 30, the larger.
    const double c = 30.0 / (kW1G * 50.0);  // capacitor of Q 30
    EXPECT_NEAR(P::effectiveQ({c, lForQ(12)}, CC::seriesL, MT::l_sh_port, 1.0), 30.0, 1e-9);
    // Line networks and empty value lists have Q 0.
    EXPECT_EQ(P::effectiveQ({0.01, 0.01}, CC::transmissionLine, MT::l_sh_port, 1.0), 0.0);
    EXPECT_EQ(P::effectiveQ({}, CC::seriesL, MT::l_sh_port, 1.0), 0.0);
}

TEST(MatchRanking, OutputNetworkChargedForHarmToTheInput) {
    // A matched 6 dB attenuator: the input sees a quarter of the reflection behind port 2.
    std::vector<TouchstonePoint> pad;
    for (int i = 0; i < 10; ++i) pad.emplace_back(1.0, SParamList{{0, 0}, {0.5, 0}, {0.5, 0}, {0, 0}});
    const double c = 1e-12;
    // z is 50 ohm in parallel with 1 pF, the load seen at port 2 through a shunt capacitor; the
    // input sees it scaled by S21 x S12 = 0.25.
    const std::complex<double> z = 1.0 / (1.0 / 50.0 + std::complex<double>(0, kW1G * c));
    const double g = 0.25 * std::abs((z - 50.0) / (z + 50.0));
    // Degradation sums the rise of the input reflection over the band points, so ten points of g
    // each give 10 g.
    EXPECT_NEAR(P::degradation(pad, CC::seriesL, 0, 2, 1, MT::l_sh_port, {c, 0.0}), 10 * g, 1e-9);
    // Zero values add nothing, and a one-port has no output to match, so it adds nothing either.
    EXPECT_NEAR(P::degradation(pad, CC::seriesL, 0, 2, 1, MT::l_sh_port, {0.0, 0.0}), 0.0, 1e-12);
    const std::vector<TouchstonePoint> onePort{TouchstonePoint(1.0, SParamList{{0.5, 0}})};
    EXPECT_EQ(P::degradation(onePort, CC::seriesL, 0, 1, 0, MT::l_sh_port, {c, 0.0}), 0.0);
    // A device whose input reflection a capacitor at port 2 lowers: nothing is added.
    std::vector<TouchstonePoint> poor{
        TouchstonePoint(1.0, SParamList{{0.3, 0.0}, {0.5, 0.0}, {0.5, 0.0}, {0.0, 0.0}})};
    std::complex<double> gl = (z - 50.0) / (z + 50.0);
    // This precondition makes sure the capacitor lowers |S11| below 0.3, so the case shows that an
    // improvement is not counted as negative harm.
    ASSERT_LT(std::abs(0.3 + 0.25 * gl), 0.3);
    EXPECT_NEAR(P::degradation(poor, CC::seriesL, 0, 2, 1, MT::l_sh_port, {c, 0.0}), 0.0, 1e-12);

    // Selection: the lower cost loses when it harms the input more than it gains.
    RankingContext ctx = context(pad, TargetMode::targetImpedance);
    ctx.portCount = 2;
    ctx.inputPort = 0;
    ctx.outputPort = 1;
    // The 5 pF at the pad's output reflects a quarter of its mismatch back to the input. That
    // outweighs harmful's 0.2 cost advantage over harmless, whose zero values cause no harm.
    const MatchCandidate harmful{{5e-12, 0.0}, CC::seriesL, MT::l_sh_port, 0.1};
    const MatchCandidate harmless{{0.0, 0.0}, CC::seriesL, MT::l_sh_dut, 0.3};
    EXPECT_EQ(P::selectOutput({harmful, harmless}, ctx).topo, MT::l_sh_dut);
    // Without the harm the cheaper network wins.
    const MatchCandidate cheapHarmless{{0.0, 0.0}, CC::seriesL, MT::l_sh_port, 0.1};
    EXPECT_EQ(P::selectOutput({harmless, cheapHarmless}, ctx).topo, MT::l_sh_port);
}

TEST(MatchRanking, OutputSelectionRules) {
    // A two-port without coupling: output networks never touch the input, so scores are costs.
    std::vector<TouchstonePoint> iso;
    for (int i = 0; i < 10; ++i) iso.emplace_back(1.0, SParamList{{0.2, 0}, {0, 0}, {0, 0}, {0.3, 0}});
    const MatchCandidate piLow{{1e-12, 2e-9, 1e-12}, CC::seriesL, MT::pi_type, 0.1};
    const MatchCandidate lPort{{1e-12, 2e-9}, CC::seriesL, MT::l_sh_port, 0.9};
    const MatchCandidate highQ{{lForQ(40), 1e-15}, CC::seriesL, MT::l_sh_dut, 1.00};
    const MatchCandidate lowQ{{1e-15, lForQ(10)}, CC::seriesC, MT::l_sh_dut, 1.03};
    const MatchCandidate pi03{{1e-12, 2e-9, 1e-12}, CC::seriesL, MT::pi_type, 0.3};
    const MatchCandidate lDut05{{2e-9, 1e-12}, CC::seriesL, MT::l_sh_dut, 0.5};
    // Unlike input selection, the Q-40 network at 1.00 stays ahead of Q 10 at 1.03, and the pi at
    // 0.3 still doubles to 0.6 and loses to 0.5.
    const Case cases[] = {
        {"fixed topology order beats cost", TargetMode::targetReturnLoss, 10, {piLow, lPort}, 1},
        {"no Q rule at output ports", TargetMode::targetImpedance, 10, {highQ, lowQ}, 0},
        {"Pi counts double", TargetMode::targetImpedance, 10, {pi03, lDut05}, 1},
    };
    for (const Case& c : cases) {
        // portCount 2 and output port 1 make port 2 the port being matched.
        RankingContext ctx = context(iso, c.mode);
        ctx.portCount = 2;
        ctx.outputPort = 1;
        const MatchCandidate got = P::selectOutput(c.candidates, ctx);
        EXPECT_EQ(got.topo, c.candidates[c.expected].topo) << c.what;
        EXPECT_EQ(got.values, c.candidates[c.expected].values) << c.what;
    }
}

}  // namespace test_match_ranking

/*
 * Drives `MatchingCalculator::calculateMatch` end to end on synthetic devices and checks the
 * result against independent recomputation. It covers request validation, a fixed one-port
 * L-section, automatic two-port matching, a given output network, downsampling, a randomized
 * property check over passive loads, a microstrip match and a series two-port device. Results are
 * rebuilt through `matchingNetworkAbcd` and turned back into impedance or S-parameters. A seeded
 * `MatchRandom` in each request makes every run repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "cascade_reference.h"
#include "match/matching_calculator.h"
#include "match/z2p_engine.h"
#include "match_probe.h"

using namespace korvex;

namespace {

using M = MatchingCalculator;

// Reflection coefficient against a 50 ohm reference.
Complex gammaOf(Complex z) {
    return (z - Complex(50)) / (z + Complex(50));
}

// One S-parameter per point, the same load at every listed GHz frequency.
std::vector<TouchstonePoint> onePort(Complex z, std::initializer_list<double> freqs) {
    std::vector<TouchstonePoint> pts;
    for (double f : freqs) pts.emplace_back(f, SParamList{gammaOf(z)});
    return pts;
}

// A transistor-like two-port: poor input and output match, gain forward, little reverse.
std::vector<TouchstonePoint> twoPort(int n, double f0, double f1) {
    // Frequencies are spread evenly from f0 to f1; the n == 1 branch avoids dividing by zero.
    // Phases drift linearly with t = f − 1, so the device is frequency dependent around 1 GHz.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i) {
        const double f = n == 1 ? f0 : f0 + (f1 - f0) * i / (n - 1);
        const double t = f - 1.0;
        pts.emplace_back(
            f, SParamList{Complex::fromPolar(0.6, -1.0 - 0.3 * t), Complex::fromPolar(2.0, 1.7 - 0.5 * t),
                          Complex::fromPolar(0.05, 0.7), Complex::fromPolar(0.5, -0.5 - 0.2 * t)});
    }
    return pts;
}

// A return-loss match at 1 GHz with inductors from 0.6 to 56 nH and capacitors from 0.2 to 56 pF.
// The property test repeats these bounds.
MatchRequest lcRequest(std::vector<TouchstonePoint> data) {
    MatchRequest r;
    r.dutData = std::move(data);
    r.tuneMode = TuneMode::targetZ;
    r.targetMode = TargetMode::targetReturnLoss;
    r.centerFreqGHz = 1.0;
    r.tuneFreqGHz = 1.0;
    r.minLnH = 0.6;
    r.maxLnH = 56.0;
    r.minCpF = 0.2;
    r.maxCpF = 56.0;
    return r;
}

// The input impedance of the result's network terminated in zl, formed as (A·zl + B) / (C·zl + D)
// from the network's ABCD matrix at fGHz.
Complex inputAfter(const MatchingResult& r, Complex zl, double fGHz) {
    std::vector<double> v{r.value1, r.value2};
    if (r.value3) v.push_back(*r.value3);
    const CMatrix m =
        matchingNetworkAbcd(r.config, r.topology, v, 0, 1, 50, 2 * std::numbers::pi * fGHz * 1e9);
    return (m.a * zl + m.b) / (m.c * zl + m.d);
}

}  // namespace

TEST(MatchDriver, EmptyDeviceGivesNothing) {
    // A request without device data yields an empty optional rather than an exception.
    EXPECT_FALSE(M::calculateMatch(MatchRequest{}).has_value());
}

TEST(MatchDriver, RefusesPortsTheDeviceLacks) {
    MatchRequest one = lcRequest(onePort({25, 0}, {1.0}));
    // A one-port device has only port 0. Output ports that are out of range, negative, equal to
    // the input or repeated also throw. So do an unknown component type and a point with fewer
    // S-parameters than the others.
    one.inputPort = 1;
    EXPECT_THROW(M::calculateMatch(one), Error);
    MatchRequest two = lcRequest(twoPort(3, 0.9, 1.1));
    two.outputPorts = {2};
    EXPECT_THROW(M::calculateMatch(two), Error);
    two.outputPorts = {-1};
    EXPECT_THROW(M::calculateMatch(two), Error);
    two.outputPorts = {0};  // the input port
    EXPECT_THROW(M::calculateMatch(two), Error);
    two.outputPorts = {1, 1};
    EXPECT_THROW(M::calculateMatch(two), Error);
    MatchRequest unknown = lcRequest(twoPort(3, 0.9, 1.1));
    unknown.componentType = "stripline";
    EXPECT_THROW(M::calculateMatch(unknown), Error);
    MatchRequest ragged = lcRequest(twoPort(3, 0.9, 1.1));
    ragged.dutData[1].sParams.resize(1);
    EXPECT_THROW(M::calculateMatch(ragged), Error);
}

TEST(MatchDriver, OnePortFixedNetwork) {
    MatchRandom rng(5);
    MatchRequest r = lcRequest(onePort({20, -15}, {0.95, 1.0, 1.05}));
    // With topology and configuration fixed, the result must have exactly two values and no output
    // network.
    r.autoTopo = false;
    r.autoCircuitCfg = false;
    r.forceInputTopo = MatchTopology::l_sh_port;
    r.inputConfig = CircuitConfig::seriesL;
    r.random = &rng;
    const auto res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->topology, MatchTopology::l_sh_port);
    EXPECT_EQ(res->config, CircuitConfig::seriesL);
    EXPECT_FALSE(res->value3.has_value());
    EXPECT_TRUE(res->outValues.empty());
    EXPECT_TRUE(res->outValueTexts.empty());
    EXPECT_TRUE(res->outConfigs.empty());
    EXPECT_TRUE(res->outTopologies.empty());
    EXPECT_TRUE(res->realPartNumbers.empty());
    EXPECT_EQ(res->modeText, "Mixed");
    // The flags mark which elements are inductors: the shunt capacitor first, then the series
    // inductor.
    EXPECT_EQ(res->componentTypes, (std::vector<bool>{false, true}));
    EXPECT_EQ(res->valueText,
              MatchingCalculatorProbe::valStr({res->value1, res->value2}, CircuitConfig::seriesL,
                                              MatchTopology::l_sh_port));
    ASSERT_EQ(res->simulatedData.size(), 3u);
    // Each simulated S11 must equal the reflection recomputed from the reported values at that
    // point's frequency, within 1e-9.
    for (const TouchstonePoint& p : res->simulatedData) {
        const Complex zin = inputAfter(*res, {20, -15}, p.freq);
        EXPECT_NEAR(p.sParams[0].re, gammaOf(zin).re, 1e-9);
        EXPECT_NEAR(p.sParams[0].im, gammaOf(zin).im, 1e-9);
    }
    // Point 1 is the 1 GHz centre.
    EXPECT_LE(res->simulatedData[1].sParams[0].abs(), 0.1);
}

TEST(MatchDriver, TwoPortAutoMatchCoversBothPorts) {
    MatchRandom rng(11);
    MatchRequest r = lcRequest(twoPort(41, 0.8, 1.2));
    r.tuneMode = TuneMode::minimizeLoss;
    // Loss-minimizing match over 40 MHz at the input and at output port 1.
    r.bandwidthMHz = 40.0;
    r.outputPorts = {1};
    r.outputFreqs = {1.0};
    r.outputBWs = {40.0};
    r.random = &rng;
    const auto res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    // Automatically chosen topologies are reported with texts that begin with "[Auto:".
    EXPECT_EQ(res->valueText.rfind("[Auto:", 0), 0u);
    ASSERT_EQ(res->outValueTexts.count(1), 1u);
    EXPECT_EQ(res->outValueTexts.at(1).rfind("[Auto:", 0), 0u);
    ASSERT_EQ(res->simulatedData.size(), 41u);
    // 0.8 + 0.4 × 20 / 40 = 1.0 GHz.
    const TouchstonePoint& mid = res->simulatedData[20];
    EXPECT_NEAR(mid.freq, 1.0, 1e-12);
    // Both ports end up far better matched than the bare device (|S11| 0.6, |S22| 0.5).
    EXPECT_LT(mid.sParams[0].abs(), 0.2);
    EXPECT_LT(mid.sParams[3].abs(), 0.2);
}

TEST(MatchDriver, GivenOutputNetworkForForcedThreeElementTopology) {
    MatchRandom rng(2);
    MatchRequest r = lcRequest(twoPort(5, 0.98, 1.02));
    r.outputPorts = {1};
    r.autoTopo = false;
    r.forceInputTopo = MatchTopology::l_sh_port;
    r.forceOutputTopos = {{1, MatchTopology::pi_type}};
    // With a seed given for a forced Pi output network, the reported output values equal the seed
    // exactly, in the seriesL configuration.
    r.outputSeeds = std::map<int, std::vector<double>>{{1, {1.1e-12, 2.2e-9, 3.3e-12}}};
    r.random = &rng;
    auto res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->outValues.at(1), (std::vector<double>{1.1e-12, 2.2e-9, 3.3e-12}));
    EXPECT_EQ(res->outTopologies.at(1), MatchTopology::pi_type);
    EXPECT_EQ(res->outConfigs.at(1), CircuitConfig::seriesL);
    // Forced to an L-section the given list is ignored.
    r.forceOutputTopos = {{1, MatchTopology::l_sh_port}};
    res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    // An L-section holds two values.
    EXPECT_EQ(res->outValues.at(1).size(), 2u);
    EXPECT_EQ(res->outTopologies.at(1), MatchTopology::l_sh_port);
}

TEST(MatchDriver, DownsamplingKeepsTheLastPoint) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 100; ++i) pts.emplace_back(1.0 + i * 0.001, SParamList{Complex()});
    // 100 points capped at 22 gives a stride of 5: indices 0, 5 … 95 make 20 points, and the last
    // point, 99, is appended, for 21 in all.
    const auto down = MatchingCalculatorProbe::downsample(pts, 22);
    ASSERT_EQ(down.size(), 21u);
    EXPECT_DOUBLE_EQ(down[1].freq, pts[5].freq);
    EXPECT_DOUBLE_EQ(down.back().freq, pts[99].freq);
    // A cap equal to the count keeps every point.
    EXPECT_EQ(MatchingCalculatorProbe::downsample(pts, 100).size(), 100u);
}

// Random passive loads whose textbook L-section fits the bounds are matched to 50 ohm at 1 GHz.
// The return-loss target is a soft penalty: a candidate passes the ranking's acceptance (cost 0.58
// for one band point) with |S11| up to 0.024 above the target, and an L-section that passes is
// preferred to a closer Pi or T. A -23 dB target (0.071) therefore guarantees |S11| <= 0.1; at
// -20 dB results of 0.106 occur, as the ranking rules intend.
TEST(MatchDriver, PropertyLumpedMatchReachesTheTarget) {
    std::mt19937 gen(1234);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int tried = 0;
    for (int i = 0; i < 400 && tried < 40; ++i) {
        // The square root makes the loads uniform over the disc of radius 0.9, not bunched at the
        // centre.
        const Complex gamma = Complex::fromPolar(0.9 * std::sqrt(u(gen)), 2 * std::numbers::pi * u(gen));
        const Complex z = M::sToZ(gamma);
        LCTuningRanges bounds;
        bounds.minSeL = bounds.minShL = 0.6;
        bounds.maxSeL = bounds.maxShL = 56.0;
        bounds.minSeC = bounds.minShC = 0.2;
        bounds.maxSeC = bounds.maxShC = 56.0;
        bool fits = false;
        // Only loads where at least one textbook L-section at 1 GHz fits the bounds are tried; the
        // rest are skipped.
        for (const LSectionCandidate& c : Z2PEngineProbe::lMatches(z, 1.0))
            fits |= Z2PEngineProbe::inRange(c, bounds);
        if (!fits) continue;
        ++tried;
        // Seeded by the loop index, so a failing load can be replayed.
        MatchRandom rng(static_cast<std::uint64_t>(i));
        MatchRequest r = lcRequest({TouchstonePoint(1.0, SParamList{gamma})});
        r.inputTargetRL = -23.0;
        r.random = &rng;
        const auto res = M::calculateMatch(r);
        ASSERT_TRUE(res.has_value());
        EXPECT_LE(res->simulatedData[0].sParams[0].abs(), 0.1) << "load " << z.re << " " << z.im;
        std::vector<double> v{res->value1, res->value2};
        if (res->value3) v.push_back(*res->value3);
        const std::vector<bool> inductor = M::getComponentTypes(res->config, res->topology);
        for (std::size_t k = 0; k < v.size(); ++k) {
            // Each value in nH or pF must sit on a 0.01 grid and inside the request's bounds.
            const double scaled = v[k] * (inductor[k] ? 1e9 : 1e12);
            EXPECT_NEAR(scaled * 100.0, std::round(scaled * 100.0), 1e-6);
            EXPECT_GE(scaled, inductor[k] ? 0.6 : 0.2);
            EXPECT_LE(scaled, 56.0);
        }
    }
    // Of at most 400 draws, at least 30 must have given a matchable load.
    EXPECT_GE(tried, 30);
}

TEST(MatchDriver, MicrostripOnePortMatchStaysWithinHalfAWavelength) {
    MatchRandom rng(9);
    MatchRequest r = lcRequest(onePort({22, 18}, {0.99, 1.0, 1.01}));
    // `"MLIN"` selects transmission-line elements; the 200 mm caps keep the lengths from being
    // limited below half a wavelength.
    r.componentType = "MLIN";
    r.tJunctionOverride = false;
    r.inputTargetRL = -23.0;
    r.maxTLmm = 200.0;
    r.maxStubmm = 200.0;
    r.random = &rng;
    const auto res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->config, CircuitConfig::transmissionLine);
    EXPECT_NE(res->valueText.find("mm"), std::string::npos);
    // Guided wavelength at 1 GHz from the request's substrate. Millimetres are converted to metres
    // and the conductivity is inverted, so the lengths below are compared in metres.
    const MsResult line = MicrostripPhysics::analyze(r.subEr, 1e9, r.subHmm / 1000, 1 / r.subCond,
                                                     r.subTmm / 1000, r.subTanD, r.lineWidthMm / 1000);
    std::vector<double> v{res->value1, res->value2};
    if (res->value3) v.push_back(*res->value3);
    for (double x : v) {
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, line.lambdaG / 2 + 1e-12);
    }
    // Point 1 is the 1 GHz centre.
    EXPECT_LE(res->simulatedData[1].sParams[0].abs(), 0.1);
}

// A series part between the ports has no impedance matrix; the networks the matcher picks, at both
// ports, are simulated on it like the cascade they form.
TEST(MatchDriver, SeriesDeviceIsSimulatedAsTheCascadeOfItsNetworks) {
    using cascadetest::cd;
    std::vector<TouchstonePoint> data;
    // The device is a series impedance of 7 ohm plus 6 nH, converted to S-parameters and stored.
    auto deviceAt = [](double f) { return cascadetest::series(cd(7.0, cascadetest::omega(f) * 6e-9)); };
    for (const double f : {0.9, 0.95, 1.0, 1.05, 1.1})
        data.emplace_back(f, cascadetest::stored(cascadetest::toS(deviceAt(f))));
    MatchRandom rng(11);
    MatchRequest r = lcRequest(data);
    r.outputPorts = {1};
    r.random = &rng;
    const auto res = M::calculateMatch(r);
    ASSERT_TRUE(res.has_value());
    ASSERT_EQ(res->simulatedData.size(), data.size());
    std::vector<double> in{res->value1, res->value2};
    if (res->value3) in.push_back(*res->value3);
    for (const TouchstonePoint& p : res->simulatedData) {
        const double w = cascadetest::omega(p.freq);
        // Copies the matcher's ABCD matrix into the reference helper's type, so the cascade is
        // multiplied independently.
        auto abcd = [&](CircuitConfig cfg, MatchTopology topo, const std::vector<double>& v) {
            const CMatrix m = matchingNetworkAbcd(cfg, topo, v, 0, 1, 50, w);
            return cascadetest::Abcd{{m.a.re, m.a.im}, {m.b.re, m.b.im}, {m.c.re, m.c.im}, {m.d.re, m.d.im}};
        };
        const cascadetest::Abcd nIn = abcd(res->config, res->topology, in);
        const cascadetest::Abcd nOut =
            abcd(res->outConfigs.at(1), res->outTopologies.at(1), res->outValues.at(1));
        // The output network seen from the device: turned round.
        const cascadetest::Abcd outTurned{nOut.d, nOut.b, nOut.c, nOut.a};
        // The reference is input network × device × turned output network. Its S-parameters must
        // match the simulated ones at every frequency within 1e-9.
        EXPECT_LT(cascadetest::maxDifference(p.sParams, cascadetest::toS(nIn * deviceAt(p.freq) * outTurned)),
                  1e-9)
            << "at " << p.freq << " GHz";
    }
}

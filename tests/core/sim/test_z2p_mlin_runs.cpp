#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "match/z2p_engine.h"
#include "match_probe.h"
#include "sim/z2p_mlin_runs.h"
#include "z2pe_test_device.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_z2p_mlin_runs {

namespace {

using R = Z2PMlinRuns;
constexpr double kC = 299792458.0;
constexpr double kPi = std::numbers::pi;

// |S11| and |S22| of the simulated circuit at 1 GHz.
std::pair<double, double> reflectionsAtTune(SimulatorModel& m) {
    for (const TouchstonePoint& p : m._runSimulation().points)
        if (std::abs(p.freq - 1.0) < 1e-9) return {p.sParams[0].abs(), p.sParams[3].abs()};
    return {1.0, 1.0};
}

std::vector<BlockType> kinds(const std::vector<CircuitBlock>& blocks) {
    std::vector<BlockType> k;
    for (const CircuitBlock& b : blocks) k.push_back(b.type);
    return k;
}

constexpr BlockType kLine = BlockType::seriesLine;
constexpr BlockType kStub = BlockType::shuntStubOpen;

}  // namespace

TEST(Z2PMlinQuantize, RoundsToTenthDegreesAndMergesEqualPairs) {
    const double lambda = kC / 1e9;  // eeff 1 at 1 GHz
    auto len = [&](double deg) { return deg / 360.0 * lambda; };
    const std::vector<SingleStubSolution> sols{
        {len(5.26), len(40.04), 0.01},
        {len(5.27), len(39.96), 0.02},  // the same pair after rounding: dropped
        {len(90.0), len(0.02), 0.005},  // the stub rounds to 0 degrees and keeps its own length
    };
    const auto q = R::_quantizeMlinCands(sols, 1.0, 1.0);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_DOUBLE_EQ(q[0].tuneGammaMag, 0.005);  // sorted by reflection
    EXPECT_DOUBLE_EQ(q[0].stubTheta, 0.0);
    EXPECT_DOUBLE_EQ(q[0].stubLen_m, len(0.02));
    EXPECT_DOUBLE_EQ(q[1].seriesTheta, 5.3);
    EXPECT_DOUBLE_EQ(q[1].stubTheta, 40.0);
    EXPECT_NEAR(q[1].seriesLen_m, len(5.3), 1e-15);
    EXPECT_DOUBLE_EQ(q[1].tuneGammaMag, 0.01);
}

TEST(Z2PMlinBlocks, IdealAndPhysicalFields) {
    const double lambda = kC / 1e9 / 2.0;  // eeff 4
    struct Case {
        double deg;
        double theta;
    } cases[] = {{5.26, 5.3}, {5.24, 5.2}, {0.0, 0.0}};
    for (const Case& c : cases) {
        const double l = c.deg / 360.0 * lambda;
        const CircuitBlock line = R::_makeSeriesMLBlockFromPhysical(false, 4.0, 1.0, l, 0.0011, 48.5);
        EXPECT_EQ(line.type, BlockType::seriesLine);
        EXPECT_DOUBLE_EQ(line.value, 48.5);
        EXPECT_DOUBLE_EQ(line.value2, c.theta) << c.deg;
        EXPECT_DOUBLE_EQ(line.designFreq, 1.0);
        EXPECT_FALSE(line.isReal);
    }
    const CircuitBlock over =
        R::_makeOpenStubBlockFromPhysical(false, false, 4.0, 1.0, 0.01, 0.0011, 48.5, 12.3);
    EXPECT_DOUBLE_EQ(over.value2, 12.3);
    EXPECT_FALSE(over.hasTJunction);

    const CircuitBlock stub = R::_makeOpenStubBlockFromPhysical(true, true, 4.0, 2.0, 0.0123, 0.0011, 48.5);
    EXPECT_EQ(stub.type, BlockType::shuntStubOpen);
    EXPECT_TRUE(stub.isReal);
    EXPECT_TRUE(stub.hasTJunction);
    EXPECT_DOUBLE_EQ(stub.value, 0.0011);
    EXPECT_DOUBLE_EQ(stub.value2, 0.0123);
    EXPECT_DOUBLE_EQ(stub.designFreq, 2.0);
    // Ids come from the block counter, so two blocks made at once never share one.
    const CircuitBlock a = R::_makeSeriesMLBlockFromPhysical(true, 4.0, 1.0, 0.01, 0.001, 50);
    const CircuitBlock b = R::_makeSeriesMLBlockFromPhysical(true, 4.0, 1.0, 0.01, 0.001, 50);
    EXPECT_EQ(a.id.rfind("blk_", 0), 0u);
    EXPECT_NE(a.id, b.id);
}

TEST(Z2PMlinWorstCase, MatchesAnIndependentLineAndStubCascade) {
    // 100 ohm behind a 50-ohm line in air and an open stub at the port side, computed here from the
    // textbook line formulas. The scoring embeds with the ideal matcher's line formulas, which take
    // the speed of light as 3e8 m/s.
    const Complex zl(100.0, 0.0);
    const double lambda0 = kC / 1e9;
    const double ls = std::atan(std::sqrt(2.0)) / (2 * kPi) * lambda0;
    const double lt = 0.402 * lambda0;
    MlinLineTable table;
    for (double f : {0.8, 1.0, 1.25}) table[f] = MsResult{50.0, 1.0, 0.0, kC / (f * 1e9)};
    auto expected = [&](double f) {
        const double beta = 2 * kPi * f * 1e9 / 3.0e8;
        const Complex j(0.0, 1.0);
        const double t = std::tan(beta * ls);
        const Complex zin =
            Complex(50.0) * (zl + j * Complex(50.0 * t)) / (Complex(50.0) + j * zl * Complex(t));
        const Complex y = zin.inverse() + Complex(0.0, std::tan(beta * lt) / 50.0);
        return reflectionAgainst50(y.inverse()).abs();
    };
    for (double f : {0.8, 1.0, 1.25}) {
        const std::vector<double> grid{f};
        for (int port : {0, 1})
            EXPECT_NEAR(
                R::_worstCaseGammaMagForPort(grid, false, table, port, zl, ls, lt, 3.48, 0.0005, 0.0011),
                expected(f), 1e-6)
                << f << " port " << port;
    }
    EXPECT_LT(expected(1.0), 0.01);
    EXPECT_NEAR(
        R::_worstCaseGammaMagForPort({0.8, 1.0, 1.25}, false, table, 0, zl, ls, lt, 3.48, 0.0005, 0.0011),
        std::max(expected(0.8), expected(1.25)), 1e-6);
    EXPECT_THROW(R::_worstCaseGammaMagForPort({1.0}, false, table, 2, zl, ls, lt, 3.48, 0.0005, 0.0011),
                 Error);
}

TEST(Z2PMlinChoice, ShortestWithinLimitElseBestOfTheFirstSixty) {
    const double lambda0 = kC / 1e9;
    MlinLineTable table{{1.0, MsResult{50.0, 1.0, 0.0, lambda0}}};
    const std::vector<double> grid{1.0};
    const double beta0 = 2 * kPi / lambda0;
    const Complex z(100.0, 0.0);
    auto choose = [&](const std::vector<SingleStubSolution>& c, double limit) {
        return R::_chooseCandidate(c, limit, grid, false, table, 0, z, beta0, 3.48, 0.0005, 0.0011);
    };
    // Within the limit the shortest total length wins over the lowest reflection.
    EXPECT_EQ(choose({{0.05, 0.05, 0.001}, {0.02, 0.01, 0.09}, {0.01, 0.01, 0.5}}, 0.1), 1u);

    // None within the limit: scored over the grid, and only the first 60 take part.
    const auto exact = Z2PEngineProbe::stubs(z, 1.0, 1.0, 0.3, 0.3, 0.0, 0.0, 50.0).front();
    const SingleStubSolution perfect{exact.seriesLen_m, exact.stubLen_m, 0.5};
    for (std::size_t at : {std::size_t{0}, std::size_t{59}, std::size_t{60}}) {
        std::vector<SingleStubSolution> c(61, SingleStubSolution{0.0, 0.0, 0.6});
        c[at] = perfect;
        const std::size_t chosen = choose(c, 0.1);
        if (at < 60)
            EXPECT_EQ(chosen, at);
        else
            EXPECT_LT(chosen, 60u);
    }
}

TEST(Z2PMlinAutoRun, PlacesStubAndLineOnBothSidesAndMatches) {
    SimulatorModel m = z2peSimulator({20, -15}, {120, 40});
    int sims = 0;
    m.onSimulated = [&](const SimulationOutput&) { ++sims; };
    std::vector<std::pair<std::string, double>> steps;
    ASSERT_TRUE(
        R::runZ2PStyleAutoMatching(m, [&](const std::string& t, double v) { steps.emplace_back(t, v); }));
    const std::vector<std::pair<std::string, double>> want{{"Preparing frequency grid...", 0.1},
                                                           {"Smith match: input port (Zsource)...", 0.25},
                                                           {"Smith match: output port (Zload)...", 0.65},
                                                           {"Done.", 1.0}};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(sims, 4);
    // Input chain from the port: stub, line; output branch from the device: line, stub.
    EXPECT_EQ(kinds(m.inputBlocks), (std::vector{kStub, kLine}));
    EXPECT_EQ(kinds(m.outputBranches.at(2)), (std::vector{kLine, kStub}));
    for (const auto* chain : {&m.inputBlocks, &m.outputBranches.at(2)})
        for (const CircuitBlock& b : *chain) {
            EXPECT_FALSE(b.isReal);
            EXPECT_NEAR(b.value2 * 10.0, std::round(b.value2 * 10.0), 1e-9);  // whole tenths of a degree
            EXPECT_DOUBLE_EQ(b.designFreq, 1.0);
        }
    const auto [s11, s22] = reflectionsAtTune(m);
    EXPECT_LT(s11, 0.05);
    EXPECT_LT(s22, 0.05);
}

TEST(Z2PMlinAutoRun, OutputWithoutSolutionKeepsTheInputBlocks) {
    // The source's stub (about 23 mm) lies in the narrow stub range, the 100-ohm load's (about 18 mm
    // plus multiples of half a wave) does not.
    SimulatorModel m = z2peSimulator({20, -15}, {100, 0});
    m.minStub = 21.5;
    m.maxStub = 24.5;
    std::vector<double> steps;
    EXPECT_FALSE(R::runZ2PStyleAutoMatching(m, [&](const std::string&, double v) { steps.push_back(v); }));
    EXPECT_EQ(steps.back(), 0.65);
    EXPECT_EQ(kinds(m.inputBlocks), (std::vector{kStub, kLine}));
    EXPECT_TRUE(m.outputBranches[2].empty());
}

TEST(Z2PMlinRuns, RefuseOtherDevicesAndUnaddressablePorts) {
    for (bool manual : {false, true}) {
        SimulatorModel measured = z2peSimulator({20, 0}, {20, 0}, "meas.s2p");
        int reports = 0;
        auto count = [&](const std::string&, double) { ++reports; };
        EXPECT_FALSE(manual ? R::runZ2PStyleManualMatching(measured, MatchTopology::l_sh_port, {}, count)
                            : R::runZ2PStyleAutoMatching(measured, count));
        EXPECT_EQ(reports, 0);

        // A stale output port from a larger device is refused before anything is inserted.
        SimulatorModel stale = z2peSimulator({20, 0}, {20, 0});
        stale.activeOutputPort = 3;
        std::string log;
        stale.debugLog = [&](const std::string& line) { log = line; };
        EXPECT_FALSE(manual ? R::runZ2PStyleManualMatching(stale, MatchTopology::l_sh_port, {}, count)
                            : R::runZ2PStyleAutoMatching(stale, count));
        EXPECT_NE(log.find(manual ? "runZ2PStyleManualMatching" : "runZ2PStyleAutoMatching"),
                  std::string::npos);
        EXPECT_TRUE(stale.inputBlocks.empty());
    }
}

TEST(Z2PMlinManualRun, LaysOutEachTopology) {
    const struct Case {
        MatchTopology topo;
        std::vector<BlockType> input;   // from the input port
        std::vector<BlockType> output;  // from the device
    } cases[] = {
        {MatchTopology::l_sh_dut, {kLine, kStub}, {kStub, kLine}},
        {MatchTopology::l_sh_port, {kStub, kLine}, {kLine, kStub}},
        {MatchTopology::pi_type, {kStub, kLine, kStub}, {kStub, kLine, kStub}},
        {MatchTopology::double_stub, {kStub, kLine, kStub}, {kStub, kLine, kStub}},
        {MatchTopology::t_type, {kLine, kStub, kLine}, {kLine, kStub, kLine}},
    };
    for (const Case& c : cases) {
        SimulatorModel m = z2peSimulator({20, -15}, {120, 40});
        std::vector<double> steps;
        ASSERT_TRUE(R::runZ2PStyleManualMatching(m, c.topo, {{1, c.topo}},
                                                 [&](const std::string&, double v) { steps.push_back(v); }));
        EXPECT_EQ(steps, (std::vector{0.1, 0.25, 0.55, 0.85, 1.0}));
        EXPECT_EQ(kinds(m.inputBlocks), c.input);
        EXPECT_EQ(kinds(m.outputBranches.at(2)), c.output);
        if (c.topo == MatchTopology::t_type) {
            EXPECT_DOUBLE_EQ(m.inputBlocks.front().value2, 0.0);  // the extra line of minimum length
            EXPECT_DOUBLE_EQ(m.outputBranches.at(2).back().value2, 0.0);
        }
        if (c.topo == MatchTopology::l_sh_port) {
            const auto [s11, s22] = reflectionsAtTune(m);
            EXPECT_LT(s11, 0.05);
            EXPECT_LT(s22, 0.05);
        }
    }
    // No output entry: the output side takes the shunt-at-device layout.
    SimulatorModel m = z2peSimulator({20, -15}, {120, 40});
    ASSERT_TRUE(R::runZ2PStyleManualMatching(m, MatchTopology::l_sh_port, {}, {}));
    EXPECT_EQ(kinds(m.inputBlocks), (std::vector{kStub, kLine}));
    EXPECT_EQ(kinds(m.outputBranches.at(2)), (std::vector{kStub, kLine}));
}

TEST(Z2PMlinManualRun, NoSolutionLeavesTheCircuitAsItWas) {
    SimulatorModel m = z2peSimulator({20, -15}, {100, 0});
    m.minStub = 21.5;
    m.maxStub = 24.5;
    m.inputBlocks.push_back(CircuitBlock{.type = BlockType::seriesL, .value = 1e-9});
    EXPECT_FALSE(R::runZ2PStyleManualMatching(m, MatchTopology::l_sh_port, {}, {}));
    EXPECT_EQ(kinds(m.inputBlocks), (std::vector{BlockType::seriesL}));
    EXPECT_TRUE(m.outputBranches[2].empty());
}

}  // namespace test_z2p_mlin_runs

/*
 * Runs LC auto-matching from 10 ohms to 50 at 1 GHz on the shared test device. It checks the
 * progress values, the number of simulations and a shunt-then-series section on each side. It also
 * checks the refusals: a measured device and a 50-ohm source are rejected without adding blocks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/z2p_runs.h"
#include "z2pe_test_device.h"

using namespace korvex;

namespace {

// Returns the |S11| of the point within 1e-9 GHz of f, or full reflection when no point matches,
// so a missing point fails the check below it.
double s11At(const std::vector<TouchstonePoint>& pts, double f) {
    for (const auto& p : pts)
        if (std::abs(p.freq - f) < 1e-9) return p.sParams[0].abs();
    return 1.0;
}

}  // namespace

TEST(Z2PLCRun, TenOhmsToFiftyAtOneGigahertz) {
    SimulatorModel m = z2peSimulator(Complex(10, 0), Complex(10, 0));
    int sims = 0;
    m.onSimulated = [&](const SimulationOutput&) { ++sims; };
    std::vector<double> steps;
    ASSERT_TRUE(
        Z2PRuns::runZ2PLCStyleAutoMatching(m, [&](const std::string&, double v) { steps.push_back(v); }));
    EXPECT_EQ(steps, (std::vector<double>{0.1, 0.25, 0.6, 0.85, 1.0}));
    EXPECT_EQ(sims, 4);
    ASSERT_EQ(m.inputBlocks.size(), 2u);
    ASSERT_EQ(m.outputBranches.at(2).size(), 2u);
    // Shunt on the 50-ohm side, series on the 10-ohm side: the textbook section.
    EXPECT_TRUE(m.inputBlocks[0].isShunt());
    EXPECT_TRUE(m.inputBlocks[1].isSeries());
    EXPECT_TRUE(m.outputBranches.at(2)[0].isSeries());  // next to the device
    EXPECT_TRUE(m.outputBranches.at(2)[1].isShunt());
    const double w = 2 * M_PI * 1e9;
    const CircuitBlock& se = m.inputBlocks[1];
    // An inductor's reactance is wL and a capacitor's is 1/(wC). Either kind must give 20 ohms,
    // which is sqrt(10 * (50 - 10)).
    const double x = se.type == BlockType::seriesL ? w * se.value : 1 / (w * se.value);
    EXPECT_NEAR(x, 20.0, 0.2);  // |X| = sqrt(10 * 40)
    const auto pts = m._runSimulation().points;
    EXPECT_LT(s11At(pts, 1.0), 0.02);
    EXPECT_EQ(m.inputBlocks[0].id.rfind("blk_", 0), 0u);
}

TEST(Z2PLCRun, RefusalsLeaveTheCircuit) {
    SimulatorModel measured = z2peSimulator(Complex(10, 0), Complex(10, 0), "meas.s2p");
    int reports = 0;
    EXPECT_FALSE(
        Z2PRuns::runZ2PLCStyleAutoMatching(measured, [&](const std::string&, double) { ++reports; }));
    // The measured device is refused before the first progress report.
    EXPECT_EQ(reports, 0);
    SimulatorModel matched = z2peSimulator(Complex(50, 0), Complex(10, 0));
    std::vector<double> steps;
    EXPECT_FALSE(Z2PRuns::runZ2PLCStyleAutoMatching(
        matched, [&](const std::string&, double v) { steps.push_back(v); }));
    // The run stops after the input-port step at 0.25 and adds no input blocks.
    EXPECT_EQ(steps.back(), 0.25);
    EXPECT_TRUE(matched.inputBlocks.empty());
}

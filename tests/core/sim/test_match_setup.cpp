/*
 * Exercises the match set-up dialog's working state. MatchSetupWorking::open builds it from a
 * model, a chart port count and tune markers, and returns nothing when it has neither a device nor
 * a chart. Edits and ticks then change the state, and apply either writes all of it back into the
 * model or refuses all of it. The tests show that output ticks never hold the input port or a
 * repeat, and that a bad target text stops apply before the model changes. They also show that the
 * circuit families on offer follow the model's element kind.
 */
#include <gtest/gtest.h>

#include "sim/match_setup.h"

using namespace korvex;

namespace {

// One point with nine S-parameters makes a three-port device, so indices 0 to 2 exist as ports.
SimulatorModel threePort() {
    SimulatorModel m;
    std::vector<TouchstonePoint> pts{TouchstonePoint(1.0, SParamList(9, Complex(0.1)))};
    m.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = makeRFFile("d.s3p", pts)};
    return m;
}

}  // namespace

TEST(MatchSetup, OpensFromModelAndMarkers) {
    SimulatorModel none;
    // With no device and no chart port count there is nothing to open; a chart count of 2 is
    // enough on its own.
    EXPECT_FALSE(MatchSetupWorking::open(none, 0, {}, {}));
    const auto fromChart = MatchSetupWorking::open(none, 2, {}, {});
    ASSERT_TRUE(fromChart);
    EXPECT_EQ(fromChart->portCount, 2);

    SimulatorModel m = threePort();
    // The markers name ports 3, 1 and 3. Port 1 is the input, so only index 2 is left, and it is
    // ticked once.
    const auto w = MatchSetupWorking::open(m, 0, {{0, 3}, {1, 1}, {2, 3}}, {{0, 0.1}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ticked, std::vector<int>{2});  // the input port and repeats are left out
    EXPECT_EQ(w->inRealText, "50.0");
    EXPECT_EQ(w->rlTexts[1], "-20.0");
    EXPECT_EQ(w->outputTopos.size(), 3u);
    // The marker width of 0.1 shows for index 2 as 100 MHz. A width passed in, here 30, is shown
    // as given.
    EXPECT_DOUBLE_EQ(w->shownBandwidthMHz(2, {}), 100.0);
    EXPECT_DOUBLE_EQ(w->shownBandwidthMHz(1, {30}), 30.0);
}

TEST(MatchSetup, TickingInputPortAndApply) {
    SimulatorModel m = threePort();
    auto w = *MatchSetupWorking::open(m, 0, {{0, 3}}, {{0, 0.1}});
    // Ticks keep the order in which they arrive: 2 from the marker, then 1.
    w.toggleOutput(1, true);
    w.toggleOutput(0, true);  // the input port is never ticked
    w.toggleOutput(1, true);
    EXPECT_EQ(w.ticked, (std::vector<int>{2, 1}));
    // A ticked port that becomes the input is dropped from the ticks, and moving the input away
    // again does not bring it back.
    w.chooseInputPort(2);
    EXPECT_EQ(w.ticked, std::vector<int>{1});
    w.chooseInputPort(0);
    EXPECT_EQ(w.ticked, std::vector<int>{1});  // not ticked again
    w.toggleOutput(2, true);
    w.reTexts[0] = " 75 ";  // an unticked port's edit is still stored
    // Apply writes the ticks in their order, the trimmed 75 for port 0, and one width per ticked
    // port: 50 for port 1, which has no marker, and 100 from the marker on index 2.
    ASSERT_TRUE(w.apply(m));
    EXPECT_EQ(m.selectedMatchOutputPorts, (std::vector<int>{1, 2}));
    EXPECT_EQ(m.dutBlock->snpPortOut, 2);
    EXPECT_EQ(m.activeOutputPort, 2);
    EXPECT_DOUBLE_EQ(m.outZRealMap.at(0), 75.0);
    EXPECT_EQ(m.targetBWs, (std::vector<double>{50.0, 100.0}));
}

TEST(MatchSetup, BadTargetsRefuseTheWholeApply) {
    struct Case {
        // A pointer to member lets one loop spoil a different text field in each case.
        std::string MatchSetupWorking::*field;
        std::string text;
    } cases[] = {{&MatchSetupWorking::inRealText, "abc"},
                 {&MatchSetupWorking::inRLText, ""},
                 {&MatchSetupWorking::inRLText, "5"}};
    for (const Case& c : cases) {
        SimulatorModel m = threePort();
        auto w = *MatchSetupWorking::open(m, 0, {}, {});
        w.*c.field = c.text;
        w.targetMode = TargetMode::targetImpedance;
        // In impedance mode, a real part that is not a number, an empty return loss and a positive
        // 5 are all refused.
        EXPECT_TRUE(w.invalidTarget()) << c.text;
        EXPECT_FALSE(w.apply(m)) << c.text;
        // A refused apply leaves even the target mode at the model's return-loss value.
        EXPECT_EQ(m.targetMode, TargetMode::targetReturnLoss);
    }
    SimulatorModel m = threePort();
    auto w = *MatchSetupWorking::open(m, 0, {}, {});
    // A bad per-port return-loss text refuses apply in the default mode too.
    w.rlTexts[2] = "x";
    EXPECT_FALSE(w.apply(m));
}

TEST(MatchSetup, FamiliesFollowTheElementKind) {
    SimulatorModel m = threePort();
    // The MLIN element kind narrows the families to transmission lines, and the stored series-L
    // input choice is replaced by it.
    m.matchComponentType = "MLIN";
    m.inputCircuitCfg = CircuitConfig::seriesL;
    const auto w = *MatchSetupWorking::open(m, 0, {}, {});
    EXPECT_EQ(w.offeredFamilies(), std::vector<CircuitConfig>{CircuitConfig::transmissionLine});
    EXPECT_EQ(w.inputCfg, CircuitConfig::transmissionLine);
    EXPECT_EQ(MatchSetupWorking::offeredTopologies(CircuitConfig::transmissionLine).back(),
              MatchTopology::double_stub);
    EXPECT_EQ(MatchSetupWorking::offeredTopologies(CircuitConfig::seriesC).size(), 4u);
}

TEST(MatchSetup, NumberTexts) {
    // Whole numbers keep one decimal place. readNumber trims spaces, takes exponents, and refuses
    // trailing text or an empty string.
    EXPECT_EQ(shortestNumberText(50), "50.0");
    EXPECT_EQ(shortestNumberText(0.6), "0.6");
    EXPECT_EQ(shortestNumberText(-20), "-20.0");
    EXPECT_EQ(readNumber(" 2e1 "), 20.0);
    EXPECT_FALSE(readNumber("1x"));
    EXPECT_FALSE(readNumber(""));
}

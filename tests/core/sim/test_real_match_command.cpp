/*
 * Tests the step from an ideal match to a real one. prepareRealMatch checks the model's device and
 * stored ideal result and builds a plan that holds the search band, the return-loss target and the
 * request. buildRealMatchBand chooses that band from the tune markers, a stored band and the
 * set-up widths. _applyMatchResultToCircuit and applyRealMatchResult then write library parts or
 * physical lines back into the circuit, each as a single undo entry. For closed-form Z2P_E
 * matches, prepareRealMatch first reads the result back from the circuit blocks into
 * lastMatchResult.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/library_lookup.h"
#include "part_library_fixture.h"
#include "sim/real_match_command.h"

using namespace korvex;

namespace {

// Three points at 0.9, 1.0 and 1.1 GHz, each with ports squared equal S-parameters, so the
// device's data spans 0.9 to 1.1 GHz.
RFFilePtr device(int ports, const std::string& name = "dev.s2p") {
    std::vector<TouchstonePoint> pts;
    for (double f : {0.9, 1.0, 1.1}) pts.emplace_back(f, SParamList(ports * ports, Complex(0.3, 0.1)));
    return makeRFFile(name, std::move(pts));
}

// An output port with three values gets a Pi topology and any other count an L; every port gets
// the series-L family. The remaining arguments fill the result's fixed input fields.
MatchingResult result(std::map<int, std::vector<double>> out = {}, std::string valueText = "ideal") {
    std::map<int, MatchTopology> topos;
    std::map<int, CircuitConfig> cfgs;
    for (const auto& [p, v] : out) {
        topos[p] = v.size() == 3 ? MatchTopology::pi_type : MatchTopology::l_sh_dut;
        cfgs[p] = CircuitConfig::seriesL;
    }
    return MatchingResult(CircuitConfig::seriesL, MatchTopology::l_sh_dut, cfgs, topos, {true, false}, 3e-9,
                          1e-12, std::nullopt, std::move(valueText), {}, {}, std::move(out), "ideal");
}

// in and out are the device's 1-based ports: a device with in = 2 gives the request an input of 1.
SimulatorModel modelWith(const RFFilePtr& file, int in = 1, int out = 2) {
    SimulatorModel m;
    m.dutBlock = CircuitBlock{
        .id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = file, .snpPortIn = in, .snpPortOut = out};
    return m;
}

// Block values in chain order, for checking the order in which branches are rebuilt.
std::vector<double> values(const std::vector<CircuitBlock>& chain) {
    std::vector<double> v;
    for (const auto& b : chain) v.push_back(b.value);
    return v;
}

}  // namespace

TEST(RealMatchCommand, SearchBandFromTheTuneMarkers) {
    struct Case {
        const char* what;
        TuneMarkers markers;
        bool hasChart;
        std::map<int, std::vector<double>> out;
        std::vector<double> targetBWs;
        std::optional<double> lastCentre, lastBw;
        std::vector<int> ports;
        std::vector<double> portCentres;
        double centre, bw;
    };
    // Markers are given as frequencies in GHz, widths in GHz by marker, and ports by marker. In
    // the second case, marker 1 sits at 2.0 GHz on port 2, the device's output, and its 0.1 GHz
    // width becomes 100 MHz. In the last case, the only marker is on input port 1, so the output
    // port falls back to the first frequency.
    const Case cases[] = {
        {"no markers, no last band", {}, false, {}, {}, {}, {}, {1}, {1.0}, 1.0, 50.0},
        {"the output port's marker",
         {{1.5, 2.0}, {{1, 0.1}}, {{1, 2}}},
         true,
         {{1, {1e-9, 1e-12}}},
         {},
         {},
         {},
         {1},
         {2.0},
         2.0,
         100.0},
        {"a stored band replaces the search band, not the port centre",
         {{1.5, 2.0}, {{1, 0.1}}, {{1, 2}}},
         true,
         {{1, {1e-9, 1e-12}}},
         {},
         1.8,
         70.0,
         {1},
         {2.0},
         1.8,
         70.0},
        {"a marker without its own width takes the set-up's",
         {{2.0}, {}, {{0, 2}}},
         true,
         {{1, {1e-9, 1e-12}}},
         {80.0},
         {},
         {},
         {1},
         {2.0},
         2.0,
         80.0},
        {"no marker for the port: the first marker's frequency and 50 MHz",
         {{2.4}, {}, {{0, 1}}},
         true,
         {{1, {1e-9, 1e-12}}},
         {},
         {},
         {},
         {1},
         {2.4},
         2.4,
         50.0},
    };
    for (const Case& c : cases) {
        // Every case uses the default output port 2, which the band reports as index 1.
        SimulatorModel m = modelWith(device(2));
        m.targetBWs = c.targetBWs;
        m.lastMatchCenterGHz = c.lastCentre;
        m.lastMatchBwMHz = c.lastBw;
        // Without a chart a null marker pointer is passed. The first case then shows the fallback
        // of 1.0 GHz and 50 MHz.
        const auto band =
            buildRealMatchBand(m, *m.dutBlock, result(c.out), c.hasChart ? &c.markers : nullptr);
        EXPECT_EQ(band.ports, c.ports) << c.what;
        EXPECT_EQ(band.portCentres, c.portCentres) << c.what;
        EXPECT_NEAR(band.centreGHz, c.centre, 1e-12) << c.what;
        EXPECT_NEAR(band.bandwidthMHz, c.bw, 1e-9) << c.what;
    }
}

// The parts are judged on the device's own points: the sweep's points of the band beyond them are
// named, as the Simulator names points beyond a band.
TEST(RealMatchCommand, BandPointsBeyondTheDataAreNamed) {
    SimulatorModel m = modelWith(device(2));
    m.startFreq = 0.8;
    m.endFreq = 1.2;
    m.numPoints = 41;
    m.lastMatchResult = result({{1, {1e-9, 1e-12}}});
    // A 0.06 GHz band around 1.083 GHz. With the 0.01 GHz step of the first sweep, it holds the
    // six points 1.06 to 1.11, and of these only 1.11 lies above the device's 1.1 GHz.
    const TuneMarkers beyond{{1.083}, {{0, 0.06}}, {{0, 2}}};
    // A sweep over the device's own band, or one short of the tuning band, counts the band alike.
    struct Sweep {
        double start, end;
        int points;
    };
    for (const Sweep& sweep : {Sweep{0.8, 1.2, 41}, Sweep{0.9, 1.1, 21}, Sweep{0.95, 1.05, 11}}) {
        SCOPED_TRACE(sweep.points);
        m.startFreq = sweep.start;
        m.endFreq = sweep.end;
        m.numPoints = sweep.points;
        // Each pass gets a fresh ideal result, so no sweep depends on what an earlier
        // prepareRealMatch left in the model.
        m.lastMatchResult = result({{1, {1e-9, 1e-12}}});
        const auto s = prepareRealMatch(m, &beyond);
        ASSERT_TRUE(s.plan);
        EXPECT_EQ(
            s.plan->beyondData,
            "1 of 6 tuning band points lie beyond the band of dev.s2p (0.9 to 1.1 GHz) and were left out "
            "of the parts search (1 above)");
    }
    const TuneMarkers inside{{1.0}, {{0, 0.06}}, {{0, 2}}};
    m.lastMatchResult = result({{1, {1e-9, 1e-12}}});
    // With a marker at 1.0 GHz the whole band lies inside the device's data, so the text stays
    // empty.
    EXPECT_EQ(prepareRealMatch(m, &inside).plan->beyondData, "");
}

TEST(RealMatchCommand, StartGuardsTargetAndInputPort) {
    {
        SimulatorModel m = modelWith(device(3));
        m.lastMatchResult = result();
        // A three-port device is refused with a message, and no plan is made.
        EXPECT_EQ(prepareRealMatch(m, nullptr).message,
                  "Real auto matching is only available for 2-port or less (S1P, S2P).");
    }
    {
        SimulatorModel m;  // no device: silent
        const auto s = prepareRealMatch(m, nullptr);
        EXPECT_FALSE(s.message || s.plan);
        // A device without a stored ideal result is refused silently as well.
        SimulatorModel noResult = modelWith(device(2));
        const auto t = prepareRealMatch(noResult, nullptr);
        EXPECT_FALSE(t.message || t.plan);
    }
    struct Case {
        std::string type;
        TargetMode mode;
        std::string valueText;
        bool hasTarget;
    };
    // The target is kept for L/C in return-loss mode and for the Z2P_E L/C result under MLIN in
    // impedance mode. It is not kept in the other two cases.
    const Case cases[] = {
        {"L/C", TargetMode::targetReturnLoss, "ideal", true},
        {"L/C", TargetMode::targetImpedance, "ideal", false},
        {"MLIN", TargetMode::targetReturnLoss, "ideal", false},
        {"MLIN", TargetMode::targetImpedance, "Z2P_E L/C", true},
    };
    for (const Case& c : cases) {
        SimulatorModel m = modelWith(device(2), 2, 1);
        m.matchComponentType = c.type;
        m.targetMode = c.mode;
        // With -17 dB a kept target can be recognised; the value_or check also passes when no
        // target is kept.
        m.inputTargetRL = -17;
        m.lastMatchResult = result({{0, {2e-9, 1e-12}}}, c.valueText);
        const auto s = prepareRealMatch(m, nullptr);
        ASSERT_TRUE(s.plan);
        EXPECT_EQ(s.plan->targetRL.has_value(), c.hasTarget) << c.type << " " << c.valueText;
        EXPECT_EQ(s.plan->targetRL.value_or(-17), -17);
        EXPECT_EQ(s.plan->request.inputPort, 1) << "a device whose input is port 2";
        EXPECT_EQ(s.plan->request.outputPorts, std::vector<int>{0});
        // The request carries all three of the device's points.
        EXPECT_EQ(s.plan->request.dutData->size(), 3u);
    }
}

// The plan is made on the interface thread: the device's points are shared with its record, and
// the ideal result's simulated points, as long as the sweep, go only where they are handed on.
TEST(RealMatchCommand, ThePlanSharesTheDevicePointsAndCopiesNoUnusedSweep) {
    // The same ideal result is tried under both families, and only the line family keeps its
    // simulated points.
    for (const CircuitConfig config : {CircuitConfig::seriesL, CircuitConfig::transmissionLine}) {
        SimulatorModel m = modelWith(device(2));
        MatchingResult ideal = result({{1, {2e-9, 1e-12}}});
        ideal.config = config;
        ideal.simulatedData = m.dutBlock->s2pFile->s2pData;
        m.lastMatchResult = ideal;
        const auto s = prepareRealMatch(m, nullptr);
        ASSERT_TRUE(s.plan);
        // Equal addresses show that the request shares the device's point vector and does not copy
        // it.
        EXPECT_EQ(s.plan->request.dutData.get(), &m.dutBlock->s2pFile->s2pData);
        const MatchingResult& planned = *s.plan->request.idealResult;
        EXPECT_EQ(planned.simulatedData.size(), config == CircuitConfig::transmissionLine ? 3u : 0u);
        EXPECT_EQ(planned.valueText, ideal.valueText);
        EXPECT_EQ(planned.outValues, ideal.outValues);
        EXPECT_EQ(planned.componentTypes, ideal.componentTypes);
        EXPECT_EQ(planned.value1, ideal.value1);
    }
}

TEST(RealMatchCommand, ClosedFormZ2PEResultsAreReadBackFromTheCircuit) {
    // A device file named Z2P_E marks the closed-form case.
    const RFFilePtr z2pe = device(2, "Z2P_E");
    SimulatorModel m = modelWith(z2pe);
    m.matchComponentType = "L/C";
    m.z2peLcMatched = true;
    // shuntC followed by seriesL on the input reads back as the series-L family with the l_sh_port
    // topology.
    m.inputBlocks = {{.type = BlockType::shuntC, .value = 1e-12},
                     {.type = BlockType::seriesL, .value = 2e-9}};
    // The branch is listed from the device side: seriesC 3e-12, then shuntL 4e-9, which the result
    // holds reversed.
    m.outputBranches[2] = {{.type = BlockType::seriesC, .value = 3e-12},
                           {.type = BlockType::shuntL, .value = 4e-9}};
    const auto s = prepareRealMatch(m, nullptr);
    ASSERT_TRUE(s.plan);
    EXPECT_FALSE(m.z2peLcMatched);
    const MatchingResult& r = *m.lastMatchResult;
    EXPECT_EQ(r.valueText, "Z2P_E L/C");
    EXPECT_EQ(r.topology, MatchTopology::l_sh_port);
    EXPECT_EQ(r.config, CircuitConfig::seriesL);
    EXPECT_EQ(r.outTopologies.at(1), MatchTopology::l_sh_port);
    EXPECT_EQ(r.outConfigs.at(1), CircuitConfig::seriesC);
    EXPECT_EQ(r.outValues.at(1), (std::vector<double>{4e-9, 3e-12}));  // port side first
    EXPECT_EQ(r.componentTypes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(s.plan->targetRL.has_value());

    // Three blocks on the input cannot be read back: the message, and the flag is gone.
    m.z2peLcMatched = true;
    m.lastMatchResult.reset();
    m.inputBlocks.push_back({.type = BlockType::shuntC, .value = 1e-12});
    EXPECT_EQ(prepareRealMatch(m, nullptr).message, "Z2P_E L/C: Could not build result from blocks.");
    EXPECT_FALSE(m.z2peLcMatched);
    EXPECT_FALSE(m.lastMatchResult);

    SimulatorModel lines = modelWith(z2pe);
    lines.matchComponentType = "MLIN";
    lines.z2peMlinMatched = true;
    // An MLIN match whose circuit has no line blocks is refused with this message.
    EXPECT_EQ(prepareRealMatch(lines, nullptr).message, "Z2P_E MLIN: No T-Line blocks found.");
    lines.inputBlocks = {{.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30},
                         {.type = BlockType::seriesLine, .value = 50, .value2 = 45}};
    // The branch's lines are already physical. Their second values, 0.004 and 0.009, go into the
    // result unchanged, in reverse order.
    lines.outputBranches[2] = {
        {.type = BlockType::shuntStubOpen, .value = 0.001, .value2 = 0.004, .isReal = true},
        {.type = BlockType::seriesLine, .value = 0.001, .value2 = 0.009, .isReal = true}};
    const auto t = prepareRealMatch(lines, nullptr);
    ASSERT_TRUE(t.plan);
    EXPECT_FALSE(lines.z2peMlinMatched);
    const MatchingResult& ml = *lines.lastMatchResult;
    EXPECT_EQ(ml.config, CircuitConfig::transmissionLine);
    EXPECT_EQ(ml.topology, MatchTopology::l_sh_port);
    // The ideal 50-ohm stub with value 30 becomes value1 through the model's microstrip synthesis
    // at the tune frequency.
    EXPECT_NEAR(ml.value1, lines._synthesizeMicrostrip(50, 30, lines.tuneFreq).first, 1e-15);
    EXPECT_EQ(ml.outTopologies.at(1), MatchTopology::l_sh_dut);
    // The branch reads stub, line from the device; the result holds them port side first.
    EXPECT_EQ(ml.outValues.at(1), (std::vector<double>{0.009, 0.004}));
    // As in the earlier table, MLIN in the default return-loss mode keeps no target.
    EXPECT_FALSE(t.plan->targetRL.has_value());
}

class RealMatchApply : public ::testing::Test {
  protected:
    // The standard parts, with TL02N0 given no data file; lines the lookup reports land in log.
    parttest::PartLibrary lib{parttest::standardParts(), {"TL02N0"}};
    LibraryLookup lookup{lib.library};
    std::vector<std::string> log;
    PartDataByNumber partData() {
        return libraryPartData(lib.library, lookup, [this](const std::string& l) { log.push_back(l); });
    }
};

TEST_F(RealMatchApply, RebuildsTheCircuitWithPartsInBranchOrderAndOneUndo) {
    SimulatorModel m = modelWith(device(2));
    m.inputBlocks = {{.id = "old_in", .type = BlockType::seriesL, .value = 1e-9}};
    m.outputBranches[2] = {{.id = "old_out", .type = BlockType::shuntC, .value = 1e-12}};
    // A Pi network of three values on index 1 and an L of two values on the input.
    m.lastMatchResult = result({{1, {1e-12, 3.3e-9, 2.2e-12}}});
    // The depth is kept so the test can show that the whole rebuild adds exactly one undo entry.
    const std::size_t undoDepth = m.undoStack.size();

    MatchingResult real = *m.lastMatchResult;
    real.value1 = 3.6e-9;
    real.value2 = 2.0e-12;
    // Key 0 holds the input chain's part numbers and key 1 those of output index 1, each in the
    // result's order.
    real.realPartNumbers = {{0, {"TL03N6", "TC02P0"}}, {1, {"TC01P0", "TL03N3", "TC02P2"}}};
    _applyMatchResultToCircuit(m, real, partData());

    EXPECT_EQ(m.undoStack.size(), undoDepth + 1);
    EXPECT_TRUE(m.isRealMode);
    // Once applied, the ideal result is cleared so it cannot be applied twice.
    EXPECT_FALSE(m.lastMatchResult);
    ASSERT_EQ(m.inputBlocks.size(), 2u);
    EXPECT_EQ(m.inputBlocks[0].type, BlockType::seriesL);
    EXPECT_EQ(m.inputBlocks[0].value, 3.6e-9);
    ASSERT_TRUE(m.inputBlocks[0].s2pFile);
    // The inductor block gets the part's 30-point data file, while the value comes from the
    // result's value1.
    EXPECT_EQ(m.inputBlocks[0].s2pFile->s2pData.size(), 30u);
    EXPECT_TRUE(m.inputBlocks[1].isReal);
    // The Pi network is reversed into the branch (device side first), its part numbers with it.
    const auto& branch = m.outputBranches.at(2);
    ASSERT_EQ(branch.size(), 3u);
    EXPECT_EQ(values(branch), (std::vector<double>{2.2e-12, 3.3e-9, 1e-12}));
    ASSERT_TRUE(branch[0].s2pFile && branch[2].s2pFile);
    EXPECT_NE(branch[0].s2pFile->name.find("TC02P2"), std::string::npos);
    EXPECT_NE(branch[2].s2pFile->name.find("TC01P0"), std::string::npos);
    EXPECT_EQ(m.dutBlock->id, "DUT_SNP");
    EXPECT_EQ(m.activeOutputPort, 2);

    // One undo brings back both old chains at once.
    EXPECT_TRUE(m._undo());
    ASSERT_EQ(m.inputBlocks.size(), 1u);
    EXPECT_EQ(m.inputBlocks[0].id, "old_in");
    EXPECT_EQ(m.outputBranches.at(2)[0].id, "old_out");
}

TEST_F(RealMatchApply, UndoAndRedoBringTheModeAndTheMatchBackWithTheCircuit) {
    SimulatorModel m = modelWith(device(2));
    m.lastMatchResult = result({{1, {2e-9, 1e-12}}});
    // The stored band must come back on undo together with the ideal result.
    m.lastMatchCenterGHz = 1.0;
    m.lastMatchBwMHz = 50;
    MatchingResult real = *m.lastMatchResult;
    real.realPartNumbers = {{0, {"TL03N6", "TC02P0"}}, {1, {"TL03N3", "TC02P2"}}};
    _applyMatchResultToCircuit(m, real, partData());
    ASSERT_TRUE(m.isRealMode);
    ASSERT_FALSE(m.lastMatchResult);

    // The ideal circuit is back: the switch says Ideal and its match can be made real again.
    ASSERT_TRUE(m._undo());
    EXPECT_FALSE(m.isRealMode);
    ASSERT_TRUE(m.lastMatchResult);
    // Undo restores the ideal result's values, which apply had cleared.
    EXPECT_EQ(m.lastMatchResult->outValues, real.outValues);
    EXPECT_EQ(m.lastMatchCenterGHz, 1.0);
    EXPECT_EQ(m.lastMatchBwMHz, 50.0);

    ASSERT_TRUE(m._redo());
    EXPECT_TRUE(m.isRealMode);
    EXPECT_FALSE(m.lastMatchResult);
    EXPECT_TRUE(m.inputBlocks[0].isReal);
}

TEST_F(RealMatchApply, AOnePortDeviceKeepsItsOutputTileOnPort2) {
    // For a one-port device, in and out are both port 1.
    SimulatorModel m = modelWith(device(1, "ant.s1p"), 1, 1);
    m.activeOutputPort = 1;
    MatchingResult real = result();
    real.realPartNumbers = {{0, {"TL03N6", "TC02P0"}}};
    _applyMatchResultToCircuit(m, real, partData());
    ASSERT_EQ(m.inputBlocks.size(), 2u);
    const auto tiles = m._getDisplayBlocks();
    EXPECT_EQ(tiles.front().id, "INPUT_PORT_FIXED");
    // The output tile stays on port 2, and no branch is made for port 1.
    EXPECT_EQ(tiles.back().id, "P2_FIXED");
    EXPECT_FALSE(m.outputBranches.contains(1));
}

TEST_F(RealMatchApply, PortsAndMissingDataFollowTheDevice) {
    // A device whose input is port 2: the input chain's parts come from key 1, the branch of port 1
    // from key 0, and a part whose file is missing is real without data.
    SimulatorModel m = modelWith(device(2), 2, 1);
    MatchingResult real = result({{0, {2e-9, 1e-12}}});
    real.value1 = 3.6e-9;
    real.value2 = 2.0e-12;
    // Key 1 feeds the input chain here, because the input is port 2; key 0 feeds the branch of
    // port 1.
    real.realPartNumbers = {{1, {"TL03N6", "TC02P0"}}, {0, {"TL02N0", "TC01P0"}}};
    _applyMatchResultToCircuit(m, real, partData());
    EXPECT_EQ(m.inputPortIndex, 2);
    EXPECT_EQ(m.dutBlock->snpPortIn, 2);
    EXPECT_EQ(m.activeOutputPort, 1);
    ASSERT_TRUE(m.inputBlocks[0].s2pFile);
    EXPECT_NE(m.inputBlocks[0].s2pFile->name.find("TL03N6"), std::string::npos);
    const auto& branch = m.outputBranches.at(1);
    ASSERT_EQ(branch.size(), 2u);
    // The branch's values are reversed from the result's, so the capacitor comes first and gets
    // TC01P0.
    EXPECT_EQ(values(branch), (std::vector<double>{1e-12, 2e-9}));
    ASSERT_TRUE(branch[0].s2pFile);
    EXPECT_NE(branch[0].s2pFile->name.find("TC01P0"), std::string::npos);
    EXPECT_FALSE(branch[1].s2pFile) << "TL02N0 has no file";
    EXPECT_TRUE(branch[1].isReal);
    // The one log line comes from the missing TL02N0 file.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(RealMatchApply, OnlyIndexedPartNumbersReachAFile) {
    const PartDataByNumber data = partData();
    EXPECT_TRUE(data("TL03N6"));
    // Paths, file names, the empty string and other text reach no data; only indexed part numbers
    // do.
    for (const char* pn : {"../inductors/TL03N6", "TL03N6_series.s2p", "/etc/passwd", "", "0 Ohm"})
        EXPECT_FALSE(data(pn)) << pn;
}

// The ideal lines of a closed-form match become physical lines in place, each stub with its
// T-junction, one Undo taking them back; lines of a port the device lacks are made physical too.
TEST(RealMatchZ2PE, LinesMadePhysicalInPlaceWithAnUndoSnapshot) {
    SimulatorModel m = modelWith(device(2, "Z2P_E"));
    m.matchComponentType = "MLIN";
    m.z2peMlinMatched = true;
    m.inputBlocks = {{.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30},
                     {.type = BlockType::seriesLine, .value = 50, .value2 = 45}};
    m.outputBranches[2] = {{.type = BlockType::shuntStubOpen, .value = 50, .value2 = 20},
                           {.type = BlockType::seriesLine, .value = 50, .value2 = 60}};
    m.outputBranches[3] = {{.type = BlockType::seriesLine, .value = 50, .value2 = 10}};
    MatchingResult last = result();
    m.lastMatchResult = last;
    // Lines of no purpose would be refused against the device alone; a 0 dB target takes any.
    m.inputTargetRL = 0.0;
    const std::size_t undoDepth = m.undoStack.size();

    // Empty part data and a default band are enough, because the lines are converted in place and
    // need no library parts.
    const DeviceComparison judged = applyRealMatchResult(m, last, {}, MatchBand{});
    ASSERT_FALSE(judged.worse);
    EXPECT_EQ(m.undoStack.size(), undoDepth + 1);
    EXPECT_FALSE(m.z2peMlinMatched);
    EXPECT_TRUE(m.isRealMode);
    // Unlike the parts apply, this apply keeps the ideal result in the model.
    EXPECT_TRUE(m.lastMatchResult);
    EXPECT_TRUE(m.inputBlocks[0].isReal && m.inputBlocks[0].hasTJunction);
    EXPECT_TRUE(m.inputBlocks[1].isReal && !m.inputBlocks[1].hasTJunction);
    EXPECT_TRUE(m.outputBranches.at(2)[0].hasTJunction);
    // Branch 3, a port the two-port device lacks, is converted as well.
    EXPECT_TRUE(m.outputBranches.at(3)[0].isReal);

    EXPECT_TRUE(m._undo());
    EXPECT_FALSE(m.inputBlocks[0].isReal);
    // Undo brings back the ideal stub's value of 20.
    EXPECT_DOUBLE_EQ(m.outputBranches.at(2)[0].value2, 20);
}

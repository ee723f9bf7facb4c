#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "sim/component_lookup.h"
#include "sim/sim_touchstone.h"
#include "sim/simulator_model.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::ComponentDef;
using korvex::ComponentList;
using korvex::RFFilePtr;
using korvex::SimulatorModel;
using korvex::SParamList;
using korvex::TileDialog;
using korvex::TouchstonePoint;

namespace {

RFFilePtr deviceData(const std::string& name, int ports, int points = 3) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < points; ++i) {
        SParamList v(static_cast<std::size_t>(ports * ports), Complex(0.1 * (i + 1), -0.05));
        pts.emplace_back(1.0 + i, v);
    }
    return korvex::makeRFFile(name, std::move(pts));
}

std::vector<std::string> ids(const std::vector<CircuitBlock>& chain) {
    std::vector<std::string> out;
    for (const auto& b : chain) out.push_back(b.id);
    return out;
}

std::vector<std::string> tileIds(const SimulatorModel& m) {
    return ids(m._getDisplayBlocks());
}

// A model holding a two-port device with one block on each side: I1 | DUT | O1.
SimulatorModel twoPortCircuit() {
    SimulatorModel m;
    m.installDevice(deviceData("dev.s2p", 2));
    m.inputBlocks = {{.id = "I1", .type = BlockType::seriesL, .value = 1e-9}};
    m.outputBranches[2] = {{.id = "O1", .type = BlockType::shuntC, .value = 1e-12}};
    m.clearSelection();
    return m;
}

int indexOf(const SimulatorModel& m, const std::string& id) {
    const auto t = tileIds(m);
    return static_cast<int>(std::find(t.begin(), t.end(), id) - t.begin());
}

// A library of three inductors and two capacitors whose data sets are named by part number.
ComponentList smallLibrary() {
    std::vector<ComponentDef> parts{{"L10", 1.0e-9, "L"}, {"L22", 2.2e-9, "L"}, {"L47", 4.7e-9, "L"},
                                    {"C01", 1e-13, "C"},  {"C03", 3e-13, "C"},  {"L06", 6e-10, "L"}};
    return ComponentList(std::move(parts), [](const ComponentDef& p) { return deviceData(p.pn, 2); });
}

}  // namespace

TEST(SimulatorModel, NewBlockGoesNextToTheSelection) {
    struct Case {
        const char* selection;
        std::vector<std::string> input;
        std::vector<std::string> output;
    };
    const Case cases[] = {
        {"", {"I1"}, {"O1", "new"}},          {"INPUT_PORT_FIXED", {"new", "I1"}, {"O1"}},
        {"I1", {"I1", "new"}, {"O1"}},        {"DUT_SNP", {"I1"}, {"new", "O1"}},
        {"O1", {"I1"}, {"O1", "new"}},        {"P2_FIXED", {"I1"}, {"O1", "new"}},
        {"not_shown", {"I1"}, {"O1", "new"}},
    };
    for (const Case& c : cases) {
        SimulatorModel m = twoPortCircuit();
        m.selectedBlockId = c.selection;
        // Port tiles other than the input take no L, C or R, but lines and S-parameter blocks.
        m._addBlock(BlockType::seriesLine);
        const std::string added = m.selectedBlockId;
        auto in = ids(m.inputBlocks), out = ids(m.outputBranches.at(2));
        for (auto* list : {&in, &out})
            for (auto& id : *list)
                if (id == added) id = "new";
        EXPECT_EQ(in, c.input) << c.selection;
        EXPECT_EQ(out, c.output) << c.selection;
        EXPECT_EQ(m.undoStack.size(), 1u);
        EXPECT_EQ(m.selectedIndex, -1);
    }
    SimulatorModel m = twoPortCircuit();
    m.selectedBlockId = "P2_FIXED";
    m._handlePaletteClick(BlockType::seriesL);
    EXPECT_EQ(m.outputBranches.at(2).size(), 1u);
    EXPECT_TRUE(m.undoStack.empty());
}

TEST(SimulatorModel, NewBlockValuesByMode) {
    SimulatorModel m;
    m.calcZ0 = 35;
    m.calcEL = 45;
    m.tuneFreq = 2.5;
    m.calcW = 20;
    m.calcWUnit = "mil";
    m.calcL = 3;
    m._addBlock(BlockType::shuntStubOpen);
    const CircuitBlock ideal = m.outputBranches.at(2).back();
    EXPECT_EQ(ideal.value, 35);
    EXPECT_EQ(ideal.value2, 45);
    EXPECT_EQ(ideal.designFreq, 2.5);
    EXPECT_FALSE(ideal.isReal);

    const ComponentList lib = smallLibrary();
    m.library = &lib;
    m.isRealMode = true;
    m._addBlock(BlockType::seriesLine);
    const CircuitBlock physical = m.outputBranches.at(2).back();
    EXPECT_NEAR(physical.value, 5.08e-4, 1e-15);
    EXPECT_NEAR(physical.value2, 3e-3, 1e-15);
    EXPECT_TRUE(physical.isReal);
    m._addBlock(BlockType::shuntL);
    const CircuitBlock realL = m.outputBranches.at(2).back();
    EXPECT_EQ(realL.value, 6e-10);
    ASSERT_TRUE(realL.s2pFile);
    EXPECT_EQ(realL.s2pFile->name, "L06");
    m._addBlock(BlockType::seriesR);
    EXPECT_FALSE(m.outputBranches.at(2).back().s2pFile);
    m._addBlock(BlockType::s2p);
    EXPECT_EQ(m.outputBranches.at(2).back().value, 50);
}

TEST(SimulatorModel, CompositesFollowTheTable) {
    struct Case {
        BlockType selected;
        BlockType button;
        BlockType made;
        bool selectedFirst;
    };
    const Case cases[] = {
        {BlockType::seriesL, BlockType::shuntC, BlockType::seriesParaLC, true},
        {BlockType::seriesL, BlockType::shuntR, BlockType::seriesParaLR, true},
        {BlockType::seriesC, BlockType::shuntL, BlockType::seriesParaLC, false},
        {BlockType::seriesC, BlockType::shuntR, BlockType::seriesParaRC, false},
        {BlockType::seriesR, BlockType::shuntL, BlockType::seriesParaLR, false},
        {BlockType::seriesR, BlockType::shuntC, BlockType::seriesParaRC, true},
        {BlockType::shuntL, BlockType::seriesC, BlockType::shuntSerLC, true},
        {BlockType::shuntL, BlockType::seriesR, BlockType::shuntSerLR, true},
        {BlockType::shuntC, BlockType::seriesL, BlockType::shuntSerLC, false},
        {BlockType::shuntC, BlockType::seriesR, BlockType::shuntSerRC, false},
        {BlockType::shuntR, BlockType::seriesL, BlockType::shuntSerLR, false},
        {BlockType::shuntR, BlockType::seriesC, BlockType::shuntSerRC, true},
    };
    for (const Case& c : cases) {
        SimulatorModel m;
        m.inputBlocks = {{.id = "X", .type = c.selected, .value = 7.0}};
        m.selectedBlockId = "X";
        m.fnMode = true;
        ASSERT_TRUE(m.paletteEnabled(c.button)) << korvex::name(c.selected);
        m._handlePaletteClick(c.button);
        const CircuitBlock& b = m.inputBlocks.at(0);
        EXPECT_EQ(b.type, c.made) << korvex::name(c.selected) << " + " << korvex::name(c.button);
        EXPECT_EQ(b.id, "X");
        EXPECT_EQ(c.selectedFirst ? b.value : b.value2, 7.0);
        EXPECT_FALSE(m.fnMode);
        EXPECT_EQ(m.undoStack.size(), 1u);
    }
}

TEST(SimulatorModel, CompositeRefusalsAndRealParts) {
    SimulatorModel m;
    m.inputBlocks = {{.id = "X", .type = BlockType::seriesParaLC}};
    m.selectedBlockId = "X";
    m.fnMode = true;
    EXPECT_EQ(m._handleAddComposite(BlockType::shuntR).message, "Already a composite block.");
    EXPECT_FALSE(m.fnMode);
    EXPECT_TRUE(m.undoStack.empty());

    // Same side: nothing but FN mode off.
    m.inputBlocks = {{.id = "X", .type = BlockType::seriesL}};
    m.fnMode = true;
    EXPECT_FALSE(m.paletteEnabled(BlockType::seriesC));
    EXPECT_FALSE(m.paletteEnabled(BlockType::shuntL));
    EXPECT_FALSE(m.paletteEnabled(BlockType::seriesLine));
    EXPECT_TRUE(m.paletteEnabled(BlockType::shuntC));
    EXPECT_FALSE(m._handleAddComposite(BlockType::seriesC).made);
    EXPECT_FALSE(m.fnMode);

    // A real series C with its part, composed with "SH L" in real mode.
    const ComponentList lib = smallLibrary();
    const RFFilePtr cPart = deviceData("C-part", 2);
    SimulatorModel r;
    r.library = &lib;
    r.inputBlocks = {
        {.id = "C", .type = BlockType::seriesC, .value = 1e-12, .s2pFile = cPart, .isReal = true}};
    r.tapTile(1, 5);
    EXPECT_TRUE(r.isRealMode);
    r.fnMode = true;
    r._handlePaletteClick(BlockType::shuntL);
    const CircuitBlock& b = r.inputBlocks.at(0);
    EXPECT_EQ(b.type, BlockType::seriesParaLC);
    EXPECT_EQ(b.value, 6e-10);
    ASSERT_TRUE(b.s2pFile);
    EXPECT_EQ(b.s2pFile->name, "L06");
    EXPECT_TRUE(b.isReal);
    EXPECT_EQ(b.value2, 1e-12);
    EXPECT_EQ(b.s2pFile2, cPart);
    EXPECT_TRUE(b.isReal2);
}

TEST(SimulatorModel, RemoveAndClear) {
    SimulatorModel m = twoPortCircuit();
    int cleared = 0;
    m.onChartCleared = [&] { ++cleared; };
    m.fnMode = true;
    m.selectedBlockId = "O1";
    EXPECT_EQ(m._removeSelectedBlock(), korvex::RemoveOutcome::blockRemoved);
    EXPECT_TRUE(m.outputBranches.at(2).empty());
    EXPECT_FALSE(m.fnMode);

    m.fnMode = true;
    m.numPoints = 3;
    m.selectedBlockId = "DUT_SNP";
    EXPECT_EQ(m._removeSelectedBlock(), korvex::RemoveOutcome::deviceRemoved);
    EXPECT_FALSE(m.dutBlock);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(m.numPoints, 801);
    EXPECT_DOUBLE_EQ(m.startFreq, 0.4);
    EXPECT_TRUE(m.fnMode);
    ASSERT_EQ(m.undoStack.size(), 2u);
    ASSERT_TRUE(m._undo());
    EXPECT_TRUE(m.dutBlock);

    m._clearAllBlocks();
    EXPECT_EQ(cleared, 2);
    EXPECT_TRUE(m.undoStack.empty());
    EXPECT_TRUE(m.redoStack.empty());
    EXPECT_TRUE(m.simPoints.empty());
    EXPECT_EQ(tileIds(m), (std::vector<std::string>{"INPUT_PORT_FIXED", "P2_FIXED"}));
}

TEST(SimulatorModel, DeviceTileStandsAfterTheInputChain) {
    SimulatorModel m;
    m.inputBlocks = {{.id = "A", .type = BlockType::seriesL},
                     {.id = "S", .type = BlockType::s2p, .s2pFile = deviceData("d", 2)},
                     {.id = "B", .type = BlockType::shuntC}};
    EXPECT_EQ(tileIds(m), (std::vector<std::string>{"INPUT_PORT_FIXED", "A", "B", "S", "P2_FIXED"}));
}

TEST(SimulatorModel, LookUpsStayInTheShownPath) {
    // A block in a chain the strip does not show is not found, so nothing edits it.
    SimulatorModel m;
    m.installDevice(deviceData("dev.s3p", 3));
    m.outputBranches[3] = {{.id = "hidden", .type = BlockType::seriesR, .value = 10}};
    m.selectedBlockId = "hidden";
    EXPECT_EQ(m._getBlockById("hidden"), nullptr);
    m._stepValue(true);
    EXPECT_EQ(m.outputBranches.at(3)[0].value, 10);
    EXPECT_TRUE(m.applyValueEdit("20"));  // refused: nothing to edit
    EXPECT_EQ(m.outputBranches.at(3)[0].value, 10);
    EXPECT_FALSE(m.valueEditSpec());
}

TEST(SimulatorModel, OutputPortCycling) {
    struct Case {
        int input;
        std::vector<int> shown;
    };
    for (const Case& c : {Case{1, {3, 4, 2}}, Case{3, {4, 1, 2}}}) {
        SimulatorModel m;
        m.installDevice(deviceData("dev.s4p", 4));
        m.inputPortIndex = c.input;
        m.activeOutputPort = 2;
        std::vector<int> seen;
        const int outTile = static_cast<int>(m._getDisplayBlocks().size()) - 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(m.tapTile(outTile, 5));
            seen.push_back(m.activeOutputPort);
            EXPECT_EQ(m.dutBlock->snpPortOut, m.activeOutputPort);
        }
        EXPECT_EQ(seen, c.shown);
    }
    SimulatorModel one;
    one.installDevice(deviceData("ant.s1p", 1));
    EXPECT_EQ(one.inputPortIndex, 1);
    EXPECT_EQ(one.activeOutputPort, 1);
    EXPECT_EQ(tileIds(one).back(), "P2_FIXED");
    EXPECT_FALSE(one.tapTile(2, 5));
}

TEST(SimulatorModel, ChangingTheInputPort) {
    SimulatorModel m;
    m.installDevice(deviceData("dev.s4p", 4));
    m.outputBranches[2] = {{.id = "b2", .type = BlockType::seriesL}};
    m._changePort(2);
    EXPECT_EQ(m.inputPortIndex, 2);
    EXPECT_EQ(m.activeOutputPort, 1);
    EXPECT_FALSE(m.outputBranches.contains(2));
    for (int p : {1, 3, 4}) EXPECT_TRUE(m.outputBranches.contains(p)) << p;
    EXPECT_EQ(m.dutBlock->snpPortIn, 2);
    EXPECT_EQ(m.dutBlock->snpPortOut, 1);
    // The dropped chain held a block, so the change can be undone.
    ASSERT_EQ(m.undoStack.size(), 1u);
    ASSERT_TRUE(m._undo());
    EXPECT_EQ(m.inputPortIndex, 1);
    EXPECT_EQ(ids(m.outputBranches.at(2)), std::vector<std::string>{"b2"});
    // An empty chain dropped takes no snapshot.
    m._changePort(3);
    EXPECT_EQ(m.undoStack.size(), 0u);
}

TEST(SimulatorModel, PortsAreClampedWhenTheDeviceChanges) {
    SimulatorModel m;
    m.installDevice(deviceData("dev.s4p", 4));
    m._changePort(3);
    m.activeOutputPort = 4;
    m.selectedBlockId = "DUT_SNP";
    m.applyPickedFile("DUT_SNP", deviceData("small.s2p", 2));
    EXPECT_EQ(m.inputPortIndex, 1);
    EXPECT_EQ(m.activeOutputPort, 2);
    EXPECT_EQ(m.dutBlock->snpPortIn, 1);
    EXPECT_EQ(m.dutBlock->snpPortOut, 2);
    EXPECT_TRUE(m.outputBranches.contains(2));
    ASSERT_FALSE(m.simPoints.empty());
    EXPECT_EQ(m.simPoints[0].sParams.size(), 4u);
    EXPECT_EQ(m.startFreq, 1.0);
    EXPECT_EQ(m.numPoints, 3);

    // A 3-port file picked for a block of a chain becomes the device when there is none.
    SimulatorModel c = twoPortCircuit();
    c.dutBlock.reset();
    c.inputBlocks.push_back({.id = "S", .type = BlockType::s2p});
    EXPECT_TRUE(c.applyPickedFile("S", deviceData("hyb.s3p", 3)).applied);
    EXPECT_EQ(ids(c.inputBlocks), std::vector<std::string>{"I1"});
    EXPECT_EQ(c.dutBlock->s2pFile->name, "hyb.s3p");
    EXPECT_EQ(c.selectedBlockId, "DUT_SNP");
    EXPECT_EQ(c.devicePortCount(), 3);
}

namespace {

// What the strip shows, rebuilt from its tiles (the blocks between the input port and the device
// form the input chain, those after the device the shown output chain), must be what was simulated.
void expectSimulatedAsShown(const SimulatorModel& m, const std::string& what) {
    const auto tiles = m._getDisplayBlocks();
    const auto device = m._findMainDut();
    std::vector<CircuitBlock> before, after;
    bool seen = false;
    for (std::size_t i = 1; i + 1 < tiles.size(); ++i) {
        if (device && tiles[i].id == device->id) {
            seen = true;
            continue;
        }
        // An S-parameter block beside the device is inert in the sweep: it may not stand there.
        EXPECT_FALSE(tiles[i].type == BlockType::s2p && tiles[i].s2pFile && device) << what;
        (seen ? after : before).push_back(tiles[i]);
    }
    std::map<int, std::vector<CircuitBlock>> branches;
    if (m.devicePortCount() == 1)
        EXPECT_TRUE(after.empty()) << what << ": blocks after a one-port device";
    else
        branches[m.shownOutputPort()] = after;
    const auto want = m._simulateCircuitOnce(device, before, branches);
    ASSERT_EQ(m.simPoints.size(), want.size()) << what;
    // Without a device every tile counts as the input side here; through the near-singular
    // through connection that moves results by some 1e-9.
    for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t k = 0; k < want[i].sParams.size(); ++k) {
            EXPECT_NEAR(m.simPoints[i].sParams[k].re, want[i].sParams[k].re, 1e-6) << what;
            EXPECT_NEAR(m.simPoints[i].sParams[k].im, want[i].sParams[k].im, 1e-6) << what;
        }
}

// Palette clicks after Clear: "P1" selects the input port tile, "SNP" adds an S-parameter block
// (whose id the returned model's `snp` names), anything else the L or C block of that kind.
struct Built {
    SimulatorModel m;
    std::string snp;
};
Built clicks(const std::vector<BlockType>& kinds, bool fromInputPort) {
    Built b;
    b.m._clearAllBlocks();
    if (fromInputPort) b.m.selectedBlockId = "INPUT_PORT_FIXED";
    for (BlockType k : kinds) {
        b.m._addBlock(k);
        if (k == BlockType::s2p) b.snp = b.m.selectedBlockId;
    }
    return b;
}

}  // namespace

TEST(SimulatorModel, PickedFilesKeepTheStripAsShown) {
    const RFFilePtr antenna = deviceData("ant.s1p", 1, 5);
    const RFFilePtr filter = deviceData("bpf.s2p", 2, 5);
    struct Case {
        const char* what;
        std::vector<BlockType> kinds;
        bool fromInputPort;
        RFFilePtr file;
        const char* refusalNames;  // a text the refusal must hold; nullptr: the file is taken
    } cases[] = {
        {"P1, L, SNP, C: a one-port would leave C behind it",
         {BlockType::seriesL, BlockType::s2p, BlockType::shuntC},
         true,
         antenna,
         "C after it"},
        {"SNP, L: a one-port would leave L behind it",
         {BlockType::s2p, BlockType::seriesL},
         false,
         antenna,
         "L after it"},
        {"L, SNP: a one-port at the end", {BlockType::seriesL, BlockType::s2p}, false, antenna, nullptr},
        {"L, SNP, C in the output chain: a two-port between them",
         {BlockType::seriesL, BlockType::s2p, BlockType::shuntC},
         false,
         filter,
         nullptr},
        {"P1, L, SNP, C in the input chain: a two-port between them",
         {BlockType::seriesL, BlockType::s2p, BlockType::shuntC},
         true,
         filter,
         nullptr},
    };
    for (const Case& c : cases) {
        Built b = clicks(c.kinds, c.fromInputPort);
        std::vector<std::string> shown = tileIds(b.m);
        const std::size_t undo = b.m.undoStack.size();
        const auto outcome = b.m.applyPickedFile(b.snp, c.file);
        if (c.refusalNames) {
            EXPECT_FALSE(outcome.applied) << c.what;
            EXPECT_NE(outcome.message.find(c.refusalNames), std::string::npos)
                << c.what << ": " << outcome.message;
            EXPECT_EQ(tileIds(b.m), shown) << c.what;
            EXPECT_EQ(b.m.undoStack.size(), undo) << c.what;
            EXPECT_FALSE(b.m.dutBlock) << c.what;
        } else {
            EXPECT_TRUE(outcome.applied) << c.what;
            // The device takes the tile's place; every other tile stays where it was.
            std::replace(shown.begin(), shown.end(), b.snp, std::string("DUT_SNP"));
            EXPECT_EQ(tileIds(b.m), shown) << c.what;
            ASSERT_TRUE(b.m.dutBlock) << c.what;
            EXPECT_EQ(b.m.dutBlock->s2pFile, c.file) << c.what;
        }
        expectSimulatedAsShown(b.m, c.what);
    }
}

TEST(SimulatorModel, NothingStandsBesideTheDeviceUnsimulated) {
    // A device in place: a file picked for another S-parameter block would replace it or sit inert.
    SimulatorModel m = twoPortCircuit();
    m.selectedBlockId = "I1";
    EXPECT_FALSE(m.paletteEnabled(BlockType::s2p));
    // In FN mode the same button opens the Z2P_E dialog for a new device, refused beside this one.
    m.fnMode = true;
    EXPECT_FALSE(m.paletteEnabled(BlockType::s2p));
    m.fnMode = false;
    m.inputBlocks.push_back({.id = "S", .type = BlockType::s2p});
    const auto shown = tileIds(m);
    for (const RFFilePtr& f :
         {deviceData("ant.s1p", 1), deviceData("bpf.s2p", 2), deviceData("hyb.s3p", 3)}) {
        const auto outcome = m.applyPickedFile("S", f);
        EXPECT_FALSE(outcome.applied) << f->name;
        EXPECT_NE(outcome.message.find("dev.s2p"), std::string::npos) << outcome.message;
        EXPECT_EQ(tileIds(m), shown);
        EXPECT_EQ(m.dutBlock->s2pFile->name, "dev.s2p");
    }
    // The device itself takes a one-port only when nothing follows it on the strip.
    EXPECT_FALSE(m.applyPickedFile("DUT_SNP", deviceData("ant.s1p", 1)).applied);
    m.outputBranches[2].clear();
    std::erase_if(m.inputBlocks, [](const CircuitBlock& b) { return b.id == "S"; });
    EXPECT_TRUE(m.applyPickedFile("DUT_SNP", deviceData("ant.s1p", 1)).applied);
    expectSimulatedAsShown(m, "one-port device");

    // With a one-port device, the palette puts new blocks in front of it, where they are simulated.
    m.selectedBlockId = "DUT_SNP";
    m._addBlock(BlockType::seriesC);
    m.clearSelection();
    m._addBlock(BlockType::seriesLine);
    EXPECT_EQ(tileIds(m).size(), 6u);
    EXPECT_EQ(tileIds(m)[4], "DUT_SNP");
    expectSimulatedAsShown(m, "blocks added around a one-port device");
}

TEST(SimulatorModel, AOnePortPickedForAChainBlockIsTheDevice) {
    // After Clear the palette puts blocks into the shown output chain; "L" stands before the SNP block.
    struct Case {
        const char* what;
        std::vector<const char*> before;  // palette clicks before the SNP block
        std::vector<std::string> input;   // the input chain afterwards
    } cases[] = {{"SNP alone", {}, {}}, {"series L, then SNP", {"L"}, {"L"}}};
    const RFFilePtr antenna = deviceData("ant.s1p", 1, 5);
    for (const Case& k : cases) {
        SimulatorModel m;
        m._clearAllBlocks();
        for (const char* kind : k.before) {
            m._addBlock(BlockType::seriesL);
            m._getBlockById(m.selectedBlockId)->id = kind;
        }
        m._addBlock(BlockType::s2p);
        const std::string snp = m.selectedBlockId;
        m.applyPickedFile(snp, antenna);

        ASSERT_TRUE(m.dutBlock) << k.what;
        EXPECT_EQ(m.dutBlock->s2pFile, antenna) << k.what;
        EXPECT_EQ(ids(m.inputBlocks), k.input) << k.what;
        // What is simulated is the antenna behind the input chain, not a through.
        SimulatorModel expected;
        expected.startFreq = m.startFreq;
        expected.endFreq = m.endFreq;
        expected.numPoints = m.numPoints;
        const auto want = expected._simulateCircuitOnce(*m.dutBlock, m.inputBlocks, {});
        ASSERT_EQ(m.simPoints.size(), want.size()) << k.what;
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(m.simPoints[i].sParams.size(), 1u) << k.what;
            EXPECT_NEAR(m.simPoints[i].sParams[0].re, want[i].sParams[0].re, 1e-12) << k.what;
            EXPECT_NEAR(m.simPoints[i].sParams[0].im, want[i].sParams[0].im, 1e-12) << k.what;
        }
        EXPECT_TRUE(std::all_of(m.outputBranches.begin(), m.outputBranches.end(), [](const auto& e) {
            return e.second.empty();
        })) << k.what;
    }
    // With the input chain empty the result is the antenna's own reflection.
    SimulatorModel m;
    m._clearAllBlocks();
    m._addBlock(BlockType::s2p);
    m.applyPickedFile(m.selectedBlockId, antenna);
    EXPECT_NEAR(m.simPoints.front().sParams[0].re, antenna->s2pData.front().sParams[0].re, 1e-9);
    EXPECT_NEAR(m.simPoints.front().sParams[0].im, antenna->s2pData.front().sParams[0].im, 1e-9);
}

TEST(SimulatorModel, TapsAndDoubleTaps) {
    SimulatorModel m = twoPortCircuit();
    m.inputBlocks.push_back({.id = "PC", .type = BlockType::shuntSerLR, .value = 1e-9, .value2 = 33});
    m.inputBlocks.push_back(
        {.id = "TL", .type = BlockType::seriesLine, .value = 50, .value2 = 90, .isReal = true});
    // Input tile: a tap selects, a second tap clears.
    m.tapTile(0, 5);
    EXPECT_EQ(m.selectedBlockId, "INPUT_PORT_FIXED");
    m.tapTile(0, 5);
    EXPECT_EQ(m.selectedBlockId, "");
    // A double tap on an unselected tile selects it (with the part under the pointer) and opens its dialog.
    m.selectedBlockId = "I1";
    EXPECT_EQ(m.doubleTapTile(indexOf(m, "PC"), 55), TileDialog::valueEdit);
    EXPECT_EQ(m.selectedBlockId, "PC");
    EXPECT_EQ(m.selectedPart, 1);
    const auto spec = m.valueEditSpec();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->title, "Edit Value (R)");
    EXPECT_EQ(spec->text, "33.00");
    EXPECT_EQ(m.applyValueEdit(" 75 "), std::nullopt);
    EXPECT_EQ(m.inputBlocks[1].value2, 75);
    EXPECT_EQ(m.applyValueEdit("abc"), "Value (\u03A9): \"abc\" is not a number");
    EXPECT_EQ(m.undoStack.size(), 1u);

    EXPECT_EQ(m.doubleTapTile(indexOf(m, "TL"), 5), TileDialog::lineEdit);
    EXPECT_TRUE(m.isRealMode);
    EXPECT_EQ(m.doubleTapTile(0, 5), TileDialog::portSelect);
    EXPECT_EQ(m.doubleTapTile(indexOf(m, "P2_FIXED"), 5), TileDialog::none);
    EXPECT_EQ(m.doubleTapTile(indexOf(m, "DUT_SNP"), 5), TileDialog::pickFile);
    m.inputBlocks[0].isReal = true;
    EXPECT_EQ(m.doubleTapTile(indexOf(m, "I1"), 5), TileDialog::librarySelector);
}

TEST(SimulatorModel, LineDialogKeepsUntouchedValues) {
    SimulatorModel m;
    m.tuneFreq = 3.3;
    m.inputBlocks = {
        {.id = "P", .type = BlockType::seriesLine, .value = 2.54e-4, .value2 = 0.0123456789, .isReal = true},
        {.id = "I", .type = BlockType::shuntStubOpen, .value = 42.123, .value2 = 33.33333, .designFreq = 0}};
    auto spec = m.lineEditSpec("P");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->texts, (std::vector<std::string>{"0.254", "12.346"}));
    m.lineUnit = "mil";
    spec = m.lineEditSpec("P");
    EXPECT_EQ(spec->texts[0], "10.0");
    EXPECT_EQ(m.applyLineEdit("P", {spec->texts[0], "100"}, false), std::nullopt);
    EXPECT_EQ(m.inputBlocks[0].value, 2.54e-4);
    EXPECT_NEAR(m.inputBlocks[0].value2, 2.54e-3, 1e-15);

    spec = m.lineEditSpec("I");
    EXPECT_EQ(spec->title, "Edit Open Stub");
    EXPECT_EQ(spec->texts, (std::vector<std::string>{"42.1", "33.333", "3.3000"}));
    EXPECT_EQ(m.applyLineEdit("I", spec->texts, false), std::nullopt);
    EXPECT_EQ(m.inputBlocks[1].value, 42.123);
    EXPECT_EQ(m.inputBlocks[1].value2, 33.33333);
    EXPECT_EQ(m.inputBlocks[1].designFreq, 3.3);
    EXPECT_TRUE(m.applyLineEdit("I", {"x", "1", "1"}, false));
    EXPECT_EQ(m.undoStack.size(), 2u);
}

TEST(SimulatorModel, TuneSteps) {
    SimulatorModel m;
    m.inputBlocks = {{.id = "C", .type = BlockType::seriesC, .value = 5e-14}};
    m.selectedBlockId = "C";
    EXPECT_TRUE(m._isTuneTargetSelected());
    m._stepValue(false);
    EXPECT_EQ(m.inputBlocks[0].value, 0.0);
    m._stepValue(false);
    EXPECT_EQ(m.inputBlocks[0].value, 0.0);
    m._stepValue(true, 3, false);
    EXPECT_NEAR(m.inputBlocks[0].value, 1.5e-13, 1e-27);
    EXPECT_EQ(m.undoStack.size(), 2u);

    // A held step on a real inductor stops at the largest part.
    const ComponentList lib = smallLibrary();
    m.library = &lib;
    m.inputBlocks = {{.id = "L", .type = BlockType::seriesL, .value = 1e-9, .isReal = true}};
    m.selectedBlockId = "L";
    m._stepValue(true, 20, false);
    EXPECT_EQ(m.inputBlocks[0].value, 4.7e-9);
    EXPECT_EQ(m.inputBlocks[0].s2pFile->name, "L47");
    m._stepValue(false, 1, false);
    EXPECT_EQ(m.inputBlocks[0].value, 2.2e-9);

    // Nothing tunable: the device, port tiles, nothing.
    for (const char* sel : {"", "DUT_SNP", "INPUT_PORT_FIXED"}) {
        m.selectedBlockId = sel;
        EXPECT_FALSE(m._isTuneTargetSelected()) << sel;
        const auto before = m.undoStack.size();
        m._stepValue(true);
        EXPECT_EQ(m.undoStack.size(), before) << sel;
    }
}

TEST(SimulatorModel, CircuitsFromTheCalculators) {
    SimulatorModel m;
    m.inputBlocks = {{.id = "C"}};
    m.outputBranches[2] = {{.id = "D"}};
    m.loadCircuitFromUtils({{.id = "A", .type = BlockType::seriesL}, {.id = "B", .type = BlockType::seriesL}},
                           korvex::SimulatorInsertionMode::addToPort1, std::nullopt);
    EXPECT_EQ(ids(m.inputBlocks), (std::vector<std::string>{"A", "B", "C"}));
    m.loadCircuitFromUtils({{.id = "A", .type = BlockType::seriesL}, {.id = "B", .type = BlockType::seriesL}},
                           korvex::SimulatorInsertionMode::addToPort2,
                           std::map<std::string, double>{{"er", 4.4}, {"h", 1.6}});
    EXPECT_EQ(ids(m.outputBranches.at(2)), (std::vector<std::string>{"D", "A", "B"}));
    EXPECT_EQ(m.er, 4.4);
    EXPECT_EQ(m.h, 1.6);
    EXPECT_EQ(m.t, 0.035);
    int cleared = 0;
    m.onChartCleared = [&] { ++cleared; };
    m.installDevice(deviceData("d.s2p", 2));
    m.inputPortIndex = 2;
    m.loadCircuitFromUtils({{.id = "Z", .type = BlockType::seriesL}}, korvex::SimulatorInsertionMode::replace,
                           std::nullopt);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(m.dutBlock);
    EXPECT_EQ(m.inputPortIndex, 2);
    EXPECT_EQ(ids(m.inputBlocks), std::vector<std::string>{"Z"});
}

TEST(SimulatorModel, TheIdealRealSwitchFollowsACircuitFromTheCalculators) {
    using korvex::SimulatorInsertionMode;
    SimulatorModel m;
    m.isRealMode = true;
    m.inputBlocks = {{.id = "R", .type = BlockType::seriesL, .value = 1e-9, .isReal = true}};
    // Added beside a real part: the circuit still holds one.
    m.loadCircuitFromUtils({{.type = BlockType::shuntC, .value = 1e-12}}, SimulatorInsertionMode::addToPort2,
                           std::nullopt);
    EXPECT_TRUE(m.isRealMode);
    m.loadCircuitFromUtils({{.type = BlockType::seriesL, .value = 2e-9}}, SimulatorInsertionMode::replace,
                           std::nullopt);
    EXPECT_FALSE(m.isRealMode);
}

TEST(SimulatorModel, DeviceBlocksFromTheZ2peDialog) {
    // Without a device the new block is the device, where the selection put it.
    SimulatorModel m = twoPortCircuit();
    m.dutBlock.reset();
    m.selectedBlockId = "O1";
    EXPECT_TRUE(m._addS2pBlockFromRfFile(deviceData("Z2P_E", 2)).applied);
    EXPECT_EQ(tileIds(m), (std::vector<std::string>{"INPUT_PORT_FIXED", "I1", "O1", "DUT_SNP", "P2_FIXED"}));
    EXPECT_EQ(m.dutBlock->s2pFile->name, "Z2P_E");
    EXPECT_EQ(m.selectedBlockId, "");
    expectSimulatedAsShown(m, "Z2P_E device");
    // A second one would sit beside it unsimulated: refused, nothing changed.
    const auto outcome = m._addS2pBlockFromRfFile(deviceData("Z2", 2));
    EXPECT_FALSE(outcome.applied);
    EXPECT_NE(outcome.message.find("Z2P_E"), std::string::npos);
    EXPECT_EQ(m.dutBlock->s2pFile->name, "Z2P_E");
    EXPECT_EQ(tileIds(m).size(), 5u);
}

TEST(SimulatorModel, ResultNamesForThePlotTab) {
    SimulatorModel m;
    EXPECT_FALSE(m.buildResultForPlot("x"));
    m.simPoints = {{1.0, SParamList(4)}};
    const std::pair<const char*, const char*> cases[] = {
        {"Sim_Result", "Sim_Result.s2p"}, {"a.S2P", "a.S2P"},  {"  ", "Sim_Result.s2p"},
        {"b.s1p", "b.s1p.s2p"},           {"c.s2p ", "c.s2p"},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(m.buildResultForPlot(typed)->name, expected) << typed;
}

TEST(SimTouchstone, PickedFileReadsAsThePlotReadsIt) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t points;
        double freq;
        Complex second;  // the second value of the first point
    };
    const Complex ma34 =
        Complex(3 * std::cos(4 * std::numbers::pi / 180), 3 * std::sin(4 * std::numbers::pi / 180));
    const Case cases[] = {
        {"a.s2p", "# MHZ S MA R 50\n100 1 0 0.5 90 0 0 1 0\n", 1, 0.1, Complex(0, 0.5)},
        {"a.s2p", "# HZ S DB\n1e9 0 0 0 0 0 0 0 0\n", 1, 1.0, Complex(1, 0)},
        // The "#" glued to the unit; an option line naming no format: magnitude and angle.
        {"a.s2p", "#MHZ\n2 0 0 3 4 0 0 0 0\n", 1, 0.002, ma34},
        // No option line: GHz and magnitude and angle.
        {"a.s2p", "1 0 0 3 4 ! comment 9 9\n 5 6 7 8\n2 1", 1, 1.0, ma34},
        {"a.s2p", "! by Korvex App\n# GHz S RI R 50\n1 0 0 1 1 2 2 0 0\n", 1, 1.0, Complex(2, 2)},
        {"a.s1p", "! by Korvex App\n# GHz S RI R 50\n1 0.5 0.25\n2 0.1 0.2\n", 2, 1.0, Complex(0.5, 0.25)},
        {"a.S1P", "1 0.5 0\n", 1, 1.0, Complex(0.5, 0)},
        {"l.s1p", "! \xB5m \xB0\n1 0.5 0\n", 1, 1.0, Complex(0.5, 0)},  // Latin-1 text
        {"h.s2p.bak", "1 1 2 3 4 5 6 7 8", 1, 1.0, ma34},
    };
    for (const Case& c : cases) {
        const RFFilePtr f = korvex::readSnpBytesForBlock(c.name, c.text);
        ASSERT_TRUE(f) << c.text;
        EXPECT_TRUE(f->isVisible);
        EXPECT_EQ(f->s2pHeader, "") << c.text;
        EXPECT_FALSE(f->format) << c.text;
        ASSERT_EQ(f->s2pData.size(), c.points) << c.text;
        EXPECT_NEAR(f->s2pData[0].freq, c.freq, 1e-12) << c.text;
        const auto& v = f->s2pData[0].sParams;
        const Complex got = v.size() > 1 ? v[1] : v[0];
        EXPECT_NEAR(got.re, c.second.re, 1e-12) << c.text;
        EXPECT_NEAR(got.im, c.second.im, 1e-12) << c.text;
    }

    // Port count from the extension, inferred for .snp; no record or no archive is refused with why.
    std::string line = "1";
    for (int i = 0; i < 18; ++i) line += " 0.1";
    EXPECT_EQ(korvex::readSnpBytesForBlock("h.S3P", line)->s2pData[0].sParams.size(), 9u);
    EXPECT_EQ(korvex::readSnpBytesForBlock("h.snp", line + "\n" + "2" + line.substr(1))->portCount(), 3);
    try {
        (void)korvex::readSnpBytesForBlock("n.s2p", "! only a comment\n");
        ADD_FAILURE() << "a text without a record was taken";
    } catch (const korvex::Error& e) {
        EXPECT_STREQ(e.what(), "it holds no complete S-parameter record");
    }
    EXPECT_THROW(korvex::readSnpBytesForBlock("z.zip", "not an archive"), korvex::Error);
    // A word among the numbers: refused as the Plot refuses it, where it was read as 0.
    try {
        (void)korvex::readSnpBytesForBlock("a.s2p", "# GHz S RI R 50\n1 0 0 1.0e 4 5 6 7 8\n");
        ADD_FAILURE() << "a word among the numbers was taken";
    } catch (const korvex::Error& e) {
        EXPECT_STREQ(e.what(), "line 2: \"1.0e\" is not a number");
    }
}

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/library_lookup.h"
#include "library/library_part_data.h"
#include "part_library_fixture.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "sim/circuit_file.h"
#include "sim/sim_circuit.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::RFFilePtr;
using korvex::SimCircuit;
using korvex::SParamList;
using korvex::TouchstonePoint;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_sim_end_values {

namespace {

// `ports`-port data from f0 to f1 GHz in `count` points, every value different from every other
// and changing with frequency: a non-reciprocal device, so that a value taken from the wrong point
// or position shows.
RFFilePtr measured(const std::string& name, int ports, double f0, double f1, int count = 9) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < count; ++i) {
        SParamList v(static_cast<std::size_t>(ports * ports));
        for (std::size_t k = 0; k < v.size(); ++k)
            v[k] = Complex::fromPolar(0.1 + 0.05 * static_cast<double>(k) + 0.01 * i,
                                      0.3 * static_cast<double>(k) - 0.2 * i);
        pts.push_back({f0 + (f1 - f0) * i / (count - 1), v});
    }
    return korvex::makeRFFile(name, std::move(pts));
}

SimCircuit sweep(const RFFilePtr& device) {
    SimCircuit c;
    c.startFreq = 0.4;
    c.endFreq = 8.0;
    c.numPoints = 801;
    c.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = device};
    return c;
}

}  // namespace

TEST(SimEndValues, SweepBeyondTheDeviceBandSaysHowManyPointsHoldItsEndValues) {
    SimCircuit c = sweep(measured("amp.s2p", 2, 1.6, 2.4));
    const korvex::SimulationOutput out = c._runSimulation();
    ASSERT_EQ(out.points.size(), 801u);
    const std::string note =
        "717 of 801 points lie beyond the band of amp.s2p (1.6 to 2.4 GHz) and hold its end values (127 "
        "below, 590 above)";
    EXPECT_EQ(out.endValueNote, note);

    // The end-value rule holds: below the band every point is the first point's, above it the last's.
    const auto& dev = c.dutBlock->s2pFile->s2pData;
    for (std::size_t i : {0u, 126u, 800u}) {
        const auto& want = (i < 127 ? dev.front() : dev.back()).sParams;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(out.points[i].sParams[k].re, want[k].re, 1e-9) << i << " " << k;
            EXPECT_NEAR(out.points[i].sParams[k].im, want[k].im, 1e-9) << i << " " << k;
        }
    }

    // The saved result says it in its comment lines, and reads back with the same values.
    EXPECT_NE(out.headerComments.find("![3] [Port2]\n! " + note + "\n"), std::string::npos)
        << out.headerComments;
    korvex::RFFile result("Sim_Result", out.points);
    const auto [text, ext] = korvex::_buildSnPContent(result, c._buildSimResultSaveComments());
    EXPECT_NE(text.find("! " + note + "\n"), std::string::npos);
    const korvex::RFFile back = korvex::_parseContent("Sim_Result.s2p", text);
    ASSERT_EQ(back.s2pData.size(), 801u);
    EXPECT_NEAR(back.s2pData[400].sParams[1].re, out.points[400].sParams[1].re, 1e-9);

    // A sweep within the band fills nothing and says nothing.
    c.startFreq = 1.6;
    c.endFreq = 2.4;
    const korvex::SimulationOutput inside = c._runSimulation();
    EXPECT_EQ(inside.endValueNote, "");
    EXPECT_EQ(c._buildSimResultSaveComments().find("lie beyond"), std::string::npos);

    // A grid set to the band's ends whose last frequency misses the end by a rounding step reads the
    // end point's own data: nothing is said of it.
    SimCircuit exact = sweep(korvex::makeRFFile(
        "band.s2p", std::vector<TouchstonePoint>{{0.5, SParamList(4, Complex(0.1, 0.2))},
                                                 {3.5, SParamList(4, Complex(0.3, -0.4))}}));
    exact.startFreq = 0.5;
    exact.endFreq = 3.5;
    exact.numPoints = 188;
    ASSERT_GT(exact._sweepFrequencies().back(), 3.5);
    EXPECT_EQ(exact._endValueNote(), "");
}

TEST(SimEndValues, EveryDataSetTheSweepReadsIsNamedOnce) {
    // A three-port measured 0.7 to 3.7 GHz with three blocks, two of them real parts.
    SimCircuit c = sweep(measured("tri.s3p", 3, 0.7, 3.7));
    const RFFilePtr wide = measured("wide_L.s2p", 2, 0.1, 10.0);
    const RFFilePtr narrow = measured("narrow_C.s2p", 2, 1.0, 6.0);
    const RFFilePtr unread = measured("unread.s2p", 2, 2.0, 2.1);
    c.inputBlocks = {
        {.type = BlockType::seriesL, .value = 1e-9, .s2pFile = wide, .isReal = true},
        {.type = BlockType::shuntC, .value = 1e-12, .s2pFile = narrow, .isReal = true},
        // Bypassed: not swept, so its band says nothing.
        {.type = BlockType::shuntC, .value = 1e-12, .s2pFile = unread, .isBypassed = true, .isReal = true}};
    // The same part on another port, and the ideal first element of a pair whose second is real.
    c.outputBranches[2] = {{.type = BlockType::shuntC, .value = 2e-12, .s2pFile = narrow, .isReal = true}};
    c.outputBranches[3] = {{.type = BlockType::seriesParaLC,
                            .value = 1e-9,
                            .value2 = 1e-12,
                            .s2pFile = unread,
                            .s2pFile2 = measured("pair_C.s2p", 2, 0.5, 7.5),
                            .isReal = false,
                            .isReal2 = true}};
    const std::vector<std::string> expected = {
        "485 of 801 points lie beyond the band of tri.s3p (0.7 to 3.7 GHz) and hold its end values (32 "
        "below, "
        "453 above)",
        "275 of 801 points lie beyond the band of narrow_C.s2p (1 to 6 GHz) and hold its end values (64 "
        "below, "
        "211 above)",
        "64 of 801 points lie beyond the band of pair_C.s2p (0.5 to 7.5 GHz) and hold its end values (11 "
        "below, "
        "53 above)"};
    EXPECT_EQ(c._endValueNotes(), expected);
    EXPECT_EQ(c._runSimulation().endValueNote, expected[0] + "; " + expected[1] + "; " + expected[2]);
    const std::string comments = c._buildSimResultSaveComments();
    for (const std::string& note : expected) EXPECT_NE(comments.find("! " + note + "\n"), std::string::npos);

    // Port 3 taken as the input: its branch is not swept, and its part is not named.
    c.inputPortIndex = 3;
    c.inputBlocks.clear();
    EXPECT_EQ(c._endValueNotes(), (std::vector<std::string>{expected[0], expected[1]}));
}

TEST(SimEndValues, APartFileReadWithWarningsIsNamedWithTheSweep) {
    SimCircuit c = sweep(measured("amp.s2p", 2, 0.4, 8.0));
    c.dutBlock->s2pFile->readWarnings = {"said when the device loaded"};
    const RFFilePtr part = measured("L_plain.s2p", 2, 0.1, 10.0);
    part->readWarnings = {"it has no option line and is read as GHz, S, RI, R 50"};
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 1e-9, .s2pFile = part, .isReal = true}};
    const std::string note =
        "the part file L_plain.s2p was read with warnings (it has no option line and is "
        "read as GHz, S, RI, R 50)";
    EXPECT_EQ(c._endValueNotes(), std::vector<std::string>{note});
    EXPECT_NE(c._buildSimResultSaveComments().find("! " + note + "\n"), std::string::npos);
}

// A real part whose file the reader refuses is swept with its ideal value: the sweep names the file
// and the reader's cause, once however many blocks mount it, and the saved result says it too.
TEST(SimEndValues, APartFileTheReaderRefusesIsNamedWithItsCause) {
    parttest::PartLibrary lib(parttest::standardParts());
    ASSERT_TRUE(lib.ok());
    const auto path = lib.folder() / "inductors/TL03N6_series.s2p";
    std::ofstream(path, std::ios::trunc) << "# GHz S RI R 50 R 75\n1 0.1 0 0.9 0 0.9 0 0.1 0\n";
    korvex::PartFileRefusal refusal;
    ASSERT_FALSE(korvex::loadAndParseAsset(path.string(), {}, &refusal));
    ASSERT_EQ(refusal.file, "TL03N6_series.s2p");
    ASSERT_EQ(refusal.cause.rfind("line 1: ", 0), 0u) << refusal.cause;

    const korvex::LibraryLookup lookup(lib.library);
    korvex::SimulatorModel m;
    // Within the parts' band (0.1 to 3 GHz): no point holds an end value.
    static_cast<SimCircuit&>(m) = sweep(measured("amp.s2p", 2, 0.4, 3.0));
    m.endFreq = 3.0;
    m.library = &lookup;
    m.inputBlocks = {{.type = BlockType::seriesL, .value = 3.6e-9, .isReal = true},
                     {.type = BlockType::shuntC, .value = 2e-12, .isReal = true}};
    m.outputBranches[2] = {{.type = BlockType::seriesL, .value = 3.6e-9, .isReal = true}};
    EXPECT_EQ(korvex::reloadLibraryFiles(m, m.inputBlocks) + korvex::reloadLibraryFiles(m, m.outputBranches[2]),
              2);
    ASSERT_TRUE(m.inputBlocks[1].s2pFile);
    EXPECT_FALSE(m.inputBlocks[0].s2pFile);

    const std::string note = "the part file TL03N6_series.s2p was not read (" + refusal.cause +
                             "), so its part is simulated with its ideal value";
    EXPECT_EQ(m._endValueNotes(), std::vector<std::string>{note});
    EXPECT_EQ(m._runSimulation().endValueNote, note);
    EXPECT_NE(m._buildSimResultSaveComments().find("! " + note + "\n"), std::string::npos);

    // Made ideal, the element is no longer a real part without data: nothing is said.
    m.inputBlocks[0].isReal = false;
    m.outputBranches[2][0].isReal = false;
    EXPECT_TRUE(m._endValueNotes().empty());
}

}  // namespace test_sim_end_values

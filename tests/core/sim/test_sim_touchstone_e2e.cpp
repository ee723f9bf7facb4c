#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rf/number_text.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "sim/sim_circuit.h"
#include "touchstone_reads.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::SimCircuit;

namespace {

// An amplifier measured at five frequencies, as an instrument writes it (S11 S21 S12 S22, RI).
std::string amplifierText() {
    std::string text = "! test amplifier\n# GHz S RI R 50\n";
    for (int i = 0; i < 5; ++i) {
        const double f = 1.0 + 0.5 * i;
        const Complex s11 = Complex::fromPolar(0.35, -0.4 - 0.2 * i);
        const Complex s21 = Complex::fromPolar(4.0 - 0.3 * i, 2.0 - 0.6 * i);
        const Complex s12 = Complex::fromPolar(0.03, 0.5 + 0.1 * i);
        const Complex s22 = Complex::fromPolar(0.45, 0.9 - 0.3 * i);
        text += korvex::toShortString(f);
        for (const Complex& v : {s11, s21, s12, s22}) {
            text += ' ';
            text += korvex::toShortString(v.re);
            text += ' ';
            text += korvex::toShortString(v.im);
        }
        text += "\n";
    }
    return text;
}

void roundTrip(const korvex::RFFile& deviceData) {
    SimCircuit c;
    c.dutBlock =
        CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = korvex::makeRFFile(deviceData)};
    c.startFreq = deviceData.s2pData.front().freq;
    c.endFreq = deviceData.s2pData.back().freq;
    c.numPoints = 41;
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 2.2e-9},
                     {.type = BlockType::shuntC, .value = 0.6e-12}};
    c.outputBranches[2] = {{.type = BlockType::seriesLine, .value = 40, .value2 = 35, .designFreq = 2.0}};
    const korvex::SimulationOutput out = c._runSimulation();
    ASSERT_EQ(out.points.size(), 41u);

    korvex::RFFile result("Sim_Result", out.points);
    result.s2pHeader = out.headerComments;
    const auto [text, ext] = korvex::_buildSnPContent(result, c._buildSimResultSaveComments());
    EXPECT_EQ(ext, ".s2p");
    // The circuit description stands in the file between dashed lines, byte for byte.
    const std::string block =
        "! ------------------------------------------\n"
        "![1] [Port1]\n"
        "![2] seriesL: 2.20n\n"
        "![3] shuntC: 0.60p\n"
        "![4] [DUT]\n"
        "![5] seriesLine: Z:40.0\u03A9 / E:35.0\u00B0 @ 2.0 GHz\n"
        "![6] [Port2]\n"
        "! ------------------------------------------\n";
    EXPECT_NE(text.find(block), std::string::npos) << text.substr(0, 600);

    const korvex::RFFile back = korvex::_parseContent("Sim_Result.s2p", text);
    ASSERT_EQ(back.s2pData.size(), out.points.size());
    for (std::size_t i = 0; i < out.points.size(); ++i) {
        EXPECT_NEAR(back.s2pData[i].freq, out.points[i].freq, 1e-9);
        ASSERT_EQ(back.s2pData[i].sParams.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(back.s2pData[i].sParams[k].re, out.points[i].sParams[k].re, 1e-9) << i << " " << k;
            EXPECT_NEAR(back.s2pData[i].sParams[k].im, out.points[i].sParams[k].im, 1e-9) << i << " " << k;
        }
    }
}

}  // namespace

TEST(SimTouchstoneEndToEnd, AmplifierReadSweptWrittenAndReadBack) {
    const korvex::RFFile amp = korvex::_parseContent("amp.s2p", amplifierText());
    ASSERT_EQ(amp.s2pData.size(), 5u);
    roundTrip(amp);

    // The amplifier keeps its direction through the whole road: forward gain stays forward.
    SimCircuit c;
    c.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = korvex::makeRFFile(amp)};
    c.startFreq = 1.0;
    c.endFreq = 3.0;
    c.numPoints = 5;
    c.inputBlocks = {{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2.0}};
    const auto pts = c._runSimulation().points;
    for (const auto& p : pts) {
        EXPECT_GT(p.sParams[1].abs(), 2.5);
        EXPECT_LT(p.sParams[2].abs(), 0.05);
    }
}

TEST(SimTouchstoneEndToEnd, MeasuredFilterFromFile) {
    const std::string path = KORVEX_TEST_DATA "/bpf_2g4.s2p";
    const auto filter = korvex::test::sharedPathRead(path);
    ASSERT_TRUE(filter.has_value());
    ASSERT_GT(filter->s2pData.size(), 10u);
    roundTrip(*filter);
}

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "rf/option_line.h"
#include "sim/component_lookup.h"
#include "sim/real_parts.h"
#include "sim/z2pe.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_real_parts_z2pe {

namespace {

RFFilePtr partFile(const ComponentDef& p) {
    return makeRFFile(p.pn, std::vector<TouchstonePoint>{{1.0, SParamList(4, Complex(0.1, 0))}});
}

ComponentList library() {
    return ComponentList({{"L10", 1.0e-9, "L"},
                          {"L12", 1.2e-9, "L"},
                          {"L22", 2.2e-9, "L"},
                          {"C05", 5e-13, "C"},
                          {"C10", 1e-12, "C"}},
                         partFile);
}

}  // namespace

TEST(RealParts, BlocksConvertByTheirElementLetters) {
    const ComponentList lib = library();
    SimulatorModel m;
    m.library = &lib;
    struct Case {
        CircuitBlock block;
        double value, value2;
        bool real, real2;
    };
    const std::vector<Case> cases = {
        // Halfway between 1.0 and 1.2 nH: the lower part.
        {{.type = BlockType::seriesL, .value = 1.1e-9}, 1.0e-9, 0, true, false},
        {{.type = BlockType::shuntC, .value = 0.9e-12}, 1e-12, 0, true, false},
        {{.type = BlockType::seriesParaLR, .value = 2.0e-9, .value2 = 33}, 2.2e-9, 33, true, false},
        {{.type = BlockType::shuntSerRC, .value = 10, .value2 = 0.6e-12}, 10, 5e-13, false, true},
        {{.type = BlockType::seriesR, .value = 47}, 47, 0, false, false},
        {{.type = BlockType::seriesL, .value = 1.9e-9, .isBypassed = true}, 1.9e-9, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.block.type));
        CircuitBlock b = c.block;
        convertBlockToReal(m, b);
        EXPECT_DOUBLE_EQ(b.value, c.value);
        EXPECT_DOUBLE_EQ(b.value2, c.value2);
        EXPECT_EQ(b.isReal, c.real);
        EXPECT_EQ(b.isReal2, c.real2);
        // Back to ideal keeps the library values.
        convertBlockToIdeal(m, b);
        EXPECT_DOUBLE_EQ(b.value, c.value);
        EXPECT_FALSE(b.isReal || b.isReal2);
    }
}

TEST(RealParts, LineToPhysicalAndBack) {
    SimulatorModel m;
    m.tuneFreq = 2.0;
    CircuitBlock line{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2.0};
    convertBlockToReal(m, line);
    ASSERT_TRUE(line.isReal);
    EXPECT_GT(line.value, 0.5e-3);  // a 50-ohm width on 0.5 mm of Er 3.48 is about 1.1 mm
    EXPECT_LT(line.value, 1.5e-3);
    convertBlockToIdeal(m, line);
    EXPECT_NEAR(line.value, 50, 0.05);
    EXPECT_NEAR(line.value2, 90, 0.1);
    EXPECT_EQ(line.designFreq, 2.0);

    // Without a design frequency: the tune frequency, and 1 GHz when that is 0 too.
    CircuitBlock a{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 0};
    CircuitBlock b = a;
    convertBlockToReal(m, a);
    m.tuneFreq = 0;
    convertBlockToReal(m, b);
    EXPECT_NEAR(b.value2 / a.value2, 2.0, 0.01);  // a quarter wave at 1 GHz is twice as long
}

TEST(RealParts, PaletteOperations) {
    const ComponentList lib = library();
    SimulatorModel m;
    m.library = &lib;
    m.inputBlocks = {{.id = "a", .type = BlockType::seriesL, .value = 1.3e-9}};
    m.outputBranches[2] = {{.id = "b", .type = BlockType::shuntC, .value = 3e-12},
                           {.id = "c", .type = BlockType::seriesL, .value = 9e-9, .isReal = true}};
    m.selectedBlockId = "P2_FIXED";
    EXPECT_FALSE(selectedBlockConvertible(m));
    m.selectedBlockId = "a";
    EXPECT_EQ(applyRealToSelectedBlock(m), 0);
    EXPECT_TRUE(m.inputBlocks[0].isReal);
    ASSERT_TRUE(m.inputBlocks[0].s2pFile);
    EXPECT_EQ(m.inputBlocks[0].s2pFile->name, "L12");
    EXPECT_FALSE(m.outputBranches[2][0].isReal);
    // The Ideal/Real switch follows the selected block at once, both ways.
    EXPECT_TRUE(m.isRealMode);
    ASSERT_TRUE(applyIdealToSelectedBlock(m));
    EXPECT_FALSE(m.isRealMode);
    EXPECT_EQ(applyRealToSelectedBlock(m), 0);
    EXPECT_TRUE(m.isRealMode);

    // 9 nH is no library value: after the whole-circuit conversion it is 2.2 nH with data.
    m.fnMode = true;
    EXPECT_EQ(applyRealToAllIdealLCAndTLines(m), 0);
    EXPECT_TRUE(m.isRealMode);
    EXPECT_FALSE(m.fnMode);
    EXPECT_DOUBLE_EQ(m.outputBranches[2][1].value, 2.2e-9);
    EXPECT_TRUE(m.outputBranches[2][0].s2pFile);

    applyIdealToAllRealLCAndTLines(m);
    EXPECT_FALSE(m.outputBranches[2][0].isReal || m.inputBlocks[0].isReal);
    EXPECT_EQ(m.undoStack.size(), 5u);

    // A part chosen in the selector for the second element of a composite.
    m.inputBlocks = {{.id = "lc", .type = BlockType::seriesParaLC, .value = 1e-9, .value2 = 1e-12}};
    ASSERT_TRUE(applyChosenPart(m, "lc", true, {"C05", 5e-13, "C"}));
    EXPECT_EQ(m.inputBlocks[0].value2, 5e-13);
    EXPECT_TRUE(m.inputBlocks[0].isReal2);
    EXPECT_FALSE(m.inputBlocks[0].isReal);
    EXPECT_EQ(m.selectedBlockId, "lc");
}

TEST(RealParts, SelectorValueTexts) {
    EXPECT_EQ(partValueText({"x", 10e-9, "L"}), "10nH");
    EXPECT_EQ(partValueText({"x", 1.2e-9, "L"}), "1.2nH");
    EXPECT_EQ(partValueText({"x", 0.5e-12, "C"}), "0.5pF");
    EXPECT_EQ(partValueText({"x", 56e-12, "C"}), "56pF");
}

TEST(Z2pe, DataSetAndHeader) {
    const auto f = makeZ2peDataSet({3.5}, 3500, Complex(12.5, -3.2), Complex(50, 0));
    EXPECT_EQ(f->s2pHeader,
              "! Generated by Z2P_E (Freq=3500.0 MHz)\n! Z11(Zsource)=12.5+j-3.2\n! Z22(Zload)=50.0+j0.0\n");
    ASSERT_EQ(f->s2pData.size(), 1u);
    const Complex s11 = f->s2pData[0].sParams[0];
    const Complex expect = Complex(-37.5, -3.2) / Complex(62.5, -3.2);
    EXPECT_NEAR(s11.re, expect.re, 1e-15);
    EXPECT_NEAR(s11.im, expect.im, 1e-15);
    EXPECT_EQ(f->s2pData[0].sParams[3].re, 0.0);
    EXPECT_EQ(z2peGamma(Complex(-50, 0)).re, 1.0);

    const Z2peTexts back = readZ2peHeader(f->s2pHeader, {"1000", "50", "0", "50", "0"});
    EXPECT_EQ(back, (Z2peTexts{"3500.0", "12.5", "-3.2", "50.0", "0.0"}));
    EXPECT_EQ(readZ2peHeader("! nothing", {"1000", "50", "0", "50", "0"})[1], "50");
    // A header written before, with three decimals, still gives its frequency to the dialog.
    EXPECT_EQ(readZ2peHeader("! Generated by Z2P_E (Freq=3500.000 MHz)\n", {})[0], "3500.000");
}

// The dialog shows the header's frequency, and Apply reads it as the device's frequency again: the
// same MHz number, so the same device, however many decimals it was typed with.
TEST(Z2pe, TheHeadersFrequencyReadsBackAsTyped) {
    // The last three need 17 digits, and lie where two MHz numbers round to one GHz number.
    for (const double mhz : {3500.0625, 3500.1, 0.0001, 1e-7, 2400.000001, 1234.5678901234, 123456.789,
                             1e-4 / 3, 2e4 / 3, 106.10011785521841, 1350.4275812932428, 4016.3783745142846}) {
        const double ghz = frequencyInGhz(mhz, 1e6);
        const auto device = makeZ2peDataSet({ghz}, mhz, Complex(12.5, -3.2), Complex(50, 0));
        const std::string shown = readZ2peHeader(device->s2pHeader, {})[0];
        const auto typed = parseDouble(shown);
        ASSERT_TRUE(typed) << mhz << ": " << device->s2pHeader;
        EXPECT_EQ(*typed, mhz) << shown;
        EXPECT_EQ(frequencyInGhz(*typed, 1e6), device->s2pData[0].freq) << shown;
    }
}

// Each part of an impedance, in exponent form too, reads back as the number written.
TEST(Z2pe, TheHeadersImpedancesReadBackAsWritten) {
    struct Case {
        Complex zs, zl;
        Z2peTexts texts;  // after the frequency
    } cases[] = {
        {{1e-7, -3e21}, {50, 0}, {"3500.0", "1e-7", "-3e+21", "50.0", "0.0"}},
        {{12.5, 1e-7}, {1e-7, 2e-300}, {"3500.0", "12.5", "1e-7", "1e-7", "2e-300"}},
        {{-2.5e-9, 1.5e300}, {7e22, -0.001}, {"3500.0", "-2.5e-9", "1.5e+300", "7e+22", "-0.001"}},
    };
    for (const Case& c : cases) {
        const auto device = makeZ2peDataSet({3.5}, 3500, c.zs, c.zl);
        const Z2peTexts back = readZ2peHeader(device->s2pHeader, {"1000", "50", "0", "50", "0"});
        EXPECT_EQ(back, c.texts) << device->s2pHeader;
        const double parts[] = {c.zs.re, c.zs.im, c.zl.re, c.zl.im};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(parseDouble(back[k + 1]), parts[k]) << back[k + 1];
    }
}

TEST(Z2pe, ImpedancePasteFilter) {
    struct Case {
        const char* text;
        const char* r;  // nullptr: the edit stands as typed
        const char* x;
    };
    const Case cases[] = {
        {"50+j25", "50", "25.0"},        {"50 - j 10", "50", "-10.0"},
        {"12.5+J-3.2", "12.5", "-3.2"},  {"50 \xE2\x88\x92 j10", "50", "-10.0"},
        {" .5+j1 ", ".5", "1.0"},        {"50+25j", nullptr, nullptr},
        {"50+j", nullptr, nullptr},      {"j25", nullptr, nullptr},
        {"50 + i25", nullptr, nullptr},  {"50+j25 ohm", nullptr, nullptr},
        {"50+j25+j1", nullptr, nullptr}, {"50.+j1", nullptr, nullptr},
        {"+50+j1", nullptr, nullptr},    {"1e3+j1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = splitRjText(c.text);
        ASSERT_EQ(split.has_value(), c.r != nullptr);
        if (!split) continue;
        EXPECT_EQ(split->r, c.r);
        EXPECT_EQ(split->x, c.x);
    }
}

TEST(Z2pe, RowPasteFilter) {
    struct Case {
        const char* text;
        std::optional<Z2peTexts> result;
    };
    const std::vector<Case> cases = {
        {"3500 12.5 + j3.2 50 - j10", Z2peTexts{"3500", "12.5", "3.2", "50", "-10.0"}},
        {"3500\t12.5 - 3.2\n50 + 0", Z2peTexts{"3500", "12.5", "-3.2", "50", "0.0"}},
        {"3.5e3 1 \xE2\x80\x93 j2 3 + J4", Z2peTexts{"3.5e3", "1", "-2.0", "3", "4.0"}},
        {"3500 12.5+j3.2 50-j10", std::nullopt},
        {"3500 12.5 + j3.2 50", std::nullopt},
        {"3500 12.5 + j3.2 50 - j10 9", std::nullopt},
        {"3500 12.5 * j3.2 50 - j10", std::nullopt},
        {"3500 12.5 + j 50 - j10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitZ2peRow(c.text), c.result);
    }
    EXPECT_EQ(stripJ("j"), "j");
    EXPECT_EQ(stripJ(" J 25"), "25");
}

}  // namespace test_real_parts_z2pe

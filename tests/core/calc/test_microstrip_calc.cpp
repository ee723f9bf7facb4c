/*
 * Checks the microstrip calculator. Each calc function reads the text fields of a MicrostripForm,
 * writes its results back into those fields as formatted text, and sets the optional res* numbers.
 * microstripResultText and buildLineSend then read that same form. Most tests start from
 * plainForm, so figures can be compared against fixed strings. toggleUnit rewrites the length
 * fields in place, so every later call sees mils.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc/calc_fields.h"
#include "calc/microstrip_calc.h"
#include "rf/number_text.h"

using namespace korvex;
using namespace korvex::calc;

namespace {

// The defaults with the dielectric model off, as the hand-checked figures were taken.
MicrostripForm plainForm() {
    MicrostripForm f;
    f.dlm = "0";
    return f;
}

}  // namespace

TEST(MicrostripCalc, WidthToImpedanceGivesTheLineFigures) {
    MicrostripForm f = plainForm();
    // calcWToZ0 analyses the form's width and overwrites z0 and elecLen with two-decimal text.
    calcWToZ0(f);
    EXPECT_EQ(f.z0, "50.00");
    EXPECT_EQ(f.elecLen, "150.32");
    // The four line fields come first, then a blank line, then the derived figures. The electrical
    // length follows from λg: 10 / 23.950 × 360 ≈ 150.3 degrees.
    EXPECT_EQ(microstripResultText(f),
              "Z0 \u2248 50.00 \u03A9\nWidth \u2248 0.4636 mm\nElecLen \u2248 150.32 deg\nLength \u2248 "
              "10.000 mm\n\n"
              "\u03B5eff \u2248 6.2676\n\u03BBg \u2248 23.950 mm\nTotal Loss \u2248 0.0542 dB\nDelay \u2248 "
              "83.45 ps");
}

TEST(MicrostripCalc, ImpedanceToWidthFindsTheWidthBack) {
    MicrostripForm f = plainForm();
    // The returned optional holds a warning only when the target cannot be reached, so an empty
    // one means 50 Ω was found.
    EXPECT_FALSE(calcZ0ToW(f));
    EXPECT_EQ(f.width, "0.4636");
    // The searched width differs from the typed one below the four shown decimals, which moves
    // ElecLen by 0.01.
    EXPECT_EQ(f.elecLen, "150.31");
    // resZ0 is the analysed impedance as a number, so it is formatted here for comparison.
    EXPECT_EQ(toFixed(*f.resZ0, 2), "50.00");
    // The same search in mils gives the same line.
    MicrostripForm m = plainForm();
    toggleUnit(m);
    calcZ0ToW(m);
    // One mil is 2.54e-2 mm, so the width found in mils must convert to within 5e-5 mm of the
    // millimetre result.
    EXPECT_NEAR(readField(m.width) * 2.54e-2, 0.4636, 5e-5);
}

TEST(MicrostripCalc, ElectricalToPhysicalLength) {
    MicrostripForm f = plainForm();
    // elecLen is the target here, and the length is written with three decimals (1 µm).
    calcELToL(f);
    EXPECT_EQ(f.length, "5.987");
    EXPECT_EQ(f.z0, "50.00");
    // And back: the length gives the 90 degrees it came from.
    calcLToEL(f);
    EXPECT_NEAR(readField(f.elecLen), 90.0, 0.02);  // the length was rounded to 1 µm
}

TEST(MicrostripCalc, ZeroThicknessDropsTheStripCorrection) {
    MicrostripForm f = plainForm();
    // With zero thickness, the same width gives a higher Z0 (51.59 against 50.00) and a higher
    // εeff (6.5069 against 6.2676).
    f.t = "0";
    calcWToZ0(f);
    EXPECT_EQ(f.z0, "51.59");
    EXPECT_EQ(toFixed(*f.resEeff, 4), "6.5069");
}

TEST(MicrostripCalc, DielectricModelMovesTheSubstrateToTheFrequency) {
    MicrostripForm on;  // the model is on by default
    MicrostripForm off = plainForm();
    calcWToZ0(on);
    calcWToZ0(off);
    // er and tanD given at 1 GHz fall slightly by 5 GHz: a higher impedance, a lower permittivity.
    EXPECT_GT(*on.resZ0, *off.resZ0);
    EXPECT_LT(*on.resEeff, *off.resEeff);
    // The two forms share every other default, so the shift stays under 1 Ω.
    EXPECT_NEAR(*on.resZ0, *off.resZ0, 1.0);
}

// Reference figures from scikit-rf 0.15.4 (Debian python3-scikit-rf), skrf.media.MLine with
// model Hammerstad-Jensen, disp 'kirschningjansen', diel 'frequencyinvariant', rho 1/5.8e7,
// rough 0, tand 0.02, on FR-4 (er 4.4, h 1.6 mm, t 35 µm) at 1 GHz: Z0_f and Re(ep_reff_f).
TEST(MicrostripCalc, AgreesWithAnIndependentModelOnFr4) {
    // Each case is one width with the reference impedance and real effective permittivity. Both
    // are checked to within 2 % of the reference.
    struct Case {
        double widthMm, z0, eeff;
    } cases[] = {
        {1.0, 87.43112611606973, 3.0894169477950504},
        {3.0, 50.58211865382641, 3.3404162837198266},
        {5.0, 36.41512246406697, 3.5008951302564557},
    };
    for (const Case& c : cases) {
        MicrostripForm f;
        f.freq = "1";
        f.er = "4.4";
        f.h = "1.6";
        f.t = "0.035";
        f.tand = "0.02";
        f.dlm = "0";
        // The calculator reads only text fields, so the width is written as text with four
        // decimals.
        f.width = toFixed(c.widthMm, 4);
        calcWToZ0(f);
        EXPECT_NEAR(*f.resZ0, c.z0, 0.02 * c.z0) << c.widthMm;
        EXPECT_NEAR(*f.resEeff, c.eeff, 0.02 * c.eeff) << c.widthMm;
    }
}

TEST(MicrostripCalc, UnreachableImpedanceIsReportedWithWhatTheWidthGives) {
    // One target too high and one too low for any width the search reaches.
    for (const char* target : {"1000", "0.5"}) {
        MicrostripForm f = plainForm();
        f.z0 = target;
        const auto warning = calcZ0ToW(f);
        ASSERT_TRUE(warning) << target;
        EXPECT_NE(warning->find("out of reach"), std::string::npos);
        // The shown impedance is the analysed one, not the target.
        EXPECT_GT(std::abs(*f.resZ0 - readField(target)), 0.5);
        // z0 is rewritten with the analysed impedance, so the field agrees with resZ0 instead of
        // keeping the target.
        EXPECT_EQ(f.z0, toFixed(*f.resZ0, 2));
    }
}

TEST(MicrostripCalc, UnitToggleConvertsLengthFieldsAndResults) {
    MicrostripForm f = plainForm();
    calcWToZ0(f);
    const double lambdaMm = *f.resLambdaG;
    // rough is typed with one decimal to show that the toggle rewrites it with four.
    f.rough = "0.0";
    f.length = "10.000";
    toggleUnit(f);
    EXPECT_TRUE(f.mils);
    // Each length is divided by 0.0254: 0.5 → 19.6850, 0.035 → 1.3780, 0.4636 → 18.2520, 10 →
    // 393.7008.
    EXPECT_EQ(f.h, "19.6850");
    EXPECT_EQ(f.t, "1.3780");
    EXPECT_EQ(f.width, "18.2520");
    EXPECT_EQ(f.length, "393.7008");
    EXPECT_EQ(f.rough, "0.0000");
    // The stored result numbers are converted as well, not only the fields.
    EXPECT_NEAR(*f.resLambdaG, lambdaMm / 0.0254, 1e-9);
    EXPECT_NE(microstripResultText(f).find(" mils\n"), std::string::npos);
    f.width = "wide";
    // Back to mm, 19.6850 × 0.0254 gives 0.5000.
    toggleUnit(f);
    EXPECT_EQ(f.h, "0.5000");
    EXPECT_EQ(f.width, "wide");  // an unreadable field keeps its text
}

TEST(MicrostripCalc, EmptyWidthAnalysesAsOneButSendsAsZero) {
    MicrostripForm a = plainForm();
    a.width = "";
    // An empty width is analysed as 1 mm, so its Z0 matches a typed 1.0.
    calcWToZ0(a);
    MicrostripForm b = plainForm();
    b.width = "1.0";
    calcWToZ0(b);
    EXPECT_EQ(a.z0, b.z0);

    MicrostripForm s = plainForm();
    s.width = "";
    s.sendPhysical = true;
    const LineSend send = buildLineSend(s);
    // The physical send, however, reads the same empty field as 0.
    EXPECT_DOUBLE_EQ(send.block.value, 0.0);
    EXPECT_TRUE(send.block.isReal);
}

TEST(MicrostripCalc, IdealSendPassesTheTypedValuesThenRefreshesThem) {
    MicrostripForm f = plainForm();
    f.z0 = "75";
    f.elecLen = "45";
    // The ideal send carries the typed z0 and elecLen as value and value2, taken before the form
    // is refreshed.
    const LineSend s = buildLineSend(f);
    EXPECT_EQ(s.block.type, BlockType::seriesLine);
    EXPECT_DOUBLE_EQ(s.block.value, 75.0);
    EXPECT_DOUBLE_EQ(s.block.value2, 45.0);
    EXPECT_DOUBLE_EQ(s.block.designFreq, 5.0);
    EXPECT_FALSE(s.block.isReal);
    // After the send, the fields hold the analysis of the form's width, so the typed 75 and 45 are
    // gone.
    EXPECT_EQ(f.z0, "50.00");
    EXPECT_EQ(f.elecLen, "150.32");
}

TEST(MicrostripCalc, PhysicalSendFromMilsHoldsMetresAndMillimetres) {
    MicrostripForm f = plainForm();
    toggleUnit(f);
    f.sendPhysical = true;
    f.freq = "2.4";
    const LineSend s = buildLineSend(f);
    EXPECT_TRUE(s.block.isReal);
    // The physical send is in metres: 1 mil = 2.54e-5 m.
    EXPECT_NEAR(s.block.value, 18.2520 * 2.54e-5, 1e-15);
    EXPECT_NEAR(s.block.value2, 393.7008 * 2.54e-5, 1e-15);
    EXPECT_DOUBLE_EQ(s.block.designFreq, 2.4);
    // h and t are in millimetres (metres × 1e3), while the three tanD frequencies are in Hz.
    const SubstrateData expected{
        {"freq", 2.4},
        {"er", 9.6},
        {"mur", 1.0},
        {"h", 19.6850 * 2.54e-5 * 1e3},
        {"t", 1.3780 * 2.54e-5 * 1e3},
        {"cond", 5.8e7},
        {"tand", 0.0023},
        {"rough", 0.0},
        {"dlm", 0.0},
        {"freqForEpsrTanD", 1e9},
        {"lowFreqForTanD", 1e3},
        {"highFreqForTanD", 1e12},
    };
    ASSERT_EQ(s.substrate.size(), expected.size());
    for (const auto& [k, v] : expected) EXPECT_NEAR(s.substrate.at(k), v, 1e-12 * (1 + std::abs(v))) << k;
    // h went mm → mils → metres through the four-decimal mils text: 19.6850 × 0.0254 = 0.499999
    // mm, not 0.5.
    EXPECT_EQ(toFixed(s.substrate.at("h"), 6), "0.499999");
}

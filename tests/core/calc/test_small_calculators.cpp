/*
 * Covers the small calculators: field reading, block creation, the Q and loss of one element,
 * conversion between impedance and reflection, and resistive attenuator pads. Each calculator
 * returns plain numbers or optionals, which the *Text functions format. The *Blocks functions turn
 * a result into CircuitBlocks whose ids rise in creation order, so block order is checked by the
 * id number. Pad designs are checked twice: against fixed tables, and by the separate nodal
 * analysis in measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/attenuator.h"
#include "calc/calc_fields.h"
#include "calc/q_loss.h"
#include "calc/reflection.h"
#include "rf/number_text.h"

using namespace korvex;
using namespace korvex::calc;

namespace {

long long idNumber(const CircuitBlock& b) {
    // Ids read "blk_<number>". The four-character prefix is cut off and the rest parsed, so ids
    // can be compared numerically.
    return std::stoll(b.id.substr(4));
}

}  // namespace

TEST(CalcFields, ReadsNumbersAndFallsBackOnAnythingElse) {
    struct Case {
        const char* text;
        double fallback;
        double expected;
    } cases[] = {
        {"3.3", 9, 3.3},   {"  -10 ", 9, -10}, {"5.80e7", 9, 5.8e7}, {"", 50, 50},    {"   ", 7, 7},
        {"abc", 0.5, 0.5}, {"1.2.3", 2, 2},    {"+4", 0, 4},         {"12 mm", 3, 3},
    };
    // The whole trimmed text must read as a number, or the fallback is returned. A trailing unit,
    // as in "12 mm", makes it unreadable.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(readField(c.text, c.fallback), c.expected) << c.text;
    // Without a fallback argument, an unreadable field gives 0.
    EXPECT_DOUBLE_EQ(readField("x"), 0.0);
}

TEST(CalcFields, IntegersTakeSignDigitsOrHexOnly) {
    EXPECT_EQ(readInteger("+5"), 5);
    EXPECT_EQ(readInteger(" -12 "), -12);
    EXPECT_EQ(readInteger("0x1F"), 31);
    // Decimal points, exponents, doubled signs, a bare 0x prefix and a value beyond the 64-bit
    // range are all refused.
    for (const char* bad : {"", "  ", "abc", "3.0", "1e3", "+-3", "0x", "99999999999999999999"})
        EXPECT_FALSE(readInteger(bad)) << bad;
}

TEST(CalcFields, BlocksCarryTheCalculatorDefaultsWithIncreasingIds) {
    const CircuitBlock a = makeBlock(BlockType::seriesR, 10);
    const CircuitBlock b = makeBlock(BlockType::shuntC, 1e-12);
    // A block made later gets a larger id number.
    EXPECT_LT(idNumber(a), idNumber(b));
    EXPECT_EQ(a.id.rfind("blk_", 0), 0u);
    EXPECT_DOUBLE_EQ(a.value2, 0.0);
    EXPECT_DOUBLE_EQ(a.designFreq, 2.4);
    EXPECT_FALSE(a.hasTJunction || a.isBypassed || a.isReal || a.isReal2);
    EXPECT_EQ(a.snpPortIn, 1);
    EXPECT_EQ(a.snpPortOut, 2);
    EXPECT_EQ(a.s2pFile, nullptr);
}

TEST(QLoss, EstimatesQAndLossOfOneElement) {
    struct Case {
        ElementKind kind;
        double value, esr, f;
        const char* text;
    } cases[] = {
        {ElementKind::inductor, 3.3, 0.2, 2.4, "Q \u2248 248.8\nRough IL \u2248 0.03 dB (single element)"},
        {ElementKind::capacitor, 3.3, 0.2, 2.4, "Q \u2248 100.5\nRough IL \u2248 0.09 dB (single element)"},
        // A Q below 1 still divides by 1: the loss never exceeds 8.686 dB.
        {ElementKind::inductor, 1, 1000, 0.1, "Q \u2248 0.0\nRough IL \u2248 8.69 dB (single element)"},
    };
    // Q is reactance over ESR. The inductor gives 2π·2.4e9·3.3e-9 ≈ 49.76 Ω / 0.2 ≈ 248.8. The
    // capacitor gives 1/(2π·2.4e9·3.3e-12) ≈ 20.10 Ω / 0.2 ≈ 100.5. The loss is 8.686/Q dB: 0.035
    // and 0.086.
    for (const Case& c : cases) EXPECT_EQ(qLossText(estimateQ(c.kind, c.value, c.esr, c.f)), c.text);
    // An ESR of 0 or less counts as 1e-9 ohm.
    const double omegaL = 2 * M_PI * 2.4e9 * 3.3e-9;
    // With an ESR of 1e-9 Ω, Q is about 5e10. A tolerance of one ωL (≈ 50) allows only for
    // rounding.
    EXPECT_NEAR(estimateQ(ElementKind::inductor, 3.3, 0, 2.4).q, omegaL / 1e-9, omegaL);
    EXPECT_DOUBLE_EQ(estimateQ(ElementKind::inductor, 3.3, -5, 2.4).q,
                     estimateQ(ElementKind::inductor, 3.3, 0, 2.4).q);
}

TEST(QLoss, SendsTheElementSeriesWithItsEsrOrShuntWithout) {
    auto kinds = [](const std::vector<CircuitBlock>& bs) {
        std::vector<BlockType> k;
        for (const auto& b : bs) k.push_back(b.type);
        return k;
    };
    // In series, the ESR resistor comes before the element. 3.3 is taken as nH and stored as
    // henries.
    const auto series = qLossBlocks(ElementKind::inductor, 3.3, 0.2, false);
    ASSERT_EQ(kinds(series), (std::vector{BlockType::seriesR, BlockType::seriesL}));
    EXPECT_DOUBLE_EQ(series[0].value, 0.2);
    EXPECT_DOUBLE_EQ(series[1].value, 3.3e-9);
    EXPECT_LT(idNumber(series[0]), idNumber(series[1]));
    // A zero or negative ESR leaves the resistor out.
    EXPECT_EQ(kinds(qLossBlocks(ElementKind::inductor, 3.3, 0, false)), (std::vector{BlockType::seriesL}));
    EXPECT_EQ(kinds(qLossBlocks(ElementKind::capacitor, 3.3, -1, false)), (std::vector{BlockType::seriesC}));
    // The shunt form drops even a positive ESR. 3.3 is taken as pF and stored as farads.
    const auto shunt = qLossBlocks(ElementKind::capacitor, 3.3, 5, true);
    ASSERT_EQ(kinds(shunt), (std::vector{BlockType::shuntC}));
    EXPECT_DOUBLE_EQ(shunt[0].value, 3.3e-12);
    EXPECT_EQ(kinds(qLossBlocks(ElementKind::inductor, 3.3, 5, true)), (std::vector{BlockType::shuntL}));
}

TEST(Reflection, ZToS11MatchesHandValues) {
    const auto matched = zToS11(Complex(50, 0), 50);
    // A perfect match has Γ = 0, whose dB value is held at a −100 dB floor.
    EXPECT_EQ(toFixed(matched.s11Db, 2), "-100.00");
    EXPECT_EQ(toFixed(matched.phaseDeg, 2), "0.00");
    EXPECT_EQ(reflectionInfoText(*matched.gamma),
              "\u0393 = 0.0000 + j0.0000\n|\u0393| = 0.0000\nVSWR = 1.00");

    // Γ = (−25 − j25)/(75 − j25) = −0.2 − j0.4. Then |Γ| = 0.4472, which is −6.99 dB at −116.57°,
    // and VSWR = 1.4472/0.5528 = 2.62.
    const auto r = zToS11(Complex(25, -25), 50);
    EXPECT_EQ(toFixed(r.s11Db, 2), "-6.99");
    EXPECT_EQ(toFixed(r.phaseDeg, 2), "-116.57");
    EXPECT_EQ(reflectionInfoText(*r.gamma), "\u0393 = -0.2000 + j-0.4000\n|\u0393| = 0.4472\nVSWR = 2.62");
}

TEST(Reflection, S11ToZMatchesHandValues) {
    // −10 dB at 0° gives Γ = 10^(−0.5) = 0.3162, so Z = 50·1.3162/0.6838 = 96.25 Ω and VSWR =
    // 1.92.
    const auto r = s11ToZ(-10, 0, 50);
    ASSERT_TRUE(r.z);
    EXPECT_EQ(toFixed(r.z->re, 2), "96.25");
    EXPECT_EQ(toFixed(r.z->im, 2), "0.00");
    EXPECT_EQ(toFixed(vswrOf(r.gamma.abs()), 2), "1.92");
}

TEST(Reflection, RoundTripsOverTheSmithChart) {
    // z0 = 1 together with reactances up to 1e4 pushes Γ close to the unit circle. The tolerance
    // grows with |Z|.
    for (double z0 : {50.0, 75.0, 1.0}) {
        for (double re : {0.0, 1.0, 12.5, 50.0, 300.0}) {
            for (double im : {-400.0, -3.0, 0.0, 25.0, 1e4}) {
                const auto s = zToS11(Complex(re, im), z0);
                ASSERT_TRUE(s.gamma);
                if (s.s11Db <= -100) continue;  // the −100 dB floor loses the phase
                const auto z = s11ToZ(s.s11Db, s.phaseDeg, z0);
                ASSERT_TRUE(z.z) << re << " " << im;
                EXPECT_NEAR(z.z->re, re, 1e-6 * (1 + std::abs(re) + std::abs(im))) << re << " " << im;
                EXPECT_NEAR(z.z->im, im, 1e-6 * (1 + std::abs(re) + std::abs(im))) << re << " " << im;
            }
        }
    }
}

TEST(Reflection, ZeroDivisorsAreLimitsNotShortsOrMatches) {
    // Γ = 1: an open, not the 0 Ω that Complex division would give.
    const auto open = s11ToZ(0, 0, 50);
    EXPECT_FALSE(open.z);
    EXPECT_DOUBLE_EQ(open.gamma.re, 1.0);
    // Z = −Z0: unbounded reflection, not the −100 dB of a perfect match.
    const auto wild = zToS11(Complex(-50, 0), 50);
    EXPECT_FALSE(wild.gamma);
    EXPECT_TRUE(std::isinf(wild.s11Db) && wild.s11Db > 0);
    // Each limit read back gives the other side's limit.
    const auto back = s11ToZ(wild.s11Db, 0, 50);
    ASSERT_TRUE(back.z);
    EXPECT_DOUBLE_EQ(back.z->re, -50);
    // An infinite impedance gives Γ = 1, which reads as exactly 0 dB.
    const auto fromOpen = zToS11(Complex(INFINITY, 0), 50);
    ASSERT_TRUE(fromOpen.gamma);
    EXPECT_DOUBLE_EQ(fromOpen.s11Db, 0.0);
}

namespace {

// Input impedance and voltage loss of a pad between Z0 terminations, by nodal analysis of the three
// resistors: a check that shares nothing with the design formulas.
struct PadBehaviour {
    double zin;
    double lossDb;
};
// Drives the pad with 1 V directly at the input and terminates it in z0. The result is the input
// resistance and the output voltage in dB below the input.
PadBehaviour measure(const PadDesign& d, double z0) {
    if (d.type == PadType::tee) {
        // R1 — node — R1 — load, R2 from the node to ground.
        const double rRight = d.r1 + z0;
        // R2 in parallel with the right branch, which is R1 in series with the load.
        const double rNode = d.r2 * rRight / (d.r2 + rRight);
        const double zin = d.r1 + rNode;
        const double vNode = rNode / zin;  // of 1 V at the input
        // The node voltage divides between R1 and the load.
        const double vOut = vNode * z0 / rRight;
        return {zin, -20 * std::log10(vOut)};
    }
    // R1 to ground — R2 — R1 to ground with the load.
    const double rLoad = d.r1 * z0 / (d.r1 + z0);
    const double rThrough = d.r2 + rLoad;
    // The input shunt R1 in parallel with the through path R2 + rLoad.
    const double zin = d.r1 * rThrough / (d.r1 + rThrough);
    // The input is held at 1 V, so the input shunt does not change the output. The output is R2
    // against the loaded shunt.
    const double vOut = rLoad / rThrough;
    return {zin, -20 * std::log10(vOut)};
}

}  // namespace

// With K = 10^(3/20) ≈ 1.4125, 50(K−1)/(K+1) ≈ 8.55 and 50(K+1)/(K−1) ≈ 292.40 give the first
// row's T series and Pi shunt values.
TEST(Attenuator, PadsMatchTheTextbookTablesAt50Ohm) {
    struct Case {
        double db;
        const char *t1, *t2, *p1, *p2;
    } cases[] = {
        {3, "8.55", "141.93", "292.40", "17.61"},
        {6, "16.61", "66.93", "150.48", "37.35"},
        {10, "25.97", "35.14", "96.25", "71.15"},
        {20, "40.91", "10.10", "61.11", "247.50"},
    };
    for (const Case& c : cases) {
        const auto t = designPad(PadType::tee, 50, c.db).design;
        const auto p = designPad(PadType::pi, 50, c.db).design;
        ASSERT_TRUE(t && p);
        EXPECT_EQ(toFixed(t->r1, 2), c.t1) << c.db;
        EXPECT_EQ(toFixed(t->r2, 2), c.t2) << c.db;
        EXPECT_EQ(toFixed(p->r1, 2), c.p1) << c.db;
        EXPECT_EQ(toFixed(p->r2, 2), c.p2) << c.db;
    }
}

TEST(Attenuator, EveryPadIsMatchedAndLosesItsAttenuation) {
    for (PadType type : {PadType::tee, PadType::pi}) {
        for (double z0 : {50.0, 75.0, 600.0}) {
            for (double db : {0.5, 3.0, 13.7, 40.0}) {
                const auto d = designPad(type, z0, db).design;
                ASSERT_TRUE(d);
                const PadBehaviour m = measure(*d, z0);
                // Design and nodal measure must agree to rounding: 1e-9 of z0 and 1e-9 dB.
                EXPECT_NEAR(m.zin, z0, 1e-9 * z0);
                EXPECT_NEAR(m.lossDb, db, 1e-9);
            }
        }
    }
}

TEST(Attenuator, RefusalsKeepOrClearAsTheCauseDemands) {
    struct Case {
        PadType type;
        double z0, db;
        const char* error;
        bool clears;
    } cases[] = {
        {PadType::tee, 0, 3, "Z0 must be > 0.", false},
        {PadType::pi, -50, 3, "Z0 must be > 0.", false},
        {PadType::tee, NAN, 3, "Z0 must be > 0.", false},
        {PadType::tee, 50, 0, "Attenuation must be > 0 dB.", false},
        {PadType::pi, 50, -3, "Attenuation must be > 0 dB.", false},
        {PadType::tee, 50, 1e-300, "Attenuation too small for valid T-pad.", true},
        {PadType::pi, 50, 1e-300, "Attenuation too small for valid Pi-pad.", true},
        {PadType::tee, 50, INFINITY, "Attenuation must be a finite number.", false},
    };
    // Non-positive or NaN Z0, non-positive dB and infinite dB keep the earlier results shown. Only
    // an attenuation too small for the formulas clears them.
    for (const Case& c : cases) {
        const PadOutcome o = designPad(c.type, c.z0, c.db);
        EXPECT_FALSE(o.design);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.clearsResults, c.clears) << c.error;
    }
}

TEST(Attenuator, TextAndBlocksFollowTheStoredPadType) {
    const auto pi = designPad(PadType::pi, 50, 3).design;
    EXPECT_EQ(
        padResultText(pi),
        "Pi-pad:\n  R1 (shunt) = 292.40 \u03A9\n  R2 (series) = 17.61 \u03A9\nInsertion loss \u2248 3.00 "
        "dB\nReturn loss (matched): \u221E (ideal)");
    // Without a design, the text is a single em dash.
    EXPECT_EQ(padResultText(std::nullopt), "\u2014");
    const auto blocks = padBlocks(*pi);
    // A Pi pad runs shunt, series, shunt, with the series resistor carrying r2.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].type, BlockType::shuntR);
    EXPECT_EQ(blocks[1].type, BlockType::seriesR);
    EXPECT_EQ(blocks[2].type, BlockType::shuntR);
    EXPECT_DOUBLE_EQ(blocks[1].value, pi->r2);
    const auto t = padBlocks(*designPad(PadType::tee, 50, 20).design);
    EXPECT_EQ(t[0].type, BlockType::seriesR);
    EXPECT_EQ(t[1].type, BlockType::shuntR);
    // 10.10 Ω is the 20 dB T shunt value from the table. The three ids rise in chain order.
    EXPECT_NEAR(t[1].value, 10.10, 0.005);
    EXPECT_LT(idNumber(t[0]), idNumber(t[1]));
    EXPECT_LT(idNumber(t[1]), idNumber(t[2]));
}

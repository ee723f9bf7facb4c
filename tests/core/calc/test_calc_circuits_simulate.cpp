#include <gtest/gtest.h>

#include <cmath>

#include "calc/attenuator.h"
#include "calc/lc_filter.h"
#include "calc/microstrip_calc.h"
#include "calc/q_loss.h"
#include "sim/sim_circuit.h"

// The calculators' circuits run through the simulator's own engine: a wrong unit (nH for H, mm for
// m) or a wrong block kind shows as a response far from the design.

using namespace korvex;
using namespace korvex::calc;

namespace {

struct Response {
    double s11Db, s21Db, s21Deg;
};

// S11 and S21 of a chain of blocks alone between the two ports at f GHz.
Response response(SimCircuit& c, const std::vector<CircuitBlock>& blocks, double fGHz) {
    c.startFreq = fGHz;
    c.endFreq = fGHz;
    c.numPoints = 2;  // the fewest the sweep takes
    const auto pts = c._simulateCircuitOnce(std::nullopt, blocks, {{2, {}}});
    if (pts.empty() || pts[0].sParams.size() < 4) return {NAN, NAN, NAN};
    const Complex s21 = pts[0].sParams[1];
    return {20 * std::log10(pts[0].sParams[0].abs()), 20 * std::log10(s21.abs()), s21.arg() * 180 / M_PI};
}

// What the simulator takes from a substrate map: values in mm, its units set to mm.
void takeSubstrate(SimCircuit& c, const SubstrateData& s) {
    c.er = s.at("er");
    c.mur = s.at("mur");
    c.h = s.at("h");
    c.t = s.at("t");
    c.rough = s.at("rough");
    c.hUnit = c.tUnit = c.roughUnit = "mm";
    c.cond = s.at("cond");
    c.tand = s.at("tand");
    c.dlm = s.at("dlm");
    c.freqForEpsrTanD = s.at("freqForEpsrTanD");
    c.lowFreqForTanD = s.at("lowFreqForTanD");
    c.highFreqForTanD = s.at("highFreqForTanD");
}

}  // namespace

TEST(CalcCircuitsSimulate, PadsAttenuateAndStayMatched) {
    for (PadType type : {PadType::tee, PadType::pi}) {
        SimCircuit c;
        const auto [s11, s21, deg] = response(c, padBlocks(*designPad(type, 50, 10).design), 1.0);
        EXPECT_NEAR(s21, -10.0, 1e-6);
        EXPECT_LT(s11, -80.0);
    }
}

TEST(CalcCircuitsSimulate, FiltersPassAndStopWhereDesigned) {
    struct Case {
        const char* type;
        double fGHz;
        double s21Min, s21Max;
    } cases[] = {
        {"LPF", 2.4, -3.02, -3.00},  // Butterworth cut-off
        {"LPF", 0.5, -0.01, 0.0},   {"HPF", 0.5, -200, -30},
        {"BPF", 2.4, -1e-4, 0.0},   {"BSF", 2.4 * (1 + 1e-6), -400, -60},
    };
    for (const Case& k : cases) {
        FilterForm f;
        f.type = k.type;
        ASSERT_TRUE(calcFilter(f).ok);
        SimCircuit c;
        const double s21 = response(c, f.output, k.fGHz).s21Db;
        EXPECT_GE(s21, k.s21Min) << k.type << " " << k.fGHz;
        EXPECT_LE(s21, k.s21Max) << k.type << " " << k.fGHz;
    }
}

TEST(CalcCircuitsSimulate, MicrostripLineArrivesAsDesigned) {
    std::vector<Response> sent;
    for (bool physical : {false, true}) {
        MicrostripForm m;
        m.dlm = "0";
        m.sendPhysical = physical;
        calcZ0ToW(m);  // a 50 ohm width
        const LineSend s = buildLineSend(m);
        SimCircuit c;
        takeSubstrate(c, s.substrate);
        sent.push_back(response(c, {s.block}, 5.0));
        // A 50 ohm line is matched whichever way it is sent.
        EXPECT_LT(sent.back().s11Db, -35.0) << physical;
    }
    // Ideal: lossless, 150.3 degrees long. Physical: the same delay on the simulator's substrate,
    // with a small loss of its own line model.
    EXPECT_NEAR(sent[0].s21Db, 0.0, 1e-4);
    EXPECT_NEAR(sent[0].s21Deg, -150.32, 0.05);
    EXPECT_LT(sent[1].s21Db, -0.02);
    EXPECT_GT(sent[1].s21Db, -0.2);
    EXPECT_NEAR(sent[1].s21Deg, sent[0].s21Deg, 1.0);
}

TEST(CalcCircuitsSimulate, LossyInductorLosesWhatItsQSays) {
    SimCircuit c;
    // 33 nH with 2 ohm ESR in series at 1 GHz: an insertion loss a little over 2 / (2·50) in power.
    const auto blocks = qLossBlocks(ElementKind::inductor, 33, 2, false);
    const double s21 = response(c, blocks, 1.0).s21Db;
    const double xl = 2 * M_PI * 1e9 * 33e-9;
    const double expected = 20 * std::log10(100.0 / std::hypot(102.0, xl));
    EXPECT_NEAR(s21, expected, 1e-6);
}

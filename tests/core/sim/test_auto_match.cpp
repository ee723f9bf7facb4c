#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

#include "rf/number_text.h"
#include "sim/auto_match.h"
#include "sim/real_match_command.h"

using namespace korvex;

namespace {

Complex gammaOf(const Complex& z) {
    return (z - Complex(50.0)) / (z + Complex(50.0));
}

// A one-port load R + jX at every frequency of [f1, f2] GHz, X from a series L (nH) or C (pF).
RFFilePtr rlcLoad(double r, double lnH, double cpF, double f1, double f2, int count) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < count; ++i) {
        const double f = f1 + (f2 - f1) * i / (count - 1);
        const double w = 2 * M_PI * f * 1e9;
        double x = w * lnH * 1e-9;
        if (cpF > 0) x -= 1.0 / (w * cpF * 1e-12);
        pts.emplace_back(f, SParamList{gammaOf(Complex(r, x))});
    }
    return makeRFFile("load.s1p", std::move(pts));
}

// A two-port whose S-parameters are the same at every frequency.
RFFilePtr flatTwoPort(Complex s11, Complex s21, Complex s22, double f1 = 0.5, double f2 = 1.5) {
    std::vector<TouchstonePoint> pts;
    for (double f : {f1, (f1 + f2) / 2, f2}) pts.emplace_back(f, SParamList{s11, s21, s21, s22});
    return makeRFFile("dev.s2p", std::move(pts));
}

SimulatorModel modelWith(const RFFilePtr& file, double f1, double f2, int points) {
    SimulatorModel m;
    m.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = file};
    m.startFreq = f1;
    m.endFreq = f2;
    m.numPoints = points;
    m.tuneFreq = (f1 + f2) / 2;
    return m;
}

double worstS11Near(const std::vector<TouchstonePoint>& pts, double f, double halfGHz) {
    double worst = 0;
    for (const auto& p : pts)
        if (std::abs(p.freq - f) <= halfGHz + 1e-12) worst = std::max(worst, p.sParams[0].abs());
    return worst;
}

MatchingResult lcResult(MatchTopology topo, CircuitConfig cfg, std::vector<double> in,
                        std::map<int, std::vector<double>> out = {},
                        std::map<int, MatchTopology> outTopo = {}) {
    std::optional<double> v3;
    if (in.size() > 2) v3 = in[2];
    std::map<int, CircuitConfig> outCfg;
    for (const auto& [p, v] : out) outCfg[p] = cfg;
    return MatchingResult(cfg, topo, outCfg, outTopo, {}, in[0], in[1], v3, "", {}, {}, std::move(out), "");
}

}  // namespace

// ---------------------------------------------------------------- the band and the refusals

TEST(AutoMatchBand, MarkersGiveOneBandAndOnePortEach) {
    SimulatorModel m = modelWith(flatTwoPort(Complex(0.3), Complex(0.8), Complex(0.2)), 0.5, 1.5, 11);
    TuneMarkers mk{{1.0, 1.2}, {{0, 0.1}}, {{0, 2}, {1, 2}}};
    const MatchBand b = buildMatchBand(m, *m.dutBlock, &mk);
    ASSERT_EQ(b.ports, (std::vector<int>{1, 1}));
    EXPECT_EQ(b.bwsMHz, (std::vector<double>{100.0, 50.0}));  // no width for marker 1: 50 MHz
    EXPECT_NEAR(b.lo, 0.95, 1e-12);
    EXPECT_NEAR(b.hi, 1.225, 1e-12);
    EXPECT_NEAR(b.centreGHz, 1.0875, 1e-12);
    EXPECT_NEAR(b.widthMHz, 275.0, 1e-9);
}

TEST(AutoMatchBand, MarkersOnTheInputPortFallBackToChosenPorts) {
    SimulatorModel m = modelWith(flatTwoPort(Complex(0.3), Complex(0.8), Complex(0.2)), 0.5, 1.5, 11);
    TuneMarkers mk{{1.0}, {{0, 0.1}}, {{0, 1}}};
    m.selectedMatchOutputPorts = {1};
    m.targetBWs = {30};
    MatchBand b = buildMatchBand(m, *m.dutBlock, &mk);
    EXPECT_EQ(b.ports, std::vector<int>{1});
    EXPECT_EQ(b.bwsMHz, std::vector<double>{30.0});
    m.targetBWs = {30, 40};  // not one per port: 50 MHz
    b = buildMatchBand(m, *m.dutBlock, &mk);
    EXPECT_EQ(b.bwsMHz, std::vector<double>{50.0});
    m.selectedMatchOutputPorts.clear();
    b = buildMatchBand(m, *m.dutBlock, &mk);
    EXPECT_EQ(b.ports, std::vector<int>{1});  // the device's output port
    EXPECT_DOUBLE_EQ(b.freqsGHz[0], 1.0);
}

TEST(AutoMatchBand, OnePortWithZeroWidthTakesTheDeviceSpanClamped) {
    SimulatorModel m = modelWith(rlcLoad(20, 5, 0, 0.8, 0.805, 3), 0.8, 0.805, 3);
    TuneMarkers mk{{0.8}, {{0, 0.0}}, {{0, 1}}};
    const MatchBand b = buildMatchBand(m, *m.dutBlock, &mk);
    EXPECT_NEAR(b.centreGHz, 0.8025, 1e-12);
    EXPECT_DOUBLE_EQ(b.widthMHz, 20.0);  // 5 MHz of data, clamped up
}

TEST(AutoMatchGuards, RefusalsInOrder) {
    const TuneMarkers mk{{1.0}, {}, {{0, 2}}};
    const TuneMarkers none{};
    SimulatorModel empty;
    EXPECT_EQ(idealMatchRefusal(empty, &mk), "No S2P & S3P (DUT) block found in circuit.");

    SimulatorModel gain = modelWith(flatTwoPort(Complex(0.1), Complex(1.01), Complex(0.1)), 0.5, 1.5, 11);
    EXPECT_EQ(idealMatchRefusal(gain, &mk),
              "Auto matching is not available for SNP files with gain. It is optimized for passive component "
              "matching.");
    // A reflection above 1 is no gain.
    SimulatorModel refl = modelWith(flatTwoPort(Complex(1.2), Complex(0.5), Complex(0.1)), 0.5, 1.5, 11);
    EXPECT_FALSE(_snpFileHasGain(*refl.dutBlock->s2pFile));

    std::vector<TouchstonePoint> p3{TouchstonePoint(1.0, SParamList(9, Complex(0.1)))};
    SimulatorModel three = modelWith(makeRFFile("x.s3p", p3), 0.5, 1.5, 11);
    EXPECT_EQ(idealMatchRefusal(three, &mk),
              "Ideal auto matching is only available for 2-port or less (S1P, S2P).");

    SimulatorModel ok = modelWith(flatTwoPort(Complex(0.3), Complex(0.8), Complex(0.2)), 0.5, 1.5, 11);
    EXPECT_EQ(idealMatchRefusal(ok, nullptr), "Please add a Tune Freq marker and define BW/Port first.");
    EXPECT_EQ(idealMatchRefusal(ok, &none), "Please add a Tune Freq marker and define BW/Port first.");
    EXPECT_EQ(idealMatchRefusal(ok, &mk), std::nullopt);
    ok.selectedMatchOutputPorts = {2};  // left from a three-port set-up
    EXPECT_NE(idealMatchRefusal(ok, &mk), std::nullopt);

    // A tune marker beyond the device's data (0.5 ... 1.5 GHz) would be matched to the edge point.
    ok.selectedMatchOutputPorts = {};
    const TuneMarkers outside{{1.0, 1.6}, {}, {{0, 2}}};
    EXPECT_EQ(idealMatchRefusal(ok, &outside).value_or(""),
              "Tune marker T2 (1.600 GHz) lies outside the device data (0.5 to 1.5 GHz).");

    // A device without points counts as a one-port and passes the port guard.
    SimulatorModel bare = modelWith(makeRFFile("e.s1p", std::vector<TouchstonePoint>{}), 0.5, 1.5, 11);
    EXPECT_EQ(idealMatchRefusal(bare, &mk).value_or(""), "");
}

// ---------------------------------------------------------------- resampling and requests

TEST(AutoMatchResample, OwnPointsOrSweepGrid) {
    SimulatorModel m = modelWith(rlcLoad(20, 5, 0, 0.5, 1.5, 21), 0.5, 1.5, 11);
    const auto& pts = m.dutBlock->s2pFile->s2pData;
    auto r = _resampleDutDataForMatch(m, pts);
    ASSERT_EQ(r.size(), 11u);  // more points than the sweep: the sweep's grid
    EXPECT_DOUBLE_EQ(r[5].freq, 1.0);
    EXPECT_NEAR(r[5].sParams[0].re, pts[10].sParams[0].re, 1e-12);
    m.numPoints = 101;
    EXPECT_EQ(_resampleDutDataForMatch(m, pts).size(), 21u);
    // Fewer than 60 points and a band inside the sweep: the device's own points.
    EXPECT_EQ(_resampleDutDataForMatch(m, pts, 60, 0.9, 1.1).size(), 21u);
    r = _resampleDutDataForMatch(m, pts, 5, 0.9, 1.1);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_DOUBLE_EQ(r.front().freq, 0.9);
    EXPECT_DOUBLE_EQ(r.back().freq, 1.1);
    EXPECT_TRUE(_resampleDutDataForMatch(m, {}).empty());
}

TEST(AutoMatchRequest, UnitsCapsAndPortChecks) {
    SimulatorModel m = modelWith(flatTwoPort(Complex(0.3), Complex(0.8), Complex(0.2)), 0.5, 1.5, 11);
    m.hUnit = "mil";
    m.h = 20;
    m.matchComponentType = "MLIN";
    m.maxStub = 70;
    const TuneMarkers mk{{1.0}, {{0, 0.1}}, {{0, 2}}};
    const MatchBand b = buildMatchBand(m, *m.dutBlock, &mk);
    const MatchPreparation prep = prepareMatch(m, *m.dutBlock, b);
    EXPECT_DOUBLE_EQ(prep.maxStubMm, 50.0);
    const MatchRequest r = buildMatchRequest(m, *m.dutBlock, b, prep, true, MatchTopology::l_sh_port, {});
    EXPECT_NEAR(r.subHmm, 0.508, 1e-12);
    EXPECT_FALSE(r.tJunctionOverride.has_value());
    EXPECT_EQ(r.outputPorts, std::vector<int>{1});
    // The shunt ranges travel in their own units, apart from the series ones.
    ASSERT_TRUE(r.shuntRanges.has_value());
    EXPECT_EQ(r.shuntRanges->minLnH, m.minShL);
    EXPECT_EQ(r.shuntRanges->maxLnH, m.maxShL);
    EXPECT_EQ(r.shuntRanges->minCpF, m.minShC);
    EXPECT_EQ(r.shuntRanges->maxCpF, m.maxShC);
    MatchBand bad = b;
    bad.ports = {2};
    EXPECT_THROW(buildMatchRequest(m, *m.dutBlock, bad, prep, true, MatchTopology::l_sh_port, {}), Error);
}

// ---------------------------------------------------------------- placing

TEST(AutoMatchPlace, BlockKindsValuesAndOrder) {
    SimulatorModel m = modelWith(flatTwoPort(Complex(0.3), Complex(0.8), Complex(0.2)), 0.5, 1.5, 11);
    const MatchingResult r = lcResult(MatchTopology::l_sh_dut, CircuitConfig::seriesL, {2e-9, 1e-12},
                                      {{1, {3e-9, 2e-12}}}, {{1, MatchTopology::l_sh_dut}});
    _applySequentialMatch(m, r, true, -1);
    _applySequentialMatch(m, r, false, 1);
    ASSERT_EQ(m.inputBlocks.size(), 2u);
    EXPECT_EQ(m.inputBlocks[0].type, BlockType::seriesL);
    EXPECT_DOUBLE_EQ(m.inputBlocks[0].value, 2e-9);
    EXPECT_EQ(m.inputBlocks[1].type, BlockType::shuntC);
    const auto& out = m.outputBranches.at(2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, BlockType::shuntC);  // next to the device
    EXPECT_DOUBLE_EQ(out[0].value, 2e-12);
    EXPECT_EQ(out[1].type, BlockType::seriesL);
    EXPECT_NE(m.inputBlocks[0].id, m.inputBlocks[1].id);
    EXPECT_EQ(m.inputBlocks[0].id.rfind("blk_", 0), 0u);
}

TEST(AutoMatchPlace, ZerosSnappingAndLines) {
    SimCircuit c;
    c.tuneFreq = 2.0;
    struct Case {
        BlockType kind;
        double v;
        BlockType want;
        double wantValue;
    } cases[] = {
        {BlockType::seriesL, 0.0, BlockType::seriesR, 0.0},
        {BlockType::shuntL, 0.0, BlockType::shuntC, 0.0},
        {BlockType::seriesL, 1.237e-9, BlockType::seriesL, 1.24e-9},
        {BlockType::shuntC, 0.4449e-12, BlockType::shuntC, 0.44e-12},
        {BlockType::seriesLine, 0.0, BlockType::seriesLine, 50.0},
    };
    for (const Case& k : cases) {
        const auto b = _createBlocksWithRealData(c, {k.kind}, {k.v}, false);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].type, k.want) << name(k.kind);
        EXPECT_NEAR(b[0].value, k.wantValue, 1e-18) << name(k.kind);
    }
    // A real inductor keeps its value.
    EXPECT_DOUBLE_EQ(_createBlocksWithRealData(c, {BlockType::seriesL}, {1.237e-9}, true)[0].value, 1.237e-9);
    // A line's electrical length follows its substrate's effective permittivity at the tab frequency.
    const double eeff = SimCircuit::_analyzeMicrostrip(c.calcW * 1e-3, c.h * 1e-3, c.t * 1e-3, c.er, 2.0,
                                                       c.substrateOptions())
                            .eeff;
    const auto line = _createBlocksWithRealData(c, {BlockType::seriesLine}, {0.01}, false)[0];
    EXPECT_NEAR(line.value2, std::round(0.01 / (2.997925e8 / (2e9 * std::sqrt(eeff))) * 3600) / 10, 1e-9);
    // Three output values are placed device side first.
    const MatchingResult r = lcResult(MatchTopology::l_sh_dut, CircuitConfig::seriesL, {1e-9, 1e-12},
                                      {{0, {1e-9, 2e-12, 3e-9}}}, {{0, MatchTopology::t_type}});
    EXPECT_EQ(outputValuesDeviceFirst(r, 0), (std::vector<double>{3e-9, 2e-12, 1e-9}));
}

// ---------------------------------------------------------------- acceptance tests

TEST(AutoMatchTarget, EachPortAgainstItsOwnTarget) {
    auto point = [](double f, double in, double out) {
        return TouchstonePoint(f, SParamList{Complex(in), Complex(0.5), Complex(0.5), Complex(out)});
    };
    MatchingResult r = lcResult(MatchTopology::l_sh_dut, CircuitConfig::seriesL, {1e-9, 1e-12});
    r.simulatedData = {point(1.0, std::pow(10, -25 / 20.0), std::pow(10, -15 / 20.0))};
    EXPECT_FALSE(_matchingResultMeetsTargetRL(r, 0, {1}, 1.0, 0.1, -20));
    EXPECT_TRUE(_matchingResultMeetsTargetRL(r, 0, {1}, 1.0, 0.1, -20, {{1, -10.0}}));
    // Exactly the limit passes; no point in the band fails.
    MatchingResult one = lcResult(MatchTopology::l_sh_dut, CircuitConfig::seriesL, {1e-9, 1e-12});
    one.simulatedData = {TouchstonePoint(1.0, SParamList{Complex(0.1)})};
    EXPECT_TRUE(_matchingResultMeetsTargetRL(one, 0, {0}, 1.0, 0.1, -20));
    EXPECT_FALSE(_matchingResultMeetsTargetRL(one, 0, {0}, 2.0, 0.1, -20));
}

TEST(AutoMatchFineTune, NoBandPointLeavesTheResult) {
    SimulatorModel m = modelWith(rlcLoad(20, 5, 0, 0.5, 1.5, 21), 0.5, 1.5, 21);
    const MatchingResult r = lcResult(MatchTopology::l_sh_dut, CircuitConfig::seriesL, {3e-9, 2e-12});
    const MatchingResult t = _fineTuneMatchingResult(m, *m.dutBlock, r, 0.001, 3.0);
    EXPECT_EQ(t.value1, r.value1);
    EXPECT_EQ(t.value2, r.value2);
}

// ---------------------------------------------------------------- the whole run

TEST(AutoMatchRun, RandomPassiveLoadsAreMatchedInThePlacedCircuit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ur(5, 250), ul(0, 20), uc(0, 1);
    int done = 0;
    while (done < 30) {
        const double r = ur(rng), l = ul(rng);
        const double c = uc(rng) < 0.5 ? 0.0 : 1 + 10 * uc(rng);
        const double w = 2 * M_PI * 1e9;
        const Complex z(r, w * l * 1e-9 - (c > 0 ? 1 / (w * c * 1e-12) : 0));
        if (gammaOf(z).abs() >= 0.9) continue;
        ++done;
        SimulatorModel m = modelWith(rlcLoad(r, l, c, 0.9, 1.1, 41), 0.9, 1.1, 41);
        const TuneMarkers mk{{1.0}, {{0, 0.01}}, {{0, 1}}};
        ASSERT_EQ(idealMatchRefusal(m, &mk), std::nullopt);
        const MatchBand band = buildMatchBand(m, *m.dutBlock, &mk);
        const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, band);
        ASSERT_TRUE(out.result) << "R=" << r << " L=" << l << " C=" << c;
        const CircuitBlock dut = *m.dutBlock;
        resetForMatch(m, dut, m.activeOutputPort);
        placeIdealMatch(m, band, *out.result);
        const auto pts = m._runSimulation().points;
        EXPECT_LE(worstS11Near(pts, 1.0, 0.0), 0.1) << "R=" << r << " L=" << l << " C=" << c;
        EXPECT_TRUE(m.lastMatchResult.has_value());
        EXPECT_FALSE(m.inputBlocks.empty());
    }
}

// A tuning band that reaches past the device's data is matched on the sweep's points there, which
// hold the data's end values: the outcome says how many, on which side, and of which band.
TEST(AutoMatchRun, BandPointsBeyondTheDataAreNamed) {
    // A series R+L measured 1.6 to 2.4 GHz, swept 0.4 to 8 GHz; T1 at 2.352 GHz, 559 MHz wide.
    SimulatorModel m = modelWith(rlcLoad(30, 5, 0, 1.6, 2.4, 81), 0.4, 8.0, 801);
    const TuneMarkers beyond{{2.352}, {{0, 0.559}}, {{0, 1}}};
    ASSERT_EQ(idealMatchRefusal(m, &beyond), std::nullopt);
    const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &beyond));
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.beyondData,
              "24 of 58 tuning band points lie beyond the band of load.s1p (1.6 to 2.4 GHz) and hold its end "
              "values (24 above)");

    // Within the data nothing is said.
    const TuneMarkers inside{{2.0}, {{0, 0.2}}, {{0, 1}}};
    EXPECT_EQ(runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &inside)).beyondData, "");
}

// A match judged partly on copies of the data's end values is placed, but not as a whole: its notice
// is partial and says what was placed and what was left unmeasured, never opening with a done phrase.
TEST(AutoMatchRun, APlacedMatchSaysWhatItWasJudgedOn) {
    const std::string beyond =
        "3 of 9 tuning band points lie beyond the band of load.s1p (1.6 to 2.4 GHz) and "
        "hold its end values (3 above)";
    struct Case {
        bool fastL;
        std::string beyondData;
        StepOutcome outcome;
        std::string text;
    } cases[] = {
        {false, "", StepOutcome::done, "Match Complete & Optimized!"},
        {true, "", StepOutcome::done, "Fast L-Match Found & Optimized!"},
        {false, beyond, StepOutcome::partial,
         "Ideal match placed, judged in part on values no one measured: " + beyond + "."},
        {true, beyond, StepOutcome::partial,
         "Fast L-Match placed, judged in part on values no one measured: " + beyond + "."},
    };
    for (const Case& c : cases) {
        IdealSearchOutcome out;
        out.fastL = c.fastL;
        out.beyondData = c.beyondData;
        const PlacedMatchNotice notice = placedMatchNotice(out);
        EXPECT_EQ(notice.outcome, c.outcome) << c.text;
        EXPECT_EQ(notice.text, c.text);
    }
}

// The band is counted against the device's data whatever the sweep reaches: a sweep over the
// device's own band (as loading a device sets it), or narrower still, counts the band's points on
// its grid continued past its ends, as a sweep that covers the band counts its own.
TEST(AutoMatchRun, BandBeyondTheDataIsCountedWhateverTheSweep) {
    // A 30 ohm + 4 nH load measured 1.6 to 2.4 GHz; T1 at 2.0 GHz, 925 MHz wide (1.5375 to 2.4625).
    const TuneMarkers wide{{2.0}, {{0, 0.925}}, {{0, 1}}};
    struct Sweep {
        double start, end;
        int points;
    };
    for (const Sweep& s :
         {Sweep{1.0, 3.0, 201}, Sweep{1.6, 2.4, 81}, Sweep{1.8, 2.2, 41}, Sweep{2.6, 2.8, 21}}) {
        SCOPED_TRACE(std::to_string(s.start) + " to " + std::to_string(s.end));
        SimulatorModel m = modelWith(rlcLoad(30, 4, 0, 1.6, 2.4, 81), s.start, s.end, s.points);
        ASSERT_EQ(idealMatchRefusal(m, &wide), std::nullopt);
        EXPECT_EQ(runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &wide)).beyondData,
                  "12 of 93 tuning band points lie beyond the band of load.s1p (1.6 to 2.4 GHz) and hold its "
                  "end values (6 below, 6 above)");
    }
}

// A device measured at one frequency: loading it sweeps that one frequency, which has no step to lay
// a band on. The band's other points lie beyond its data and are counted, on the sweep's count of
// points from the band's low end to its high end; the device's own frequency among them is within.
TEST(AutoMatchRun, ABandAboutAOnePointDeviceIsCounted) {
    const auto one = makeRFFile(
        "one.s1p", std::vector<TouchstonePoint>{TouchstonePoint(1.0, SParamList{gammaOf(Complex(30, 10))})});
    struct Case {
        int points;
        const char* said;
    } cases[] = {
        {2,
         "2 of 2 tuning band points lie beyond the band of one.s1p (1 to 1 GHz) and hold its end values "
         "(1 below, 1 above)"},
        {11,
         "10 of 11 tuning band points lie beyond the band of one.s1p (1 to 1 GHz) and hold its end values "
         "(5 below, 5 above)"},
    };
    for (const Case& c : cases) {
        SimulatorModel m = modelWith(one, 1.0, 1.0, c.points);
        EXPECT_EQ(tuningBandBeyondData(*m.dutBlock, m, 0.95, 1.05, "hold its end values"), c.said)
            << c.points;
        // A band of that one frequency alone lies within the data.
        EXPECT_EQ(tuningBandBeyondData(*m.dutBlock, m, 1.0, 1.0, "hold its end values"), "") << c.points;
    }
}

TEST(AutoMatchRun, TwoPortGetsBothNetworksAndOneUndoRestores) {
    SimulatorModel m =
        modelWith(flatTwoPort(Complex(0.5, 0.2), Complex(0.6), Complex(-0.4, 0.3)), 0.9, 1.1, 21);
    m.inputBlocks = {CircuitBlock{.type = BlockType::seriesL, .value = 1e-9}};
    const auto before = m.snapshot();
    const TuneMarkers mk{{1.0}, {{0, 0.02}}, {{0, 2}}};
    const MatchBand band = buildMatchBand(m, *m.dutBlock, &mk);
    const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, band);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(m.inputBlocks.size(), 1u);  // the search itself changes nothing
    resetForMatch(m, *m.dutBlock, m.activeOutputPort);
    placeIdealMatch(m, band, *out.result);
    EXPECT_GE(m.inputBlocks.size(), 2u);
    EXPECT_GE(m.outputBranches.at(2).size(), 2u);
    ASSERT_TRUE(m._undo());
    ASSERT_EQ(m.inputBlocks.size(), 1u);
    EXPECT_EQ(m.inputBlocks[0].id, before.inputBlocks[0].id);
    EXPECT_TRUE(m.outputBranches[2].empty());
}

namespace {

// A flat two-port that the set-up feeds at port 2, port 1 being its output, marked at 1 GHz.
struct FedAtPortTwo {
    SimulatorModel m;
    MatchBand band;
    explicit FedAtPortTwo(Complex s21)
        : m(modelWith(flatTwoPort(Complex(0.5, 0.2), s21, Complex(-0.4, 0.3)), 0.9, 1.1, 21)) {
        m.dutBlock->snpPortIn = 2;
        m.dutBlock->snpPortOut = 1;
        m.inputPortIndex = 2;
        m.activeOutputPort = 1;
        const TuneMarkers mk{{1.0}, {{0, 0.02}}, {{0, 1}}};
        band = buildMatchBand(m, *m.dutBlock, &mk);
    }
    // The worst |S(entry)| within 10 MHz of 1 GHz once `r` is placed, and the placed circuit.
    std::pair<double, SimulatorModel> placedWorst(const MatchingResult& r, int entry) const {
        SimulatorModel placed = m;
        resetForMatch(placed, *m.dutBlock, m.activeOutputPort);
        placeIdealMatch(placed, band, r);
        double worst = 0;
        for (const auto& p : placed._runSimulation().points)
            if (std::abs(p.freq - 1.0) <= 0.01 + 1e-12) worst = std::max(worst, p.sParams[entry].abs());
        return {worst, std::move(placed)};
    }
};

}  // namespace

TEST(AutoMatchRun, DeviceFedAtPortTwoIsMatchedThere) {
    // The set-up dialog made port 2 the input and port 1 the output: the placed circuit must be fed
    // at port 2 as the engine assumed, so both ports come out matched in its own sweep.
    const FedAtPortTwo d(Complex(0.6));
    const IdealSearchOutcome out = runIdealSearch(d.m, *d.m.dutBlock, d.band);
    ASSERT_TRUE(out.result);
    const auto [worstIn, placed] = d.placedWorst(*out.result, 3);
    EXPECT_EQ(placed.inputPortIndex, 2);
    // The search stops near the -20 dB target, and the fine-tuning judges the input alone.
    EXPECT_LE(worstIn, 0.15);
    EXPECT_LE(d.placedWorst(*out.result, 0).first, 0.15);
}

TEST(AutoMatchFineTune, JudgesTheInputPortsOwnReflection) {
    // Fed at port 2 through a weak transmission: only that port's own reflection shows whether the
    // input network is right, so a detuned input network must be pulled back by the fine-tuning.
    const FedAtPortTwo d(Complex(0.1));
    const IdealSearchOutcome out = runIdealSearch(d.m, *d.m.dutBlock, d.band);
    ASSERT_TRUE(out.result);
    const MatchingResult detuned =
        _updateResultInputVals(*out.result, {out.result->value1 * 1.12, out.result->value2 * 0.9});
    const MatchingResult tuned = _fineTuneMatchingResult(d.m, *d.m.dutBlock, detuned, 0.02, 1.0);
    EXPECT_LT(d.placedWorst(tuned, 3).first, 0.75 * d.placedWorst(detuned, 3).first);
}

TEST(AutoMatchRun, TextsShowTheFineTunedValues) {
    // The real-part dialog shows these texts as the ideal target; they must name the values that
    // were placed, not the ones the search stopped at before the fine-tuning moved them.
    SimulatorModel m =
        modelWith(flatTwoPort(Complex(0.5, 0.2), Complex(0.6), Complex(-0.4, 0.3)), 0.9, 1.1, 21);
    const TuneMarkers mk{{1.0}, {{0, 0.1}}, {{0, 2}}};
    const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &mk));
    ASSERT_TRUE(out.result);
    const MatchingResult& r = *out.result;
    auto numbers = [](const std::string& text) {
        const auto at = text.find("] ");
        return text.rfind("[Auto:", 0) == 0 && at != std::string::npos ? text.substr(at + 2) : text;
    };
    std::vector<double> in{r.value1, r.value2};
    if (r.value3) in.push_back(*r.value3);
    EXPECT_EQ(numbers(r.valueText), MatchingCalculator::valueTextOf(in, r.config, r.topology));
    ASSERT_EQ(r.outValueTexts.count(1), 1u);
    EXPECT_EQ(numbers(r.outValueTexts.at(1)),
              MatchingCalculator::valueTextOf(r.outValues.at(1), r.outConfigs.at(1), r.outTopologies.at(1)));
}

TEST(AutoMatchFineTune, StaysInsideTheTuningRanges) {
    // Narrow ranges that the best network wants to leave: the search stops at the limits and the
    // fine-tuning must not step past them.
    SimulatorModel m = modelWith(rlcLoad(12, 3, 0, 0.9, 1.1, 41), 0.9, 1.1, 41);
    m.maxSeL = m.maxShL = 4;
    m.maxSeC = m.maxShC = 3;
    m.minSeL = m.minShL = 1;
    m.minSeC = m.minShC = 1;
    const TuneMarkers mk{{1.0}, {{0, 0.05}}, {{0, 1}}};
    const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &mk));
    ASSERT_TRUE(out.result);
    resetForMatch(m, *m.dutBlock, m.activeOutputPort);
    placeIdealMatch(m, buildMatchBand(m, *m.dutBlock, &mk), *out.result);
    for (const CircuitBlock& b : m.inputBlocks) {
        const bool inductor = b.type == BlockType::seriesL || b.type == BlockType::shuntL;
        const double unit = inductor ? 1e-9 : 1e-12;
        const double hi = inductor ? 4 : 3;
        if (b.type == BlockType::seriesR) continue;
        EXPECT_LE(b.value, (hi + 0.005) * unit) << name(b.type);
        EXPECT_GE(b.value, (1 - 0.005) * unit) << name(b.type);
    }
}

TEST(AutoMatchRun, CancelledSearchReturnsNothing) {
    SimulatorModel m = modelWith(rlcLoad(15, 8, 0, 0.9, 1.1, 41), 0.9, 1.1, 41);
    const TuneMarkers mk{{1.0}, {{0, 0.01}}, {{0, 1}}};
    std::atomic<bool> cancel{true};
    IdealMatchProgress progress;
    progress.cancel = &cancel;
    const IdealSearchOutcome out =
        runIdealSearch(m, *m.dutBlock, buildMatchBand(m, *m.dutBlock, &mk), progress);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.result);
}

// ---------------------------------------------------------------- microstrip matches at any frequency

namespace {

// A two-port whose mismatch scales with f0: a series inductance of 60 ohm at f0 before a matched pad
// of padDb, and a shunt capacitance of 20 mS at f0 after it. |S11| about -5.8 dB at f0, and each port
// can be matched on its own.
SParamList padDeviceAt(double f, double f0, double padDb = 6.0) {
    const double k = std::pow(10.0, padDb / 20.0);
    const Complex one(1.0);
    const Complex a = one * ((k + 1 / k) / 2), b = one * (50.0 * (k - 1 / k) / 2),
                  c = one * ((k - 1 / k) / 100.0);
    const Complex x(0.0, 60.0 * f / f0), y(0.0, 0.02 * f / f0);
    // [1 x; 0 1] * [a b; c a] * [1 0; y 1]
    const Complex a1 = a + x * c, b1 = b + x * a, c1 = c, d1 = a;
    const Complex A = a1 + b1 * y, B = b1, C = c1 + d1 * y, D = d1;
    const Complex den = A + B / 50.0 + C * 50.0 + D;
    return {(A + B / 50.0 - C * 50.0 - D) / den, (A * D - B * C) * 2.0 / den, Complex(2.0) / den,
            (-A + B / 50.0 - C * 50.0 + D) / den};
}

// The Simulator as the user leaves it for a microstrip match at f0 on a substrate of height hMm: the
// device's band swept on the device's own frequencies, the tune frequency tuneGHz.
SimulatorModel mlinModelAt(double f0, double tuneGHz, double hMm = 0.5, double padDb = 6.0) {
    constexpr int kCount = 81;
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < kCount; ++i) {
        const double f = f0 * (0.8 + 0.4 * i / (kCount - 1));
        pts.emplace_back(f, padDeviceAt(f, f0, padDb));
    }
    SimulatorModel m = modelWith(makeRFFile("pad.s2p", std::move(pts)), 0.8 * f0, 1.2 * f0, kCount);
    m.tuneFreq = tuneGHz;
    m.h = hMm;
    m.matchComponentType = "MLIN";
    return m;
}

MatchingResult lineResult(MatchTopology inTopo, std::vector<double> in, MatchTopology outTopo,
                          std::vector<double> out) {
    std::optional<double> v3;
    if (in.size() > 2) v3 = in[2];
    return MatchingResult(CircuitConfig::transmissionLine, inTopo, {{1, CircuitConfig::transmissionLine}},
                          {{1, outTopo}}, {}, in[0], in[1], v3, "", {}, {}, {{1, std::move(out)}}, "");
}

int elementCount(MatchTopology t) {
    return t == MatchTopology::l_sh_dut || t == MatchTopology::l_sh_port ? 2 : 3;
}

// A line network at each port whose lengths are whole tenths of a degree at `tuneGHz`, drawn from
// `tenths`.
MatchingResult randomLineResult(const SimulatorModel& m, double tuneGHz, MatchTopology tin,
                                MatchTopology tout, std::mt19937& rng,
                                std::uniform_int_distribution<int>& tenths) {
    const double perMetre = idealLineDegreesPerMetreGHz(m) * tuneGHz;
    auto lengths = [&](MatchTopology t) {
        std::vector<double> v;
        for (int i = 0; i < elementCount(t); ++i) v.push_back(tenths(rng) / 10.0 / perMetre);
        return v;
    };
    return lineResult(tin, lengths(tin), tout, lengths(tout));
}

}  // namespace

// What the engine embeds for a microstrip network is what the Simulator simulates once the network is
// placed: every topology at either port, any line lengths, 1 to 100 GHz, with the tune frequency at
// the match or far from it, on two substrates. Lengths are whole tenths of a degree at the tune
// frequency, the placed lines' own grid, so nothing is left to rounding.
TEST(AutoMatchMlin, PlacedNetworkIsTheScoredNetworkAtEveryFrequency) {
    const MatchTopology topos[] = {MatchTopology::l_sh_port, MatchTopology::l_sh_dut,
                                   MatchTopology::double_stub, MatchTopology::pi_type, MatchTopology::t_type};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> tenths(1, 4000);
    for (double f0 : {1.0, 5.0, 12.0, 20.0, 22.0, 25.0, 27.0, 30.0, 39.0, 60.0, 92.5, 100.0}) {
        for (double tune : {f0, 1.0}) {
            for (double hMm : {0.5, 0.25}) {
                for (MatchTopology tin : topos) {
                    const MatchTopology tout = topos[rng() % std::size(topos)];
                    SimulatorModel m = mlinModelAt(f0, tune, hMm);
                    const CircuitBlock dut = *m.dutBlock;
                    const TuneMarkers mk{{f0}, {{0, 0.02 * f0}}, {{0, 2}}};
                    const MatchBand band = buildMatchBand(m, dut, &mk);
                    const MatchRequest req =
                        buildMatchRequest(m, dut, band, prepareMatch(m, dut, band), true, tin, {{1, tout}});
                    const MatchingResult r = randomLineResult(m, tune, tin, tout, rng, tenths);
                    resetForMatch(m, dut, 2);
                    placeIdealMatch(m, band, r);
                    const auto placed = m._simulateCircuitOnce(m.dutBlock, m.inputBlocks, m.outputBranches);
                    ASSERT_EQ(placed.size(), 81u);
                    for (const TouchstonePoint& p : placed) {
                        SParamList scored = padDeviceAt(p.freq, f0);
                        const double w = 2 * M_PI * p.freq * 1e9;
                        const EmbedOptions o = MatchingCalculator::embedOptionsAt(req, p.freq);
                        MatchingCalculator::embedMatchingToS(
                            scored, 2, 0, {r.value1, r.value2, r.value3.value_or(0.0)}, r.config, tin, w, o);
                        MatchingCalculator::embedMatchingToS(scored, 2, 1, r.outValues.at(1), r.config, tout,
                                                             w, o);
                        for (std::size_t k = 0; k < 4; ++k)
                            ASSERT_LT((scored[k] - p.sParams[k]).abs(), 1e-6)
                                << "f0 " << f0 << " tune " << tune << " h " << hMm << " f " << p.freq
                                << " in " << name(tin) << " out " << name(tout) << " S entry " << k;
                    }
                }
            }
        }
    }
}

// The whole ideal microstrip run in the 24, 28 and 39 GHz bands and at 92.5 GHz, on devices whose
// ports see each other through pads of 0 to 3 dB: the match placed is the one the search found,
// far better than the device's own -6 dB.
TEST(AutoMatchMlin, MillimetreWaveMatchesImproveThePlacedCircuit) {
    for (double f0 : {24.25, 28.0, 39.0, 92.5}) {
        for (double pad : {0.0, 1.0, 3.0}) {
            SimulatorModel m = mlinModelAt(f0, f0, 0.5, pad);
            const CircuitBlock dut = *m.dutBlock;
            const TuneMarkers mk{{f0}, {{0, 0.01 * f0}}, {{0, 2}}};
            const MatchBand band = buildMatchBand(m, dut, &mk);
            const IdealSearchOutcome out = runIdealSearch(m, dut, band);
            ASSERT_TRUE(out.result) << f0 << " GHz, pad " << pad << " dB: " << failedMatchText(out);
            resetForMatch(m, dut, 2);
            placeIdealMatch(m, band, *out.result);
            const auto pts = m._runSimulation().points;
            const double half = 0.005 * f0;
            double alone = 0;
            for (const auto& p : pts)
                if (std::abs(p.freq - f0) <= half + 1e-12)
                    alone = std::max(alone, padDeviceAt(p.freq, f0, pad)[0].abs());
            EXPECT_GT(20 * std::log10(alone), -7.0) << f0;
            EXPECT_LT(20 * std::log10(worstS11Near(pts, f0, half)), -25.0)
                << f0 << " GHz, pad " << pad << " dB: " << out.result->valueText;
        }
    }
}

// A network that leaves a port worse matched over the band than the device alone is named with that
// port and both levels, and the run's failure says so; one that changes nothing is not. The pad of
// 100 dB keeps what happens at one port from the other.
TEST(AutoMatchMlin, NetworkWorseThanTheDeviceAloneIsNamed) {
    const double f0 = 92.5, padDb = 100.0;
    SimulatorModel m = mlinModelAt(f0, f0, 0.5, padDb);
    const CircuitBlock dut = *m.dutBlock;
    const TuneMarkers mk{{f0}, {{0, 0.02 * f0}}, {{0, 2}}};
    const MatchBand band = buildMatchBand(m, dut, &mk);
    const double perMetre = idealLineDegreesPerMetreGHz(m) * f0;
    // An open stub of 80 degrees at the port nearly shorts it; one of 0 degrees is no stub at all.
    const double shorting = 80.0 / perMetre;
    auto worstAloneDb = [&](int k) {
        double worst = 0;
        for (const auto& p : m._simulateCircuitOnce(m.dutBlock, {}, {}))
            if (std::abs(p.freq - f0) <= 0.01 * f0 + 1e-12)
                worst = std::max(worst, padDeviceAt(p.freq, f0, padDb)[k].abs());
        return 20 * std::log10(worst);
    };
    const struct {
        std::vector<double> in, out;
        std::optional<int> port;
    } cases[] = {
        {{shorting, 0.0}, {0.0, 0.0}, 0},
        {{0.0, 0.0}, {shorting, 0.0}, 1},
        {{0.0, 0.0}, {0.0, 0.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const MatchingResult r = lineResult(MatchTopology::l_sh_port, c.in, MatchTopology::l_sh_port, c.out);
        const auto worse = matchLeavesDeviceWorse(m, dut, r, band, portTargetsOf(m)).worse;
        ASSERT_EQ(worse.has_value(), c.port.has_value());
        if (!worse) continue;
        EXPECT_EQ(worse->port, *c.port);
        EXPECT_NEAR(worse->aloneDb, worstAloneDb(*c.port == 0 ? 0 : 3), 1e-9);
        EXPECT_GT(worse->placedDb, -1.0);
        IdealSearchOutcome failed;
        failed.worse = worse;
        const std::string s = *c.port == 0 ? "S11" : "S22";
        EXPECT_EQ(failedMatchText(failed),
                  "Matching Failed: the best match found leaves " + s + " at " + toFixed(worse->placedDb, 2) +
                      " dB in the tuning band, worse than the device alone (" + toFixed(worse->aloneDb, 2) +
                      " dB) and outside its target (-20.00 dB). Try adjusting range or frequency.");
    }
    EXPECT_EQ(failedMatchText({}), "Matching Failed. Try adjusting range or frequency.");
}

// A device already matched far better than any network of the tuning ranges can leave it (the
// smallest L and C still mismatch it): against a target stricter still it gets no network and no
// success, and the run says why; against the usual -20 dB the match is placed, saying what the
// device's own match gave up.
TEST(AutoMatchRun, ADeviceNoNetworkImprovesIsLeftAsItIsUnlessWithinTarget) {
    const struct {
        const char* type;
        double target;
        bool refused;
    } cases[] = {{"L/C", -70.0, true}, {"L/C", -20.0, false}, {"MLIN", -20.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.target);
        SimulatorModel m = modelWith(flatTwoPort(Complex(0.001), Complex(0.9), Complex(0.001)), 0.5, 1.5, 11);
        m.matchComponentType = c.type;
        m.inputTargetRL = c.target;
        m.minStub = m.minTL = 2.0;
        const TuneMarkers mk{{1.0}, {{0, 0.1}}, {{0, 2}}};
        const MatchBand band = buildMatchBand(m, *m.dutBlock, &mk);
        const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, band);
        ASSERT_EQ(out.result.has_value(), !c.refused);
        const WorseThanDevice& worse = c.refused ? *out.worse : out.gaveUp.at(0);
        EXPECT_EQ(out.worse.has_value(), c.refused);
        EXPECT_NEAR(worse.aloneDb, -60.0, 1e-9);
        EXPECT_GT(worse.placedDb, worse.aloneDb);
        if (c.refused)
            EXPECT_EQ(failedMatchText(out).rfind("Matching Failed: the best match found leaves S", 0), 0u);
        else
            EXPECT_NE(placedMatchNotice(out).text.find("went from -60.00 dB to"), std::string::npos);
    }
}

// ---------------------------------------------------------------- judged against the device alone

// Only a port left worse than the device alone AND outside its target refuses a match; a port left
// worse within its target is what the match gave up, and the success says so.
TEST(AutoMatchJudge, RefusesOnlyAPortWorseThanAloneAndOutsideItsTarget) {
    const struct {
        double alone11, alone22, placed11, placed22;
        std::map<int, double> outputTargets;
        std::optional<int> refused;
        std::vector<int> gaveUp;
    } cases[] = {
        // S11 from -13.4 to -68.0 dB, S22 from -44.79 to -29.41 dB: both within -20 dB.
        {-13.4, -44.79, -68.0, -29.41, {}, std::nullopt, {1}},
        {-13.4, -44.79, -68.0, -15.0, {}, 1, {}},
        {-13.4, -44.79, -68.0, -15.0, {{1, -10.0}}, std::nullopt, {1}},
        {-13.4, -44.79, -68.0, -29.41, {{1, -35.0}}, 1, {}},
        {-30.0, -10.0, -25.0, -30.0, {}, std::nullopt, {0}},
        {-30.0, -10.0, -15.0, -30.0, {}, 0, {}},
        {-40.0, -40.0, -25.0, -15.0, {}, 1, {0}},
        {-40.0, -40.0, -15.0, -15.0, {}, 0, {}},
        {-13.4, -44.79, -13.4, -44.79, {}, std::nullopt, {}},
    };
    const auto lin = [](double db) { return Complex(std::pow(10.0, db / 20.0)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.alone11 << " " << c.alone22 << " -> " << c.placed11 << " " << c.placed22);
        SimulatorModel m = modelWith(flatTwoPort(lin(c.alone11), Complex(0.1), lin(c.alone22)), 0.5, 1.5, 11);
        m.outputTargetRLMap = c.outputTargets;
        const TuneMarkers mk{{1.0}, {{0, 0.1}}, {{0, 2}}};
        const MatchBand band = buildMatchBand(m, *m.dutBlock, &mk);
        auto placed = m._simulateCircuitOnce(m.dutBlock, {}, {});
        for (auto& p : placed) {
            p.sParams[0] = lin(c.placed11);
            p.sParams[3] = lin(c.placed22);
        }
        const DeviceComparison judged =
            placedLeavesDeviceWorse(m, *m.dutBlock, placed, band, portTargetsOf(m));
        ASSERT_EQ(judged.worse.has_value(), c.refused.has_value());
        if (judged.worse) {
            EXPECT_EQ(judged.worse->port, *c.refused);
            EXPECT_NEAR(judged.worse->placedDb, *c.refused ? c.placed22 : c.placed11, 1e-9);
        }
        std::vector<int> gaveUp;
        for (const WorseThanDevice& w : judged.gaveUp) gaveUp.push_back(w.port);
        EXPECT_EQ(gaveUp, c.gaveUp);
    }

    // The two-port: placed, and its success names what S22 gave up.
    IdealSearchOutcome out;
    out.gaveUp = {{1, -29.41, -44.79, -20.0}};
    EXPECT_EQ(
        placedMatchNotice(out).text,
        "Match Complete & Optimized! S22 went from -44.79 dB to -29.41 dB, within its target (-20.00 dB).");
    EXPECT_EQ(placedMatchNotice(out).outcome, StepOutcome::done);
    EXPECT_EQ(realMatchRefusalText({0, -0.73, -6.87, -20.0}),
              "Real match not applied: the real match found leaves S11 at -0.73 dB in the tuning band, worse "
              "than the device alone (-6.87 dB) and outside its target (-20.00 dB).");
}

// ---------------------------------------------------------------- real microstrip lines

namespace {

// The reflections of the circuit at its tune frequency.
SParamList atTuneFrequency(const SimulatorModel& m) {
    SimulatorModel c = m;
    c.startFreq = c.endFreq = c.tuneFreq;
    c.numPoints = 2;
    c.inputPortIndex = m.dutBlock->snpPortIn;
    return c._simulateCircuitOnce(c.dutBlock, c.inputBlocks, c.outputBranches).front().sParams;
}

void expectPhysicalWithJunctions(const SimulatorModel& m) {
    auto check = [](const std::vector<CircuitBlock>& chain) {
        for (const CircuitBlock& b : chain) {
            EXPECT_TRUE(b.isReal) << name(b.type);
            EXPECT_EQ(b.hasTJunction, b.type == BlockType::shuntStubOpen);
            EXPECT_GE(b.value2, 0.0);
        }
    };
    check(m.inputBlocks);
    for (const auto& [port, chain] : m.outputBranches) check(chain);
}

}  // namespace

// The real lines placed from an ideal microstrip match, each stub with its T-junction, leave the
// device's ports at the tune frequency as the ideal lines the search scored left them: any line
// lengths, 1 to 110 GHz, two substrates, on both roads (a result applied from the real match dialog,
// and the ideal lines of a circuit made physical in place). An L-section whose stub sits at the
// device has only its stub's conductance circle, which the junction's reference plane turns: what it
// no longer reaches is left to the search's own networks below.
TEST(RealMatchMlin, PlacedRealLinesAreTheScoredNetworkAtTheTuneFrequency) {
    const MatchTopology topos[] = {MatchTopology::l_sh_port, MatchTopology::double_stub,
                                   MatchTopology::pi_type, MatchTopology::t_type};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> tenths(1, 1800);
    for (double f0 : {1.0, 4.0, 12.0, 22.0, 28.0, 39.0, 60.0, 92.5, 110.0}) {
        for (double hMm : {0.5, 0.25}) {
            for (MatchTopology tin : topos) {
                const MatchTopology tout = topos[rng() % std::size(topos)];
                SimulatorModel m = mlinModelAt(f0, f0, hMm, 3.0);
                const CircuitBlock dut = *m.dutBlock;
                const TuneMarkers mk{{f0}, {{0, 0.02 * f0}}, {{0, 2}}};
                const MatchBand band = buildMatchBand(m, dut, &mk);
                const MatchingResult r = randomLineResult(m, f0, tin, tout, rng, tenths);
                resetForMatch(m, dut, 2);
                placeIdealMatch(m, band, r);
                const SParamList scored = atTuneFrequency(m);

                SimulatorModel applied = m;
                _applyMatchResultToCircuit(applied, r, {});
                SimulatorModel inPlace = m;
                _applyZ2PEMlinRealToCircuit(inPlace);
                for (const SimulatorModel* real : {&applied, &inPlace}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "f0 " << f0 << " h " << hMm << " in " << name(tin) << " out "
                                 << name(tout) << (real == &applied ? " applied" : " in place"));
                    expectPhysicalWithJunctions(*real);
                    const SParamList placed = atTuneFrequency(*real);
                    // A reflection near total is a stub near resonance, which no line with loss reaches.
                    if (scored[0].abs() < 0.7 && scored[3].abs() < 0.7)
                        for (std::size_t k : {0u, 3u})
                            EXPECT_NEAR(placed[k].abs(), scored[k].abs(), 1e-6) << "S entry " << k;
                }
            }
        }
    }
}

// The search's own microstrip matches, 1 to 110 GHz, made real on both roads: the real circuit at the
// tune frequency is the ideal one the search placed. Off the tune frequency real lines part from ideal
// ones; a real match that leaves the band worse than the device alone and outside its target is not
// applied, and the circuit keeps its ideal match.
TEST(RealMatchMlin, SearchedMatchesMadeRealKeepTheirReturnLoss) {
    for (double f0 : {1.0, 4.0, 28.0, 39.0, 60.0, 92.5, 110.0}) {
        for (double pad : {1.0, 3.0}) {
            SCOPED_TRACE(::testing::Message() << f0 << " GHz, pad " << pad << " dB");
            SimulatorModel m = mlinModelAt(f0, f0, 0.5, pad);
            const CircuitBlock dut = *m.dutBlock;
            const TuneMarkers mk{{f0}, {{0, 0.01 * f0}}, {{0, 2}}};
            const MatchBand band = buildMatchBand(m, dut, &mk);
            const IdealSearchOutcome out = runIdealSearch(m, dut, band);
            ASSERT_TRUE(out.result) << failedMatchText(out);
            resetForMatch(m, dut, 2);
            placeIdealMatch(m, band, *out.result);
            const SParamList scored = atTuneFrequency(m);
            SimulatorModel applied = m;
            const DeviceComparison judged = applyRealMatchResult(applied, *out.result, {}, band);
            SimulatorModel inPlace = m;
            _applyZ2PEMlinRealToCircuit(inPlace);
            std::vector<const SimulatorModel*> real{&inPlace};
            if (judged.worse) {
                EXPECT_FALSE(applied.isRealMode) << realMatchRefusalText(*judged.worse);
                EXPECT_EQ(applied.inputBlocks.size(), m.inputBlocks.size());
                EXPECT_FALSE(applied.inputBlocks.front().isReal);
            } else {
                real.push_back(&applied);
            }
            for (const SimulatorModel* r : real) {
                expectPhysicalWithJunctions(*r);
                const SParamList placed = atTuneFrequency(*r);
                for (std::size_t k : {0u, 3u})
                    EXPECT_NEAR(placed[k].abs(), scored[k].abs(), 1e-6)
                        << "S entry " << k << ", " << out.result->valueText;
            }
        }
    }
}

// A device with no number at the tune frequency leaves nothing to solve the lengths against: the
// lines are still made physical, at the lengths their degrees give.
TEST(RealMatchMlin, LinesAboutADeviceWithoutANumberKeepTheirSynthesisedLengths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SimulatorModel m = mlinModelAt(4.0, 4.0, 0.5, 3.0);
    m.dutBlock = CircuitBlock{.id = "DUT_SNP",
                              .type = BlockType::s2p,
                              .s2pFile = flatTwoPort(Complex(nan), Complex(0.9), Complex(0.1), 1.0, 8.0)};
    const double f0 = m.tuneFreq;
    const auto stub = m._synthesizeMicrostrip(50.0, 30.0, f0);
    const auto line = m._synthesizeMicrostrip(50.0, 40.0, f0);
    std::vector<CircuitBlock> input{
        {.type = BlockType::shuntStubOpen, .value = 50.0, .value2 = 30.0, .designFreq = f0},
        {.type = BlockType::seriesLine, .value = 50.0, .value2 = 40.0, .designFreq = f0}};
    std::map<int, std::vector<CircuitBlock>> branches;
    makeLinesPhysical(m, *m.dutBlock, input, branches);
    ASSERT_EQ(input.size(), 2u);
    EXPECT_TRUE(input[0].isReal && input[0].hasTJunction);
    EXPECT_TRUE(input[1].isReal);
    EXPECT_NEAR(input[0].value2, stub.first, 1e-12);
    EXPECT_NEAR(input[1].value2, line.first, 1e-12);
}

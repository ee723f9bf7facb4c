#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "chart/smith_matching_trace.h"

namespace korvex {
namespace {

constexpr double kPi = std::numbers::pi;

RFFilePtr deviceSet(std::vector<SParamList> values, double f0 = 0.5, double step = 1.0) {
    std::vector<TouchstonePoint> pts;
    double f = f0;
    for (auto& v : values) {
        pts.emplace_back(f, std::move(v));
        f += step;
    }
    return makeRFFile("dut", std::move(pts));
}

CircuitBlock block(BlockType type, double value = 0.0, double value2 = 0.0) {
    return CircuitBlock{.type = type, .value = value, .value2 = value2};
}

std::vector<CircuitBlock> strip(std::vector<CircuitBlock> inner) {
    std::vector<CircuitBlock> out{block(BlockType::port)};
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back(block(BlockType::port));
    return out;
}

CircuitBlock device(RFFilePtr set) {
    CircuitBlock b = block(BlockType::s2p);
    b.s2pFile = std::move(set);
    return b;
}

void expectGamma(const Complex& got, double re, double im, double tol = 1e-12) {
    EXPECT_NEAR(got.re, re, tol);
    EXPECT_NEAR(got.im, im, tol);
}

TEST(SmithMatchingTrace, InputWalkVisitsBlocksFromTheDeviceOutward) {
    // Device S11 = 0.2 + 0.1j at 1 GHz, then shunt 2 pF next to it and series 5 nH at the port.
    const auto dut = deviceSet({{{0.2, 0.1}, {0.5, 0}, {0.5, 0}, {0.2, 0.1}}}, 1.0);
    const auto blocks =
        strip({block(BlockType::seriesL, 5e-9), block(BlockType::shuntC, 2e-12), device(dut)});
    const SmithTraceWalker walker;
    const auto bars = walker._buildSmithTraceBars(blocks, true, true, 1.0);
    // The output side holds the device alone: fewer than two points, no path.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0].inputSide);
    ASSERT_EQ(bars[0].components.size(), 3u);
    // Values computed independently (Python complex arithmetic).
    expectGamma(bars[0].components[0], 0.2, 0.1);
    expectGamma(bars[0].components[1], 0.11082578240115726, -0.32911077398689814);
    expectGamma(bars[0].components[2], -0.00820732084468638, -0.0529505273866013);
    // The refined path starts on the device and ends at the port.
    EXPECT_NEAR(bars[0].path.front().x, 0.2, 1e-12);
    EXPECT_NEAR(bars[0].path.back().y, -0.0529505273866013, 1e-12);

    SmithMatchingTraceInput in;
    in.circuitBlocks = &blocks;
    in.freqGhz = 1.0;
    EXPECT_TRUE(buildSmithMatchingTrace(in).empty()) << "no S-parameter shown, nothing is wanted";
    const std::vector<bool> visible{true, true, true, true};
    const std::uint32_t palette[] = {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800};
    in.palette = palette;
    in.paramVisible = &visible;
    const auto drawn = buildSmithMatchingTrace(in);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].path.color, 0xCC2196F3u);  // palette entry 0 at 80 %
    EXPECT_EQ(drawn[0].path.dash, (std::vector<double>{2.0, 2.0}));
    ASSERT_EQ(drawn[0].dots.size(), 3u);
    EXPECT_EQ(drawn[0].dots[0].kind, SmithTraceDot::Kind::intermediate);
    EXPECT_EQ(drawn[0].dots[1].kind, SmithTraceDot::Kind::end);
    EXPECT_EQ(drawn[0].dots[2].kind, SmithTraceDot::Kind::start);
    expectGamma(drawn[0].dots[2].gamma, 0.2, 0.1);
}

TEST(SmithMatchingTrace, BypassedBlockRepeatsAPointWithoutArc) {
    const auto dut = deviceSet({{{0.3, 0.2}, {0, 0}, {0, 0}, {0, 0}}}, 1.0);
    CircuitBlock l = block(BlockType::seriesL, 3e-9);
    l.isBypassed = true;
    const auto blocks = strip({l, device(dut)});
    const auto bars = SmithTraceWalker()._buildSmithTraceBars(blocks, true, false, 1.0);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0].components.size(), 2u);
    expectGamma(bars[0].components[1], 0.3, 0.2);
    // Equal neighbours give the two points alone: p1, p2, and the closing point.
    EXPECT_EQ(bars[0].path.size(), 3u);
}

TEST(SmithMatchingTrace, SeriesLineTurnsOppositeWaysOnTheTwoSides) {
    CircuitBlock line = block(BlockType::seriesLine, 50.0, 30.0);
    line.designFreq = 1.0;
    const SmithTraceWalker walker;
    const Complex zIn = walker._applyBlockLookingTowardSource(Complex(25.0), line, 1.0);
    const Complex zOut = walker._applyBlockTowardLoad(Complex(25.0), line, 1.0);
    // Toward the source is clockwise on the chart: from the left half of the real axis upward.
    EXPECT_GT(zIn.im, 0.0);
    EXPECT_LT(zOut.im, 0.0);
    EXPECT_NEAR(zIn.re, zOut.re, 1e-9);

    // A quarter wave at its design frequency inverts the impedance: the floating-point tangent of
    // π/2 is large but finite and used as it is.
    line.value2 = 90.0;
    const Complex q = walker._applyBlockLookingTowardSource(Complex(25.0), line, 1.0);
    EXPECT_NEAR(q.re, 100.0, 1e-9);
    EXPECT_NEAR(q.im, 0.0, 1e-9);
    const auto zb = walker._seriesLineZ0AndBl(line, 2.0);
    ASSERT_TRUE(zb);
    EXPECT_NEAR(zb->first, kPi, 1e-12);
    EXPECT_NEAR(zb->second, 50.0, 0.0);

    // A line without impedance is left out of the walk; a NaN length stands for a huge tangent.
    line.value = 0.0;
    EXPECT_FALSE(walker._seriesLineZ0AndBl(line, 1.0));
    expectGamma(walker._applySeriesLineTransform(Complex(30.0, 5.0), line, 1.0), 30.0, 5.0);
    line.value = 50.0;
    line.value2 = std::nan("");
    const Complex n = walker._applySeriesLineTransform(Complex(25.0), line, 1.0);
    EXPECT_NEAR(n.re, 100.0, 1e-6);
}

TEST(SmithMatchingTrace, ShuntAdmittancesByKind) {
    const SmithTraceWalker walker;
    const double w = 2 * kPi * 1e9;
    expectGamma(walker._shuntAdmittance(block(BlockType::shuntC, 1e-12), 1.0), 0.0, w * 1e-12);
    expectGamma(walker._shuntAdmittance(block(BlockType::shuntL, 1e-9), 1.0), 0.0, -1.0 / (w * 1e-9));
    expectGamma(walker._shuntAdmittance(block(BlockType::shuntR, 25.0), 1.0), 0.04, 0.0);
    expectGamma(walker._shuntAdmittance(block(BlockType::shuntR, 0.0), 1.0), 0.0, 0.0);

    // An ideal open stub of 45° at its design frequency: Y = j tan θ / Z0.
    CircuitBlock stub = block(BlockType::shuntStubOpen, 50.0, 45.0);
    stub.designFreq = 2.0;
    expectGamma(walker._shuntAdmittance(stub, 2.0), 0.0, 1.0 / 50.0);
    // The junction belongs to physical stubs only.
    stub.hasTJunction = true;
    expectGamma(walker._shuntAdmittance(stub, 2.0), 0.0, 1.0 / 50.0);
    stub.designFreq = 0.0;  // taken as 1 GHz
    expectGamma(walker._shuntAdmittance(stub, 1.0), 0.0, 1.0 / 50.0, 1e-12);
}

TEST(SmithMatchingTrace, TJunctionParasiticsAndPhysicalStub) {
    SmithTraceSubstrate sub;
    sub.lineWidthMm = 1.0;
    sub.substrateHeightMm = 0.5;
    const SmithTraceWalker walker(sub);
    // A stub as wide as the main line: both values at their floors.
    auto [l, c] = walker._calcTJunctionParasitics(0.001);
    EXPECT_NEAR(l, 0.05e-9, 1e-24);
    EXPECT_NEAR(c, 0.005e-12, 1e-27);
    // A narrow stub on a wide main line: L = (1 - sqrt(w / Wm)) h nH and
    // C = 0.00137 sqrt(er) Wm (1 - (w / Wm)^2) / sqrt(h) pF, both above their floors.
    SmithTraceSubstrate wide = sub;
    wide.lineWidthMm = 3.0;
    std::tie(l, c) = SmithTraceWalker(wide)._calcTJunctionParasitics(0.00025);
    EXPECT_NEAR(l, (1.0 - std::sqrt(0.25 / 3.0)) * 0.5e-9, 1e-21);
    EXPECT_NEAR(c, 0.00137 * std::sqrt(4.4) * 3.0 * (1.0 - std::pow(0.25 / 3.0, 2)) / std::sqrt(0.5) * 1e-12,
                1e-24);
    // A stub wider than the main line has no inductance left to give: the floor.
    std::tie(l, c) = walker._calcTJunctionParasitics(0.004);
    EXPECT_NEAR(l, 0.05e-9, 1e-24);

    // A physical stub: its junction changes the admittance; a stub of no length has none at all.
    CircuitBlock stub = block(BlockType::shuntStubOpen, 0.001, 0.01);
    stub.isReal = true;
    const Complex plain = walker._shuntAdmittance(stub, 2.0);
    EXPECT_GT(std::fabs(plain.im), 1e-4);
    stub.hasTJunction = true;
    const Complex withTee = walker._shuntAdmittance(stub, 2.0);
    EXPECT_GT(std::fabs(withTee.im - plain.im), 1e-9);
    stub.value2 = 0.0;
    expectGamma(walker._shuntAdmittance(stub, 2.0), 0.0, 0.0);
    // No board: nothing.
    SmithTraceSubstrate flat = sub;
    flat.substrateHeightMm = 0.0;
    stub.value2 = 0.01;
    expectGamma(SmithTraceWalker(flat)._shuntAdmittance(stub, 2.0), 0.0, 0.0);
}

TEST(SmithMatchingTrace, RealPartsFromTheirDataSets) {
    CircuitBlock r = block(BlockType::seriesR, 10.0);
    r.isReal = true;
    r.s2pFile = deviceSet({{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 1.0);
    const auto open = SmithTraceWalker::_getRealZFromS2p(r, 1.0);
    ASSERT_TRUE(open);
    expectGamma(*open, 1e12, 0.0);
    // S21 = 0.5: Z = 100 (1 - S) / S = 100 ohms, in place of the ideal 10.
    r.s2pFile = deviceSet({{{0, 0}, {0.5, 0}, {0.5, 0}, {0, 0}}}, 1.0);
    expectGamma(SmithTraceWalker()._applyBlockLookingTowardSource(Complex(50.0), r, 1.0), 150.0, 0.0);
    r.isReal = false;
    EXPECT_FALSE(SmithTraceWalker::_getRealZFromS2p(r, 1.0));
    expectGamma(SmithTraceWalker()._applyBlockLookingTowardSource(Complex(50.0), r, 1.0), 60.0, 0.0);
}

TEST(SmithMatchingTrace, TwoElementBlocksFollowTheSimulator) {
    // A parallel LC in series at its resonance is open; a series LC in shunt at resonance shorts.
    const double l = 10e-9;
    const double c = 1.0 / (std::pow(2 * kPi * 1e9, 2) * l);
    const SmithTraceWalker walker;
    const Complex z =
        walker._applyBlockLookingTowardSource(Complex(50.0), block(BlockType::seriesParaLC, l, c), 1.0);
    EXPECT_GT(std::fabs(z.re) + std::fabs(z.im), 1e9);
    const Complex y = walker._shuntAdmittance(block(BlockType::shuntSerLC, l, c), 1.0);
    EXPECT_GT(y.abs(), 1e9);
    // Off resonance the shunt pair is its two reactances in series.
    const double w = 2 * kPi * 2e9;
    const Complex y2 = walker._shuntAdmittance(block(BlockType::shuntSerLR, l, 20.0), 2.0);
    expectGamma(y2, (Complex(1.0) / Complex(20.0, w * l)).re, (Complex(1.0) / Complex(20.0, w * l)).im);
}

TEST(SmithMatchingTrace, DeviceReflectionsByValueCount) {
    // The output side starts on the device's output reflection: S22 of a two-port or of three
    // ports, the only value of a one-port.
    const SmithTraceWalker walker;
    auto outputStart = [&](RFFilePtr set) -> std::optional<Complex> {
        const auto bars = walker._buildSmithTraceBars(
            strip({device(std::move(set)), block(BlockType::seriesR, 10.0)}), false, true, 1.0);
        if (bars.empty() || bars[0].inputSide || bars[0].components.empty()) return std::nullopt;
        return bars[0].components[0];
    };
    SParamList three(9);
    three[0] = Complex(0.1, 0);
    three[3] = Complex(0.3, 0);
    three[4] = Complex(0.5, 0);
    auto start = outputStart(deviceSet({three}, 1.0));
    ASSERT_TRUE(start);
    expectGamma(*start, 0.5, 0.0);
    start = outputStart(deviceSet({{{0.1, 0}, {0, 0}, {0, 0}, {0.3, 0}}}, 1.0));
    ASSERT_TRUE(start);
    expectGamma(*start, 0.3, 0.0);
    start = outputStart(deviceSet({{{0.1, 0}}}, 1.0));
    ASSERT_TRUE(start);
    expectGamma(*start, 0.1, 0.0);
    EXPECT_FALSE(outputStart(nullptr));
}

TEST(SmithMatchingTrace, DeviceWithoutDataBorrowsTheFirstVisibleSet) {
    auto hidden = deviceSet({{{0.9, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0.9, 0}, {0, 0}, {0, 0}, {0, 0}}}, 1.0);
    hidden->isVisible = false;
    auto shown = deviceSet({{{0.4, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0.4, 0}, {0, 0}, {0, 0}, {0, 0}}}, 1.0);
    const std::vector<RFFilePtr> files{hidden, shown};
    const auto blocks = strip({block(BlockType::seriesR, 10.0), device(nullptr)});
    const auto bars = SmithTraceWalker({}, files)._buildSmithTraceBars(blocks, true, true, 1.5);
    ASSERT_EQ(bars.size(), 1u);
    expectGamma(bars[0].components[0], 0.4, 0.0);
    // Outside the borrowed set's range there is no device point and no trace.
    EXPECT_TRUE(SmithTraceWalker({}, files)._buildSmithTraceBars(blocks, true, true, 5.0).empty());
    EXPECT_TRUE(SmithTraceWalker()._buildSmithTraceBars(blocks, true, true, 1.5).empty());
}

TEST(SmithMatchingTrace, ArcsLieOnACircleCentredOnTheRealAxis) {
    const ChartPoint p1{0.2, 0.3};
    const ChartPoint p2{-0.1, -0.4};
    const auto arc = _arcBetweenTwoPoints(p1, p2, 16);
    ASSERT_TRUE(arc);
    ASSERT_EQ(arc->size(), 18u);
    const double o = (p2.x * p2.x + p2.y * p2.y - p1.x * p1.x - p1.y * p1.y) / (2 * (p2.x - p1.x));
    const double r = std::hypot(p1.x - o, p1.y);
    for (const auto& p : *arc) EXPECT_NEAR(std::hypot(p.x - o, p.y), r, 1e-12);
    EXPECT_EQ(arc->front(), p1);
    EXPECT_EQ(arc->back(), p2);

    // One point straight above the other: a circle only when they mirror each other.
    EXPECT_FALSE(_arcBetweenTwoPoints({0.1, 0.2}, {0.1, 0.5}, 4));
    EXPECT_TRUE(_arcBetweenTwoPoints({0.1, 0.2}, {0.1, -0.2}, 4));
    EXPECT_EQ(_arcBetweenTwoPoints({0.1, 0.0}, {0.1, 1e-12}, 4)->size(), 2u);

    // Refinement: n − 1 straight steps where no arc exists, the arc's points where one does.
    const std::vector<ChartPoint> straight{{0.1, 0.2}, {0.1, 0.5}};
    EXPECT_EQ(_smithTraceArcInterpolate(straight, 14).size(), 14u + 1u);
    const std::vector<ChartPoint> curved{p1, p2, {0.5, 0.0}};
    EXPECT_EQ(_smithTraceArcInterpolate(curved, 14).size(), 16u + 15u + 1u);
    EXPECT_EQ(_smithTraceArcInterpolate({p1}, 14).size(), 1u);
}

TEST(SmithMatchingTrace, PrecomputedPathsAndTheirRefinement) {
    std::vector<Complex> shortPath{{0.2, 0.3}, {-0.1, -0.4}};
    std::vector<Complex> longPath;
    for (int i = 0; i < 80; ++i) longPath.push_back(Complex::fromPolar(0.5, i * 0.01));
    const std::vector<std::vector<Complex>> traces{shortPath, longPath, shortPath};
    const std::vector<std::vector<Complex>> points{{{0.2, 0.3}, {0.0, 0.0}, {-0.1, -0.4}}};
    const std::vector<bool> visible{true, false, false, true};
    const std::uint32_t palette[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    // A circuit without a device draws the simulator's paths.
    const std::vector<CircuitBlock> blocks = strip({block(BlockType::seriesL, 1e-9)});
    SmithMatchingTraceInput in;
    in.circuitBlocks = &blocks;
    in.smithTraces = &traces;
    in.smithTracePoints = &points;
    in.palette = palette;
    in.paramVisible = &visible;
    ASSERT_TRUE(usesPrecomputedSmithPaths(in));
    auto layers = buildSmithMatchingTrace(in);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].path.points.size(), 14u + 2u + 1u);
    EXPECT_EQ(layers[0].path.color, 0xCC000001u);
    EXPECT_EQ(layers[0].dots.size(), 3u);
    EXPECT_EQ(layers[1].path.points.size(), 80u);
    EXPECT_EQ(layers[1].path.color, 0xCC000004u);
    EXPECT_TRUE(layers[1].dots.empty());
    EXPECT_EQ(layers[2].path.color, 0xCC9E9E9Eu);

    // S22 hidden leaves the output path out; an empty palette falls back to blue and red.
    const std::vector<bool> onlyS11{true, true, true, false};
    in.paramVisible = &onlyS11;
    in.palette = {};
    layers = buildSmithMatchingTrace(in);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].path.color, 0xCC2196F3u);

    // A circuit with a device of its own walks its blocks instead.
    const auto withDevice = strip({device(deviceSet({{{0.1, 0}, {0, 0}, {0, 0}, {0.1, 0}}}, 1.0))});
    in.circuitBlocks = &withDevice;
    EXPECT_FALSE(usesPrecomputedSmithPaths(in));
    auto z2p = withDevice;
    z2p[1].s2pFile->name = "Z2P_E";
    in.circuitBlocks = &z2p;
    EXPECT_TRUE(usesPrecomputedSmithPaths(in));
}

TEST(SmithMatchingTrace, TraceFrequency) {
    const double markers[] = {2.5, 1.0};
    const std::vector<RFFilePtr> files{deviceSet({{{0, 0}}, {{0, 0}}, {{0, 0}}}, 1.0, 1.0)};
    EXPECT_DOUBLE_EQ(smithTraceFreqGhz(markers, files), 2.5);
    EXPECT_DOUBLE_EQ(smithTraceFreqGhz({}, files), 2.0);
    EXPECT_DOUBLE_EQ(smithTraceFreqGhz({}, {}), 1.0);
    const std::vector<RFFilePtr> empty{makeRFFile("x", std::vector<TouchstonePoint>{})};
    EXPECT_DOUBLE_EQ(smithTraceFreqGhz({}, empty), 1.0);
}

TEST(SmithMatchingTrace, NonFiniteReflectionsAreDropped) {
    const std::vector<Complex> z{Complex(50.0), Complex(std::nan(""), 0.0), Complex(100.0)};
    EXPECT_EQ(toSpots(z).size(), 2u);
    EXPECT_EQ(toGammaList(z).size(), 2u);
    expectGamma(_zFromGamma(Complex(0.0)), 50.0, 0.0);
    const auto dots = smithTraceDots({Complex(0.1)});
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].kind, SmithTraceDot::Kind::start);
}

}  // namespace
}  // namespace korvex

/*
 * Tests the frequency sweep of SimCircuit by building circuits around a device data set, placing
 * blocks on the input chain and on output branches, and running one sweep through
 * _simulateCircuitOnce. Most results are compared with an independent nodal reference from
 * simtest, which takes the device matrix and, per frequency, a map from port number to the
 * elements placed there. Other results are compared with a cascade reference or closed-form
 * formulas. The helpers build flat data files, a three-point sweep from 1 to 3 GHz, and element
 * impedances with frequencies in GHz. Further tests cover interpolation, point clamping,
 * replacement values for degenerate parts, device selection, result storage and the shared
 * microstrip analysis.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "cascade_reference.h"
#include "rf/microstrip_physics.h"
#include "rf/touchstone_reader.h"
#include "sim/sim_circuit.h"
#include "sim_test_support.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::ComplexMatrix;
using korvex::RFFilePtr;
using korvex::SimCircuit;
using korvex::SParamList;
using korvex::TouchstonePoint;
using simtest::Element;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_sim_sweep {

namespace {

// Used both for angular frequency and for turning line lengths in degrees into radians.
constexpr double kPi = std::numbers::pi;

// The same values at both ends make every interpolated point equal to them. The default span of
// 0.1 to 20 GHz covers every sweep in this file.
RFFilePtr constantData(const std::string& name, const SParamList& values, double f0 = 0.1, double f1 = 20.0) {
    return korvex::makeRFFile(name, std::vector<TouchstonePoint>{{f0, values}, {f1, values}});
}

// An amplifier-like two-port, stored S11, S21, S12, S22: forward gain, weak reverse transfer.
SParamList amplifier() {
    // Entries are in stored order, so sParams[1] has magnitude 3 and sParams[2] has magnitude
    // 0.05; the line test below checks exactly these.
    return {Complex::fromPolar(0.3, -0.7), Complex::fromPolar(3.0, 1.7), Complex::fromPolar(0.05, 0.35),
            Complex::fromPolar(0.4, 1.05)};
}

// Series-measured data of a part with impedance z: S21 = 100 / (100 + z).
RFFilePtr partData(const std::string& name, Complex z) {
    // With 100 as twice a 50 ohm reference, S11 + S21 = 1 for any z. For example, z = 100 gives
    // S21 = 0.5 and S11 = 0.5.
    const Complex s21 = Complex(100) / (Complex(100) + z);
    const Complex s11 = z / (Complex(100) + z);
    return constantData(name, {s11, s21, s21, s11});
}

// The id is what FindMainDut expects back once dutBlock is set.
CircuitBlock device(const RFFilePtr& data) {
    return CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = data};
}

// Three points at 1, 2 and 3 GHz. A null data pointer leaves dutBlock unset, which is how the
// no-device case is built.
SimCircuit sweepCircuit(const RFFilePtr& data) {
    SimCircuit c;
    c.startFreq = 1.0;
    c.endFreq = 3.0;
    c.numPoints = 3;
    if (data) c.dutBlock = device(data);
    return c;
}

// chainsAt gives, per frequency in GHz, the elements at each port, listed from the device outward.
// The tolerance is relative above magnitude 1 and absolute below it; an expected |S21| of 3 allows
// 3e-9.
void expectMatchesReference(const std::vector<TouchstonePoint>& pts, const ComplexMatrix& devS,
                            const std::function<std::map<int, std::vector<Element>>(double f)>& chainsAt,
                            double tol = 1e-9) {
    // Stops an empty sweep from passing with no comparisons at all.
    ASSERT_FALSE(pts.empty());
    for (const TouchstonePoint& p : pts) {
        const ComplexMatrix expected = simtest::nodalReference(devS, chainsAt(p.freq));
        // Brings the stored list into the same matrix form as the reference so that entries can be
        // compared by row and column.
        const ComplexMatrix actual = simtest::physicalS(p.sParams);
        ASSERT_EQ(actual.rows(), expected.rows());
        // Both matrices are square, so expected.rows() bounds the columns too.
        for (int i = 0; i < expected.rows(); ++i)
            for (int j = 0; j < expected.rows(); ++j) {
                const Complex a = actual.get(i, j);
                const Complex e = expected.get(i, j);
                EXPECT_NEAR(a.re, e.re, tol * std::max(1.0, e.abs()))
                    << "S" << i + 1 << j + 1 << " at " << p.freq;
                EXPECT_NEAR(a.im, e.im, tol * std::max(1.0, e.abs()))
                    << "S" << i + 1 << j + 1 << " at " << p.freq;
            }
    }
}

// Calls the single-sweep step directly with the circuit's own main device, input chain and
// branches, skipping what _runSimulation stores and reports.
std::vector<TouchstonePoint> run(const SimCircuit& c) {
    return c._simulateCircuitOnce(c._findMainDut(), c.inputBlocks, c.outputBranches);
}

// f is in GHz: at 1 GHz this gives about 6.283e9 rad/s.
double omegaOf(double f) {
    return 2 * kPi * f * 1e9;
}
// For example, 5 nH at 1 GHz gives about j31.4 ohm.
Complex zL(double l, double f) {
    return {0, omegaOf(f) * l};
}
// For example, 2 pF at 1 GHz gives about -j79.6 ohm.
Complex zC(double c, double f) {
    return {0, -1.0 / (omegaOf(f) * c)};
}
// Two impedances in parallel, computed as their product over their sum.
Complex par(Complex a, Complex b) {
    return a * b / (a + b);
}

// One block kind together with the reference element it should act as, as a function of frequency
// in GHz.
struct KindCase {
    const char* name;
    CircuitBlock block;
    std::function<Element(double f)> reference;
};

std::vector<KindCase> kindCases() {
    // The impedance the real-part data sets describe; partData turns it into S21 = 100 / (103 +
    // j40).
    const Complex partZ(3.0, 40.0);
    // One-port reflection of 30 + j20 ohm against 50 ohm. The word shunt in the name matters,
    // because a shunt one-port file without it is skipped (see the degenerate-parts test).
    auto onePort =
        constantData("cap_shunt.s1p", {(Complex(30, 20) - Complex(50)) / (Complex(30, 20) + Complex(50))});
    // For ideal lines, value is Z0 and value2 is degrees at designFreq, scaled linearly with f.
    // The open stub's admittance is j tan(theta)/Z0, so at 2 GHz it is j/60 with theta = 45
    // degrees. The real-part cases expect partZ and ignore the nominal value, which shows that the
    // data replaces it.
    return {
        {"seriesR", {.type = BlockType::seriesR, .value = 25}, [](double) { return simtest::seriesZ(25); }},
        {"seriesL",
         {.type = BlockType::seriesL, .value = 5e-9},
         [](double f) { return simtest::seriesZ(zL(5e-9, f)); }},
        {"seriesC",
         {.type = BlockType::seriesC, .value = 2e-12},
         [](double f) { return simtest::seriesZ(zC(2e-12, f)); }},
        {"shuntR", {.type = BlockType::shuntR, .value = 100}, [](double) { return simtest::shuntY(0.01); }},
        {"shuntL",
         {.type = BlockType::shuntL, .value = 8e-9},
         [](double f) { return simtest::shuntY(zL(8e-9, f).inverse()); }},
        {"shuntC",
         {.type = BlockType::shuntC, .value = 1.5e-12},
         [](double f) { return simtest::shuntY(zC(1.5e-12, f).inverse()); }},
        {"seriesParaLC",
         {.type = BlockType::seriesParaLC, .value = 3e-9, .value2 = 1e-12},
         [](double f) { return simtest::seriesZ(par(zL(3e-9, f), zC(1e-12, f))); }},
        {"seriesParaLR",
         {.type = BlockType::seriesParaLR, .value = 3e-9, .value2 = 40},
         [](double f) { return simtest::seriesZ(par(zL(3e-9, f), 40)); }},
        {"seriesParaRC",
         {.type = BlockType::seriesParaRC, .value = 75, .value2 = 0.8e-12},
         [](double f) { return simtest::seriesZ(par(75, zC(0.8e-12, f))); }},
        {"shuntSerLC",
         {.type = BlockType::shuntSerLC, .value = 4e-9, .value2 = 2e-12},
         [](double f) { return simtest::shuntY((zL(4e-9, f) + zC(2e-12, f)).inverse()); }},
        {"shuntSerLR",
         {.type = BlockType::shuntSerLR, .value = 4e-9, .value2 = 10},
         [](double f) { return simtest::shuntY((zL(4e-9, f) + Complex(10)).inverse()); }},
        {"shuntSerRC",
         {.type = BlockType::shuntSerRC, .value = 10, .value2 = 2e-12},
         [](double f) { return simtest::shuntY((Complex(10) + zC(2e-12, f)).inverse()); }},
        {"seriesLine ideal",
         {.type = BlockType::seriesLine, .value = 35, .value2 = 60, .designFreq = 2.0},
         [](double f) {
             // At 3 GHz the 60 degree line is 90 degrees long, entered as an imaginary propagation
             // term in radians.
             return simtest::chainOf(simtest::lineAbcd(35, Complex(0, 60 * f / 2.0 * kPi / 180)));
         }},
        {"shuntStubOpen ideal",
         {.type = BlockType::shuntStubOpen, .value = 60, .value2 = 45, .designFreq = 2.0},
         [](double f) { return simtest::shuntY(Complex(0, std::tan(45 * f / 2.0 * kPi / 180) / 60)); }},
        {"real seriesL part",
         {.type = BlockType::seriesL,
          .value = 1e-9,
          .s2pFile = partData("L_part.s2p", partZ),
          .isReal = true},
         [partZ](double) { return simtest::seriesZ(partZ); }},
        {"real shuntC part",
         {.type = BlockType::shuntC,
          .value = 1e-12,
          .s2pFile = partData("C_part.s2p", partZ),
          .isReal = true},
         [partZ](double) { return simtest::shuntY(partZ.inverse()); }},
        {"composite with real second element",
         {.type = BlockType::seriesParaLC,
          .value = 3e-9,
          .value2 = 1e-12,
          .s2pFile2 = partData("C_part.s2p", partZ),
          .isReal2 = true},
         [partZ](double f) { return simtest::seriesZ(par(zL(3e-9, f), partZ)); }},
        {"one-port data in shunt",
         {.type = BlockType::shuntC, .value = 1e-12, .s2pFile = onePort},
         [](double) { return simtest::shuntY(Complex(30, 20).inverse()); }},
    };
}

}  // namespace

// Each kind runs twice: once as the only input block at port 1, and once as the only block on the
// branch of port 2, each against its own reference.
TEST(SimSweep, EveryBlockKindAgainstNodalReference) {
    const auto dev = constantData("amp.s2p", amplifier());
    const ComplexMatrix devS = simtest::physicalS(amplifier());
    for (const KindCase& kc : kindCases()) {
        SCOPED_TRACE(kc.name);
        // At the input port and, separately, on the output branch of port 2.
        SimCircuit in = sweepCircuit(dev);
        in.inputBlocks = {kc.block};
        // Captures kc by reference; this is safe because the lambda is used only inside this call.
        expectMatchesReference(run(in), devS, [&](double f) {
            return std::map<int, std::vector<Element>>{{1, {kc.reference(f)}}};
        });
        SimCircuit out = sweepCircuit(dev);
        out.outputBranches[2] = {kc.block};
        expectMatchesReference(run(out), devS, [&](double f) {
            return std::map<int, std::vector<Element>>{{2, {kc.reference(f)}}};
        });
    }
}

// Shows the order in which chains are applied: the input list runs from the port toward the
// device, and a branch list runs from the device outward.
TEST(SimSweep, ChainsApplyFromTheDeviceOutward) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit c = sweepCircuit(dev);
    // Input chain listed from the input port toward the device; branch from the device outward.
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 2e-9},
                     {.type = BlockType::shuntC, .value = 1e-12},
                     {.type = BlockType::seriesLine, .value = 70, .value2 = 30, .designFreq = 1.0}};
    // The bypassed series capacitor has no entry in the reference below, so bypass must remove it
    // completely.
    c.outputBranches[2] = {{.type = BlockType::shuntL, .value = 6e-9},
                           {.type = BlockType::seriesR, .value = 5},
                           {.type = BlockType::seriesC, .value = 3e-12, .isBypassed = true}};
    // The port 1 reference lists the input blocks in reverse, with the line next to the device.
    // The line's 30 degrees at a design frequency of 1 GHz is scaled by f.
    expectMatchesReference(run(c), simtest::physicalS(amplifier()), [](double f) {
        return std::map<int, std::vector<Element>>{
            {1,
             {simtest::chainOf(simtest::lineAbcd(70, Complex(0, 30 * f * kPi / 180))),
              simtest::shuntY(zC(1e-12, f).inverse()), simtest::seriesZ(zL(2e-9, f))}},
            {2, {simtest::shuntY(zL(6e-9, f).inverse()), simtest::seriesZ(5)}}};
    });
}

// A 50 ohm line of 90 degrees at 2 GHz on the input port; the amplifier's unequal S21 and S12 must
// not be mixed by the embedding.
TEST(SimSweep, LineOnAnAmplifierKeepsForwardAndReverseApart) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit c = sweepCircuit(dev);
    c.inputBlocks = {{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2.0}};
    const auto pts = run(c);
    // A matched lossless line only turns phases: |S21| and |S12| stay those of the device.
    for (const auto& p : pts) {
        // Index 1 is S21 and index 2 is S12 in stored order; the checks hold at all three sweep
        // points.
        EXPECT_NEAR(p.sParams[1].abs(), 3.0, 1e-9);
        EXPECT_NEAR(p.sParams[2].abs(), 0.05, 1e-9);
    }
}

TEST(SimSweep, ThreePortDeviceWithBlocksOnTwoPorts) {
    // A lossy, non-symmetric three-port stored row by row.
    SParamList s3;
    // All magnitudes are below one, and the phases step by 0.4 rad from -1.0, so no two entries
    // are alike.
    const double mag[9] = {0.2, 0.6, 0.3, 0.55, 0.25, 0.4, 0.35, 0.45, 0.15};
    for (int k = 0; k < 9; ++k) s3.push_back(Complex::fromPolar(mag[k], 0.4 * k - 1.0));
    const auto dev = constantData("dux.s3p", s3);
    ComplexMatrix devS(3, 3);
    // Row k / 3 and column k % 3; for example, k = 5 lands in row 1, column 2.
    for (int k = 0; k < 9; ++k) devS.set(k / 3, k % 3, s3[static_cast<std::size_t>(k)]);

    SimCircuit c = sweepCircuit(dev);
    c.inputBlocks = {{.type = BlockType::seriesC, .value = 1.2e-12},
                     {.type = BlockType::shuntL, .value = 5e-9}};
    // Port 2 gets an empty branch and port 3 gets two blocks. The stub has no designFreq, yet the
    // reference scales its 20 degrees by f / 2.4, so it is evaluated as if designed at 2.4 GHz.
    c.outputBranches = {{2, {}},
                        {3,
                         {{.type = BlockType::seriesParaLR, .value = 2e-9, .value2 = 30},
                          {.type = BlockType::shuntStubOpen, .value = 45, .value2 = 20}}}};
    expectMatchesReference(run(c), devS, [](double f) {
        return std::map<int, std::vector<Element>>{
            {1, {simtest::shuntY(zL(5e-9, f).inverse()), simtest::seriesZ(zC(1.2e-12, f))}},
            {3,
             {simtest::seriesZ(par(zL(2e-9, f), 30)),
              simtest::shuntY(Complex(0, std::tan(20 * f / 2.4 * kPi / 180) / 45))}}};
    });

    // Input port 3: the input chain sits at port 3 and the branch of port 3 is not used.
    c.inputPortIndex = 3;
    // Replaces the branches, so only port 1 carries a branch; the reference moves the input chain
    // to port 3.
    c.outputBranches = {{1, {{.type = BlockType::seriesR, .value = 12}}}};
    expectMatchesReference(run(c), devS, [](double f) {
        return std::map<int, std::vector<Element>>{
            {3, {simtest::shuntY(zL(5e-9, f).inverse()), simtest::seriesZ(zC(1.2e-12, f))}},
            {1, {simtest::seriesZ(12)}}};
    });
}

// Physical blocks use value as width and value2 as length in metres, with isReal set. The analysis
// call below must use the circuit's default substrate for the z0 equality to hold.
TEST(SimSweep, PhysicalLinesUseTheSubstrate) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit c = sweepCircuit(dev);
    const CircuitBlock line{.type = BlockType::seriesLine, .value = 1.1e-3, .value2 = 12e-3, .isReal = true};
    const CircuitBlock stub{
        .type = BlockType::shuntStubOpen, .value = 0.8e-3, .value2 = 6e-3, .isReal = true};
    c.inputBlocks = {line};
    c.outputBranches[2] = {stub};

    // The phase constant follows the analysed effective permittivity; the loss is positive.
    const auto lp = c._calcTLineParams(line, 2.0);
    const auto ms =
        SimCircuit::_analyzeMicrostrip(1.1e-3, 0.5e-3, 0.0254e-3, 3.48, 2.0, c.substrateOptions());
    // The phase constant is omega / c times sqrt(eeff), times the 12 mm length; at 2 GHz, omega /
    // c is about 41.9 rad/m.
    EXPECT_NEAR(lp.gammaL.im, omegaOf(2.0) / 299792458.0 * std::sqrt(ms.eeff) * 12e-3, 1e-12);
    EXPECT_GT(lp.gammaL.re, 0.0);
    EXPECT_NEAR(lp.z0, ms.z0, 1e-12);

    expectMatchesReference(run(c), simtest::physicalS(amplifier()), [&](double f) {
        const auto l = c._calcTLineParams(line, f);
        const auto st = c._calcTLineParams(stub, f);
        return std::map<int, std::vector<Element>>{
            {1, {simtest::chainOf(simtest::lineAbcd(l.z0, l.gammaL))}},
            {2, {simtest::shuntY(SimCircuit::_cTanh(st.gammaL) / Complex(st.z0))}}};
    });

    // A line without width is a line of zero length.
    const auto zero =
        c._calcTLineParams({.type = BlockType::seriesLine, .value = 0, .value2 = 1e-2, .isReal = true}, 2);
    // Zero width gives no propagation and a 50 ohm Z0, so the line acts as an identity element and
    // no division by the width occurs.
    EXPECT_EQ(zero.gammaL, Complex());
    EXPECT_EQ(zero.z0, 50.0);
}

// With a T-junction, the reference places a main-line phase shift, then the stub admittance plus
// the junction susceptance, then another shift; the main line is taken as 1.13 mm wide.
TEST(SimSweep, StubWithTJunctionShiftsTheMainLine) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit c = sweepCircuit(dev);
    const CircuitBlock stub{.type = BlockType::shuntStubOpen,
                            .value = 0.6e-3,
                            .value2 = 7e-3,
                            .hasTJunction = true,
                            .isReal = true};
    c.inputBlocks = {stub};
    expectMatchesReference(run(c), simtest::physicalS(amplifier()), [&](double f) {
        const double fHz = f * 1e9, w = omegaOf(f), cl = 299792458.0;
        const auto main =
            SimCircuit::_analyzeMicrostrip(1.13e-3, 0.5e-3, 0.0254e-3, 3.48, f, c.substrateOptions());
        const auto st = c._calcTLineParams(stub, f);
        // Recovers the stub's effective permittivity from its phase constant as (beta c /
        // omega)^2, kept no lower than 1.
        const double es = std::max(1.0, std::pow(st.gammaL.im / 7e-3 * cl / w, 2));
        const auto tee = korvex::MicrostripPhysics::calcHammerstadMTEE(3.48, es, main.eeff, fHz, 0.5e-3,
                                                                       0.6e-3, 1.13e-3, st.z0, main.z0);
        const double betaM = std::sqrt(main.eeff) * w / cl;
        // Lengthens the stub electrically by the junction's extension, scaling the whole
        // propagation term by (7 mm + ext) / 7 mm.
        const Complex gl = st.gammaL * ((7e-3 + tee.stubExtension) / 7e-3);
        const Complex y = SimCircuit::_cTanh(gl) / Complex(st.z0) + Complex(0, tee.susceptance);
        return std::map<int, std::vector<Element>>{
            {1,
             {simtest::chainOf(simtest::lineAbcd(main.z0, Complex(0, betaM * tee.mainShift2))),
              simtest::shuntY(y),
              simtest::chainOf(simtest::lineAbcd(main.z0, Complex(0, betaM * tee.mainShift1)))}}};
    });

    // The flag means nothing on an ideal stub.
    SimCircuit ideal = sweepCircuit(dev);
    // Ideal stubs have no substrate, so the junction flag must leave the results exactly equal.
    SimCircuit flagged = sweepCircuit(dev);
    ideal.inputBlocks = {{.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30}};
    flagged.inputBlocks = {
        {.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30, .hasTJunction = true}};
    const auto a = run(ideal), b = run(flagged);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(a[i].sParams[k], b[i].sParams[k]);
}

// With no device, the sweep still gives four values per point for the through with its blocks.
TEST(SimSweep, ThroughWithoutDeviceAndOnePortDevice) {
    // No device but a block: a near-perfect through of 0.9999999 with the block.
    SimCircuit c = sweepCircuit(nullptr);
    // A series R of 50 ohm in a 50 ohm through gives S21 = 100 / 150 = 2/3 and S11 = 50 / 150 =
    // 1/3. The 1e-5 tolerance leaves room for the through not being exactly 1.
    c.inputBlocks = {{.type = BlockType::seriesR, .value = 50}};
    const auto pts = run(c);
    ASSERT_EQ(pts.size(), 3u);
    ASSERT_EQ(pts[0].sParams.size(), 4u);
    // A 50 ohm series resistor in a 50 ohm through: S21 = 2/3, S11 = 1/3.
    EXPECT_NEAR(pts[0].sParams[1].re, 2.0 / 3.0, 1e-5);
    EXPECT_NEAR(pts[0].sParams[0].re, 1.0 / 3.0, 1e-5);

    // A one-port device: only the input chain, one value per point.
    const Complex g = (Complex(20, 10) - Complex(50)) / (Complex(20, 10) + Complex(50));
    SimCircuit one = sweepCircuit(constantData("ant.s1p", {g}));
    one.inputBlocks = {{.type = BlockType::seriesL, .value = 2e-9}};
    // This branch is on a port the one-port device does not have, so it must not change the single
    // value.
    one.outputBranches[2] = {{.type = BlockType::seriesR, .value = 1000}};
    const auto op = run(one);
    ASSERT_EQ(op[0].sParams.size(), 1u);
    // The series inductor adds in series to the load before the reflection is taken, at the
    // point's own frequency.
    const Complex zin = Complex(20, 10) + zL(2e-9, op[0].freq);
    EXPECT_NEAR((op[0].sParams[0] - (zin - Complex(50)) / (zin + Complex(50))).abs(), 0.0, 1e-12);
}

// The data runs from 2 to 4 GHz in 0.5 GHz steps, and the sweep runs from 1 to 3.25 GHz in 10
// points, that is, 0.25 GHz apart. The bypassed inductor makes the output equal to the
// interpolated device.
TEST(SimSweep, GridInterpolationAndBypass) {
    // Device data from 2 GHz: the points below take its first point unchanged.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 5; ++i) {
        const double f = 2.0 + 0.5 * i;
        pts.emplace_back(
            f, SParamList{Complex(0.1 * i, 0), Complex(0.5, 0.1 * i), Complex(0.5, 0), Complex(0, 0.05 * i)});
    }
    auto data = korvex::makeRFFile("d.s2p", pts);
    SimCircuit c = sweepCircuit(data);
    c.startFreq = 1.0;
    c.endFreq = 3.25;
    c.numPoints = 10;
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 1e-9, .isBypassed = true}};
    const auto out = run(c);
    ASSERT_EQ(out.size(), 10u);
    for (const auto& p : out) {
        const TouchstonePoint ref = SimCircuit::_getInterpolatedPoint(pts, p.freq);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(p.sParams[k].re, ref.sParams[k].re, 1e-12);
            EXPECT_NEAR(p.sParams[k].im, ref.sParams[k].im, 1e-12);
        }
    }
    // At 1 GHz, below the data, the first point is used as it is: S21 = 0.5 + j0 for i = 0.
    EXPECT_NEAR(out[0].sParams[1].re, 0.5, 1e-12);
    EXPECT_NEAR(out[0].sParams[1].im, 0.0, 1e-12);
    EXPECT_NEAR(out.back().freq, 3.25, 1e-12);
}

// Two hundred points from 1.00 to 2.99 GHz, each with a single value i - ji.
TEST(SimSweep, InterpolationBinarySearchEqualsLinearScan) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 200; ++i)
        pts.emplace_back(1.0 + 0.01 * i + (i == 50 ? 0.0 : 0.0), SParamList{Complex(i, -i)});
    // The repeated frequency makes a zero-width interval. The scan below takes the first enclosing
    // interval, so it passes over the zero-width one whenever the interval before it already
    // encloses f.
    pts[51].freq = pts[50].freq;  // a repeated frequency
    for (double f : {0.5, 1.0, 1.005, 1.5, 1.505, 2.99, 3.5}) {
        const auto p = SimCircuit::_getInterpolatedPoint(pts, f);
        // Linear scan: the first interval that encloses f.
        TouchstonePoint expected = f <= pts.front().freq ? pts.front() : pts.back();
        if (f > pts.front().freq && f < pts.back().freq) {
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                if (pts[i].freq <= f && f <= pts[i + 1].freq) {
                    // For example, f = 1.005 lies halfway between 1.00 and 1.01, so t is about 0.5
                    // and the value is about 0.5 - j0.5.
                    const double t = (f - pts[i].freq) / (pts[i + 1].freq - pts[i].freq);
                    expected = TouchstonePoint(
                        f, {pts[i].sParams[0] + (pts[i + 1].sParams[0] - pts[i].sParams[0]) * t});
                    break;
                }
            }
        }
        EXPECT_NEAR(p.freq, expected.freq, 1e-12) << f;
        EXPECT_NEAR(p.sParams[0].re, expected.sParams[0].re, 1e-9) << f;
    }
    // Unsorted data falls back to the scan; an empty set gives four zeros.
    std::vector<TouchstonePoint> unsorted{
        {1.0, {Complex(1)}}, {3.0, {Complex(3)}}, {2.0, {Complex(2)}}, {4.0, {Complex(4)}}};
    // In the order 1, 3, 2, 4, the first interval enclosing 2.5 is [1, 3]. This gives t = 0.75 and
    // the value 1 + 2 x 0.75 = 2.5.
    EXPECT_NEAR(SimCircuit::_getInterpolatedPoint(unsorted, 2.5).sParams[0].re, 2.5, 1e-12);
    // Even with no data, the point holds four values, enough for a two-port.
    EXPECT_EQ(SimCircuit::_getInterpolatedPoint({}, 2.0).sParams.size(), 4u);
}

// Two sweeps of the same grid agree value by value.
void expectSameSweep(const std::vector<TouchstonePoint>& a, const std::vector<TouchstonePoint>& b, double tol,
                     const char* what) {
    // Compares by the magnitude of each complex difference, so real and imaginary errors count
    // together.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].sParams.size(), b[i].sParams.size()) << what;
        for (std::size_t k = 0; k < a[i].sParams.size(); ++k)
            EXPECT_NEAR((a[i].sParams[k] - b[i].sParams[k]).abs(), 0.0, tol) << what << " value " << k;
    }
}

TEST(SimSweep, ReplacementValuesForDegenerateParts) {
    const Complex zero;
    const auto dev = constantData("amp.s2p", amplifier());
    // Each call sweeps from start to twice start in three points, with b as the only input block.
    auto withInput = [&](CircuitBlock b, double start = 1.0) {
        SimCircuit c = sweepCircuit(dev);
        c.startFreq = start;
        c.endFreq = start * 2;
        c.inputBlocks = {std::move(b)};
        return run(c);
    };
    // A series real part with S21 = 0 is an open: 1e12 ohm.
    const auto open = withInput({.type = BlockType::seriesR, .value = 1e12});
    // A real inductor file with every entry zero has S21 = 0 and must equal a 1e12 ohm series
    // resistor at every point.
    expectSameSweep(withInput({.type = BlockType::seriesL,
                               .value = 1e-9,
                               .s2pFile = constantData("L_open.s2p", {zero, zero, zero, zero})}),
                    open, 1e-12, "series S21 = 0");

    // A one-port reflection above 1 is pulled back to 0.99999 (imaginary part kept).
    expectSameSweep(withInput({.type = BlockType::shuntC,
                               .value = 1e-12,
                               .s2pFile = constantData("C_shunt.s1p", {Complex(1.2, -0.1)})}),
                    withInput({.type = BlockType::shuntC,
                               .value = 1e-12,
                               .s2pFile = constantData("C_shunt.s1p", {Complex(0.99999, -0.1)})}),
                    1e-12, "one-port reflection above 1");

    // At resonance a series LC pair in parallel is an open, a shunt LC pair in series a short.
    const double l = 10e-9, cap = 1e-12, f0 = 1.0 / std::sqrt(l * cap) / 2 / kPi / 1e9;
    // Only the first point, taken at f0 (about 1.59 GHz here), is at resonance; the other two
    // would differ.
    const auto atF0 = [](std::vector<TouchstonePoint> pts) { return std::vector<TouchstonePoint>{pts[0]}; };
    expectSameSweep(atF0(withInput({.type = BlockType::seriesParaLC, .value = l, .value2 = cap}, f0)),
                    atF0(withInput({.type = BlockType::seriesR, .value = 1e12}, f0)), 1e-6, "series LC");
    // A series LC in shunt at resonance must equal a zero-ohm shunt resistor.
    expectSameSweep(atF0(withInput({.type = BlockType::shuntSerLC, .value = l, .value2 = cap}, f0)),
                    atF0(withInput({.type = BlockType::shuntR, .value = 0.0}, f0)), 1e-6, "shunt LC");

    // Ideal capacitor of zero value: -j 1e12.
    EXPECT_EQ(SimCircuit::_getComponentZ(BlockType::seriesC, 0.0, 1e9), Complex(0, -1e12));
    // tanh(j x) = j tan(x); tanh of a real 1 is 0.7616.
    EXPECT_NEAR(SimCircuit::_cTanh(Complex(0, 0.3)).im, std::tan(0.3), 1e-15);
    // A real argument must give the ordinary hyperbolic tangent, with the result in the real part.
    EXPECT_NEAR(SimCircuit::_cTanh(Complex(1, 0)).re, std::tanh(1.0), 1e-15);

    // A one-port data set in shunt whose name lacks "shunt" is skipped.
    SimCircuit skip = sweepCircuit(constantData("amp.s2p", amplifier()));
    // Copied before the input block is set, so plain has no blocks.
    SimCircuit plain = skip;
    skip.inputBlocks = {
        {.type = BlockType::shuntC, .value = 1e-12, .s2pFile = constantData("cap.s1p", {Complex(0.2)})}};
    const auto p1 = run(skip), p2 = run(plain);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(p1[0].sParams[k], p2[0].sParams[k]);
}

// The placeholder has no points at all; the reference is the nominal 5 nH ideal inductor.
TEST(SimSweep, PlaceholderDataActsAsTheNominalPart) {
    // A real part whose library data is not loaded (a file-read placeholder) keeps its value.
    const auto dev = constantData("amp.s2p", amplifier());
    auto placeholder = korvex::makeRFFile("L_part.s2p", std::vector<TouchstonePoint>{});
    SimCircuit real = sweepCircuit(dev);
    real.inputBlocks = {{.type = BlockType::seriesL, .value = 5e-9, .s2pFile = placeholder, .isReal = true}};
    expectMatchesReference(run(real), simtest::physicalS(amplifier()), [](double f) {
        return std::map<int, std::vector<Element>>{{1, {simtest::seriesZ(zL(5e-9, f))}}};
    });
}

// Ports 5 and 7 do not exist on this two-port, yet the sweep must still give three points of four
// values.
TEST(SimSweep, PortNumbersOutOfRangeAreNeverReadPast) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit c = sweepCircuit(dev);
    c.inputPortIndex = 5;
    c.outputBranches = {{7, {{.type = BlockType::seriesR, .value = 5}}}};
    c.inputBlocks = {{.type = BlockType::seriesR, .value = 10}};
    const auto pts = run(c);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].sParams.size(), 4u);
    // A device point shorter than N x N is padded, never read past.
    std::vector<TouchstonePoint> ragged{
        {1.0, SParamList{Complex(0.1), Complex(0.2), Complex(0.3), Complex(0.4)}},
        {3.0, SParamList{Complex(0.1)}}};
    SimCircuit r = sweepCircuit(korvex::makeRFFile("ragged", ragged));
    EXPECT_EQ(run(r).back().sParams.size(), 4u);
    // Point counts are clamped to the range 2 to 1601; values inside it, such as 801, are kept.
    EXPECT_EQ(SimCircuit::_clampSimPoints(0), 2);
    EXPECT_EQ(SimCircuit::_clampSimPoints(5000), 1601);
    EXPECT_EQ(SimCircuit::_clampSimPoints(801), 801);
    c.numPoints = 1;
    // numPoints = 1 is raised to 2, so even a one-point request sweeps both ends.
    EXPECT_EQ(run(c).size(), 2u);
}

// With no device, _runSimulation still reports once with no points. It clears simPoints and
// smithTraces but leaves smithTracePoints unchanged.
TEST(SimSweep, RunSimulationStoresAndReports) {
    SimCircuit c;
    int calls = 0;
    korvex::SimulationOutput last;
    c.onSimulated = [&](const korvex::SimulationOutput& o) {
        ++calls;
        last = o;
    };
    c.smithTracePoints = {{Complex(0.5)}};
    c._runSimulation();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last.points.empty());
    EXPECT_TRUE(c.simPoints.empty());
    EXPECT_TRUE(c.smithTraces.empty());
    EXPECT_EQ(c.smithTracePoints.size(), 1u);  // kept as it was

    // With a two-port device and 11 points, the report carries all points and the reflection-only
    // flag. The header lists Port1, DUT and Port2, and two Smith traces are stored.
    c.dutBlock = device(constantData("Z2P_E", amplifier()));
    c.numPoints = 11;
    c._runSimulation();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c.simPoints.size(), 11u);
    EXPECT_EQ(last.points.size(), 11u);
    EXPECT_TRUE(last.reflectionOnlyFor2Port);
    EXPECT_EQ(last.headerComments, "![1] [Port1]\n![2] [DUT]\n![3] [Port2]\n");
    EXPECT_EQ(c.smithTraces.size(), 2u);
}

// The order of selection shown here: dutBlock first, then the first input block with a file, then
// a block on the branch of the active output port. A block without a file is passed over.
TEST(SimSweep, FindMainDut) {
    SimCircuit c;
    EXPECT_FALSE(c._findMainDut());
    auto data = constantData("a.s2p", amplifier());
    c.outputBranches[3] = {{.id = "x3", .type = BlockType::s2p, .s2pFile = data}};
    EXPECT_FALSE(c._findMainDut());  // branch 3 is not the shown one
    c.activeOutputPort = 3;
    EXPECT_EQ(c._findMainDut()->id, "x3");
    c.inputBlocks = {{.id = "nofile", .type = BlockType::s2p},
                     {.id = "in", .type = BlockType::s2p, .s2pFile = data}};
    EXPECT_EQ(c._findMainDut()->id, "in");
    c.dutBlock = device(data);
    EXPECT_EQ(c._findMainDut()->id, "DUT_SNP");
}

// Port blocks, and s2p blocks with or without a file, inside a chain must leave every value
// bit-identical to the bare device.
TEST(SimSweep, PortAndSParameterBlocksAreInertInAChain) {
    const auto dev = constantData("amp.s2p", amplifier());
    SimCircuit plain = sweepCircuit(dev);
    SimCircuit chained = sweepCircuit(dev);
    chained.inputBlocks = {{.type = BlockType::port},
                           {.type = BlockType::s2p, .s2pFile = constantData("other.s2p", amplifier())}};
    chained.outputBranches[2] = {{.type = BlockType::s2p}};
    const auto a = run(plain), b = run(chained);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(a[i].sParams[k], b[i].sParams[k]);
}

// Each field change is applied to a copy of the circuit state, checked, and then undone by
// assigning the saved copy back.
TEST(SimSweep, SharedLineAnalysesFollowEverySubstrateChange) {
    // Lines of one width share their analysis within a frequency; a change to anything the analysis
    // depends on must give a new one, and changing it back the old one again.
    SimCircuit c;
    const CircuitBlock line{.type = BlockType::seriesLine, .value = 1.1e-3, .value2 = 5e-3, .isReal = true};
    const auto params = [&](const CircuitBlock& b) {
        const korvex::TLineParams p = c._calcTLineParams(b, 3.3);
        return std::array<double, 3>{p.gammaL.re, p.gammaL.im, p.z0};
    };
    const auto base = params(line);
    const std::vector<std::pair<const char*, std::function<void(SimCircuit&)>>> changes = {
        {"er", [](SimCircuit& s) { s.er = 4.4; }},
        {"h", [](SimCircuit& s) { s.h = 0.8; }},
        {"h unit", [](SimCircuit& s) { s.hUnit = "mil"; }},
        {"t", [](SimCircuit& s) { s.t = 0.035; }},
        {"conductivity", [](SimCircuit& s) { s.cond = 4.1e7; }},
        {"loss tangent", [](SimCircuit& s) { s.tand = 0.02; }},
        {"dielectric model", [](SimCircuit& s) { s.dlm = 0; }},
        {"model frequency", [](SimCircuit& s) { s.freqForEpsrTanD = 5e9; }},
        {"roughness", [](SimCircuit& s) { s.rough = 0.002; }},
    };
    for (const auto& [what, change] : changes) {
        // Saving and then assigning the whole circuit back checks that a restored substrate gets
        // the old analysis again, not the changed one.
        const SimCircuit saved = c;
        change(c);
        EXPECT_NE(params(line), base) << what;
        c = saved;
        EXPECT_EQ(params(line), base) << what;
    }
    CircuitBlock wider = line;
    wider.value = 2e-3;
    // A different width must not reuse the analysis of the first line, and it must not disturb
    // that line's result afterwards.
    EXPECT_NE(params(wider), base);
    EXPECT_EQ(params(line), base);
}

// Each device in the cascade set is embedded four ways and must match the cascade reference within
// 1e-9 at every point.
TEST(SimSweep, EveryDeviceEmbedsLikeItsCascade) {
    // Series elements, an open port and a half-wave line have no impedance matrix; the amplifier
    // has one. Each with no block, a series inductor before it, a shunt capacitor after it, and both.
    using cascadetest::Device;
    const double start = 0.5, stop = 6.0;
    const int count = 12;
    // (6.0 - 0.5) / 11 = 0.5 GHz, so the data lies at 0.5, 1.0, ... 6.0 GHz, the same grid as the
    // 12-point sweep.
    const double step = (stop - start) / (count - 1);
    for (const Device d : cascadetest::kDevices) {
        std::vector<TouchstonePoint> data;
        for (int i = 0; i < count; ++i) {
            const double f = i * step + start;
            data.emplace_back(f, cascadetest::stored(cascadetest::deviceS(d, f)));
        }
        for (const auto& [before, after] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            SimCircuit c = sweepCircuit(korvex::makeRFFile("dut.s2p", data));
            c.startFreq = start;
            c.endFreq = stop;
            c.numPoints = count;
            if (before) c.inputBlocks = {{.type = BlockType::seriesL, .value = cascadetest::kSeriesL}};
            if (after) c.outputBranches[2] = {{.type = BlockType::shuntC, .value = cascadetest::kShuntC}};
            const auto pts = run(c);
            ASSERT_EQ(pts.size(), static_cast<std::size_t>(count));
            for (const TouchstonePoint& p : pts)
                EXPECT_LT(
                    cascadetest::maxDifference(p.sParams, cascadetest::cascade(d, p.freq, before, after)),
                    1e-9)
                    << cascadetest::name(d) << (before ? ", series L before" : "")
                    << (after ? ", shunt C after" : "") << " at " << p.freq << " GHz";
        }
    }
}

// With no blocks, the sweep must reproduce the library's series inductor file value for value; the
// file itself meets S11 + S21 = 1.
TEST(SimSweep, TheLibrarysSeriesInductorAloneIsItself) {
    // The program's own part file, measured in series: 1 - S11 - S21 is zero at every point.
    const korvex::RFFile part = korvex::readSharedTouchstoneFile(
                                    KORVEX_TEST_DATA "/../../assets/library/inductors/KML0201-0N6_series.s2p")
                                    .file;
    // The comparison below goes by index, which relies on the 100 sweep points falling on the
    // file's own frequencies.
    ASSERT_EQ(part.s2pData.size(), 100u);
    SimCircuit c = sweepCircuit(korvex::makeRFFile(part));
    c.startFreq = part.s2pData.front().freq;
    c.endFreq = part.s2pData.back().freq;
    c.numPoints = 100;
    const auto pts = run(c);
    ASSERT_EQ(pts.size(), part.s2pData.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) {
            const Complex d = pts[i].sParams[k] - part.s2pData[i].sParams[k];
            EXPECT_LT(std::hypot(d.re, d.im), 1e-9) << "S value " << k << " at " << pts[i].freq << " GHz";
        }
}

}  // namespace test_sim_sweep

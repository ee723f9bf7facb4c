/*
 * Tests for SimCircuit and SimulatorModel covering Smith chart trace paths, the comment lines
 * written with a saved result, microstrip analysis and synthesis, tune-frequency updates of lines,
 * drift (Monte Carlo) analysis, and reset with undo/redo. Each test builds its own circuit, sets
 * only the fields it needs and reads the results through the model's underscore methods. Devices
 * are built from two-point data sets whose ends hold equal values. Random draws come either from
 * the seeded drift generator or from ListSource, a fixed repeating list that counts its calls, so
 * each clone's use of draws can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "rf/microstrip_physics.h"
#include "sim/sim_circuit.h"
#include "sim/simulator_model.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::RFFilePtr;
using korvex::SimCircuit;
using korvex::SimulatorModel;
using korvex::SParamList;
using korvex::TouchstonePoint;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_sim_model {

namespace {

// Used for the reactance 2·pi·f·L and the susceptance 2·pi·f·C in the expected values.
constexpr double kPi = std::numbers::pi;

// Both points hold the same values, so across 0.1 to 20 GHz the data reads the same whatever
// frequency a test sweeps or tunes to.
RFFilePtr constantData(const std::string& name, const SParamList& values) {
    return korvex::makeRFFile(name, std::vector<TouchstonePoint>{{0.1, values}, {20.0, values}});
}

// Four different values in row-major order: index 0 is S11 and index 3 is S22, as the trace tests
// read them, so a swapped position shows.
SParamList twoPort() {
    return {Complex(0.2, -0.3), Complex(0.8, 0.1), Complex(0.7, 0.05), Complex(-0.4, 0.25)};
}

// The device block carries the id "DUT_SNP" and the s2p type, as every test here mounts its
// device.
CircuitBlock device(const RFFilePtr& data) {
    return CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = data};
}

// Reflection coefficient against 50 ohm: z = 50 gives 0, and z = 50 + j62.83 gives a point on the
// upper half of the chart.
Complex gammaOf(Complex z) {
    return (z - Complex(50)) / (z + Complex(50));
}

// Real and imaginary parts are checked apart with the same tolerance, and both numbers are printed
// on failure.
void expectNear(const Complex& a, const Complex& b, double tol = 1e-12) {
    EXPECT_NEAR(a.re, b.re, tol) << "(" << a.re << "," << a.im << ") vs (" << b.re << "," << b.im << ")";
    EXPECT_NEAR(a.im, b.im, tol) << "(" << a.re << "," << a.im << ") vs (" << b.re << "," << b.im << ")";
}

// Draws taken from a fixed list, counting how many were used.
struct ListSource {
    // Each call takes the front value and puts it back at the end, so the list repeats; `used`
    // lets a test count how many draws a clone took.
    std::deque<double> values;
    int used = 0;
    korvex::UniformSource source() {
        // The lambda captures `this`, so the ListSource must outlive every source made from it.
        return [this]() {
            ++used;
            const double v = values.front();
            values.pop_front();
            values.push_back(v);
            return v;
        };
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Smith trace paths

TEST(SimSmithPaths, SeriesInductorAfterFiftyOhms) {
    // No device: the input side starts at 50 ohm, that is gamma 0.
    SimCircuit c;
    c.tuneFreq = 1.0;
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 10e-9}};
    // paths holds one sampled walk per side; points holds the start and the gamma after each
    // walked block.
    const auto r = c._calculateAllTracePaths();
    ASSERT_EQ(r.paths.size(), 2u);
    ASSERT_EQ(r.paths[0].size(), 11u);
    ASSERT_EQ(r.points[0].size(), 2u);
    // At 1 GHz, 10 nH gives x = 2·pi·1e9·10e-9 ≈ 62.83 ohm.
    const double x = 2 * kPi * 1e9 * 10e-9;
    expectNear(r.paths[0][0], Complex(0));
    expectNear(r.paths[0][10], gammaOf(Complex(50, x)));
    // Index 5 of the 11 samples holds half the reactance, so the walk steps the value linearly
    // from 0 to the full x.
    expectNear(r.paths[0][5], gammaOf(Complex(50, x / 2)));
    expectNear(r.points[0][1], gammaOf(Complex(50, x)));
    // Without a device the output side walks the same inductor from the input port.
    expectNear(r.points[1][1], gammaOf(Complex(50, x)));
}

TEST(SimSmithPaths, DeviceReflectionsAndPorts) {
    SimCircuit c;
    c.tuneFreq = 2.0;
    // No device and no blocks: nothing to trace, so no paths at all.
    EXPECT_TRUE(c._calculateAllTracePaths().paths.empty());

    c.dutBlock = device(constantData("d.s2p", twoPort()));
    auto r = c._calculateAllTracePaths();
    ASSERT_EQ(r.paths.size(), 2u);
    // With no blocks each side is only its start point: S11 for the input side, S22 for the output
    // side.
    EXPECT_EQ(r.paths[0].size(), 1u);
    expectNear(r.paths[0][0], twoPort()[0]);
    expectNear(r.paths[1][0], twoPort()[3]);

    // Input port 2: the input side starts at S22 and the output side at S11 with port 1's branch.
    c.inputPortIndex = 2;
    // The map is replaced, so port 2's default empty branch is gone and only port 1's branch is
    // left.
    c.outputBranches = {{1, {{.type = BlockType::shuntC, .value = 1e-12}}}};
    r = c._calculateAllTracePaths();
    expectNear(r.paths[0][0], twoPort()[3]);
    expectNear(r.paths[1][0], twoPort()[0]);
    ASSERT_EQ(r.points[1].size(), 2u);
    const Complex z0 = c._gammaToZ(twoPort()[0]);
    // A shunt capacitor adds jωC to the admittance of the device's port-1 impedance: at 2 GHz and
    // 1 pF, ωC ≈ 0.01257 S.
    const Complex z1 = (z0.inverse() + Complex(0, 2 * kPi * 2e9 * 1e-12)).inverse();
    expectNear(r.points[1][1], gammaOf(z1), 1e-9);

    // Three ports, input port 1: the output side starts at S22, the fifth value.
    SParamList three;
    // Nine values, row-major 3×3: index 4 is S22.
    for (int k = 0; k < 9; ++k) three.push_back(Complex(0.05 * k, -0.01 * k));
    SimCircuit t;
    t.dutBlock = device(constantData("d.s3p", three));
    expectNear(t._calculateAllTracePaths().paths[1][0], three[4]);

    // A one-port device: the output side starts at 50 ohm.
    SimCircuit one;
    one.dutBlock = device(constantData("a.s1p", {Complex(0.3, 0.3)}));
    // A one-port has no output reflection, so that side starts at gamma 0.
    expectNear(one._calculateAllTracePaths().paths[1][0], Complex(0));
}

TEST(SimSmithPaths, BypassedBlocksAndZeroCapacitor) {
    SimCircuit c;
    c.dutBlock = device(constantData("d.s2p", twoPort()));
    // The bypassed inductor adds no walk; the series capacitor of value 0 is expected to leave the
    // point at S11 in all 11 samples rather than send it off the chart.
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 1e-9, .isBypassed = true},
                     {.type = BlockType::seriesC, .value = 0.0}};
    const auto r = c._calculateAllTracePaths();
    ASSERT_EQ(r.paths[0].size(), 11u);  // only the capacitor is walked
    for (const Complex& g : r.paths[0]) expectNear(g, twoPort()[0], 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Comment lines

TEST(SimComments, ByteForByte) {
    SimCircuit c;
    // No device, and a device with no data points, both give an empty comment block.
    EXPECT_EQ(c._buildSimResultSaveComments(), "");
    c.dutBlock = device(korvex::makeRFFile("empty.s2p", std::vector<TouchstonePoint>{}));
    EXPECT_EQ(c._buildSimResultSaveComments(), "");

    c.dutBlock = device(constantData("d.s2p", twoPort()));
    // Of these blocks only the inductor gets a line: the bypassed resistor and the port and s2p
    // blocks in the chain are left out of the expected text.
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 3.3e-9},
                     {.type = BlockType::seriesR, .value = 10, .isBypassed = true},
                     {.type = BlockType::port},
                     {.type = BlockType::s2p}};
    // A stub with value 50 and value2 30 is written as impedance in ohms and electrical length in
    // degrees at a frequency.
    c.outputBranches[2] = {{.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30}};
    EXPECT_EQ(c._buildSimResultSaveComments(),
              "![1] [Port1]\n"
              "![2] seriesL: 3.30n\n"
              "![3] [DUT]\n"
              "![4] shuntStubOpen: Z:50.0\u03A9 / E:30.0\u00B0 @ 2.4 GHz\n"
              "![5] [Port2]\n");

    // Input port 2: port 1's branch comes after the device.
    c.inputPortIndex = 2;
    // Values are written with a unit prefix and two decimals: 2e-9 as 2.00n and 1e-12 as 1.00p.
    c.inputBlocks = {{.type = BlockType::seriesParaLC, .value = 2e-9, .value2 = 1e-12}};
    // A shunt resistor of 49.9 is written with no unit prefix.
    c.outputBranches = {{1, {{.type = BlockType::shuntR, .value = 49.9}}}};
    EXPECT_EQ(c._buildSimResultSaveComments(),
              "![1] [Port2]\n"
              "![2] seriesParaLC: 2.00n / 1.00p\n"
              "![3] [DUT]\n"
              "![4] shuntR: 49.9\n"
              "![5] [Port1]\n");

    SimCircuit three;
    SParamList s9(9);
    three.dutBlock = device(constantData("d.s3p", s9));
    // On a three-port the active output port follows the device, then a dashed line, then the
    // other port.
    EXPECT_EQ(three._buildSimResultSaveComments(),
              "![1] [Port1]\n![2] [DUT]\n![3] [Port2]\n! -----------------\n![4] [Port3]\n");

    SimCircuit one;
    one.dutBlock = device(constantData("a.s1p", {Complex(0.1)}));
    one.inputBlocks = {{.type = BlockType::seriesC, .value = 1e-12}};
    one.outputBranches[2] = {{.type = BlockType::seriesR, .value = 5}};
    // On a one-port the output branch is not listed and no output port line follows the device.
    EXPECT_EQ(one._buildSimResultSaveComments(), "![1] [Port1]\n![2] seriesC: 1.00p\n![3] [DUT] (1-port)\n");
}

// ---------------------------------------------------------------------------------------------
// Microstrip analysis, synthesis and tune-frequency upkeep

TEST(SimMicrostrip, SynthesisFiftyOhmQuarterWaveAtOneGigahertz) {
    SimCircuit c;  // default substrate: er 3.48, h 0.5 mm, t 0.0254 mm
    // Returns (length, width) in meters for 50 ohm and 90 degrees at 1 GHz.
    const auto [length, width] = c._synthesizeMicrostrip(50.0, 90.0, 1.0);
    const auto ms = SimCircuit::_analyzeMicrostrip(width, 0.5e-3, 0.0254e-3, 3.48, 1.0, c.substrateOptions());
    EXPECT_NEAR(ms.z0, 50.0, 0.01);
    // Electrical length in degrees = 360·L·f·sqrt(eeff)/c, with f in Hz.
    EXPECT_NEAR(360.0 * length * 1e9 * std::sqrt(ms.eeff) / 299792458.0, 90.0, 1e-9);
    // About 1.1 mm wide and a quarter of a guided wavelength (about 46 mm) long.
    EXPECT_GT(width, 1.0e-3);
    EXPECT_LT(width, 1.25e-3);
    EXPECT_GT(length, 43e-3);
    EXPECT_LT(length, 48e-3);
    // A frequency of 0 counts as 1 GHz.
    const auto atZero = c._synthesizeMicrostrip(50.0, 90.0, 0.0);
    // Synthesis at 0 GHz gives exactly the same dimensions as at 1 GHz.
    EXPECT_DOUBLE_EQ(atZero.first, length);
    EXPECT_DOUBLE_EQ(atZero.second, width);
}

TEST(SimMicrostrip, AnalysisEdgeCasesAndUnits) {
    // 20 mil = 20·2.54e-5 m = 5.08e-4 m.
    EXPECT_DOUBLE_EQ(SimCircuit::_convertToMeters(20, "mil"), 5.08e-4);
    EXPECT_DOUBLE_EQ(SimCircuit::_convertToMeters(0.5, "mm"), 5e-4);
    EXPECT_DOUBLE_EQ(SimCircuit::_convertToMeters(0.001, "m"), 0.001);
    // Here the unit comes first and the value second, the reverse of _convertToMeters.
    EXPECT_DOUBLE_EQ(SimCircuit::_convertFromMeters("mil", 2.54e-5), 1.0);
    EXPECT_DOUBLE_EQ(SimCircuit::_convertFromMeters("mm", 2e-3), 2.0);

    // With t = 0 and dlm = 0 and no dispersion (f = 0) the permittivity is the static one.
    korvex::MicrostripOptions off;
    off.dlm = 0;
    const auto a = SimCircuit::_analyzeMicrostrip(1e-3, 0.5e-3, 0.0, 3.48, 0.0, off);
    // calcEeffStatic is given w/h = 1e-3 / 0.5e-3 = 2.0 and the relative permittivity.
    EXPECT_NEAR(a.eeff, korvex::MicrostripPhysics::calcEeffStatic(2.0, 3.48), 1e-12);
    // Loss rises with frequency and both dielectric and conductor parts count.
    const auto l1 = SimCircuit::_analyzeMicrostrip(1e-3, 0.5e-3, 25e-6, 3.48, 1.0);
    const auto l2 = SimCircuit::_analyzeMicrostrip(1e-3, 0.5e-3, 25e-6, 3.48, 4.0);
    EXPECT_GT(l1.loss, 0.0);
    EXPECT_GT(l2.loss, l1.loss);
    korvex::MicrostripOptions noCond;
    // A conductivity of 0 makes the conductor loss, and so the total loss, infinite.
    noCond.cond = 0;
    EXPECT_TRUE(std::isinf(SimCircuit::_analyzeMicrostrip(1e-3, 0.5e-3, 25e-6, 3.48, 1.0, noCond).loss));
}

TEST(SimMicrostrip, CalculatorUpkeep) {
    SimCircuit c;
    c.calcZ0 = 50;
    c.calcEL = 90;
    c.tuneFreq = 1.0;
    // The calculator fields take millimeters: meters times 1000.
    const auto [length, width] = c._recalcMicrostripDimensions();
    EXPECT_NEAR(c.calcW, width * 1000.0, 1e-12);
    EXPECT_NEAR(c.calcL, length * 1000.0, 1e-12);
    c.calcWUnit = "mil";
    c._calculatePhysical();
    // In mils, calcW times 2.54e-5 gives meters again.
    EXPECT_NEAR(c.calcW * 2.54e-5, width, 0.02e-3);  // 50 steps and default dielectric: close, not equal
    EXPECT_NE(c.calcW * 2.54e-5, width);
}

TEST(SimMicrostrip, TuneFrequencyMovesLines) {
    SimCircuit c;
    c.tuneFreq = 2.0;
    c.inputBlocks = {{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2.0},
                     {.type = BlockType::seriesLine, .value = 1.1e-3, .value2 = 20e-3, .isReal = true},
                     {.type = BlockType::seriesL, .value = 1e-9, .designFreq = 2.0}};
    c.outputBranches[2] = {
        {.type = BlockType::shuntStubOpen, .value = 0.8e-3, .value2 = 10e-3, .isReal = true}};
    int sims = 0;
    // The callback counts reruns of the simulation, to check that only an accepted frequency
    // reruns it.
    c.onSimulated = [&](const korvex::SimulationOutput&) { ++sims; };

    // A tune frequency of 0 or below is refused: false, no simulation, tuneFreq unchanged.
    EXPECT_FALSE(c._onTuneFreqChanged(0.0));
    EXPECT_FALSE(c._onTuneFreqChanged(-1.0));
    EXPECT_EQ(sims, 0);
    EXPECT_DOUBLE_EQ(c.tuneFreq, 2.0);

    const auto opts = c.substrateOptions();
    // Guided wavelength c / (f·sqrt(eeff)) for the default substrate at width w.
    auto lambdaG = [&](double w, double f) {
        const double e = SimCircuit::_analyzeMicrostrip(w, 0.5e-3, 0.0254e-3, 3.48, f, opts).eeff;
        return 299792458.0 / (f * 1e9 * std::sqrt(e));
    };
    EXPECT_TRUE(c._onTuneFreqChanged(4.0));
    EXPECT_EQ(sims, 1);
    EXPECT_DOUBLE_EQ(c.tuneFreq, 4.0);
    EXPECT_DOUBLE_EQ(c.inputBlocks[0].designFreq, 4.0);
    EXPECT_DOUBLE_EQ(c.inputBlocks[2].designFreq, 2.0);  // not a line
    // A real line's length is scaled by the ratio of guided wavelengths, which keeps its
    // electrical length; from 2 to 4 GHz that is close to half, dispersion aside.
    EXPECT_NEAR(c.inputBlocks[1].value2, 20e-3 * lambdaG(1.1e-3, 4.0) / lambdaG(1.1e-3, 2.0), 1e-15);
    EXPECT_NEAR(c.inputBlocks[1].value2 / 20e-3, 0.5, 0.02);
    // Only the length moves; the width stays as it was.
    EXPECT_DOUBLE_EQ(c.inputBlocks[1].value, 1.1e-3);
    EXPECT_NEAR(c.outputBranches[2][0].value2, 10e-3 * lambdaG(0.8e-3, 4.0) / lambdaG(0.8e-3, 2.0), 1e-15);

    // Each real line is set to width 1e-3 and length 5e-3, as the stub's width and the series
    // line's length show; the ideal line keeps its 50 ohm.
    c._updateRealTLineDimensions(1e-3, 5e-3);
    EXPECT_DOUBLE_EQ(c.outputBranches[2][0].value, 1e-3);
    EXPECT_DOUBLE_EQ(c.inputBlocks[1].value2, 5e-3);
    EXPECT_DOUBLE_EQ(c.inputBlocks[0].value, 50.0);
    // Ideal lines take the given design frequency.
    c._updateIdealTLineDesignFreqs(3.0);
    EXPECT_DOUBLE_EQ(c.inputBlocks[0].designFreq, 3.0);
}

// ---------------------------------------------------------------------------------------------
// Drift analysis

TEST(SimDrift, CompatibilityMessages) {
    SimCircuit c;
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 1e-9},
                     {.type = BlockType::shuntSerRC, .value = 5}};
    c.outputBranches[2] = {{.type = BlockType::seriesLine, .value = 1e-3, .value2 = 1e-2, .isReal = true},
                           {.type = BlockType::s2p}};
    // Ideal lumped parts, a real line and an s2p block pass: no message.
    EXPECT_FALSE(c._checkDriftCompatibility());

    // An ideal stub on the output branch makes the circuit refused.
    c.outputBranches[2].push_back({.type = BlockType::shuntStubOpen, .value = 50, .value2 = 30});
    EXPECT_EQ(*c._checkDriftCompatibility(),
              "Ideal Transmission Lines (Microstrip/Stub) are not supported in Drift analysis.\n"
              "Please convert to Real or remove them.");
    // The input chain is judged first.
    c.inputBlocks.push_back(
        {.type = BlockType::seriesParaLC, .value = 1e-9, .value2 = 1e-12, .isReal2 = true});
    EXPECT_EQ(*c._checkDriftCompatibility(),
              "Real R/L/C components (S-Param based) are not supported in Drift analysis.\n"
              "Please use Ideal components.");
    // A device block counts as no real part, even with isReal set.
    c.inputBlocks = {{.id = "DUT_SNP", .type = BlockType::s2p, .isReal = true}};
    c.outputBranches.clear();
    EXPECT_FALSE(c._checkDriftCompatibility());
}

TEST(SimDrift, VariedCopiesWithAFixedGenerator) {
    // Tolerances in percent per row: R 10, L 20, C 0, W 5, Len 10.
    const korvex::DriftToleranceTable table{{"R", 10}, {"L", 20}, {"C", 0}, {"W", 5}, {"Len", 10}};
    // Factor = 1 + tol·(2u − 1): 0.75 with 20 % gives 1.1, 0.25 with 5 % gives 0.975, 0.5 gives
    // 1.0, and 0 with 10 % gives 0.9.
    ListSource draws{{0.75, 0.25, 0.5, 0.0}};
    auto gen = draws.source();

    // Composite LC: L drawn (0.75 -> 1 + 0.2 * 0.5), C has no tolerance and draws nothing.
    const CircuitBlock lc{.id = "b1", .type = BlockType::seriesParaLC, .value = 1e-9, .value2 = 2e-12};
    // The id is copied; the C of tolerance 0 takes no draw, so only one draw is used.
    const CircuitBlock v1 = SimCircuit::_cloneBlockWithRandomTolerance(lc, table, gen);
    EXPECT_EQ(v1.id, "b1");
    EXPECT_NEAR(v1.value, 1e-9 * 1.1, 1e-24);
    EXPECT_DOUBLE_EQ(v1.value2, 2e-12);
    EXPECT_EQ(draws.used, 1);

    // Real line: width then length (0.25 -> 0.975, 0.5 -> 1.0).
    const CircuitBlock line{.type = BlockType::shuntStubOpen, .value = 1e-3, .value2 = 1e-2, .isReal = true};
    // A real line takes two draws, width first and then length.
    const CircuitBlock v2 = SimCircuit::_cloneBlockWithRandomTolerance(line, table, gen);
    EXPECT_NEAR(v2.value, 1e-3 * 0.975, 1e-18);
    EXPECT_NEAR(v2.value2, 1e-2, 1e-18);
    EXPECT_EQ(draws.used, 3);

    // Shunt R: u = 0 gives the lower end 0.9. A real part and ports are never varied.
    const CircuitBlock v3 =
        SimCircuit::_cloneBlockWithRandomTolerance({.type = BlockType::shuntR, .value = 100}, table, gen);
    EXPECT_NEAR(v3.value, 90.0, 1e-12);
    const CircuitBlock real{.type = BlockType::seriesL, .value = 1e-9, .isReal = true};
    // The real inductor and the s2p block take no draw: the count stays at 4.
    EXPECT_DOUBLE_EQ(SimCircuit::_cloneBlockWithRandomTolerance(real, table, gen).value, 1e-9);
    EXPECT_DOUBLE_EQ(
        SimCircuit::_cloneBlockWithRandomTolerance({.type = BlockType::s2p, .value = 3}, table, gen).value,
        3);
    EXPECT_EQ(draws.used, 4);
}

TEST(SimDrift, RunsAreNamedBoundedAndLeaveTheCircuitAlone) {
    SimCircuit c;
    c.numPoints = 21;
    c.startFreq = 1.0;
    c.endFreq = 3.0;
    c.dutBlock = device(constantData("d.s2p", twoPort()));
    c.inputBlocks = {{.type = BlockType::seriesL, .value = 2e-9},
                     {.type = BlockType::shuntC, .value = 1e-12}};
    c.outputBranches[2] = {{.type = BlockType::shuntSerRC, .value = 20, .value2 = 3e-12}};
    c.driftRuns = 12;
    // Snapshot of the nominal circuit, to check afterwards that the runs altered nothing.
    const auto before = c.snapshot();

    const auto runs = c._runMonteCarloAnalysis(korvex::makeDriftGenerator(42));
    ASSERT_EQ(runs.size(), 12u);
    EXPECT_EQ(runs[0].name, "Drift MC #01");
    EXPECT_EQ(runs[9].name, "Drift MC #10");
    // Run numbers are padded to two digits; wider numbers are written in full.
    EXPECT_EQ(SimCircuit::driftRunName(7), "Drift MC #07");
    EXPECT_EQ(SimCircuit::driftRunName(100), "Drift MC #100");
    for (const auto& r : runs) EXPECT_EQ(r.points.size(), 21u);
    EXPECT_NE(runs[0].points[5].sParams[0], runs[1].points[5].sParams[0]);
    // The same seed gives the same runs.
    const auto again = c._runMonteCarloAnalysis(korvex::makeDriftGenerator(42));
    EXPECT_EQ(again[11].points[20].sParams[1], runs[11].points[20].sParams[1]);
    // Run by run the same draws as one varied sweep after the other.
    auto sequential = korvex::makeDriftGenerator(42);
    const auto table42 = c._driftToleranceTable();
    auto variedSweep = [&] {
        std::vector<CircuitBlock> chain;
        for (const CircuitBlock& b : c.inputBlocks)
            chain.push_back(SimCircuit::_cloneBlockWithRandomTolerance(b, table42, sequential));
        std::map<int, std::vector<CircuitBlock>> branches;
        for (const auto& [port, blocks] : c.outputBranches)
            for (const CircuitBlock& b : blocks)
                branches[port].push_back(SimCircuit::_cloneBlockWithRandomTolerance(b, table42, sequential));
        return c._simulateCircuitOnce(c._findMainDut(), chain, branches);
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto one = variedSweep();
        ASSERT_EQ(one.size(), runs[i].points.size());
        for (std::size_t k = 0; k < one.size(); ++k)
            EXPECT_EQ(one[k].sParams[1], runs[i].points[k].sParams[1]);
    }
    // The circuit itself is unchanged.
    EXPECT_DOUBLE_EQ(c.inputBlocks[0].value, before.inputBlocks[0].value);
    EXPECT_DOUBLE_EQ(c.outputBranches[2][0].value2, before.outputBranches.at(2)[0].value2);

    // Every varied value lies in [0.9, 1.1) of its nominal value.
    auto gen = korvex::makeDriftGenerator(7);
    const auto table = c._driftToleranceTable();
    for (int i = 0; i < 2000; ++i) {
        const double v =
            SimCircuit::_cloneBlockWithRandomTolerance({.type = BlockType::seriesC, .value = 1.0}, table, gen)
                .value;
        ASSERT_GE(v, 0.9);
        ASSERT_LT(v, 1.1);
    }

    // All rows cleared: every run equals the plain simulation.
    c.driftUseR = c.driftUseL = c.driftUseC = c.driftUseW = c.driftUseLen = false;
    c.driftRuns = 3;
    const auto plain = c._simulateCircuitOnce(c._findMainDut(), c.inputBlocks, c.outputBranches);
    ListSource never{{0.5}};
    for (const auto& r : c._runMonteCarloAnalysis(never.source()))
        for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(r.points[i].sParams[0], plain[i].sParams[0]);
    EXPECT_EQ(never.used, 0);
}

TEST(SimDrift, DialogValues) {
    SimCircuit c;
    // "abc" and "" fall back to 10, "1e1" reads as 10, spaces are trimmed, and 0 runs is raised to
    // 1.
    c._applyDriftDialogValues("5", "abc", " 2.5 ", "1e1", "", "0");
    EXPECT_DOUBLE_EQ(c.driftTolR, 5);
    EXPECT_DOUBLE_EQ(c.driftTolL, 10);
    EXPECT_DOUBLE_EQ(c.driftTolC, 2.5);
    EXPECT_DOUBLE_EQ(c.driftTolW, 10);
    EXPECT_DOUBLE_EQ(c.driftTolLen, 10);
    EXPECT_EQ(c.driftRuns, 1);
    c._applyDriftDialogValues("1", "1", "1", "1", "1", "250");
    // Runs above 100 are cut to 100; text that is not a whole number, "many" or "12.5", gives 30.
    EXPECT_EQ(c.driftRuns, 100);
    c._applyDriftDialogValues("1", "1", "1", "1", "1", "many");
    EXPECT_EQ(c.driftRuns, 30);
    c._applyDriftDialogValues("1", "1", "1", "1", "1", "12.5");
    EXPECT_EQ(c.driftRuns, 30);
    c._applyDriftDialogValues("1", "1", "1", "1", "1", " 45 ");
    EXPECT_EQ(c.driftRuns, 45);
    // Beyond 100 % a varied part would turn negative: nothing is stored and the row is named.
    const auto refusal = c._applyDriftDialogValues("1", "2", "100.5", "4", "5", "7");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("Ideal C"), std::string::npos) << *refusal;
    EXPECT_DOUBLE_EQ(c.driftTolL, 1);
    EXPECT_EQ(c.driftRuns, 45);
    // Exactly 100 % passes, and a negative value is not refused.
    EXPECT_FALSE(c._applyDriftDialogValues("100", "-5", "1", "1", "1", "7"));
    EXPECT_DOUBLE_EQ(c.driftTolR, 100);
}

// ---------------------------------------------------------------------------------------------
// Circuit model and undo/redo

TEST(SimModel, DefaultsAndReset) {
    SimulatorModel c;
    EXPECT_EQ(c.outputBranches.size(), 1u);
    EXPECT_TRUE(c.outputBranches.at(2).empty());
    EXPECT_EQ(c.activeOutputPort, 2);
    EXPECT_EQ(c.inputPortIndex, 1);
    EXPECT_DOUBLE_EQ(c.tuneFreq, 1.0);
    EXPECT_DOUBLE_EQ(c.er, 3.48);
    EXPECT_EQ(c.numPoints, 801);

    c.inputBlocks = {{.type = BlockType::seriesL}};
    c.dutBlock = device(constantData("d.s2p", twoPort()));
    c.outputBranches = {{3, {{.type = BlockType::shuntC}}}};
    c.activeOutputPort = 3;
    c.inputPortIndex = 2;
    c.selectedBlockId = "x";
    c.selectedIndex = 4;
    c.fnMode = true;
    c.isRealMode = true;
    c.startFreq = 1;
    c.numPoints = 11;
    c.selectedMatchOutputPorts = {1};
    c.lastMatchCenterGHz = 2.0;
    // false: no snapshot is saved, so the undo stack stays empty. The circuit, ports, selection,
    // real mode and stored match are cleared, while fnMode and the sweep setup are kept.
    c._resetCircuit(false, {.keepFnMode = true, .keepSetup = true});
    EXPECT_TRUE(c.inputBlocks.empty());
    EXPECT_FALSE(c.dutBlock);
    EXPECT_EQ(c.outputBranches.size(), 1u);
    EXPECT_TRUE(c.outputBranches.at(2).empty());
    EXPECT_EQ(c.activeOutputPort, 2);
    EXPECT_EQ(c.inputPortIndex, 1);
    EXPECT_EQ(c.selectedBlockId, "");
    EXPECT_EQ(c.selectedIndex, -1);
    EXPECT_TRUE(c.fnMode);
    EXPECT_FALSE(c.isRealMode);
    EXPECT_EQ(c.numPoints, 11);
    EXPECT_TRUE(c.selectedMatchOutputPorts.empty());
    EXPECT_FALSE(c.lastMatchCenterGHz);
    EXPECT_TRUE(c.undoStack.empty());

    // A full reset also restores fnMode and the default 0.4 to 8 GHz, 801-point sweep.
    c._resetCircuit(false);
    EXPECT_FALSE(c.fnMode);
    EXPECT_DOUBLE_EQ(c.startFreq, 0.4);
    EXPECT_DOUBLE_EQ(c.endFreq, 8.0);
    EXPECT_EQ(c.numPoints, 801);
}

TEST(SimModel, UndoRedoSequences) {
    SimulatorModel c;
    int sims = 0;
    c.onSimulated = [&](const korvex::SimulationOutput&) { ++sims; };
    // With both stacks empty, undo and redo return false and do not simulate.
    EXPECT_FALSE(c._undo());
    EXPECT_FALSE(c._redo());
    EXPECT_EQ(sims, 0);

    // Edit 1: add an inductor; edit 2: move the ports and add a capacitor.
    c._saveState();
    c.inputBlocks.push_back({.id = "L1", .type = BlockType::seriesL, .value = 1e-9});
    c._saveState();
    c.inputBlocks.push_back({.id = "C1", .type = BlockType::shuntC, .value = 1e-12});
    c.inputPortIndex = 2;
    c.activeOutputPort = 1;
    c.isRealMode = true;
    c.fnMode = true;
    c.selectedBlockId = "C1";

    // Undo restores the last snapshot, clears the selection, restores the ports and modes, and
    // simulates once.
    ASSERT_TRUE(c._undo());
    EXPECT_EQ(sims, 1);
    ASSERT_EQ(c.inputBlocks.size(), 1u);
    EXPECT_EQ(c.inputBlocks[0].id, "L1");
    EXPECT_EQ(c.inputPortIndex, 1);
    EXPECT_EQ(c.activeOutputPort, 2);
    EXPECT_EQ(c.selectedBlockId, "");
    EXPECT_FALSE(c.fnMode);
    EXPECT_FALSE(c.isRealMode);  // the mode that went with the restored circuit

    // Redo returns to the state at the time of the undo, real mode included.
    ASSERT_TRUE(c._redo());
    ASSERT_EQ(c.inputBlocks.size(), 2u);
    EXPECT_EQ(c.inputBlocks[1].id, "C1");
    EXPECT_EQ(c.inputPortIndex, 2);
    EXPECT_EQ(c.activeOutputPort, 1);
    EXPECT_TRUE(c.isRealMode);

    // Undo twice, then a new edit: nothing left to redo.
    ASSERT_TRUE(c._undo());
    ASSERT_TRUE(c._undo());
    EXPECT_TRUE(c.inputBlocks.empty());
    EXPECT_EQ(c.redoStack.size(), 2u);
    // A new snapshot after undoing clears the redo stack.
    c._saveState();
    c.inputBlocks.push_back({.type = BlockType::seriesR, .value = 5});
    EXPECT_TRUE(c.redoStack.empty());
    EXPECT_FALSE(c._redo());

    // Snapshots copy the blocks but share the data sets.
    auto data = constantData("d.s2p", twoPort());
    c.dutBlock = device(data);
    c._saveState();
    // The snapshot keeps its own copy of the device block, so changing the live block's value
    // leaves the snapshot at 0.
    c.dutBlock->value = 7;
    EXPECT_EQ(c.undoStack.back().dutBlock->value, 0.0);
    // Only the data set pointer is shared with the snapshot.
    EXPECT_EQ(c.undoStack.back().dutBlock->s2pFile.get(), data.get());
}

TEST(SimModel, UndoHoldsAtMostFiftyAndResetCanBeUndone) {
    SimulatorModel c;
    // 51 snapshots for an undo limit of 50: the oldest is dropped.
    for (int i = 0; i < 51; ++i) {
        c._saveState();
        c.inputBlocks.push_back({.id = std::string("b").append(std::to_string(i)),
                                 .type = BlockType::seriesR,
                                 .value = double(i)});
    }
    EXPECT_EQ(c.undoStack.size(), 50u);
    // The oldest snapshot (the empty circuit) is gone: the first one left holds one block.
    EXPECT_EQ(c.undoStack.front().inputBlocks.size(), 1u);
    int undone = 0;
    while (c._undo()) ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(c.inputBlocks.size(), 1u);
    // Each undo moves a snapshot to the redo stack, so together they still hold 50.
    EXPECT_EQ(c.undoStack.size() + c.redoStack.size(), 50u);

    SimulatorModel r;
    r.inputBlocks = {{.id = "keep", .type = BlockType::seriesL, .value = 1e-9}};
    r.outputBranches = {{2, {}}, {3, {{.id = "b3", .type = BlockType::shuntC}}}};
    r.inputPortIndex = 3;
    // true: a snapshot is saved before clearing, so a single undo restores the blocks, the
    // branches and the input port.
    r._resetCircuit(true);
    EXPECT_TRUE(r.inputBlocks.empty());
    ASSERT_TRUE(r._undo());
    ASSERT_EQ(r.inputBlocks.size(), 1u);
    EXPECT_EQ(r.inputBlocks[0].id, "keep");
    EXPECT_EQ(r.outputBranches.at(3)[0].id, "b3");
    EXPECT_EQ(r.inputPortIndex, 3);
}

// A reset with undo drops the stored match from the circuit but not from its snapshot: undo brings
// back the match with its simulated sweep, also when the snapshot evicts the oldest one.
TEST(SimModel, ResetKeepsTheStoredMatchInItsUndoSnapshot) {
    SimulatorModel m;
    // The stack is filled to the limit, so the reset's snapshot must evict the oldest one.
    for (std::size_t i = 0; i < SimulatorModel::kMaxUndo; ++i) m._saveState();
    std::vector<TouchstonePoint> swept;
    for (int i = 0; i < 3; ++i) swept.emplace_back(1.0 + i, SParamList{Complex(0.1 * i), Complex(0.9)});
    m.lastMatchResult = korvex::MatchingResult(korvex::CircuitConfig::seriesL,
                                               korvex::MatchTopology::l_sh_dut, {}, {}, {true, false}, 3.3e-9,
                                               1.2e-12, std::nullopt, "SE 3.30 nH", swept, {}, {}, "ideal");
    m.lastMatchCenterGHz = 2.0;

    // The live match is cleared, and the stack stays at the limit after the eviction.
    m._resetCircuit(true);
    EXPECT_FALSE(m.lastMatchResult);
    EXPECT_EQ(m.undoStack.size(), SimulatorModel::kMaxUndo);

    // Undo restores the match with its swept points and its center frequency.
    ASSERT_TRUE(m._undo());
    ASSERT_TRUE(m.lastMatchResult);
    EXPECT_EQ(m.lastMatchResult->value1, 3.3e-9);
    ASSERT_EQ(m.lastMatchResult->simulatedData.size(), swept.size());
    EXPECT_EQ(m.lastMatchResult->simulatedData[2].sParams[0].re, swept[2].sParams[0].re);
    EXPECT_EQ(m.lastMatchCenterGHz, 2.0);
    // Redo takes the match away again, as the reset did.
    ASSERT_TRUE(m._redo());
    EXPECT_FALSE(m.lastMatchResult);
}

}  // namespace test_sim_model

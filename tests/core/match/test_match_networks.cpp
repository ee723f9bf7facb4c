/*
 * Checks the matching calculator's network pieces against references built here: text forms of
 * enums and values, reflection-to-impedance conversion, the complex hyperbolic helpers, ABCD
 * matrices of lumped elements, lines and open stubs, element layout flags, whole-network input
 * impedance, and embedding a network into stored S-parameters. Reference values come either from
 * std::complex formulas written out in the tests or from the cascadetest helpers. Those helpers
 * turn a device's S-parameters into an ABCD matrix, multiply it with an element's matrix and
 * convert the product back. The local helpers convert the program's Complex to std::complex,
 * compare with a tolerance that grows with the expected magnitude, and take an input impedance
 * from ABCD entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "cascade_reference.h"
#include "match/matching_calculator.h"
#include "match_probe.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_match_networks {

namespace {

using M = MatchingCalculator;
using P = MatchingCalculatorProbe;
using cd = std::complex<double>;

// Angular frequency of 1 GHz in rad/s, used by most checks here.
constexpr double kW1G = 2.0 * std::numbers::pi * 1e9;

// Copies the program's Complex into std::complex so the library functions can serve as the
// reference.
cd toStd(const Complex& c) {
    return {c.re, c.im};
}

// The tolerance is absolute for expected magnitudes up to 1 and relative above; with tol 1e-9 and
// b = j50, each part may differ by 5e-8.
void expectNear(const Complex& a, cd b, double tol = 1e-9) {
    EXPECT_NEAR(a.re, b.real(), tol * std::max(1.0, std::abs(b)));
    EXPECT_NEAR(a.im, b.imag(), tol * std::max(1.0, std::abs(b)));
}

// Input impedance of a two-port given by its ABCD matrix and loaded by zl: (A zl + B) / (C zl +
// D).
cd zin(const CMatrix& m, cd zl) {
    return (toStd(m.a) * zl + toStd(m.b)) / (toStd(m.c) * zl + toStd(m.d));
}

}  // namespace

TEST(MatchTypes, TextFormsAndFileIndexes) {
    EXPECT_EQ(name(TuneMode::targetZ), "targetZ");
    EXPECT_EQ(name(MatchTopology::double_stub), "double_stub");
    EXPECT_EQ(name(CircuitConfig::transmissionLine), "transmissionLine");
    EXPECT_EQ(name(TargetMode::targetReturnLoss), "targetReturnLoss");
}

// A network is written from the port towards the device. Lumped values are in pF or nH with one
// decimal and line lengths in mm with two; a zero value is still printed, as the third case shows.
TEST(MatchValueText, NetworksAsTheUserReadsThem) {
    EXPECT_EQ(P::valStr({1.8e-12, 3.3e-9}, CircuitConfig::seriesL, MatchTopology::l_sh_port),
              "SH 1.8pF - SE 3.3nH - DUT");
    EXPECT_EQ(P::valStr({0.0125, 0.004}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut),
              "TL 12.50mm - Stub 4.00mm - DUT");
    EXPECT_EQ(P::valStr({0.0, 2e-12}, CircuitConfig::seriesL, MatchTopology::l_sh_dut),
              "SE 0.0nH - SH 2.0pF - DUT");
    EXPECT_EQ(P::valStr({1e-12, 2e-9, 3e-12}, CircuitConfig::seriesC, MatchTopology::t_type),
              "SE 1.0pF - SH 2.0nH - SE 3.0pF - DUT");
    EXPECT_EQ(P::valStr({0.001, 0.002, 0.003}, CircuitConfig::transmissionLine, MatchTopology::double_stub),
              "Stub1 1.00mm - Dist 2.00mm - Stub2 3.00mm - DUT");
    EXPECT_EQ(P::topoName(MatchTopology::l_sh_port), "L(Port)");
    EXPECT_EQ(P::cfgName(CircuitConfig::seriesC), "SerC");
    EXPECT_EQ(P::cfgName(CircuitConfig::transmissionLine), "TLine");
}

// sToZ maps a reflection to an impedance against 50 ohm, z = 50 (1 + g) / (1 - g); g = 0.5 gives
// 50 x 1.5 / 0.5 = 150, and g = j gives 50 (1 + j) / (1 - j) = j50.
TEST(MatchConversions, ReflectionToImpedance) {
    struct Case {
        Complex gamma;
        Complex z;
    };
    // A reflection of exactly 1, or one within about 1e-9 of it, yields a finite 5000 ohm rather
    // than a division by zero; g = -1 is a short, 0 ohm.
    const Case cases[] = {{{0, 0}, {50, 0}},    {{-1, 0}, {0, 0}},
                          {{1, 0}, {5000, 0}},  {{1 - 5e-10, 5e-10}, {5000, 0}},
                          {{0.5, 0}, {150, 0}}, {{0, 1}, {0, 50}}};
    for (const Case& c : cases) {
        const Complex z = M::sToZ(c.gamma);
        EXPECT_NEAR(z.re, c.z.re, 1e-9);
        EXPECT_NEAR(z.im, c.z.im, 1e-9);
    }
}

// The probe's cosh, sinh and tanh must agree with std::complex to 1e-12, at points with and
// without a real part.
TEST(MatchConversions, HyperbolicFunctionsMatchTheLibrary) {
    for (const cd x : {cd(0.3, 1.2), cd(-0.7, 2.5), cd(0.0, 0.4)}) {
        expectNear(P::cosh({x.real(), x.imag()}), std::cosh(x), 1e-12);
        expectNear(P::sinh({x.real(), x.imag()}), std::sinh(x), 1e-12);
        expectNear(P::tanh({x.real(), x.imag()}), std::tanh(x), 1e-12);
    }
    // tanh(j pi/2) sits on a pole; the probe returns the real value 1e12 there instead of an
    // infinity, and that value reappears in the quarter-wave stub check below.
    const Complex nearPole = P::tanh({0.0, std::numbers::pi / 2});
    EXPECT_DOUBLE_EQ(nearPole.re, 1e12);
}

// A series element only sets B and a shunt element only sets C; A and D stay 1, as the last three
// checks show for a series inductor.
TEST(MatchElements, LumpedAbcdMatrices) {
    const double l = 5e-9, c = 2e-12;
    // Series inductor: B = j w L, here j x 2 pi x 1e9 x 5e-9, about j31.4 ohm.
    expectNear(M::getSeriesABCD(true, l, kW1G).b, cd(0, kW1G * l));
    // Series capacitor: B = -j / (w C), about -j79.6 ohm for 2 pF at 1 GHz.
    expectNear(M::getSeriesABCD(false, c, kW1G).b, cd(0, -1.0 / (kW1G * c)));
    // A zero series capacitor gives B = 0 in the matrix, not an infinite reactance; embedding
    // treats it differently, as ZeroValuesAndShortLists shows.
    expectNear(M::getSeriesABCD(false, 0.0, kW1G).b, cd(0, 0));
    expectNear(M::getShuntABCD(false, c, kW1G).c, cd(0, kW1G * c));
    // Shunt inductor: C = -j / (w L); a zero inductance again yields 0 rather than an infinite
    // admittance.
    expectNear(M::getShuntABCD(true, l, kW1G).c, cd(0, -1.0 / (kW1G * l)));
    expectNear(M::getShuntABCD(true, 0.0, kW1G).c, cd(0, 0));
    const CMatrix s = M::getSeriesABCD(true, l, kW1G);
    expectNear(s.a, 1.0);
    expectNear(s.c, 0.0);
    expectNear(s.d, 1.0);
}

// The references use gamma l = alpha x len + j w len sqrt(eeff) / 3e8, with len in metres.
TEST(MatchElements, LinesUseThreeTimesTenToTheEighth) {
    // 75 mm in air is exactly a quarter wave at 1 GHz with c = 3e8 m/s.
    const CMatrix q = M::getTLineABCD(0.075, kW1G, 50.0, 1.0, 0.0);
    // Quarter wave: cos(pi/2) = 0 and sin(pi/2) = 1, so A = 0, B = j Z0 = j50 and C = j / Z0.
    expectNear(q.a, 0.0, 1e-12);
    expectNear(q.b, cd(0, 50), 1e-12);
    expectNear(q.c, cd(0, 1.0 / 50), 1e-12);
    // A lossy line: A = cosh(gl), B = Z0 sinh(gl), C = sinh(gl)/Z0.
    const double alpha = 2.0, eeff = 2.9, len = 0.021;
    // Reference propagation with real part 2.0 x 0.021 = 0.042, computed independently of the code
    // under test.
    const cd gl(alpha * len, kW1G / (3e8 / std::sqrt(eeff)) * len);
    const CMatrix m = M::getTLineABCD(len, kW1G, 40.0, eeff, alpha);
    expectNear(m.a, std::cosh(gl));
    expectNear(m.b, 40.0 * std::sinh(gl));
    expectNear(m.c, std::sinh(gl) / 40.0);
    expectNear(m.d, std::cosh(gl));
    // Zero length gives the identity matrix, so A = 1.
    expectNear(M::getTLineABCD(0.0, kW1G, 50.0, 1.0, 0.0).a, 1.0);
    // A line of Z0 = 0 yields C = 0 instead of dividing by zero.
    expectNear(M::getTLineABCD(0.01, kW1G, 0.0, 1.0, 0.0).c, 0.0);
    // An eighth-wave open stub is a susceptance of 1/Z0; a quarter-wave one a near short.
    expectNear(M::getOpenStubABCD(0.0375, kW1G, 50.0, 1.0, 0.0).c, cd(0, 1.0 / 50), 1e-12);
    // At a quarter wave the stub's tanh hits the capped pole, so C is about 1e12 / 50; it is
    // checked to within 1.
    EXPECT_NEAR(M::getOpenStubABCD(0.075, kW1G, 50.0, 1.0, 0.0).c.re, 1e12 / 50.0, 1.0);
    // As for the line, a stub of Z0 = 0 gives C = 0.
    expectNear(M::getOpenStubABCD(0.01, kW1G, 0.0, 1.0, 0.0).c, 0.0);
}

// Series flags mark which positions, counted from the port, are series elements; in component
// types, true means inductor.
TEST(MatchAssembly, LayoutFlags) {
    using V = std::vector<bool>;
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::l_sh_dut), (V{true, false}));
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::t_type), (V{true, false, true}));
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::double_stub), (V{false, true, false}));
    // In the seriesL family, series positions hold inductors and shunt positions capacitors;
    // seriesC swaps both, as the pi_type case shows.
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesL, MatchTopology::l_sh_port), (V{false, true}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesC, MatchTopology::pi_type), (V{true, false, true}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::transmissionLine, MatchTopology::t_type),
              (V{false, true, false}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesL, MatchTopology::double_stub),
              (V{false, true, false}));
    // Series L and shunt C count up, series C and shunt L down (in nH and pF).
    EXPECT_NEAR(M::lcPreferenceScore({2e-12, 3e-9}, CircuitConfig::seriesL, MatchTopology::l_sh_port), 5.0,
                1e-9);
    // With seriesC the roles flip, so 2 nH of shunt L and 3 pF of series C score -2 - 3 = -5.
    EXPECT_NEAR(M::lcPreferenceScore({2e-9, 3e-12}, CircuitConfig::seriesC, MatchTopology::l_sh_port), -5.0,
                1e-9);
    // Line networks have no L or C and score 0.
    EXPECT_EQ(M::lcPreferenceScore({0.01, 0.02}, CircuitConfig::transmissionLine, MatchTopology::l_sh_port),
              0.0);
}

// Each expected impedance is built by hand with std::complex, one element at a time.
TEST(MatchAssembly, NetworkInputImpedanceFollowsTheTextbook) {
    const cd zl(20.0, -35.0);
    const cd j(0, 1);
    const double w = kW1G;
    // ser adds an impedance in series; shunt puts an admittance y in parallel with z.
    auto ser = [&](cd z, cd x) { return z + x; };
    auto shunt = [&](cd z, cd y) { return 1.0 / (1.0 / z + y); };
    const double l1 = 4e-9, c1 = 2e-12, l2 = 7e-9;
    struct Case {
        CircuitConfig cfg;
        MatchTopology topo;
        std::vector<double> v;
        cd expected;
    };
    // The first value is the element nearest the port, so each reference applies the last value
    // first, at the load.
    const Case cases[] = {
        // Walk from the device outwards.
        {CircuitConfig::seriesL, MatchTopology::l_sh_dut, {l1, c1}, ser(shunt(zl, j * w * c1), j * w * l1)},
        {CircuitConfig::seriesL, MatchTopology::l_sh_port, {c1, l1}, shunt(ser(zl, j * w * l1), j * w * c1)},
        {CircuitConfig::seriesC,
         MatchTopology::l_sh_dut,
         {c1, l1},
         ser(shunt(zl, 1.0 / (j * w * l1)), 1.0 / (j * w * c1))},
        {CircuitConfig::seriesL,
         MatchTopology::pi_type,
         {c1, l1, 3e-12},
         shunt(ser(shunt(zl, j * w * 3e-12), j * w * l1), j * w * c1)},
        {CircuitConfig::seriesL,
         MatchTopology::t_type,
         {l1, c1, l2},
         ser(shunt(ser(zl, j * w * l2), j * w * c1), j * w * l1)},
        {CircuitConfig::seriesC,
         MatchTopology::t_type,
         {c1, l1, 3e-12},
         ser(shunt(ser(zl, 1.0 / (j * w * 3e-12)), 1.0 / (j * w * l1)), 1.0 / (j * w * c1))},
    };
    for (const Case& c : cases) {
        const CMatrix m = matchingNetworkAbcd(c.cfg, c.topo, c.v, 0.0, 1.0, 50.0, w);
        const cd got = zin(m, zl);
        // Results are compared by their distance in the complex plane, and the topology name
        // labels any failure.
        EXPECT_NEAR(std::abs(got - c.expected), 0.0, 1e-9) << name(c.topo);
    }
}

// After embedding at port 0, S11 must equal the reflection of the network loaded by the device's
// original input impedance; port 2 is terminated in 50 ohm, so the device's other parameters do
// not enter S11.
TEST(MatchEmbedding, TwoPortInputMatchesTheChainMatrix) {
    const SParamList s{{0.4, -0.3}, {0.8, 0.1}, {0.02, 0.0}, {0.1, 0.2}};
    const std::vector<double> v{3e-9, 1.5e-12};
    for (const MatchTopology topo : {MatchTopology::l_sh_dut, MatchTopology::l_sh_port}) {
        for (const CircuitConfig cfg : {CircuitConfig::seriesL, CircuitConfig::seriesC}) {
            SParamList embedded = s;
            // Arguments: the list, port count 2, port index 0, values, family, topology and
            // angular frequency.
            M::embedMatchingToS(embedded, 2, 0, v, cfg, topo, kW1G);
            const CMatrix m = matchingNetworkAbcd(cfg, topo, v, 0, 1, 50, kW1G);
            // Both sides are compared as impedances, the embedded S11 converted with sToZ.
            expectNear(M::sToZ(embedded[0]), zin(m, toStd(M::sToZ(s[0]))), 1e-8);
        }
    }
}

// A line before port 1 or after port 2 of a non-reciprocal device must equal the ABCD cascade in
// every parameter, to 1e-12.
TEST(MatchEmbedding, LineAtPortOfNonReciprocalDeviceMatchesTheCascade) {
    // An amplifier, s12 != s21, in the program's stored order S11, S21, S12, S22.
    const cascadetest::S2 dev{{0.3, -0.2}, {0.04, 0.01}, {2.5, 1.1}, {-0.35, 0.3}};
    // The options give the characteristic impedance, effective permittivity and attenuation of the
    // embedded line; the reference line below uses the same three.
    EmbedOptions o;
    o.currentZ0 = 35.0;
    o.currentEeff = 2.5;
    o.lineAlpha = 1.5;
    const double len = 0.017;
    // Port 0 multiplies the line before the device matrix; port 1 multiplies the reversed line
    // after it.
    for (const int port : {0, 1}) {
        SParamList s = cascadetest::stored(dev);
        // Values {len, 0}: a line of length len and a zero-length stub in an l_sh_dut line
        // network.
        M::embedMatchingToS(s, 2, port, {len, 0.0}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut,
                            kW1G, o);
        const CMatrix line = M::getTLineABCD(len, kW1G, 35.0, 2.5, 1.5);
        const cascadetest::Abcd l{toStd(line.a), toStd(line.b), toStd(line.c), toStd(line.d)};
        // The line turned round faces port 2 from outside.
        const cascadetest::Abcd lOut{l.d, l.b, l.c, l.a};
        // dv is the device's own ABCD matrix, derived from its S-parameters.
        const cascadetest::Abcd dv = cascadetest::toAbcd(dev);
        EXPECT_LT(cascadetest::maxDifference(s, cascadetest::toS(port == 0 ? l * dv : dv * lOut)), 1e-12)
            << "port " << port;
    }
}

// Runs each reference device at three frequencies, with each of the four combinations of an input
// and an output element, and compares the result with the cascadetest reference to 1e-9.
TEST(MatchEmbedding, EveryDeviceEmbedsLikeItsCascade) {
    // Series elements, an open port and a half-wave line have no impedance matrix; the amplifier
    // has one. A series inductor before port 1 (an L network with no shunt part), a shunt capacitor
    // after port 2 (one with no series part), and both.
    using cascadetest::Device;
    for (const Device d : cascadetest::kDevices)
        for (const auto& [before, after] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
            for (const double f : {0.5, 2.45, 6.0}) {
                const double w = cascadetest::omega(f);
                SParamList s = cascadetest::stored(cascadetest::deviceS(d, f));
                // At port 0, the l_sh_dut seriesL network has kSeriesL in series and a zero shunt
                // capacitor.
                if (before)
                    M::embedMatchingToS(s, 2, 0, {cascadetest::kSeriesL, 0.0}, CircuitConfig::seriesL,
                                        MatchTopology::l_sh_dut, w);
                // At port 1 the series value is zero and only the shunt capacitor kShuntC remains.
                if (after)
                    M::embedMatchingToS(s, 2, 1, {0.0, cascadetest::kShuntC}, CircuitConfig::seriesL,
                                        MatchTopology::l_sh_dut, w);
                // The message names the device, the elements and the frequency, so a failure
                // points to one combination.
                EXPECT_LT(cascadetest::maxDifference(s, cascadetest::cascade(d, f, before, after)), 1e-9)
                    << cascadetest::name(d) << (before ? ", series L before" : "")
                    << (after ? ", shunt C after" : "") << " at " << f << " GHz";
            }
}

TEST(MatchEmbedding, ZeroValuesAndShortLists) {
    // A zero series capacitor is an open gap when embedded.
    SParamList s{Complex(0.0)};
    // A matched one-port (reflection 0) gets a zero series capacitor and no shunt part.
    M::embedMatchingToS(s, 1, 0, {0.0, 0.0}, CircuitConfig::seriesC, MatchTopology::l_sh_dut, kW1G);
    // The gap is modelled as 50 - j1e12 ohm, a finite reactance, so the result is a reflection
    // close to, but not equal to, 1.
    expectNear(s[0], cascadetest::gammaOf(cd(50.0, -1e12)), 1e-15);

    // Too few values leave the device as it is; a short list reads as zeros.
    SParamList u{Complex(-0.3, 0.05)};
    // l_sh_dut needs two values and pi_type three, so each of these calls has one value too few.
    M::embedMatchingToS(u, 1, 0, {1e-12}, CircuitConfig::seriesL, MatchTopology::l_sh_dut, kW1G);
    M::embedMatchingToS(u, 1, 0, {1e-12, 1e-9}, CircuitConfig::seriesL, MatchTopology::pi_type, kW1G);
    // A line network of zero length with a zero stub changes nothing either.
    M::embedMatchingToS(u, 1, 0, {0.0, 0.0}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut, kW1G);
    expectNear(u[0], cd(-0.3, 0.05), 1e-12);
    // A one-entry list used as a two-port is padded with zeros to four entries, and its given
    // entry is kept.
    SParamList shortList{Complex(0.2, 0.1)};
    M::embedMatchingToS(shortList, 2, 1, {1e-12}, CircuitConfig::seriesL, MatchTopology::l_sh_dut, kW1G);
    ASSERT_EQ(shortList.size(), 4u);
    // The tolerance is zero because these entries must be left untouched.
    expectNear(shortList[0], cd(0.2, 0.1), 0.0);
    expectNear(shortList[3], cd(0.0, 0.0), 0.0);

    // Port index 1 on a one-port is out of range and throws Error.
    EXPECT_THROW(
        M::embedMatchingToS(u, 1, 1, {1e-12, 1e-9}, CircuitConfig::seriesL, MatchTopology::l_sh_dut, kW1G),
        Error);
}

// With applyTJunction set, values are read as line lengths whatever the family, so the seriesL and
// line families must give identical results.
TEST(MatchEmbedding, TJunctionTakesValuesAsLengthsInEveryFamily) {
    const SParamList s{{0.3, 0.2}, {0.5, 0.0}, {0.5, 0.0}, {0.1, -0.1}};
    EmbedOptions o;
    o.applyTJunction = true;
    o.currentEeff = 2.7;
    o.currentZ0 = 48.0;
    const std::vector<double> v{0.004, 0.009};
    SParamList a = s, b = s;
    M::embedMatchingToS(a, 2, 1, v, CircuitConfig::seriesL, MatchTopology::l_sh_port, kW1G, o);
    M::embedMatchingToS(b, 2, 1, v, CircuitConfig::transmissionLine, MatchTopology::l_sh_port, kW1G, o);
    for (std::size_t i = 0; i < 4; ++i) expectNear(a[i], toStd(b[i]), 1e-12);
    // s12 and s21 are both 0.5, so the reordered list equals s; this confirms that the embedding
    // changed the parameters by more than 1e-3.
    EXPECT_GT(cascadetest::maxDifference(a, {toStd(s[0]), toStd(s[2]), toStd(s[1]), toStd(s[3])}), 1e-3);
}

}  // namespace test_match_networks

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "match/matching_calculator.h"
#include "match_probe.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_match_networks {

namespace {

using M = MatchingCalculator;
using P = MatchingCalculatorProbe;
using cd = std::complex<double>;

constexpr double kW1G = 2.0 * std::numbers::pi * 1e9;

cd toStd(const Complex& c) {
    return {c.re, c.im};
}

void expectNear(const Complex& a, cd b, double tol = 1e-9) {
    EXPECT_NEAR(a.re, b.real(), tol * std::max(1.0, std::abs(b)));
    EXPECT_NEAR(a.im, b.imag(), tol * std::max(1.0, std::abs(b)));
}

cd zin(const CMatrix& m, cd zl) {
    return (toStd(m.a) * zl + toStd(m.b)) / (toStd(m.c) * zl + toStd(m.d));
}

}  // namespace

TEST(MatchTypes, TextFormsAndFileIndexes) {
    EXPECT_EQ(toDisplayString(TuneMode::targetZ), "TuneMode.targetZ");
    EXPECT_EQ(toDisplayString(MatchTopology::double_stub), "MatchTopology.double_stub");
    EXPECT_EQ(toDisplayString(CircuitConfig::transmissionLine), "CircuitConfig.transmissionLine");
    EXPECT_EQ(toDisplayString(TargetMode::targetReturnLoss), "TargetMode.targetReturnLoss");
}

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

TEST(MatchConversions, ReflectionToImpedance) {
    struct Case {
        Complex gamma;
        Complex z;
    };
    const Case cases[] = {{{0, 0}, {50, 0}},    {{-1, 0}, {0, 0}},
                          {{1, 0}, {5000, 0}},  {{1 - 5e-10, 5e-10}, {5000, 0}},
                          {{0.5, 0}, {150, 0}}, {{0, 1}, {0, 50}}};
    for (const Case& c : cases) {
        const Complex z = M::sToZ(c.gamma);
        EXPECT_NEAR(z.re, c.z.re, 1e-9);
        EXPECT_NEAR(z.im, c.z.im, 1e-9);
    }
}

TEST(MatchConversions, ShuntImpedanceTwoPortGivesItsZMatrix) {
    // A shunt impedance Zp between two 50-ohm ports: every Z entry equals Zp.
    const cd zp(30.0, -20.0);
    const cd s11 = -50.0 / (50.0 + 2.0 * zp), s21 = 2.0 * zp / (50.0 + 2.0 * zp);
    const SParamList s{{s11.real(), s11.imag()},
                       {s21.real(), s21.imag()},
                       {s21.real(), s21.imag()},
                       {s11.real(), s11.imag()}};
    const ComplexMatrix z = M::sToZMatrix(s, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) expectNear(z.get(i, j), zp);
}

TEST(MatchConversions, TwoPortFormulaAndRoundTripKeepTheOrder) {
    // Non-reciprocal two-port stored S11, S21, S12, S22.
    const cd s11(0.2, 0.1), s21(1.5, -0.4), s12(0.05, 0.02), s22(-0.3, 0.2);
    const SParamList s{{0.2, 0.1}, {1.5, -0.4}, {0.05, 0.02}, {-0.3, 0.2}};
    const ComplexMatrix z = M::sToZMatrix(s, 2);
    const cd delta = (1.0 - s11) * (1.0 - s22) - s12 * s21;
    expectNear(z.get(0, 0), 50.0 * ((1.0 + s11) * (1.0 - s22) + s12 * s21) / delta);
    expectNear(z.get(1, 1), 50.0 * ((1.0 - s11) * (1.0 + s22) + s12 * s21) / delta);
    const SParamList back = M::zToSMatrix(z, 2);
    ASSERT_EQ(back.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(back[i].re, s[i].re, 1e-12);
        EXPECT_NEAR(back[i].im, s[i].im, 1e-12);
    }
    EXPECT_THROW(M::zToSMatrix(z, 3), Error);
    EXPECT_THROW(M::sToZMatrix(s, -1), Error);
    // A one-port is the scalar conversion.
    const ComplexMatrix z1 = M::sToZMatrix(SParamList{{0.3, -0.2}}, 1);
    expectNear(z1.get(0, 0), toStd(M::sToZ({0.3, -0.2})));
}

TEST(MatchConversions, HyperbolicFunctionsMatchTheLibrary) {
    for (const cd x : {cd(0.3, 1.2), cd(-0.7, 2.5), cd(0.0, 0.4)}) {
        expectNear(P::cosh({x.real(), x.imag()}), std::cosh(x), 1e-12);
        expectNear(P::sinh({x.real(), x.imag()}), std::sinh(x), 1e-12);
        expectNear(P::tanh({x.real(), x.imag()}), std::tanh(x), 1e-12);
    }
    const Complex nearPole = P::tanh({0.0, std::numbers::pi / 2});
    EXPECT_DOUBLE_EQ(nearPole.re, 1e12);
}

TEST(MatchElements, LumpedAbcdMatrices) {
    const double l = 5e-9, c = 2e-12;
    expectNear(M::getSeriesABCD(true, l, kW1G).b, cd(0, kW1G * l));
    expectNear(M::getSeriesABCD(false, c, kW1G).b, cd(0, -1.0 / (kW1G * c)));
    expectNear(M::getSeriesABCD(false, 0.0, kW1G).b, cd(0, 0));
    expectNear(M::getShuntABCD(false, c, kW1G).c, cd(0, kW1G * c));
    expectNear(M::getShuntABCD(true, l, kW1G).c, cd(0, -1.0 / (kW1G * l)));
    expectNear(M::getShuntABCD(true, 0.0, kW1G).c, cd(0, 0));
    const CMatrix s = M::getSeriesABCD(true, l, kW1G);
    expectNear(s.a, 1.0);
    expectNear(s.c, 0.0);
    expectNear(s.d, 1.0);
}

TEST(MatchElements, LinesUseThreeTimesTenToTheEighth) {
    // 75 mm in air is exactly a quarter wave at 1 GHz with c = 3e8 m/s.
    const CMatrix q = M::getTLineABCD(0.075, kW1G, 50.0, 1.0, 0.0);
    expectNear(q.a, 0.0, 1e-12);
    expectNear(q.b, cd(0, 50), 1e-12);
    expectNear(q.c, cd(0, 1.0 / 50), 1e-12);
    // A lossy line: A = cosh(gl), B = Z0 sinh(gl), C = sinh(gl)/Z0.
    const double alpha = 2.0, eeff = 2.9, len = 0.021;
    const cd gl(alpha * len, kW1G / (3e8 / std::sqrt(eeff)) * len);
    const CMatrix m = M::getTLineABCD(len, kW1G, 40.0, eeff, alpha);
    expectNear(m.a, std::cosh(gl));
    expectNear(m.b, 40.0 * std::sinh(gl));
    expectNear(m.c, std::sinh(gl) / 40.0);
    expectNear(m.d, std::cosh(gl));
    expectNear(M::getTLineABCD(0.0, kW1G, 50.0, 1.0, 0.0).a, 1.0);
    expectNear(M::getTLineABCD(0.01, kW1G, 0.0, 1.0, 0.0).c, 0.0);
    // An eighth-wave open stub is a susceptance of 1/Z0; a quarter-wave one a near short.
    expectNear(M::getOpenStubABCD(0.0375, kW1G, 50.0, 1.0, 0.0).c, cd(0, 1.0 / 50), 1e-12);
    EXPECT_NEAR(M::getOpenStubABCD(0.075, kW1G, 50.0, 1.0, 0.0).c.re, 1e12 / 50.0, 1.0);
    expectNear(M::getOpenStubABCD(0.01, kW1G, 0.0, 1.0, 0.0).c, 0.0);
}

TEST(MatchAssembly, LayoutFlags) {
    using V = std::vector<bool>;
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::l_sh_dut), (V{true, false}));
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::t_type), (V{true, false, true}));
    EXPECT_EQ(M::getTopologySeriesFlags(MatchTopology::double_stub), (V{false, true, false}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesL, MatchTopology::l_sh_port), (V{false, true}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesC, MatchTopology::pi_type), (V{true, false, true}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::transmissionLine, MatchTopology::t_type),
              (V{false, true, false}));
    EXPECT_EQ(M::getComponentTypes(CircuitConfig::seriesL, MatchTopology::double_stub),
              (V{false, true, false}));
    // Series L and shunt C count up, series C and shunt L down (in nH and pF).
    EXPECT_NEAR(M::lcPreferenceScore({2e-12, 3e-9}, CircuitConfig::seriesL, MatchTopology::l_sh_port), 5.0,
                1e-9);
    EXPECT_NEAR(M::lcPreferenceScore({2e-9, 3e-12}, CircuitConfig::seriesC, MatchTopology::l_sh_port), -5.0,
                1e-9);
    EXPECT_EQ(M::lcPreferenceScore({0.01, 0.02}, CircuitConfig::transmissionLine, MatchTopology::l_sh_port),
              0.0);
}

TEST(MatchAssembly, NetworkInputImpedanceFollowsTheTextbook) {
    const cd zl(20.0, -35.0);
    const cd j(0, 1);
    const double w = kW1G;
    auto ser = [&](cd z, cd x) { return z + x; };
    auto shunt = [&](cd z, cd y) { return 1.0 / (1.0 / z + y); };
    const double l1 = 4e-9, c1 = 2e-12, l2 = 7e-9;
    struct Case {
        CircuitConfig cfg;
        MatchTopology topo;
        std::vector<double> v;
        cd expected;
    };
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
        EXPECT_NEAR(std::abs(got - c.expected), 0.0, 1e-9) << name(c.topo);
    }
}

TEST(MatchEmbedding, TwoPortInputMatchesTheChainMatrix) {
    const SParamList s{{0.4, -0.3}, {0.8, 0.1}, {0.02, 0.0}, {0.1, 0.2}};
    const std::vector<double> v{3e-9, 1.5e-12};
    for (const MatchTopology topo : {MatchTopology::l_sh_dut, MatchTopology::l_sh_port}) {
        for (const CircuitConfig cfg : {CircuitConfig::seriesL, CircuitConfig::seriesC}) {
            ComplexMatrix z = M::sToZMatrix(s, 2);
            M::embedMatchingToZ(z, 0, v, cfg, topo, kW1G);
            const Complex embedded = M::sToZ(M::zToSMatrix(z, 2)[0]);
            const CMatrix m = matchingNetworkAbcd(cfg, topo, v, 0, 1, 50, kW1G);
            expectNear(embedded, zin(m, toStd(M::sToZ(s[0]))), 1e-8);
        }
    }
}

TEST(MatchEmbedding, LineAtPortOfNonReciprocalDeviceMatchesTheCascade) {
    // Device Z matrix in its true orientation, z12 != z21 (an amplifier).
    const cd z11(40, 10), z12(2, 1), z21(300, -80), z22(60, -15);
    ComplexMatrix z(2, 2);
    z.set(0, 0, {z11.real(), z11.imag()});
    z.set(0, 1, {z12.real(), z12.imag()});
    z.set(1, 0, {z21.real(), z21.imag()});
    z.set(1, 1, {z22.real(), z22.imag()});
    EmbedOptions o;
    o.currentZ0 = 35.0;
    o.currentEeff = 2.5;
    o.lineAlpha = 1.5;
    const double len = 0.017;
    M::embedMatchingToZ(z, 0, {len, 0.0}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut, kW1G, o);
    // Chain matrices: line then device; back to Z.
    const CMatrix line = M::getTLineABCD(len, kW1G, 35.0, 2.5, 1.5);
    const cd la = toStd(line.a), lb = toStd(line.b), lc = toStd(line.c), ld = toStd(line.d);
    const cd da = z11 / z21, db = (z11 * z22 - z12 * z21) / z21, dc = 1.0 / z21, dd = z22 / z21;
    const cd a = la * da + lb * dc, b = la * db + lb * dd, c = lc * da + ld * dc, d = lc * db + ld * dd;
    expectNear(z.get(0, 0), a / c, 1e-9);
    expectNear(z.get(1, 0), 1.0 / c, 1e-9);
    expectNear(z.get(0, 1), (a * d - b * c) / c, 1e-9);
    expectNear(z.get(1, 1), d / c, 1e-9);
}

TEST(MatchEmbedding, ZeroValuesAndShortLists) {
    ComplexMatrix z(1, 1);
    z.set(0, 0, {50, 0});
    // A zero series capacitor is an open gap when embedded.
    M::embedMatchingToZ(z, 0, {0.0, 0.0}, CircuitConfig::seriesC, MatchTopology::l_sh_dut, kW1G);
    EXPECT_NEAR(z.get(0, 0).im, -1e12, 1.0);
    EXPECT_NEAR(z.get(0, 0).re, 50.0, 1e-6);

    ComplexMatrix u(1, 1);
    u.set(0, 0, {25, 5});
    M::embedMatchingToZ(u, 0, {1e-12}, CircuitConfig::seriesL, MatchTopology::l_sh_dut, kW1G);
    M::embedMatchingToZ(u, 0, {1e-12, 1e-9}, CircuitConfig::seriesL, MatchTopology::pi_type, kW1G);
    M::embedMatchingToZ(u, 0, {0.0, 0.0}, CircuitConfig::transmissionLine, MatchTopology::l_sh_dut, kW1G);
    expectNear(u.get(0, 0), cd(25, 5), 1e-9);

    EXPECT_THROW(
        M::embedMatchingToZ(u, 1, {1e-12, 1e-9}, CircuitConfig::seriesL, MatchTopology::l_sh_dut, kW1G),
        Error);
}

TEST(MatchEmbedding, TJunctionTakesValuesAsLengthsInEveryFamily) {
    const SParamList s{{0.3, 0.2}, {0.5, 0.0}, {0.5, 0.0}, {0.1, -0.1}};
    EmbedOptions o;
    o.applyTJunction = true;
    o.currentEeff = 2.7;
    o.currentZ0 = 48.0;
    const std::vector<double> v{0.004, 0.009};
    ComplexMatrix a = M::sToZMatrix(s, 2), b = a;
    M::embedMatchingToZ(a, 1, v, CircuitConfig::seriesL, MatchTopology::l_sh_port, kW1G, o);
    M::embedMatchingToZ(b, 1, v, CircuitConfig::transmissionLine, MatchTopology::l_sh_port, kW1G, o);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) expectNear(a.get(i, j), toStd(b.get(i, j)), 1e-12);
}

TEST(MatchNetworksSingular, SingularImpedanceMatrixMarksTheCandidateUnusable) {
    // A device whose impedance matrix cannot be inverted (every entry equal) must not be embedded
    // as if it were the identity.
    ComplexMatrix z(2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) z.set(i, j, Complex(10.0, 5.0));
    MatchingCalculator::embedMatchingToZ(z, 1, {2e-9, 1e-12}, CircuitConfig::seriesL, MatchTopology::l_sh_dut,
                                         2 * M_PI * 1e9);
    EXPECT_FALSE(std::isfinite(z.get(1, 1).re));
    // A regular matrix still embeds to finite values.
    ComplexMatrix ok = ComplexMatrix::identity(2) * Complex(50.0);
    MatchingCalculator::embedMatchingToZ(ok, 1, {2e-9, 1e-12}, CircuitConfig::seriesL,
                                         MatchTopology::l_sh_dut, 2 * M_PI * 1e9);
    EXPECT_TRUE(std::isfinite(ok.get(1, 1).re));
}

}  // namespace test_match_networks

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "cascade_reference.h"
#include "rf/port_embedding.h"
#include "sim_test_support.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_port_embedding {

namespace {

using cascadetest::cd;

cd toStd(const Complex& c) {
    return {c.re, c.im};
}
cascadetest::Abcd toAbcd(const CMatrix& m) {
    return {toStd(m.a), toStd(m.b), toStd(m.c), toStd(m.d)};
}

// A lossy line section, side 1 outward.
CMatrix lossyLine(double z0, const Complex& gl) {
    const Complex up = Complex::fromPolar(std::exp(gl.re), gl.im);
    const Complex down = Complex::fromPolar(std::exp(-gl.re), -gl.im);
    const Complex ch = (up + down) * 0.5, sh = (up - down) * 0.5;
    return {ch, sh * z0, sh / Complex(z0), ch};
}

}  // namespace

TEST(PortEmbedding, ZeroAngleAndQuarterWaveTransformer) {
    const CMatrix none = losslessLineChain(50.0, 0.0);
    EXPECT_EQ(none.a, Complex(1.0));
    EXPECT_EQ(none.b, Complex());
    EXPECT_EQ(none.c, Complex());
    EXPECT_EQ(none.d, Complex(1.0));

    // 100 ohms behind a quarter-wave line of 50 ohms reads 25 ohms.
    Complex s[1] = {Complex(1.0 / 3.0)};
    embedChainAtPort(s, 1, 0, losslessLineChain(50.0, std::numbers::pi / 2));
    EXPECT_NEAR(s[0].re, -1.0 / 3.0, 1e-15);
    EXPECT_NEAR(s[0].im, 0.0, 1e-15);
}

TEST(PortEmbedding, LossyLineAtEitherPortOfAnAmplifierIsTheChainCascade) {
    // The program's stored two-port order (S11, S21, S12, S22): the forward gain stays forward.
    const cascadetest::S2 amp{{0.3, -0.2}, {0.04, 0.01}, {2.5, 1.1}, {-0.35, 0.3}};
    const CMatrix line = lossyLine(35.0, Complex(0.05, 0.9));
    const cascadetest::Abcd l = toAbcd(line);
    const cascadetest::Abcd dev = cascadetest::toAbcd(amp);

    SParamList atInput = cascadetest::stored(amp);
    embedChainAtPort(atInput.data(), 2, 0, line);
    EXPECT_LT(cascadetest::maxDifference(atInput, cascadetest::toS(l * dev)), 1e-12);

    SParamList atOutput = cascadetest::stored(amp);
    embedChainAtPort(atOutput.data(), 2, 1, line);
    // The line faces port 2 from outside: turned round, it follows the device.
    EXPECT_LT(
        cascadetest::maxDifference(atOutput, cascadetest::toS(dev * cascadetest::Abcd{l.d, l.b, l.c, l.a})),
        1e-12);
    EXPECT_GT(std::abs(toStd(atOutput[1]) - toStd(atOutput[2])), 1.0);
}

TEST(PortEmbedding, ThreePortWithChainsAtTwoPortsMatchesNodalAnalysis) {
    // A non-reciprocal three-port, row by row, every value different.
    ComplexMatrix dev(3, 3);
    const double mag[3][3] = {{0.31, 0.07, 0.12}, {1.9, 0.22, 0.05}, {0.6, 0.44, 0.17}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dev.set(i, j, Complex::fromPolar(mag[i][j], 0.4 * i - 0.9 * j + 0.1));
    const CMatrix line = lossyLine(62.0, Complex(0.02, 1.3));
    const CMatrix lc = seriesChain(Complex(0.0, 31.0)) * shuntChain(Complex(0.0, 0.012));
    std::vector<Complex> s(dev.data().begin(), dev.data().end());
    embedChainAtPort(s.data(), 3, 1, line);
    embedChainAtPort(s.data(), 3, 2, lc);
    // Elements listed from the device outward.
    const ComplexMatrix want = simtest::nodalReference(
        dev, {{2, {simtest::chainOf(line)}},
              {3, {simtest::shuntY(Complex(0.0, 0.012)), simtest::seriesZ(Complex(0.0, 31.0))}}});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Complex d = s[static_cast<std::size_t>(i * 3 + j)] - want.get(i, j);
            EXPECT_LT(std::hypot(d.re, d.im), 1e-12) << "S" << i + 1 << j + 1;
        }
}

}  // namespace test_port_embedding

/*
 * Tests the complex helpers that turn an impedance into a reflection coefficient, turn it back,
 * and take tanh, each against a reference impedance. The round trip must recover the impedance at
 * several points, including near a short and far out. At a singular point each caller passes its
 * own choice of a floor and a value; the chart's empty option gives 0. tanh must match the closed
 * form built from standard real functions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rf/rf_conversions.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_rf_conversions {

namespace {

// Compares the real and imaginary parts separately. The default tolerance of 1e-12 suits exact
// cases.
void expectNear(const Complex& a, const Complex& b, double tol = 1e-12) {
    EXPECT_NEAR(a.re, b.re, tol);
    EXPECT_NEAR(a.im, b.im, tol);
}

}  // namespace

TEST(RfConversions, GammaAndImpedanceRoundTrip) {
    for (const Complex z : {Complex(50), Complex(25, 10), Complex(0.1, -300), Complex(1e4, 0)}) {
        const Complex g = gammaFromZ(z, Complex(50), {});
        // The tolerance scales with |z|, so z = 1e4 allows an error of 1e-5.
        expectNear(zFromGamma(g, Complex(50), {}), z, 1e-9 * std::max(1.0, z.abs()));
    }
    expectNear(gammaFromZ(Complex(50), Complex(50), {}), Complex(0));
    // A short gives (0 - 50) / (0 + 50) = -1.
    expectNear(gammaFromZ(Complex(0), Complex(50), {}), Complex(-1));
    expectNear(gammaFromZ(Complex(75), Complex(75, 0), {}), Complex(0));
}

TEST(RfConversions, EachCallerChoosesItsSingularValue) {
    struct Case {
        const char* who;
        Complex got, want;
    };
    const Case cases[] = {
        // The sweep's open end, the matching engine's 5 kOhm and the chart's zero.
        {"open at Γ = 1", zFromGamma(Complex(1), Complex(50), {.value = Complex(1e12)}), Complex(1e12)},
        {"matching at Γ = 1", zFromGamma(Complex(1), Complex(50), {1e-9, Complex(5000)}), Complex(5000)},
        {"matching near Γ = 1", zFromGamma(Complex(1 - 1e-10, 1e-10), Complex(50), {1e-9, Complex(5000)}),
         Complex(5000)},
        {"chart at Γ = 1", zFromGamma(Complex(1), Complex(50), {}), Complex(0)},
        {"sweep at z = -50", gammaFromZ(Complex(-50), Complex(50), {.value = Complex(1)}), Complex(1)},
        {"chart at z = -50", gammaFromZ(Complex(-50), Complex(50), {}), Complex(0)},
        {"matching tanh", complexTanh(Complex(0, M_PI / 2), {1e-12, Complex(1e12)}), Complex(1e12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        expectNear(c.got, c.want);
    }
    // Just outside the floor the formula holds again.
    EXPECT_NEAR(zFromGamma(Complex(1 - 2e-9), Complex(50), {1e-9, Complex(5000)}).re, 5e10, 1e5);
}

TEST(RfConversions, TanhMatchesTheLibrary) {
    for (const Complex z : {Complex(0.3, 0.2), Complex(-1.5, 2.0), Complex(0, 1.0), Complex(4, -0.5)}) {
        const Complex t = complexTanh(z, {});
        // tanh(x + iy) = (sinh 2x + i sin 2y) / (cosh 2x + cos 2y).
        const double c = std::cosh(2 * z.re) + std::cos(2 * z.im);
        expectNear(t, Complex(std::sinh(2 * z.re) / c, std::sin(2 * z.im) / c), 1e-12);
    }
}

}  // namespace test_rf_conversions

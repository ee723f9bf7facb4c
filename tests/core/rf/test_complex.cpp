/*
 * Tests for Complex arithmetic, ComplexMatrix inversion and the CMatrix chain product. Division
 * and inverse by zero give zero rather than infinity or NaN. Division must return the true
 * quotient even when the divisor's squared magnitude, or the products, leave a double's range.
 * This is checked on fixed cases and on 100,000 seeded random draws against long double. The
 * matrix tests pin the inverse's handling of zero, near-singular and pivot-needing inputs, and a
 * 2×2 chain product.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "rf/complex.h"

using korvex::CMatrix;
using korvex::Complex;
using korvex::ComplexMatrix;

namespace {
// The values fill the matrix row by row: k/n is the row and k%n the column. With n=2 the fourth
// value (k=3) lands at (1,1). Any cells left over stay zero.
ComplexMatrix make(int n, std::initializer_list<double> realValues) {
    ComplexMatrix m(n, n);
    int k = 0;
    for (double v : realValues) {
        m.set(k / n, k % n, Complex(v, 0));
        ++k;
    }
    return m;
}

void expectNear(const ComplexMatrix& a, const ComplexMatrix& b, double tol = 1e-12) {
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.cols(), b.cols());
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.cols(); ++j) {
            // The tolerance is relative to the expected entry but never below tol, so entries near
            // zero are compared absolutely.
            EXPECT_NEAR(a.get(i, j).re, b.get(i, j).re, tol * std::max(1.0, std::fabs(b.get(i, j).re)));
            EXPECT_NEAR(a.get(i, j).im, b.get(i, j).im, tol * std::max(1.0, std::fabs(b.get(i, j).im)));
        }
}
}  // namespace

TEST(Complex, ArithmeticAndZeroDivision) {
    const Complex x(1, 2);
    EXPECT_EQ(x + Complex(3, -1), Complex(4, 1));
    EXPECT_EQ(x - Complex(3, -1), Complex(-2, 3));
    EXPECT_EQ(x * Complex(3, 4), Complex(-5, 10));
    EXPECT_EQ(x * 3, Complex(3, 6));
    EXPECT_EQ(x * 3.0, Complex(3, 6));
    EXPECT_EQ(x / Complex(0, 0), Complex(0, 0));
    EXPECT_EQ(Complex(0, 0).inverse(), Complex(0, 0));
    const Complex inv = Complex(0, 2).inverse();
    EXPECT_DOUBLE_EQ(inv.re, 0.0);
    EXPECT_DOUBLE_EQ(inv.im, -0.5);
    const Complex q = Complex(-5, 10) / Complex(3, 4);
    EXPECT_DOUBLE_EQ(q.re, 1.0);
    EXPECT_DOUBLE_EQ(q.im, 2.0);
    // Negation flips the sign of zero, so it is not computed as 0 minus x.
    EXPECT_TRUE(std::signbit((-Complex(0, 0)).re));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN propagates rather than being mapped to zero like a zero divisor.
    EXPECT_TRUE(std::isnan((x / Complex(nan, 0)).re));
}

// A divisor whose square no double holds divides as the value it is.
TEST(Complex, DivisionByValuesBeyondTheSquaresRange) {
    struct Case {
        Complex x, y, want;
    };
    // For example, 1e-200 squared underflows to 0 in double, yet 1/1e-200 must come out as 1e200.
    const Case cases[] = {
        {{1, 0}, {1e-200, 0}, {1e200, 0}},      {{3e-200, 4e-200}, {0, 1e-200}, {4, -3}},
        {{1, 1}, {2e-160, 2e-160}, {5e159, 0}}, {{5e200, 0}, {3e200, 4e200}, {0.6, -0.8}},
        {{1, 0}, {0, 1e300}, {0, -1e-300}},
    };
    for (const Case& c : cases) {
        const Complex q = c.x / c.y;
        EXPECT_NEAR(q.re, c.want.re, 1e-12 * std::max(1.0, std::fabs(c.want.re))) << c.y.re << " " << c.y.im;
        EXPECT_NEAR(q.im, c.want.im, 1e-12 * std::max(1.0, std::fabs(c.want.im))) << c.y.re << " " << c.y.im;
    }
    // inverse follows the same rule: 1/(1e-200 i) is -1e200 i.
    const Complex inv = Complex(0, 1e-200).inverse();
    EXPECT_DOUBLE_EQ(inv.im, -1e200);
    EXPECT_EQ(inv.re, 0.0);
}

// Operands whose products leave a double's range though the quotient does not: each part comes
// out as the quotient it is, checked against the same division in long double, whose exponent
// holds every product.
TEST(Complex, EveryQuotientADoubleHoldsComesOutRight) {
    struct Case {
        Complex x, y, want;
    };
    // In the third case |y|² is about 1e300, which fits, but x.re·y.re is 1e350, which does not.
    const Case cases[] = {
        {{1e-170, 0}, {1e-150, 0}, {1e-20, 0}},
        {{0, 9.6e-225}, {2.6e-134, 0}, {0, 9.6e-225 / 2.6e-134}},
        {{1e200, 0}, {1e150, 1e140}, {1e50 / (1 + 1e-20), -1e40 / (1 + 1e-20)}},
        {{-6.79056e106, 4.39978e164}, {3e-32, 0}, {-6.79056e106 / 3e-32, 4.39978e164 / 3e-32}},
    };
    for (const Case& c : cases) {
        const Complex q = c.x / c.y;
        EXPECT_NEAR(q.re, c.want.re, 1e-14 * std::fabs(c.want.re)) << c.x.re << " " << c.y.re;
        EXPECT_NEAR(q.im, c.want.im, 1e-14 * std::fabs(c.want.im)) << c.x.re << " " << c.y.re;
    }

    // A fixed seed makes the draws repeat on every run. Magnitudes span roughly 1e-300 to 1e300.
    std::mt19937_64 random(61);
    std::uniform_real_distribution<double> exponent(-300, 300), mantissa(-1, 1);
    const auto draw = [&] { return mantissa(random) * std::pow(10.0, exponent(random)); };
    int tried = 0, wrong = 0;
    for (int i = 0; i < 100000; ++i) {
        const Complex x(draw(), draw()), y(draw(), draw());
        const long double xr = x.re, xi = x.im, yr = y.re, yi = y.im, m = yr * yr + yi * yi;
        const double wantRe = static_cast<double>((xr * yr + xi * yi) / m);
        const double wantIm = static_cast<double>((xi * yr - xr * yi) / m);
        // Only expected parts that are zero or well inside the normal range are compared, so
        // rounding near underflow or overflow is not counted.
        const auto held = [](double v) { return v == 0.0 || (std::fabs(v) > 1e-300 && std::fabs(v) < 1e300); };
        if (!held(wantRe) || !held(wantIm)) continue;
        ++tried;
        const Complex q = x / y;
        const auto off = [](double got, double want) {
            // An expected exact zero must come out exactly zero. Anything else must be within a
            // relative 1e-13.
            return want == 0.0 ? got != 0.0 : std::fabs(got - want) > 1e-13 * std::fabs(want);
        };
        if (off(q.re, wantRe) || off(q.im, wantIm)) ++wrong;
    }
    // The filter must keep over half the draws, so the test cannot pass by skipping most of them.
    EXPECT_GT(tried, 50000);
    EXPECT_EQ(wrong, 0) << "of " << tried;

    const double inf = std::numeric_limits<double>::infinity();
    // A finite value over an infinite one gives zero.
    EXPECT_EQ(Complex(3, 4) / Complex(inf, 0), Complex(0, 0));
}

TEST(ComplexMatrix, InverseEdgeCases) {
    // The swap matrix has zeros on its diagonal, so inverting it needs row exchanges. It is its
    // own inverse.
    expectNear(make(2, {0, 1, 1, 0}).inverse(), make(2, {0, 1, 1, 0}));
    // A zero matrix and the near-singular one below both invert to the identity. diag(1e-13, 1)
    // still inverts exactly, and a 0×0 matrix gives an empty result.
    expectNear(ComplexMatrix(2, 2).inverse(), ComplexMatrix::identity(2));
    expectNear(make(2, {0, 1, 1e-13, 1}).inverse(), ComplexMatrix::identity(2));
    expectNear(make(2, {1e-13, 0, 0, 1}).inverse(), make(2, {1e13, 0, 0, 1}));
    EXPECT_EQ(ComplexMatrix(0, 0).inverse().rows(), 0);
}

TEST(ComplexMatrix, InverseTimesMatrixIsIdentity) {
    // An ill-conditioned complex matrix where pivoting on the diagonal alone loses accuracy.
    ComplexMatrix m(3, 3);
    // This tiny (0,0) entry would be the first pivot without row exchanges.
    m.set(0, 0, {1e-10, 1e-10});
    m.set(0, 1, {2, -1});
    m.set(0, 2, {0.5, 0});
    m.set(1, 0, {3, 1});
    m.set(1, 1, {1, 1});
    m.set(1, 2, {-2, 0.25});
    m.set(2, 0, {0, -4});
    m.set(2, 1, {1, 0});
    m.set(2, 2, {7, 3});
    expectNear(m * m.inverse(), ComplexMatrix::identity(3), 1e-12);
    // The tolerance is 0: multiplying by the identity must be exact.
    expectNear(ComplexMatrix::identity(3) * m, m, 0);
}

TEST(CMatrix, ChainProductAndIdentity) {
    // The four entries are a, b, c and d in that order.
    const CMatrix m{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const CMatrix r = CMatrix::identity() * m;
    EXPECT_EQ(r.a, m.a);
    EXPECT_EQ(r.b, m.b);
    EXPECT_EQ(r.c, m.c);
    EXPECT_EQ(r.d, m.d);
    // The product follows the 2×2 matrix rule, so sq.a is a·a + b·c and sq.d is c·b + d·d.
    const CMatrix sq = m * m;
    EXPECT_EQ(sq.a, m.a * m.a + m.b * m.c);
    EXPECT_EQ(sq.d, m.c * m.b + m.d * m.d);
}

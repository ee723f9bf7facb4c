#include "rf/rf_conversions.h"

#include <cmath>

namespace korvex {

namespace {

bool below(const Complex& d, double floor) {
    return std::abs(d.re) < floor && std::abs(d.im) < floor;
}

void ensure(ConversionScratch& s, int n) {
    if (s.a.rows() != n) {
        s.a = ComplexMatrix(n, n);
        s.b = ComplexMatrix(n, n);
    }
    const auto need = static_cast<std::size_t>(n) * static_cast<std::size_t>(2 * n);
    if (s.augmented.size() < need) s.augmented.resize(need);
}

}  // namespace

Complex gammaFromZ(const Complex& z, const Complex& ref, SingularGuard atZeroSum) {
    const Complex sum = z + ref;
    if (below(sum, atZeroSum.floor)) return atZeroSum.value;
    return (z - ref) / sum;
}

Complex zFromGamma(const Complex& gamma, const Complex& z0, SingularGuard atGammaOne) {
    const Complex d = Complex(1.0) - gamma;
    if (below(d, atGammaOne.floor)) return atGammaOne.value;
    return ((Complex(1.0) + gamma) / d) * z0;
}

Complex complexTanh(const Complex& z, SingularGuard atZeroCosh) {
    const double ea = std::exp(z.re), ena = std::exp(-z.re);
    const double c = std::cos(z.im), s = std::sin(z.im);
    const Complex cosh{(ea + ena) / 2.0 * c, (ea - ena) / 2.0 * s};
    if (below(cosh, atZeroCosh.floor)) return atZeroCosh.value;
    return Complex{(ea - ena) / 2.0 * c, (ea + ena) / 2.0 * s} / cosh;
}

void zFromS(const Complex* s, int n, ComplexMatrix& z, ConversionScratch& scratch, double z0) {
    ensure(scratch, n);
    if (z.rows() != n) z = ComplexMatrix(n, n);
    // a = I − S (inverted below), b = I + S.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Complex v = s[static_cast<std::size_t>(i) * n + j];
            const Complex one(i == j ? 1.0 : 0.0, 0.0);
            scratch.a.at(i, j) = one - v;
            scratch.b.at(i, j) = one + v;
        }
    ComplexMatrix::inverseInto(scratch.a, scratch.a, scratch.augmented);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Complex sum;
            for (int k = 0; k < n; ++k) sum = sum + scratch.b.get(i, k) * z0 * scratch.a.get(k, j);
            z.at(i, j) = sum;
        }
}

void sFromZ(const ComplexMatrix& z, SParamList& out, ConversionScratch& scratch, double z0) {
    const int n = z.rows();
    ensure(scratch, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Complex d(i == j ? z0 : 0.0, 0.0);
            scratch.a.at(i, j) = z.get(i, j) + d;
            scratch.b.at(i, j) = z.get(i, j) - d;
        }
    ComplexMatrix::inverseInto(scratch.a, scratch.a, scratch.augmented);
    out.resize(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Complex sum;
            for (int k = 0; k < n; ++k) sum = sum + scratch.b.get(i, k) * scratch.a.get(k, j);
            out[static_cast<std::size_t>(i) * n + j] = sum;
        }
}

}  // namespace korvex

#include "rf/rf_conversions.h"

#include <cmath>

namespace korvex {

namespace {

bool below(const Complex& d, double floor) {
    return std::abs(d.re) < floor && std::abs(d.im) < floor;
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

}  // namespace korvex

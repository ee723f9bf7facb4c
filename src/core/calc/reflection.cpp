/*
 * Converts between a reflection coefficient given in dB and degrees and an impedance against a
 * real reference Z0, and writes Γ with its magnitude and VSWR as text. Each direction checks its
 * divisor (1 − Γ or Z + Z0) for an exact zero and returns the limit instead of dividing.
 */
#include "calc/reflection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rf/number_text.h"

namespace korvex::calc {

ImpedanceFromS11 s11ToZ(double s11Db, double phaseDeg, double z0) {
    const double mag = std::pow(10.0, s11Db / 20.0);
    // With s11Db = +∞ the magnitude overflows to infinity, so Γ is reported as (∞, 0) and Z as its
    // limit −Z0, before ∞ reaches the cosine and sine products.
    if (std::isinf(mag)) return {Complex(mag, 0.0), Complex(-z0, 0.0)};
    const double phi = phaseDeg * std::numbers::pi / 180.0;
    const Complex gamma(mag * std::cos(phi), mag * std::sin(phi));
    const Complex den = Complex(1.0) - gamma;
    // Only an exact Γ = 1 reaches this branch, and it returns no Z.
    if (den.re == 0.0 && den.im == 0.0) return {gamma, std::nullopt};
    return {gamma, Complex(z0) * (Complex(1.0) + gamma) / den};
}

S11FromImpedance zToS11(const Complex& z, double z0) {
    const bool open = (std::isinf(z.re) || std::isinf(z.im)) && !std::isnan(z.re) && !std::isnan(z.im);
    if (open) return {Complex(1.0), 0.0, 0.0};
    const Complex den = z + Complex(z0);
    if (den.re == 0.0 && den.im == 0.0) return {std::nullopt, INFINITY, 0.0};
    const Complex gamma = (z - Complex(z0)) / den;
    const double mag = gamma.abs();
    // Below |Γ| = 1e-9 the dB value is floored at −100 rather than running to −∞ at a perfect
    // match.
    const double db = mag >= 1e-9 ? 20.0 * std::log10(mag) : -100.0;
    return {gamma, db, std::atan2(gamma.im, gamma.re) * 180.0 / std::numbers::pi};
}

double vswrOf(double gammaMag) {
    // The 1e-12 floor keeps |Γ| = 1 finite: 2 / 1e-12 = 2e12. For |Γ| = 0.4472 the result is
    // 1.4472 / 0.5528 ≈ 2.62.
    return (1.0 + gammaMag) / std::max(1.0 - gammaMag, 1e-12);
}

std::string reflectionInfoText(const Complex& gamma) {
    const double mag = gamma.abs();
    return "\u0393 = " + toFixed(gamma.re, 4) + " + j" + toFixed(gamma.im, 4) +
           "\n|\u0393| = " + toFixed(mag, 4) + "\nVSWR = " + toFixed(vswrOf(mag), 2);
}

}  // namespace korvex::calc

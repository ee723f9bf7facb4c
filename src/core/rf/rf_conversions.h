#pragma once

#include <limits>

#include "rf/complex.h"

namespace korvex {

// The conversions between reflection coefficients and impedances that the simulator, the
// matching engines and the chart share. Each caller passes the guard its own
// description gives for the singular point, so that one formula serves them all.

// What a conversion returns where its denominator vanishes: below `floor` in both its real and
// imaginary part. The default floor only catches an exact zero.
struct SingularGuard {
    double floor = std::numeric_limits<double>::denorm_min();
    Complex value;
};

// Γ = (z − ref)/(z + ref).
Complex gammaFromZ(const Complex& z, const Complex& ref, SingularGuard atZeroSum);
// Z = z0 (1 + Γ)/(1 − Γ).
Complex zFromGamma(const Complex& gamma, const Complex& z0, SingularGuard atGammaOne);

// tanh z = sinh z / cosh z.
Complex complexTanh(const Complex& z, SingularGuard atZeroCosh);

}  // namespace korvex

#pragma once

#include <limits>
#include <vector>

#include "rf/complex.h"
#include "rf/sparam_list.h"

namespace korvex {

// The conversions between reflection coefficients, S-parameters and impedances that the
// simulator, the matching engines and the chart share. Each caller passes the guard its own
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

// Storage the matrix conversions reuse, so that sweep loops allocate nothing per point.
struct ConversionScratch {
    std::vector<Complex> augmented;
    ComplexMatrix a, b;
};

// Z = z0 (I + S)(I − S)^-1 of an n-port whose S is read row by row from the first n·n values. A
// singular I − S inverts to the identity, as ComplexMatrix::inverse does.
void zFromS(const Complex* s, int n, ComplexMatrix& z, ConversionScratch& scratch, double z0 = 50.0);
// S = (Z − z0 I)(Z + z0 I)^-1, written row by row into `out` (resized to n·n).
void sFromZ(const ComplexMatrix& z, SParamList& out, ConversionScratch& scratch, double z0 = 50.0);

}  // namespace korvex

#include "sim/z_matrix_ops.h"

#include <utility>

namespace korvex::sim {

void ZWorkspace::invertInPlace(ComplexMatrix& m) {
    ComplexMatrix::inverseInto(m, m, scratch_.augmented);
}

void ZWorkspace::sToZ(const Complex* values, int n, ComplexMatrix& z) {
    zFromS(values, n, z, scratch_);
}

void ZWorkspace::zToS(const ComplexMatrix& z, SParamList& out) {
    sFromZ(z, out, scratch_);
}

void ZWorkspace::shuntUpdate(ComplexMatrix& z, int k, const Complex& y) {
    // (Z^-1 + y e_k e_k^T)^-1 by the Sherman-Morrison identity: one rank-one update instead of
    // two inversions, and exact where Z itself is singular (a shorted port stays shorted). Only a
    // shunt that cancels the port's own admittance exactly takes the two inversions and their
    // singular fallback.
    const Complex yz = y * z.get(k, k);
    const Complex den = Complex(1.0) + yz;
    const double scale = 1.0 + yz.abs();
    if (den.re * den.re + den.im * den.im <= 1e-24 * scale * scale) {
        invertInPlace(z);
        z.at(k, k) += y;
        invertInPlace(z);
        return;
    }
    const int n = z.rows();
    const Complex g = y / den;
    if (scratch_.augmented.size() < static_cast<std::size_t>(2 * n)) scratch_.augmented.resize(2 * n);
    Complex* col = scratch_.augmented.data();
    Complex* row = col + n;
    for (int i = 0; i < n; ++i) {
        col[i] = z.get(i, k) * g;
        row[i] = z.get(k, i);
    }
    for (int i = 0; i < n; ++i) {
        const Complex gi = col[i];
        if (gi.re == 0.0 && gi.im == 0.0) continue;
        for (int j = 0; j < n; ++j) z.at(i, j) -= gi * row[j];
    }
}

}  // namespace korvex::sim

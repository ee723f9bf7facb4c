#include "sim/z_matrix_ops.h"

#include <utility>

namespace korvex::sim {

namespace {
constexpr double kZ0 = 50.0;
}

void ZWorkspace::ensure(int n) {
    if (a_.rows() != n) {
        a_ = ComplexMatrix(n, n);
        b_ = ComplexMatrix(n, n);
    }
    const auto need = static_cast<std::size_t>(n) * static_cast<std::size_t>(2 * n);
    if (aug_.size() < need) aug_.resize(need);
}

void ZWorkspace::invertInPlace(ComplexMatrix& m) { ComplexMatrix::inverseInto(m, m, aug_); }

void ZWorkspace::sToZ(const Complex* values, int n, ComplexMatrix& z) {
    ensure(n);
    if (z.rows() != n) z = ComplexMatrix(n, n);
    // a_ = I - S (inverted below), b_ = I + S.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Complex s = values[static_cast<std::size_t>(i) * n + j];
            const Complex one(i == j ? 1.0 : 0.0, 0.0);
            a_.at(i, j) = one - s;
            b_.at(i, j) = one + s;
        }
    ComplexMatrix& inv = a_;
    invertInPlace(inv);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Complex sum;
            for (int k = 0; k < n; ++k) sum = sum + b_.get(i, k) * kZ0 * inv.get(k, j);
            z.at(i, j) = sum;
        }
}

void ZWorkspace::zToS(const ComplexMatrix& z, SParamList& out) {
    const int n = z.rows();
    ensure(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Complex d(i == j ? kZ0 : 0.0, 0.0);
            a_.at(i, j) = z.get(i, j) + d;
            b_.at(i, j) = z.get(i, j) - d;
        }
    invertInPlace(a_);
    out.resize(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Complex sum;
            for (int k = 0; k < n; ++k) sum = sum + b_.get(i, k) * a_.get(k, j);
            out[static_cast<std::size_t>(i) * n + j] = sum;
        }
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
    ensure(n);
    Complex* col = aug_.data();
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

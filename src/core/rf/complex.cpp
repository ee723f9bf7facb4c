#include "rf/complex.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvex {

namespace {

// m * 2^e with m from frexp: a product or a sum of two never leaves the range a double's
// exponent would, so a part of 1e-300 times one of 1e-200 keeps its digits.
struct Scaled {
    double m = 0.0;
    int e = 0;
};

Scaled scaled(double v) {
    Scaled s;
    s.m = std::frexp(v, &s.e);
    return s;
}

Scaled times(Scaled a, Scaled b) {
    return {a.m * b.m, a.e + b.e};
}

Scaled plus(Scaled a, Scaled b) {
    if (a.m == 0.0) return b;
    if (b.m == 0.0) return a;
    if (a.e < b.e) std::swap(a, b);
    return {a.m + std::ldexp(b.m, b.e - a.e), a.e};
}

double over(Scaled a, Scaled b) {
    return std::ldexp(a.m / b.m, a.e - b.e);
}

}  // namespace

Complex Complex::scaledQuotient(const Complex& x, const Complex& y) {
    if (y.re == 0.0 && y.im == 0.0) return {0.0, 0.0};
    if (!std::isfinite(x.re) || !std::isfinite(x.im) || !std::isfinite(y.re) || !std::isfinite(y.im)) {
        // An infinity or a NaN: divide by the larger part first, so that a finite value over an
        // infinite one is zero and a NaN spreads.
        if (std::fabs(y.re) >= std::fabs(y.im)) {
            const double r = y.im / y.re, dd = y.re + y.im * r;
            return {(x.re + x.im * r) / dd, (x.im - x.re * r) / dd};
        }
        const double r = y.re / y.im, dd = y.re * r + y.im;
        return {(x.re * r + x.im) / dd, (x.im * r - x.re) / dd};
    }
    const Scaled a = scaled(x.re), b = scaled(x.im), c = scaled(y.re), d = scaled(y.im);
    const Scaled m = plus(times(c, c), times(d, d));
    return {over(plus(times(a, c), times(b, d)), m), over(plus(times(b, c), times(scaled(-x.re), d)), m)};
}

namespace {

WideComplex normalized(Complex m, int e) {
    WideComplex w;
    const double big = std::max(std::fabs(m.re), std::fabs(m.im));
    if (big == 0.0 || !std::isfinite(big)) {
        w.m = m;
        w.e = big == 0.0 ? 0 : e;
        return w;
    }
    int shift = 0;
    std::frexp(big, &shift);
    w.m = {std::ldexp(m.re, -shift), std::ldexp(m.im, -shift)};
    w.e = e + shift;
    return w;
}

}  // namespace

WideComplex::WideComplex(const Complex& c) : WideComplex(normalized(c, 0)) {}

WideComplex WideComplex::operator*(const WideComplex& y) const {
    return normalized(m * y.m, e + y.e);
}

WideComplex WideComplex::operator+(const WideComplex& y) const {
    if (isZero()) return y;
    if (y.isZero()) return *this;
    // The smaller term is shifted to the larger one's exponent: what falls below a double's range
    // there lies far below the sum's last digit.
    const WideComplex& big = e >= y.e ? *this : y;
    const WideComplex& small = e >= y.e ? y : *this;
    const int down = small.e - big.e;
    return normalized(big.m + Complex(std::ldexp(small.m.re, down), std::ldexp(small.m.im, down)), big.e);
}

Complex WideComplex::over(const WideComplex& y) const {
    if (y.isZero()) return {0.0, 0.0};
    const Complex q = m / y.m;
    const int to = e - y.e;
    return {std::ldexp(q.re, to), std::ldexp(q.im, to)};
}

ComplexMatrix ComplexMatrix::operator+(const ComplexMatrix& b) const {
    ComplexMatrix r(rows_, cols_);
    for (std::size_t k = 0; k < data_.size(); ++k) r.data_[k] = data_[k] + b.data_[k];
    return r;
}

ComplexMatrix ComplexMatrix::operator-(const ComplexMatrix& b) const {
    ComplexMatrix r(rows_, cols_);
    for (std::size_t k = 0; k < data_.size(); ++k) r.data_[k] = data_[k] - b.data_[k];
    return r;
}

ComplexMatrix ComplexMatrix::operator*(const Complex& k) const {
    ComplexMatrix r(rows_, cols_);
    for (std::size_t i = 0; i < data_.size(); ++i) r.data_[i] = data_[i] * k;
    return r;
}

ComplexMatrix ComplexMatrix::operator*(const ComplexMatrix& b) const {
    ComplexMatrix r(rows_, b.cols_);
    for (int i = 0; i < rows_; ++i) {
        for (int j = 0; j < b.cols_; ++j) {
            double sr = 0.0, si = 0.0;
            for (int k = 0; k < cols_; ++k) {
                const Complex p = get(i, k) * b.get(k, j);
                sr += p.re;
                si += p.im;
            }
            r.at(i, j) = {sr, si};
        }
    }
    return r;
}

ComplexMatrix ComplexMatrix::identity(int n) {
    ComplexMatrix r(n, n);
    for (int i = 0; i < n; ++i) r.at(i, i) = {1.0, 0.0};
    return r;
}

ComplexMatrix ComplexMatrix::inverse() const {
    ComplexMatrix r(rows_, rows_);
    std::vector<Complex> scratch;
    inverseInto(*this, r, scratch);
    return r;
}

void ComplexMatrix::inverseInto(const ComplexMatrix& m, ComplexMatrix& out, std::vector<Complex>& scratch) {
    const int n = m.rows_;
    const int w = 2 * n;
    const auto need = static_cast<std::size_t>(n) * static_cast<std::size_t>(w);
    if (scratch.size() < need) scratch.resize(need);
    Complex* aug = scratch.data();
    auto A = [&](int i, int k) -> Complex& {
        return aug[static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(k)];
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            A(i, j) = m.get(i, j);
            A(i, n + j) = Complex(i == j ? 1.0 : 0.0, 0.0);
        }
    }

    for (int i = 0; i < n; ++i) {
        // Partial pivoting: take the largest remaining element of the column, which keeps
        // ill-conditioned impedance matrices accurate. A column with nothing above 1e-12
        // below an exactly zero pivot counts as singular.
        int best = i;
        double bestMag = A(i, i).abs();
        for (int r = i + 1; r < n; ++r) {
            const double mag = A(r, i).abs();
            if (mag > bestMag) {
                best = r;
                bestMag = mag;
            }
        }
        if (A(i, i).abs() == 0.0 && !(bestMag > 1e-12)) {
            out = identity(n);
            return;
        }
        if (best != i) {
            for (int k = 0; k < w; ++k) std::swap(A(i, k), A(best, k));
        }

        const Complex pivot = A(i, i);
        for (int k = 0; k < w; ++k) A(i, k) = A(i, k) / pivot;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const Complex f = A(j, i);
            for (int k = 0; k < w; ++k) A(j, k) = A(j, k) - f * A(i, k);
        }
    }

    if (out.rows_ != n || out.cols_ != n) out = ComplexMatrix(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out.at(i, j) = A(i, n + j);
}

}  // namespace korvex

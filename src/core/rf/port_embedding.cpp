#include "rf/port_embedding.h"

#include <cmath>

namespace korvex {

CMatrix losslessLineChain(double z0, double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {Complex(c), Complex(0.0, z0 * s), Complex(0.0, s) / Complex(z0), Complex(c)};
}

ChainS chainToS(const CMatrix& m, double z0) {
    const Complex b = m.b / Complex(z0);
    const Complex c = m.c * z0;
    const Complex den = m.a + b + c + m.d;
    // Every chain here is reciprocal (AD - BC = 1), so both transmissions are 2 / den.
    return {(m.a + b - c - m.d) / den, Complex(2.0) / den, (m.d + b - c - m.a) / den};
}

void embedChainAtPort(Complex* s, int n, int k, const CMatrix& chain, double z0) {
    if (n <= 0 || k < 0 || k >= n) return;
    const ChainS t = chainToS(chain, z0);
    const auto at = [n](int i, int j) { return static_cast<std::size_t>(i) * n + j; };
    const Complex skk = s[at(k, k)];
    const Complex inv = Complex(1.0) / (Complex(1.0) - t.s22 * skk);
    // A wave leaving port k comes back through the chain's inner reflection before it reaches
    // another port; one pass over the other entries adds that path.
    const Complex back = t.s22 * inv;
    for (int i = 0; i < n; ++i) {
        if (i == k) continue;
        const Complex sik = s[at(i, k)] * back;
        if (sik.re == 0.0 && sik.im == 0.0) continue;
        for (int j = 0; j < n; ++j)
            if (j != k) s[at(i, j)] += sik * s[at(k, j)];
    }
    const Complex through = t.s21 * inv;
    for (int i = 0; i < n; ++i) {
        if (i == k) continue;
        s[at(i, k)] *= through;
        s[at(k, i)] *= through;
    }
    s[at(k, k)] = t.s11 + t.s21 * t.s21 * skk * inv;
}

}  // namespace korvex

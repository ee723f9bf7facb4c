#pragma once

// Independent reference for circuit tests: nodal analysis of a device with two-port elements
// cascaded at its ports, reduced to the external ports by Kron elimination. It shares nothing with
// the engine's impedance-matrix embedding but the complex matrix type.

#include <cmath>
#include <map>
#include <vector>

#include "rf/complex.h"
#include "rf/rf_file.h"

namespace simtest {

using korvex::CMatrix;
using korvex::Complex;
using korvex::ComplexMatrix;

struct Element {
    enum Kind { series, shunt, chain } kind;
    Complex value;  // impedance of a series element, admittance of a shunt element
    CMatrix abcd;   // a chain element, port 1 outward, port 2 toward the device
};
inline Element seriesZ(Complex z) {
    return {Element::series, z, {}};
}
inline Element shuntY(Complex y) {
    return {Element::shunt, y, {}};
}
inline Element chainOf(const CMatrix& m) {
    return {Element::chain, {}, m};
}
inline CMatrix lineAbcd(double z0, Complex gl) {
    const Complex ep = Complex::fromPolar(std::exp(gl.re), gl.im);
    const Complex em = Complex::fromPolar(std::exp(-gl.re), -gl.im);
    const Complex ch = (ep + em) * 0.5;
    const Complex sh = (ep - em) * 0.5;
    return {ch, sh * z0, sh / Complex(z0), ch};
}

// S (physical order, row by row) of the device with each port's elements listed from the device
// outward.
inline ComplexMatrix nodalReference(const ComplexMatrix& s,
                                    const std::map<int, std::vector<Element>>& chains) {
    const int n = s.rows();
    const ComplexMatrix I = ComplexMatrix::identity(n);
    const ComplexMatrix yDev = (I - s) * (I + s).inverse() * Complex(1.0 / 50.0);

    int nodes = n;
    for (const auto& [port, els] : chains)
        for (const Element& e : els)
            if (e.kind != Element::shunt) ++nodes;
    ComplexMatrix y(nodes, nodes);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) y.set(i, j, yDev.get(i, j));

    std::vector<int> external(n);
    int next = n;
    for (int p = 1; p <= n; ++p) {
        int cur = p - 1;
        const auto it = chains.find(p);
        if (it != chains.end()) {
            for (const Element& e : it->second) {
                if (e.kind == Element::shunt) {
                    y.at(cur, cur) += e.value;
                    continue;
                }
                const int outer = next++;
                CMatrix m = e.abcd;
                if (e.kind == Element::series) m = {Complex(1), e.value, Complex(), Complex(1)};
                // Y parameters with port 1 = outer node, port 2 = device-side node.
                const Complex y11 = m.d / m.b;
                const Complex y12 = (m.b * m.c - m.a * m.d) / m.b;
                const Complex y21 = Complex(-1) / m.b;
                const Complex y22 = m.a / m.b;
                y.at(outer, outer) += y11;
                y.at(outer, cur) += y12;
                y.at(cur, outer) += y21;
                y.at(cur, cur) += y22;
                cur = outer;
            }
        }
        external[p - 1] = cur;
    }
    std::vector<int> internal;
    for (int k = 0; k < nodes; ++k) {
        bool ext = false;
        for (int e : external) ext = ext || e == k;
        if (!ext) internal.push_back(k);
    }
    ComplexMatrix yee(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) yee.set(i, j, y.get(external[i], external[j]));
    if (!internal.empty()) {
        const int m = static_cast<int>(internal.size());
        ComplexMatrix yei(n, m), yie(m, n), yii(m, m);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) {
                yei.set(i, j, y.get(external[i], internal[j]));
                yie.set(j, i, y.get(internal[j], external[i]));
            }
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) yii.set(i, j, y.get(internal[i], internal[j]));
        yee = yee - yei * yii.inverse() * yie;
    }
    const ComplexMatrix y0 = I * Complex(1.0 / 50.0);
    return (y0 - yee) * (y0 + yee).inverse();
}

// Physical S of a stored point: a two-port is stored S11, S21, S12, S22.
inline ComplexMatrix physicalS(const korvex::SParamList& v) {
    const int n = korvex::portCountOf(v.size());
    ComplexMatrix s(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s.set(i, j, v[static_cast<std::size_t>(i * n + j)]);
    if (n == 2) {
        s.set(0, 1, v[2]);
        s.set(1, 0, v[1]);
    }
    return s;
}

}  // namespace simtest

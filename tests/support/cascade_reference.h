#pragma once

// Closed-form two-port cascades for embedding tests: the devices whose impedance matrix does not
// exist (series elements, an open port, a half-wave line) beside one whose does (an amplifier),
// each with a series inductor before port 1 and a shunt capacitor after port 2. The reference
// multiplies the chain matrices of the whole cascade, or, for the open port that has none, works
// port by port; it shares nothing with the engine's embedding.

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "rf/complex.h"
#include "rf/sparam_list.h"

namespace cascadetest {

using cd = std::complex<double>;
// Physical two-port S: s11, s12, s21, s22.
struct S2 {
    cd s11, s12, s21, s22;
};
struct Abcd {
    cd a, b, c, d;
    Abcd operator*(const Abcd& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d};
    }
};

constexpr double kZ0 = 50.0;
constexpr double kSeriesL = 1e-9;    // before port 1
constexpr double kShuntC = 0.8e-12;  // after port 2

inline double omega(double fGHz) {
    return 2.0 * std::numbers::pi * fGHz * 1e9;
}

inline S2 toS(const Abcd& m) {
    const cd den = m.a + m.b / kZ0 + m.c * kZ0 + m.d;
    return {(m.a + m.b / kZ0 - m.c * kZ0 - m.d) / den, 2.0 * (m.a * m.d - m.b * m.c) / den, 2.0 / den,
            (-m.a + m.b / kZ0 - m.c * kZ0 + m.d) / den};
}
inline Abcd toAbcd(const S2& s) {
    const cd k = 2.0 * s.s21;
    return {((1.0 + s.s11) * (1.0 - s.s22) + s.s12 * s.s21) / k,
            kZ0 * ((1.0 + s.s11) * (1.0 + s.s22) - s.s12 * s.s21) / k,
            ((1.0 - s.s11) * (1.0 - s.s22) - s.s12 * s.s21) / (k * kZ0),
            ((1.0 - s.s11) * (1.0 + s.s22) + s.s12 * s.s21) / k};
}
inline Abcd series(cd z) {
    return {1.0, z, 0.0, 1.0};
}
inline Abcd shunt(cd y) {
    return {1.0, 0.0, y, 1.0};
}
inline cd gammaOf(cd z) {
    return (z - kZ0) / (z + kZ0);
}
inline cd zOf(cd gamma) {
    return kZ0 * (1.0 + gamma) / (1.0 - gamma);
}

enum class Device { amplifier, seriesL, seriesRL, shuntC, port2Open, line180 };
inline constexpr std::array kDevices{Device::amplifier, Device::seriesL,   Device::seriesRL,
                                     Device::shuntC,    Device::port2Open, Device::line180};
inline std::string name(Device d) {
    switch (d) {
        case Device::amplifier:
            return "amplifier";
        case Device::seriesL:
            return "series L";
        case Device::seriesRL:
            return "series R + L";
        case Device::shuntC:
            return "shunt C";
        case Device::port2Open:
            return "port 2 open";
        case Device::line180:
            return "lossless line at 180 degrees";
    }
    return {};
}

// The device's own chain matrix; none for the open port, which transmits nothing.
inline std::optional<Abcd> deviceAbcd(Device d, double f) {
    const cd j(0.0, 1.0);
    switch (d) {
        case Device::amplifier:
            return toAbcd({std::polar(0.3, -0.7), std::polar(0.05, 0.35), std::polar(3.0, 1.7 - 0.2 * f),
                           std::polar(0.4, 1.05)});
        case Device::seriesL:
            return series(j * omega(f) * 2e-9);
        case Device::seriesRL:
            return series(7.0 + j * omega(f) * 1.5e-9);
        case Device::shuntC:
            return shunt(j * omega(f) * 1.2e-12);
        case Device::line180:
            return Abcd{-1.0, 0.0, 0.0, -1.0};
        case Device::port2Open:
            return std::nullopt;
    }
    return std::nullopt;
}

inline cd openPortReflection1(double f) {
    return std::polar(0.6, -0.9 - 0.3 * f);
}

inline S2 deviceS(Device d, double f) {
    if (const auto m = deviceAbcd(d, f)) return toS(*m);
    return {openPortReflection1(f), 0.0, 0.0, 1.0};
}

// The device's values as the program stores a two-port: S11, S21, S12, S22.
inline korvex::SParamList stored(const S2& s) {
    auto c = [](cd v) { return korvex::Complex(v.real(), v.imag()); };
    return {c(s.s11), c(s.s21), c(s.s12), c(s.s22)};
}

// The cascade of the series inductor (when `before`), the device and the shunt capacitor (when
// `after`).
inline S2 cascade(Device d, double f, bool before, bool after) {
    const cd j(0.0, 1.0);
    const Abcd in = before ? series(j * omega(f) * kSeriesL) : Abcd{1.0, 0.0, 0.0, 1.0};
    const Abcd out = after ? shunt(j * omega(f) * kShuntC) : Abcd{1.0, 0.0, 0.0, 1.0};
    if (const auto m = deviceAbcd(d, f)) return toS(in * *m * out);
    // The open port: each side on its own.
    const cd z1 = zOf(openPortReflection1(f)) + (before ? j * omega(f) * kSeriesL : 0.0);
    const cd s22 = after ? gammaOf(1.0 / (j * omega(f) * kShuntC)) : 1.0;
    return {gammaOf(z1), 0.0, 0.0, s22};
}

inline double maxDifference(const korvex::SParamList& got, const S2& want) {
    const korvex::SParamList w = stored(want);
    double worst = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, std::hypot(got[i].re - w[i].re, got[i].im - w[i].im));
    return worst;
}

}  // namespace cascadetest

/*
 * Chain (ABCD) matrices for the ideal matcher's building blocks: lumped series and shunt elements,
 * lossy lines and open stubs. matchingChain cascades them in topology order from the port toward
 * the device, adding a T-junction model around stubs when asked, and embedMatchingToS applies the
 * finished chain at one port of an n-port S-parameter list. getTopologySeriesFlags and
 * getComponentTypes fix which positions are series and which are inductors; the chain, the
 * preference score and the value text all read that layout. Short names and value strings describe
 * chosen networks for display.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "match/matching_calculator.h"
#include "rf/number_text.h"
#include "rf/port_embedding.h"
#include "rf/rf_conversions.h"

namespace korvex {

namespace {

// The ideal matcher's line formulas take the speed of light as exactly 3e8 m/s.
constexpr double kLightSpeed = 3.0e8;

// beta = omega x sqrt(eeff) / c; at 1 GHz and eeff 4 that is 2*pi*1e9 x 2 / 3e8, about 41.9 rad/m.
double phaseConstant(double omega, double eeff) {
    return omega / (kLightSpeed / std::sqrt(eeff));
}

// Index past the end reads as zero.
Complex entryOr0(const SParamList& s, std::size_t i) {
    return i < s.size() ? s[i] : Complex{};
}

}  // namespace

Complex MatchingCalculator::sToZ(const Complex& gamma) {
    return zFromGamma(gamma, Z0, {1e-9, Complex(5000.0)});
}

// cosh(a+jb) = cosh a cos b + j sinh a sin b, built from the two real exponentials.
Complex MatchingCalculator::_complexCosh(const Complex& x) {
    const double ea = std::exp(x.re), ena = std::exp(-x.re);
    return {(ea + ena) / 2.0 * std::cos(x.im), (ea - ena) / 2.0 * std::sin(x.im)};
}

Complex MatchingCalculator::_complexSinh(const Complex& x) {
    const double ea = std::exp(x.re), ena = std::exp(-x.re);
    return {(ea - ena) / 2.0 * std::cos(x.im), (ea + ena) / 2.0 * std::sin(x.im)};
}

Complex MatchingCalculator::_complexTanh(const Complex& x) {
    return complexTanh(x, {1e-12, Complex(1e12)});
}

// Series impedance jX with X = omega*L for an inductor or -1/(omega*C) for a capacitor; 10 pF at 1
// GHz gives X of about -15.9 ohm. A zero capacitor gives X = 0, a short.
CMatrix MatchingCalculator::getSeriesABCD(bool isInductor, double value, double omega) {
    double x = 0.0;
    if (isInductor) {
        x = omega * value;
    } else if (value != 0.0) {
        x = -1.0 / (omega * value);
    }
    return {Complex(1.0), Complex(0.0, x), Complex(), Complex(1.0)};
}

// Shunt admittance jB with B = omega*C for a capacitor or -1/(omega*L) for an inductor; a zero
// inductor gives B = 0, an open.
CMatrix MatchingCalculator::getShuntABCD(bool isInductor, double value, double omega) {
    double b = 0.0;
    if (!isInductor) {
        b = omega * value;
    } else if (value != 0.0) {
        b = -1.0 / (omega * value);
    }
    return {Complex(1.0), Complex(), Complex(0.0, b), Complex(1.0)};
}

// Lossy line with gamma*l = (alpha + j*beta)*l: A = D = cosh, B = Z0*sinh, and C = sinh/Z0, zero
// when Z0 is below 1e-12.
CMatrix MatchingCalculator::getTLineABCD(double length, double omega, double z0, double eeff, double alpha) {
    const Complex gl(alpha * length, phaseConstant(omega, eeff) * length);
    const Complex ch = _complexCosh(gl), sh = _complexSinh(gl);
    const Complex c = std::abs(z0) >= 1e-12 ? sh / Complex(z0) : Complex();
    return {ch, sh * z0, c, ch};
}

// Open-ended stub as a shunt admittance tanh(gamma*l)/Z0.
CMatrix MatchingCalculator::getOpenStubABCD(double length, double omega, double z0, double eeff,
                                            double alpha) {
    const Complex gl(alpha * length, phaseConstant(omega, eeff) * length);
    const Complex y = _complexTanh(gl) / Complex(z0, 0.0);
    return {Complex(1.0), Complex(), y, Complex(1.0)};
}

// True marks a series position, listed from the port toward the device; double_stub reads as
// shunt, line, shunt.
std::vector<bool> MatchingCalculator::getTopologySeriesFlags(MatchTopology topology) {
    switch (topology) {
        case MatchTopology::l_sh_dut:
            return {true, false};
        case MatchTopology::l_sh_port:
            return {false, true};
        case MatchTopology::pi_type:
            return {false, true, false};
        case MatchTopology::t_type:
            return {true, false, true};
        case MatchTopology::double_stub:
            return {false, true, false};
    }
    return {};
}

std::vector<bool> MatchingCalculator::getComponentTypes(CircuitConfig config, MatchTopology topology) {
    // Double stub keeps the same flags in every family.
    if (topology == MatchTopology::double_stub) return {false, true, false};
    std::vector<bool> flags = getTopologySeriesFlags(topology);
    // Series elements are inductors in the seriesL family; the other families mirror that.
    if (config != CircuitConfig::seriesL) flags.flip();
    return flags;
}

// Scales values to nH and pF and sums them with a sign per position: l_sh_dut series-L {5 nH, 2
// pF} scores 5 + 2 = 7, and series-C {2 pF, 5 nH} scores -2 - 5 = -7. Lines and empty lists score
// 0; extra values past the layout are ignored.
double MatchingCalculator::lcPreferenceScore(const std::vector<double>& elementValues, CircuitConfig config,
                                             MatchTopology topology) {
    if (config == CircuitConfig::transmissionLine || elementValues.empty()) return 0.0;
    const std::vector<bool> series = getTopologySeriesFlags(topology);
    const std::vector<bool> inductor = getComponentTypes(config, topology);
    const std::size_t n = std::min({elementValues.size(), series.size(), inductor.size()});
    double score = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = elementValues[i];
        const double scaled = inductor[i] ? v * 1e9 : v * 1e12;
        // Series L and shunt C raise the score, series C and shunt L lower it.
        score += (series[i] == inductor[i]) ? scaled : -scaled;
    }
    return score;
}

CMatrix MatchingCalculator::matchingChain(const std::vector<double>& elementValues, CircuitConfig config,
                                          MatchTopology topology, double omega, const EmbedOptions& options) {
    // applyTJunction alone also turns every element into a line section, whatever the family.
    const bool lineMode = config == CircuitConfig::transmissionLine || options.applyTJunction;

    auto series = [&](double v) -> CMatrix {
        if (lineMode)
            return getTLineABCD(v, omega, options.currentZ0, options.currentEeff, options.lineAlpha);
        // A zero series capacitor is an open gap here, where the chain matrix shorts it.
        const bool gap = config != CircuitConfig::seriesL && v == 0.0;
        // The -1e12 ohm reactance stands for an open series gap.
        const double x = gap ? -1e12 : getSeriesABCD(config == CircuitConfig::seriesL, v, omega).b.im;
        return seriesChain(Complex(0.0, x));
    };

    auto shunt = [&](double v) -> CMatrix {
        if (!lineMode) return shuntChain(getShuntABCD(config != CircuitConfig::seriesL, v, omega).c);
        if (!options.applyTJunction) {
            return shuntChain(
                getOpenStubABCD(v, omega, options.currentZ0, options.currentEeff, options.lineAlpha).c);
        }
        // The junction adds a stub length extension and a shunt susceptance, and shifts the main
        // line's reference planes on both sides of the stub.
        const auto t = MicrostripPhysics::calcHammerstadMTEE(
            options.subEr, options.currentEeff, options.currentEeff, omega / (2.0 * std::numbers::pi),
            options.subH, options.mainLineW, options.mainLineW, options.currentZ0, options.currentZ0);
        const double betaT =
            options.currentEeff > 0.0 ? omega / (kLightSpeed / std::sqrt(options.currentEeff)) : 0.0;
        const Complex ye = getOpenStubABCD(v + t.stubExtension, omega, options.currentZ0, options.currentEeff,
                                           options.lineAlpha)
                               .c +
                           Complex(0.0, t.susceptance);
        // The main line's reference planes: d_dev next to the device, d_port toward the port.
        return losslessLineChain(options.currentZ0, t.mainShift1 * betaT) * shuntChain(ye) *
               losslessLineChain(options.currentZ0, t.mainShift2 * betaT);
    };

    // The elements are listed from the port toward the device.
    const auto& v = elementValues;
    // Each product multiplies left to right from the port toward the device; a list too short for
    // the topology yields a default CMatrix.
    switch (topology) {
        case MatchTopology::l_sh_dut:
            if (v.size() < 2) return {};
            return series(v[0]) * shunt(v[1]);
        case MatchTopology::l_sh_port:
            if (v.size() < 2) return {};
            return shunt(v[0]) * series(v[1]);
        case MatchTopology::pi_type:
        case MatchTopology::double_stub:
            if (v.size() < 3) return {};
            return shunt(v[0]) * series(v[1]) * shunt(v[2]);
        case MatchTopology::t_type:
            if (v.size() < 3) return {};
            return series(v[0]) * shunt(v[1]) * series(v[2]);
    }
    return {};
}

// Throws Error for a port outside 0 to n-1, then embeds the chain in place with embedChainAtPort.
void MatchingCalculator::embedMatchingToS(SParamList& s, int n, int port,
                                          const std::vector<double>& elementValues, CircuitConfig config,
                                          MatchTopology topology, double omega, const EmbedOptions& options) {
    if (n < 0 || port < 0 || port >= n) throw Error("matching network port outside the device");
    const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // A short list reads as zeros, as the device's conversions always have.
    if (s.size() != nn) {
        SParamList full(nn);
        for (std::size_t i = 0; i < nn; ++i) full[i] = entryOr0(s, i);
        s = std::move(full);
    }
    embedChainAtPort(s.data(), n, port, matchingChain(elementValues, config, topology, omega, options));
}

std::string MatchingCalculator::_getShortTopoName(MatchTopology topology) {
    switch (topology) {
        case MatchTopology::l_sh_dut:
            return "L(DUT)";
        case MatchTopology::l_sh_port:
            return "L(Port)";
        case MatchTopology::pi_type:
            return "Pi";
        case MatchTopology::t_type:
            return "T";
        case MatchTopology::double_stub:
            return "D-Stub";
    }
    return "";
}

std::string MatchingCalculator::_getShortCfgName(CircuitConfig family) {
    // Every family other than lines and series L is named SerC.
    if (family == CircuitConfig::transmissionLine) return "TLine";
    if (family == CircuitConfig::seriesL) return "SerL";
    return "SerC";
}

// Labels each element by position and joins them port-first, ending in DUT, for example "SE <nH> -
// SH <pF> - DUT" for l_sh_dut series-L; values past the label list are ignored.
std::string MatchingCalculator::_buildValStr(const std::vector<double>& values, CircuitConfig family,
                                             MatchTopology topology) {
    const bool line = family == CircuitConfig::transmissionLine;
    std::vector<std::string> labels;
    switch (topology) {
        case MatchTopology::l_sh_dut:
            labels = line ? std::vector<std::string>{"TL", "Stub"} : std::vector<std::string>{"SE", "SH"};
            break;
        case MatchTopology::l_sh_port:
            labels = line ? std::vector<std::string>{"Stub", "TL"} : std::vector<std::string>{"SH", "SE"};
            break;
        case MatchTopology::pi_type:
            labels = line ? std::vector<std::string>{"Stub", "TL", "Stub"}
                          : std::vector<std::string>{"SH", "SE", "SH"};
            break;
        case MatchTopology::t_type:
            labels = line ? std::vector<std::string>{"TL", "Stub", "TL"}
                          : std::vector<std::string>{"SE", "SH", "SE"};
            break;
        case MatchTopology::double_stub:
            labels = {"Stub1", "Dist", "Stub2"};
            break;
    }
    const std::vector<bool> inductor = getComponentTypes(family, topology);
    std::string text;
    const std::size_t count = std::min(values.size(), labels.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::string element;
        if (line) {
            // Line lengths are shown in millimetres with two decimals; lumped values use nH or pF
            // with one.
            element = toFixed(values[i] * 1000.0, 2) + "mm";
        } else if (i < inductor.size() && inductor[i]) {
            element = toFixed(values[i] * 1e9, 1) + "nH";
        } else {
            element = toFixed(values[i] * 1e12, 1) + "pF";
        }
        text += labels[i] + " " + element + " - ";
    }
    return text + "DUT";
}

}  // namespace korvex

/*
 * Scores candidate matching networks. layoutOf maps a circuit family and topology to how many
 * elements there are and which are series elements or inductors. CostEvaluator works out each band
 * point's load impedance, line constants and edge weight once, then cost chains the elements' ABCD
 * matrices into an input impedance per point and adds reflection terms and optional penalties.
 * smithPath follows the impedance across the reflection plane to give the path-length and winding
 * terms. The MatchingCalculator wrappers build a new evaluator on each call.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "match/match_internal.h"
#include "match/matching_calculator.h"
#include "rf/rf_conversions.h"

namespace korvex {

namespace match_detail {

Layout layoutOf(CircuitConfig family, MatchTopology topology) {
    Layout l;
    const bool two = topology == MatchTopology::l_sh_dut || topology == MatchTopology::l_sh_port;
    // For two-element topologies only the first two array entries matter; every loop over the
    // layout stops at count.
    l.count = two ? 2 : 3;
    switch (topology) {
        case MatchTopology::l_sh_dut:
            l.series = {true, false, false};
            break;
        case MatchTopology::l_sh_port:
            l.series = {false, true, false};
            break;
        case MatchTopology::pi_type:
        case MatchTopology::double_stub:
            l.series = {false, true, false};
            break;
        case MatchTopology::t_type:
            l.series = {true, false, true};
            break;
    }
    // double_stub always has a single inductor at element 1, whatever the family. In the other
    // topologies, seriesL puts inductors on the series elements and the other families put them on
    // the shunt elements. For example, t_type with seriesL gives series inductors 0 and 2 and a
    // shunt capacitor 1.
    if (topology == MatchTopology::double_stub) {
        l.inductor = {false, true, false};
    } else {
        for (std::size_t i = 0; i < l.count; ++i)
            l.inductor[i] = family == CircuitConfig::seriesL ? l.series[i] : !l.series[i];
    }
    return l;
}

Complex gammaOf(const Complex& z, const Complex& ref) {
    return gammaFromZ(z, ref, {1e-15, Complex(1.0)});
}

SmithPath smithPath(const Complex& zDut, const std::vector<double>& values, CircuitConfig family,
                    MatchTopology topology, double omega0) {
    SmithPath path;
    // A transmission-line network or an empty value list gives a path of zero length and zero
    // winding.
    if (family == CircuitConfig::transmissionLine || values.empty()) return path;
    const Layout l = layoutOf(family, topology);
    auto angleOf = [](const Complex& g) {
        double a = std::atan2(g.im, g.re);
        // Angles are mapped into [0, 2π) so that the difference below can be wrapped consistently.
        if (a < 0.0) a += kTwoPi;
        return a;
    };
    Complex z = zDut;
    Complex g = gammaOf(z, MatchingCalculator::Z0);
    double angle = angleOf(g);
    // The walk runs from the last element to the first, starting at the DUT. This matches
    // inputImpedance, where the last matrix in the chain sits next to the load.
    for (std::size_t idx = values.size(); idx-- > 0;) {
        // Values beyond the layout's element count are skipped.
        if (idx >= l.count) continue;
        const double v = values[idx];
        if (l.series[idx]) {
            double x = 0.0;
            if (l.inductor[idx]) {
                x = omega0 * v;
            } else if (v > 0.0) {
                x = -1.0 / (omega0 * v);
            }
            z += Complex(0.0, x);
        } else {
            // An impedance of near zero becomes a large real admittance; the same guard is used
            // when converting back below.
            Complex y = z.abs() >= 1e-15 ? Complex(1.0) / z : Complex(1e12, 0.0);
            double b = 0.0;
            // A shunt capacitor adds susceptance ωC and a shunt inductor adds -1/(ωL); an inductor
            // of value zero or below adds nothing.
            if (!l.inductor[idx]) {
                b = omega0 * v;
            } else if (v > 0.0) {
                b = -1.0 / (omega0 * v);
            }
            y += Complex(0.0, b);
            z = y.abs() >= 1e-15 ? Complex(1.0) / y : Complex(1e12, 0.0);
        }
        const Complex next = gammaOf(z, MatchingCalculator::Z0);
        // The length is the sum of the straight steps between successive reflection coefficients,
        // not the arcs the elements actually trace.
        path.length += (next - g).abs();
        const double nextAngle = angleOf(next);
        double d = nextAngle - angle;
        // The step is wrapped into [-π, π]. Going from 6.2 rad to 0.1 rad gives -6.1 + 2π ≈ 0.18
        // rad, not 6.1.
        if (d > std::numbers::pi) d -= kTwoPi;
        if (d < -std::numbers::pi) d += kTwoPi;
        path.winding += std::abs(d);
        g = next;
        angle = nextAngle;
    }
    return path;
}

CostEvaluator::CostEvaluator(const NetworkCostInputs& in)
    : in_(in), layout_(layoutOf(in.family, in.topology)) {
    points_.reserve(in.bandPoints.size());
    double fMin = 0.0, fMax = 0.0;
    bool first = true;
    for (const TouchstonePoint& tp : in.bandPoints) {
        Point p{};
        // Band frequencies are stored in GHz; omega is in rad/s.
        p.omega = kTwoPi * tp.freq * 1e9;
        const auto di = static_cast<std::size_t>(in.diagIndex);
        // A diagIndex outside the point's parameters gives a zero S-parameter instead.
        p.zLoad = MatchingCalculator::sToZ(in.diagIndex >= 0 && di < tp.sParams.size() ? tp.sParams[di]
                                                                                       : Complex());
        p.alpha = 0.0;
        p.eeff = 1.0;
        p.z0 = 50.0;
        // Without a line-data entry at exactly this frequency, the point stays lossless with eeff
        // 1 and z0 50.
        if (in.msMap != nullptr) {
            const auto it = in.msMap->find(tp.freq);
            if (it != in.msMap->end()) {
                p.alpha = it->second.alpha;
                p.eeff = it->second.eeff;
                p.z0 = it->second.z0;
            }
        }
        // beta = ω·sqrt(eeff)/c, the phase constant of the line.
        p.beta = p.omega / (kLightSpeed / std::sqrt(p.eeff));
        points_.push_back(p);
        fMin = first ? tp.freq : std::min(fMin, tp.freq);
        fMax = first ? tp.freq : std::max(fMax, tp.freq);
        first = false;
    }
    span_ = fMax - fMin;
    centre_ = (fMin + fMax) / 2.0;
    const bool line = in.family == CircuitConfig::transmissionLine;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        double t = 1.0;
        // Only transmission-line networks weight the band edges. For a band of 1–3 GHz (centre 2,
        // half-span 1), a point at 2.9 GHz lies 0.9 half-spans out and gets weight 2, while 2.5
        // GHz keeps 1.
        if (line && span_ > 0.0 && std::abs(in.bandPoints[i].freq - centre_) / (span_ / 2.0) > 0.8) t = 2.0;
        points_[i].edgeWeight = t;
    }
}

// The line and stub chain matrices with cosh and sinh sharing one exponential and one sincos:
// the search spends most of its time here.
CMatrix CostEvaluator::lineElement(const Point& p, double length, bool series) {
    // cosh(a+jb) = cosh a·cos b + j·sinh a·sin b and sinh(a+jb) = sinh a·cos b + j·cosh a·sin b;
    // one exp and one reciprocal supply both cosh a and sinh a.
    const double a = p.alpha * length;
    const double b = p.beta * length;
    const double ea = std::exp(a);
    const double ena = 1.0 / ea;
    const double cb = std::cos(b), sb = std::sin(b);
    const Complex ch((ea + ena) / 2.0 * cb, (ea - ena) / 2.0 * sb);
    const Complex sh((ea - ena) / 2.0 * cb, (ea + ena) / 2.0 * sb);
    if (series) {
        // This is the series line's ABCD matrix; a line impedance of near zero gives a zero C term
        // instead of a division.
        const Complex c = std::abs(p.z0) >= 1e-12 ? sh / Complex(p.z0) : Complex();
        return {ch, sh * p.z0, c, ch};
    }
    // The shunt element's admittance tanh(γl)/z0 is that of an open-ended stub; a cosh of near
    // zero gives a large tanh instead.
    const Complex th = ch.abs() < 1e-12 ? Complex(1e12, 0.0) : sh / ch;
    return {Complex(1.0), Complex(), th / Complex(p.z0, 0.0), Complex(1.0)};
}

Complex CostEvaluator::inputImpedance(const Point& p, const std::vector<double>& values) const {
    CMatrix m = CMatrix::identity();
    // With fewer values than elements, the matrix stays the identity and the input impedance
    // equals the load.
    if (values.size() >= layout_.count) {
        const bool line = in_.family == CircuitConfig::transmissionLine;
        for (std::size_t i = 0; i < layout_.count; ++i) {
            const double v = values[i];
            CMatrix e;
            if (line) {
                e = lineElement(p, v, layout_.series[i]);
            } else if (layout_.series[i]) {
                // For lumped elements, the element kind comes from the family: series elements are
                // inductors only under seriesL, and shunt elements only outside it.
                e = MatchingCalculator::getSeriesABCD(in_.family == CircuitConfig::seriesL, v, p.omega);
            } else {
                e = MatchingCalculator::getShuntABCD(in_.family != CircuitConfig::seriesL, v, p.omega);
            }
            m = m * e;
        }
    }
    const Complex den = m.c * p.zLoad + m.d;
    // A zero denominator counts as an effectively open input of 1e9 ohms.
    if (den.abs() == 0.0) return {1e9, 0.0};
    return (m.a * p.zLoad + m.b) / den;
}

double CostEvaluator::cost(const std::vector<double>& values) const {
    const bool line = in_.family == CircuitConfig::transmissionLine;
    if (line && in_.maxLength && *in_.maxLength > 0.0) {
        for (double v : values)
            if (v > *in_.maxLength) return 1e10;
    }
    if (points_.empty()) return 1e9;
    // minimizeLoss adds the linear term 0.5·|Γ| to |Γ|² at each point.
    const double wl = in_.tuneMode == TuneMode::minimizeLoss ? 0.5 : 0.0;
    const bool impedanceTarget = in_.targetMode == TargetMode::targetImpedance;
    const Complex ref = impedanceTarget ? in_.zTarget : MatchingCalculator::Z0;
    double sum = 0.0;
    for (const Point& p : points_) {
        const double g = std::min(gammaOf(inputImpedance(p, values), ref).abs(), 1.0);
        const double t = p.edgeWeight;
        double k = g * g + wl * g;
        // In return-loss mode, the excess over the target is weighted by t here and by t again
        // below. For g 0.4, target 0.3 and t 1: k = 0.16 + 1000·0.01 = 10.16.
        if (!impedanceTarget && g > in_.gammaTarget) {
            const double e = g - in_.gammaTarget;
            k += 1000.0 * e * e * t;
        }
        sum += k * t;
    }
    double c = sum / static_cast<double>(points_.size());

    // The Q penalty applies only to lumped networks over a band of nonzero width. For 2–3 GHz,
    // qLim = 2.5/1 = 2.5. A 10 nH inductor at ω ≈ 1.571e10 has q = 1.571e10·1e-8/50 ≈ 3.14, which
    // adds 0.5·0.64² ≈ 0.205.
    if (!line && span_ > 1e-6) {
        const double fc = centre_ * 1e9;
        const double wc = kTwoPi * fc;
        const double qLim = std::clamp(fc / (span_ * 1e9), 2.0, 150.0);
        double qMax = 0.0;
        const std::size_t n = std::min(values.size(), layout_.count);
        for (std::size_t j = 0; j < n; ++j) {
            const double q = layout_.inductor[j] ? wc * values[j] / 50.0 : wc * 50.0 * values[j];
            qMax = std::max(qMax, q);
        }
        if (qMax > qLim) c += 0.5 * (qMax - qLim) * (qMax - qLim);
    }
    // In return-loss mode, the lengths of the first two line elements are charged per metre.
    if (in_.lengthPenaltyPerMeter > 0.0 && in_.targetMode == TargetMode::targetReturnLoss && line &&
        values.size() >= 2)
        c += (values[0] + values[1]) * in_.lengthPenaltyPerMeter;
    // The path terms need both the DUT impedance and the centre frequency; if either is absent
    // they are skipped.
    if (!line && in_.zDut && in_.omega0 && (in_.pathWeight > 0.0 || in_.windingWeight > 0.0)) {
        const SmithPath path = smithPath(*in_.zDut, values, in_.family, in_.topology, *in_.omega0);
        if (in_.pathWeight > 0.0) c += in_.pathWeight * path.length;
        if (in_.windingWeight > 0.0) c += in_.windingWeight * path.winding;
    }
    if (!line && in_.seriesLWeight > 0.0) {
        double lSum = 0.0;
        const std::size_t n = std::min(values.size(), layout_.count);
        // Only elements that are both series and inductors count, the same sum as _seriesLSum.
        for (std::size_t j = 0; j < n; ++j)
            if (layout_.series[j] && layout_.inductor[j]) lSum += values[j];
        c += in_.seriesLWeight * lSum;
    }
    return std::isfinite(c) ? c : 1e9;  // a network that cannot be evaluated is unusable
}

double CostEvaluator::maxGammaViolation(const std::vector<double>& values) const {
    if (points_.empty()) return 1e9;
    double worst = 0.0;
    for (const Point& p : points_) {
        // The violation is always measured against Z0 without edge weights, whatever the target
        // mode; it is 0 when every point meets gammaTarget.
        const double g = std::min(gammaOf(inputImpedance(p, values), MatchingCalculator::Z0).abs(), 1.0);
        worst = std::max(worst, std::max(g - in_.gammaTarget, 0.0));
    }
    if (!std::isfinite(worst)) return 1e9;
    return worst;
}

}  // namespace match_detail

double MatchingCalculator::_calculateNetworkCost(const NetworkCostInputs& in,
                                                 const std::vector<double>& elementValues) {
    // Each call builds a new evaluator and repeats the per-point setup.
    return match_detail::CostEvaluator(in).cost(elementValues);
}

double MatchingCalculator::_smithPathLength(const Complex& zDut, const std::vector<double>& elementValues,
                                            CircuitConfig family, MatchTopology topology, double omega0) {
    return match_detail::smithPath(zDut, elementValues, family, topology, omega0).length;
}

double MatchingCalculator::_seriesLSum(const std::vector<double>& elementValues, CircuitConfig family,
                                       MatchTopology topology) {
    // Layouts are the same as in cost, so this gives the sum that cost multiplies by
    // seriesLWeight.
    if (family == CircuitConfig::transmissionLine || elementValues.empty()) return 0.0;
    const match_detail::Layout l = match_detail::layoutOf(family, topology);
    double sum = 0.0;
    const std::size_t n = std::min(elementValues.size(), l.count);
    for (std::size_t i = 0; i < n; ++i)
        if (l.series[i] && l.inductor[i]) sum += elementValues[i];
    return sum;
}

}  // namespace korvex

/*
 * Closed-form start values for the optimiser of a two-port's match: lumped L-sections and
 * single-stub microstrip lengths that bring a port impedance to 50 ohm at one tune frequency. Port
 * impedances come from Touchstone points through _getInterpolatedPoint and _z2pZiiAtFreqGHz.
 * _enumerateLCMatchesAtTune solves both L-section orientations analytically, and getZ2PLCMatchSeed
 * filters them by family and range and pads the best one into a Pi or T. For stubs, a microstrip
 * model supplies eeff and z0, the series length is found by sampling and bisecting a conductance
 * residual, and each open-stub length follows in closed form. getZ2PSingleStubSeed then picks the
 * shortest pair; every method is static and nothing is kept between calls.
 */
#include "match/z2p_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "match/matching_calculator.h"
#include "rf/microstrip_physics.h"
#include "rf/rf_conversions.h"

namespace korvex {

namespace {

// The closed-form engines use the exact speed of light, like the microstrip models.
constexpr double kLightSpeed = 299792458.0;
constexpr double kTwoPi = 6.283185307179586;

Complex reflection50(const Complex& z) {
    // Reflection against a 50-ohm reference; every path length and stub quality here is measured
    // with it.
    return gammaFromZ(z, Complex(50.0), {1e-15, Complex(1.0)});
}

// Rounds to 0.01 nH or 0.01 pF.
double roundToGrid(double value, bool inductor) {
    // Henries become nH or farads pF, are rounded to two decimals and scaled back: 3.14159e-9 H
    // gives 314.159, which rounds to 314 and returns 3.14e-9 H.
    const double scale = inductor ? 1e9 : 1e12;
    return std::round(value * scale * 100.0) / 100.0 / scale;
}

// Element values of one L-section from its series reactance and shunt susceptance; none when the
// two elements would be of one kind or a value is not a usable positive number.
struct LValues {
    CircuitConfig cfg;
    double series;
    double shunt;
};
std::optional<LValues> lValues(double xs, double b, double omega) {
    // Positive series reactance is an inductor and positive shunt susceptance a capacitor, so only
    // series L with shunt C or series C with shunt L passes; a mixed pair gives none.
    const bool seriesL = xs > 0.0;
    const bool shuntC = b > 0.0;
    if (seriesL != shuntC) return std::nullopt;
    // A zero reactance or susceptance yields an infinite value here, which the finiteness check
    // rejects.
    double series = seriesL ? xs / omega : -1.0 / (omega * xs);
    double shunt = shuntC ? b / omega : -1.0 / (omega * b);
    if (!std::isfinite(series) || !std::isfinite(shunt)) return std::nullopt;
    series = roundToGrid(series, seriesL);
    // The inductor flag is set for a negative susceptance, a shunt L. A value under 0.005 nH or pF
    // rounds to zero and is rejected below.
    shunt = roundToGrid(shunt, !shuntC);
    if (!(series > 0.0) || !(shunt > 0.0)) return std::nullopt;
    return LValues{seriesL ? CircuitConfig::seriesL : CircuitConfig::seriesC, series, shunt};
}

}  // namespace

std::vector<double> Z2PEngine::_buildSetupFreqs(int count, double startGHz, double endGHz) {
    // At least two points, evenly spaced with both ends included: count 5 from 1 to 2 GHz gives 1,
    // 1.25, 1.5, 1.75 and 2, and a count of 0 or 1 gives just the two ends.
    const int n = std::max(count, 2);
    std::vector<double> f(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) f[static_cast<std::size_t>(i)] = i * (endGHz - startGHz) / (n - 1) + startGHz;
    return f;
}

TouchstonePoint Z2PEngine::_getInterpolatedPoint(const std::vector<TouchstonePoint>& points, double freqGHz) {
    if (points.empty()) return TouchstonePoint(freqGHz, SParamList(4));
    // A stored point within 1e-6 GHz is returned as it is, the first such point in input order.
    for (const TouchstonePoint& p : points)
        if (p.freq == freqGHz || std::abs(p.freq - freqGHz) < 1e-6) return p;
    // A sorted copy leaves the caller's order alone; frequencies outside the data clamp to the
    // nearest end point.
    std::vector<TouchstonePoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TouchstonePoint& a, const TouchstonePoint& b) { return a.freq < b.freq; });
    if (freqGHz <= sorted.front().freq) return sorted.front();
    if (freqGHz >= sorted.back().freq) return sorted.back();
    for (std::size_t j = 0; j + 1 < sorted.size(); ++j) {
        const TouchstonePoint& a = sorted[j];
        const TouchstonePoint& b = sorted[j + 1];
        if (a.freq <= freqGHz && freqGHz <= b.freq) {
            // Real and imaginary parts are interpolated separately: at 1.25 GHz between points at
            // 1 and 2 GHz, u = 0.25. The result has as many entries as the lower point.
            const double u = (freqGHz - a.freq) / (b.freq - a.freq);
            SParamList s(a.sParams.size());
            for (std::size_t k = 0; k < a.sParams.size(); ++k) {
                // A neighbour with fewer entries holds its missing ones at the first point's value.
                const Complex hi = k < b.sParams.size() ? b.sParams[k] : a.sParams[k];
                s[k] = Complex(a.sParams[k].re + (hi.re - a.sParams[k].re) * u,
                               a.sParams[k].im + (hi.im - a.sParams[k].im) * u);
            }
            return TouchstonePoint(freqGHz, std::move(s));
        }
    }
    return sorted.front();
}

Complex Z2PEngine::_z2pZiiAtFreqGHz(int portIndex, const std::vector<TouchstonePoint>& points,
                                    double freqGHz) {
    // No data or a negative port gives 50 + j0, as does an index beyond the point's entries below.
    if (points.empty() || portIndex < 0) return {50.0, 0.0};
    const TouchstonePoint p = _getInterpolatedPoint(points, freqGHz);
    // portIndex*3 picks the diagonal of a row-major two-port list: 0 for S11, 3 for S22.
    const auto idx = static_cast<std::size_t>(portIndex) * 3;
    if (p.sParams.empty() || idx >= p.sParams.size()) return {50.0, 0.0};
    return MatchingCalculator::sToZ(p.sParams[idx]);
}

std::vector<LSectionCandidate> Z2PEngine::_enumerateLCMatchesAtTune(const Complex& z, double tuneFreqGHz) {
    std::vector<LSectionCandidate> out;
    const double r = z.re, x = z.im;
    const double omega = kTwoPi * tuneFreqGHz * 1e9;
    // With no resistance to transform, no candidate is returned.
    if (r == 0.0 || std::abs(r) < 1e-12) return out;
    const Complex gl = reflection50(z);

    // Series element at the device, for 0 < r < 50: the series reactance moves z to r + j*xt with
    // xt = ±sqrt(r(50 − r)), where the admittance's real part is exactly 1/50, and a shunt
    // susceptance of xt/(50r) cancels the rest. For r = 25, x = 0 at 1 GHz, xt = ±25: plus gives
    // 3.98 nH series with 3.18 pF shunt (seriesL), minus gives 6.37 pF series with 7.96 nH shunt.
    if (r * 50.0 - r * r > 0.0) {
        for (const double s : {-1.0, 1.0}) {
            const double xt = s * std::sqrt(r * 50.0 - r * r);
            const double xs = xt - x;
            const double b = xt / (r * 50.0);
            const std::optional<LValues> v = lValues(xs, b, omega);
            if (!v) continue;
            const Complex z1(r, xt);
            const Complex y2 = z1.inverse() + Complex(0.0, b);
            // A vanishing admittance is taken as a 1e12-ohm open.
            const Complex z2 = y2.abs() < 1e-12 ? Complex(1e12, 0.0) : y2.inverse();
            const Complex g1 = reflection50(z1), g2 = reflection50(z2);
            // pathLen sums the two steps on the reflection plane, device to z1 to z2;
            // getZ2PLCMatchSeed prefers the shorter.
            out.push_back(
                {v->cfg, (g1 - gl).abs() + (g2 - g1).abs(), MatchTopology::l_sh_port, {v->shunt, v->series}});
        }
    }

    const Complex y = z.inverse();
    const double g = y.re, bl = y.im;
    // Shunt element at the device, for 0 < g < 1/50: the shunt moves the admittance to g + j*bt
    // with bt = ±sqrt(g/50 − g²), whose impedance has a real part of exactly 50, and the series
    // reactance −Im(zt) cancels the rest. Both branches can hold for one load, giving up to four
    // candidates; a negative resistance satisfies neither.
    if (g / 50.0 - g * g > 0.0) {
        for (const double s : {-1.0, 1.0}) {
            const double bt = s * std::sqrt(g / 50.0 - g * g);
            const Complex yt(g, bt);
            if (yt.abs() < 1e-12) continue;
            const Complex zt = yt.inverse();
            const double xs = -zt.im;
            const double bs = bt - bl;
            const std::optional<LValues> v = lValues(xs, bs, omega);
            if (!v) continue;
            const Complex g1 = reflection50(zt), g2 = reflection50(zt + Complex(0.0, xs));
            out.push_back(
                {v->cfg, (g1 - gl).abs() + (g2 - g1).abs(), MatchTopology::l_sh_dut, {v->series, v->shunt}});
        }
    }
    return out;
}

bool Z2PEngine::_lcCandidateInRange(const LSectionCandidate& c, const LCTuningRanges& r) {
    // Values are scaled from henries and farads to nH and pF for the ranges; any family other than
    // seriesL is checked as series C with shunt L.
    if (c.vals.size() < 2) return false;
    const bool shuntFirst = c.topo == MatchTopology::l_sh_port;
    const double series = shuntFirst ? c.vals[1] : c.vals[0];
    const double shunt = shuntFirst ? c.vals[0] : c.vals[1];
    auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    if (c.cfg == CircuitConfig::seriesL)
        return within(series * 1e9, r.minSeL, r.maxSeL) && within(shunt * 1e12, r.minShC, r.maxShC);
    return within(series * 1e12, r.minSeC, r.maxSeC) && within(shunt * 1e9, r.minShL, r.maxShL);
}

std::optional<std::vector<double>> Z2PEngine::getZ2PLCMatchSeed(CircuitConfig config, MatchTopology topology,
                                                                const Complex& z, double tuneFreqGHz,
                                                                const LCTuningRanges& ranges) {
    // Only Pi and T are seeded; candidates of the other family or outside the ranges are dropped
    // next.
    if (topology != MatchTopology::t_type && topology != MatchTopology::pi_type) return std::nullopt;
    std::vector<LSectionCandidate> fits;
    for (LSectionCandidate& c : _enumerateLCMatchesAtTune(z, tuneFreqGHz))
        if (c.cfg == config && _lcCandidateInRange(c, ranges)) fits.push_back(std::move(c));
    if (fits.empty()) return std::nullopt;
    // The shortest reflection path wins; equal lengths fall back to the lower
    // MatchingCalculator::lcPreferenceScore.
    std::stable_sort(fits.begin(), fits.end(), [](const LSectionCandidate& a, const LSectionCandidate& b) {
        if (a.pathLen != b.pathLen) return a.pathLen < b.pathLen;
        return MatchingCalculator::lcPreferenceScore(a.vals, a.cfg, a.topo) <
               MatchingCalculator::lcPreferenceScore(b.vals, b.cfg, b.topo);
    });
    const LSectionCandidate& best = fits.front();
    const bool seriesL = config == CircuitConfig::seriesL;
    // The extra element sits at the bound where it disturbs the L-section least.
    const double extraSeries = seriesL ? ranges.minSeL * 1e-9 : ranges.maxSeC * 1e-12;
    // Series C and shunt L take the upper bound because larger values there mean less reactance or
    // susceptance; series L and shunt C take the lower bound.
    const double extraShunt = seriesL ? ranges.minShC * 1e-12 : ranges.maxShL * 1e-9;
    const double a = best.vals[0], b = best.vals[1];
    const bool shuntAtDut = best.topo == MatchTopology::l_sh_dut;
    // The extra element fills the end the L-section leaves open: from l_sh_dut's [series, shunt] a
    // Pi becomes [extra shunt, series, shunt] and a T becomes [series, shunt, extra series];
    // l_sh_port mirrors this. Values stay in henries and farads.
    if (topology == MatchTopology::pi_type)
        return shuntAtDut ? std::vector<double>{extraShunt, a, b} : std::vector<double>{a, b, extraShunt};
    return shuntAtDut ? std::vector<double>{a, b, extraSeries} : std::vector<double>{extraSeries, a, b};
}

LineParams Z2PEngine::_calcLineParamsAtFreqGHz(double freqGHz, double cond, double er, double h, double t,
                                               double tanD, double w) {
    // A non-positive conductivity falls back to a fixed resistivity.
    const double rho = cond > 0.0 ? 1.0 / cond : 1.724137931034483e-8;
    const MsResult r = MicrostripPhysics::analyze(er, freqGHz * 1e9, h, rho, t, tanD, w, 0.0);
    return {r.alpha, r.eeff, r.z0};
}

double Z2PEngine::_betaFromEeff(double freqGHz, double eeff) {
    // Guided wavelength c/(f*sqrt(eeff)): at 1 GHz with eeff = 4 it is about 0.15 m, so beta is
    // about 41.9 rad/m.
    const double lambdaG = kLightSpeed / (freqGHz * 1e9 * std::sqrt(eeff));
    return 2.0 * std::numbers::pi / lambdaG;
}

Complex Z2PEngine::_zInThroughLosslessLine(const Complex& zL, double beta, double len, double z0) {
    // Lossless-line formula z0(zL + j z0 tan)/(z0 + j zL tan); a vanishing denominator becomes a
    // 1e12-ohm open.
    const double t = std::tan(beta * len);
    const Complex d = Complex(z0) + Complex(0.0, 1.0) * zL * t;
    if (d.abs() < 1e-15) return {1e12, 0.0};
    return Complex(z0) * (zL + Complex(0.0, z0 * t)) / d;
}

std::vector<SingleStubSolution> Z2PEngine::_enumerateSingleStubSolutions(const Complex& zL, double eeff,
                                                                         double freqGHz, double maxSeries,
                                                                         double maxStub, double minSeries,
                                                                         double minStub, double targetG,
                                                                         double z0) {
    std::vector<SingleStubSolution> out;
    const double beta = _betaFromEeff(freqGHz, eeff);
    // A non-positive beta or an empty series range gives no solutions.
    if (!(beta > 0.0) || !(maxSeries > minSeries)) return out;

    // Input conductance minus targetG; a shorted input gives 1e9, so it never reads as a root.
    auto residual = [&](double len) {
        const Complex zin = _zInThroughLosslessLine(zL, beta, len, z0);
        if (zin.abs() < 1e-15) return 1e9;
        return zin.inverse().re - targetG;
    };

    constexpr int kSteps = 720;
    std::vector<double> lens(kSteps + 1), res(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        lens[static_cast<std::size_t>(i)] = minSeries + i * (maxSeries - minSeries) / kSteps;
        res[static_cast<std::size_t>(i)] = residual(lens[static_cast<std::size_t>(i)]);
    }
    struct Bracket {
        double left;
        double right;
    };
    std::vector<Bracket> brackets;
    // 721 evenly spaced series lengths are scanned, and each sign change or exact zero between
    // neighbours becomes a bracket.
    for (std::size_t i = 1; i < lens.size(); ++i) {
        const double a = res[i - 1], b = res[i];
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        if (a == 0.0 || b == 0.0 || (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0))
            brackets.push_back({lens[i - 1], lens[i]});
    }

    // Keeps the half whose ends differ in sign, stopping after 60 halvings or once |residual| <
    // 1e-9.
    auto bisect = [&](double a, double b) {
        double fa = residual(a);
        const double fb = residual(b);
        if (!std::isfinite(fa) || !std::isfinite(fb)) return (a + b) / 2.0;
        for (int i = 0; i < 60; ++i) {
            const double m = (a + b) / 2.0;
            const double fm = residual(m);
            if (!std::isfinite(fm) || std::abs(fm) < 1e-9) return m;
            if ((fa > 0.0) == (fm > 0.0)) {
                a = m;
                fa = fm;
            } else {
                b = m;
            }
        }
        return (a + b) / 2.0;
    };

    std::vector<double> seriesLens;
    if (!brackets.empty()) {
        std::vector<double> roots;
        for (const Bracket& br : brackets) roots.push_back(bisect(br.left, br.right));
        // Sorted roots within 1e-6 m of the previously kept one are dropped.
        std::sort(roots.begin(), roots.end());
        for (double r : roots)
            if (seriesLens.empty() || std::abs(r - seriesLens.back()) > 1e-6) seriesLens.push_back(r);
    } else {
        // No exact solution: the series length that comes closest to the target conductance.
        std::size_t best = 0;
        // NaN samples are skipped; if all are NaN, best stays 0 and minSeries is used.
        bool found = false;
        for (std::size_t i = 0; i < res.size(); ++i) {
            if (std::isnan(res[i])) continue;
            if (!found || std::abs(res[i]) < std::abs(res[best])) {
                best = i;
                found = true;
            }
        }
        seriesLens.push_back(lens[best]);
    }

    constexpr std::size_t kMax = 80;
    for (double ls : seriesLens) {
        if (out.size() >= kMax) break;
        const Complex zin = _zInThroughLosslessLine(zL, beta, ls, z0);
        if (zin.abs() < 1e-15) continue;
        const Complex y = zin.inverse();
        // The open stub's admittance j*tan(beta*l)/z0 cancels the remaining susceptance.
        const double a = std::atan(-y.im * z0);
        // Stub lengths solve beta*lt = a + k*pi; the k range, widened by one on each side, covers
        // [minStub, maxStub], and the check below drops any lt outside it.
        const double kMin = std::floor((beta * minStub - a) / std::numbers::pi) - 1.0;
        const double kMaxIdx = std::ceil((beta * maxStub - a) / std::numbers::pi) + 1.0;
        for (double k = kMin; k <= kMaxIdx && out.size() < kMax; k += 1.0) {
            const double lt = (k * std::numbers::pi + a) / beta;
            if (lt < minStub - 1e-12 || lt > maxStub + 1e-12) continue;
            const Complex ytot(y.re, y.im + std::tan(beta * lt) / z0);
            if (ytot.abs() < 1e-15) continue;
            // Quality is |Γ| of the combined admittance against 50 ohm, capped at 1.
            const double g = reflection50(ytot.inverse()).abs();
            out.push_back({ls, lt, std::min(g, 1.0)});
        }
    }

    // Stable sort by |Γ|, best first; a solution is then skipped when both lengths lie within 1e-6
    // m of the one kept just before it, with at most 80 kept.
    std::stable_sort(out.begin(), out.end(), [](const SingleStubSolution& a, const SingleStubSolution& b) {
        return a.tuneGammaMag < b.tuneGammaMag;
    });
    std::vector<SingleStubSolution> kept;
    for (const SingleStubSolution& s : out) {
        if (kept.size() >= kMax) break;
        if (!kept.empty() && std::abs(s.seriesLen_m - kept.back().seriesLen_m) < 1e-6 &&
            std::abs(s.stubLen_m - kept.back().stubLen_m) < 1e-6)
            continue;
        kept.push_back(s);
    }
    return kept;
}

std::optional<SingleStubSeed> Z2PEngine::getZ2PSingleStubSeed(const Complex& zL, double freqGHz,
                                                              double maxSeries, double maxStub,
                                                              double minSeries, double minStub, double cond,
                                                              double er, double h, double t, double tanD,
                                                              double w) {
    const LineParams p = _calcLineParamsAtFreqGHz(freqGHz, cond, er, h, t, tanD, w);
    std::vector<SingleStubSolution> s = _enumerateSingleStubSolutions(zL, p.eeff, freqGHz, maxSeries, maxStub,
                                                                      minSeries, minStub, 0.02, p.z0);
    if (s.empty()) return std::nullopt;
    // The stable sort on total length keeps the lower |Γ| first among equal totals.
    std::stable_sort(s.begin(), s.end(), [](const SingleStubSolution& a, const SingleStubSolution& b) {
        return a.seriesLen_m + a.stubLen_m < b.seriesLen_m + b.stubLen_m;
    });
    return SingleStubSeed{s.front().seriesLen_m, s.front().stubLen_m};
}

}  // namespace korvex

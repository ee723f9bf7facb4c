/*
 * Designs lumped LC ladder filters from the calculator form and turns each design into circuit
 * blocks. calcFilter reads the texts with fallbacks and takes Butterworth or Chebyshev prototype
 * values g1..gN. It hands them to one of four synthesizers. Low- and high-pass ladders put one
 * element at each position. Band-pass and band-stop ladders put an LC resonator tuned to the
 * centre frequency at each position; adjustLC may move a resonator along its resonance to fit the
 * limits. The first element out of range, or the first value that is not finite, refuses the whole
 * design, and the form's output is left empty.
 */
#include "calc/lc_filter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "calc/calc_fields.h"
#include "rf/number_text.h"

namespace korvex::calc {

namespace {

constexpr double kPi = std::numbers::pi;

// Example: k=1 gives true != false, so series in a T ladder; with pi=true it gives true != true,
// so shunt. k=2 flips both.
bool isSeriesPosition(int k, bool pi) {
    // Position 1 is series in a T ladder and shunt in a Pi ladder; the kinds alternate from there.
    return (k % 2 == 1) != pi;
}

std::string rangeError(const char* label, double value, double lo, double hi) {
    return std::string("Error: ") + label + " " + toFixed(value, 3) + " is out of range (" + limitText(lo) +
           " ~ " + limitText(hi) + ")";
}

std::string notFiniteError(const char* label) {
    return std::string("Error: ") + label + " is not a finite value.";
}

// A low- or high-pass element: refused outside its limits (a limit itself passes) or when it is
// not a finite number, which no comparison with a limit would catch.
std::optional<std::string> checkElement(const char* label, double v, double lo, double hi) {
    // A NaN fails both v < lo and v > hi, so without this test it would pass the range check.
    if (!std::isfinite(v)) return notFiniteError(label);
    // An element is compared in its display unit, so the message reads, for example, "Series L
    // (nH) 3000.000 is out of range" against the nH limits.
    if (v < lo || v > hi) return rangeError(label, v, lo, hi);
    return std::nullopt;
}

struct ResonatorSpec {
    const char* name;  // "BPF Series resonator"
    BlockType first;
    BlockType second;  // the same kind twice for one composite block
    double lMin, lMax, cMin, cMax;
};

// Fits a resonator and appends its blocks; false after setting the refusal.
bool addResonator(SynthOutcome& out, int k, double lNh, double cPf, double omega0, const ResonatorSpec& r) {
    // The test is made before adjustLC, which clamps the values and so could hide a NaN or
    // infinity.
    if (!std::isfinite(lNh) || !std::isfinite(cPf)) {
        out.error = std::string("Error: ") + r.name + " #" + std::to_string(k) + " is not a finite value.";
        return false;
    }
    const auto lc = adjustLC(lNh, cPf, omega0, r.lMin, r.lMax, r.cMin, r.cMax);
    if (!lc) {
        out.error = std::string("Error: ") + r.name + " #" + std::to_string(k) +
                    " cannot be realized within component ranges.";
        return false;
    }
    // The count feeds the "LC adjustments" note of calcFilter's success message.
    if (lc->adjusted) ++out.adjusted;
    // A band-stop resonator is one composite block carrying both L and C. A band-pass resonator is
    // two separate blocks, L first and then C. Values go back to henries and farads here.
    if (r.first == r.second) {
        out.blocks.push_back(makeBlock(r.first, lc->lNh * kNano, lc->cPf * kPico));
    } else {
        out.blocks.push_back(makeBlock(r.first, lc->lNh * kNano));
        out.blocks.push_back(makeBlock(r.second, lc->cPf * kPico));
    }
    return true;
}

SynthOutcome refused(std::string message) {
    return {{}, std::move(message), 0};
}

// One kind of low- or high-pass element: its label, block, display unit and limits.
struct LadderElement {
    const char* label;
    BlockType type;
    double unit;  // 1e-9 for nH, 1e-12 for pF
    double lo, hi;
};

// A ladder of single elements, each checked against the limits of its kind.
SynthOutcome ladder(const std::vector<double>& g, bool pi, const LadderElement& series,
                    const std::function<double(double)>& seriesValue, const LadderElement& shunt,
                    const std::function<double(double)>& shuntValue) {
    // The values are computed in henries and farads, and the block keeps them in those units. Only
    // the check divides them into nH or pF.
    SynthOutcome out;
    for (int k = 1; k <= static_cast<int>(g.size()); ++k) {
        const bool ser = isSeriesPosition(k, pi);
        const LadderElement& e = ser ? series : shunt;
        const double v = ser ? seriesValue(g[k - 1]) : shuntValue(g[k - 1]);
        // The first failing element refuses the whole ladder, and the blocks built before it are
        // dropped.
        if (auto err = checkElement(e.label, v / e.unit, e.lo, e.hi)) return refused(*err);
        out.blocks.push_back(makeBlock(e.type, v));
    }
    return out;
}

}  // namespace

std::vector<double> butterworthG(int n) {
    std::vector<double> g(n);
    // Example for n=3: 2·sin(π/6)=1, 2·sin(π/2)=2, 2·sin(5π/6)=1, giving g = {1, 2, 1}.
    for (int k = 1; k <= n; ++k) g[k - 1] = 2.0 * std::sin((2.0 * k - 1.0) * kPi / (2.0 * n));
    return g;
}

std::vector<double> chebyshevG(int n, double rippleDb) {
    const double x = rippleDb / 17.37;
    const double beta = std::log(std::cosh(x) / std::sinh(x));
    const double gamma = std::sinh(beta / (2.0 * n));
    std::vector<double> a(n), b(n), g(n);
    for (int k = 1; k <= n; ++k) {
        a[k - 1] = std::sin((2.0 * k - 1.0) * kPi / (2.0 * n));
        b[k - 1] = gamma * gamma + std::pow(std::sin(k * kPi / n), 2);
    }
    g[0] = 2.0 * a[0] / gamma;
    // Each g after the first depends on the one before, so a single non-finite or zero value
    // spreads to the rest. calcFilter tests every value afterwards.
    for (int k = 2; k <= n; ++k) g[k - 1] = 4.0 * a[k - 2] * a[k - 1] / (b[k - 2] * g[k - 2]);
    return g;
}

SynthOutcome synthLPF(const std::vector<double>& g, bool pi, double z0, double fcGHz,
                      const ComponentLimits& lim) {
    // Example: a 2.4 GHz cutoff gives w ≈ 1.508e10 rad/s. At 50 ohm, g1=1 then gives a series L of
    // 50/1.508e10 ≈ 3.32 nH, and g2=2 gives a shunt C of 2/(50·1.508e10) ≈ 2.65 pF.
    const double w = 2.0 * kPi * fcGHz * 1e9;
    return ladder(
        g, pi, {"Series L (nH)", BlockType::seriesL, kNano, lim.seriesLMin, lim.seriesLMax},
        [&](double gk) { return gk * z0 / w; },
        {"Shunt C (pF)", BlockType::shuntC, kPico, lim.shuntCMin, lim.shuntCMax},
        [&](double gk) { return gk / (z0 * w); });
}

SynthOutcome synthHPF(const std::vector<double>& g, bool pi, double z0, double fcGHz,
                      const ComponentLimits& lim) {
    const double w = 2.0 * kPi * fcGHz * 1e9;
    return ladder(
        g, pi, {"Series C (pF)", BlockType::seriesC, kPico, lim.seriesCMin, lim.seriesCMax},
        [&](double gk) { return 1.0 / (z0 * w * gk); },
        {"Shunt L (nH)", BlockType::shuntL, kNano, lim.shuntLMin, lim.shuntLMax},
        [&](double gk) { return z0 / (gk * w); });
}

SynthOutcome synthBPF(const std::vector<double>& g, bool pi, double z0, double f0GHz, double bwMHz,
                      const ComponentLimits& lim) {
    const double w0 = 2.0 * kPi * f0GHz * 1e9;
    // This is the fractional bandwidth: 100 MHz at 2.4 GHz gives about 0.0417.
    const double frac = bwMHz * 1e6 / (f0GHz * 1e9);
    const ResonatorSpec series{"BPF Series resonator", BlockType::seriesL, BlockType::seriesC, lim.seriesLMin,
                               lim.seriesLMax,         lim.seriesCMin,     lim.seriesCMax};
    const ResonatorSpec shunt{"BPF Shunt resonator", BlockType::shuntL, BlockType::shuntC, lim.shuntLMin,
                              lim.shuntLMax,         lim.shuntCMin,     lim.shuntCMax};
    SynthOutcome out;
    for (int k = 1; k <= static_cast<int>(g.size()); ++k) {
        const double gk = g[k - 1];
        const bool ser = isSeriesPosition(k, pi);
        // For both the series and the shunt case, the product L·C comes to 1/w0², so each
        // resonator is tuned to f0. The bandwidth only sets how the product splits between L and
        // C.
        const double l = ser ? gk * z0 / (w0 * frac) : z0 * frac / (gk * w0);
        const double c = ser ? frac / (gk * z0 * w0) : gk / (z0 * w0 * frac);
        if (!addResonator(out, k, l / kNano, c / kPico, w0, ser ? series : shunt)) return refused(out.error);
    }
    return out;
}

SynthOutcome synthBSF(const std::vector<double>& g, bool pi, double z0, double f0GHz, double bwMHz,
                      const ComponentLimits& lim) {
    const double w0 = 2.0 * kPi * f0GHz * 1e9;
    const double b = bwMHz * 1e6;
    const ResonatorSpec series{"BSF Series resonator", BlockType::seriesParaLC, BlockType::seriesParaLC,
                               lim.seriesLMin,         lim.seriesLMax,          lim.seriesCMin,
                               lim.seriesCMax};
    const ResonatorSpec shunt{"BSF Shunt resonator", BlockType::shuntSerLC, BlockType::shuntSerLC,
                              lim.shuntLMin,         lim.shuntLMax,         lim.shuntCMin,
                              lim.shuntCMax};
    SynthOutcome out;
    for (int k = 1; k <= static_cast<int>(g.size()); ++k) {
        const double gk = g[k - 1];
        const bool ser = isSeriesPosition(k, pi);
        double l = 0.0, c = 0.0;
        // A series position gets a parallel LC and a shunt position gets a series LC. The
        // bandwidth fixes one value, and the other is chosen so that the pair resonates at f0.
        if (ser) {
            c = 1.0 / (gk * z0 * 2.0 * kPi * b);
            l = 1.0 / (w0 * w0 * c);
        } else {
            l = z0 / (gk * 2.0 * kPi * b);
            c = 1.0 / (w0 * w0 * l);
        }
        if (!addResonator(out, k, l / kNano, c / kPico, w0, ser ? series : shunt)) return refused(out.error);
    }
    return out;
}

std::optional<LC> adjustLC(double lNh, double cPf, double omega0, double lMin, double lMax, double cMin,
                           double cMax) {
    // When both values already fit, they are kept unchanged and the resonator is not counted as
    // adjusted.
    if (lMin <= lNh && lNh <= lMax && cMin <= cPf && cPf <= cMax) return LC{lNh, cPf, false};
    // With L in nH and C in pF, the product is 1e-21 H·F, so p is the L·C product in nH·pF.
    // Example: at 2.4 GHz, p ≈ 1e21/2.274e20 ≈ 4.40.
    const double p = 1e21 / (omega0 * omega0);
    // L must be at least p/cMax for C = p/L to stay at or below cMax, and at most p/cMin for C to
    // stay at or above cMin. A limit of zero or below drops that bound.
    const double lo = std::max(lMin, cMax > 0.0 ? p / cMax : 0.0);
    const double hi = std::min(lMax, cMin > 0.0 ? p / cMin : std::numeric_limits<double>::infinity());
    if (lo > hi + 1e-12) return std::nullopt;
    // Within the 1e-12 slack lo may stand just above hi; the upper limit then wins, so that the
    // inductance never exceeds its maximum.
    const double l = std::min(std::max(lNh, lo), hi);
    return LC{l, p / l, true};
}

int readOrder(const std::string& text) {
    const auto n = readInteger(text);
    // Example: "abc" gives 3, "20" gives 15 and "0" gives 1.
    if (!n) return 3;
    return static_cast<int>(std::clamp<long long>(*n, 1, 15));
}

FilterRun calcFilter(FilterForm& form) {
    // The output is cleared before any check, so every refusal leaves it empty rather than showing
    // the previous design.
    form.output.clear();
    const double z0 = readField(form.z0, 50.0);
    const double fc = readField(form.fc, 2.4);
    const int n = readOrder(form.order);
    const bool pi = form.topology == "Pi-type";
    const bool cheby = form.approximation == "Chebyshev";
    std::vector<double> g;
    if (cheby) {
        const double ripple = readField(form.ripple, 0.5);
        // The negated comparison also refuses NaN, which a plain ripple <= 0 test would let
        // through.
        if (!(ripple > 0.0) || !std::isfinite(ripple)) return {false, "Error: Ripple must be > 0 dB."};
        g = chebyshevG(n, ripple);
    } else {
        g = butterworthG(n);
    }
    if (!std::all_of(g.begin(), g.end(), [](double v) { return std::isfinite(v) && v > 0.0; }))
        return {false, "Error: No finite prototype values for this ripple."};

    SynthOutcome out;
    if (form.type == "HPF")
        out = synthHPF(g, pi, z0, fc, form.limits);
    else if (form.type == "BPF")
        out = synthBPF(g, pi, z0, fc, readField(form.bw, 100.0), form.limits);
    else if (form.type == "BSF")
        out = synthBSF(g, pi, z0, fc, readField(form.bw, 100.0), form.limits);
    else if (form.type == "Notch")
        out = synthBSF(g, pi, z0, fc, fc * 1e3 / 20.0, form.limits);
    else
        out = synthLPF(g, pi, z0, fc, form.limits);
    if (!out.error.empty()) return {false, out.error};
    if (!allValuesFinite(out.blocks)) return {false, "Error: Element values are not finite."};

    form.output = std::move(out.blocks);
    std::string msg = form.approximation + " " + form.topology + " " + form.type +
                      " (N=" + std::to_string(n) + ") synthesized";
    // Example: "Butterworth T-type LPF (N=3) synthesized."
    if (out.adjusted == 0) return {true, msg + "."};
    return {true, msg + " with LC adjustments (" + std::to_string(out.adjusted) + " resonator" +
                      (out.adjusted >= 2 ? "s" : "") + " adjusted). Actual BW may deviate from target."};
}

std::string filterOutputText(const std::vector<CircuitBlock>& blocks) {
    // An empty list is shown as an em dash.
    if (blocks.empty()) return "\u2014";
    std::string text;
    for (const CircuitBlock& b : blocks) {
        if (!text.empty()) text += "\n";
        text += std::string(name(b.type)) + ": " + b.getFormattedValue();
    }
    return text;
}

std::vector<CircuitBlock> freshCopies(const std::vector<CircuitBlock>& blocks) {
    std::vector<CircuitBlock> copies = blocks;
    // Each copy gets a new id in list order, and the passed blocks keep theirs.
    for (CircuitBlock& b : copies) b.id = CircuitBlock::nextId();
    return copies;
}

std::string limitText(double v) {
    return toShortString(v);
}

}  // namespace korvex::calc

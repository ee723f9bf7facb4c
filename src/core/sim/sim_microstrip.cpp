#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "rf/microstrip_physics.h"
#include "sim/circuit_values.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kC = 299792458.0;
constexpr double kMu0 = 1.2566370614359173e-6;

constexpr double sq(double x) {
    return x * x;
}

// x^n for a small whole n by repeated squaring; the line models call it per point and block.
constexpr double ipow(double x, int n) {
    double r = 1.0;
    while (n > 0) {
        if (n & 1) r *= x;
        x *= x;
        n >>= 1;
    }
    return r;
}

// x^a from ln x; several powers of one base share its logarithm. x = 0 gives 0 for a > 0.
double powLn(double lnX, double a) {
    return std::exp(a * lnX);
}
const double kLn3_87 = std::log(3.87);
const double kLn18_365 = std::log(18.365);
const double kLn12_3 = std::log(12.3);
const double kLn0_0514 = std::log(0.0514);

double z01(double x) {
    const double f = 6.0 + (2.0 * kPi - 6.0) * std::exp(-std::pow(30.666 / x, 0.7528));
    return 59.9585 * std::log(f / x + std::sqrt(1.0 + 4.0 / (x * x)));
}

template <class Fn>
void forEachLine(std::vector<CircuitBlock>& input, std::map<int, std::vector<CircuitBlock>>& branches,
                 Fn fn) {
    for (CircuitBlock& b : input)
        if (b.isTLine()) fn(b);
    for (auto& [port, chain] : branches)
        for (CircuitBlock& b : chain)
            if (b.isTLine()) fn(b);
}

// The analysis, also giving the loss tangent at f that the dielectric model yields.
MicrostripAnalysis analyze(double W, double h, double t, double erIn, double f, const MicrostripOptions& o,
                           double& tanDOut) {
    const double fHz = f * 1e9;
    const auto [er, tanD] = applyAdsWidebandDielectricModel(o.dlm, erIn, fHz, o.freqForEpsrTanD,
                                                            o.highFreqForTanD, o.lowFreqForTanD, o.tand);
    tanDOut = tanD;
    const double u = W / h;
    const double th = t > 0.0 ? t / h : 0.0;
    // What depends on the strip alone is kept from the last call: over a sweep only er moves.
    struct Strip {
        double u = 0.0, th = 0.0;
        double du1 = 0.0, z01u1 = 0.0;
        bool valid = false;
    };
    thread_local Strip strip;
    if (!strip.valid || std::bit_cast<std::uint64_t>(strip.u) != std::bit_cast<std::uint64_t>(u) ||
        std::bit_cast<std::uint64_t>(strip.th) != std::bit_cast<std::uint64_t>(th)) {
        const double du1 = MicrostripPhysics::thicknessWidening(u, th);
        strip = {u, th, du1, z01(MicrostripPhysics::thicknessCorrectedRatios(u, th, 1.0, du1).u1), true};
    }
    const auto [u1, ur] = MicrostripPhysics::thicknessCorrectedRatios(u, th, er, strip.du1);
    const double ee0 = MicrostripPhysics::calcEeffStatic(ur, er);
    const double zr = z01(ur);
    const double ee = ee0 * sq(strip.z01u1 / zr);
    const double ud = o.dlm > 0.0 ? ur : u;
    const double fn = 1000.0 * h * fHz / 1e9;

    // Logarithms shared by the fractional powers below (x^a = e^(a ln x)).
    const double lnEr = std::log(er);
    const double lnFn = std::log(fn);
    const double lnUr = std::log(ur);
    const double p1 =
        0.27488 + (0.6315 + 0.525 / ipow(1.0 + 0.0157 * fn, 20)) * ud - 0.065683 * std::exp(-8.7513 * ud);
    const double p2 = 0.33622 * (1.0 - std::exp(-0.03442 * er));
    const double p3 = 0.0363 * std::exp(-4.6 * ud) * (1.0 - std::exp(-powLn(lnFn - kLn3_87, 4.97)));
    const double p4 = 1.0 + 2.751 * (1.0 - std::exp(-ipow(er / 15.916, 8)));
    const double p = p1 * p2 * std::pow((0.1844 + p3 * p4) * fn, 1.5763);
    const double eeff = (er * p + ee) / (1.0 + p);

    const double r1 = 0.03891 * powLn(lnEr, 1.4);
    const double r2 = 0.267 * ipow(ud, 7);
    const double r3 = 4.766 * std::exp(-3.228 * powLn(lnUr, 0.641));
    const double r4 = 0.016 + powLn(kLn0_0514 + lnEr, 4.524);
    const double r5 = ipow(fn / 28.843, 12);
    const double r6 = 22.2 * powLn(lnUr, 1.92);
    const double r7 = 1.206 - 0.3144 * std::exp(-r1) * (1.0 - std::exp(-r2));
    const double r8 =
        1.0 + 1.275 * (1.0 - std::exp(-0.004625 * r3 * powLn(lnEr, 1.674) * powLn(lnFn - kLn18_365, 2.745)));
    const double erm1 = ipow(er - 1.0, 6);
    const double r9 = 5.086 * r4 * r5 / (0.3838 + 0.386 * r4) * std::exp(-r6) / (1.0 + 1.2992 * r5) * erm1 /
                      (1.0 + 10.0 * erm1);
    const double r10 = 0.00044 * powLn(lnEr, 2.136) + 0.0184;
    const double f11 = ipow(fn / 19.47, 6);
    const double r11 = f11 / (1.0 + 0.0962 * f11);
    const double r12 = 1.0 / (1.0 + 0.00245 * ud * ud);
    const double r13 = 0.9408 * std::pow(eeff, r8) - 0.9603;
    const double r14 = (0.9408 - r9) * std::pow(ee, r8) - 0.9603;
    const double r15 = 0.707 * r10 * powLn(lnFn - kLn12_3, 1.097);
    const double r16 = 1.0 + 0.0503 * er * er * r11 * (1.0 - std::exp(-ipow(ud / 15.0, 6)));
    const double r17 = r7 * (1.0 - 1.1241 * (r12 / r16) * std::exp(-0.026 * powLn(lnFn, 1.15656) - r15));
    const double z0 = zr / std::sqrt(ee0) * std::pow(r13 / r14, r17);

    double alphaD = 0.0;
    if (er > 1.0 && eeff > 1.0) {
        const double lambda0 = 2.997925e8 / fHz;
        alphaD = 27.3 * er / (er - 1.0) * (eeff - 1.0) / std::sqrt(eeff) * tanD / lambda0;
    }
    const double rs = std::sqrt(kPi * fHz * kMu0 / o.cond);
    double k = 1.0;
    if (t > 0.0) {
        const double b = u >= 1.0 / (2.0 * kPi) ? h : 2.0 * kPi * W;
        k = 1.0 + (1.0 / ur) * (1.0 + std::log(2.0 * b / t) / kPi);
    }
    double alphaC = 0.0;
    if (u > 1.0) {
        alphaC = k * 6.1e-5 * rs * z0 * eeff / h * (u + 0.667 * ur / (ur + 1.444));
    } else {
        alphaC = k * 1.38 * rs / (h * z0) * (32.0 - ur * ur) / (32.0 + ur * ur);
    }
    return {eeff, alphaD + alphaC, z0};
}

}  // namespace

double SimCircuit::_convertToMeters(double value, const std::string& unit) {
    // Compared by hand: a sweep converts the substrate's sizes at every point of every line.
    if (unit.size() == 2 && unit[0] == 'm' && unit[1] == 'm') return value * 0.001;
    if (unit.size() == 3 && unit[0] == 'm' && unit[1] == 'i' && unit[2] == 'l') return value * 2.54e-5;
    return value;
}

double SimCircuit::_convertFromMeters(const std::string& unit, double value) {
    if (unit == "mm") return value * 1000.0;
    if (unit == "mil") return value / 2.54e-5;
    return value;
}

MicrostripOptions SimCircuit::substrateOptions() const {
    return {cond, tand, dlm, freqForEpsrTanD, lowFreqForTanD, highFreqForTanD};
}

MicrostripAnalysis SimCircuit::_analyzeMicrostrip(double W, double h, double t, double er, double f,
                                                  const MicrostripOptions& options) {
    double tanD = 0.0;
    return analyze(W, h, t, er, f, options, tanD);
}

namespace {

// Attenuation and phase constants (per metre) and impedance of a strip at one frequency.
struct LineRates {
    double alpha = 0.0;
    double beta = 0.0;
    double z0 = 0.0;
};

LineRates lineRates(double w, double hM, double tM, double er, double f, const MicrostripOptions& o,
                    double cond, double roughM) {
    // One dielectric-model evaluation serves the analysis and the loss tangent at f.
    double tandF = 0.0;
    const MicrostripAnalysis ms = analyze(w, hM, tM, er, f, o, tandF);
    const double fHz = f * 1e9;
    const double sigma = cond > 0.0 ? cond : 5.8e7;
    const double omega = 2.0 * kPi * fHz;
    const double skin = std::sqrt(2.0 / (omega * kMu0 * sigma));
    double rs = std::sqrt(kPi * fHz * kMu0 / sigma);
    if (skin > 0.0 && roughM > 0.0) rs *= 1.0 + (2.0 / kPi) * std::atan(1.4 * sq(roughM / skin));
    double wEff = w;
    if (tM > 0.0 && w > 0.0) wEff = w + (tM / kPi) * (1.0 + std::log(4.0 * kPi * w / tM));
    if (wEff <= 1e-12) wEff = w;
    const double beta = (omega / kC) * std::sqrt(ms.eeff);
    const double alpha = tandF * beta / 2.0 + rs / (ms.z0 * wEff);
    return {alpha, beta, ms.z0};
}

// The last few analyses of this thread with everything they were computed from. A sweep reaches
// each physical line at every frequency in turn, and lines of one width on one substrate are the
// rule, so the blocks of a frequency share one analysis. Inputs are compared bit for bit, so a hit
// gives exactly what computing again would.
class LineRatesMemo {
  public:
    static constexpr std::size_t kInputs = 12;
    using Inputs = std::array<std::uint64_t, kInputs>;

    template <class Compute>
    LineRates get(const std::array<double, kInputs>& in, Compute&& compute) {
        const Inputs key = std::bit_cast<Inputs>(in);
        for (const Entry& e : entries_)
            if (e.used && same(e.key, key)) return e.rates;
        Entry& slot = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        slot = {true, key, compute()};
        return slot.rates;
    }

  private:
    // The frequency first: it is what tells the entries of a sweep apart, so a miss costs one
    // comparison instead of a library call over the whole key at every point of every line.
    static bool same(const Inputs& a, const Inputs& b) {
        constexpr std::size_t kFrequency = 4;
        if (a[kFrequency] != b[kFrequency]) return false;
        for (std::size_t i = 0; i < kInputs; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    struct Entry {
        bool used = false;
        Inputs key{};
        LineRates rates;
    };
    std::array<Entry, 4> entries_{};
    std::size_t next_ = 0;
};

}  // namespace

TLineParams SimCircuit::_calcTLineParams(const CircuitBlock& block, double f) const {
    if (!block.isReal) {
        double theta = block.value2;
        if (block.designFreq > 0.0) theta = theta * f / block.designFreq;
        return {Complex(0.0, theta * kPi / 180.0), block.value};
    }
    const double w = block.value;
    const double len = block.value2;
    const double hM = metres(h, hUnit);
    const double tM = metres(t, tUnit);
    if (w <= 0.0 || hM <= 0.0 || len <= 0.0) return {Complex(), 50.0};

    const MicrostripOptions o = substrateOptions();
    const double roughM = metres(rough, roughUnit);
    thread_local LineRatesMemo memo;
    const LineRates r = memo.get({w, hM, tM, er, f, o.cond, o.tand, o.dlm, o.freqForEpsrTanD,
                                  o.lowFreqForTanD, o.highFreqForTanD, roughM},
                                 [&] { return lineRates(w, hM, tM, er, f, o, cond, roughM); });
    return {Complex(r.alpha * len, r.beta * len), r.z0};
}

std::pair<double, double> SimCircuit::synthesize(double z0, double theta, double fHz, int steps,
                                                 const MicrostripOptions& options) const {
    const double hM = metres(h, hUnit);
    const double tM = metres(t, tUnit);
    const double fGHz = fHz / 1e9;
    double lo = 1e-7;
    double hi = 100.0 * hM;
    double w = lo;
    for (int i = 0; i < steps; ++i) {
        w = 0.5 * (lo + hi);
        if (_analyzeMicrostrip(w, hM, tM, er, fGHz, options).z0 > z0) {
            lo = w;
        } else {
            hi = w;
        }
    }
    const double eeff = _analyzeMicrostrip(w, hM, tM, er, fGHz, options).eeff;
    const double length = theta / 360.0 * kC / (fHz * std::sqrt(eeff));
    return {length, w};
}

std::pair<double, double> SimCircuit::_synthesizeMicrostrip(double z0, double electricalLength,
                                                            double f) const {
    double fHz = f * 1e9;
    if (fHz == 0.0) fHz = 1e9;
    return synthesize(z0, electricalLength, fHz, 20, substrateOptions());
}

std::pair<double, double> SimCircuit::_recalcMicrostripDimensions() {
    // A tune frequency that is not a positive number would give an infinite length.
    if (!(tuneFreq > 0.0 && std::isfinite(tuneFreq)))
        return {_convertToMeters(calcL, calcLUnit), _convertToMeters(calcW, calcWUnit)};
    const auto [length, width] = synthesize(calcZ0, calcEL, tuneFreq * 1e9, 20, substrateOptions());
    calcW = _convertFromMeters(calcWUnit, width);
    calcL = _convertFromMeters(calcLUnit, length);
    return {length, width};
}

void SimCircuit::_calculatePhysical() {
    if (!(tuneFreq > 0.0 && std::isfinite(tuneFreq))) return;
    const auto [length, width] = synthesize(calcZ0, calcEL, tuneFreq * 1e9, 50, MicrostripOptions{});
    calcW = _convertFromMeters(calcWUnit, width);
    calcL = _convertFromMeters(calcLUnit, length);
}

void SimCircuit::_updateIdealTLineDesignFreqs(double f) {
    forEachLine(inputBlocks, outputBranches, [f](CircuitBlock& b) {
        if (!b.isReal) b.designFreq = f;
    });
}

void SimCircuit::_updateRealTLineDimensions(double width, double length) {
    forEachLine(inputBlocks, outputBranches, [width, length](CircuitBlock& b) {
        if (b.isReal) {
            b.value = width;
            b.value2 = length;
        }
    });
}

bool SimCircuit::_onTuneFreqChanged(double f) {
    // Ideal lines take the tune frequency as their design frequency, within a part's limits.
    if (!(f > 0.0) || f > kMaxFrequencyGHz) return false;
    const double old = tuneFreq;
    tuneFreq = f;
    _recalcMicrostripDimensions();
    _updateAllCircuitBlocksFreq(old, f);
    _runSimulation();
    return true;
}

void SimCircuit::_updateAllCircuitBlocksFreq(double oldF, double newF) {
    for (CircuitBlock& b : inputBlocks) _smartUpdateBlockFreq(b, oldF, newF);
    for (auto& [port, chain] : outputBranches)
        for (CircuitBlock& b : chain) _smartUpdateBlockFreq(b, oldF, newF);
}

void SimCircuit::_smartUpdateBlockFreq(CircuitBlock& block, double oldF, double newF) const {
    if (!block.isTLine()) return;
    if (!block.isReal) {
        block.designFreq = newF;
        return;
    }
    // A physical line keeps its width and its electrical length: its length follows the guided
    // wavelength. Without a valid old frequency there is no length to keep.
    if (!(oldF > 0.0) || !(newF > 0.0)) return;
    const double hM = metres(h, hUnit);
    const double tM = metres(t, tUnit);
    const MicrostripOptions opts = substrateOptions();
    const double eOld = _analyzeMicrostrip(block.value, hM, tM, er, oldF, opts).eeff;
    if (!(eOld > 0.0)) return;
    const double eNew = _analyzeMicrostrip(block.value, hM, tM, er, newF, opts).eeff;
    if (!(eNew > 0.0)) return;
    const double lambdaOld = kC / (oldF * 1e9 * std::sqrt(eOld));
    const double lambdaNew = kC / (newF * 1e9 * std::sqrt(eNew));
    block.value2 = block.value2 * lambdaNew / lambdaOld;
}

}  // namespace korvex

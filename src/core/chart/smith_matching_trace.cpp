/*
 * Builds the Smith-chart layers that show how a matching circuit moves a device's reflection at
 * one frequency. buildSmithMatchingTrace either redraws reflection paths handed in ready-made or
 * asks a SmithTraceWalker to build them. The walker finds the first s2p block (the device) and
 * reads its input reflection (S11) and output reflection at that frequency, turning each into an
 * impedance against 50 ohms. It then applies the blocks before the device one by one, looking
 * toward the source, and the blocks after it toward the load. Each walk's impedances become
 * reflections again and are joined by circular arcs. The arcs are drawn as dashed series, with
 * dots at the start, at each step and at the end. The walker keeps only a span over the caller's
 * files, so those files must outlive it.
 */
#include "chart/smith_matching_trace.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "rf/microstrip_physics.h"
#include "rf/rf_conversions.h"
#include "sim/point_interpolation.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

constexpr double kPi = std::numbers::pi;
// Reference impedance, in ohms, of every reflection converted or drawn here.
constexpr double kZ0 = 50.0;
// Free-space speed in m/s; divided by sqrt(eeff) it gives a microstrip's phase velocity.
constexpr double kSpeedOfLight = 3e8;
// Input and output path colours when the palette has no entry 0 or no entry 3; paths from index 2
// on always use the grey below.
constexpr std::uint32_t kInputFallback = 0xFF2196F3;
constexpr std::uint32_t kOutputFallback = 0xFFF44336;
constexpr std::uint32_t kLaterPathColor = 0xFF9E9E9E;

// A shorter s gives a shorter substring, which never equals p, so no length check is needed.
bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool isFinite(const Complex& z) {
    return std::isfinite(z.re) && std::isfinite(z.im);
}

bool hasNaN(const Complex& z) {
    return std::isnan(z.re) || std::isnan(z.im);
}

// Angular frequency in rad/s from GHz: 1 GHz gives about 6.283e9.
double omegaOf(double fGhz) {
    return 2.0 * kPi * fGhz * 1e9;
}

// tan θ, with a huge finite stand-in where the tangent itself is not finite.
double safeTan(double theta) {
    const double t = std::tan(theta);
    if (std::isfinite(t)) return t;
    return t == -HUGE_VAL ? -1e10 : 1e10;
}

bool hasPoints(const RFFilePtr& f) {
    return f && !f->s2pData.empty();
}

// The device's output reflection among the values of one point: S22 of a two-port in the stored
// order, S22 of a three-port or more, or S11 for a one-port.
Complex outputValue(const SParamList& v) {
    // In a 3×3 matrix stored row by row, index 4 is the second diagonal entry; any size from 4 to
    // 8 takes index 3.
    if (v.size() >= 9) return v[4];
    if (v.size() >= 4) return v[3];
    return v[0];
}

// Blocks before this index lie toward the source and blocks after it toward the load.
std::optional<std::size_t> firstDeviceIndex(const std::vector<CircuitBlock>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].type == BlockType::s2p) return i;
    return std::nullopt;
}

// An exact zero sum (z = −50 ohm) gives 0, the value of a division by zero elsewhere.
Complex gammaOf(const Complex& z) {
    return gammaFromZ(z, Complex(kZ0), {});
}

std::uint32_t withOpacity(std::uint32_t argb, double opacity) {
    // Only the alpha byte is scaled: 0xFF at 0.8 gives lround(204) = 0xCC, and the colour bytes
    // are kept.
    const auto a = static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFF) * opacity));
    return (a << 24) | (argb & 0x00FFFFFF);
}

std::uint32_t sideColor(std::span<const std::uint32_t> palette, std::size_t pathIndex) {
    // The input path takes palette entry 0 and the output path takes entry 3.
    if (pathIndex == 0) return palette.empty() ? kInputFallback : palette[0];
    if (pathIndex == 1) return palette.size() < 4 ? kOutputFallback : palette[3];
    return kLaterPathColor;
}

SmithSeries pathSeries(std::vector<ChartPoint> points, std::uint32_t color) {
    SmithSeries s;
    s.points = std::move(points);
    s.color = withOpacity(color, 0.8);
    s.width = 2.0;
    s.dash = {2.0, 2.0};
    return s;
}

// A null or too-short visibility list reads as hidden.
bool paramShown(const std::vector<bool>* visible, std::size_t k) {
    return visible && visible->size() > k && (*visible)[k];
}

}  // namespace

// ------------------------------------------------------------------ walker

SmithTraceWalker::SmithTraceWalker(SmithTraceSubstrate substrate, std::span<const RFFilePtr> files)
    : substrate_(substrate), files_(files) {}

RFFilePtr SmithTraceWalker::_getFirstVisibleFile() const {
    for (const auto& f : files_)
        if (f && f->isVisible) return f;
    // With no visible set, the first entry is returned even if it is hidden; the result is null
    // only for an empty span or a null first entry.
    return files_.empty() ? nullptr : files_.front();
}

std::vector<SmithTraceBar> SmithTraceWalker::_buildSmithTraceBars(const std::vector<CircuitBlock>& blocks,
                                                                  bool wantInput, bool wantOutput,
                                                                  double f) const {
    const auto d = firstDeviceIndex(blocks);
    if (!d) return {};
    const CircuitBlock& device = blocks[*d];

    // The device's own data comes first. The first visible set is used only when that data gives
    // no values, and then only inside its sweep.
    std::optional<TouchstonePoint> point;
    if (hasPoints(device.s2pFile)) point = interpolatePoint(device.s2pFile->s2pData, f);
    if (!point || point->sParams.empty()) point = _ptAt(_getFirstVisibleFile(), f);
    if (!point || point->sParams.empty()) return {};

    const Complex zIn = _zFromGamma(point->sParams[0]);
    const Complex zOut = _zFromGamma(outputValue(point->sParams));

    std::vector<SmithTraceBar> bars;
    auto addBar = [&](bool inputSide, const std::vector<Complex>& zList) {
        SmithTraceBar bar;
        bar.inputSide = inputSide;
        // Each step between two spots becomes an arc with 16 points inside it.
        bar.path = _smithTraceArcInterpolate(toSpots(zList), 16);
        // A walk that leaves fewer than two path points adds no bar; components keep only the
        // finite reflections, in walk order.
        if (bar.path.size() < 2) return;
        bar.components = toGammaList(zList);
        bars.push_back(std::move(bar));
    };
    if (wantInput) {
        std::vector<Complex> zList{zIn};
        Complex z = zIn;
        // The loop runs from d−1 down to 0 without unsigned wrap. Ports add no spot, while a
        // bypassed block adds a repeated spot.
        for (std::size_t i = *d; i-- > 0;) {
            if (blocks[i].type == BlockType::port) continue;
            z = _applyBlockLookingTowardSource(z, blocks[i], f);
            zList.push_back(z);
        }
        addBar(true, zList);
    }
    if (wantOutput) {
        std::vector<Complex> zList{zOut};
        Complex z = zOut;
        for (std::size_t i = *d + 1; i < blocks.size(); ++i) {
            if (blocks[i].type == BlockType::port) continue;
            z = _applyBlockTowardLoad(z, blocks[i], f);
            zList.push_back(z);
        }
        addBar(false, zList);
    }
    return bars;
}

Complex SmithTraceWalker::_applyBlockLookingTowardSource(const Complex& z, const CircuitBlock& b,
                                                         double f) const {
    if (b.isBypassed) return z;
    if (b.type == BlockType::seriesLine) return _applySeriesLineTransform(z, b, f);
    if (b.type == BlockType::port || b.type == BlockType::s2p) return z;
    const std::string_view kind = name(b.type);
    if (startsWith(kind, "series")) {
        if (b.isComposite()) return z + compositeSeriesZ(b, f);
        // A measured element replaces the ideal value with its impedance from S21.
        if (auto zr = _getRealZFromS2p(b, f)) return z + *zr;
        const double w = omegaOf(f);
        switch (b.type) {
            case BlockType::seriesL:
                return z + Complex(0.0, w * b.value);
            case BlockType::seriesC:
                // Zero capacitance or zero frequency leaves z unchanged instead of dividing by
                // zero.
                return w * b.value == 0.0 ? z : z + Complex(0.0, -1.0 / (w * b.value));
            case BlockType::seriesR:
                return z + Complex(b.value);
            default:
                return z;
        }
    }
    // A shunt element adds its admittance in parallel.
    if (startsWith(kind, "shunt")) return (z.inverse() + _shuntAdmittance(b, f)).inverse();
    return z;
}

Complex SmithTraceWalker::_applyBlockTowardLoad(const Complex& z, const CircuitBlock& b, double f) const {
    if (b.isBypassed) return z;
    if (b.type == BlockType::seriesLine) {
        // This applies the inverse of _applySeriesLineTransform: z0 (z − j z0 tanθ)/(z0 − j z
        // tanθ) undoes the line's transformation, moving the reference plane the other way.
        const auto line = _seriesLineZ0AndBl(b, f);
        if (!line) return z;
        const auto [theta, z0] = *line;
        const double t = safeTan(theta);
        const Complex den = Complex(z0) - Complex(0.0, 1.0) * z * t;
        if (den.abs() < 1e-12) return Complex(1e-6);
        const Complex next = Complex(z0) * (z - Complex(0.0, z0 * t)) / den;
        return hasNaN(next) ? z : next;
    }
    if (startsWith(name(b.type), "shunt")) {
        // A zero impedance is taken as an admittance of 1e12 S, and a zero total admittance as an
        // open of 1e9 ohm.
        const Complex y = z.abs() < 1e-12 ? Complex(1e12) : Complex(1.0) / z;
        const Complex total = y + _shuntAdmittance(b, f);
        return total.abs() < 1e-12 ? Complex(1e9) : Complex(1.0) / total;
    }
    // Series elements add the same impedance on both sides.
    return _applyBlockLookingTowardSource(z, b, f);
}

// Input impedance of a line (z0, θ) terminated in z: z0 (z + j z0 tanθ)/(z0 + j z tanθ). At 90°,
// tanθ is huge and the result tends to z0²/z: z = 100 and z0 = 50 give 25 ohm.
Complex SmithTraceWalker::_applySeriesLineTransform(const Complex& z, const CircuitBlock& b, double f) const {
    const auto line = _seriesLineZ0AndBl(b, f);
    if (!line) return z;
    const auto [theta, z0] = *line;
    const double t = safeTan(theta);
    const Complex den = Complex(z0) + Complex(0.0, 1.0) * z * t;
    if (den.abs() < 1e-12) return Complex(1e9);
    const Complex next = Complex(z0) * (z + Complex(0.0, z0 * t)) / den;
    return hasNaN(next) ? z : next;
}

Complex SmithTraceWalker::_shuntAdmittance(const CircuitBlock& b, double f) const {
    const double w = omegaOf(f);
    // Used only for blocks marked real that have data; the measured impedance then replaces the
    // ideal element.
    auto realY = [&]() -> std::optional<Complex> {
        if (!b.isReal) return std::nullopt;
        const auto zr = _getRealZFromS2p(b, f);
        if (!zr) return std::nullopt;
        return zr->abs() < 1e-12 ? Complex() : Complex(1.0) / *zr;
    };
    switch (b.type) {
        case BlockType::shuntC:
            if (auto y = realY()) return *y;
            return {0.0, w * b.value};
        case BlockType::shuntL:
            if (auto y = realY()) return *y;
            // An inductor's admittance is 1/(jωL).
            return Complex(0.0, w * b.value).inverse();
        case BlockType::shuntR:
            if (auto y = realY()) return *y;
            // Zero resistance adds no admittance rather than dividing by zero.
            return b.value == 0.0 ? Complex() : Complex(1.0 / b.value);
        case BlockType::shuntSerLC:
        case BlockType::shuntSerLR:
        case BlockType::shuntSerRC:
            return compositeShuntY(b, f);
        case BlockType::shuntStubOpen: {
            const auto line = lineZ0AndTheta(b, f);
            if (!line) return {};
            const auto [z0, theta] = *line;
            // An open stub's admittance is j tanθ / z0.
            const Complex yStub(0.0, safeTan(theta) / z0);
            // Real stubs with a T-junction get a series inductance, then a shunt capacitance, both
            // from _calcTJunctionParasitics.
            if (!(b.isReal && b.hasTJunction)) return yStub;
            const auto [l, c] = _calcTJunctionParasitics(b.value);
            const Complex zs = yStub == Complex() ? Complex(1e12) : Complex(1.0) / yStub;
            const Complex zt = zs + Complex(0.0, w * l);
            const Complex yt = zt.abs() < 1e-12 ? Complex() : Complex(1.0) / zt;
            return yt + Complex(0.0, w * c);
        }
        default:
            return {};
    }
}

// Takes the stub width w in metres and returns henries and farads. With a 1 mm line, w = 0.25 mm,
// h = 0.8 mm and εr = 4: d = 0.5, giving L = 0.4 nH. C is 0.00137·2·1·0.9375/√0.8 ≈ 0.0029 pF,
// which is raised to the 0.005 pF floor.
std::pair<double, double> SmithTraceWalker::_calcTJunctionParasitics(double w) const {
    const double wm = substrate_.lineWidthMm * 0.001;
    // Either width near zero gives a fixed d of 0.5.
    const double d = (wm > 1e-6 && w > 1e-6) ? std::sqrt(w / wm) : 0.5;
    const double h = substrate_.substrateHeightMm;
    double lNh = (1.0 - d) * h;
    if (lNh < 0.05) lNh = 0.05;
    const double wmMm = substrate_.lineWidthMm;
    const double wMm = w * 1000.0;
    const double ratio = wMm / wmMm;
    double cPf = 0.00137 * std::sqrt(substrate_.substrateEr) * wmMm * (1.0 - ratio * ratio) / std::sqrt(h);
    if (cPf < 0.005) cPf = 0.005;
    return {lNh * 1e-9, cPf * 1e-12};
}

// Treats the element as a series impedance between 50-ohm ports: Z = 2·Z0·(1 − S21)/S21 = 100(1 −
// s)/s. s = 0.5 gives 100 ohm, and s = 0 gives an open of 1e12 ohm. A one-port's S11 goes through
// the same formula.
std::optional<Complex> SmithTraceWalker::_getRealZFromS2p(const CircuitBlock& b, double f) {
    if (!b.isReal || !hasPoints(b.s2pFile)) return std::nullopt;
    const TouchstonePoint p = interpolatePoint(b.s2pFile->s2pData, f);
    if (p.sParams.empty()) return std::nullopt;
    const Complex s = p.sParams.size() == 1 ? p.sParams[0] : p.sParams[1];
    if (s.abs() == 0.0) return Complex(1e12);
    return (Complex(1.0) - s) * 100.0 / s;
}

std::optional<std::pair<double, double>> SmithTraceWalker::_seriesLineZ0AndBl(const CircuitBlock& b,
                                                                              double f) const {
    if (b.type != BlockType::seriesLine) return std::nullopt;
    const auto line = lineZ0AndTheta(b, f);
    if (!line) return std::nullopt;
    // The pair is reordered to (θ, z0) for the series-line callers.
    return std::pair{line->second, line->first};
}

std::optional<std::pair<double, double>> SmithTraceWalker::lineZ0AndTheta(const CircuitBlock& b,
                                                                          double f) const {
    // For an ideal line, value is z0 in ohms and value2 is its electrical length in degrees at
    // designFreq (1 GHz when unset), scaled linearly with f. 90° at 2 GHz read at 1 GHz gives π/4.
    if (!b.isReal) {
        const double z0 = b.value;
        if (!(z0 > 0.0)) return std::nullopt;
        const double fd = b.designFreq > 0.0 ? b.designFreq : 1.0;
        return std::pair{z0, b.value2 * kPi / 180.0 * (f / fd)};
    }
    const double h = substrate_.substrateHeightMm * 0.001;
    if (!(h > 0.0) || !(b.value2 > 0.0)) return std::nullopt;
    // For a microstrip, value is passed as the width and value2 is the length in metres. Heights
    // and thickness go from mm to m, and conductivity is inverted into resistivity.
    const MsResult ms =
        MicrostripPhysics::analyze(substrate_.substrateEr, f * 1e9, h, 1.0 / substrate_.conductivity,
                                   substrate_.conductorThicknessMm * 0.001, substrate_.lossTangent, b.value);
    // No line is returned when the analysis gives NaN or a non-positive εeff; callers then leave z
    // unchanged or the stub admittance at zero.
    if (std::isnan(ms.z0) || std::isnan(ms.eeff) || ms.eeff <= 0.0) return std::nullopt;
    const double theta = b.value2 * 2.0 * kPi * f * 1e9 / (kSpeedOfLight / std::sqrt(ms.eeff));
    return std::pair{ms.z0, theta};
}

namespace {

// One element of a two-element block: from its own data set when it is marked real, else ideal.
Complex compositeElementZ(const CircuitBlock& b, bool first, double f) {
    // The first element uses isReal, s2pFile and value; the second uses isReal2, s2pFile2 and
    // value2.
    const bool real = first ? b.isReal : b.isReal2;
    const RFFilePtr& file = first ? b.s2pFile : b.s2pFile2;
    if (real && hasPoints(file)) {
        const TouchstonePoint p = interpolatePoint(file->s2pData, f);
        if (!p.sParams.empty()) {
            const Complex s = p.sParams.size() == 1 ? p.sParams[0] : p.sParams[1];
            // This is the same 100(1 − s)/s series conversion as _getRealZFromS2p.
            return s.abs() == 0.0 ? Complex(1e12) : (Complex(1.0) - s) * 100.0 / s;
        }
    }
    return SimCircuit::_getZForCompositePart(b.type, first, first ? b.value : b.value2, omegaOf(f));
}

}  // namespace

// The simulation engine models both elements of a pair; the trace follows it so that the drawn
// walk ends where the simulated reflection is.
Complex SmithTraceWalker::compositeSeriesZ(const CircuitBlock& b, double f) const {
    const Complex z1 = compositeElementZ(b, true, f);
    const Complex z2 = compositeElementZ(b, false, f);
    const Complex sum = z1 + z2;
    // The two elements combine in parallel as z1·z2/(z1 + z2). A zero sum (parallel resonance)
    // gives an open of 1e12 ohm.
    return sum == Complex() ? Complex(1e12) : z1 * z2 / sum;
}

Complex SmithTraceWalker::compositeShuntY(const CircuitBlock& b, double f) const {
    // The two elements combine in series, with admittance 1/(z1 + z2). A zero sum (series
    // resonance) gives a short of 1e12 S.
    const Complex sum = compositeElementZ(b, true, f) + compositeElementZ(b, false, f);
    return sum == Complex() ? Complex(1e12) : sum.inverse();
}

// ------------------------------------------------------------------ free functions

Complex _zFromGamma(const Complex& gamma) {
    return zFromGamma(gamma, kZ0, {});
}

// Non-finite reflections are dropped, so the result can be shorter than zList.
std::vector<ChartPoint> toSpots(const std::vector<Complex>& zList) {
    std::vector<ChartPoint> out;
    out.reserve(zList.size());
    for (const auto& z : zList) {
        const Complex g = gammaOf(z);
        if (isFinite(g)) out.push_back({g.re, g.im});
    }
    return out;
}

std::vector<Complex> toGammaList(const std::vector<Complex>& zList) {
    std::vector<Complex> out;
    out.reserve(zList.size());
    for (const auto& z : zList) {
        const Complex g = gammaOf(z);
        if (isFinite(g)) out.push_back(g);
    }
    return out;
}

std::optional<std::vector<ChartPoint>> _arcBetweenTwoPoints(ChartPoint p1, ChartPoint p2, int n) {
    const double a = p1.x, b = p1.y, c = p2.x, d = p2.y;
    if (std::fabs(c - a) < 1e-10 && std::fabs(d - b) < 1e-10) return std::vector<ChartPoint>{p1, p2};
    double o = 0.0;
    double r = 0.0;
    if (std::fabs(c - a) >= 1e-10) {
        o = (c * c + d * d - a * a - b * b) / (2.0 * (c - a));
        const double r2 = (a - o) * (a - o) + b * b;
        if (!(r2 > 0.0)) return std::nullopt;
        r = std::sqrt(r2);
    } else {
        // With equal x the centre is (a, 0), which needs |b| = |d| and b not zero.
        if (std::fabs(b * b - d * d) > 1e-10) return std::nullopt;
        r = std::fabs(b);
        if (r < 1e-10) return std::nullopt;
        o = a;
    }
    const double phi1 = std::atan2(b, a - o);
    double delta = std::atan2(d, c - o) - phi1;
    // Wrapping delta into [−π, π] keeps the arc on the shorter side.
    if (delta > kPi) delta -= 2.0 * kPi;
    if (delta < -kPi) delta += 2.0 * kPi;
    std::vector<ChartPoint> out;
    out.reserve(static_cast<std::size_t>(n) + 2);
    out.push_back(p1);
    for (int k = 1; k <= n; ++k) {
        const double phi = phi1 + k * delta / (n + 1);
        out.push_back({o + r * std::cos(phi), r * std::sin(phi)});
    }
    out.push_back(p2);
    return out;
}

std::vector<ChartPoint> _smithTraceArcInterpolate(const std::vector<ChartPoint>& points, int n) {
    // Fewer than two points leave nothing to join.
    if (points.size() < 2) return points;
    std::vector<ChartPoint> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const ChartPoint p = points[i];
        const ChartPoint q = points[i + 1];
        if (auto arc = _arcBetweenTwoPoints(p, q, n)) {
            // The end of one arc is the start of the next: it is taken once.
            out.insert(out.end(), arc->begin() + (i == 0 ? 0 : 1), arc->end());
        } else {
            out.push_back(p);
            // The straight fallback adds p and n−1 evenly spaced points inside the segment, but
            // not q.
            for (int k = 1; k < n; ++k) {
                const double t = static_cast<double>(k) / n;
                out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
    }
    out.push_back(points.back());
    return out;
}

bool _hasNoDut(const std::vector<CircuitBlock>& blocks) {
    return !firstDeviceIndex(blocks).has_value();
}

bool _isZ2PCircuit(const std::vector<CircuitBlock>& blocks) {
    const auto d = firstDeviceIndex(blocks);
    // True only when the device's set carries exactly this name.
    return d && blocks[*d].s2pFile && blocks[*d].s2pFile->name == "Z2P_E";
}

std::optional<TouchstonePoint> _ptAt(const RFFilePtr& set, double f) {
    if (!hasPoints(set)) return std::nullopt;
    const auto& pts = set->s2pData;
    // Never extrapolates: a frequency outside the sweep gives none.
    if (f < pts.front().freq || f > pts.back().freq) return std::nullopt;
    return interpolatePoint(pts, f);
}

double smithTraceFreqGhz(std::span<const double> markersGhz, std::span<const RFFilePtr> files) {
    // The first marker wins. Otherwise the midpoint of the first set's sweep is used (1–3 GHz
    // gives 2), or 1 GHz when that set has no points.
    if (!markersGhz.empty()) return markersGhz.front();
    if (files.empty() || !hasPoints(files.front())) return 1.0;
    const auto& pts = files.front()->s2pData;
    return (pts.front().freq + pts.back().freq) / 2.0;
}

bool usesPrecomputedSmithPaths(const SmithMatchingTraceInput& in) {
    if (!in.smithTraces || in.smithTraces->empty()) return false;
    const auto* blocks = in.circuitBlocks;
    // Ready-made paths are used only when there are some and the circuit is absent, is empty, has
    // no device, or has the set named above as its device.
    return !blocks || blocks->empty() || _isZ2PCircuit(*blocks) || _hasNoDut(*blocks);
}

std::vector<SmithTraceDot> smithTraceDots(const std::vector<Complex>& g) {
    std::vector<SmithTraceDot> dots;
    if (g.empty()) return dots;
    const std::size_t n = g.size();
    // Dots are ordered intermediates, then end, then start. One value yields only a start dot, and
    // two values yield end then start.
    if (n >= 3)
        for (std::size_t i = 1; i + 1 < n; ++i) dots.push_back({g[i], SmithTraceDot::Kind::intermediate});
    if (n >= 2) dots.push_back({g[n - 1], SmithTraceDot::Kind::end});
    dots.push_back({g[0], SmithTraceDot::Kind::start});
    return dots;
}

std::vector<SmithTraceLayer> buildSmithMatchingTrace(const SmithMatchingTraceInput& in) {
    std::vector<SmithTraceLayer> layers;
    // Visibility entries 0 and 3 stand for S11 and S22.
    const bool s11 = paramShown(in.paramVisible, 0);
    const bool s22 = paramShown(in.paramVisible, 3);
    if (usesPrecomputedSmithPaths(in)) {
        const auto& traces = *in.smithTraces;
        for (std::size_t i = 0; i < traces.size(); ++i) {
            if (traces[i].empty()) continue;
            // Path 0 is the input side and path 1 the output side, each hidden with its parameter;
            // paths from index 2 on are always drawn.
            if ((i == 0 && !s11) || (i == 1 && !s22)) continue;
            std::vector<ChartPoint> pts;
            pts.reserve(traces[i].size());
            for (const auto& g : traces[i]) pts.push_back({g.re, g.im});
            // Short paths (2 to 79 points) get 14 arc points per step; longer ones are drawn as
            // given.
            if (pts.size() >= 2 && pts.size() < 80) pts = _smithTraceArcInterpolate(pts, 14);
            SmithTraceLayer layer{pathSeries(std::move(pts), sideColor(in.palette, i)), {}};
            if (in.smithTracePoints && i < in.smithTracePoints->size())
                layer.dots = smithTraceDots((*in.smithTracePoints)[i]);
            layers.push_back(std::move(layer));
        }
        return layers;
    }
    if (!in.circuitBlocks || in.circuitBlocks->empty()) return layers;
    // The walker holds in.files only as a span, and it is used only within this call.
    const SmithTraceWalker walker(in.substrate, in.files);
    for (auto& bar : walker._buildSmithTraceBars(*in.circuitBlocks, s11, s22, in.freqGhz)) {
        SmithTraceLayer layer{pathSeries(std::move(bar.path), sideColor(in.palette, bar.inputSide ? 0 : 1)),
                              smithTraceDots(bar.components)};
        layers.push_back(std::move(layer));
    }
    return layers;
}

}  // namespace korvex

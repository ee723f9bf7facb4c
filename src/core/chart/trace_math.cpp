#include "chart/trace_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "chart/marker_values.h"
#include "rf/number_text.h"
#include "rf/rf_conversions.h"

namespace korvex {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool isVisible(const std::vector<bool>& paramVisible, std::size_t p) {
    return p < paramVisible.size() && paramVisible[p];
}

std::size_t valueCount(std::span<const TouchstonePoint> points) {
    return points.empty() ? 0 : points.front().sParams.size();
}

// Value p of a point, or 0 for a point shorter than the first one.
Complex valueAt(const TouchstonePoint& pt, std::size_t p) {
    return p < pt.sParams.size() ? pt.sParams[p] : Complex{};
}

// Calls f(p, values) for every visible parameter of the points in view, values parallel to the
// points. Group delays come from the full-resolution points so that a long sweep's phase is not
// aliased by thinning.
template <class F>
void forEachVisibleTrace(ChartType type, std::span<const TouchstonePoint> inView,
                         const std::vector<bool>& paramVisible, F&& f) {
    const std::size_t n = valueCount(inView);
    std::vector<double> values;
    for (std::size_t p = 0; p < n; ++p) {
        if (!isVisible(paramVisible, p)) continue;
        if (type == ChartType::groupDelay) {
            values = groupDelaysNs(inView, p);
        } else {
            values.resize(inView.size());
            for (std::size_t i = 0; i < inView.size(); ++i)
                values[i] = plottedValue(type, valueAt(inView[i], p));
        }
        f(p, values);
    }
}

}  // namespace

double magnitudeDb(const Complex& s) {
    const double m = s.abs();
    if (!(m > 0.0)) return -100.0;
    return std::log(m) / std::numbers::ln10 * 20.0;
}

double phaseDeg(const Complex& s) {
    return std::atan2(s.im, s.re) * 180.0 / std::numbers::pi;
}

double shortPhaseStep(double from, double to) {
    double step = to - from;
    if (step > 180.0) step -= 360.0;
    if (step <= -180.0) step += 360.0;
    return step;
}

namespace {

// Whether the short way from phase a to phase b crosses ±180° rather than following b - a.
bool wrapsBetween(double a, double b) {
    return std::isfinite(a) && std::isfinite(b) && shortPhaseStep(a, b) != b - a;
}

}  // namespace

std::vector<ChartPoint> breakPhaseWraps(std::vector<ChartPoint> points) {
    std::size_t wraps = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (wrapsBetween(points[i - 1].y, points[i].y)) ++wraps;
    if (wraps == 0) return points;
    std::vector<ChartPoint> out;
    out.reserve(points.size() + 3 * wraps);
    out.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const ChartPoint a = points[i - 1], b = points[i];
        if (wrapsBetween(a.y, b.y)) {
            const double step = shortPhaseStep(a.y, b.y);
            const double edge = step > 0 ? 180.0 : -180.0;
            const double x = a.x + (b.x - a.x) * ((edge - a.y) / step);
            out.push_back({x, edge});
            out.push_back({x, std::numeric_limits<double>::quiet_NaN()});
            out.push_back({x, -edge});
        }
        out.push_back(b);
    }
    return out;
}

double vswrOf(const Complex& s) {
    const double a = s.abs();
    // NaN stays NaN, so that the trace breaks there rather than passing for a match.
    if (std::isnan(a)) return a;
    const double m = std::min(a, kVswrMaxReflection);
    return (1.0 + m) / (1.0 - m);
}

double reflectionOfVswr(double v) {
    return (v - 1.0) / (v + 1.0);
}

double plottedValue(ChartType type, const Complex& s) {
    switch (type) {
        case ChartType::magnitudeDB:
            return magnitudeDb(s);
        case ChartType::phase:
            return phaseDeg(s);
        case ChartType::vswr:
            return vswrOf(s);
        default:
            return 0.0;
    }
}

std::span<const TouchstonePoint> pointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                              std::vector<TouchstonePoint>& storage) {
    const bool sorted = std::is_sorted(points.begin(), points.end(),
                                       [](const auto& a, const auto& b) { return a.freq < b.freq; });
    return pointsInView(points, view, storage, sorted);
}

std::span<const TouchstonePoint> pointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                              std::vector<TouchstonePoint>& storage, bool sorted) {
    if (sorted) {
        auto first = std::lower_bound(points.begin(), points.end(), view.start,
                                      [](const TouchstonePoint& p, double f) { return p.freq < f; });
        auto last = std::upper_bound(first, points.end(), view.end,
                                     [](double f, const TouchstonePoint& p) { return f < p.freq; });
        if (first >= last) return {};
        return points.subspan(static_cast<std::size_t>(first - points.begin()),
                              static_cast<std::size_t>(last - first));
    }
    storage.clear();
    for (const auto& p : points)
        if (view.start <= p.freq && p.freq <= view.end) storage.push_back(p);
    return storage;
}

std::span<const TouchstonePoint> pointsDrawnInView(std::span<const TouchstonePoint> points, ViewRange view,
                                                   std::vector<TouchstonePoint>& storage, bool sorted) {
    const std::size_t n = points.size();
    if (sorted) {
        const auto below = [](const TouchstonePoint& p, double f) { return p.freq < f; };
        const auto above = [](double f, const TouchstonePoint& p) { return f < p.freq; };
        std::size_t first = static_cast<std::size_t>(
            std::lower_bound(points.begin(), points.end(), view.start, below) - points.begin());
        std::size_t last =
            static_cast<std::size_t>(std::upper_bound(points.begin() + static_cast<std::ptrdiff_t>(first),
                                                      points.end(), view.end, above) -
                                     points.begin());
        // No point beyond one end: the line ends inside the view, or lies wholly beside it.
        if (last == 0 || first == n) return {};
        first -= std::min<std::size_t>(first, 2);
        last = std::min(n, last + 1);
        return points.subspan(first, last - first);
    }
    // Out of order, each point in view and each end of a segment that crosses the view is kept.
    storage.clear();
    const auto crosses = [&](std::size_t i, std::size_t j) {
        const double a = points[i].freq, b = points[j].freq;
        return std::min(a, b) <= view.end && std::max(a, b) >= view.start;
    };
    for (std::size_t i = 0; i < n; ++i)
        if ((i > 0 && crosses(i - 1, i)) || (i + 1 < n && crosses(i, i + 1)) ||
            (view.start <= points[i].freq && points[i].freq <= view.end))
            storage.push_back(points[i]);
    return storage;
}

std::vector<ChartPoint> cutAtViewEnds(std::vector<ChartPoint> trace, ViewRange view) {
    const auto at = [](const ChartPoint& a, const ChartPoint& b, double x) {
        // A gap (a non-finite value) beside the end leaves no segment to cut.
        if (!std::isfinite(a.y) || !std::isfinite(b.y) || !(b.x != a.x)) return std::optional<ChartPoint>{};
        return std::optional<ChartPoint>{ChartPoint{x, a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x))}};
    };
    std::size_t first = 0;
    while (first < trace.size() && trace[first].x < view.start) ++first;
    if (first > 0 && first < trace.size()) {
        const auto cut = at(trace[first - 1], trace[first], view.start);
        if (cut) trace[--first] = *cut;
    }
    trace.erase(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(first));
    std::size_t end = trace.size();
    while (end > 0 && trace[end - 1].x > view.end) --end;
    if (end > 0 && end < trace.size()) {
        const auto cut = at(trace[end - 1], trace[end], view.end);
        if (cut) trace[end++] = *cut;
    }
    trace.resize(end);
    return trace;
}

std::vector<double> groupDelaysNs(std::span<const TouchstonePoint> points, std::size_t param) {
    std::vector<double> out;
    if (points.empty()) return out;
    out.reserve(points.size());
    out.push_back(0.0);
    double prevPhase = valueAt(points[0], param).arg();
    for (std::size_t j = 1; j < points.size(); ++j) {
        const double phase = valueAt(points[j], param).arg();
        double dPhi = phase - prevPhase;
        prevPhase = phase;
        while (dPhi > std::numbers::pi) dPhi -= kTwoPi;
        while (dPhi < -std::numbers::pi) dPhi += kTwoPi;
        const double dOmega = kTwoPi * 1e9 * points[j].freq - kTwoPi * 1e9 * points[j - 1].freq;
        const double delay = dOmega == 0.0 ? 0.0 : -dPhi / dOmega;
        out.push_back(delay * 1e9);
    }
    if (out.size() >= 2) out[0] = out[1];
    return out;
}

std::vector<double> traceValues(std::span<const TouchstonePoint> points, std::size_t param, ChartType type,
                                bool spreadsheet) {
    if (spreadsheet) {
        std::vector<double> v(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) v[i] = valueAt(points[i], param).re;
        return v;
    }
    if (type == ChartType::groupDelay) return groupDelaysNs(points, param);
    std::vector<double> v(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) v[i] = plottedValue(type, valueAt(points[i], param));
    return v;
}

void ValueExtent::add(double v) {
    if (std::isnan(v)) return;
    if (!found) {
        min = max = v;
        found = true;
        return;
    }
    if (v < min) min = v;
    if (v > max) max = v;
}

double groupDelayReach(std::span<const double> delays, double cut) {
    std::size_t finite = 0, beyond = 0;
    for (double d : delays) {
        if (!std::isfinite(d)) continue;
        ++finite;
        if (std::abs(d) > cut) ++beyond;
    }
    // Phase wraps and steps between nearly equal frequencies are a few points of a trace; a trace
    // whose delays mostly lie beyond the cut (a crystal's, of microseconds to seconds) is read whole.
    return 2 * beyond > finite ? std::numeric_limits<double>::infinity() : cut;
}

std::vector<double> viewEndValues(ChartType type, const ViewCut& cut, std::size_t param) {
    std::vector<double> out;
    for (const double f : {cut.view.start, cut.view.end})
        if (const auto v = traceValueAt(cut.points, param, f, type); v && std::isfinite(*v))
            out.push_back(*v);
    return out;
}

void accumulateYExtent(ValueExtent& extent, ChartType type, std::span<const TouchstonePoint> inView,
                       const std::vector<bool>& paramVisible, const ViewCut* cut) {
    const auto add = [&](std::vector<double>& values) {
        const double reach = type == ChartType::groupDelay ? groupDelayReach(values, kDelayScaleCutNs)
                                                           : std::numeric_limits<double>::infinity();
        for (double v : values) {
            if (std::abs(v) > reach) continue;
            extent.add(type == ChartType::table ? 0.0 : v);
        }
    };
    std::vector<double> values;
    if (!inView.empty()) {
        forEachVisibleTrace(type, inView, paramVisible,
                            [&](std::size_t p, const std::vector<double>& inside) {
                                values = inside;
                                if (cut) {
                                    const auto ends = viewEndValues(type, *cut, p);
                                    values.insert(values.end(), ends.begin(), ends.end());
                                }
                                add(values);
                            });
        return;
    }
    // A view between two points holds none of them: the line that crosses it is what is drawn.
    if (!cut || cut->points.empty()) return;
    const std::size_t n = valueCount(cut->points);
    for (std::size_t p = 0; p < n; ++p) {
        if (!isVisible(paramVisible, p)) continue;
        values = viewEndValues(type, *cut, p);
        add(values);
    }
}

double narrowestViewSpan(double middle) {
    // Near zero the rounding step vanishes: GHz, dB, degrees and ns are not told apart below 1e-12.
    return kViewRoundingSteps * std::numeric_limits<double>::epsilon() * std::max(1e-12, std::abs(middle));
}

std::optional<ViewRange> boundedView(ViewRange v) {
    if (!std::isfinite(v.start) || !std::isfinite(v.end) || !(v.start <= v.end)) return std::nullopt;
    const double span = v.end - v.start;
    if (!std::isfinite(span)) return std::nullopt;
    const double middle = v.start / 2 + v.end / 2;
    const double least = narrowestViewSpan(middle);
    // The slack takes the rounding of a view this rule widened itself, whose ends lie a few dozen
    // rounding steps apart and may each lose one, so that it stays as it is.
    if (span >= least * 0.9) return v;
    const ViewRange wide{middle - least / 2, middle + least / 2};
    if (!std::isfinite(wide.start) || !std::isfinite(wide.end)) return std::nullopt;
    return wide;
}

ViewRange autoYRange(const ValueExtent& extent, ChartType type) {
    double lo = extent.found ? extent.min : -1.0;
    double hi = extent.found ? extent.max : 1.0;
    // Values a few dozen rounding steps apart are one value that rounding split: scaled to their
    // spread, a flat trace would fill the chart with the noise of its last bits.
    if (hi - lo <=
        kViewRoundingSteps * std::numeric_limits<double>::epsilon() * std::max(std::abs(lo), std::abs(hi))) {
        lo = hi = lo / 2 + hi / 2;
        hi += 1.0;
        lo -= 1.0;
    }
    if (type == ChartType::vswr && lo > 1.0) lo = 0.95;
    double margin = 0.1 * (hi - lo);
    if (margin == 0.0) margin = 0.1;
    return boundedView({lo - margin, hi + margin}).value_or(ViewRange{-1.0, 1.0});
}

void scanPeak(std::optional<PeakResult>& best, bool findMax, ChartType type,
              std::span<const TouchstonePoint> inView, const std::vector<bool>& paramVisible) {
    const bool hasValue = type == ChartType::magnitudeDB || type == ChartType::phase ||
                          type == ChartType::vswr || type == ChartType::groupDelay;
    forEachVisibleTrace(type, inView, paramVisible, [&](std::size_t, const std::vector<double>& values) {
        const double reach = type == ChartType::groupDelay ? groupDelayReach(values, kDelayPeakCutNs)
                                                           : std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < values.size(); ++i) {
            double v = hasValue ? values[i] : 0.0;
            if (std::abs(v) > reach) continue;
            if (std::isnan(v)) continue;
            if (!best || (findMax ? v > best->value : v < best->value)) best = PeakResult{inView[i].freq, v};
        }
    });
}

Complex interpolatedSParam(std::span<const TouchstonePoint> points, std::size_t k, double f) {
    if (points.empty()) return {};
    if (f <= points.front().freq) return valueAt(points.front(), k);
    if (f >= points.back().freq) return valueAt(points.back(), k);
    // Halving keeps a segment with a.freq < f <= b.freq, which the ends give to begin with: every
    // marker of every trace is read on each frame, and a walk along a long sweep per read held the
    // window for seconds.
    std::size_t lo = 0, hi = points.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (points[mid].freq < f ? lo : hi) = mid;
    }
    const auto& a = points[lo];
    const auto& b = points[hi];
    const double t = (f - a.freq) / (b.freq - a.freq);
    const Complex va = valueAt(a, k), vb = valueAt(b, k);
    return {va.re + (vb.re - va.re) * t, va.im + (vb.im - va.im) * t};
}

double interpolatedGroupDelay(std::span<const TouchstonePoint> points, std::span<const double> delays,
                              double f) {
    const std::size_t n = std::min(points.size(), delays.size());
    if (n == 0) return 0.0;
    if (f <= points.front().freq) return delays.front();
    if (f >= points[n - 1].freq) return delays[n - 1];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double fa = points[i].freq, fb = points[i + 1].freq;
        if (fa <= f && f <= fb) {
            const double t = fb == fa ? 0.0 : (f - fa) / (fb - fa);
            return delays[i] + (delays[i + 1] - delays[i]) * t;
        }
    }
    return delays[n - 1];
}

std::string formatSmithValue(const Complex& g, SmithDataFormat format, double z0) {
    const double deg = std::atan2(g.im, g.re) * 180.0 / std::numbers::pi;
    switch (format) {
        case SmithDataFormat::resistReact50: {
            if (g.re == 1.0 && g.im == 0.0) return "INF";
            const Complex z = zFromGamma(g, z0, {});
            return toFixed(z.re, 2) + (z.im >= 0.0 ? "+j" : "-j") + toFixed(std::abs(z.im), 3);
        }
        case SmithDataFormat::realImage:
            return toFixed(g.re, 3) + (g.im >= 0.0 ? "+" : "") + toFixed(g.im, 3) + "j";
        case SmithDataFormat::magPhase:
            return toFixed(g.abs(), 3) + " < " + toFixed(deg, 2) + "\u00B0";
        case SmithDataFormat::logPhase:
            return toFixed(magnitudeDb(g), 2) + " dB < " + toFixed(deg, 2) + "\u00B0";
    }
    return {};
}

DataExtent dataExtentOf(const std::vector<RFFilePtr>& files) {
    DataExtent e;
    for (const auto& f : files) {
        if (!f || f->s2pData.empty()) continue;
        const double first = f->s2pData.front().freq;
        const double last = f->s2pData.back().freq;
        if (!e.anyPoints) {
            e.lo = first;
            e.hi = last;
            e.anyPoints = true;
        } else {
            e.lo = std::min(e.lo, first);
            e.hi = std::max(e.hi, last);
        }
        e.maxValues = std::max(e.maxValues, f->s2pData.front().sParams.size());
    }
    if (e.anyPoints && e.hi <= e.lo) e.hi = e.lo + 0.1;
    return e;
}

bool viewFollowsData(ViewRange view, double lo, double hi, bool locked, bool forceFullRange) {
    const bool initial = view.start == 0.0 && view.end == 1.0;
    if (locked && !initial) return false;
    if (forceFullRange) return true;
    if (view.start < lo || view.end > hi) return true;
    // A view inside the data that is narrower than them by more than rounding is one the user
    // narrowed: it stays, however narrow the data (a crystal measured over 10 Hz).
    const bool narrower = view.span() < (hi - lo) - narrowestViewSpan(lo / 2 + hi / 2);
    return !narrower;
}

}  // namespace korvex

#include "chart/trace_decimation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvex {

namespace {

// Collects the indices a group keeps and writes them out in their order, each once.
template <std::size_t N>
void emitInOrder(std::array<std::size_t, N> picks, std::size_t none, auto&& emit) {
    std::sort(picks.begin(), picks.end());
    std::size_t last = none;
    for (std::size_t i : picks) {
        if (i == none || i == last) continue;
        emit(i);
        last = i;
    }
}

// The column rule over n points. `keyOf(i)` orders the values within a column (it may be any
// increasing function of the plotted value, which spares computing that value for every point);
// `valueOf(i)` is the plotted value, asked only for the points kept. A non-finite key marks a gap.
template <class KeyOf, class ValueOf>
std::vector<ChartPoint> columnsBy(std::span<const TouchstonePoint> points, std::size_t n, ViewRange xView,
                                  int columns, KeyOf keyOf, ValueOf valueOf) {
    std::vector<ChartPoint> out;
    const long cols = std::max(1, columns);
    if (n <= static_cast<std::size_t>(4 * cols)) {
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.push_back({points[i].freq, valueOf(i)});
        return out;
    }
    out.reserve(static_cast<std::size_t>(4 * cols) + 8);
    const double span = xView.span();
    const double scale = span > 0 && std::isfinite(span) ? static_cast<double>(cols) / span : 0.0;
    auto columnOf = [&](double f) -> long {
        const double c = (f - xView.start) * scale;
        if (!(c > 0)) return 0;  // also NaN
        return c >= static_cast<double>(cols) ? cols - 1 : static_cast<long>(c);
    };

    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t first = none, lo = none, hi = none, last = none;
    double loKey = 0.0, hiKey = 0.0;
    long column = -1;
    auto flush = [&] {
        if (first == none) return;
        emitInOrder<4>({first, lo, hi, last}, none, [&](std::size_t i) {
            out.push_back({points[i].freq, valueOf(i)});
        });
        first = lo = hi = last = none;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double k = keyOf(i);
        if (!std::isfinite(k)) {
            // A gap: the column so far is written out, then the break itself.
            flush();
            out.push_back({points[i].freq, valueOf(i)});
            column = -1;
            continue;
        }
        const long c = columnOf(points[i].freq);
        if (c != column) {
            flush();
            column = c;
        }
        if (first == none) {
            first = lo = hi = i;
            loKey = hiKey = k;
        } else if (k < loKey) {
            lo = i;
            loKey = k;
        } else if (k > hiKey) {
            hi = i;
            hiKey = k;
        }
        last = i;
    }
    flush();
    return out;
}

Complex valueAt(const TouchstonePoint& pt, std::size_t p) {
    return p < pt.sParams.size() ? pt.sParams[p] : Complex{};
}

}  // namespace

std::vector<ChartPoint> decimateToColumns(std::span<const TouchstonePoint> points, std::span<const double> y,
                                          ViewRange xView, int columns) {
    const std::size_t n = std::min(points.size(), y.size());
    auto value = [&](std::size_t i) { return y[i]; };
    return columnsBy(points, n, xView, columns, value, value);
}

std::vector<ChartPoint> decimateTrace(std::span<const TouchstonePoint> points, std::size_t param,
                                      ChartType type, bool spreadsheet, ViewRange xView, int columns) {
    const bool byMagnitude = !spreadsheet && (type == ChartType::magnitudeDB || type == ChartType::vswr);
    if (!byMagnitude) {
        const auto y = traceValues(points, param, type, spreadsheet);
        return decimateToColumns(points, y, xView, columns);
    }
    // dB and VSWR both grow with |s|: the squared magnitude orders a column as well, and the
    // logarithm or quotient is taken only for the points kept.
    const bool db = type == ChartType::magnitudeDB;
    constexpr double kFloorKey = 1e-10;
    auto key = [&](std::size_t i) {
        const Complex s = valueAt(points[i], param);
        const double m2 = s.re * s.re + s.im * s.im;
        // No signal (zero or NaN) reads as the dB floor of -100 dB, which is |s|^2 = 1e-10; in
        // VSWR a NaN is a gap.
        if (db && !(m2 > 0.0)) return kFloorKey;
        return m2;
    };
    auto value = [&](std::size_t i) { return plottedValue(type, valueAt(points[i], param)); };
    return columnsBy(points, points.size(), xView, columns, key, value);
}

std::vector<ChartPoint> decimateScreenPath(std::span<const ChartPoint> points, const SmithViewport& vp,
                                           std::size_t budget) {
    std::vector<ChartPoint> runs;
    runs.reserve(std::min<std::size_t>(points.size(), 2 * budget + 16));
    const double sx = vp.xView.span() != 0 ? vp.width / vp.xView.span() : 0.0;
    const double sy = vp.yView.span() != 0 ? vp.height / vp.yView.span() : 0.0;
    // Pixel cells far outside the chart would overflow an integer; they are only compared.
    auto cellOf = [&](const ChartPoint& g) {
        return std::pair{std::floor((g.x - vp.xView.start) * sx), std::floor((vp.yView.end - g.y) * sy)};
    };
    bool open = false;
    std::pair<double, double> cell{};
    std::size_t runLast = 0;
    bool runHasTail = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ChartPoint& g = points[i];
        if (!std::isfinite(g.x) || !std::isfinite(g.y)) {
            if (open && runHasTail) runs.push_back(points[runLast]);
            runs.push_back(g);
            open = false;
            continue;
        }
        const auto c = cellOf(g);
        if (open && c == cell) {
            runLast = i;
            runHasTail = true;
            continue;
        }
        if (open && runHasTail) runs.push_back(points[runLast]);
        runs.push_back(g);
        open = true;
        cell = c;
        runHasTail = false;
    }
    if (open && runHasTail) runs.push_back(points[runLast]);
    if (budget < 8) budget = 8;
    if (runs.size() <= budget) return runs;

    // Groups of consecutive points, six kept per group at most.
    const std::size_t groups = budget / 6;
    const std::size_t step = (runs.size() + groups - 1) / groups;
    std::vector<ChartPoint> out;
    out.reserve(6 * (runs.size() / step + 1) + 8);
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    for (std::size_t s = 0; s < runs.size(); s += step) {
        const std::size_t e = std::min(runs.size(), s + step);
        std::array<std::size_t, 6> picks{none, none, none, none, none, none};
        auto flush = [&](std::size_t end) {
            if (picks[0] != none) {
                picks[5] = end - 1;
                emitInOrder<6>(picks, none, [&](std::size_t i) { out.push_back(runs[i]); });
            }
            picks.fill(none);
        };
        for (std::size_t i = s; i < e; ++i) {
            const ChartPoint& g = runs[i];
            if (!std::isfinite(g.x) || !std::isfinite(g.y)) {
                flush(i);
                out.push_back(g);
                continue;
            }
            if (picks[0] == none) {
                picks = {i, i, i, i, i, none};
                continue;
            }
            if (g.x < runs[picks[1]].x) picks[1] = i;
            if (g.x > runs[picks[2]].x) picks[2] = i;
            if (g.y < runs[picks[3]].y) picks[3] = i;
            if (g.y > runs[picks[4]].y) picks[4] = i;
        }
        flush(e);
    }
    return out;
}

}  // namespace korvex

#include "chart/trace_decimation.h"

#include "chart/trace_summary.h"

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

// Gathers the points of one column and writes out its first, lowest, highest and last point, in
// their order. `valueOf(i)` is the plotted value, asked only for the points written.
template <class ValueOf>
class ColumnWriter {
  public:
    ColumnWriter(std::span<const TouchstonePoint> points, std::vector<ChartPoint>& out, ValueOf valueOf)
        : points_(points), out_(out), valueOf_(valueOf) {}

    // Point i with a finite key.
    void add(std::size_t i, double k) {
        if (first_ == kNone) {
            first_ = lo_ = hi_ = i;
            loKey_ = hiKey_ = k;
        } else if (k < loKey_) {
            lo_ = i;
            loKey_ = k;
        } else if (k > hiKey_) {
            hi_ = i;
            hiKey_ = k;
        }
        last_ = i;
    }
    // A gap: the column so far is written out, then the break itself.
    void gap(std::size_t i) {
        flush();
        write(i);
    }
    void flush() {
        if (first_ == kNone) return;
        emitInOrder<4>({first_, lo_, hi_, last_}, kNone, [&](std::size_t i) { write(i); });
        first_ = lo_ = hi_ = last_ = kNone;
    }
    void write(std::size_t i) { out_.push_back({points_[i].freq, valueOf_(i)}); }

    // The points [a, b) of one column, one by one.
    template <class KeyOf>
    void scan(std::size_t a, std::size_t b, KeyOf& keyOf) {
        for (std::size_t i = a; i < b; ++i) {
            const double k = keyOf(i);
            if (std::isfinite(k))
                add(i, k);
            else
                gap(i);
        }
        flush();
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  private:
    std::span<const TouchstonePoint> points_;
    std::vector<ChartPoint>& out_;
    ValueOf valueOf_;
    std::size_t first_ = kNone, lo_ = kNone, hi_ = kNone, last_ = kNone;
    double loKey_ = 0.0, hiKey_ = 0.0;
};

// Which of `columns` equal columns over `xView` a frequency falls in; outside the view, the end
// columns.
struct ColumnGrid {
    ColumnGrid(ViewRange xView, int columns) : start(xView.start), cols(std::max(1, columns)) {
        const double span = xView.span();
        scale = span > 0 && std::isfinite(span) ? static_cast<double>(cols) / span : 0.0;
    }
    long operator()(double f) const {
        const double c = (f - start) * scale;
        if (!(c > 0)) return 0;  // also NaN
        return c >= static_cast<double>(cols) ? cols - 1 : static_cast<long>(c);
    }
    double start;
    long cols;
    double scale = 0.0;
};

// The column rule over n points. `keyOf(i)` orders the values within a column (it may be any
// increasing function of the plotted value, which spares computing that value for every point);
// `valueOf(i)` is the plotted value, asked only for the points kept. A non-finite key marks a gap.
template <class KeyOf, class ValueOf>
std::vector<ChartPoint> columnsBy(std::span<const TouchstonePoint> points, std::size_t n, ViewRange xView,
                                  int columns, KeyOf keyOf, ValueOf valueOf) {
    std::vector<ChartPoint> out;
    const ColumnGrid columnOf(xView, columns);
    ColumnWriter<ValueOf> writer(points, out, valueOf);
    if (n <= static_cast<std::size_t>(4 * columnOf.cols)) {
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) writer.write(i);
        return out;
    }
    out.reserve(static_cast<std::size_t>(4 * columnOf.cols) + 8);
    long column = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const double k = keyOf(i);
        if (!std::isfinite(k)) {
            writer.gap(i);
            column = -1;
            continue;
        }
        const long c = columnOf(points[i].freq);
        if (c != column) {
            writer.flush();
            column = c;
        }
        writer.add(i, k);
    }
    writer.flush();
    return out;
}

Complex paramValue(const TouchstonePoint& pt, std::size_t p) {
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
    const auto key = columnKeyFor(type, spreadsheet);
    if (!key) {
        const auto y = traceValues(points, param, type, spreadsheet);
        return decimateToColumns(points, y, xView, columns);
    }
    // The key orders a column as the plotted value does, and the logarithm or quotient is taken only
    // for the points kept.
    auto keyOf = [&](std::size_t i) { return columnKeyOf(*key, paramValue(points[i], param)); };
    auto value = [&](std::size_t i) {
        const Complex s = paramValue(points[i], param);
        return spreadsheet ? s.re : plottedValue(type, s);
    };
    return columnsBy(points, points.size(), xView, columns, keyOf, value);
}

namespace {

// The column rule over the `count` points of `points` from `offset` on, a sorted sweep, with the
// lowest and highest key of each column read from `summary`, built over all of `points` on the same
// keys as `keyOf`. A column that starts at `scanned` is read point by point.
template <class KeyOf, class ValueOf>
std::vector<ChartPoint> columnsBySummary(std::span<const TouchstonePoint> points, std::size_t offset,
                                         std::size_t count, const TraceSummary& summary,
                                         const ColumnGrid& columnOf, KeyOf keyOf, ValueOf valueOf,
                                         std::size_t scanned) {
    std::vector<ChartPoint> out;
    out.reserve(static_cast<std::size_t>(4 * columnOf.cols) + 8);
    ColumnWriter writer(points, out, valueOf);
    constexpr std::size_t kNone = decltype(writer)::kNone;
    auto columnAt = [&](std::size_t i) { return columnOf(points[i].freq); };
    const std::size_t end = offset + count;
    const double lastFreq = points[end - 1].freq;
    std::size_t i = offset;
    while (i < end) {
        // The column's end. The sweep is sorted, so the column numbers never fall: a guess from the
        // frequencies (exact on an evenly spaced sweep), then a gallop from the guess and halving.
        const long c = columnAt(i);
        std::size_t lo = i, hi = end;
        if (columnAt(end - 1) > c) {
            const double edge = columnOf.start + static_cast<double>(c + 1) / columnOf.scale;
            const double span = lastFreq - points[i].freq;
            const double at =
                span > 0 ? (edge - points[i].freq) / span * static_cast<double>(end - 1 - i) : 1.0;
            const std::size_t guess =
                i + std::clamp<std::size_t>(static_cast<std::size_t>(std::max(at, 0.0)), 1, end - 1 - i);
            std::size_t step = 1;
            if (columnAt(guess) <= c) {
                lo = guess;
                for (hi = lo + step; hi < end && columnAt(hi) <= c; hi = lo + step) lo = hi, step *= 2;
                hi = std::min(hi, end);
            } else {
                hi = guess;
                for (std::size_t t = hi - std::min(step, hi - i); t > i && columnAt(t) > c;
                     t = hi - std::min(step, hi - i))
                    hi = t, step *= 2;
                lo = std::max(i, hi - std::min(step, hi - i));
            }
        } else {
            lo = end - 1;
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (columnAt(mid) <= c ? lo : hi) = mid;
        }
        const std::size_t j = hi;
        const auto ex =
            j - i > 32 && i != scanned ? summary.extremes(i, j) : TraceSummary::Extremes{0, 0, true};
        if (ex.gap || ex.lo == TraceSummary::kNone) {
            writer.scan(i, j, keyOf);
        } else {
            emitInOrder<4>({i, ex.lo, ex.hi, j - 1}, kNone, [&](std::size_t k) { writer.write(k); });
        }
        i = j;
    }
    return out;
}

}  // namespace

std::vector<ChartPoint> decimateTrace(std::span<const TouchstonePoint> points, std::size_t offset,
                                      std::size_t count, const TraceSummary& summary, ChartType type,
                                      bool spreadsheet, ViewRange xView, int columns) {
    const auto inView = points.subspan(offset, count);
    const ColumnGrid columnOf(xView, columns);
    if (count <= kSummaryPointsPerColumn * static_cast<std::size_t>(columnOf.cols))
        return decimateTrace(inView, summary.param(), type, spreadsheet, xView, columns);

    auto keyOf = [&](std::size_t i) { return summary.keyAt(i); };
    auto value = [&](std::size_t i) {
        const Complex s = paramValue(points[i], summary.param());
        return spreadsheet ? s.re : plottedValue(type, s);
    };
    return columnsBySummary(points, offset, count, summary, columnOf, keyOf, value, TraceSummary::kNone);
}

std::vector<ChartPoint> decimateDelays(std::span<const TouchstonePoint> points, std::size_t offset,
                                       std::size_t count, const DelaySummary& delays, ViewRange xView,
                                       int columns) {
    const ColumnGrid columnOf(xView, columns);
    if (count < 2 || count <= kSummaryPointsPerColumn * static_cast<std::size_t>(columnOf.cols))
        return decimateToColumns(points.subspan(offset, count), delays.delaysOf(offset, offset + count),
                                 xView, columns);
    // The stretch's first point repeats its second's delay, unlike the whole sweep's: its column is
    // read point by point.
    const std::vector<double>& d = delays.delays();
    auto value = [&](std::size_t i) { return d[i == offset ? offset + 1 : i]; };
    return columnsBySummary(points, offset, count, delays.summary(), columnOf, value, value, offset);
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

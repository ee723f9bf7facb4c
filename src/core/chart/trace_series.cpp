#include "chart/trace_series.h"

#include "chart/trace_decimation.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace korvex {

namespace {

bool isDrift(const RFFile& f) {
    return f.name.rfind("Drift", 0) == 0;
}

bool isSortedSweep(std::span<const TouchstonePoint> points) {
    return std::is_sorted(points.begin(), points.end(),
                          [](const auto& a, const auto& b) { return a.freq < b.freq; });
}

// A Smith trace's reflection coefficients of value `param`, cut where the view's end frequencies
// fall between two points, on the straight line between them that the markers read.
std::vector<ChartPoint> smithPathInView(std::span<const TouchstonePoint> points, std::size_t param,
                                        ViewRange view) {
    const auto gamma = [param](const TouchstonePoint& pt) {
        const Complex v = param < pt.sParams.size() ? pt.sParams[param] : Complex{};
        return ChartPoint{v.re, v.im};
    };
    const auto between = [&](std::size_t i, double f) {
        const ChartPoint a = gamma(points[i]), b = gamma(points[i + 1]);
        const double fa = points[i].freq, fb = points[i + 1].freq;
        const double t = fb != fa ? (f - fa) / (fb - fa) : 0.0;
        return ChartPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const std::size_t n = points.size();
    std::size_t first = 0, end = n;
    while (first < n && points[first].freq < view.start) ++first;
    while (end > first && points[end - 1].freq > view.end) --end;
    std::vector<ChartPoint> out;
    out.reserve(end - first + 2);
    if (first > 0 && first < n) out.push_back(between(first - 1, view.start));
    for (std::size_t i = first; i < end; ++i) out.push_back(gamma(points[i]));
    if (end > 0 && end < n) out.push_back(between(end - 1, view.end));
    return out;
}

}  // namespace

std::vector<TraceSeries> buildTraceSeries(const TraceSeriesInput& in) {
    std::vector<TraceSeries> out;
    if (!in.files || !in.paramVisible) return out;
    const auto& files = *in.files;
    const auto& visible = *in.paramVisible;
    auto paletteAt = [&](std::size_t i) {
        return in.palette.empty() ? 0u : in.palette[i % in.palette.size()];
    };

    std::vector<std::size_t> order, others;
    for (std::size_t d = 0; d < files.size(); ++d) (isDrift(*files[d]) ? order : others).push_back(d);
    order.insert(order.end(), others.begin(), others.end());

    // What each trace is reduced from, gathered here in order; the reductions, each reading only
    // its own data and writing only its own trace, run afterwards, at once where `runAll` allows.
    struct Reduction {
        std::span<const TouchstonePoint> all, inView;
        std::size_t param = 0;
        bool smith = false, spreadsheet = false;
        std::optional<ColumnKey> summaryKey;  // the reduction reads a summary of `all` by this key
        bool delaysOfAll = false;             // group delays read from those of `all`, computed once
    };
    std::vector<Reduction> reductions;
    std::deque<std::vector<TouchstonePoint>> storages;  // per set: a copy of its points in view
    for (std::size_t d : order) {
        const RFFile& f = *files[d];
        if (!f.isVisible) continue;
        // The full-resolution points in view and just beyond its ends: group delay is taken between
        // neighbouring samples of the data, and only the drawn line is thinned and cut afterwards.
        const std::span<const TouchstonePoint> all = in.pointsOf(f);
        auto& storage = storages.emplace_back();
        auto inView = in.summaries ? in.summaries->pointsDrawnInView(all, in.freqView, storage)
                                   : pointsDrawnInView(all, in.freqView, storage, isSortedSweep(all));
        if (inView.empty()) continue;
        const std::size_t n = inView.front().sParams.size();
        if (in.ensureVisible) in.ensureVisible(n);
        const bool oneParam = std::count(visible.begin(), visible.end(), true) == 1;
        const bool drift = isDrift(f);
        const bool smith = in.type == ChartType::smithChart && !f.isSpreadsheet;

        const std::vector<bool> shown =
            in.visibleFor ? in.visibleFor(n)
                          : std::vector<bool>(visible.begin(), visible.begin() + std::min(n, visible.size()));
        for (std::size_t j = 0; j < n && j < shown.size(); ++j) {
            if (!shown[j]) continue;
            Reduction r{all, inView, j, smith, f.isSpreadsheet, std::nullopt};
            if (!smith) {
                // A long cut of a sorted sweep is read through the summary of the whole sweep.
                const auto key = columnKeyFor(in.type, f.isSpreadsheet);
                const bool cut = storage.empty() || inView.data() != storage.data();
                const bool worth = inView.size() > kSummaryPointsPerColumn *
                                                       static_cast<std::size_t>(std::max(1, in.columns));
                if (in.summaries && key && cut && worth) r.summaryKey = key;
                r.delaysOfAll = in.summaries && cut && in.type == ChartType::groupDelay && !f.isSpreadsheet;
            }
            reductions.push_back(r);
            TraceSeries s;
            if (drift)
                s.argb = 0xFF9E9E9E;
            else if (f.lineColor)
                s.argb = *f.lineColor;
            else
                s.argb = paletteAt(oneParam || in.monoColors ? d : in.chipOf ? in.chipOf(n, j) : j);
            s.opacity = drift ? 0.4 : 1.0;
            s.width = drift ? 2.5 : 1.5;
            if (!drift && !in.monoColors) {
                if (f.dashPattern)
                    s.dash.assign(f.dashPattern->begin(), f.dashPattern->end());
                else if (!oneParam && d != 0)
                    s.dash = {4, 4};
            }
            s.curved = smith;
            out.push_back(std::move(s));
        }
    }
    const int columns = std::max(1, in.columns);
    auto reduce = [&](std::size_t i) {
        const Reduction& r = reductions[i];
        auto& points = out[i].points;
        if (r.smith) {
            points = decimateScreenPath(smithPathInView(r.inView, r.param, in.freqView), in.smithGrid,
                                        in.smithBudget);
            return;
        }
        // A delay is the phase step between two points: one point in view has none to draw.
        if (in.type == ChartType::groupDelay && !r.spreadsheet && r.inView.size() < 2) return;
        const TraceSummary* summary =
            r.summaryKey ? in.summaries->summary(r.all, r.param, *r.summaryKey) : nullptr;
        const DelaySummary* delays = r.delaysOfAll ? in.summaries->delays(r.all, r.param) : nullptr;
        if (delays) {
            points = decimateDelays(r.all, static_cast<std::size_t>(r.inView.data() - r.all.data()),
                                    r.inView.size(), *delays, in.freqView, columns);
        } else if (summary) {
            points = decimateTrace(r.all, static_cast<std::size_t>(r.inView.data() - r.all.data()),
                                   r.inView.size(), *summary, in.type, r.spreadsheet, in.freqView, columns);
        } else {
            points = decimateTrace(r.inView, r.param, in.type, r.spreadsheet, in.freqView, columns);
        }
        if (in.type == ChartType::phase && !r.spreadsheet) points = breakPhaseWraps(std::move(points));
        points = cutAtViewEnds(std::move(points), in.freqView);
    };
    if (in.runAll)
        in.runAll(reductions.size(), reduce);
    else
        for (std::size_t i = 0; i < reductions.size(); ++i) reduce(i);
    if (in.summaries) in.summaries->forgetUnused();
    return out;
}

}  // namespace korvex

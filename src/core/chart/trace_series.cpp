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
    };
    std::vector<Reduction> reductions;
    std::deque<std::vector<TouchstonePoint>> storages;  // per set: a copy of its points in view
    for (std::size_t d : order) {
        const RFFile& f = *files[d];
        if (!f.isVisible) continue;
        // The full-resolution points in view: group delay is taken between neighbouring samples of
        // the data, and only the drawn line is thinned afterwards.
        const std::span<const TouchstonePoint> all = in.pointsOf(f);
        auto& storage = storages.emplace_back();
        auto inView = in.summaries ? in.summaries->pointsInView(all, in.freqView, storage)
                                   : pointsInView(all, in.freqView, storage);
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
            std::vector<ChartPoint> gammas;
            gammas.reserve(r.inView.size());
            for (const auto& pt : r.inView) {
                const Complex v = r.param < pt.sParams.size() ? pt.sParams[r.param] : Complex{};
                gammas.push_back({v.re, v.im});
            }
            points = decimateScreenPath(gammas, in.smithGrid, in.smithBudget);
            return;
        }
        // A delay is the phase step between two points: one point in view has none to draw.
        if (in.type == ChartType::groupDelay && !r.spreadsheet && r.inView.size() < 2) return;
        const TraceSummary* summary =
            r.summaryKey ? in.summaries->summary(r.all, r.param, *r.summaryKey) : nullptr;
        if (summary) {
            points = decimateTrace(r.all, static_cast<std::size_t>(r.inView.data() - r.all.data()),
                                   r.inView.size(), *summary, in.type, r.spreadsheet, in.freqView, columns);
        } else {
            points = decimateTrace(r.inView, r.param, in.type, r.spreadsheet, in.freqView, columns);
        }
        if (in.type == ChartType::phase && !r.spreadsheet) points = breakPhaseWraps(std::move(points));
    };
    if (in.runAll)
        in.runAll(reductions.size(), reduce);
    else
        for (std::size_t i = 0; i < reductions.size(); ++i) reduce(i);
    if (in.summaries) in.summaries->forgetUnused();
    return out;
}

}  // namespace korvex

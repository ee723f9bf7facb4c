#include "chart/chart_series.h"

#include <QPainter>
#include <algorithm>
#include <unordered_map>

#include "chart/data_views.h"
#include "chart/file_list_model.h"
#include "chart/frequency_text.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/trace_series.h"
#include "common/background_work.h"
#include "common/worker_pools.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString fixed(double v, int digits) {
    return QString::fromStdString(toFixed(v, digits));
}

QFont boldFont(double pixelSize) {
    QFont f;
    f.setPixelSize(static_cast<int>(pixelSize));
    f.setBold(true);
    return f;
}

std::vector<LineSeries> lineSeriesOf(std::vector<TraceSeries> traces) {
    std::vector<LineSeries> out;
    out.reserve(traces.size());
    for (auto& t : traces) {
        LineSeries s;
        s.points = std::move(t.points);
        s.color = QColor::fromRgba(t.argb);
        s.color.setAlphaF(static_cast<float>(t.opacity));
        s.width = t.width;
        s.dash = std::move(t.dash);
        s.curved = t.curved;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

void PeakDotPainter::draw(QPainter& p, QPointF c, const QRectF& area) const {
    const QColor color = QColor::fromRgba(isMax ? 0xFFF44336 : 0xFF2196F3);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double dy = isMax ? -8 : 8;
    const QPointF tri[3] = {c, QPointF(c.x() - 5, c.y() + dy), QPointF(c.x() + 5, c.y() + dy)};
    p.drawPolygon(tri, 3);

    const QFont font = boldFont(11);
    QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(label), h = fm.height();
    double x = c.x() - w / 2;
    if (x < 2)
        x = 2;
    else if (x + w > area.width() - 2)
        x = area.width() - w - 2;
    const double y = isMax ? c.y() - 26 : c.y() + 10;
    p.fillRect(QRectF(x, y, w, h), QColor::fromRgba(0xB3FFFFFF));
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, y + fm.ascent()), label);
}

void LineIntersectDotPainter::draw(QPainter& p, QPointF c, const QRectF& area) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, 4.5, 4.5);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 4.5, 4.5);

    const QFont font = boldFont(9);
    QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(label), h = fm.height();
    double x = labelAbove ? c.x() - w / 2 : c.x() + 7;
    double y = labelAbove ? c.y() - h - 7 : c.y() - h / 2;
    x = std::max(2.0, std::min(x, area.width() - w - 2));
    y = std::max(2.0, std::min(y, area.height() - h - 2));
    p.fillRect(QRectF(x, y, w, h), QColor::fromRgba(0xCCFFFFFF));
    p.setFont(font);
    p.setPen(QColor::fromRgba(0xFFF44336));
    p.drawText(QPointF(x, y + fm.ascent()), label);
}

std::vector<bool> RFGraphScreenState::visibleValuesFor(std::size_t valueCount) const {
    return visibleValuesOf(valueCount, paramVisible_, loadedFilePortCount());
}

bool RFGraphScreenState::oneParamVisible() const {
    return std::count(paramVisible_.begin(), paramVisible_.end(), true) == 1;
}

QColor RFGraphScreenState::traceColor(std::size_t d, std::size_t chip) const {
    if (d >= files_.size()) return QColor::fromRgba(paletteColor(d));
    const RFFile& f = *files_[d];
    if (isDriftRun(f)) {
        QColor c = QColor::fromRgba(0xFF9E9E9E);
        c.setAlphaF(0.4f);
        return c;
    }
    if (f.lineColor) return QColor::fromRgba(*f.lineColor);
    return QColor::fromRgba(oneParamVisible() || monoColors_ ? paletteColor(d) : paletteColor(chip));
}

namespace {

// The Smith reduction is made at the whole chart's pixel grid, so that a zoom or pan of the Smith
// view only repaints (a zoom of k shows at most k pixels of reduction).
void setSmithGrid(TraceSeriesInput& in, double smithPlotSize) {
    const double side = smithPlotSize > 0 ? smithPlotSize : 600.0;
    in.smithGrid = SmithViewport{kSmithDefaultView, kSmithDefaultView, side, side};
    in.smithBudget = static_cast<std::size_t>(side) * 16;
}

// A set's drawing fields without its points: a worker's job reads these copies, as the shared record
// may change on the interface thread while the job runs.
RFFilePtr drawingFieldsOf(const RFFile& f) {
    auto fields = std::make_shared<RFFile>();
    fields->name = f.name;
    fields->isVisible = f.isVisible;
    fields->isSpreadsheet = f.isSpreadsheet;
    fields->lineColor = f.lineColor;
    fields->dashPattern = f.dashPattern;
    return fields;
}

// Reductions of fewer points than this cost less than handing them to a worker.
constexpr std::size_t kSmithWorkerPoints = 200'000;
// Thousands of short sets are as many traces to reduce and hand over: on a worker too.
constexpr std::size_t kSmithWorkerSets = 1'000;

}  // namespace

std::vector<LineSeries> RFGraphScreenState::_buildChartSeries(ChartType type, int plotColumns) {
    TraceSeriesInput in;
    in.columns = std::max(1, plotColumns);
    setSmithGrid(in, smithPlotSize_);
    in.files = &files_;
    in.paramVisible = &paramVisible_;
    in.ensureVisible = [this](std::size_t n) { _ensureSeriesVisibility(n); };
    in.pointsOf = [this](const RFFile& f) -> const std::vector<TouchstonePoint>& { return dataShownFor(f); };
    in.freqView = freqView_;
    in.summaries = &traceSummaries_;
    in.runAll = [](std::size_t n, const std::function<void(std::size_t)>& job) {
        runInParallel(
            static_cast<int>(n), [&job](int i) { job(static_cast<std::size_t>(i)); }, generalWorkerPool());
    };
    in.type = type;
    in.monoColors = monoColors_;
    in.palette = palette;
    // Read once for the whole build: asked per set, it made the build's cost grow with the square
    // of the number of sets.
    const int ports = loadedFilePortCount();
    in.visibleFor = [this, ports](std::size_t n) { return visibleValuesOf(n, paramVisible_, ports); };
    in.chipOf = [ports](std::size_t n, std::size_t j) { return chipIndexOf(n, j, ports).value_or(j); };
    std::vector<LineSeries> out = lineSeriesOf(buildTraceSeries(in));
    _appendPeakSeries(out, type);
    return out;
}

// A job for a worker reads nothing of the state: the records are shared and their drawing fields
// change in place on the interface thread while the job runs. The points are read where they are,
// kept alive by the job; a loaded set's points are never changed in place, only replaced whole.
struct SeriesJob {
    std::vector<RFFilePtr> drawn;  // the sets' drawing fields, without their points
    std::vector<RFFilePtr> data;   // the sets themselves, holding their points
    std::vector<ChartDeembedState::SharedPoints> deembedded;  // the de-embedded points shown
    // Each drawn record's points, found in one step for any number of sets.
    std::unordered_map<const RFFile*, const std::vector<TouchstonePoint>*> dataOf;
    std::vector<bool> paramVisible;
    int ports = 0;
    TraceSeriesInput in;
};

std::shared_ptr<SeriesJob> RFGraphScreenState::_newSeriesJob(ChartType type) const {
    auto job = std::make_shared<SeriesJob>();
    job->dataOf.reserve(files_.size());
    for (const auto& f : files_) {
        job->drawn.push_back(drawingFieldsOf(*f));
        job->data.push_back(f);
        const std::vector<TouchstonePoint>* points = &f->s2pData;
        if (auto shown = deembedState_->sharedShownPointsFor(*f)) {
            points = shown.get();
            job->deembedded.push_back(std::move(shown));
        }
        job->dataOf.emplace(job->drawn.back().get(), points);
    }
    job->paramVisible = paramVisible_;
    job->ports = loadedFilePortCount();
    TraceSeriesInput& in = job->in;
    setSmithGrid(in, smithPlotSize_);
    in.type = type;
    in.freqView = freqView_;
    in.monoColors = monoColors_;
    in.palette = palette;
    SeriesJob* j = job.get();
    in.files = &j->drawn;
    in.paramVisible = &j->paramVisible;
    in.pointsOf = [j](const RFFile& f) -> const std::vector<TouchstonePoint>& {
        const auto it = j->dataOf.find(&f);
        return it != j->dataOf.end() ? *it->second : f.s2pData;
    };
    in.visibleFor = [j](std::size_t n) { return visibleValuesOf(n, j->paramVisible, j->ports); };
    in.chipOf = [j](std::size_t n, std::size_t k) { return chipIndexOf(n, k, j->ports).value_or(k); };
    in.runAll = [](std::size_t n, const std::function<void(std::size_t)>& work) {
        runInParallel(
            static_cast<int>(n), [&work](int i) { work(static_cast<std::size_t>(i)); }, chartWorkerPool());
    };
    return job;
}

std::function<std::vector<LineSeries>()> RFGraphScreenState::_chartSeriesJob(ChartType type,
                                                                             int plotColumns) const {
    auto job = _newSeriesJob(type);
    job->in.columns = std::max(1, plotColumns);
    SeriesJob* j = job.get();
    job->in.ensureVisible = [j](std::size_t n) {
        if (j->paramVisible.size() < n) j->paramVisible.resize(n, true);
    };
    return [job] { return lineSeriesOf(buildTraceSeries(job->in)); };
}

void RFGraphScreenState::_appendPeakSeries(std::vector<LineSeries>& out, ChartType type) const {
    if (showPeaks_ && type != ChartType::smithChart) {
        auto peakSeries = [step = dataReadoutStepGhz()](const ChartPoint& pt, bool isMax) {
            LineSeries s;
            s.points = {pt};
            s.color = QColor::fromRgba(0x00000000);
            const QString label = QString(isMax ? "Max (" : "Min (") + fixed(pt.y, 2) + ", " +
                                  QString::fromStdString(frequencyText(pt.x, step, 3)) + "G)";
            auto painter = std::make_shared<PeakDotPainter>(isMax, label);
            s.dotPainter = [painter](const ChartPoint&, int) { return painter; };
            return s;
        };
        if (maxPeak_) out.push_back(peakSeries(*maxPeak_, true));
        if (minPeak_) out.push_back(peakSeries(*minPeak_, false));
    }
}

std::function<std::vector<LineSeries>()> RFGraphScreenState::_smithSeriesJob() {
    // An unsorted list or a spreadsheet set (reduced through this state's summaries) is read only
    // through this state, and stays on this thread.
    std::size_t total = 0, sets = 0;
    for (const RFFilePtr& f : files_) {
        const auto& shown = dataShownFor(*f);
        if (f->isVisible && f->isSpreadsheet) return {};
        std::vector<TouchstonePoint> storage;
        const auto inView = _pointsInView(shown, storage);
        if (!storage.empty()) return {};
        if (f->isVisible && !inView.empty()) {
            _ensureSeriesVisibility(inView.front().sParams.size());
            total += inView.size();
            ++sets;
        }
    }
    if (total < kSmithWorkerPoints && sets < kSmithWorkerSets) return {};
    auto job = _newSeriesJob(ChartType::smithChart);
    return [job] { return lineSeriesOf(buildTraceSeries(job->in)); };
}

SmithSeriesBuilder::SmithSeriesBuilder(QObject* parent) : QObject(parent) {
    launch_ = [this](Job job, std::function<void(Traces)> done) {
        runInBackground(this, chartWorkerPool(), std::move(job), std::move(done));
    };
}

std::optional<std::vector<LineSeries>> SmithSeriesBuilder::traces(RFGraphScreenState& state,
                                                                  const KeyDigest& key, int columns,
                                                                  std::function<void()> ready) {
    wantedKey_ = key;
    given_ = false;
    if (built_ && builtKey_ == key) {
        std::optional<Traces> out = std::move(built_);
        built_.reset();
        given_ = true;
        return out;
    }
    built_.reset();
    if (buildingKey_ == key) return std::nullopt;
    auto job = state._smithSeriesJob();
    if (!job) {
        given_ = true;
        return state._buildChartSeries(ChartType::smithChart, columns);
    }
    buildingKey_ = key;
    const quint64 id = ++started_;
    launch_(std::move(job), [this, key, id, ready = std::move(ready)](Traces out) {
        if (id == started_) buildingKey_.reset();
        // A job of an earlier view that ends after the one waited for must not take its place: the
        // screen would find no traces for its view and wait for a job that has already run.
        if (given_ || key != wantedKey_) return;
        built_ = std::move(out);
        builtKey_ = key;
        if (ready) ready();
    });
    return std::nullopt;
}

}  // namespace korvex

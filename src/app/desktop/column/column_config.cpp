#include "desktop/column/column_config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/worker_pools.h"
#include "config/listed_files.h"
#include "desktop/column/chart_links.h"
#include "desktop/column/graph_list_panel.h"
#include "platform/screen_fit.h"
#include "platform/settings_store.h"
#include "rf/file_gate.h"
#include "rf/json_budget.h"
#include "rf/rf_file.h"

namespace korvex {

namespace {

// De-embedding is re-run this long after the frame that follows a load.
constexpr int kDeembedRerunMs = 800;

}  // namespace

QString fileNameOf(const QString& path) {
    const int cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString noteText(const ConfigReadResult& result) {
    return result.note.empty() ? QString() : "; " + QString::fromStdString(result.note);
}

StepOutcome outcomeOf(const ConfigReadResult& result) {
    if (result.outcome != ConfigReadResult::Outcome::applied) return StepOutcome::refused;
    return result.note.empty() ? StepOutcome::done : StepOutcome::partial;
}

ConfigSnapshot takeConfigSnapshot(const ColumnBinding& b) {
    ConfigSnapshot s;
    if (b.list) {
        for (const GraphEntryPtr& e : b.list->entries()) s.graphs.push_back(*e);
        s.selectedIndex = b.list->selectedIndex();
    }
    if (const RFGraphScreenState* c = b.chart) {
        ChartStateRecord cs;
        cs.chartType = std::string(name(c->chartType()));
        cs.freqStartGhz = c->freqView().start;
        cs.freqEndGhz = c->freqView().end;
        cs.yMin = c->yView().start;
        cs.yMax = c->yView().end;
        cs.smithFormat = std::string(name(c->smithFormat()));
        cs.showLegend = c->showLegend();
        cs.showMarkerBox = c->showMarkerBox();
        cs.showHoverInfo = c->showHoverInfo();
        cs.showMarkerTable = c->showMarkerTable();
        const std::size_t kind = c->chartType() == ChartType::smithChart ? 1 : 0;
        cs.legendX = c->legendOffset()[kind].x();
        cs.legendY = c->legendOffset()[kind].y();
        cs.markerBoxX = c->markerBoxOffset()[kind].x();
        cs.markerBoxY = c->markerBoxOffset()[kind].y();
        cs.markers = c->markers();
        ListedFiles listed = c->currentFilePaths(b.keptOtherwise);
        cs.loadedFiles = std::move(listed.paths);
        s.chartState = cs;

        DeembedRecord d;
        d.enabled = c->deembedEnabled();
        d.inputPath = c->deembedInputPath().toStdString();
        d.outputPath = c->deembedOutputPath().toStdString();
        d.flipInput = c->deembedFlipInput();
        d.flipOutput = c->deembedFlipOutput();
        d.applied = c->deembedApplied();
        s.deembed = d;
        for (NotKeptSet& f : fixturesNotKept({d.inputPath, d.outputPath}))
            listed.notKept.push_back(std::move(f));
        s.notKept = notKeptText(listed.notKept);
    }
    s.window = captureWindowSize(b.anchor);
    if (b.getSimSnapshot) s.simState = b.getSimSnapshot();
    return s;
}

// ---------------------------------------------------------------- the reader's target

void ColumnConfigTarget::applyEntries(std::vector<GraphEntry> entries, int selectedIndex) {
    if (!b_.list) return;
    std::vector<GraphEntryPtr> shared;
    for (GraphEntry& e : entries) shared.push_back(std::make_shared<GraphEntry>(std::move(e)));
    b_.list->applyEntries(std::move(shared), selectedIndex);
}

void ColumnConfigTarget::restoreDeembedState(const DeembedRecord& d) {
    if (b_.chart)
        b_.chart->restoreDeembedState(d.enabled, d.flipInput, d.flipOutput,
                                      QString::fromStdString(d.inputPath),
                                      QString::fromStdString(d.outputPath));
}

void ColumnConfigTarget::clearFiles() {
    if (b_.chart) b_.chart->clearFiles();
}

void ColumnConfigTarget::loadFiles(const std::vector<std::string>& paths,
                                   std::function<void(const ListedFilesLoad& load)> done) {
    ListedFilesLoad out;
    QStringList readable;
    for (const std::string& p : paths) {
        const QString path = QString::fromStdString(p);
        const QFileInfo info(path);
        // A listed path the chart would pass over is named, never dropped without a word, by the
        // rule a save names it by; a pipe, a folder or a device is left to the files' gate, which
        // names what it is as at every way in.
        if (auto cause = listedPathCause(p))
            out.notLoaded.push_back({p, std::move(*cause)});
        else if (info.isFile() && !info.isReadable())
            out.notLoaded.push_back({p, "cannot be read"});
        else
            readable << path;
    }
    if (!b_.chart || readable.isEmpty()) return done(out);
    // Twenty long sweeps take seconds to read: they are read on a worker, each path on its own, so
    // a file moved since the save keeps none of the others from loading. The rest of the file is
    // applied in the turn after the one that adds the sets: with thousands of sets each rescales
    // the chart over all of them.
    QObject* guard = owner_ ? owner_.data() : b_.chart.data();
    ChartFileActions(b_.chart).loadSharedPathsInBackground(
        readable, [guard, out, done = std::move(done)](const std::vector<SharedPathLoad>& loads) mutable {
            for (const SharedPathLoad& l : loads) {
                const auto cause = notLoadedCause(l);
                const bool entries = cause && !l.readError && !l.entriesNotLoaded.isEmpty();
                if (cause)
                    (entries && l.added > 0 ? out.entriesNotLoaded : out.notLoaded)
                        .push_back({l.path.toStdString(), cause->toStdString(), entries});
                out.warned.insert(out.warned.end(), l.warned.begin(), l.warned.end());
            }
            QTimer::singleShot(0, guard, [out = std::move(out), done = std::move(done)] { done(out); });
            // The configuration's own message names every listed file not loaded or read with warnings.
            return true;
        });
}

void ColumnConfigTarget::showSingleParam(int out, int in) {
    if (b_.chart) b_.chart->showSingleParam(out, in);
}

void ColumnConfigTarget::setChartTypeByName(const std::string& name) {
    if (b_.chart) setChartTypeFromName(*b_.chart, QString::fromStdString(name));
}
void ColumnConfigTarget::setFreqRangeGhz(double start, double end) {
    if (b_.chart) b_.chart->setFreqRangeGhz(start, end, false);
}
void ColumnConfigTarget::setYRange(double min, double max) {
    if (b_.chart) b_.chart->setYRange(min, max);
}
void ColumnConfigTarget::setSmithFormatByName(const std::string& name) {
    if (b_.chart) b_.chart->setSmithFormatByName(QString::fromStdString(name));
}
void ColumnConfigTarget::setShowLegend(bool on) {
    if (b_.chart) b_.chart->setShowLegend(on);
}
void ColumnConfigTarget::setShowMarkerBox(bool on) {
    if (b_.chart) b_.chart->setShowMarkerBox(on);
}
void ColumnConfigTarget::setShowHoverInfo(bool on) {
    if (b_.chart) b_.chart->setShowHoverInfo(on);
}
void ColumnConfigTarget::setShowMarkerTable(bool on) {
    if (b_.chart) b_.chart->setShowMarkerTable(on);
}
void ColumnConfigTarget::setLegendOffset(double x, double y) {
    if (b_.chart) b_.chart->setLegendOffset(x, y);
}
void ColumnConfigTarget::setMarkerBoxOffset(double x, double y) {
    if (b_.chart) b_.chart->setMarkerBoxOffset(x, y);
}
void ColumnConfigTarget::replaceMarkersGhz(const std::vector<double>& ghz) {
    if (b_.chart) b_.chart->replaceMarkersGhz(ghz);
}

void ColumnConfigTarget::reapplyDeembedLater() {
    QPointer<RFGraphScreenState> chart = b_.chart;
    QObject* guard = owner_ ? owner_.data() : chart.data();
    // Held by the re-run's closures until they have run or are dropped: a save waits for the re-run,
    // so that the file it writes says what the re-run leaves on the chart, not what it is about to
    // change.
    std::shared_ptr<void> due = chart ? chart->deembedState()->markRerunDue() : nullptr;
    // The re-run is part of the load: what it says joins the load's notice, which the user reads whole.
    auto rerun = inCurrentStep(chart ? chart->messageBar() : nullptr, [chart, due] {
        if (chart && chart->isAttached()) chart->reapplyDeembed();
    });
    runAfterNextFrame(
        guard, [guard, rerun = std::move(rerun)] { QTimer::singleShot(kDeembedRerunMs, guard, rerun); });
}

void ColumnConfigTarget::restoreWindowSizeLater(double width, double height) {
    QPointer<QWidget> anchor = b_.anchor;
    runAfterNextFrame(owner_, [anchor, width, height] {
        if (anchor) restoreWindowSize(anchor, width, height);
    });
}

void ColumnConfigTarget::wait(int ms, std::function<void()> then) {
    QTimer::singleShot(ms, owner_, std::move(then));
}

// ---------------------------------------------------------------- reading a file

void readConfigFile(ConfigReader reader, const QString& path, const ColumnBinding& binding, QObject* owner,
                    std::function<void(const ConfigReadResult&)> done, QThreadPool* pool) {
    using Outcome = ConfigReadResult::Outcome;
    if (!acceptsConfigPath(reader, path.toStdString())) return done({Outcome::refused, {}, {}});
    // A Simulator configuration holds its device: tens of megabytes of text for 10^5 points. It is
    // read, decoded and its snapshot read on a worker; the window only applies what was read.
    auto read = catching([file = path.toStdString()] {
        // Through the files' gate: a pipe, a folder or a binary file is refused before it is read, and a
        // file larger than a configuration may be, which its writer never writes, is not read at all.
        return splitConfigDocument(
            decodeConfigText(GatedFile(file, FileKind::text, kMaxJsonFileBytes).readAll()));
    });
    auto apply = [reader, binding, owner = QPointer<QObject>(owner),
                  done = std::move(done)](Caught<ConfigDocument> file) mutable {
        // Whoever handed the file over hears of it even when the tab went away meanwhile.
        if (!owner) return done({Outcome::failed, "the tab went away before the file was applied", {}});
        if (!file.error.isEmpty()) return done({Outcome::failed, file.error.toStdString(), {}});
        // The target lives as long as the read: the reader's continuations hold it.
        auto target = std::make_shared<ColumnConfigTarget>(binding, owner);
        applyConfigDocument(reader, std::move(file.value), *target,
                            [target, done = std::move(done)](const ConfigReadResult& r) { done(r); });
    };
    // Watched from the application, not from the tab: the outcome is taken once the worker has ended,
    // in a later turn, whatever became of the tab.
    // What the load says, then and later, ends the step that asked for it.
    runInBackground(QCoreApplication::instance(), pool ? pool : generalWorkerPool(), std::move(read),
                    inCurrentStep(binding.chart ? binding.chart->messageBar() : nullptr, std::move(apply)));
}

// ---------------------------------------------------------------- the window

std::optional<WindowSize> captureWindowSize(QWidget* anchor) {
    if (!anchor) return std::nullopt;
    const QWidget* w = anchor->window();
    const QRect frame = w->frameGeometry();
    if (auto outer =
            parseMeasuredWindowSize(QString("%1,%2").arg(frame.width()).arg(frame.height()).toStdString()))
        return outer;
    if (w->width() <= 0 || w->height() <= 0) return std::nullopt;
    return WindowSize{static_cast<double>(w->width()), static_cast<double>(w->height())};
}

void restoreWindowSize(QWidget* anchor, double width, double height) {
    if (!anchor || !isRestorableWindowSize(width, height)) return;
    // The saved size is the outer size, and a size saved on a larger screen is cut to this one's.
    resizeWithinScreen(anchor->window(), QSize(static_cast<int>(width), static_cast<int>(height)));
}

// ---------------------------------------------------------------- settings

std::optional<std::string> SettingsKeyValues::getString(const std::string& key) const {
    auto v = store_.getString(QString::fromStdString(key));
    return v ? std::optional(v->toStdString()) : std::nullopt;
}

void SettingsKeyValues::setString(const std::string& key, const std::string& value) {
    store_.setString(QString::fromStdString(key), QString::fromStdString(value));
}

}  // namespace korvex

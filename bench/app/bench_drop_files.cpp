// How long the window stops answering when many separate Touchstone files are dropped on it from the
// desktop: the longest single turn of the event loop ("held_ms"), from the drop event to the frame
// that shows every set, the hand-over of what the worker read included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "shell/main_app_scaffold.h"

#include "held_clock.h"

using namespace korvex;

namespace {

using bench::HeldClock;

// n amplifiers of 11 points, one file each, every value its own: S21 near +15 dB, S12 near -30 dB.
QStringList writeAmplifiers(const QTemporaryDir& dir, int n) {
    QStringList paths;
    for (int k = 0; k < n; ++k) {
        QByteArray text = "! amplifier " + QByteArray::number(k) + "\n# GHz S DB R 50\n";
        const double d = k * 1e-4;
        for (int i = 0; i < 11; ++i)
            text += QString("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                        .arg(1.0 + 0.5 * i)
                        .arg(-10 - d - i * 1e-3, 0, 'f', 4)
                        .arg(-40 - 3 * i)
                        .arg(15 + d + i * 1e-3, 0, 'f', 4)
                        .arg(120 - 5 * i)
                        .arg(-30 - d, 0, 'f', 4)
                        .arg(-70 + 2 * i)
                        .arg(-12 - d, 0, 'f', 4)
                        .arg(30 + i)
                        .toUtf8();
        const QString path = dir.filePath(QString("dut_%1.s2p").arg(k, 5, 10, QChar('0')));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
        paths << path;
    }
    return paths;
}

// The whole window; n separate two-ports dropped on it from the desktop while the Plot tab is shown,
// up to the frame that shows every trace; then Clear, untimed.
void BM_DropSeparateFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QStringList paths = writeAmplifiers(dir, n);
    if (paths.size() != n) {
        state.SkipWithError("could not write the files");
        return;
    }
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    MainAppScaffold window(nullptr, KORVEX_SOURCE_DIR);
    window.resize(1600, 1000);
    window.show();
    window.completeFirstFrame();
    window.selectTab(MainAppScaffold::plotTab);
    RFGraphScreenState* chart = window.graphState();
    auto* screen = window.findChild<RFGraphScreen*>();
    HeldClock clock;
    clock.settle(window);
    const auto drawn = [&] {
        clock.runUntil([&] { return !screen->buildingTraces(); });
        clock.settle(window);
        clock.runUntil([&] { return !screen->chartView()->strokingOnWorker(); });
        clock.settle(window);
    };
    clock.heldMs = 0;
    for (auto _ : state) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = window.rect().center();
        clock.turn([&] {
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
        });
        if (!clock.runUntil(
                [&] { return chart->files().size() == static_cast<std::size_t>(n) && !chart->isLoading(); }))
            state.SkipWithError("the files were not all loaded");
        drawn();
        state.PauseTiming();
        chart->clearFiles();
        clock.settle(window);
        const double held = clock.heldMs;
        drawn();
        clock.heldMs = held;
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}
BENCHMARK(BM_DropSeparateFiles)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

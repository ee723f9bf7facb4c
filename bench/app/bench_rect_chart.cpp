#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QWindow>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "chart/chart_file_actions.h"
#include "chart/line_chart_view.h"
#include "chart/marker_model.h"
#include "chart/rf_graph_screen.h"
#include "chart/smith_chart_view.h"
#include "config/korvex_config.h"
#include "desktop/column/column_config.h"

using namespace korvex;

namespace {

// A resonator's reflection seen through a long cable, with a narrow notch: the phase turns many
// times over the sweep, as it does in real long sweeps.
Complex reflection(double u, int which) {
    const double dip = 1.0 - 0.9 / (1.0 + std::pow((u - 0.3 - 0.1 * which) / 0.001, 2));
    const double a = -2 * std::numbers::pi * (40.0 + 7 * which) * u;
    return Complex::fromPolar(0.95 * dip, a);
}

// A sweep down in the noise floor: every sample a new random value, so that every pixel column of
// the plot holds a full-height zig-zag.
struct NoiseSource {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    double scale = 0.02;
    double next() {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    }
    Complex value() { return {scale * next(), scale * next()}; }
};

Complex sample(double u, int which, bool noisy, NoiseSource& noise) {
    return noisy ? noise.value() : reflection(u, which);
}

// Four files of n points: one-ports, or two-ports whose four parameters are all shown, so that
// every file after the first is drawn dashed. Noise of `noiseScale` spreads over that span round
// the chart's centre: 1 covers the whole Smith chart.
std::unique_ptr<RFGraphScreenState> fourTraces(std::size_t n, bool noisy, bool twoPort = false,
                                               double noiseScale = 0.02) {
    auto chart = std::make_unique<RFGraphScreenState>();
    NoiseSource noise;
    noise.scale = noiseScale;
    for (int k = 0; k < 4; ++k) {
        std::vector<TouchstonePoint> pts;
        pts.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double u = static_cast<double>(i) / (n - 1);
            SParamList values{sample(u, k, noisy, noise)};
            if (twoPort) {
                const Complex s21 = sample(u, k + 1, noisy, noise) * 0.3;
                values.push_back(s21);
                values.push_back(s21);
                values.push_back(sample(u, k + 2, noisy, noise));
            }
            pts.emplace_back(0.5 + 5.5 * u, std::move(values));
        }
        chart->addFile(makeRFFile("trace" + std::to_string(k) + (twoPort ? ".s2p" : ".s1p"), std::move(pts)));
    }
    if (twoPort) chart->setParamVisible(std::vector<bool>(4, true));
    return chart;
}

// Sizes the screen so that its chart is about 1600 x 900.
void layOut(RFGraphScreen& screen) {
    screen.resize(1600, 900);
    screen.show();
    // A repaint reaches the backing store only once the window is exposed.
    QElapsedTimer waited;
    waited.start();
    while (!(screen.windowHandle() && screen.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    screen.rebuildNow();
    const QSize chart = screen.chartView()->size();
    screen.resize(1600 + (1600 - chart.width()), 900 + (900 - chart.height()));
    screen.rebuildNow();
}

// Repainting the rectangular chart with four traces of 1,000,000 points each, after the first
// paint: the series are built once per state change, so a repaint draws the thinned lines only.
// Argument: 0 smooth, 1 noisy.
void BM_RectChartRepaint4x1M(benchmark::State& state) {
    auto chart = fourTraces(1'000'000, state.range(0) != 0);
    RFGraphScreen screen(chart.get());
    layOut(screen);
    LineChartView* view = screen.chartView();
    view->repaint();  // the first paint
    for (auto _ : state) view->repaint();
    state.counters["width"] = view->width();
    state.counters["height"] = view->height();
}
BENCHMARK(BM_RectChartRepaint4x1M)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.5);

// Runs the event loop until `done` holds (at most 10 s); returns the longest turn of the loop in
// milliseconds.
template <class Done>
double awaitEvents(Done done) {
    QElapsedTimer waited, turn;
    waited.start();
    double longest = 0;
    while (!done() && waited.elapsed() < 10000) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    return longest;
}

// As many markers as a chart may take, spread over the sweeps of fourTraces, the marker strip (1)
// or the marker table (2) shown under the chart.
void placeMarkersAtBound(RFGraphScreenState& chart, int shown) {
    std::vector<double> ghz;
    for (std::size_t i = 0; i < kMaxChartMarkers; ++i)
        ghz.push_back(0.5 + 5.5 * (static_cast<double>(i) + 0.5) / kMaxChartMarkers);
    chart.replaceMarkersGhz(ghz);
    chart.setShowMarkerTable(true);
    if (shown == 2) chart.toggleMarkerTableMode();
}

// One wheel step on a chart of four files of 1,000,000 points: the view zooms about the plot's
// centre (in, then out again), the traces are rebuilt from the data in view and the frame painted.
// Arguments: 0 smooth, 1 noisy, 2 short traces of 50 points (what the frame costs without the
// data), 3 noisy over the whole Smith chart (values spread over [-0.5, 0.5)); then 0 rectangular,
// 1 Smith chart; then 0 one-port files, 1 two-port files with all four parameters shown (three of
// the four files dashed) and the pointer resting over the chart's centre, so that the hover
// read-out follows every step as it does in the window; then what is timed: 0 the step's first
// frame; 1 from the move's last frame (the view come to rest) until the traces are drawn as
// stroked for it; 2 from the switch from the dB chart to this one until every trace is drawn; 3
// one step of a marker dragged along the chart instead of the wheel; then the markers: 0 none, 1
// as many as a chart may take with the marker strip shown, 2 the same with the marker table. Each
// step's time takes in the refreshes of the strip or table, the marker box and the legend that it
// leaves for the event loop ("events_ms"). For 1 and 2 the longest stretch the event loop was held
// on the way is reported as "held_ms".
void BM_ChartWheelStep4x1M(benchmark::State& state) {
    const bool twoPort = state.range(2) != 0;
    const int timed = static_cast<int>(state.range(3));
    const int data = static_cast<int>(state.range(0));
    auto chart =
        fourTraces(data == 2 ? 50 : 1'000'000, data == 1 || data == 3, twoPort, data == 3 ? 1.0 : 0.02);
    const bool smith = state.range(1) != 0;
    if (smith && timed != 2) chart->setChartTypeByName("smithChart");
    const int markers = static_cast<int>(state.range(4));
    if (markers != 0) placeMarkersAtBound(*chart, markers);
    if (timed == 3) chart->selectMarker(static_cast<int>(kMaxChartMarkers / 2));
    RFGraphScreen screen(chart.get());
    layOut(screen);
    auto* smithView = screen.findChild<SmithChartView*>();
    QWidget* view = smith ? static_cast<QWidget*>(smithView) : static_cast<QWidget*>(screen.chartView());
    if (!view) {
        state.SkipWithError("no chart view");
        return;
    }
    const double w = view->width(), h = view->height();
    view->repaint();
    // Every trace drawn as stroked for the view shown: a repaint asks for nothing more.
    auto settled = [&] {
        if (!smith) return true;
        if (smithView->traces().empty() || smithView->isStrokingTraces()) return false;
        smithView->repaint();
        return !smithView->isStrokingTraces();
    };
    awaitEvents(settled);
    bool in = true;
    // Where a step's time goes: the state's own zoom (or drag) work, the rebuild of the screen (the
    // traces among it), the paint and the refreshes left for the event loop.
    QElapsedTimer clock;
    double zoomMs = 0, rebuildMs = 0, paintMs = 0, eventsMs = 0, heldMs = 0;
    QCoreApplication::processEvents();
    const double dragFrom = markers != 0 ? chart->markers()[kMaxChartMarkers / 2] : 0;
    for (auto _ : state) {
        if (timed == 3) {
            clock.start();
            chart->dragSelectedMarkerTo(dragFrom + (in ? 0.01 : 0.0));
            in = !in;
            zoomMs += clock.nsecsElapsed() / 1e6;
        } else if (timed == 2) {
            clock.start();
            chart->_chooseChartType(smith ? ChartType::smithChart : ChartType::magnitudeDB);
            zoomMs += clock.nsecsElapsed() / 1e6;
        } else {
            if (timed == 1) state.PauseTiming();
            clock.start();
            chart->wheelZoom(smith, w / 2, h / 2, in ? 0.9 : 1 / 0.9, w, h);
            in = !in;
            if (twoPort && !smith)
                chart->setHover(QPointF(w / 2, h / 2),
                                chart->freqView().start + chart->freqView().span() / 2);
            zoomMs += clock.nsecsElapsed() / 1e6;
        }
        clock.start();
        screen.rebuildNow();
        const double rebuilt = clock.nsecsElapsed() / 1e6;
        rebuildMs += rebuilt;
        if (timed == 1) {
            view->repaint();
            for (auto* move : view->findChildren<QVariantAnimation*>())
                move->setCurrentTime(move->duration());
            state.ResumeTiming();
        }
        clock.start();
        view->repaint();
        const double painted = clock.nsecsElapsed() / 1e6;
        paintMs += painted;
        clock.start();
        QCoreApplication::processEvents();
        eventsMs += clock.nsecsElapsed() / 1e6;
        if (timed == 1 || timed == 2) {
            // The switch's rebuild and first frame are one turn of the window's event loop.
            heldMs = std::max(heldMs, (timed == 2 ? rebuilt : 0) + painted);
            heldMs = std::max(heldMs, clock.nsecsElapsed() / 1e6);
            heldMs = std::max(heldMs, awaitEvents(settled));
            if (timed == 2) {
                state.PauseTiming();
                chart->_chooseChartType(ChartType::magnitudeDB);
                screen.rebuildNow();
                screen.chartView()->repaint();
                state.ResumeTiming();
            }
        }
    }
    const double steps = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["zoom_ms"] = zoomMs / steps;
    state.counters["rebuild_ms"] = rebuildMs / steps;
    state.counters["paint_ms"] = paintMs / steps;
    state.counters["events_ms"] = eventsMs / steps;
    if (timed == 1 || timed == 2) state.counters["held_ms"] = heldMs;
}
BENCHMARK(BM_ChartWheelStep4x1M)
    ->Args({0, 0, 0, 0, 0})
    ->Args({1, 0, 0, 0, 0})
    ->Args({0, 1, 0, 0, 0})
    ->Args({1, 1, 0, 0, 0})
    ->Args({2, 0, 0, 0, 0})
    ->Args({2, 1, 0, 0, 0})
    ->Args({0, 0, 1, 0, 0})
    ->Args({1, 0, 1, 0, 0})
    ->Args({0, 1, 1, 0, 0})
    ->Args({1, 1, 1, 0, 0})
    ->Args({3, 1, 1, 0, 0})
    ->Args({3, 1, 1, 1, 0})
    ->Args({3, 1, 1, 2, 0})
    ->Args({1, 0, 1, 0, 1})
    ->Args({1, 0, 1, 0, 2})
    ->Args({1, 1, 1, 0, 1})
    ->Args({3, 1, 1, 0, 2})
    ->Args({1, 0, 1, 3, 1})
    ->Args({1, 0, 1, 3, 2})
    ->Args({3, 1, 1, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.5);

// Writes a two-port RI Touchstone file of n points, six significant digits per value; a noisy
// file has random values.
QString writeTwoPort(const QString& dir, std::size_t n, bool noisy, const QString& name = "long_sweep.s2p") {
    const QString path = QDir(dir).filePath(name);
    std::string text = "! Generated two-port sweep\n# GHz S RI R 50\n";
    text.reserve(n * 100);
    char buf[32];
    NoiseSource noise;
    auto put = [&](double v) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
        text.append(buf, r.ptr);
        text.push_back(' ');
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / (n - 1);
        put(1.0 + 2.0 * u);
        const Complex s11 = sample(u, 0, noisy, noise), s21 = sample(u, 1, noisy, noise) * 0.3;
        for (const Complex& v : {s11, s21, s21, s11}) put(v.re), put(v.im);
        text.back() = '\n';
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// A saved configuration of the chart with twenty two-port files of 100,001 points.
QString writeConfigOfTwenty(const QString& dir, bool noisy) {
    QStringList paths;
    for (int k = 0; k < 20; ++k)
        paths << writeTwoPort(dir, 100'001, noisy, QString("sweep_%1.s2p").arg(k, 2, 10, QChar('0')));
    RFGraphScreenState chart;
    ChartFileActions(&chart).handleSharedPaths(paths);
    ColumnBinding binding;
    binding.chart = &chart;
    const std::string text = encodeConfigDocument(takeConfigSnapshot(binding));
    const QString path = QDir(dir).filePath("twenty.pcf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Opening a two-port file of 1,000,000 points and drawing its first frame: read, parse, add,
// scale, build the series and paint the chart. Arguments: 0 smooth, 1 noisy; then 0 read on this
// thread and painted at once, 1 as the window opens a file: from the file name the worker reads it,
// hands the sets back to the interface thread, and the window's own event loop rebuilds and paints
// the chart (the longest stretch the event loop was held is reported as "held_ms"), 2 as "Cfg. Load"
// opens a saved configuration of twenty files of 100,001 points, the same way through the event loop.
void BM_OpenTwoPort1MFirstFrame(benchmark::State& state) {
    QTemporaryDir dir;
    const bool noisy = state.range(0) != 0;
    const int mode = static_cast<int>(state.range(1));
    const QString path =
        mode == 2 ? writeConfigOfTwenty(dir.path(), noisy) : writeTwoPort(dir.path(), 1'000'000, noisy);
    const std::size_t files = mode == 2 ? 20 : 1;
    const std::size_t points = mode == 2 ? 100'001 : 1'000'000;
    double heldMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = std::make_unique<RFGraphScreenState>();
        auto screen = std::make_unique<RFGraphScreen>(chart.get());
        layOut(*screen);
        // The empty screen's first frame is painted before a file is opened, as in the window.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        state.ResumeTiming();

        if (mode != 0) {
            bool read = false;
            if (mode == 2) {
                ColumnBinding binding;
                binding.chart = chart.get();
                readConfigFile(ConfigReader::row, path, binding, screen.get(),
                               [&read](const ConfigReadResult&) { read = true; });
            } else {
                ChartFileActions(chart.get()).loadSharedPathsInBackground({path});
            }
            // The chart is painted once the loaded files' frame, and the traces a worker reduces
            // for it, have gone through the event loop.
            QElapsedTimer waited, turn;
            waited.start();
            auto oneTurn = [&] {
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                heldMs = std::max(heldMs, turn.nsecsElapsed() / 1e6);
            };
            while ((mode == 2 ? !read : chart->isLoading() || chart->files().empty()) &&
                   waited.elapsed() < 60000)
                oneTurn();
            do oneTurn();
            while (screen->buildingTraces() && waited.elapsed() < 60000);
            turn.start();
            QCoreApplication::processEvents();
            screen->chartView()->repaint();
            heldMs = std::max(heldMs, turn.nsecsElapsed() / 1e6);
        } else {
            ChartFileActions(chart.get()).handleSharedPaths({path});
            screen->rebuildNow();
            screen->chartView()->repaint();
        }

        state.PauseTiming();
        if (chart->files().size() != files || chart->files().front()->s2pData.size() != points)
            state.SkipWithError("the files did not load");
        if (screen->chartView()->data().series.empty()) state.SkipWithError("the chart has no traces");
        screen.reset();
        chart.reset();
        state.ResumeTiming();
    }
    if (mode != 0) state.counters["held_ms"] = heldMs;
}
BENCHMARK(BM_OpenTwoPort1MFirstFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace

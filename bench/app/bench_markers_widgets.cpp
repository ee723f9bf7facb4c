// Rebuilding the marker strip and the marker table as widgets, the way a state change does it:
// 20 markers over 4 two-port sets of 100,001 points, all four S-parameters shown. The widgets a
// rebuild replaces are deleted inside the measured loop, as the event loop would.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <cmath>
#include <memory>

#include "../bench_markers_sets.h"
#include "chart/markers/marker_strip.h"
#include "chart/markers/marker_table.h"
#include "chart/rf_graph_screen_state.h"
#include "common/theme.h"

using namespace korvex;

namespace {

std::unique_ptr<RFGraphScreenState> twentyMarkersOnFourSets() {
    auto s = std::make_unique<RFGraphScreenState>();
    s->attach();
    for (auto& set : bench::fourBigTwoPortSets()) s->addFile(std::move(set));
    for (double f : bench::twentyMarkers()) s->_addMarkerAtGHz(f);
    return s;
}

// Arguments: the chart type (the strip's value texts follow it; group delay is the dearest), and
// what is rebuilt: 1 the strip, 2 the table, 3 both.
void BM_MarkerStripAndTableWidgets(benchmark::State& state) {
    // Under the program's own theme, whose style sheet every widget goes through; the other
    // benchmarks of this program run without it.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QPalette palette = app->palette();
    applyTheme(*app);
    auto s = twentyMarkersOnFourSets();
    s->_chooseChartType(static_cast<ChartType>(state.range(0)));
    s->setParamVisible({true, true, true, true});
    MarkerStrip strip(s.get());
    MarkerTable table(s.get());
    strip.resize(1200, 72);
    table.resize(1200, 160);
    strip.show();
    table.show();
    QCoreApplication::processEvents();
    const int which = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (which & 1) strip.refreshNow();
        if (which & 2) table.refreshNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    app->setStyleSheet(QString());
    app->setPalette(palette);
}
BENCHMARK(BM_MarkerStripAndTableWidgets)
    ->Args({static_cast<int>(ChartType::magnitudeDB), 3})
    ->Args({static_cast<int>(ChartType::groupDelay), 3})
    ->Args({static_cast<int>(ChartType::smithChart), 3})
    ->Args({static_cast<int>(ChartType::magnitudeDB), 1})
    ->Args({static_cast<int>(ChartType::magnitudeDB), 2})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

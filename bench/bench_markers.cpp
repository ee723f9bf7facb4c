// The value work of one rebuild of the marker strip and the marker table: 20 markers over 4 two-port
// sets of 100,001 points, magnitude readings for the strip's first two sets, group delay on top,
// and the table's rows with a sort; and one move of the pointer over the Smith chart with every
// parameter of the four sets shown; and the decimals that write the points of 10,000 small sets, or
// of four large ones, apart, found at each change of the loaded data.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_markers_sets.h"
#include "chart/frequency_text.h"
#include "chart/marker_box.h"
#include "chart/marker_readout.h"
#include "chart/marker_values.h"
#include "chart/smith_hover.h"

using namespace korvex;

namespace {

void BM_MarkerStripAndTableRebuild(benchmark::State& state) {
    const auto sets = bench::fourBigTwoPortSets();
    const auto markers = bench::twentyMarkers();
    const auto type = static_cast<ChartType>(state.range(0));
    const std::vector<int> selected{0, 1, 2, 3};
    for (auto _ : state) {
        std::size_t chars = 0;
        for (double f : markers)
            for (int n = 0; n < 2; ++n)
                for (int i : selected)
                    chars += markerReading(ownShownData(*sets[n]), i, f, type, SmithDataFormat::resistReact50)
                                 .text.size();
        // The table's rows as the window's table makes them, sorted by a marker's values, each
        // row read as it shows.
        MarkerBoxInput in;
        in.files = &sets;
        in.loadedPortCount = 2;
        in.chartType = type;
        in.markersGhz = markers;
        in.tableChips = selected;
        in.tableSortColumn = 5;
        in.tableSortAscending = false;
        const MarkerBoxReadouts table(std::move(in));
        for (std::size_t r = 0; r < table.tableRowCount(); ++r) chars += table.tableRow(r).values.size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_MarkerStripAndTableRebuild)
    ->Arg(static_cast<int>(ChartType::magnitudeDB))
    ->Arg(static_cast<int>(ChartType::groupDelay))
    ->Unit(benchmark::kMillisecond);

void BM_SmithHoverMove(benchmark::State& state) {
    const auto sets = bench::fourBigTwoPortSets();
    const std::vector<bool> visible(4, true);
    SmithHoverQuery q;
    q.width = q.height = 600.0;
    q.xView = q.yView = {-1.0, 1.0};
    q.freqView = {0.5, 6.0};
    q.files = sets;
    q.paramVisible = &visible;
    double px = 300.0;
    for (auto _ : state) {
        q.px = px = px == 300.0 ? 301.0 : 300.0;
        q.py = 150.0;  // on the circle the sets' values run round
        auto update = updateSmithHover(q);
        benchmark::DoNotOptimize(update.rows.data());
    }
}
BENCHMARK(BM_SmithHoverMove)->Unit(benchmark::kMillisecond);

// Sets on 1 MHz grids from 1 GHz, each starting a megahertz above the one before so that none is the
// sweep of another: every neighbouring pair is one last place apart, so each is read.
void BM_PointDecimalsOfLoadedSets(benchmark::State& state) {
    std::vector<RFFilePtr> sets;
    for (int s = 0; s < state.range(0); ++s) {
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i < state.range(1); ++i)
            pts.emplace_back((1000.0 + s + i) / 1000.0,
                             SParamList(std::vector<Complex>(4, Complex{0.5, 0.1})));
        sets.push_back(makeRFFile("set" + std::to_string(s) + ".s2p", std::move(pts)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(pointDecimals(sets));
}
BENCHMARK(BM_PointDecimalsOfLoadedSets)->Args({10000, 201})->Args({4, 100001})->Unit(benchmark::kMillisecond);

}  // namespace

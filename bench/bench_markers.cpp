// The value work of one rebuild of the marker strip and the marker table: 20 markers over 4 two-port
// sets of 100,001 points, magnitude readings for the strip's first two sets, group delay on top,
// and the table's rows with a sort; and one move of the pointer over the Smith chart with every
// parameter of the four sets shown.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_markers_sets.h"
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
        auto rows = buildMarkerValueRows(sets, selected, 2, markers, {}, type);
        sortMarkerValueRows(rows, 5, false);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(rows.data());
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

}  // namespace

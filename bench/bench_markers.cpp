// The value work of one rebuild of the marker strip and the marker table: 20 markers over 4 two-port
// sets of 100,001 points, magnitude readings for the strip's first two sets, group delay on top,
// and the table's rows with a sort.
#include <benchmark/benchmark.h>

#include <cmath>

#include "chart/marker_readout.h"
#include "chart/marker_values.h"

using namespace korvex;

namespace {

std::vector<RFFilePtr> bigSets() {
    std::vector<RFFilePtr> sets;
    for (int s = 0; s < 4; ++s) {
        std::vector<TouchstonePoint> pts;
        pts.reserve(100001);
        for (int i = 0; i <= 100000; ++i) {
            const double f = 0.5 + 5.5 * i / 100000.0;
            const double ph = -2 * M_PI * f * (1.0 + s);
            std::vector<Complex> v(4, Complex{0.5 * std::cos(ph), 0.5 * std::sin(ph)});
            pts.emplace_back(f, SParamList(v));
        }
        sets.push_back(makeRFFile("set" + std::to_string(s) + ".s2p", std::move(pts)));
    }
    return sets;
}

std::vector<double> twentyMarkers() {
    std::vector<double> m;
    for (int k = 0; k < 20; ++k) m.push_back(0.6 + 0.27 * k);
    return m;
}

void BM_MarkerStripAndTableRebuild(benchmark::State& state) {
    const auto sets = bigSets();
    const auto markers = twentyMarkers();
    const auto type = static_cast<ChartType>(state.range(0));
    const std::vector<int> selected{0, 1, 2, 3};
    for (auto _ : state) {
        std::size_t chars = 0;
        for (double f : markers)
            for (int n = 0; n < 2; ++n)
                for (int i : selected)
                    chars += markerReading(sets[n]->s2pData, i, f, type, SmithDataFormat::resistReact50)
                                 .text.size();
        auto rows = buildMarkerValueRows(sets, selected, markers);
        sortMarkerValueRows(rows, 5, false);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_MarkerStripAndTableRebuild)
    ->Arg(static_cast<int>(ChartType::magnitudeDB))
    ->Arg(static_cast<int>(ChartType::groupDelay))
    ->Unit(benchmark::kMillisecond);

}  // namespace

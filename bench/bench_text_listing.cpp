// The Text view's worker: finding the rows of a noisy two-port of 1,000,000 points inside the view
// and the width of its longest row, by format. The listing shows when this is done; a row on screen
// is written when it is painted ("row_ns": one point line).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "chart/data_views.h"

using namespace korvex;

namespace {

RFFilePtr noisyTwoPort(std::size_t n) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    std::uint64_t seed = 7;
    const auto noise = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    for (std::size_t i = 0; i < n; ++i) {
        SParamList s;
        for (int v = 0; v < 4; ++v) s.push_back({noise(), noise()});
        pts.emplace_back(1.0 + 5.0 * static_cast<double>(i) / static_cast<double>(n - 1), std::move(s));
    }
    return makeRFFile("noisy.s2p", std::move(pts));
}

const char* const kFormats[] = {"RI", "DB", "MA"};

// Argument: 0 RI, 1 DB, 2 MA.
void BM_TextListingRows(benchmark::State& state) {
    static const RFFilePtr set = noisyTwoPort(1'000'000);
    set->format = kFormats[state.range(0)];
    std::size_t rows = 0;
    for (auto _ : state) {
        auto listing = textListingHeadings({set}, {0.0, 10.0}).front();
        findTextListingRows(listing);
        rows = listing.rowCount;
        benchmark::DoNotOptimize(listing.widestRow);
    }
    state.counters["rows"] = static_cast<double>(rows);
    std::string row;
    const auto& pts = set->s2pData;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 10000; ++i) {
        row.clear();
        appendTextRow(row, pts[i * 97], kFormats[state.range(0)]);
    }
    state.counters["row_ns"] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 10000;
}
BENCHMARK(BM_TextListingRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

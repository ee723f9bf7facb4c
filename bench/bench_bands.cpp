/*
 * Times the three band look-ups over the same 10,000 random passbands. randomRanges builds the
 * passbands once, and runOverRanges runs one look-up over all of them per iteration, summing what
 * each call returns.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bands/band_lookups.h"

using namespace korvex;

namespace {

constexpr int kRanges = 10000;

// Passbands as the converter meets them: anywhere from 400 MHz to 8 GHz, 1 to 200 MHz wide.
const std::vector<FreqRange>& randomRanges() {
    // Built on the first call only; the fixed seed 7 gives the same passbands every run, so
    // results compare across runs.
    static const std::vector<FreqRange> ranges = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> low(400.0, 8000.0);
        std::uniform_real_distribution<double> width(1.0, 200.0);
        std::vector<FreqRange> out;
        out.reserve(kRanges);
        for (int i = 0; i < kRanges; ++i) {
            const double lo = low(rng);
            // High always exceeds low by 1 to 200 MHz, so a range can end as high as 8200 MHz.
            out.push_back({lo, lo + width(rng)});
        }
        return out;
    }();
    return ranges;
}

// One iteration = 10,000 look-ups over every row of the tables.
template <class Lookup>
void runOverRanges(benchmark::State& state, Lookup lookup) {
    const auto& ranges = randomRanges();
    allBands();  // build the tables outside the timing
    for (auto _ : state) {
        std::size_t found = 0;
        // The containing look-up adds 0 or 1 through has_value, so every look-up adds a count.
        for (const FreqRange& r : ranges) found += lookup(r);
        benchmark::DoNotOptimize(found);
    }
    // Items per second then counts single look-ups, not iterations.
    state.SetItemsProcessed(state.iterations() * kRanges);
}

void BM_MatchBandsInRange10k(benchmark::State& state) {
    runOverRanges(
        state, [](const FreqRange& r) { return matchBandsInRangeMHz(std::nullopt, r.low, r.high).size(); });
}

void BM_MatchBandsContainedInRegion10k(benchmark::State& state) {
    runOverRanges(state, [](const FreqRange& r) {
        return matchBandsContainedInRegionMHz(std::nullopt, r.low, r.high).size();
    });
}

void BM_MatchBandContainingRegion10k(benchmark::State& state) {
    runOverRanges(state, [](const FreqRange& r) -> std::size_t {
        return matchBandContainingRegionMHz(std::nullopt, r.low, r.high).has_value();
    });
}

}  // namespace

BENCHMARK(BM_MatchBandsInRange10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchBandsContainedInRegion10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchBandContainingRegion10k)->Unit(benchmark::kMillisecond);

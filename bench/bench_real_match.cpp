#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "match/real_matching_engine.h"

using namespace korvex;

namespace {

// The library installed with the program, read from the source tree.
const LibraryManager& shippedLibrary() {
    static LibraryManager library;
    if (!library.loaded()) library.loadIndex(KORVEX_SOURCE_DIR "/assets/library/index.json");
    return library;
}

// A passive two-port over 1 ... 3 GHz in 1 MHz steps, poorly matched at both ports.
std::vector<TouchstonePoint> passiveTwoPort() {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i <= 2000; ++i) {
        const double f = 1.0 + 0.001 * i;
        const double t = f - 2.0;
        const Complex s21 = Complex::fromPolar(0.7, 1.7 - 2.0 * t);
        pts.emplace_back(f, SParamList{Complex::fromPolar(0.6, -1.0 - 0.6 * t), s21, s21,
                                       Complex::fromPolar(0.55, -0.5 - 0.4 * t)});
    }
    return pts;
}

// Pi networks at both ports with values in the middle of the library, so that every element gets
// its full list of neighbours: 61 x 21 x 61 combinations per port in the second pass, each judged
// at 61 points of a band holding 120 device points.
RealMatchRequest worstRequest(bool secondPass) {
    RealMatchRequest rq;
    rq.dutData = std::make_shared<const std::vector<TouchstonePoint>>(passiveTwoPort());
    rq.inputConfig = CircuitConfig::seriesL;
    const std::vector<double> pi{5e-12, 3e-9, 5e-12};
    rq.idealResult =
        MatchingResult(CircuitConfig::seriesL, MatchTopology::pi_type, {{1, CircuitConfig::seriesL}},
                       {{1, MatchTopology::pi_type}}, {false, true, false}, pi[0], pi[1], pi[2], "ideal", {},
                       {{1, "ideal"}}, {{1, pi}}, "ideal");
    rq.outputPorts = {1};
    rq.outputFreqs = {2.0005};
    rq.centerFreqGHz = 2.0005;
    rq.bandwidthMHz = 119.9;
    rq.tuneMode = TuneMode::minimizeLoss;
    if (secondPass) {
        rq.lcSweepStepsLOverride = 10;
        rq.lcSweepStepsCOverride = 30;
    }
    return rq;
}

void runPass(benchmark::State& state, bool secondPass) {
    const LibraryManager& library = shippedLibrary();
    if (!library.loaded()) {
        state.SkipWithError("library index not found");
        return;
    }
    const RealMatchRequest rq = worstRequest(secondPass);
    const double half = rq.bandwidthMHz / 2000.0;
    state.counters["evalPoints"] = static_cast<double>(
        RealMatchingEngine::_selectEvalData(*rq.dutData, rq.tuneMode, rq.centerFreqGHz + half,
                                            rq.centerFreqGHz - half, rq.centerFreqGHz)
            .size());
    for (auto _ : state) {
        const RealMatchOutcome out =
            RealMatchingEngine::runRealMatch(rq, library, nullptr, [](std::string_view) {});
        if (!out.result) state.SkipWithError("no result");
        benchmark::DoNotOptimize(out.result);
    }
}

}  // namespace

// The dialog's second pass in its worst case: Pi networks on both ports. It runs on a worker, so it
// never holds the interface thread; this is how long the dialog shows its progress bar.
void BM_RealMatchSecondPassPiBothPorts(benchmark::State& state) {
    runPass(state, true);
}
BENCHMARK(BM_RealMatchSecondPassPiBothPorts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RealMatchFirstPassPiBothPorts(benchmark::State& state) {
    runPass(state, false);
}
BENCHMARK(BM_RealMatchFirstPassPiBothPorts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

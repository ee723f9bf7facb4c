#include <benchmark/benchmark.h>

#include "match/matching_calculator.h"

using namespace korvex;

namespace {

// A transistor-like two-port over [f0, f1]: poor match at both ports, gain forward, little reverse.
std::vector<TouchstonePoint> device(int n, double f0, double f1) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i) {
        const double f = f0 + (f1 - f0) * i / (n - 1);
        const double t = f - 1.0;
        pts.emplace_back(
            f, SParamList{Complex::fromPolar(0.6, -1.0 - 0.3 * t), Complex::fromPolar(2.0, 1.7 - 0.5 * t),
                          Complex::fromPolar(0.05, 0.7), Complex::fromPolar(0.5, -0.5 - 0.2 * t)});
    }
    return pts;
}

MatchRequest bothPorts(std::vector<TouchstonePoint> data, double bandMHz) {
    MatchRequest r;
    r.dutData = std::move(data);
    r.tuneMode = TuneMode::minimizeLoss;
    r.centerFreqGHz = 1.0;
    r.tuneFreqGHz = 1.0;
    r.bandwidthMHz = bandMHz;
    r.outputPorts = {1};
    r.outputFreqs = {1.0};
    r.outputBWs = {bandMHz};
    r.autoTopo = true;
    r.autoCircuitCfg = true;
    return r;
}

// L/C, automatic topology and family, both ports; 44 device points in band thin out to 23.
void BM_LCAutoMatchTwoPort(benchmark::State& state) {
    MatchRequest r = bothPorts(device(44, 0.9, 1.1), 200.0);
    r.componentType = "L/C";
    r.targetMode = TargetMode::targetReturnLoss;
    MatchRandom rng(1);
    r.random = &rng;
    for (auto _ : state) benchmark::DoNotOptimize(MatchingCalculator::calculateMatch(r));
}
BENCHMARK(BM_LCAutoMatchTwoPort)->Unit(benchmark::kMillisecond);

// The worst case: microstrip lines with T-junctions, target impedance, every topology at both
// ports; 80 device points in band thin out to 41.
void BM_MlinTargetImpedanceTwoPort(benchmark::State& state) {
    MatchRequest r = bothPorts(device(80, 0.8, 1.2), 400.0);
    r.componentType = "MLIN";
    r.targetMode = TargetMode::targetImpedance;
    MatchRandom rng(1);
    r.random = &rng;
    for (auto _ : state) benchmark::DoNotOptimize(MatchingCalculator::calculateMatch(r));
}
BENCHMARK(BM_MlinTargetImpedanceTwoPort)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

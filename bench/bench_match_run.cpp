#include <benchmark/benchmark.h>

#include <cmath>

#include "sim/auto_match.h"
#include "sim/z2p_mlin_runs.h"
#include "sim/z2pe.h"

using namespace korvex;

namespace {

// A passive two-port over [f0, f1] GHz, poorly matched at both ports and lossy through: a series
// 15 ohm and 4 nH, a matched 3 dB pad, and a shunt 1.5 pF with 400 ohm.
RFFilePtr passiveTwoPort(int n, double f0, double f1) {
    const double k = std::pow(10.0, 3.0 / 20.0);
    const Complex pa((k + 1 / k) / 2), pb(50.0 * (k - 1 / k) / 2), pc((k - 1 / k) / 100.0);
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i) {
        const double f = f0 + (f1 - f0) * i / (n - 1);
        const double w = 2 * M_PI * f * 1e9;
        const Complex z(15.0, w * 4e-9), y(1.0 / 400.0, w * 1.5e-12);
        // [1 z; 0 1] * [pa pb; pc pa] * [1 0; y 1]
        const Complex a1 = pa + z * pc, b1 = pb + z * pa;
        const Complex a = a1 + b1 * y, b = b1, c = pc + pa * y, d = pa;
        const Complex den = a + b / 50.0 + c * 50.0 + d;
        const Complex s21 = Complex(2.0) / den;
        pts.emplace_back(f, SParamList{(a + b / 50.0 - c * 50.0 - d) / den, s21, s21,
                                       (-a + b / 50.0 - c * 50.0 + d) / den});
    }
    return makeRFFile("bench.s2p", std::move(pts));
}

}  // namespace

// The one-command ideal match of a two-port at both ports (automatic topology, L/C): staged
// attempts, fine-tuning on the 801-point sweep, placing and the final simulation.
void BM_IdealMatchCommandTwoPort(benchmark::State& state) {
    const RFFilePtr file = passiveTwoPort(401, 1.0, 3.0);
    for (auto _ : state) {
        SimulatorModel m;
        m.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = file};
        m.startFreq = 1.0;
        m.endFreq = 3.0;
        m.numPoints = 801;
        const TuneMarkers markers{{2.0}, {{0, 0.1}}, {{0, 2}}};
        const MatchBand band = buildMatchBand(m, *m.dutBlock, &markers);
        const IdealSearchOutcome out = runIdealSearch(m, *m.dutBlock, band);
        if (!out.result) state.SkipWithError("no match");
        resetForMatch(m, *m.dutBlock, 2);
        if (out.result) placeIdealMatch(m, band, *out.result);
        benchmark::DoNotOptimize(m._runSimulation());
    }
}
BENCHMARK(BM_IdealMatchCommandTwoPort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The closed-form microstrip match of a Z2P_E device at both ports on the 801-point sweep, with the
// four re-simulations of its insertions.
void BM_Z2PEMlinAutoRun(benchmark::State& state) {
    const RFFilePtr file =
        makeZ2peDataSet({3.5, 4.0, 4.5}, 4000, Complex(3.54, -14.86), Complex(9.44, 11.68));
    for (auto _ : state) {
        SimulatorModel m;
        m.dutBlock = CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = file};
        m.startFreq = 3.5;
        m.endFreq = 4.5;
        m.numPoints = 801;
        m.tuneFreq = 4.0;
        if (!Z2PMlinRuns::runZ2PStyleAutoMatching(m, {})) state.SkipWithError("no match");
    }
}
BENCHMARK(BM_Z2PEMlinAutoRun)->Unit(benchmark::kMillisecond)->UseRealTime();

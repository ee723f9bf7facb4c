#include <benchmark/benchmark.h>

#include <cmath>

#include "sim/sim_circuit.h"
#include "sim/simulator_model.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::SimCircuit;

namespace {

// A two-port device of 10,001 points from 0.5 to 10.5 GHz with twenty blocks around it: lumped
// series and shunt elements, two-element blocks and two physical lines, ten on each side.
SimCircuit benchCircuit() {
    std::vector<korvex::TouchstonePoint> pts;
    pts.reserve(10001);
    for (int i = 0; i < 10001; ++i) {
        const double f = 0.5 + i * 0.001;
        const double ph = -0.8 * f;
        pts.emplace_back(
            f, korvex::SParamList{Complex::fromPolar(0.3, ph), Complex::fromPolar(0.9, 2 * ph),
                                  Complex::fromPolar(0.9, 2 * ph), Complex::fromPolar(0.25, ph + 0.3)});
    }
    SimCircuit c;
    c.dutBlock =
        CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = korvex::makeRFFile("dut.s2p", pts)};
    c.startFreq = 0.5;
    c.endFreq = 10.5;
    c.numPoints = 10001;
    c.tuneFreq = 2.4;
    const std::vector<CircuitBlock> side = {
        {.type = BlockType::seriesL, .value = 1.2e-9},
        {.type = BlockType::shuntC, .value = 0.8e-12},
        {.type = BlockType::seriesC, .value = 3e-12},
        {.type = BlockType::shuntL, .value = 6.8e-9},
        {.type = BlockType::seriesR, .value = 2},
        {.type = BlockType::seriesParaLC, .value = 2e-9, .value2 = 0.5e-12},
        {.type = BlockType::shuntSerRC, .value = 30, .value2 = 1e-12},
        {.type = BlockType::seriesLine, .value = 1.1e-3, .value2 = 5e-3, .isReal = true},
        {.type = BlockType::shuntR, .value = 500},
        {.type = BlockType::shuntSerLC, .value = 5e-9, .value2 = 0.3e-12},
    };
    c.inputBlocks = side;
    c.outputBranches[2] = side;
    return c;
}

void BM_SweepTwoPort10001Points20Blocks(benchmark::State& state) {
    const SimCircuit c = benchCircuit();
    const auto device = c._findMainDut();
    for (auto _ : state) {
        auto pts = c._simulateCircuitOnce(device, c.inputBlocks, c.outputBranches);
        benchmark::DoNotOptimize(pts.data());
    }
}
BENCHMARK(BM_SweepTwoPort10001Points20Blocks)->Unit(benchmark::kMillisecond);

// The same circuit with ideal lumped parts in place of the two physical lines.
void BM_SweepTwoPort10001PointsLumpedOnly(benchmark::State& state) {
    SimCircuit c = benchCircuit();
    auto lumped = [](std::vector<CircuitBlock>& chain) {
        for (CircuitBlock& b : chain)
            if (b.isTLine()) b = CircuitBlock{.type = BlockType::seriesL, .value = 1e-9};
    };
    lumped(c.inputBlocks);
    lumped(c.outputBranches[2]);
    const auto device = c._findMainDut();
    for (auto _ : state) {
        auto pts = c._simulateCircuitOnce(device, c.inputBlocks, c.outputBranches);
        benchmark::DoNotOptimize(pts.data());
    }
}
BENCHMARK(BM_SweepTwoPort10001PointsLumpedOnly)->Unit(benchmark::kMillisecond);

void BM_Drift100Runs(benchmark::State& state) {
    SimCircuit c = benchCircuit();
    c.driftRuns = 100;
    for (auto _ : state) {
        auto runs = c._runMonteCarloAnalysis(korvex::makeDriftGenerator(1));
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(BM_Drift100Runs)->Unit(benchmark::kMillisecond)->Iterations(2);

// One step of a tuning-marker drag, the work the tab does at most once per frame: the device of
// 10,001 points loaded as the tab loads it (the sweep takes its range and at most 1601 points),
// twenty blocks around it, the tune frequency moved, the lines kept in step and the circuit swept
// with its Smith paths and result comments.
void BM_TuneMarkerDragStep(benchmark::State& state) {
    const SimCircuit base = benchCircuit();
    korvex::SimulatorModel m;
    m.installDevice(base.dutBlock->s2pFile);
    m.inputBlocks = base.inputBlocks;
    m.outputBranches[2] = base.outputBranches.at(2);
    m.tuneFreq = 2.4;
    int step = 0;
    for (auto _ : state) {
        const double f = 2.0 + 0.001 * (step++ % 1000);
        benchmark::DoNotOptimize(m._onTuneFreqChanged(f));
    }
    state.counters["sweepPoints"] = m.numPoints;
}
BENCHMARK(BM_TuneMarkerDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

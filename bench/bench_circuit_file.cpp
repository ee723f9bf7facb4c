#include <benchmark/benchmark.h>

#include <string>

#include "rf/number_text.h"
#include "sim/circuit_file.h"

using korvex::BlockType;
using korvex::SimulatorModel;

namespace {

// A circuit of `branches` output branches of one block each.
SimulatorModel manyBranches(int branches) {
    SimulatorModel m;
    for (int port = 2; port < branches + 2; ++port)
        m.outputBranches[port] = {
            {.id = "blk_" + std::to_string(port), .type = BlockType::seriesR, .value = 10}};
    return m;
}

// Writing must stay linear in the number of branches.
void BM_CircuitFileWrite100000Branches(benchmark::State& state) {
    const SimulatorModel m = manyBranches(100000);
    for (auto _ : state) benchmark::DoNotOptimize(korvex::encodeCircuitFile(m, {}, "t"));
}
BENCHMARK(BM_CircuitFileWrite100000Branches)->Unit(benchmark::kMillisecond);

// The largest circuit a file may hold, opened.
void BM_CircuitFileReadAtBlockLimit(benchmark::State& state) {
    const std::string text =
        korvex::encodeCircuitFile(manyBranches(static_cast<int>(korvex::kMaxCircuitBlocks)), {}, "t");
    for (auto _ : state) benchmark::DoNotOptimize(korvex::decodeCircuitFile(SimulatorModel{}, text));
}
BENCHMARK(BM_CircuitFileReadAtBlockLimit)->Unit(benchmark::kMillisecond);

// A file of a million small blocks (54 MB) is refused before its document is built.
void BM_CircuitFileRefuseMillionBlocks(benchmark::State& state) {
    std::string text = R"({"inputBlocks":[)";
    for (int i = 0; i < 1000000; ++i) text += R"({"id":"blk_1","type":"seriesR","value":1},)";
    text.back() = ']';
    text += "}";
    for (auto _ : state) {
        try {
            (void)korvex::decodeCircuitFile(SimulatorModel{}, text);
        } catch (const korvex::Error&) {
        }
    }
}
BENCHMARK(BM_CircuitFileRefuseMillionBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

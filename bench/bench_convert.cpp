// Speed of the converter's long S-parameter CSV on the largest files RF engineers convert: a
// ten-port sweep of 20,001 points read from disk and written out as long CSV (dB and phase), two
// million lines. bench/bench_convert_vs_skrf.py runs it beside scikit-rf and pandas on the same file.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/sparam_csv.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "ten_port_sweep.h"

namespace {

namespace fs = std::filesystem;

// The folder of the generated input and of the CSV written: KORVEX_CONVERT_BENCH_DIR when set, so
// that the comparison script reads the very same file.
fs::path benchDir() {
    if (const char* d = std::getenv("KORVEX_CONVERT_BENCH_DIR")) return d;
    return fs::temp_directory_path() / ("korvex_bench_convert_" + std::to_string(::getpid()));
}

// The ten-port sweep, written once per run.
const fs::path& tenPortFile() {
    static const fs::path path = [] {
        const fs::path dir = benchDir();
        fs::create_directories(dir);
        const fs::path p = dir / "ten_port.s10p";
        korvex::bench::writeTenPortSweep(p);
        return p;
    }();
    return path;
}

void BM_TenPortToLongCsv(benchmark::State& state) {
    const fs::path in = tenPortFile();
    const fs::path out = in.parent_path() / "ten_port_long_dbPhase.csv";
    for (auto _ : state) {
        const auto file = korvex::readSharedTouchstonePath(in.string()).file;
        const std::string csv = korvex::_csvLong(file, korvex::ValueFormat::dbPhase, korvex::FreqUnit::ghz);
        std::ofstream(out, std::ios::binary).write(csv.data(), static_cast<std::streamsize>(csv.size()));
        benchmark::DoNotOptimize(csv.data());
        state.counters["csvBytes"] = static_cast<double>(csv.size());
    }
}
BENCHMARK(BM_TenPortToLongCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Speed of the converter's long S-parameter CSV on the largest files RF engineers convert: a
// ten-port sweep of 20,001 points read from disk and written out as long CSV (dB and phase), two
// million lines. bench/bench_convert_vs_skrf.py runs it beside scikit-rf and pandas on the same file.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "convert/sparam_csv.h"
#include "rf/touchstone_reader.h"

namespace {

namespace fs = std::filesystem;

// The folder of the generated input and of the CSV written: KORVEX_CONVERT_BENCH_DIR when set, so
// that the comparison script reads the very same file.
fs::path benchDir() {
    if (const char* d = std::getenv("KORVEX_CONVERT_BENCH_DIR")) return d;
    return fs::temp_directory_path() / ("korvex_bench_convert_" + std::to_string(::getpid()));
}

void appendNumber(std::string& out, double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 9);
    out.append(buf, r.ptr);
}

// An instrument-like ten-port file: GHz frequencies, real and imaginary parts with ten significant
// digits, four pairs to a line.
const fs::path& tenPortFile() {
    static const fs::path path = [] {
        const fs::path dir = benchDir();
        fs::create_directories(dir);
        const fs::path p = dir / "ten_port.s10p";
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> unit(-0.7, 0.7);
        std::string out = "! generated ten-port sweep\n# GHz S RI R 50\n";
        const int points = 20'001;
        for (int i = 0; i < points; ++i) {
            appendNumber(out, 0.01 + 20.0 * i / (points - 1));
            for (int k = 0; k < 100; ++k) {
                if (k > 0 && k % 4 == 0) out += '\n';
                out += ' ';
                appendNumber(out, unit(rng));
                out += ' ';
                appendNumber(out, unit(rng));
            }
            out += '\n';
        }
        std::ofstream(p, std::ios::binary) << out;
        return p;
    }();
    return path;
}

void BM_TenPortToLongCsv(benchmark::State& state) {
    const fs::path in = tenPortFile();
    const fs::path out = in.parent_path() / "ten_port_long_dbPhase.csv";
    for (auto _ : state) {
        const auto file = korvex::parseTouchstoneFilePath(in.string());
        const std::string csv = korvex::_csvLong(*file, korvex::ValueFormat::dbPhase, korvex::FreqUnit::ghz);
        std::ofstream(out, std::ios::binary).write(csv.data(), static_cast<std::streamsize>(csv.size()));
        benchmark::DoNotOptimize(csv.data());
        state.counters["csvBytes"] = static_cast<double>(csv.size());
    }
}
BENCHMARK(BM_TenPortToLongCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

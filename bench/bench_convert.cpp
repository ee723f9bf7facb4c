// Speed of the converter's long S-parameter CSV on the largest files RF engineers convert: a
// ten-port sweep of 20,001 points read from disk and written out as long CSV (dB and phase), two
// million lines. bench/bench_convert_vs_skrf.py runs it beside scikit-rf and pandas on the same file.
// And the converter's run over every entry of an archive of thousands of small two-ports, whose cost
// per entry must not grow with the entries; and Freq. Change and Align at 100k, 1 M and the 10 M
// points the range field accepts, whose time must grow linearly with the points (run one size per
// process, --benchmark_filter=BM_FreqChange/10000000, to read its own peak memory).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/zip_builder.h"
#include "convert/converter_engines.h"
#include "convert/resample.h"
#include "convert/sparam_csv.h"
#include "convert/summary_table.h"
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

// An archive of n amplifiers of 11 points in folders of 100, each entry's values its own (S21 near
// +15 dB, S12 near -30 dB), written once per count.
fs::path amplifierZip(int n) {
    const fs::path p = benchDir() / ("lot_of_" + std::to_string(n) + ".zip");
    if (fs::exists(p)) return p;
    fs::create_directories(p.parent_path());
    korvex::test::ZipBuilder zip;
    char line[160];
    for (int k = 0; k < n; ++k) {
        std::string text = "! amplifier " + std::to_string(k) + "\n# GHz S DB R 50\n";
        for (int i = 0; i < 11; ++i) {
            const double d = (k % 997) * 1e-3 + i * 1e-4;
            std::snprintf(line, sizeof line, "%.1f %.4f %d %.4f %d %.4f %d %.4f %d\n", 1.0 + 0.5 * i, -10 - d,
                          -40 - 3 * i, 15 + d, 120 - 5 * i, -30 - d, -70 + 2 * i, -12 - d, 30 + i);
            text += line;
        }
        zip.add("lot" + std::to_string(k / 100) + "/dut_" + std::to_string(k) + ".s2p", text);
    }
    zip.writeTo(p.string());
    return p;
}

// Converter: Select Files of the archive, then SNP > CSV over all its entries. Reports the time per
// entry ("s_per_entry"), which stays flat as the entries grow when each run opens the archive once.
void BM_ZipEntriesToCsv(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path zip = amplifierZip(n);
    const auto inputs = korvex::inputItemsForFile(zip.string(), zip.filename().string());
    if (static_cast<int>(inputs.size()) != n) {
        state.SkipWithError("the archive does not list every entry");
        return;
    }
    const std::string done = "Done: " + std::to_string(n) + " success / 0 failed";
    for (auto _ : state) {
        const auto out = korvex::_runSnpToCsv(inputs, korvex::CsvLayout::wide, korvex::ValueFormat::dbPhase,
                                              korvex::FreqUnit::ghz);
        if (out.status != done) state.SkipWithError(out.status.c_str());
        benchmark::DoNotOptimize(out.exports.size());
    }
    state.SetComplexityN(n);
    state.counters["s_per_entry"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZipEntriesToCsv)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same archive through SNP > Table: every entry analysed in one run.
void BM_ZipEntriesToTable(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path zip = amplifierZip(n);
    const auto inputs = korvex::inputItemsForFile(zip.string(), zip.filename().string());
    const auto keys = korvex::summarySourceKeys(inputs, {});
    for (auto _ : state) {
        const auto out = korvex::runSummaryTable(inputs, keys, korvex::SummarySettings{});
        if (out.error || out.analyzed != n) state.SkipWithError("the entries were not all analysed");
        benchmark::DoNotOptimize(out.csv.size());
    }
    state.SetComplexityN(n);
    state.counters["s_per_entry"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZipEntriesToTable)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A non-reciprocal two-port of `n` points from f0 to f1 GHz, every value its own, handed to the
// converter as the Plot hands a data set over.
korvex::InputItem amplifierItem(const std::string& name, std::size_t n, double f0, double f1, double shift) {
    std::vector<korvex::TouchstonePoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        pts.emplace_back(f0 + (f1 - f0) * t,
                         korvex::SParamList{korvex::Complex::fromPolar(0.3 + 0.1 * t, -1.0 - shift * t),
                                            korvex::Complex::fromPolar(5.6 - t, 2.0 - 3.0 * t),
                                            korvex::Complex::fromPolar(0.03 + 0.01 * t, 0.5 + shift),
                                            korvex::Complex::fromPolar(0.4 - 0.1 * t, 0.9 - t)});
    }
    korvex::InputItem item;
    item.path = "plot:1:" + name;
    item.name = name;
    item.data = std::make_shared<const korvex::RFFile>(name, std::move(pts));
    return item;
}

// The largest resident size the process has had, in MB.
double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The cost per point, which stays flat when the time grows linearly, and the peak memory so far.
void pointCounters(benchmark::State& state, std::int64_t n) {
    state.SetComplexityN(n);
    state.counters["ns_per_point"] =
        benchmark::Counter(static_cast<double>(n) / 1e9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peakRssMB"] = peakRssMb();
}

// 100k, 1 M and the 10 M points the range field accepts, one run each.
void largeCounts(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
    b->Complexity(benchmark::oN);
}

// What Run of Freq. Change does on the window thread: the fields checked; the grid is made by the run.
void BM_FreqChangeRunStep(benchmark::State& state) {
    const korvex::RangeFields fields{"0.5", "3.5", true, std::to_string(state.range(0)), "0.001"};
    for (auto _ : state) {
        auto check = korvex::precheckFreqRange(std::string("plot:1:amp.s2p"), fields);
        if (check.refused) state.SkipWithError(check.refused->status.c_str());
        benchmark::DoNotOptimize(check.makeGrid);
    }
}
BENCHMARK(BM_FreqChangeRunStep)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// Freq. Change of a 2,001-point amplifier measured 1 to 3 GHz onto n points from 0.5 to 3.5 GHz,
// written as RI: the worker's whole run, the export text included.
void BM_FreqChange(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const std::optional<korvex::InputItem> source = amplifierItem("amp.s2p", 2001, 1.0, 3.0, 0.2);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The grid as the run makes it, on the worker.
        const std::vector<double> grid = korvex::gridByPoints(0.5, 3.5, n);
        const auto out = korvex::_runFreqRangeModify(source->path, source, grid,
                                                     korvex::TouchstoneOutFormat::ri, korvex::FreqUnit::ghz);
        if (!out.success || out.exports.size() != 1) state.SkipWithError(out.status.c_str());
        bytes = out.exports.empty() ? 0 : out.exports.front().content.size();
    }
    pointCounters(state, n);
    state.counters["textMB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_FreqChange)->Apply(largeCounts);

// Align of two n-point amplifiers on grids of their own (B shifted by a third of a step): B is
// resampled onto A's frequencies and both are written.
void BM_Align(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const double step = 2.0 / static_cast<double>(n - 1);
    const std::optional<korvex::InputItem> a = amplifierItem("a.s2p", n, 1.0, 3.0, 0.2);
    const std::optional<korvex::InputItem> b = amplifierItem("b.s2p", n, 1.0 + step / 3, 3.0 + step / 3, 0.7);
    for (auto _ : state) {
        const auto out = korvex::_runAlignTwoSnp(a->path, a, b->path, b, korvex::AlignGrid::useA,
                                                 korvex::TouchstoneOutFormat::ri, korvex::FreqUnit::ghz);
        if (!out.success || out.exports.size() != 2) state.SkipWithError(out.status.c_str());
    }
    pointCounters(state, static_cast<std::int64_t>(n));
}
BENCHMARK(BM_Align)->Apply(largeCounts);

}  // namespace

// Opening a CSV of one line of millions of cells ("1,1,1,..."), as the chart's Open CSV and the
// converter read it: the time until the refusal and the peak memory of the process while it is read.
// The cells of a line are charged to the read budget before they are taken, so the refusal comes
// after a count of the line's commas, and the memory beyond the text stays near nothing. Also the
// time both readers take to group a long-layout sweep into its points.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/sparam_csv.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"

namespace {

namespace fs = std::filesystem;

// "1,1,1,..." of `bytes` bytes, no line end.
std::string oneLine(std::size_t bytes) {
    std::string line(bytes, ',');
    for (std::size_t i = 0; i < bytes; i += 2) line[i] = '1';
    return line;
}

// The peak resident memory of the process since the last reset, in MiB: Linux keeps it in VmHWM
// and lets a process reset it through clear_refs.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// What a refusal said, or "read" when none came.
template <class Read>
std::string refusalOf(Read read) {
    try {
        read();
    } catch (const korvex::Error& e) {
        return e.what();
    }
    return "read";
}

template <class Read>
void measure(benchmark::State& state, std::size_t textBytes, Read read) {
    double peak = 0;
    std::string refusal;
    for (auto _ : state) {
        resetPeakMemory();
        refusal = refusalOf(read);
        peak = std::max(peak, peakMemoryMiB());
    }
    state.counters["text_MiB"] = static_cast<double>(textBytes) / (1 << 20);
    state.counters["peak_MiB"] = peak;
    state.SetLabel(refusal.substr(0, 120));
}

// The chart's Open CSV of the file (readCsvFile), the line `state.range(0)` MB long.
void BM_OpenCsvFileOfOneLongLine(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
    const fs::path path =
        fs::temp_directory_path() / ("korvex_bench_line_" + std::to_string(::getpid()) + ".csv");
    {
        const std::string line = oneLine(bytes);
        std::ofstream(path, std::ios::binary).write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    measure(state, bytes, [&] { (void)korvex::readCsvFile(path.string()); });
    fs::remove(path);
}
BENCHMARK(BM_OpenCsvFileOfOneLongLine)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

// The converter's reader of a header of one long line, the text already in memory.
void BM_ConverterCsvOfOneLongHeader(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
    const std::string text = "Freq(GHz)," + oneLine(bytes);
    measure(state, bytes, [&] { (void)korvex::_parseCsvToRfFileForPlot(text, "line.csv"); });
}
BENCHMARK(BM_ConverterCsvOfOneLongHeader)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both readers of the long layout on `state.range(0)` million lines, each of its own frequency (a
// one-port sweep), the text already in memory: the lines are grouped into points by frequency.
void BM_LongCsvOfOwnFrequencies(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0)) * 1'000'000;
    std::string text = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    for (std::size_t i = 0; i < lines; ++i) text += std::to_string(i) + ",1,1,0.5,-0.25\n";
    const bool chart = state.range(1) == 0;
    measure(state, text.size(), [&] {
        (void)(chart ? korvex::_parseCsvToRfFile(text, "long.csv")
                     : korvex::_parseCsvToRfFileForPlot(text, "long.csv"));
    });
    state.SetLabel(chart ? "chart" : "converter");
}
BENCHMARK(BM_LongCsvOfOwnFrequencies)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Open CSV of an analyser's comma trace export of `state.range(0)` hundred thousand points of a two-port,
// its "freq" column stating no unit: in Hz (range(1) 0), which the first row of 1e6 and more decides,
// or in GHz (range(1) 1), which takes every row of the column to decide. Every line ends with a
// separator, as the analyser writes it.
void BM_OpenAnalyserExportWithoutUnit(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0)) * 100'000;
    const bool ghz = state.range(1) == 1;
    std::string text = "freq,reTrc1_S11,imTrc1_S11,reTrc2_S21,imTrc2_S21,reTrc3_S12,imTrc3_S12,reTrc4_S22,imTrc4_S22,\n";
    for (std::size_t i = 0; i < points; ++i) {
        const double f = 1e6 + 3e9 * static_cast<double>(i) / static_cast<double>(points);
        text += korvex::toShortString(ghz ? f / 1e9 : f) +
                ",0.125,-0.25,3.5,1.25,0.0125,0.003,-0.375,0.5,\n";
    }
    const fs::path path =
        fs::temp_directory_path() / ("korvex_bench_export_" + std::to_string(::getpid()) + ".csv");
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    measure(state, text.size(), [&] { (void)korvex::readCsvFile(path.string()); });
    state.SetLabel(ghz ? "GHz" : "Hz");
    fs::remove(path);
}
BENCHMARK(BM_OpenAnalyserExportWithoutUnit)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

// Speed of the Touchstone readers on generated sweeps of the sizes RF engineers open: a long two-port
// sweep, a ten-port with its records spread over many lines, and a four-port in dB with hertz.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "sim/sim_touchstone.h"

namespace {

enum class Layout { twoPortRi, tenPortRi, fourPortDbHz };

void appendNumber(std::string& out, double v, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
    out.append(buf, r.ptr);
}

// Instrument-like text: whole hertz or GHz frequencies, values with ten significant digits, and at
// most four value pairs on a line for more than two ports.
std::string makeText(Layout layout) {
    const int ports = layout == Layout::twoPortRi ? 2 : layout == Layout::tenPortRi ? 10 : 4;
    const int points = layout == Layout::twoPortRi ? 1'000'000 : 20'001;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::string out = "! generated sweep\n";
    out += layout == Layout::fourPortDbHz ? "# Hz S DB R 50\n" : "# GHz S RI R 50\n";
    out.reserve(static_cast<std::size_t>(points) * static_cast<std::size_t>(ports * ports) * 36);
    for (int i = 0; i < points; ++i) {
        const double ghz = 0.01 + 6.0 * i / (points - 1);
        if (layout == Layout::fourPortDbHz) {
            out += std::to_string(static_cast<long long>(ghz * 1e9));
        } else {
            appendNumber(out, ghz, 9);
        }
        const int pairs = ports * ports;
        for (int k = 0; k < pairs; ++k) {
            if (ports > 2 && k > 0 && k % 4 == 0) out += '\n';
            out += ' ';
            if (layout == Layout::fourPortDbHz) {
                appendNumber(out, -40.0 * (unit(rng) + 1.0), 9);
                out += ' ';
                appendNumber(out, 180.0 * unit(rng), 9);
            } else {
                appendNumber(out, unit(rng), 9);
                out += ' ';
                appendNumber(out, unit(rng), 9);
            }
        }
        out += '\n';
    }
    return out;
}

// The generated files live in a temporary folder for the run and are removed at its end.
class Files {
  public:
    static Files& get() {
        static Files files;
        return files;
    }
    const std::string& path(Layout layout) {
        std::string& p = paths_[static_cast<int>(layout)];
        if (p.empty()) {
            static const char* const names[] = {"two_port_ri.s2p", "ten_port_ri.s10p", "four_port_db_hz.s4p"};
            p = (dir_ / names[static_cast<int>(layout)]).string();
            const std::string text = makeText(layout);
            std::FILE* f = std::fopen(p.c_str(), "wb");
            if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
            std::fclose(f);
        }
        return p;
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    Files()
        : dir_(std::filesystem::temp_directory_path() /
               ("korvex_bench_touchstone_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    std::filesystem::path dir_;
    std::string paths_[3];
};

// Reading the file and parsing it into records, as opening a file does.
void BM_ReadTouchstoneFile(benchmark::State& state, Layout layout) {
    const std::string& path = Files::get().path(layout);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    std::size_t points = 0;
    for (auto _ : state) {
        auto file = korvex::readSharedTouchstonePath(path).file;
        if (file.s2pData.empty()) {
            state.SkipWithError("the file did not read");
            return;
        }
        points = file.s2pData.size();
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["points"] = static_cast<double>(points);
}

// Parsing text already in memory, with the shared and the chart reader.
void BM_ParseTouchstoneText(benchmark::State& state, Layout layout, bool chart) {
    const std::string& path = Files::get().path(layout);
    const std::string text = korvex::readFileBytes(path);
    const std::string name = std::filesystem::path(path).filename().string();
    for (auto _ : state) {
        if (chart) {
            auto file = korvex::readChartTouchstone(name, text);
            benchmark::DoNotOptimize(file);
        } else {
            auto file = korvex::_parseContent(name, text);
            benchmark::DoNotOptimize(file);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The file picked for a Simulator block, read as the Plot reads a file.
void BM_ReadSimulatorBlockFile(benchmark::State& state, Layout layout) {
    const std::string& path = Files::get().path(layout);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        auto file = korvex::readSnpFileForBlock(path);
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReadTouchstoneFile, two_port_ri_1M, Layout::twoPortRi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTouchstoneFile, ten_port_ri_20001, Layout::tenPortRi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTouchstoneFile, four_port_db_hz_20001, Layout::fourPortDbHz)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseTouchstoneText, shared_two_port_ri_1M, Layout::twoPortRi, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseTouchstoneText, chart_two_port_ri_1M, Layout::twoPortRi, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseTouchstoneText, shared_ten_port_ri_20001, Layout::tenPortRi, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseTouchstoneText, shared_four_port_db_hz_20001, Layout::fourPortDbHz, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSimulatorBlockFile, two_port_ri_1M, Layout::twoPortRi)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadSimulatorBlockFile, ten_port_ri_20001, Layout::tenPortRi)
    ->Unit(benchmark::kMillisecond);

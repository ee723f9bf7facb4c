/*
 * Draws random variations of a circuit's element values and sweeps each varied copy as one Monte
 * Carlo run. _applyDriftDialogValues checks and stores the dialog's tolerances and run count, and
 * _driftToleranceTable turns the enabled tolerances into a table keyed by letter.
 * _cloneBlockWithRandomTolerance scales one block's values with draws from a UniformSource.
 * _runMonteCarloAnalysis draws every copy in sequence, then simulates the copies on several
 * threads. _checkDriftCompatibility refuses circuits holding ideal lines or real lumped elements.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "rf/number_text.h"
#include "sim/circuit_values.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Multiplier of one varied value: 1 + t/100 * (2u - 1); no draw for a tolerance of 0 or less.
double factor(double tolPercent, const UniformSource& generator) {
    // The negated test also returns 1 for a NaN tolerance. With t = 10 and u = 0.75 the factor is
    // 1 + 0.1 * 0.5 = 1.05, and u in [0, 1) keeps it within [0.9, 1.1).
    if (!(tolPercent > 0.0)) return 1.0;
    return 1.0 + tolPercent / 100.0 * (2.0 * generator() - 1.0);
}

// Tolerance key of the first or second element of a kind.
std::string_view toleranceKey(BlockType type, bool first) {
    const std::string_view n = name(type);
    // Kinds from seriesParaLC on are pairs, and the name's ending gives each element's letter: an
    // LC pair gives L then C, and any pair not ending in LC or LR gives R then C.
    if (type >= BlockType::seriesParaLC) {
        if (endsWith(n, "LC")) return first ? "L" : "C";
        if (endsWith(n, "LR")) return first ? "L" : "R";
        return first ? "R" : "C";
    }
    // A single element takes the first of L, C and R found in its name, tested in that order.
    if (n.find('L') != std::string_view::npos) return "L";
    if (n.find('C') != std::string_view::npos) return "C";
    return "R";
}

double getTolForType(const DriftToleranceTable& table, BlockType type, bool first) {
    const auto it = table.find(std::string(toleranceKey(type, first)));
    // A letter missing from the table gives 0, which factor turns into no change.
    return it == table.end() ? 0.0 : it->second;
}

}  // namespace

UniformSource makeDriftGenerator(std::uint64_t seed) {
    // Copies of the returned function share one engine, so they advance one sequence, and one seed
    // always yields the same draws.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    // 53 random bits scaled into [0, 1): never 1, unlike a rounded floating-point draw.
    return [engine]() { return static_cast<double>((*engine)() >> 11) * 0x1.0p-53; };
}

UniformSource makeDriftGenerator() {
    // Seeded from the wall clock in milliseconds, so generators made within the same millisecond
    // draw the same sequence.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return makeDriftGenerator(static_cast<std::uint64_t>(ms));
}

std::string SimCircuit::driftRunName(int run) {
    std::string digits = std::to_string(run);
    // Pads to two digits: run 3 gives "Drift MC #03" and run 100 gives "Drift MC #100".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return "Drift MC #" + digits;
}

std::optional<std::string> SimCircuit::_checkDriftCompatibility() const {
    auto checkBlock = [](const CircuitBlock& b) -> std::optional<std::string> {
        // Ports and the block with id "DUT_SNP" are never refused.
        if (b.type == BlockType::port || b.id == "DUT_SNP") return std::nullopt;
        if (b.isTLine() && !b.isReal) {
            return std::string(
                "Ideal Transmission Lines (Microstrip/Stub) are not supported in Drift analysis.\n"
                "Please convert to Real or remove them.");
        }
        if (!b.isTLine() && (b.isReal || b.isReal2)) {
            return std::string(
                "Real R/L/C components (S-Param based) are not supported in Drift analysis.\n"
                "Please use Ideal components.");
        }
        return std::nullopt;
    };
    // The first refused block wins, searching the input chain first and then the branches in port
    // order.
    for (const CircuitBlock& b : inputBlocks)
        if (auto message = checkBlock(b)) return message;
    for (const auto& [port, chain] : outputBranches)
        for (const CircuitBlock& b : chain)
            if (auto message = checkBlock(b)) return message;
    return std::nullopt;
}

DriftToleranceTable SimCircuit::_driftToleranceTable() const {
    // A quantity whose use flag is off gets tolerance 0, so its values stay as they are.
    return {
        {"R", driftUseR ? driftTolR : 0.0},       {"L", driftUseL ? driftTolL : 0.0},
        {"C", driftUseC ? driftTolC : 0.0},       {"W", driftUseW ? driftTolW : 0.0},
        {"Len", driftUseLen ? driftTolLen : 0.0},
    };
}

std::optional<std::string> SimCircuit::_applyDriftDialogValues(
    const std::string& tolR, const std::string& tolL, const std::string& tolC, const std::string& tolW,
    const std::string& tolLen, const std::string& runs) {
    // Blank or unparsable text falls back to 10 percent.
    auto tolerance = [](const std::string& text) { return parseDouble(trim(text)).value_or(10.0); };
    const double tolerances[] = {tolerance(tolR), tolerance(tolL), tolerance(tolC), tolerance(tolW),
                                 tolerance(tolLen)};
    const char* rows[] = {"Ideal R", "Ideal L", "Ideal C", "MLine Width", "MLine Length"};
    // All five are checked before any is stored, so a refusal leaves every tolerance and the run
    // count unchanged.
    for (int i = 0; i < 5; ++i)
        if (auto refusal = valueRefusal([&] { checkDriftTolerance(tolerances[i], rows[i]); })) return refusal;
    driftTolR = tolerances[0];
    driftTolL = tolerances[1];
    driftTolC = tolerances[2];
    driftTolW = tolerances[3];
    driftTolLen = tolerances[4];

    // A whole number only; anything else gives the default of 30 runs.
    int count = 30;
    const std::string_view text = trim(runs);
    const std::optional<double> value = parseDouble(text);
    // The text test rejects forms such as "30.0" or "3e1", which parse to whole numbers.
    const bool whole = value && std::isfinite(*value) && std::floor(*value) == *value &&
                       text.find_first_of(".eE") == std::string_view::npos;
    // Clamping before the cast keeps the conversion in int range, and the final clamp makes "0"
    // give 1 run and "500" give 100.
    if (whole) count = static_cast<int>(std::clamp(*value, -1e9, 1e9));
    driftRuns = std::clamp(count, 1, 100);
    return std::nullopt;
}

CircuitBlock SimCircuit::_cloneBlockWithRandomTolerance(const CircuitBlock& block,
                                                        const DriftToleranceTable& table,
                                                        const UniformSource& generator) {
    CircuitBlock copy = block.clone();
    if (copy.type == BlockType::port || copy.type == BlockType::s2p || copy.id == "DUT_SNP") return copy;
    // A line varies its width (value) with W and its length (value2) with Len.
    if (copy.isTLine()) {
        const auto w = table.find("W");
        const auto len = table.find("Len");
        if (w != table.end() && w->second > 0.0) copy.value *= factor(w->second, generator);
        if (len != table.end() && len->second > 0.0) copy.value2 *= factor(len->second, generator);
        return copy;
    }
    // Each ideal element of a pair varies with its own letter's tolerance, and a real element
    // keeps its value.
    if (copy.isComposite()) {
        if (!copy.isReal) copy.value *= factor(getTolForType(table, copy.type, true), generator);
        if (!copy.isReal2) copy.value2 *= factor(getTolForType(table, copy.type, false), generator);
        return copy;
    }
    if (!copy.isReal) copy.value *= factor(getTolForType(table, copy.type, true), generator);
    return copy;
}

std::vector<DriftRun> SimCircuit::_runMonteCarloAnalysis(const UniformSource& generator) const {
    const int runs = std::clamp(driftRuns, 1, 100);
    const DriftToleranceTable table = _driftToleranceTable();
    const std::optional<CircuitBlock> dut = _findMainDut();

    // Every run's varied circuit is drawn first, run by run in the order of the draws, so the
    // results do not depend on how the sweeps are then spread over the processor's cores.
    struct Varied {
        std::vector<CircuitBlock> chain;
        std::map<int, std::vector<CircuitBlock>> branches;
    };
    std::vector<Varied> varied(static_cast<std::size_t>(runs));
    // A draw is taken only for a value with a positive tolerance, so a fixed seed and table give
    // run i the same copy every time.
    for (Varied& v : varied) {
        v.chain.reserve(inputBlocks.size());
        for (const CircuitBlock& b : inputBlocks)
            v.chain.push_back(_cloneBlockWithRandomTolerance(b, table, generator));
        for (const auto& [port, blocks] : outputBranches) {
            std::vector<CircuitBlock>& copied = v.branches[port];
            copied.reserve(blocks.size());
            for (const CircuitBlock& b : blocks)
                copied.push_back(_cloneBlockWithRandomTolerance(b, table, generator));
        }
    }

    std::vector<DriftRun> result(static_cast<std::size_t>(runs));
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&]() {
        try {
            // Each thread claims the next index from the shared counter until it reaches runs, so
            // each run is simulated once and each result slot has one writer.
            for (int i = next++; i < runs; i = next++) {
                const Varied& v = varied[static_cast<std::size_t>(i)];
                result[static_cast<std::size_t>(i)] = {driftRunName(i + 1),
                                                       _simulateCircuitOnce(dut, v.chain, v.branches)};
            }
        } catch (...) {
            // Only the first exception is kept, and setting next to runs makes every thread stop
            // after its current run.
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            next = runs;
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread also works: with 8 cores and 3 runs, 2 helper threads are started.
    const int helpers = std::min(static_cast<int>(cores), runs) - 1;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& th : threads) th.join();
    // The failure is rethrown only after every helper has been joined.
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace korvex

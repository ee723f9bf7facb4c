// A whole circuit file as the Simulator tab opens it, and the same text taken as the simulator
// snapshot that configuration files carry. Whatever opens or is taken must save and open again: a
// circuit the program wrote that it then refuses is a finding, so it aborts rather than reading as a
// refusal.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "rf/number_text.h"
#include "sim/circuit_file.h"

namespace {

// Opens a circuit file the program wrote; a refusal is a finding.
void requireReopens(const korvex::SimulatorModel& start, const std::string& written, const char* what) {
    if (written.empty()) return;
    try {
        (void)korvex::decodeCircuitFile(start, written);
    } catch (const korvex::Error& e) {
        std::fprintf(stderr, "the circuit file saved from %s does not open again: %s\n", what, e.what());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view text = fuzz::bytesOf(data, size);
    const SimulatorModel start;
    std::string again;
    try {
        const LoadedCircuit loaded = decodeCircuitFile(start, text);
        again = encodeCircuitFile(loaded.model, loaded.markers.value_or(CircuitMarkers{}), "t");
    } catch (const Error&) {
        // Refused on opening, or not written: a number too large for a double reads as infinity,
        // which no file can hold.
    }
    requireReopens(start, again, "an opened circuit");

    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return 0;
    SimulatorModel model;
    std::string saved;
    try {
        (void)applySimulatorSnapshot(model, j);
        (void)simulatorSnapshot(model).dump();
        saved = encodeCircuitFile(model, CircuitMarkers{}, "t");
    } catch (const Error&) {
    }
    requireReopens(start, saved, "a taken snapshot");
    return 0;
}

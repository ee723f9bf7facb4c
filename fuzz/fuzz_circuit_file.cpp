// A whole circuit file as the Simulator tab opens it, and the same text taken as the simulator
// snapshot that configuration files carry. Whatever opens must save and open again: a circuit the
// program wrote that it then refuses is a finding, so it aborts rather than reading as a refusal.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "rf/number_text.h"
#include "sim/circuit_file.h"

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
    if (!again.empty()) {
        try {
            (void)decodeCircuitFile(start, again);
        } catch (const Error& e) {
            std::fprintf(stderr, "a circuit file the program wrote does not open again: %s\n", e.what());
            std::abort();
        }
    }
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return 0;
    SimulatorModel model;
    try {
        (void)applySimulatorSnapshot(model, j);
        (void)simulatorSnapshot(model).dump();
    } catch (const Error&) {
    }
    return 0;
}

// Circuit block JSON, as circuit files and snapshots hold it: a block map, or a list of them.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "rf/circuit_block.h"
#include "rf/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const auto j = nlohmann::ordered_json::parse(fuzz::bytesOf(data, size), nullptr, false);
    if (j.is_discarded()) return 0;
    const auto readOne = [](const nlohmann::ordered_json& item) {
        try {
            const CircuitBlock b = CircuitBlock::fromJson(item);
            // What was read must write and read back.
            (void)CircuitBlock::fromJson(b.toJson());
            (void)b.getFormattedValue();
        } catch (const Error&) {
        }
    };
    if (j.is_array()) {
        for (const auto& item : j) readOne(item);
    } else {
        readOne(j);
    }
    return 0;
}

// The markers file: what reads must write and read back to the same frequencies.
#include <exception>

#include "chart/marker_files.h"
#include "fuzz_input.h"
#include "rf/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    std::optional<std::vector<double>> markers;
    try {
        markers = parseMarkersJson(fuzz::bytesOf(data, size));
    } catch (const Error&) {
        return 0;
    }
    if (markers && parseMarkersJson(markersJsonText(*markers)) != markers) std::terminate();
    return 0;
}

// The converter's S-parameter CSV as the Plot tab and the converter read it (long and wide layouts):
// every point of what it reads carries the same square number of values, and the wide text written
// from it, when it can be written, reads back to as many points.
#include <cmath>
#include <exception>

#include "convert/sparam_csv.h"
#include "fuzz_input.h"
#include "rf/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    std::optional<RFFile> file;
    try {
        file = _parseCsvToRfFileForPlot(fuzz::bytesOf(data, size), "fuzz.csv");
    } catch (const Error&) {
        return 0;
    }
    if (!file) return 0;
    if (file->s2pData.empty()) std::terminate();
    const std::size_t values = file->s2pData.front().sParams.size();
    const auto n = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(values))));
    if (n < 1 || n * n != values) std::terminate();
    for (const auto& p : file->s2pData)
        if (p.sParams.size() != values) std::terminate();
    std::string wide;
    try {
        wide = _csvWide(*file, ValueFormat::reIm, FreqUnit::ghz);
    } catch (const Error&) {
        // A finite dB value beyond the range of a double reads as an infinite one, which is never
        // written.
        return 0;
    }
    const auto again = _parseCsvToRfFileForPlot(wide, "again.csv");
    if (!again || again->s2pData.size() != file->s2pData.size()) std::terminate();
    return 0;
}

// The zip reader on fuzzed archives, alone and feeding the chart's Touchstone reader.
#include <exception>

#include "fuzz_input.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    for (const auto& [name, text] : extractAllSnpFromZipBytes(bytes)) {
        if (name.empty() || !isValidUtf8(text)) std::terminate();
    }
    (void)extractSnpFromZipBytes(bytes);
    const ZipTouchstoneRead read = readChartTouchstoneZip(bytes);
    for (const auto& f : read.files) {
        if (f.s2pData.empty()) std::terminate();
    }
    return 0;
}

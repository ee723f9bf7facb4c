// The Touchstone readers on fuzzed text with a fuzzed file name: the shared reader, the chart
// reader, the de-embedding fixture reader and the text decoding in front of them.
#include <exception>

#include "fuzz_input.h"
#include "rf/deembed.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const auto [name, text] = fuzz::splitName(fuzz::bytesOf(data, size));
    try {
        const RFFile file = _parseContent(name, text);
        for (const auto& p : file.s2pData) {
            if (p.sParams.size() != file.s2pData.front().sParams.size()) std::terminate();
        }
    } catch (const Error&) {
    }
    if (auto chart = _parseSnpContent(name, text, [](std::string_view) {})) {
        if (chart->s2pData.empty()) std::terminate();
    }
    try {
        (void)DeembedService::fixtureFromText(text, "fixture.s2p");
    } catch (const Error&) {
    }
    try {
        if (!isValidUtf8(textFromFileBytes(std::string(text)))) std::terminate();
    } catch (const Error&) {
    }
    return 0;
}

// The bridge's standard output as it arrives in pieces: cut into lines, each decoded as a reply
// and turned into the text that messages show.
#include "fuzz_input.h"
#include "instrument/bridge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    BridgeLineBuffer buffer(4096);
    // Pieces of uneven sizes, as a pipe delivers them.
    std::size_t at = 0;
    for (std::size_t step = 1; at < bytes.size(); step = step * 3 % 61 + 1) {
        const auto piece = bytes.substr(at, step);
        at += piece.size();
        for (const std::string& line : buffer.append(piece)) {
            const BridgeLine decoded = decodeBridgeLine(line);
            if (decoded.kind != BridgeLine::Kind::reply) continue;
            for (const auto& [key, value] : decoded.reply.items()) (void)bridgeValueText(value);
        }
    }
    return 0;
}

// The Simulator's pick of a file for an S-parameter block, given the dialog's bytes (zip archives
// included). The first line is the file name it is given.
#include <exception>

#include "fuzz_input.h"
#include "rf/number_text.h"
#include "sim/sim_touchstone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const auto [name, bytes] = fuzz::splitName(fuzz::bytesOf(data, size));
    try {
        const RFFilePtr picked = readSnpBytesForBlock(std::string(name), bytes);
        if (!picked || picked->s2pData.empty()) std::terminate();
        for (const auto& p : picked->s2pData)
            if (p.sParams.size() != picked->s2pData.front().sParams.size()) std::terminate();
    } catch (const Error&) {
    }
    return 0;
}

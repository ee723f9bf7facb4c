// The simulator's own Touchstone readers: a library part's text and a file picked for an
// S-parameter block (zip archives included). The first line is the file name they are given.
#include <exception>

#include "fuzz_input.h"
#include "sim/sim_touchstone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const auto [name, text] = fuzz::splitName(fuzz::bytesOf(data, size));
    const std::string fileName(name);
    const auto sameWidth = [](const RFFilePtr& f) {
        if (!f) return;
        for (const auto& p : f->s2pData)
            if (p.sParams.size() != f->s2pData.front().sParams.size()) std::terminate();
    };
    sameWidth(_parseStringS2P(text, fileName));
    const RFFilePtr picked = _parseSnpFileLocal(fileName, text);
    if (picked && picked->s2pData.empty()) std::terminate();
    sameWidth(picked);
    return 0;
}

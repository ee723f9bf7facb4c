// The Touchstone readers on fuzzed text with a fuzzed file name, by the ways the program reads:
// text in memory (the shared and the chart reader, the Simulator's block pick, the bytes' conversion
// to text), and the same bytes as a file on disk (the Plot's, the Converter's and the side
// panel's file readers, the Simulator's block file, a library part, a de-embedding fixture), which
// read in pieces side by side and fall back to the whole text.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/scratch_folder.h"
#include "fuzz_input.h"
#include "library/library_part_data.h"
#include "rf/deembed.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "sim/sim_touchstone.h"

namespace {

using namespace korvex;

void sameWidth(const RFFile& file) {
    for (const auto& p : file.s2pData)
        if (p.sParams.size() != file.s2pData.front().sParams.size()) std::terminate();
}

// A read that refuses says why; anything else escaping it is a fault.
template <class Read>
void refusedOrRead(Read&& read) {
    try {
        read();
    } catch (const Error&) {
    }
}

// The fuzzed name as a file name of its own folder: its last segment, without bytes a file system
// may not take.
std::string fileNameOf(std::string_view name) {
    std::string out;
    for (const char c : name.substr(name.find_last_of("/\\") + 1)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        out += plain ? c : '_';
    }
    if (out.empty() || out == "." || out == "..") out = "fuzz.s2p";
    return out;
}

// This run's own folder, removed when the run ends.
const std::filesystem::path& folder() {
    static const korvex::test::ScratchFolder dir("korvex_fuzz_touchstone");
    return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Plain variables, not structured bindings: the lambdas below capture them, which clang refuses
    // for bindings before version 16.
    const fuzz::NamedInput input = fuzz::splitName(fuzz::bytesOf(data, size));
    const std::string_view name = input.name, text = input.content;
    refusedOrRead([&] { sameWidth(readSharedTouchstone(name, text).file); });
    refusedOrRead([&] { sameWidth(readChartTouchstone(name, text).file); });
    // One name rule and one verdict: both readers take the same points or give the same refusal.
    const auto verdict = [&](auto read) -> std::string {
        try {
            const TouchstoneRead r = read(name, text);
            return std::to_string(r.file.s2pData.size()) + " points, " + std::to_string(r.warnings.size()) +
                   " warnings";
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    if (verdict(readSharedTouchstone) != verdict(readChartTouchstone)) std::terminate();
    refusedOrRead([&] {
        if (readSnpBytesForBlock(std::string(name), text)->s2pData.empty()) std::terminate();
    });
    try {
        if (!isValidUtf8(textFromFileBytes(std::string(text)))) std::terminate();
    } catch (const Error&) {
    }

    const std::string path = (folder() / fileNameOf(name)).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return 0;
    }
    refusedOrRead([&] { sameWidth(readChartTouchstoneFile(path).file); });
    refusedOrRead([&] { sameWidth(readSharedTouchstonePath(path).file); });
    refusedOrRead([&] {
        if (readSnpFileForBlock(path)->s2pData.empty()) std::terminate();
    });
    if (const auto part = loadAndParseAsset(path, [](std::string_view) {})) sameWidth(*part);
    refusedOrRead([&] { (void)DeembedService::_loadFixture(path); });
    std::remove(path.c_str());
    return 0;
}

// The program's ways into a fuzzed archive: the chart's open of every entry, the Simulator's drop and
// block pick of the first entry that reads, and the Converter's list of entries, each loaded by its
// path in the archive as a run loads it.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "convert/converter_inputs.h"
#include "fuzz_input.h"
#include "rf/zip_touchstone.h"
#include "sim/sim_touchstone.h"

namespace {

// The Converter reads an archive from disk: the input is written to a file of this process's own.
const std::string& archivePath() {
    static const std::string path = "/tmp/korvex_fuzz_zip_" + std::to_string(::getpid()) + ".zip";
    return path;
}

bool writeArchive(std::string_view bytes) {
    std::FILE* f = std::fopen(archivePath().c_str(), "wb");
    if (!f) return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const SnpEntriesRead<RFFile> chart = readChartTouchstoneZip(bytes);
    for (const auto& f : chart.loaded) {
        if (f.s2pData.empty()) std::terminate();
    }
    for (const auto& f : chart.failed) {
        if (f.cause.empty()) std::terminate();
    }
    try {
        const FirstSnpEntry<RFFile> first = readSharedTouchstoneZip(bytes);
        if (first.value.s2pData.empty()) std::terminate();
        (void)entriesNote(first);
    } catch (const std::exception&) {
        // no entry reads: refused with each entry's cause
    }
    try {
        std::string note;
        if (!readSnpBytesForBlock("fuzz.zip", bytes, &note)) std::terminate();
    } catch (const std::exception&) {
    }
    if (writeArchive(bytes)) {
        std::string problem;
        for (const InputItem& item : inputItemsForFile(archivePath(), "fuzz.zip", &problem)) {
            std::string why;
            const auto loaded = loadInputItem(item, &why);
            if (loaded ? loaded->file.s2pData.empty() : why.empty()) std::terminate();
        }
    }
    std::remove(archivePath().c_str());
    return 0;
}

// The program's ways into a fuzzed archive: the chart's open of every entry, the Simulator's drop and
// block pick of the first entry that reads, and the Converter's list of entries each read by its path.
#include <exception>

#include "fuzz_input.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "sim/sim_touchstone.h"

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
    for (const SnpEntry& entry : listSnpEntries(bytes).entries) {
        if (entry.path.empty() || entry.name.empty()) std::terminate();
        try {
            (void)withSnpEntry(bytes, entry.path, [&](std::string_view text) {
                if (!isValidUtf8(text)) std::terminate();
                (void)_parseContent(entry.name, text);
            });
        } catch (const std::exception&) {
        }
    }
    return 0;
}

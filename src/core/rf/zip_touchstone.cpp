/*
 * Binds the chart's reader and the shared reader to the archive walkers. A dropped file and each
 * zip entry pass through readCheckedEntry, so a text with no S-parameter record is refused the
 * same way whichever way it came in.
 */
#include "rf/zip_touchstone.h"

#include <string>

namespace korvex {

void checkEntryRecords(const RFFile& file) {
    // An empty record list is the one refusal made here; any other refusal comes from the reader
    // that was called.
    if (file.s2pData.empty()) throw Error(kNoRecordCause);
}

RFFile readChartTouchstoneEntry(const SnpEntry& entry, std::string_view text) {
    // readCheckedEntry runs the check on the whole value the chart reader returns, and only then
    // is its .file member taken, so an entry with no records throws before anything is handed on.
    return readCheckedEntry(
               entry.name, text,
               [](std::string_view name, std::string_view t) { return readChartTouchstone(name, t); })
        .file;
}

SnpEntriesRead<RFFile> readChartTouchstoneZip(std::string_view bytes) {
    return readSnpEntries(bytes, readChartTouchstoneEntry);
}

RFFile readCheckedSharedTouchstone(std::string_view name, std::string_view text) {
    return readCheckedEntry(name, text,
                            [](std::string_view n, std::string_view t) { return _parseContent(n, t); });
}

FirstSnpEntry<RFFile> readSharedTouchstoneZip(std::string_view bytes) {
    // The lambda reduces the archive walker's (entry, text) call to the name-and-text form, so a
    // zip dropped on the Simulator is judged exactly as a single dropped file.
    return readFirstReadableSnpEntry(bytes, [](const SnpEntry& entry, std::string_view text) {
        return readCheckedSharedTouchstone(entry.name, text);
    });
}

}  // namespace korvex

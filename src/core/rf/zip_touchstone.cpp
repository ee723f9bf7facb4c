#include "rf/zip_touchstone.h"

#include <string>

#include "rf/touchstone_text_check.h"

namespace korvex {

std::optional<std::string> whyNotEntryText(std::string_view text) {
    // A note or a log under a Touchstone name would otherwise read as a data set of zeros.
    if (auto why = whyNotTouchstoneText(text)) return "not a Touchstone file: " + *why;
    return std::nullopt;
}

void checkEntryText(std::string_view text) {
    if (auto why = whyNotEntryText(text)) throw Error(*why);
}

void checkEntryRecords(const RFFile& file) {
    if (file.s2pData.empty()) throw Error("it holds no complete S-parameter record");
}

SnpEntriesRead<RFFile> readChartTouchstoneZip(std::string_view bytes) {
    return readSnpEntries(bytes, [](const SnpEntry& entry, std::string_view text) {
        return readCheckedEntry(
                   entry.name, text,
                   [](std::string_view name, std::string_view t) { return readChartTouchstone(name, t); })
            .file;
    });
}

RFFile readCheckedSharedTouchstone(std::string_view name, std::string_view text) {
    return readCheckedEntry(name, text,
                            [](std::string_view n, std::string_view t) { return _parseContent(n, t); });
}

FirstSnpEntry<RFFile> readSharedTouchstoneZip(std::string_view bytes) {
    return readFirstReadableSnpEntry(bytes, [](const SnpEntry& entry, std::string_view text) {
        return readCheckedSharedTouchstone(entry.name, text);
    });
}

}  // namespace korvex

#include "sim/sim_touchstone.h"

#include "rf/file_gate.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex {

namespace {

RFFilePtr blockFile(TouchstoneRead read) {
    checkEntryRecords(read.file);
    auto file = std::make_shared<RFFile>(std::move(read.file));
    file->s2pHeader.clear();
    file->format.reset();
    file->isVisible = true;
    return file;
}

RFFilePtr readBlockText(const std::string& name, std::string_view text) {
    return blockFile(readChartTouchstone(name, text));
}

}  // namespace

RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes, std::string* entriesNote) {
    if (fileKindForName(name) != FileKind::zip) {
        std::string decoded;
        return readBlockText(name, textOfFileBytes(bytes, decoded));
    }
    auto first = readFirstReadableSnpEntry(bytes, [](const SnpEntry& entry, std::string_view text) {
        return blockFile(readCheckedEntry(entry.name, text, readChartTouchstone));
    });
    if (entriesNote) *entriesNote = korvex::entriesNote(first);
    return std::move(first.value);
}

RFFilePtr readSnpFileForBlock(const std::string& path, std::string* entriesNote) {
    const std::string name(lastPathSegment(path));
    if (fileKindForName(name) != FileKind::zip) return blockFile(readChartTouchstoneFile(path));
    const FileBytes bytes(path);
    return readSnpBytesForBlock(name, bytes.bytes(), entriesNote);
}

}  // namespace korvex

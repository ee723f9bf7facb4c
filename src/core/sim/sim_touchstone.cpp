/*
 * Reads a Touchstone file or a zip archive into a data set for a circuit block, the same way the
 * Plot reads it. It then clears the header and format, so only the points remain, and marks the
 * set visible.
 */
#include "sim/sim_touchstone.h"

#include "rf/file_gate.h"
#include "rf/read_warnings.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex {

namespace {

RFFilePtr blockFile(TouchstoneRead read) {
    // Every data set goes through the entry-record check before it is stored.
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

RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes, std::string* note) {
    // Plain files are decoded to text from their bytes; archives take their first entry that
    // reads.
    if (fileKindForName(name) != FileKind::zip) {
        std::string decoded;
        RFFilePtr file = readBlockText(name, textOfFileBytes(bytes, decoded));
        if (note) *note = readWarningsNote(file->readWarnings);
        return file;
    }
    auto first = readFirstReadableSnpEntry(bytes, [](const SnpEntry& entry, std::string_view text) {
        return blockFile(readCheckedEntry(entry.name, text, readChartTouchstone));
    });
    if (note) *note = readWarningsNote(first.value->readWarnings) + entriesNote(first);
    return std::move(first.value);
}

RFFilePtr readSnpFileForBlock(const std::string& path, std::string* note) {
    const std::string name(lastPathSegment(path));
    // Only an archive is read whole into memory; other files go to the reader by path.
    if (fileKindForName(name) == FileKind::zip) {
        const FileBytes bytes(path);
        return readSnpBytesForBlock(name, bytes.bytes(), note);
    }
    RFFilePtr file = blockFile(readChartTouchstoneFile(path));
    if (note) *note = readWarningsNote(file->readWarnings);
    return file;
}

}  // namespace korvex

#include "sim/sim_touchstone.h"

#include "rf/file_gate.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_first_entry.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

RFFilePtr blockFile(TouchstoneRead read) {
    if (read.file.s2pData.empty()) throw Error("it holds no complete S-parameter record");
    auto file = std::make_shared<RFFile>(std::move(read.file));
    file->s2pHeader.clear();
    file->format.reset();
    file->isVisible = true;
    return file;
}

RFFilePtr readBlockText(const std::string& name, std::string_view text) {
    return blockFile(readChartTouchstone(name, text));
}

RFFilePtr readBlockZip(std::string_view bytes, std::vector<std::string>* entriesNotTaken) {
    const auto read = [](std::string entry, std::string_view text) { return readBlockText(entry, text); };
    if (entriesNotTaken) return readFirstSnpEntryNamingRest(bytes, read, *entriesNotTaken);
    return readFirstSnpEntry(bytes, read);
}

}  // namespace

RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes,
                               std::vector<std::string>* entriesNotTaken) {
    if (fileKindForName(name) == FileKind::zip) return readBlockZip(bytes, entriesNotTaken);
    std::string decoded;
    return readBlockText(name, textOfFileBytes(bytes, decoded));
}

RFFilePtr readSnpFileForBlock(const std::string& path, std::vector<std::string>* entriesNotTaken) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fileKindForName(name) != FileKind::zip) return blockFile(readChartTouchstoneFile(path));
    const FileBytes bytes(path);
    return readBlockZip(bytes.bytes(), entriesNotTaken);
}

}  // namespace korvex

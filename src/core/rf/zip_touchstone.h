#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "rf/rf_file.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_first_entry.h"
#include "rf/zip_reader.h"

// The Touchstone readers' ways into an archive. Every way in reads the entries by the rule of
// readSnpEntries (an entry that does not load is named with its cause, the others load; a way that
// takes one entry stops at the first that loads) and takes its own reader's verdict, with the same
// check after it (readCheckedEntry), so that an archive gives the same entries and the same refusals
// whichever way it came in.
namespace korvex {

// Why a reader made no data set of a text that it did not refuse.
inline constexpr const char* kNoRecordCause = "it holds no complete S-parameter record";

// Why what a reader made of a text is refused: it holds no point (kNoRecordCause). (Records of another port
// count than the name gives are refused by the readers themselves.)
void checkEntryRecords(const RFFile& file);

inline const RFFile& fileOf(const RFFile& file) {
    return file;
}
inline const RFFile& fileOf(const RFFilePtr& file) {
    return *file;
}
inline const RFFile& fileOf(const TouchstoneRead& read) {
    return read.file;
}

// An entry's text (or a dropped file's) read by `read(name, text)` and refused when it holds no
// point; an Error names what was refused, as the reader words it. A text is never judged apart from
// the reader: a check of its own would refuse what the reader takes (an information block, words
// after "[End]").
template <class Read>
auto readCheckedEntry(std::string_view name, std::string_view text, Read&& read) {
    auto out = read(name, text);
    checkEntryRecords(fileOf(out));
    return out;
}

// One entry read as the chart reads a file, refused without a point.
RFFile readChartTouchstoneEntry(const SnpEntry& entry, std::string_view text);

// Every entry read as the chart reads a file (the Plot's open and drops).
SnpEntriesRead<RFFile> readChartTouchstoneZip(std::string_view bytes);

// A dropped file's text as the Simulator takes it: the shared reader, refused without a point.
RFFile readCheckedSharedTouchstone(std::string_view name, std::string_view text);

// The first entry that readCheckedSharedTouchstone reads (a zip dropped on the Simulator); throws an
// Error naming each entry's cause when none does.
FirstSnpEntry<RFFile> readSharedTouchstoneZip(std::string_view bytes);

}  // namespace korvex

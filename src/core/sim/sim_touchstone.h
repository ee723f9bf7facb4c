#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// The file picked for an S-parameter block or for the device of the Simulator, read as the Plot
// reads it (readChartTouchstone in rf/touchstone_reader.h): the same points, the same refusals, the
// same port count from the name (inferred from the data for ".snp"), a two-port this program wrote
// before (it holds "by Korvex App") or one in "[Two-Port Data Order] 12_21" brought to the standard
// order, and the reference impedance of every port kept with the values as stored. The data set
// carries no header and no data format: the Simulator shows neither, and a header must never pass
// for a device of its own making. A ".zip" is read by its first Touchstone entry that reads, whose name
// the set takes. Throws korvex::Error with the cause: refused data, a text without a complete record, an
// archive none of whose entries reads (each entry's cause named). An archive gives its first entry
// that reads. `note` receives what the message adds after the set's name: what the reader warned of
// (rf/read_warnings.h), then of an archive what it says of the other entries (rf/zip_first_entry.h).
RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes, std::string* note = nullptr);

// A picked file by its path, opened through the files' gate (rf/file_gate.h) and named by the path's
// last segment, read in pieces as the Plot reads a file; throws korvex::Error (korvex::FileReadError
// for a file refused or unreadable).
RFFilePtr readSnpFileForBlock(const std::string& path, std::string* note = nullptr);

}  // namespace korvex

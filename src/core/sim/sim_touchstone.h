#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// The simulator's own Touchstone readers: library part files and the files picked for an
// S-parameter block. Neither reads comments or the parameter letter; the reference impedance of
// every port (the option line's "R", or the version 2 "[Reference]") is kept with the data as
// stored, and the keyword lines of that layout are never taken for data. A 2-port text that this
// program wrote (it contains "by Korvex App") has its two transmission values swapped back into
// S11, S21, S12, S22 order.

// A library part's text: one port when the name ends in ".s1p" (any case), else two. Always a data
// set (invisible, possibly without points) unless something fails, which gives nullptr.
RFFilePtr _parseStringS2P(std::string_view text, const std::string& fileName);

// A picked file's bytes: a ".zip" by its first Touchstone entry (whose name the data set takes);
// text that is not UTF-8 is read as Latin-1. Port count from the ".s<N>p" extension, inferred from
// the data for ".snp", else 2. nullptr when no point was read or anything fails.
RFFilePtr _parseSnpFileLocal(const std::string& name, std::string_view bytes);

// The same read, with the cause thrown as a korvex::Error instead of nullptr: an archive without a
// Touchstone entry (with why its scan ended, when it ended early), a text without a complete record,
// or one whose values would take more than the Touchstone readers' budget. An archive gives its
// first entry that reads; `entriesNote` then receives what a message says of the other entries
// (rf/zip_first_entry.h).
RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes,
                               std::string* entriesNote = nullptr);

// A picked file by its path, opened through the files' gate (rf/file_gate.h) and named by the path's
// last segment; throws korvex::Error (korvex::FileReadError for a file refused or unreadable).
RFFilePtr readSnpFileForBlock(const std::string& path, std::string* entriesNote = nullptr);

// The point list of a text for a known port count (shared by both readers; exposed for tests).
std::vector<TouchstonePoint> readSimTouchstonePoints(std::string_view text, int ports,
                                                     std::size_t* tokenCount = nullptr);

}  // namespace korvex

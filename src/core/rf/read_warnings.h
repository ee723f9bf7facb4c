#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// How every way in says what the reader warned of on a file it still read (RFFile::readWarnings):
// the reader's own words, so that a file says the same whichever way it came in.

// What a message adds after the name of a file that read with warnings: " (<warning>; <warning>)";
// nothing when the reader warned of nothing.
std::string readWarningsNote(const std::vector<std::string>& warnings);

// One file of a load of several, named with its warnings: "<name> (<warning>; <warning>)".
std::string warnedFileText(std::string_view name, const std::vector<std::string>& warnings);

// What the message of a load of several files adds for those that read with warnings (each
// warnedFileText): "; read with warnings: a.s2p (...), b.s2p (...)"; nothing when there are none.
std::string warnedFilesNote(const std::vector<std::string>& warnedFiles);

}  // namespace korvex

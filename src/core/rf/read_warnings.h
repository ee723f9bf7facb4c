#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct RFFile;

// How every way in says what the reader warned of on a file it still read (RFFile::readWarnings):
// the reader's own words, so that a file says the same whichever way it came in.

// What a message adds after the name of a file that read with warnings: " (<warning>; <warning>)";
// nothing when the reader warned of nothing.
std::string readWarningsNote(const std::vector<std::string>& warnings);

// One file of a load of several, named with its warnings: "<name> (<warning>; <warning>)", the name
// cut as any listed name is.
std::string warnedFileText(std::string_view name, const std::vector<std::string>& warnings);

// What the message of a load of several files adds for those that read with warnings (each
// warnedFileText): "; read with warnings: a.s2p (...), b.s2p (...)"; nothing when there are none.
std::string warnedFilesNote(const std::vector<std::string>& warnedFiles);

// A set of several read together, named with what the reader said of it: its warnings and a
// reference other than 50 ohms (values shown as the file stores them), as an open of the file alone
// says them. Empty when the reader said nothing.
std::string warnedSetText(const RFFile& set);

// Whether a refusal names the file already: the files' gate opens its causes with the file's name
// ("pipe.s2p is a named pipe, ..."), a reader's cause does not ("line 3: ...").
bool causeNamesFile(std::string_view name, std::string_view cause);

// A file of a load of several that did not load, named with why: "<name> (<cause>)", or the cause
// alone where it names the file already, so that no message says the name twice. The name and the
// cause are each cut to their own bound (namedCause): a long name never cuts its cause away.
std::string notLoadedFileText(std::string_view name, std::string_view cause);

// An archive of a load of several whose other entries did load: "from <name>, not loaded: <entries>",
// the entries each named with why. The archive itself is not called unloaded: its sets are shown.
// The archive's name and its list are each bounded (namedCause).
std::string entriesNotLoadedText(std::string_view archive, std::string_view entries);

}  // namespace korvex

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The part of a file name that a data set's name gives: the name ("Saved_Result" when empty)
// without its last extension where that names data files (namesDataFile, rf/ways_in.h).
// Path separators ("/" and "\") are dropped, so that a file made from it stays in its folder.
std::string snpBaseName(std::string_view setName);

// Why a Touchstone text of `ports` ports is not written under `path`, or nothing when it may be: a
// numbered name (".s3p") is read at its own count and refuses data of another, and a name that no
// way in reads as Touchstone would never be read back. A name whose count the data give (".snp",
// ".txt") may be used where Open SNP takes it, so that the program's own open reads the file back.
std::string touchstoneNameRefusal(std::string_view path, int ports);

// The name the single save suggests: "Matched_result" for a set whose name holds "Matched_Sim",
// "Sim_result" for "Sim_Result" or "Tools_Sim", otherwise snpBaseName; then `extension`.
std::string suggestedSnpFileName(std::string_view setName, std::string_view extension);

// File names for one save of several sets into one folder: snpBaseName plus extension, where a
// name already given in this save (letter case ignored) gets "_2", "_3", ... before its extension,
// so that no set of the save replaces another.
std::vector<std::string> folderSaveFileNames(const std::vector<std::string>& setNames,
                                             const std::vector<std::string>& extensions);

}  // namespace korvex

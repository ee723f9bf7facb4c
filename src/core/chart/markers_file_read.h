#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvex {

// The marker frequencies (GHz) of the markers file at `path`, read through the files' gate
// (rf/file_gate.h); none when the file holds no "markers" list. Throws korvex::Error naming the
// cause: the file refused or unreadable, or what parseMarkersJson refuses.
std::optional<std::vector<double>> readMarkersFile(const std::string& path);

}  // namespace korvex

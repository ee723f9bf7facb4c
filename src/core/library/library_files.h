#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// The whole library file at `path`. Throws korvex::Error when it is not a regular file, is larger
// than `maxBytes` (library files are small; a huge one is not a library file) or cannot be read.
std::string readLibraryFile(const std::string& path, std::uintmax_t maxBytes);

}  // namespace korvex

#pragma once

#include <string>

#include "rf/touchstone_reader.h"

namespace korvex {

// The shared reader on the file at `path` as readSharedTouchstoneFile reads it, opened through the
// files' gate (rf/file_gate.h); for a ".zip" path, on the archive's first Touchstone entry that
// reads (rf/zip_first_entry.h), named by the entry. Throws korvex::Error with the cause: the file
// refused or unreadable (korvex::FileReadError), an archive from which no entry reads (naming each
// entry's cause), refused data.
TouchstoneRead readSharedTouchstonePath(const std::string& path);

}  // namespace korvex

#include <exception>
#include <new>

#include "rf/file_gate.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

// The Touchstone readers' ways in from files and archives, apart from the text reader itself, so
// that a program that reads text alone does not carry the zip library.
namespace korvex {

TouchstoneRead readSharedTouchstonePath(const std::string& path) {
    const std::string_view name = lastPathSegment(path);
    if (fileKindForName(name) != FileKind::zip) return readSharedTouchstoneFile(path);
    const FileBytes file(path);
    return readFirstReadableSnpEntry(file.bytes(),
                                     [](const SnpEntry& entry, std::string_view text) {
                                         return readCheckedEntry(entry.name, text, readSharedTouchstone);
                                     })
        .value;
}

}  // namespace korvex

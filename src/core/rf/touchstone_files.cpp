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

namespace {

std::string_view lastPathSegment(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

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

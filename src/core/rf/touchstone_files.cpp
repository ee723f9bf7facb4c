#include <exception>
#include <new>

#include "rf/file_gate.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_reader.h"

// The Touchstone readers' ways in from files and archives, apart from the text reader itself, so
// that a program that reads text alone does not carry the zip library.
namespace korvex {

namespace {

std::string_view lastPathSegment(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ZipTouchstoneRead readChartTouchstoneZip(std::string_view bytes) {
    ZipTouchstoneRead out;
    const auto stop = forEachSnpEntry(bytes, [&](std::string name, std::string_view text) {
        try {
            TouchstoneRead read = readChartTouchstone(name, text);
            if (!read.file.s2pData.empty()) out.files.push_back(std::move(read.file));
        } catch (const std::bad_alloc&) {
            out.problems.push_back(name + ": not enough memory to read it");
            return false;
        } catch (const std::exception& e) {
            out.problems.push_back(name + ": " + e.what());
        }
        return true;
    });
    if (stop) out.problems.push_back(*stop);
    return out;
}

TouchstoneRead readSharedTouchstonePath(const std::string& path) {
    const std::string_view name = lastPathSegment(path);
    if (fileKindForName(name) != FileKind::zip) return readSharedTouchstoneFile(path);
    const FileBytes file(path);
    return readFirstSnpEntry(file.bytes(), [](std::string entry, std::string_view text) {
        return readSharedTouchstone(entry, text);
    });
}

}  // namespace korvex

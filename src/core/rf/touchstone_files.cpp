#include <exception>
#include <filesystem>
#include <new>

#include "rf/text_bytes.h"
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

bool endsWithZip(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != ".zip"[i]) return false;
    }
    return true;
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

std::optional<RFFile> parseTouchstoneFilePath(const std::string& path, const DiagnosticLog& log) {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        const std::string_view name = lastPathSegment(path);
        const FileBytes file(path);
        const std::string_view bytes = file.bytes();
        if (endsWithZip(name)) {
            // Read where it inflated: a copy of a large entry would double what it costs.
            std::optional<RFFile> first;
            std::exception_ptr failure;
            forEachSnpEntry(bytes, [&](std::string entry, std::string_view text) {
                try {
                    first = _parseContent(entry, text);
                } catch (...) {
                    failure = std::current_exception();
                }
                return false;
            });
            if (failure) std::rethrow_exception(failure);
            return first;
        }
        // The reader takes the bytes as they are: numbers are ASCII, and the comment lines it keeps
        // are decoded one by one (UTF-8, else Latin-1).
        return _parseContent(name, bytes);
    } catch (const std::exception& e) {
        writeDiagnostic(log, std::string("Parse Error(parseTouchstoneFilePath): ") + e.what());
        return std::nullopt;
    }
}

}  // namespace korvex

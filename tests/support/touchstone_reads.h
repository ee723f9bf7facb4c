#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex::test {

// The Plot's read of a text: a data set with points, or nothing when the reader refused it or
// found no complete record (the Plot then loads nothing).
inline std::optional<RFFile> chartRead(std::string_view name, std::string_view text) {
    try {
        TouchstoneRead read = readChartTouchstone(name, text);
        if (read.file.s2pData.empty()) return std::nullopt;
        return std::move(read.file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The Converter's and the side panel's read of a path (a zip by its first Touchstone entry), or
// nothing when the file is missing or refused.
inline std::optional<RFFile> sharedPathRead(const std::string& path) {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        return readSharedTouchstonePath(path).file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The readers' one verdict on a text named `name`, as a dropped file meets it: the refusal as the
// reader words it, or nothing when it reads a point.
inline std::optional<std::string> refusalOfText(std::string_view name, std::string_view text) {
    try {
        (void)readCheckedSharedTouchstone(name, text);
    } catch (const Error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace korvex::test

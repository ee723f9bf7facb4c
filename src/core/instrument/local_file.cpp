#include "instrument/local_file.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

namespace korvex {

namespace {

std::string temporaryName(const std::filesystem::path& target) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kDigits[random() & 0xF];
    return target.filename().string() + "." + suffix + ".part";
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string writeLocalFile(const std::filesystem::path& target, std::string_view bytes, bool createFolder) {
    std::error_code ec;
    const std::filesystem::path folder = target.parent_path();
    if (target.filename().empty()) return "Cannot write '" + target.string() + "': not a file name";
    if (createFolder && !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return "Cannot create folder '" + folder.string() + "': " + ec.message();
    }
    const std::filesystem::path temporary = folder / temporaryName(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            const int error = errno;
            return "Cannot open file '" + target.string() +
                   "': " + std::error_code(error, std::generic_category()).message();
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return "Cannot write file '" + target.string() + "'";
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "Cannot write file '" + target.string() + "': " + ec.message();
    }
    return {};
}

}  // namespace korvex

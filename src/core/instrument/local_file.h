#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvex {

// Writes the bytes to a temporary file beside the target and renames it over the target, so that a
// failed save leaves no partial file and an older file of that name intact. With `createFolder`
// the target's folder and its parents are made first. Returns an empty text on success, else a
// short description of what failed. The bytes are flushed to disk before the rename, and a file
// being replaced keeps its permissions.
std::string writeLocalFile(const std::filesystem::path& target, std::string_view bytes, bool createFolder);

// A path from UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8);

}  // namespace korvex

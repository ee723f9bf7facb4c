#pragma once

#include <string>
#include <string_view>

namespace korvex {

// ASCII letters lower-cased, every other byte kept: the names compared here (media types, charset
// names, the link kind "url") are ASCII.
std::string asciiLower(std::string_view s);

}  // namespace korvex

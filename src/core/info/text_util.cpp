/*
 * Lower-cases only the bytes A–Z, so UTF-8 bytes above 127 pass through unchanged.
 */
#include "info/text_util.h"

namespace korvex {

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace korvex

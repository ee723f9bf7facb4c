#pragma once

#include <cstddef>
#include <string_view>

namespace korvex {

// Whether bytes brought from an analyser are what the file they go into claims to be. An error
// text such as -256,"File name not found" in place of the data must never be saved as data.

// A Touchstone text for `numPorts` ports: an option line ("# ..."), or rows of numbers whose count
// is a multiple of 1 + 2n², and apart from comments, option and keyword lines nothing but numbers.
bool isTouchstoneText(std::string_view text, int numPorts);

enum class ImageKind { none, png, bmp };

// PNG by its signature; BMP when its headers describe an uncompressed (or bit-field) image whose
// pixels lie within the bytes.
ImageKind imageKind(std::string_view bytes);

// Whether a local file name asks for a PNG image (".png" in any case).
bool namesPng(std::string_view fileName);

}  // namespace korvex

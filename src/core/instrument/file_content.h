#pragma once

#include <cstddef>
#include <string_view>

namespace korvex {

// Whether bytes brought from an analyser are what the file they go into claims to be. An error
// text such as -256,"File name not found" in place of the data must never be saved as data.

// A Touchstone text for `numPorts` ports: one that the Touchstone reader takes as a file named for
// that port count and reads at least one record from.
bool isTouchstoneText(std::string_view text, int numPorts);

enum class ImageKind { none, png, bmp };

// PNG by its signature; BMP when its headers describe an uncompressed (or bit-field) image whose
// pixels lie within the bytes.
ImageKind imageKind(std::string_view bytes);

// Whether a local file name asks for a PNG image (".png" in any case).
bool namesPng(std::string_view fileName);

}  // namespace korvex

#pragma once

#include <string>

namespace korvex {

// How every writer of a file writes a number (the Touchstone writers, the Converter's CSV, the
// shortest text of toShortString): decimal notation for magnitudes from 1e-6 up to 1e21 with ".0"
// kept on integral values, exponent notation with a signed exponent outside ("1e-7", "1.5e+21");
// "-0.0", "NaN", "Infinity", "-Infinity". The text reads back as the same double. Written at `p`
// (room for 32 characters), returning the end, or appended, without building a string per number,
// since a long file writes millions of them.
char* writeNumber(char* p, double x);
void appendNumber(std::string& out, double x);

}  // namespace korvex

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvex {

// The one error type of the core: a short English cause that the screen appends to its message.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that could not be opened or read, told apart from a fault in what it holds.
class FileReadError : public Error {
  public:
    using Error::Error;
};

// Fixed-point text with `digits` decimals, exact ties rounded away from zero; "NaN" for a value
// that is not a number; magnitudes of 1e21 and more (infinities too) in the shortest round-trip form.
std::string toFixed(double x, int digits);

// Shortest round-trip text: "2.0", "0.001", "1e-7", "1.5e+300", "Infinity", "NaN".
std::string toShortString(double x);

// Integer text of a rounded value ("%d" of round-half-away-from-zero).
std::string toIntString(double x);

// A size in whole MiB from 1 MiB up, else in whole KiB, else in bytes ("56 MiB", "12 KiB", "7 bytes").
std::string byteSizeText(std::uint64_t bytes);

// A decimal number, locale-free: optional surrounding blanks and sign, digits, point, exponent,
// or "Infinity"/"NaN". Anything else gives nothing.
std::optional<double> parseDouble(std::string_view s);

// A whole 64-bit number: an optional sign, then decimal digits or "0x" and hexadecimal digits, and
// nothing else (no blanks). Nothing for any other text or a value out of range.
std::optional<std::int64_t> parseInteger(std::string_view s);

// Blank characters trimmed from both ends (space, tab, CR, LF, VT, FF).
std::string_view trim(std::string_view s);

}  // namespace korvex

#pragma once

#include <string>
#include <string_view>

namespace korvex {

// The text of an HTTP body, as UTF-8, decoded by the charset that its Content-Type names.
// "application/json" without a charset is UTF-8; no charset, or one not known here, is ISO-8859-1.
// Known charsets are UTF-8, ISO-8859-1 and US-ASCII under their usual names. Bytes that are not
// valid in the charset (malformed UTF-8, a byte above 127 in ASCII) throw `Error`.
std::string decodeHttpBodyText(std::string_view body, std::string_view contentType);

}  // namespace korvex

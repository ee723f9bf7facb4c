#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// Why a text cannot be Touchstone data, or nothing when it can, before it is read: a note or a log
// dropped by mistake is named as the readers name a word among the numbers (notANumberCause). A text
// qualifies when every data token is a number and it holds at least one complete one-port record (three
// numbers). Comment ("!"), option ("#") and keyword ("[...]") lines are not data.
std::optional<std::string> whyNotTouchstoneText(std::string_view text);

}  // namespace korvex

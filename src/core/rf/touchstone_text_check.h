#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// Why a text cannot be Touchstone data, or nothing when it can. The readers take any word among the
// numbers as a value (or skip it), so a note or a log dropped by mistake would become a data set of
// zeros; callers that take files from outside ask this first. A text qualifies when every data token
// is a number and it holds at least one complete one-port record (three numbers). Comment ("!"),
// option ("#") and keyword ("[...]") lines are not data.
std::optional<std::string> whyNotTouchstoneText(std::string_view text);

}  // namespace korvex

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// Why a reader made no data set of a text that it did not refuse.
inline constexpr const char* kNoRecordCause = "it holds no complete S-parameter record";

// Why a text is not Touchstone data, or nothing when it is: the reader's own verdict
// (readTouchstoneText, its port count from the data), for callers that only check and build nothing.
// Its refusal as it words it (a word among the numbers named by notANumberCause), or kNoRecordCause.
// Ways in that read the text anyway take the reader's verdict from their read instead of asking here.
std::optional<std::string> whyNotTouchstoneText(std::string_view text);

}  // namespace korvex

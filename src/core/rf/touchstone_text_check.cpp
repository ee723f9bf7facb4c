/*
 * Runs the Touchstone reader on a text and turns its refusal, or a read without points, into a
 * cause.
 */
#include "rf/touchstone_text_check.h"

#include "rf/touchstone_reader.h"

namespace korvex {

std::optional<std::string> whyNotTouchstoneText(std::string_view text) {
    try {
        // A read that throws nothing but builds no points is still no data set.
        if (readTouchstoneText(text).file.s2pData.empty()) return std::string(kNoRecordCause);
    } catch (const Error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace korvex

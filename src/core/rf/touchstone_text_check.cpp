#include "rf/touchstone_text_check.h"

#include "rf/touchstone_reader.h"

namespace korvex {

std::optional<std::string> whyNotTouchstoneText(std::string_view text) {
    TouchstoneTextScan scan;
    try {
        scan = scanTouchstoneText(text);
    } catch (const Error& e) {
        return std::string(e.what());
    }
    if (scan.firstWord) return notANumberCause(scan.firstWordLine, *scan.firstWord);
    if (scan.numbers < 3) return std::string("it holds no S-parameter data");
    return std::nullopt;
}

}  // namespace korvex

/*
 * Small text helpers for the instrument code: reading a typed GPIB address, telling PNA-class
 * analysers from others by their identification reply, building port-list and SnP type texts,
 * showing VISA statuses in hex and judging a SYST:ERR? reply.
 */
#include "instrument/scpi_text.h"

#include <array>
#include <charconv>

#include "rf/number_text.h"

namespace korvex {

std::int64_t gpibAddressFromText(std::string_view text) {
    return parseInteger(trim(text)).value_or(kDefaultGpibAddress);
}

bool isPnaIdentification(std::string_view idn) {
    static constexpr std::array<std::string_view, 15> kMarks = {"N522",  "N524",  "N525",  "N523",  "N526",
                                                                "N527",  "E836",  "PNA",   "N5241", "N5242",
                                                                "N5244", "N5245", "N5247", "N5264", "N5267"};
    std::string upper(idn);
    for (char& c : upper) {
        // Only ASCII letters are raised; other bytes pass unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (std::string_view mark : kMarks) {
        if (upper.find(mark) != std::string::npos) return true;
    }
    return false;
}

std::string portListText(const std::vector<int>& ports) {
    std::string text;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ports[i]);
    }
    return text;
}

std::string snpTypeText(int numPorts) {
    std::string text = "S";
    text += std::to_string(numPorts);
    text += 'P';
    return text;
}

std::string visaStatusHexText(std::int32_t status) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto pattern = static_cast<std::uint32_t>(status);
    std::string text = "VISA 0x";
    // Eight nibbles from the top down; e.g. kVisaSuccessMaxCount gives "VISA 0x3fff0006" and -1
    // gives "VISA 0xffffffff".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(pattern >> shift) & 0xF];
    return text;
}

std::optional<std::string> systemErrorFromReply(const std::optional<std::string>& reply) {
    if (!reply) return std::string("SYST:ERR? timeout");
    const std::string_view text = trim(*reply);
    // The reply is trimmed before the test, so " +0,\"No error\"\n" counts as no error, while
    // "-113,..." comes back trimmed as the error.
    if (text.starts_with("+0,") || text.starts_with("0,") || text == "+0" || text == "0") return std::nullopt;
    return std::string(text);
}

}  // namespace korvex

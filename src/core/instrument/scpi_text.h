#pragma once

#include "rf/text_bytes.h"  // latin1ToUtf8

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The GPIB address used when the typed text is not a whole number.
inline constexpr std::int64_t kDefaultGpibAddress = 17;

// The typed address, trimmed: an optional sign and decimal digits, or "0x" and hexadecimal digits.
// Any other text, or a number outside 64 bits, gives kDefaultGpibAddress.
std::int64_t gpibAddressFromText(std::string_view text);

// Whether an identification reply names a PNA-class analyser (case does not matter); every other
// instrument is driven with the ENA-class command chains.
bool isPnaIdentification(std::string_view idn);

// "1,2" for ports 1 and 2: the port list of the S-parameter commands.
std::string portListText(const std::vector<int>& ports);
// "S2P" for two ports.
std::string snpTypeText(int numPorts);

// "VISA 0x" and the status's 32-bit pattern in eight lower-case hex digits.
std::string visaStatusHexText(std::int32_t status);

// The error of a "SYST:ERR?" reply: none for the no-error replies ("+0,...", "0,...", "+0", "0"),
// "SYST:ERR? timeout" when the query got no reply, else the reply trimmed.
std::optional<std::string> systemErrorFromReply(const std::optional<std::string>& reply);

}  // namespace korvex

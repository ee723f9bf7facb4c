#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What every fuzz target is: one call per input, never a crash, a hang or an unchecked failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace korvex::fuzz {

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An input whose first line names the file and whose rest is its content, so that the name, which
// decides how the readers take the text, is fuzzed with it.
struct NamedInput {
    std::string_view name;
    std::string_view content;
};

inline NamedInput splitName(std::string_view input) {
    const auto nl = input.find('\n');
    if (nl == std::string_view::npos || nl > 128) return {"fuzz.s2p", input};
    return {input.substr(0, nl), input.substr(nl + 1)};
}

}  // namespace korvex::fuzz

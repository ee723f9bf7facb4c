#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// The rule for a file that is built whole into a JSON document: a configuration (".pcf", ".pcfs")
// or a circuit file. Real circuits hold tens of blocks and at most a few devices of 10^5 points or
// 10-port devices of 20 001 points (about 90 MB of text); a Simulator configuration holds the same
// circuit. Beyond these a file is refused before it is built, so that memory stays well under
// 1.5 GB whatever the text holds. Its writers hold what they write to the same rule, so that a
// file the program writes always reads again.
inline constexpr std::uint64_t kMaxJsonFileBytes = 128ull << 20;
// What the parsed document may cost, estimated from the text before it is parsed.
inline constexpr std::uint64_t kMaxJsonBuildBytes = 512ull << 20;

// What nlohmann::json allocates for a text, estimated generously from one pass over it.
std::uint64_t jsonCostOf(std::string_view text);

// Throws korvex::Error for a file of `bytes` beyond kMaxJsonFileBytes, naming the size and the
// limit a `kind` ("a circuit file") may have; called before a file is read.
void checkJsonFileSize(std::uint64_t bytes, const std::string& kind);
// The same for a text read, and for one whose document would cost more than kMaxJsonBuildBytes.
void checkJsonTextToRead(std::string_view text, const std::string& kind);
// The same rule for a text about to be written, said as what the file would be: the writer refuses
// it before anything is written, and any old file stays whole.
void checkJsonTextToWrite(std::string_view text, const std::string& kind);
// What a text comes to: its bytes and what its document costs (jsonCostOf).
struct JsonSize {
    std::uint64_t bytes = 0;
    std::uint64_t cost = 0;
    JsonSize& operator+=(const JsonSize& o) {
        bytes += o.bytes;
        cost += o.cost;
        return *this;
    }
};
// The same rule for a text whose size is known before it is made: a writer that can tell from its
// data alone what the text comes to at least refuses it without making it.
void checkJsonSizeToWrite(const JsonSize& size, const std::string& kind);

}  // namespace korvex

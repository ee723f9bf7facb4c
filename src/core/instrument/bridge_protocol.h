#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvex {

// Requests to the bridge script, keys in protocol order.
nlohmann::ordered_json bridgeConnectRequest(std::int64_t gpib);
nlohmann::ordered_json bridgeImageRequest(const std::string& path);
nlohmann::ordered_json bridgeSnpRequest(const std::string& path, int numPorts, const std::vector<int>& ports);
nlohmann::ordered_json bridgeDisconnectRequest();

// The compact JSON text of a request and a line feed.
std::string encodeBridgeRequest(const nlohmann::ordered_json& request);

// A request as the time-out message shows it: {cmd: connect, gpib: 17}.
std::string describeBridgeRequest(const nlohmann::ordered_json& request);

// The text form of a reply value: a string as it is, anything else as its JSON text.
std::string bridgeValueText(const nlohmann::json& value);

// Cuts the bridge's standard output into lines. Bytes are kept until their line feed arrives, so
// a multi-byte character split between two pieces is decoded whole. A line that grows beyond
// `maxLineBytes` without ending is dropped, so a runaway child cannot exhaust memory.
class BridgeLineBuffer {
  public:
    explicit BridgeLineBuffer(std::size_t maxLineBytes = 16u << 20) : maxLineBytes_(maxLineBytes) {}
    // The complete lines in the piece, without their line feeds.
    std::vector<std::string> append(std::string_view piece);
    void clear() { pending_.clear(); }
    std::size_t pendingBytes() const { return pending_.size(); }
    // How many over-long lines were dropped so far.
    std::size_t droppedLines() const { return dropped_; }

  private:
    std::size_t maxLineBytes_;
    std::string pending_;
    bool discarding_ = false;
    std::size_t dropped_ = 0;
};

// The deepest nesting of arrays and objects accepted in a reply. Turning a value into text
// recurses once per level, so deeper replies are refused before they are decoded.
inline constexpr std::size_t kMaxBridgeReplyDepth = 64;

// How deeply the arrays and objects of a JSON text nest (brackets inside strings do not count).
std::size_t jsonNestingDepth(std::string_view text);

// What one line of the bridge's output is.
struct BridgeLine {
    enum class Kind { blank, notJson, tooDeep, reply } kind = Kind::blank;
    nlohmann::json reply;  // a JSON object when kind is reply
};

// Trims the line (a closing carriage return included) and decodes it as one JSON object; a line
// nested deeper than kMaxBridgeReplyDepth is refused undecoded.
BridgeLine decodeBridgeLine(std::string_view line);

}  // namespace korvex

/*
 * Speaks the line-based JSON protocol of the bridge script. Requests are built as ordered objects
 * and sent as one line each by encodeBridgeRequest. Replies arrive as raw stdout pieces that
 * BridgeLineBuffer cuts into lines; decodeBridgeLine then checks each line's nesting with
 * jsonNestingDepth before parsing it. describeBridgeRequest and bridgeValueText turn values into
 * readable text for messages.
 */
#include "instrument/bridge_protocol.h"

#include <algorithm>

#include "rf/number_text.h"

namespace korvex {

nlohmann::ordered_json bridgeConnectRequest(std::int64_t gpib) {
    nlohmann::ordered_json request;
    request["cmd"] = "connect";
    request["gpib"] = gpib;
    return request;
}

nlohmann::ordered_json bridgeImageRequest(const std::string& path) {
    nlohmann::ordered_json request;
    request["cmd"] = "get_image";
    request["path"] = path;
    return request;
}

nlohmann::ordered_json bridgeSnpRequest(const std::string& path, int numPorts,
                                        const std::vector<int>& ports) {
    nlohmann::ordered_json request;
    request["cmd"] = "save_snp_file";
    request["path"] = path;
    request["num_ports"] = numPorts;
    request["ports"] = ports;
    return request;
}

nlohmann::ordered_json bridgeDisconnectRequest() {
    nlohmann::ordered_json request;
    request["cmd"] = "disconnect";
    return request;
}

// The trailing line feed ends the request line the bridge reads.
std::string encodeBridgeRequest(const nlohmann::ordered_json& request) {
    // Paths may hold any bytes; invalid UTF-8 is replaced rather than thrown on.
    return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

namespace {

// Recurses with describeBridgeRequest, one call per nesting level: strings lose their quotes,
// arrays become "[a, b]", and objects use the brace form.
std::string describeValue(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::string text = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) text += ", ";
            text += describeValue(value[i]);
        }
        return text + "]";
    }
    if (value.is_object()) return describeBridgeRequest(value);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// {"cmd":"connect","gpib":17} becomes "{cmd: connect, gpib: 17}", keys in the request's stored
// order.
std::string describeBridgeRequest(const nlohmann::ordered_json& request) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : request.items()) {
        if (!first) text += ", ";
        first = false;
        text += key + ": " + describeValue(value);
    }
    return text + "}";
}

std::string bridgeValueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// With a limit of 4, "abc" then "de\nf" gives no line: "abc"+"de" is 5 bytes, so the line is
// dropped and counted, and "f" starts the next pending line.
std::vector<std::string> BridgeLineBuffer::append(std::string_view piece) {
    std::vector<std::string> lines;
    while (!piece.empty()) {
        const std::size_t feed = piece.find('\n');
        const std::string_view head = piece.substr(0, feed);
        if (!discarding_) {
            if (pending_.size() + head.size() > maxLineBytes_) {
                pending_.clear();
                discarding_ = true;
                ++dropped_;
            } else {
                pending_.append(head);
            }
        }
        if (feed == std::string_view::npos) break;
        // A dropped line yields nothing, but its line feed still ends discarding, so the next line
        // is read normally.
        if (!discarding_) lines.push_back(std::move(pending_));
        pending_.clear();
        discarding_ = false;
        piece.remove_prefix(feed + 1);
    }
    return lines;
}

// Counts brackets outside strings and skips escaped quotes, so `{"a":"[[","b":[1]}` gives 2; a
// stray closer never takes depth below zero.
std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

BridgeLine decodeBridgeLine(std::string_view line) {
    BridgeLine result;
    const std::string_view text = trim(line);
    if (text.empty()) return result;
    // Measured on the raw text before parsing, so an over-deep reply never reaches the recursive
    // parser or describeValue.
    if (jsonNestingDepth(text) > kMaxBridgeReplyDepth) {
        result.kind = BridgeLine::Kind::tooDeep;
        return result;
    }
    result.kind = BridgeLine::Kind::notJson;
    // Parsing without exceptions marks bad JSON as discarded; a non-object value also stays
    // notJson.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return result;
    result.kind = BridgeLine::Kind::reply;
    result.reply = std::move(value);
    return result;
}

}  // namespace korvex

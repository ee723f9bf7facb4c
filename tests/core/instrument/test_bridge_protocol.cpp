/*
 * Tests the line protocol to the instrument bridge. Requests are encoded as one compact JSON line
 * each and described in short text for timeout messages. Incoming pieces are buffered into whole
 * lines under a size limit, and each line is sorted into blank, not JSON, too deep, or reply, with
 * a nesting limit checked before parsing.
 */
#include <gtest/gtest.h>

#include "instrument/bridge_protocol.h"

namespace korvex {
namespace {

TEST(BridgeProtocol, RequestsAreCompactLinesInProtocolOrder) {
    // Fields come out in the order the protocol lists them, each line ending in one newline.
    EXPECT_EQ(encodeBridgeRequest(bridgeConnectRequest(17)), "{\"cmd\":\"connect\",\"gpib\":17}\n");
    EXPECT_EQ(encodeBridgeRequest(bridgeSnpRequest("/tmp/a b.s2p", 2, {1, 2})),
              "{\"cmd\":\"save_snp_file\",\"path\":\"/tmp/a b.s2p\",\"num_ports\":2,\"ports\":[1,2]}\n");
    EXPECT_EQ(encodeBridgeRequest(bridgeImageRequest("/x\"y\n.png")),
              "{\"cmd\":\"get_image\",\"path\":\"/x\\\"y\\n.png\"}\n");
    EXPECT_EQ(encodeBridgeRequest(bridgeDisconnectRequest()), "{\"cmd\":\"disconnect\"}\n");
}

TEST(BridgeProtocol, TimeoutDescription) {
    // The description drops the JSON quotes and adds spaces after separators.
    EXPECT_EQ(describeBridgeRequest(bridgeConnectRequest(17)), "{cmd: connect, gpib: 17}");
    EXPECT_EQ(describeBridgeRequest(bridgeSnpRequest("/d/x.s2p", 2, {1, 2})),
              "{cmd: save_snp_file, path: /d/x.s2p, num_ports: 2, ports: [1, 2]}");
}

TEST(BridgeProtocol, LinesSplitAcrossPieces) {
    BridgeLineBuffer buffer;
    EXPECT_TRUE(buffer.append("{\"ok\":").empty());
    // Lines are split on "\n" only, so "\r" stays in the first line, and an empty line between two
    // newlines is still a line. The three bytes of an unfinished line wait for more input.
    auto lines = buffer.append("true}\r\n\n{\"ok\":false}\n{\"i");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"ok\":true}\r");
    // Surrounding whitespace, "\r" included, is ignored when a line is decoded.
    EXPECT_EQ(decodeBridgeLine(lines[0]).kind, BridgeLine::Kind::reply);
    EXPECT_EQ(decodeBridgeLine(lines[1]).kind, BridgeLine::Kind::blank);
    EXPECT_EQ(decodeBridgeLine(lines[2]).reply.at("ok"), false);
    EXPECT_EQ(buffer.pendingBytes(), 3u);
}

TEST(BridgeProtocol, RunawayLineIsDroppedAndTheNextOneStillReads) {
    BridgeLineBuffer buffer(16);
    // A line longer than the 16-byte limit is discarded as it arrives, so the buffer never holds
    // more than the limit.
    EXPECT_TRUE(buffer.append(std::string(40, 'x')).empty());
    EXPECT_LE(buffer.pendingBytes(), 16u);
    const std::string tail = std::string(10, 'x').append("\n{\"ok\":true}\n");
    // The 10 bytes that end the runaway line are discarded up to its newline; the line after it
    // reads normally, and the runaway counts as one dropped line.
    auto lines = buffer.append(tail);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "{\"ok\":true}");
    EXPECT_EQ(buffer.droppedLines(), 1u);
}

TEST(BridgeProtocol, LineKinds) {
    EXPECT_EQ(decodeBridgeLine("  \t").kind, BridgeLine::Kind::blank);
    // Only a JSON object is a reply; an array, plain text or cut-off JSON is not JSON.
    EXPECT_EQ(decodeBridgeLine("[1,2]").kind, BridgeLine::Kind::notJson);
    EXPECT_EQ(decodeBridgeLine("pyvisa warning: x").kind, BridgeLine::Kind::notJson);
    EXPECT_EQ(decodeBridgeLine("{\"ok\":tru").kind, BridgeLine::Kind::notJson);
    const BridgeLine line = decodeBridgeLine("  {\"ok\":false,\"error\":42}  ");
    ASSERT_EQ(line.kind, BridgeLine::Kind::reply);
    // A number gives its digits and a string gives its text without quotes.
    EXPECT_EQ(bridgeValueText(line.reply.at("error")), "42");
    EXPECT_EQ(bridgeValueText(nlohmann::json("text")), "text");
}

// Depth counts the outer object plus depth - 1 arrays, so nested(3) is {"ok":false,"error":[[]]};
// depth must be at least 1.
std::string nested(std::size_t depth) {
    // {"error": [[...]]} with `depth` levels in all.
    return "{\"ok\":false,\"error\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(BridgeProtocol, NestingDepthIsLimited) {
    // The limit itself is allowed; one level more is tooDeep.
    const BridgeLine deepest = decodeBridgeLine(nested(kMaxBridgeReplyDepth));
    ASSERT_EQ(deepest.kind, BridgeLine::Kind::reply);
    EXPECT_FALSE(bridgeValueText(deepest.reply.at("error")).empty());
    EXPECT_EQ(decodeBridgeLine(nested(kMaxBridgeReplyDepth + 1)).kind, BridgeLine::Kind::tooDeep);
    // Deep enough to overflow the stack when turned into text, had it been decoded.
    EXPECT_EQ(decodeBridgeLine(nested(100000)).kind, BridgeLine::Kind::tooDeep);
    // Brackets inside strings, escaped quotes included, are text, not nesting.
    EXPECT_EQ(jsonNestingDepth(R"({"e":"[[[{\"[[[","f":[1]})"), 2u);
}

}  // namespace
}  // namespace korvex

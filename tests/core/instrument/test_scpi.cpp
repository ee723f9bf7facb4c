/*
 * Checks the SCPI layer against a scripted instrument and a scratch folder. It covers how block
 * headers are parsed and how a session splits and drains binary and text replies through a
 * transport that hands out bounded reads. It also covers the text helpers for addresses,
 * identification and error replies, and file writing that replaces a file in place. Session tests
 * queue replies in ScriptedTransport and then inspect what the session wrote and how many bytes it
 * asked for, so the queue order is the order replies arrive.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

#include "instrument/local_file.h"
#include "instrument/scpi_block.h"
#include "instrument/scpi_session.h"
#include "instrument/scpi_text.h"
#include "rf/ways_in.h"

namespace korvex {
namespace {

// Copies the characters byte for byte, because inspectBlock takes bytes rather than text.
std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(ScpiBlock, HeaderRule) {
    struct Case {
        std::string bytes;
        bool hasHeader;
        std::size_t offset;
        std::optional<std::uint64_t> declared;
    };
    // From the cases, a header is '#', one digit giving how many length digits follow, then those
    // digits: '#210' declares 10 and data starts at 4 (1 + 1 + 2). '#3x' lacks room for three
    // digits and gets no header.
    const Case cases[] = {
        {"#210" + std::string(10, 'x'), true, 4, 10},
        {"#19abcdefghi", true, 3, 9},
        {"#0abc", false, 0, std::nullopt},    // indefinite: taken whole
        {"#3x", false, 0, std::nullopt},      // count 3 is not greater than 5
        {"#2ab0123", true, 4, std::nullopt},  // unreadable digits: data run to the end
        {"plain text", false, 0, std::nullopt},
        {"#", false, 0, std::nullopt},
        {"#9999999999xyz", true, 11, std::nullopt},  // digits saturate above the limit below
    };
    for (const Case& c : cases) {
        const BlockLayout layout = inspectBlock(bytesOf(c.bytes));
        EXPECT_EQ(layout.hasHeader, c.hasHeader) << c.bytes;
        EXPECT_EQ(layout.dataOffset, c.offset) << c.bytes;
        // For the saturated case only a value above kMaxBlockBytes is required, not an exact
        // number.
        if (c.bytes.starts_with("#9")) {
            ASSERT_TRUE(layout.declaredLength);
            EXPECT_GT(*layout.declaredLength, kMaxBlockBytes);
        } else {
            EXPECT_EQ(layout.declaredLength, c.declared) << c.bytes;
        }
    }
}

// An instrument whose output is a queue of messages; reads hand out at most `count` bytes and
// report kVisaSuccessMaxCount while the message goes on, as a VISA read does.
class ScriptedTransport : public ScpiTransport {
  public:
    // Replies still to be read, front first; a partly read message keeps its remainder at the
    // front.
    std::deque<std::string> messages;
    // Every command the session sent, in order.
    std::vector<std::string> writes;
    // The count asked for on each read, so tests can check which buffer size the session used.
    std::vector<std::size_t> readCounts;

    std::int32_t write(std::string_view bytes) override {
        writes.emplace_back(bytes);
        return 0;
    }
    // Each call takes at most count bytes from the front message. kVisaSuccessMaxCount marks that
    // bytes remain, and the read that empties the message keeps the default status.
    ScpiRead read(std::size_t count) override {
        readCounts.push_back(count);
        ScpiRead r;
        if (messages.empty()) {
            r.status = -1073807339;  // time-out
            return r;
        }
        std::string& m = messages.front();
        const std::size_t n = std::min(count, m.size());
        r.bytes.assign(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n));
        m.erase(0, n);
        if (m.empty()) {
            messages.pop_front();
        } else {
            r.status = kVisaSuccessMaxCount;
        }
        return r;
    }
    void wait(std::chrono::milliseconds) override {}
};

// With a buffer of 8, the 4-byte header and 25 data bytes arrive over several reads, and the
// session must follow the declared 25 rather than stop at the first full buffer.
TEST(ScpiSession, BlockLargerThanTheBufferIsReadToItsDeclaredLength) {
    ScriptedTransport t;
    const std::string data(25, 'd');
    t.messages = {"#225" + data + "\n", "*IDN reply\n"};
    ScpiSession s(t);
    const BlockRead block = s.readBlock(8);
    EXPECT_TRUE(block.fault.empty());
    EXPECT_EQ(std::string(block.data.begin(), block.data.end()), data);
    // The trailing line feed was drained: the next query sees its own reply.
    EXPECT_EQ(s.query("*IDN?"), std::optional<std::string>("*IDN reply\n"));
}

// '#3100' declares 100 bytes, but only 40 data bytes and a line feed follow; the line feed is
// counted too, giving 41.
TEST(ScpiSession, ShortBlockIsAFaultNotData) {
    ScriptedTransport t;
    t.messages = {"#3100" + std::string(40, 'd') + "\n"};
    ScpiSession s(t);
    std::string fault;
    EXPECT_FALSE(s.readBinary(":HCOP:SDUM:DATA?", 16, &fault));
    EXPECT_EQ(fault, "block shorter than its header declares (41 of 100 bytes)");
}

// Nine length digits declare 300000000 bytes, which is refused. The rest of that message must
// still be read away, or the next query would not get "next\n".
TEST(ScpiSession, OversizedHeaderIsRefusedWithoutReadingIt) {
    ScriptedTransport t;
    t.messages = {"#9300000000" + std::string(64, 'd'), "next\n"};
    ScpiSession s(t);
    const BlockRead block = s.readBlock(16);
    EXPECT_NE(block.fault.find("refused"), std::string::npos);
    EXPECT_TRUE(block.data.empty());
    EXPECT_EQ(s.query("X?"), std::optional<std::string>("next\n"));
}

TEST(ScpiSession, ReadBinaryRules) {
    struct Case {
        std::string reply;
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {"#2100123456789", "0123456789"},   {"#19123456789", std::nullopt},  // fewer than 10 data bytes
        {"#0abcdefghijk", "#0abcdefghijk"}, {"#2ab0123456789xyz", "0123456789xyz"}, {"", std::nullopt},
    };
    // Each case gets a fresh transport and session; an empty reply queues nothing, so the read
    // times out.
    for (const Case& c : cases) {
        ScriptedTransport t;
        if (!c.reply.empty()) t.messages = {c.reply};
        ScpiSession s(t);
        const auto data = s.readBinary("Q?");
        ASSERT_EQ(data.has_value(), c.data.has_value()) << c.reply;
        if (data) {
            EXPECT_EQ(std::string(data->begin(), data->end()), *c.data);
        }
        // Without a size argument readBinary asks for kDefaultBinaryBufferBytes, and every command
        // is sent with a trailing line feed.
        EXPECT_EQ(t.writes.front(), "Q?\n");
        EXPECT_EQ(t.readCounts.front(), kDefaultBinaryBufferBytes);
    }
}

// The reply is 500 bytes longer than the query buffer. query returns exactly kQueryBufferBytes,
// and systemError sees the queued no-error reply only if the leftover 500 bytes were drained.
TEST(ScpiSession, LongQueryReplyIsCutAndTheRestDrained) {
    ScriptedTransport t;
    t.messages = {std::string(kQueryBufferBytes + 500, 'a'), "+0,\"No error\"\n"};
    ScpiSession s(t);
    EXPECT_EQ(s.query("BIG?")->size(), kQueryBufferBytes);
    EXPECT_EQ(s.systemError(), std::nullopt);
}

// Blank, non-numeric, trailing-junk, fractional, doubly signed or overlong text falls back to 17.
// Surrounding spaces, a sign and a 0x prefix are accepted, and negatives pass through.
TEST(ScpiText, GpibAddress) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 17},     {"abc", 17}, {"  ", 17},
        {" 5 ", 5},   {"+7", 7},   {"-3", -3},
        {"0x1F", 31}, {"5a", 17},  {"99999999999999999999", 17},
        {"1.5", 17},  {"--1", 17},
    };
    for (const auto& [text, address] : cases) EXPECT_EQ(gpibAddressFromText(text), address) << text;
}

// Matching ignores letter case, as the lower-case model in the third case shows; an empty reply is
// not taken.
TEST(ScpiText, AnalyserFamily) {
    EXPECT_TRUE(isPnaIdentification("Keysight Technologies,N5247B,MY123,A.13"));
    EXPECT_TRUE(isPnaIdentification("maker,my pna box,1,2"));
    EXPECT_TRUE(isPnaIdentification("x,e8362c,1,2"));
    EXPECT_FALSE(isPnaIdentification("Keysight Technologies,E5071C,MY123,A.13"));
    EXPECT_FALSE(isPnaIdentification(""));
}

// A leading zero means no error, with or without text. Any other reply comes back without its line
// feed, and a missing reply becomes a time-out message.
TEST(ScpiText, SystemErrorAndStatusTexts) {
    EXPECT_EQ(systemErrorFromReply(std::string("+0,\"No error\"\n")), std::nullopt);
    EXPECT_EQ(systemErrorFromReply(std::string(" 0\n")), std::nullopt);
    EXPECT_EQ(systemErrorFromReply(std::string("-256,\"File name not found\"\n")),
              std::optional<std::string>("-256,\"File name not found\""));
    EXPECT_EQ(systemErrorFromReply(std::nullopt), std::optional<std::string>("SYST:ERR? timeout"));
    EXPECT_EQ(visaStatusHexText(static_cast<std::int32_t>(0xBFFF0011u)), "VISA 0xbfff0011");
    EXPECT_EQ(portListText({1, 2, 3}), "1,2,3");
    EXPECT_EQ(snpTypeText(10), "S10P");
    EXPECT_EQ(numberedExtension(2), ".s2p");
    // Latin-1 byte 0xB5 becomes the two-byte UTF-8 sequence C2 B5.
    EXPECT_EQ(latin1ToUtf8("a\xB5"), "a\xC2\xB5");
}

// writeLocalFile returns an empty string on success and error text otherwise. Its third argument
// decides whether missing folders are created, as the first two calls show.
TEST(LocalFile, FailedWriteKeepsTheOldFileAndLeavesNoPart) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("korvex_local_file_test_" + std::to_string(std::random_device{}()));
    // The random suffix keeps runs apart, and clearing first ensures the first write finds no
    // folder.
    std::filesystem::remove_all(folder);
    const auto target = folder / "sub" / "data.s2p";
    EXPECT_NE(writeLocalFile(target, "x", false), "");  // folder absent and not created
    EXPECT_EQ(writeLocalFile(target, "first", true), "");
    EXPECT_EQ(writeLocalFile(target, "second", false), "");
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "second");
    // Writing over a folder fails and leaves neither a part file nor a changed folder.
    std::filesystem::create_directories(folder / "sub" / "dir.s2p");
    EXPECT_NE(writeLocalFile(folder / "sub" / "dir.s2p", "x", false), "");
    // After the failed write, 'sub' must hold exactly data.s2p and dir.s2p, so no temporary file
    // was left beside them.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder / "sub")) entries += e.exists();
    EXPECT_EQ(entries, 2u);
    std::filesystem::remove_all(folder);
}

// Replacing a file keeps its existing mode bits, while a new file follows the process umask.
TEST(LocalFile, ReplacedFileKeepsItsPermissions) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("korvex_local_mode_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto target = folder / "shared.s2p";
    ASSERT_EQ(writeLocalFile(target, "first", false), "");
    using std::filesystem::perms;
    const perms chosen = perms::owner_read | perms::owner_write | perms::group_read | perms::group_write;
    std::filesystem::permissions(target, chosen);
    ASSERT_EQ(writeLocalFile(target, "second", false), "");
    EXPECT_EQ(std::filesystem::status(target).permissions(), chosen);
    // A new file gets the usual mode for new files, not the private mode of a temporary file.
    const mode_t previous = ::umask(022);
    const auto fresh = folder / "fresh.s2p";
    ASSERT_EQ(writeLocalFile(fresh, "x", false), "");
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(fresh).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvex

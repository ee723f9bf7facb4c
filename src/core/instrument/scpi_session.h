#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The status a read returns when it filled the whole count and the message goes on.
inline constexpr std::int32_t kVisaSuccessMaxCount = 0x3FFF0006;

// Read sizes of the command chains.
inline constexpr std::size_t kQueryBufferBytes = 65536;
inline constexpr std::size_t kDefaultBinaryBufferBytes = 6291456;

struct ScpiRead {
    std::int32_t status = 0;
    std::vector<std::uint8_t> bytes;  // what the read placed in its buffer, in order
};

// How SCPI reaches one instrument session: one write or one read at a time, and the waits of the
// command chains. The VISA worker implements it over the VISA library; tests script it.
class ScpiTransport {
  public:
    virtual ~ScpiTransport() = default;
    // One write of all the bytes; the status (negative on error).
    virtual std::int32_t write(std::string_view bytes) = 0;
    // One read into a zero-filled buffer of `count` bytes.
    virtual ScpiRead read(std::size_t count) = 0;
    // Blocks the calling worker.
    virtual void wait(std::chrono::milliseconds duration) = 0;
};

// A binary reply brought over completely, or why not.
struct BlockRead {
    std::int32_t firstStatus = 0;    // status of the first read
    std::size_t firstCount = 0;      // bytes of the first read
    std::vector<std::uint8_t> data;  // the data, header removed
    std::string fault;               // set when the block was short or too large; data then empty
};

// The SCPI primitives of the command chains over one transport.
class ScpiSession {
  public:
    explicit ScpiSession(ScpiTransport& transport) : transport_(transport) {}

    // The command and a line feed in one write; true when the status is not negative.
    bool write(std::string_view command);
    // The reply text, one character per byte and nothing stripped, or none when the write or the
    // read failed. A reply beyond the query buffer is cut there; the rest is read and dropped.
    std::optional<std::string> query(std::string_view command);
    // Reads one reply as an IEEE 488.2 block: with a definite-length header the read goes on until
    // the declared length has arrived, else the whole message is taken. Bytes after the block are
    // drained so that they never reach the next command.
    BlockRead readBlock(std::size_t bufferBytes);
    // Sends the query (status untested) and reads its block; none when nothing came or fewer than
    // 10 data bytes. A short or oversized block gives none and sets `fault`.
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view command,
                                                        std::size_t bufferBytes = kDefaultBinaryBufferBytes,
                                                        std::string* fault = nullptr);
    // The instrument's error text, or none when its error queue holds no error.
    std::optional<std::string> systemError();
    void wait(std::chrono::milliseconds duration) { transport_.wait(duration); }

    ScpiTransport& transport() { return transport_; }

  private:
    void drain();

    ScpiTransport& transport_;
};

}  // namespace korvex

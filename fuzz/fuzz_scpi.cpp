// An analyser's replies: the bytes arrive through reads of a fuzzed buffer size and are read as an
// IEEE 488.2 block and as query text; the text helpers take the same bytes as typed or replied text.
#include <algorithm>
#include <exception>
#include <span>

#include "fuzz_input.h"
#include "instrument/scpi_block.h"
#include "instrument/scpi_session.h"
#include "instrument/scpi_text.h"

namespace {

using namespace korvex;

class Replies final : public ScpiTransport {
  public:
    explicit Replies(std::string_view bytes) : bytes_(bytes) {}
    std::int32_t write(std::string_view) override { return 0; }
    ScpiRead read(std::size_t count) override {
        ScpiRead r;
        const auto piece = bytes_.substr(0, count);
        bytes_.remove_prefix(piece.size());
        r.bytes.assign(piece.begin(), piece.end());
        r.status = bytes_.empty() ? 0 : kVisaSuccessMaxCount;
        return r;
    }
    void wait(std::chrono::milliseconds) override {}

  private:
    std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t bufferBytes = std::size_t{data[0]} + 1;
    const std::string_view bytes = fuzz::bytesOf(data + 1, size - 1);

    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const BlockLayout layout = inspectBlock(span);
    if (layout.dataOffset > bytes.size()) std::terminate();

    Replies blockReplies(bytes);
    ScpiSession blockSession(blockReplies);
    const BlockRead block = blockSession.readBlock(bufferBytes);
    if (!block.fault.empty() && !block.data.empty()) std::terminate();
    if (block.fault.empty() && layout.hasHeader && layout.declaredLength &&
        block.firstCount == bytes.size() && block.data.size() != *layout.declaredLength)
        std::terminate();

    Replies textReplies(bytes);
    ScpiSession textSession(textReplies);
    const auto reply = textSession.query("*IDN?");
    (void)isPnaIdentification(reply.value_or(""));
    (void)systemErrorFromReply(reply);
    (void)gpibAddressFromText(bytes);
    return 0;
}

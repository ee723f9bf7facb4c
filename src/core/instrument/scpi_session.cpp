/*
 * Wraps a ScpiTransport in the request and reply steps the command chains use: line-fed writes,
 * text queries, binary block reads and the error query. A reply that fills its read buffer is
 * followed by more reads, either to gather the rest of a block or to drain and drop what remains,
 * so that leftover bytes never arrive as the start of the next reply. Unbounded or oversized
 * replies are cut off near kMaxBlockBytes.
 */
#include "instrument/scpi_session.h"

#include <algorithm>

#include "instrument/scpi_block.h"
#include "instrument/scpi_text.h"

namespace korvex {

namespace {

std::string withLineFeed(std::string_view command) {
    std::string bytes(command);
    bytes += '\n';
    return bytes;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool ScpiSession::write(std::string_view command) {
    return transport_.write(withLineFeed(command)) >= 0;
}

std::optional<std::string> ScpiSession::query(std::string_view command) {
    if (!write(command)) return std::nullopt;
    ScpiRead reply = transport_.read(kQueryBufferBytes);
    if (reply.status < 0) return std::nullopt;
    // Only the filled-buffer status starts a drain; a reply that ended inside the buffer leaves
    // nothing behind.
    if (reply.status == kVisaSuccessMaxCount) drain();
    return std::string(reply.bytes.begin(), reply.bytes.end());
}

void ScpiSession::drain() {
    // Bounded: an instrument that never ends its message must not hold the worker forever.
    std::uint64_t drained = 0;
    while (drained <= kMaxBlockBytes) {
        const ScpiRead rest = transport_.read(kQueryBufferBytes);
        // Stops at the first read that failed, ended the message or returned nothing; the guard
        // lets a little over kMaxBlockBytes be dropped, as the last read can add up to
        // kQueryBufferBytes.
        if (rest.status != kVisaSuccessMaxCount || rest.bytes.empty()) return;
        drained += rest.bytes.size();
    }
}

BlockRead ScpiSession::readBlock(std::size_t bufferBytes) {
    BlockRead result;
    ScpiRead first = transport_.read(bufferBytes);
    result.firstStatus = first.status;
    result.firstCount = first.bytes.size();
    std::vector<std::uint8_t> message = std::move(first.bytes);
    // An empty first read counts as the end of the message whatever its status.
    bool more = first.status == kVisaSuccessMaxCount && !message.empty();
    if (message.empty()) return result;

    const BlockLayout layout = inspectBlock(message);
    if (layout.hasHeader && layout.declaredLength) {
        const std::uint64_t declared = *layout.declaredLength;
        if (declared > kMaxBlockBytes) {
            result.fault = "block of more than " + std::to_string(kMaxBlockBytes) + " bytes refused";
            if (more) drain();
            return result;
        }
        // Cannot overflow, since declared is at most kMaxBlockBytes here; e.g. a reply starting
        // "#3100" gives dataOffset 5, declared 100 and total 105.
        const std::size_t total = layout.dataOffset + static_cast<std::size_t>(declared);
        while (message.size() < total && more) {
            // Asks only for the bytes still missing, so the reads stop at the block's end and
            // anything after it is left for drain.
            ScpiRead next = transport_.read(std::min(bufferBytes, total - message.size()));
            more = next.status == kVisaSuccessMaxCount && !next.bytes.empty();
            append(message, next.bytes);
        }
        if (message.size() < total) {
            result.fault = "block shorter than its header declares (" +
                           std::to_string(message.size() - layout.dataOffset) + " of " +
                           std::to_string(declared) + " bytes)";
            if (more) drain();
            return result;
        }
        // Bytes received beyond total, such as a trailing line feed, are left out of the data.
        result.data.assign(message.begin() + static_cast<std::ptrdiff_t>(layout.dataOffset),
                           message.begin() + static_cast<std::ptrdiff_t>(total));
        if (more) drain();
        return result;
    }

    // No usable length: the data run to the end of the message.
    while (more && message.size() <= kMaxBlockBytes) {
        ScpiRead next = transport_.read(bufferBytes);
        more = next.status == kVisaSuccessMaxCount && !next.bytes.empty();
        append(message, next.bytes);
    }
    if (more) {
        result.fault = "reply of more than " + std::to_string(kMaxBlockBytes) + " bytes refused";
        drain();
        return result;
    }
    // dataOffset is zero without a header; when the length digits were not decimal, the data start
    // right after them.
    result.data.assign(message.begin() + static_cast<std::ptrdiff_t>(layout.dataOffset), message.end());
    return result;
}

std::optional<std::vector<std::uint8_t>> ScpiSession::readBinary(std::string_view command,
                                                                 std::size_t bufferBytes,
                                                                 std::string* fault) {
    transport_.write(withLineFeed(command));
    BlockRead block = readBlock(bufferBytes);
    if (fault) *fault = block.fault;
    if (block.firstCount == 0 || !block.fault.empty() || block.data.size() < 10) return std::nullopt;
    return std::move(block.data);
}

std::optional<std::string> ScpiSession::systemError() {
    return systemErrorFromReply(query("SYST:ERR?"));
}

}  // namespace korvex

/*
 * Holds JSON configuration and circuit files to a byte limit and to an estimated memory cost.
 * jsonCostOf makes one pass over the text, charging fixed amounts per bracket, brace, comma, colon
 * and string, and adding the length of longer strings. Readers check the size before reading and
 * the cost once the text is in hand. Writers check both before writing, either from the finished
 * text or from a JsonSize summed from their data.
 */
#include "rf/json_budget.h"

#include <algorithm>

#include "rf/number_text.h"

namespace korvex {

namespace {

// Rounds up to whole mebibytes: 1 byte reads "1 MB" and 0 reads "0 MB".
std::string jsonMegabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

std::string overFileLimit(const std::string& kind) {
    return "more than the " + jsonMegabytes(kMaxJsonFileBytes) + " " + kind + " may have";
}

std::string overBuildLimit(std::uint64_t cost) {
    return "(about " + jsonMegabytes(cost) + " of memory; at most " + jsonMegabytes(kMaxJsonBuildBytes) + ")";
}

}  // namespace

std::uint64_t jsonCostOf(std::string_view text) {
    // A container's heap block, an array slot with its growth slack, an object member's tree node
    // and a string's heap copy.
    constexpr std::uint64_t kArray = 64, kObject = 96, kSlot = 32, kMember = 96, kString = 48;
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '[':
                cost += kArray;
                break;
            case '{':
                cost += kObject;
                break;
            case ',':
                cost += kSlot;
                break;
            case ':':
                cost += kMember;
                break;
            case '"': {
                // Escapes are skipped in pairs so that an escaped quote does not end the string,
                // and brackets, commas and colons inside it add nothing. An unterminated string
                // runs to the end of the text, and min stops a trailing backslash from pushing the
                // length past it.
                const std::size_t start = ++i;
                while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
                const std::size_t length = std::min(i, text.size()) - start;
                // Strings of up to 15 bytes add only the fixed charge; longer ones add their
                // length plus 17, so a 20-byte string costs 48 + 37 = 85.
                cost += kString + (length > 15 ? length + 17 : 0);
                break;
            }
            default:
                break;
        }
    }
    return cost;
}

void checkJsonFileSize(std::uint64_t bytes, const std::string& kind) {
    if (bytes > kMaxJsonFileBytes)
        throw Error("the file is " + jsonMegabytes(bytes) + ", " + overFileLimit(kind));
}

void checkJsonTextToRead(std::string_view text, const std::string& kind) {
    // The size is checked first, so an oversized text is never scanned.
    checkJsonFileSize(text.size(), kind);
    if (const std::uint64_t cost = jsonCostOf(text); cost > kMaxJsonBuildBytes)
        throw Error("the file holds too many values to load " + overBuildLimit(cost));
}

void checkJsonTextToWrite(std::string_view text, const std::string& kind) {
    // An oversized text is refused for its size before its values are counted.
    checkJsonSizeToWrite({text.size(), text.size() > kMaxJsonFileBytes ? 0 : jsonCostOf(text)}, kind);
}

void checkJsonSizeToWrite(const JsonSize& size, const std::string& kind) {
    // Bytes are tested before cost, so a text over both limits is reported for its size.
    if (size.bytes > kMaxJsonFileBytes)
        throw Error("the file would be " + jsonMegabytes(size.bytes) + ", " + overFileLimit(kind) +
                    "; nothing was written");
    if (size.cost > kMaxJsonBuildBytes)
        throw Error("the file would hold too many values to load again " + overBuildLimit(size.cost) +
                    "; nothing was written");
}

}  // namespace korvex

#include "rf/circuit_comment_block.h"

#include "rf/number_text.h"

namespace korvex {

namespace {

// The digits of the first "P" followed by digits in a port block's id; "1" when it holds none.
std::string portNumberOf(const std::string& id) {
    for (std::size_t i = 0; i + 1 < id.size(); ++i) {
        if (id[i] != 'P') continue;
        std::size_t j = i + 1;
        while (j < id.size() && id[j] >= '0' && id[j] <= '9') ++j;
        if (j > i + 1) return id.substr(i + 1, j - i - 1);
    }
    return "1";
}

}  // namespace

std::string commentValueText(const CircuitBlock& block) {
    std::string text;
    for (char c : block.getFormattedValue()) {
        if (c == '\n')
            text += " / ";
        else
            text += c;
    }
    // An electrical length means nothing without its frequency; a design frequency of 0 leaves the
    // length unscaled, so there is none to name.
    if (block.isTLine() && !block.isReal && block.designFreq > 0)
        text += " @ " + toShortString(block.designFreq) + " GHz";
    return text;
}

std::string _buildCircuitMatchingCommentBlock(const std::vector<CircuitBlock>& blocks) {
    if (blocks.empty()) return {};
    std::string out = "! Circuit:\n";
    int k = 0;
    for (const auto& b : blocks) {
        if (b.isBypassed) continue;
        const std::string prefix = "!  [" + std::to_string(++k) + "] ";
        if (b.type == BlockType::port) {
            out += prefix + "[Port" + portNumberOf(b.id) + "]\n";
        } else if (b.type == BlockType::s2p) {
            out += prefix + "[DUT]\n";
        } else {
            out += prefix + std::string(name(b.type)) + ": " + commentValueText(b) + "\n";
        }
    }
    return out;
}

}  // namespace korvex

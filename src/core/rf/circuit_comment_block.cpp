#include "rf/circuit_comment_block.h"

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
            std::string value = b.getFormattedValue();
            std::string flat;
            for (char c : value) {
                if (c == '\n')
                    flat += " / ";
                else
                    flat += c;
            }
            out += prefix + std::string(name(b.type)) + ": " + flat + "\n";
        }
    }
    return out;
}

}  // namespace korvex

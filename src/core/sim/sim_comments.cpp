/*
 * Builds the numbered comment lines saved with a simulation result, and returns an empty string
 * when the main device has no data points. It lists the input port, each listed element of the
 * input chain, and the device. Then comes each other port's branch elements followed by that port,
 * with dashed separators between ports. Notes on points filled with end values come last.
 */
#include <algorithm>
#include <string>

#include "rf/circuit_comment_block.h"
#include "sim/sim_circuit.h"

namespace korvex {

std::string SimCircuit::_buildSimResultSaveComments() const {
    const std::optional<CircuitBlock> device = _findMainDut();
    if (!device || !device->s2pFile || device->s2pFile->s2pData.empty()) return "";
    const int n = portCountOf(device->s2pFile->s2pData.front().sParams.size());
    // The same input port as the sweep uses.
    const int inPort = std::clamp(inputPortIndex, 1, std::max(n, 1));

    std::string text;
    int k = 0;
    // k is shared by every entry, so numbers run on across the input chain, the device and all
    // branches.
    auto numbered = [&](const std::string& body) { text += "![" + std::to_string(++k) + "] " + body + "\n"; };
    auto blockLines = [&](const std::vector<CircuitBlock>& chain) {
        for (const CircuitBlock& b : chain) {
            // Bypassed blocks, ports and S-parameter blocks get no line and so take no number.
            if (b.isBypassed || b.type == BlockType::port || b.type == BlockType::s2p) continue;
            numbered(std::string(name(b.type)) + ": " + commentValueText(b));
        }
    };

    numbered("[Port" + std::to_string(inPort) + "]");
    blockLines(inputBlocks);
    numbered(n <= 1 ? "[DUT] (1-port)" : "[DUT]");
    bool firstOutput = true;
    for (int p = 1; p <= n; ++p) {
        if (p == inPort) continue;
        if (!firstOutput) text += "! -----------------\n";
        firstOutput = false;
        if (const auto it = outputBranches.find(p); it != outputBranches.end()) blockLines(it->second);
        numbered("[Port" + std::to_string(p) + "]");
    }
    // Points the sweep filled with a data set's end values are no measurement: the file says so.
    for (const std::string& note : _endValueNotes()) text += "! " + note + "\n";
    return text;
}

}  // namespace korvex

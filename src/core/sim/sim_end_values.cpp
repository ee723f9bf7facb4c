// What a sweep reads beyond the bands of its data sets. The sweep keeps the end-value rule of its
// interpolation (the first point's values below a set's band, the last point's above it); these
// notes say how many of the result's points rest on such copies, and of which set.
#include <algorithm>

#include "rf/end_values.h"
#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "sim/real_parts.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

bool hasPoints(const RFFilePtr& f) {
    return f && !f->s2pData.empty();
}

bool readsNoData(const CircuitBlock& b) {
    return b.isBypassed || b.type == BlockType::port || b.type == BlockType::s2p ||
           b.type == BlockType::seriesLine || b.type == BlockType::shuntStubOpen;
}

// The data sets a block's embedding reads at every frequency: a measured element's own set, and the
// set of each real element of a pair. Lines, stubs, ports and S-parameter blocks read none.
void addDataReadBy(const CircuitBlock& b, std::vector<const RFFile*>& sets) {
    if (readsNoData(b)) return;
    if (!b.isComposite()) {
        if (hasPoints(b.s2pFile)) sets.push_back(b.s2pFile.get());
        return;
    }
    if (b.isReal && hasPoints(b.s2pFile)) sets.push_back(b.s2pFile.get());
    if (b.isReal2 && hasPoints(b.s2pFile2)) sets.push_back(b.s2pFile2.get());
}

// Why the library gives no data for each real L or C element of `b` that is swept without any (with
// its ideal value): the library's own words, once per cause. A part the library does not hold is
// counted where the circuit is loaded.
void addUnreadParts(const ComponentLookup& library, const CircuitBlock& b, std::vector<std::string>& causes) {
    if (readsNoData(b)) return;
    const auto check = [&](bool first, bool real, double value, const RFFilePtr& data) {
        const char letter = partLetter(b.type, first);
        if (!real || hasPoints(data) || (letter != 'L' && letter != 'C')) return;
        const auto part = library.exact(letter, value);
        if (!part) return;
        try {
            if (hasPoints(library.partData(*part))) return;
        } catch (const Error& e) {
            if (std::find(causes.begin(), causes.end(), e.what()) == causes.end()) causes.emplace_back(e.what());
        }
    };
    check(true, b.isReal, b.value, b.s2pFile);
    if (b.isComposite()) check(false, b.isReal2, b.value2, b.s2pFile2);
}

}  // namespace

double SimCircuit::_sweepStep() const {
    // A grid needs two points; a smaller count read from a file is taken as 2.
    return (endFreq - startFreq) / static_cast<double>(std::max(numPoints, 2) - 1);
}

std::vector<double> SimCircuit::_sweepFrequencies() const {
    const int count = std::max(numPoints, 2);
    std::vector<double> grid(static_cast<std::size_t>(count));
    const double step = _sweepStep();
    for (int i = 0; i < count; ++i) grid[static_cast<std::size_t>(i)] = i * step + startFreq;
    return grid;
}

std::vector<std::string> SimCircuit::_endValueNotes() const {
    std::vector<const RFFile*> sets;
    const std::optional<CircuitBlock> device = _findMainDut();
    const RFFile* deviceSet = nullptr;
    int n = 2;
    if (device && hasPoints(device->s2pFile)) {
        deviceSet = device->s2pFile.get();
        sets.push_back(deviceSet);
        n = std::max(1, portCountOf(device->s2pFile->s2pData.front().sParams.size()));
    }
    // The chains the sweep embeds: the input chain and the branch of every other port of the device.
    const int inPort = std::clamp(inputPortIndex, 1, n);
    std::vector<const CircuitBlock*> swept;
    for (const CircuitBlock& b : inputBlocks) swept.push_back(&b);
    for (const auto& [port, chain] : outputBranches) {
        if (port == inPort || port < 1 || port > n) continue;
        for (const CircuitBlock& b : chain) swept.push_back(&b);
    }
    std::vector<std::string> unread;
    for (const CircuitBlock* b : swept) {
        addDataReadBy(*b, sets);
        if (library) addUnreadParts(*library, *b, unread);
    }

    std::vector<std::string> notes;
    if (sets.empty()) return unread;
    const std::vector<double> grid = _sweepFrequencies();
    std::vector<const RFFile*> said;
    for (const RFFile* set : sets) {
        // A part used by several blocks is one data set, said once.
        if (std::find(said.begin(), said.end(), set) != said.end()) continue;
        said.push_back(set);
        if (std::string text = endValueText(endValueFill(set->s2pData, grid), set->name); !text.empty())
            notes.push_back(std::move(text));
    }
    // A library part's file is read where the circuit mounts it, with no message of its own: what its
    // reader warned of is said with the sweep that reads it. The device said its own when it loaded.
    for (const RFFile* set : said)
        if (set != deviceSet && !set->readWarnings.empty())
            notes.push_back("the part file " + set->name + " was read with warnings" +
                            readWarningsNote(set->readWarnings));
    notes.insert(notes.end(), unread.begin(), unread.end());
    return notes;
}

std::string SimCircuit::_endValueNote() const {
    std::string joined;
    for (const std::string& note : _endValueNotes()) joined += (joined.empty() ? "" : "; ") + note;
    return joined;
}

}  // namespace korvex

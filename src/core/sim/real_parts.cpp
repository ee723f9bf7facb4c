/*
 * Converts circuit blocks between ideal and real form for the palette and the part selector.
 * convertBlockToReal moves L and C elements to the library's nearest value and drops their data,
 * or turns an ideal line into a microstrip width and length. convertBlockToIdeal turns a physical
 * line back into impedance and electrical length at the tune frequency. The apply functions take
 * an undo snapshot before they change anything and set isRealMode. The real forms then call
 * reloadLibraryFiles on the chains they touched, and its count of elements still without data is
 * their result.
 */
#include "sim/real_parts.h"

#include <cmath>

#include "rf/number_text.h"
#include "sim/circuit_file.h"

namespace korvex {

namespace {

// Speed of light in m/s, used to turn a physical length into electrical degrees.
constexpr double kC = 299792458.0;

bool isLine(const CircuitBlock& b) {
    return b.type == BlockType::seriesLine || b.type == BlockType::shuntStubOpen;
}

bool leftAlone(const CircuitBlock& b) {
    return b.type == BlockType::port || b.type == BlockType::s2p || b.isBypassed;
}

// Only L and C elements change. An R element returns early, so it is never marked real and keeps
// its value.
void toRealElement(const SimulatorModel& m, BlockType type, bool first, double& value, bool& isReal,
                   RFFilePtr& data) {
    const char letter = partLetter(type, first);
    if (letter != 'L' && letter != 'C') return;
    // When there is no library, or it finds no nearest part, the value stays as it was but the
    // element is still marked real.
    if (m.library)
        if (const auto part = m.library->nearest(letter, value)) value = part->val;
    isReal = true;
    // The old data is cleared so that a later reloadLibraryFiles reads the file that belongs to
    // the new value.
    data = nullptr;
}

template <class F>
void forEachBlock(SimulatorModel& m, F&& f) {
    for (CircuitBlock& b : m.inputBlocks) f(b);
    for (auto& [port, blocks] : m.outputBranches)
        for (CircuitBlock& b : blocks) f(b);
}

// The chain that holds the block `id`: the input chain, else the shown output branch.
std::vector<CircuitBlock>& chainHolding(SimulatorModel& m, const std::string& id) {
    for (const CircuitBlock& b : m.inputBlocks)
        if (b.id == id) return m.inputBlocks;
    // If the id is not in the input chain, the active output branch is returned; operator[] adds
    // an empty branch for that port if none exists.
    return m.outputBranches[m.activeOutputPort];
}

}  // namespace

char partLetter(BlockType type, bool first) {
    const std::string_view n = name(type);
    // A temporary block with only the type set decides whether the kind has two elements.
    if (CircuitBlock{.id = "", .type = type}.isComposite()) {
        const std::string_view tail = n.substr(n.size() - 2);
        if (tail == "LC") return first ? 'L' : 'C';
        if (tail == "LR") return first ? 'L' : 'R';
        if (tail == "RC") return first ? 'R' : 'C';
        return 0;
    }
    // A one-element kind has no second letter. For the first element, the name is searched for L,
    // then C, then R, so a name holding both C and L yields 'L'.
    if (!first) return 0;
    for (char c : {'L', 'C', 'R'})
        if (n.find(c) != std::string_view::npos) return c;
    return 0;
}

void convertBlockToReal(const SimulatorModel& m, CircuitBlock& b) {
    if (leftAlone(b)) return;
    if (isLine(b)) {
        if (b.isReal) return;
        double f = b.designFreq;
        // The design frequency falls back to the tune frequency, then to 1 GHz. The negated test
        // also catches NaN.
        if (!(f > 1e-9)) f = m.tuneFreq > 1e-9 && std::isfinite(m.tuneFreq) ? m.tuneFreq : 1.0;
        const auto [length, width] = m._synthesizeMicrostrip(b.value, b.value2, f);
        // The synthesis returns (length, width), but a real line stores width in value and length
        // in value2.
        b.value = width;
        b.value2 = length;
        b.isReal = true;
        return;
    }
    toRealElement(m, b.type, true, b.value, b.isReal, b.s2pFile);
    if (b.isComposite()) toRealElement(m, b.type, false, b.value2, b.isReal2, b.s2pFile2);
}

void convertBlockToIdeal(const SimulatorModel& m, CircuitBlock& b) {
    if (leftAlone(b)) return;
    if (isLine(b)) {
        if (!b.isReal) return;
        const double hM = SimCircuit::_convertToMeters(m.h, m.hUnit);
        const double tM = SimCircuit::_convertToMeters(m.t, m.tUnit);
        // The conversion uses the tune frequency, not the block's own designFreq, and that
        // frequency becomes the new designFreq.
        const double f = m.tuneFreq > 0.0 && std::isfinite(m.tuneFreq) ? m.tuneFreq : 1.0;
        const MicrostripAnalysis a =
            SimCircuit::_analyzeMicrostrip(b.value, hM, tM, m.er, f, m.substrateOptions());
        const double length = b.value2;
        b.value = a.z0;
        // Degrees are length over guided wavelength times 360. At 1 GHz with eeff 4 the wavelength
        // is about 0.15 m, so a 37.5 mm line gives about 90 degrees.
        b.value2 = length / (kC / (f * 1e9 * std::sqrt(a.eeff))) * 360.0;
        b.designFreq = f;
        b.isReal = false;
        return;
    }
    // Element values stay as they are; only the real flags and the data are cleared.
    b.isReal = false;
    b.s2pFile = nullptr;
    if (b.isComposite()) {
        b.isReal2 = false;
        b.s2pFile2 = nullptr;
    }
}

bool selectedBlockConvertible(const SimulatorModel& m) {
    const std::string& id = m.selectedBlockId;
    // Ids holding "FIXED" and the device's id are refused before any lookup.
    if (id.empty() || id.find("FIXED") != std::string::npos || id == "DUT_SNP") return false;
    const CircuitBlock* b = m._getBlockById(id);
    return b && !leftAlone(*b);
}

int applyRealToSelectedBlock(SimulatorModel& m) {
    if (!selectedBlockConvertible(m)) return 0;
    // The snapshot comes after the check, so a refused call leaves the undo history unchanged.
    m._saveState();
    const std::string id = m.selectedBlockId;
    std::vector<CircuitBlock>& chain = chainHolding(m, id);
    for (CircuitBlock& b : chain)
        if (b.id == id) {
            convertBlockToReal(m, b);
            // The switch shows the selected block's mode, as a tap on its tile would set it.
            m.isRealMode = b.isReal;
        }
    // Only the chain that holds the block is reloaded.
    return reloadLibraryFiles(m, chain);
}

int applyRealToAllIdealLCAndTLines(SimulatorModel& m) {
    m._saveState();
    m.isRealMode = true;
    m.fnMode = false;
    forEachBlock(m, [&m](CircuitBlock& b) { convertBlockToReal(m, b); });
    int missing = reloadLibraryFiles(m, m.inputBlocks);
    // Missing counts are summed over the input chain and every output branch.
    for (auto& [port, blocks] : m.outputBranches) missing += reloadLibraryFiles(m, blocks);
    return missing;
}

bool applyIdealToSelectedBlock(SimulatorModel& m) {
    if (!selectedBlockConvertible(m)) return false;
    m._saveState();
    if (CircuitBlock* b = m._getBlockById(m.selectedBlockId)) {
        convertBlockToIdeal(m, *b);
        m.isRealMode = b->isReal;
    }
    return true;
}

void applyIdealToAllRealLCAndTLines(SimulatorModel& m) {
    m._saveState();
    m.isRealMode = false;
    m.fnMode = false;
    forEachBlock(m, [&m](CircuitBlock& b) { convertBlockToIdeal(m, b); });
}

bool applyChosenPart(SimulatorModel& m, const std::string& blockId, bool second, const ComponentDef& part,
                     std::string* error) {
    // An unknown id returns before the snapshot, so nothing is recorded.
    if (!m._getBlockById(blockId)) return false;
    m._saveState();
    RFFilePtr data;
    if (m.library) {
        try {
            data = m.library->partData(part);
        } catch (const Error& e) {
            if (error) *error = e.what();
        }
    }
    CircuitBlock* b = m._getBlockById(blockId);
    m.selectedBlockId = blockId;
    // When `second` is set on a one-element block, the first element is the one replaced.
    if (second && b->isComposite()) {
        b->value2 = part.val;
        b->isReal2 = true;
        b->s2pFile2 = data;
    } else {
        b->value = part.val;
        b->isReal = true;
        b->s2pFile = data;
    }
    return true;
}

std::string partValueText(const ComponentDef& part) {
    const bool inductor = part.type == "L";
    // Henries become nH and farads become pF. For example, 1e-8 H gives "10.0", then "10nH", and
    // 1.2e-9 H gives "1.2nH".
    std::string s = toFixed(part.val * (inductor ? 1e9 : 1e12), 1);
    // The size check keeps a bare ".0" from being cut to nothing; "0.0" becomes "0".
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s + (inductor ? "nH" : "pF");
}

}  // namespace korvex

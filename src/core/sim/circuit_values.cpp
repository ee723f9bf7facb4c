/*
 * Checks each value a circuit can hold against the limits declared in circuit_values.h, and throws
 * korvex::Error with a message that names the owner, the field and, for values read from a file,
 * the file's key. A private Field record holds a field's name, key, unit, maximum, whether zero is
 * refused and what the maximum is the limit of. partField chooses that record from a block's kind
 * and slot. Most public checks pass through the one check function, so their refusals share its
 * wording; data sets and drift tolerances build their own messages.
 */
#include "sim/circuit_values.h"

#include <cmath>
#include <utility>

#include "rf/number_text.h"

namespace korvex {

namespace {

// These phrases end a refusal's sentence, as in "more than the 1 H a part can have".
constexpr char kPartLimit[] = "a part can have";
constexpr char kSweepLimit[] = "a sweep may reach";

// Braced with four members, a Field keeps zero allowed and names the maximum as a part's limit.
struct Field {
    const char* what;  // "inductance"
    const char* key;   // the circuit file's key, "value" or "value2"; none: `what` is a field's label
    const char* unit;
    double max;
    bool positive = false;             // zero is refused too
    const char* limitOf = kPartLimit;  // what the maximum is the limit of
};

// `withKey`: the file's key follows the name, for a value read from a file.
void check(double v, const Field& f, const std::string& owner, bool withKey = true) {
    // Without a key, `what` is used as it stands (a dialog label such as "Freq (MHz)"). With a key
    // it reads "the inductance ("value")", and without withKey it reads "the inductance".
    const std::string field = !f.key    ? std::string(f.what)
                              : withKey ? "the " + std::string(f.what) + " (\"" + f.key + "\")"
                                        : "the " + std::string(f.what);
    auto fail = [&](const std::string& why) { throw Error(owner + ": " + field + " " + why); };
    // NaN fails every comparison below, so it would slip past the sign and maximum tests if this
    // test did not come first.
    if (!std::isfinite(v)) fail("is not a finite number (" + toShortString(v) + ")");
    // A positive field given 0 is refused as "must be above 0 …, not 0"; other fields accept 0 and
    // refuse only negatives.
    if (v < 0.0 || (f.positive && v == 0.0))
        fail(std::string("must be ") + (f.positive ? "above" : "at least") + " 0 " + f.unit + ", not " +
             toShortString(v));
    // For example, a capacitance of 2 against kMaxCapacitance 1 reads "is 2 F, more than the 1 F a
    // part can have".
    if (v > f.max)
        fail("is " + toShortString(v) + " " + f.unit + ", more than the " + toShortString(f.max) + " " +
             f.unit + " " + f.limitOf);
}

// Any letter other than L or C is taken as a resistance.
Field elementField(char letter, bool first) {
    const char* key = first ? "value" : "value2";
    switch (letter) {
        case 'L':
            return {"inductance", key, "H", kMaxInductance};
        case 'C':
            return {"capacitance", key, "F", kMaxCapacitance};
        default:
            return {"resistance", key, "\u03A9", kMaxResistance};
    }
}

// The element letter of a lumped kind, first or second element of a pair.
char letterOf(BlockType t, bool first) {
    // A pair kind's name ends in LC, LR or RC, and the first element takes the first letter. Any
    // other kind's letter is found by searching its name for R, then L, then C.
    const std::string_view n = name(t);
    const std::string_view tail = n.substr(n.size() - 2);
    if (tail == "LC" || tail == "LR" || tail == "RC") return first ? tail[0] : tail[1];
    return n.find('R') != std::string_view::npos ? 'R' : n.find('L') != std::string_view::npos ? 'L' : 'C';
}

// The field of a block's value (0), second value (1) or design frequency (2), in the file's units.
Field partField(const CircuitBlock& b, int which) {
    // This key serves only lines; for element kinds, elementField sets "value" or "value2" itself.
    const char* key = which == 0 ? "value" : which == 1 ? "value2" : "designFreq";
    // A real (physical) line is judged by width and length in metres, with zero width refused. An
    // ideal line is judged by impedance (zero refused), electrical length and design frequency.
    if (b.type == BlockType::seriesLine || b.type == BlockType::shuntStubOpen) {
        if (b.isReal)
            return which == 0 ? Field{"width", key, "m", kMaxLineSize, true}
                              : Field{"length", key, "m", kMaxLineSize};
        if (which == 0) return {"impedance", key, "\u03A9", kMaxLineImpedance, true};
        if (which == 1) return {"electrical length", key, "\u00B0", kMaxElectricalLength};
        return {"design frequency", key, "GHz", kMaxFrequencyGHz};
    }
    return elementField(letterOf(b.type, which == 0), which == 0);
}

}  // namespace

// The part's own limit is renamed to the typed field and scaled into its unit. A capacitance's 1 F
// with perBase 1e12 becomes 1e12 in "Value (pF)", so typing 2e12 there is refused.
void checkTypedValue(double typed, const CircuitBlock& block, int which, const TypedField& field,
                     const std::string& owner) {
    Field f = partField(block, which);
    f.what = field.label.c_str();
    f.key = nullptr;
    f.unit = field.unit.c_str();
    f.max *= field.perBase;
    check(typed, f, owner);
}

void checkTuneFrequency(double ghz, const std::string& owner) {
    // With withKey false this reads "the tune frequency", the name a user knows, without the
    // file's key.
    check(ghz, {"tune frequency", "freq", "GHz", kMaxFrequencyGHz}, owner, false);
}

void checkMarkerFrequencyMhz(double mhz, const std::string& owner) {
    // The GHz limit times 1000 gives 1e7 MHz, reported as the limit of a sweep.
    check(mhz, {"a marker", nullptr, "MHz", kMaxFrequencyGHz * 1000.0, false, kSweepLimit}, owner);
}

void checkZ2peFrequency(double mhz, const std::string& owner) {
    // The maximum is (1e4 − 0.5) × 1000 = 9 999 500 MHz, so the sweep that ends kZ2peHalfSpanGHz
    // above this frequency stays within kMaxFrequencyGHz.
    const Field f{"Freq (MHz)", nullptr,
                  "MHz",        (kMaxFrequencyGHz - kZ2peHalfSpanGHz) * 1000.0,
                  false,        "it takes, as its sweep ends 500 MHz above it"};
    check(mhz, f, owner);
}

void checkDataSet(const RFFilePtr& file, const std::string& owner) {
    // A block without a data set has nothing to check here.
    if (!file) return;
    for (const TouchstonePoint& p : file->s2pData) {
        // A NaN or negative frequency is reported without a limit, since no maximum applies to it.
        if (!std::isfinite(p.freq) || p.freq < 0.0)
            throw Error(owner + ": its data set " + file->name + " holds the frequency " +
                        toShortString(p.freq) + " GHz");
        if (p.freq > kMaxFrequencyGHz)
            throw Error(owner + ": its data set " + file->name + " holds the frequency " +
                        toShortString(p.freq) + " GHz, more than the " + toShortString(kMaxFrequencyGHz) +
                        " GHz " + kSweepLimit);
        // Every S-parameter of every point is checked, in both its real and imaginary parts.
        for (const Complex& s : p.sParams)
            if (!std::isfinite(s.re) || !std::isfinite(s.im))
                throw Error(owner + ": its data set " + file->name + " holds a value that is not finite at " +
                            toShortString(p.freq) + " GHz");
    }
}

// Ports are refused inside a chain, and S-parameter blocks are judged only by their data. A second
// value is checked only for lines and composite kinds.
void checkBlockValues(const CircuitBlock& b, const std::string& owner, bool fileKeys) {
    switch (b.type) {
        case BlockType::port:
            throw Error(owner + ": a port cannot stand inside a chain");
        case BlockType::s2p:
            checkDataSet(b.s2pFile, owner);
            return;
        case BlockType::seriesLine:
        case BlockType::shuntStubOpen:
            check(b.value, partField(b, 0), owner, fileKeys);
            check(b.value2, partField(b, 1), owner, fileKeys);
            // A real line has no design frequency to check.
            if (!b.isReal) check(b.designFreq, partField(b, 2), owner, fileKeys);
            return;
        default:
            check(b.value, partField(b, 0), owner, fileKeys);
            if (b.isComposite()) check(b.value2, partField(b, 1), owner, fileKeys);
            return;
    }
}

void checkChainValues(const std::vector<CircuitBlock>& chain, const std::string& where, bool fileKeys) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const CircuitBlock& b = chain[i];
        // A file names its blocks by id, so the id finds the block there; on screen only place and
        // kind are shown.
        const std::string kind = fileKeys ? b.label() + " " + b.id : b.label();
        // Blocks are counted from 1, giving an owner such as "block 2 of the input chain (<label>
        // <id>)".
        checkBlockValues(b, "block " + std::to_string(i + 1) + " of " + where + " (" + kind + ")", fileKeys);
    }
}

void checkDeviceValues(const CircuitBlock& device) {
    // Any device whose kind is not S-parameter is refused before its data is looked at.
    if (device.type != BlockType::s2p)
        throw Error("the device (" + device.label() + ") is not an S-parameter block");
    checkDataSet(device.s2pFile, "the device");
}

void checkSweepRange(double startGHz, double endGHz, bool fileKeys) {
    const Field start{"start frequency", "startFreq", "GHz", kMaxFrequencyGHz, false, kSweepLimit};
    const Field end{"end frequency", "endFreq", "GHz", kMaxFrequencyGHz, false, kSweepLimit};
    check(startGHz, start, "the sweep", fileKeys);
    check(endGHz, end, "the sweep", fileKeys);
}

std::optional<std::string> orderSweepRange(double& startGHz, double& endGHz) {
    // Equal ends, or any comparison that fails because of NaN, leave the range as it is.
    if (!(startGHz > endGHz)) return std::nullopt;
    std::swap(startGHz, endGHz);
    // After the swap, endGHz holds the old start. A start of 3 and an end of 1 become 1 and 3, and
    // the message reads "Start 3 … above End 1 …: the sweep runs from 1 to 3".
    return "Start " + toShortString(endGHz) + " GHz is above End " + toShortString(startGHz) +
           " GHz: the sweep runs from " + toShortString(startGHz) + " to " + toShortString(endGHz) + " GHz.";
}

void checkCircuitValues(const SimCircuit& c) {
    // A screen's chains are named by place and kind, without the file's keys.
    checkChainValues(c.inputBlocks, "the input chain", false);
    if (c.dutBlock) checkDeviceValues(*c.dutBlock);
    for (const auto& [port, chain] : c.outputBranches)
        checkChainValues(chain, "the output chain of port " + std::to_string(port), false);
    checkSweepRange(c.startFreq, c.endFreq);
}

void checkSubstrateValues(const SimCircuit& c, bool fileKeys) {
    const std::string owner = "the substrate";
    struct Value {
        const char* key;    // in the circuit file
        const char* label;  // in the set-up dialog
        double v;
    };
    // Each value is paired with its key in the file and its label in the set-up dialog, so the
    // message can use either.
    const Value values[] = {{"er", "Er", c.er},
                            {"mur", "Mur", c.mur},
                            {"h", "H (Height)", c.h},
                            {"t", "T (Thickness)", c.t},
                            {"cond", "Cond (S/m)", c.cond},
                            {"tand", "TanD", c.tand},
                            {"rough", "Roughness", c.rough},
                            {"dlm", "DielectricLossModel", c.dlm},
                            {"freqForEpsrTanD", "FreqForEpsrTanD", c.freqForEpsrTanD},
                            {"lowFreqForTanD", "LowFreqForTanD", c.lowFreqForTanD},
                            {"highFreqForTanD", "HighFreqForTanD", c.highFreqForTanD}};
    // These eleven values are only required to be finite; no range is imposed on them.
    for (const auto& [key, label, v] : values)
        if (!std::isfinite(v))
            throw Error(owner + ": " + (fileKeys ? "\"" + std::string(key) + "\"" : std::string(label)) +
                        " is not a finite number (" + toShortString(v) + ")");
    // New lines take these: the tune frequency as an ideal line's design frequency, the calculator's
    // impedance and electrical length as an ideal line's values, its width and length as a
    // physical line's.
    check(c.tuneFreq, {"tune frequency", "freq", "GHz", kMaxFrequencyGHz}, owner, fileKeys);
    // Zero impedance is refused, as it is for an ideal line's impedance.
    check(c.calcZ0, {"calculator's impedance", "calcZ0", "\u03A9", kMaxLineImpedance, true}, owner, fileKeys);
    check(c.calcEL, {"calculator's electrical length", "calcEL", "\u00B0", kMaxElectricalLength}, owner,
          fileKeys);
    // The width and length are judged in their own unit, as they are typed and stored.
    const double perMetre[] = {1.0 / SimCircuit::_convertToMeters(1.0, c.calcWUnit),
                               1.0 / SimCircuit::_convertToMeters(1.0, c.calcLUnit)};
    // Any unit other than mm or mil is reported as "m".
    const std::string units[] = {c.calcWUnit == "mm" || c.calcWUnit == "mil" ? c.calcWUnit : "m",
                                 c.calcLUnit == "mm" || c.calcLUnit == "mil" ? c.calcLUnit : "m"};
    // perMetre is how many of the stored unit make a metre, so the 10 m limit is stated in that
    // unit. For a unit of which one is 0.001 m, the limit becomes 10 000. Zero width is refused.
    check(c.calcW, {"calculator's width", "calcW", units[0].c_str(), kMaxLineSize * perMetre[0], true}, owner,
          fileKeys);
    check(c.calcL, {"calculator's length", "calcL", units[1].c_str(), kMaxLineSize * perMetre[1]}, owner,
          fileKeys);
}

void checkTuningRange(const TuningRangeRow& row, bool isMax, double value, bool fileKeys) {
    // Each bound is held in the dialog's unit; the part's limits are in henry, farad and metre.
    const double perBaseUnit = row.part == 'L' ? 1e9 : row.part == 'C' ? 1e12 : 1e3;
    const char* unit = row.part == 'L' ? "nH" : row.part == 'C' ? "pF" : "mm";
    const double max = (row.part == 'L'   ? kMaxInductance
                        : row.part == 'C' ? kMaxCapacitance
                                          : kMaxLineSize) *
                       perBaseUnit;
    // From a file: "the Series L minimum ("minSeL")"; typed: "Series L Min", as the dialog shows it.
    const std::string what =
        std::string(row.label) + (fileKeys ? (isMax ? " maximum" : " minimum") : (isMax ? " Max" : " Min"));
    // The row's file key is given only for values read from a file; a typed value has none.
    check(value, {what.c_str(), fileKeys ? (isMax ? row.maxKey : row.minKey) : nullptr, unit, max},
          "the tuning range");
}

void checkTuningRanges(const SimulatorModel& m) {
    // Each row reaches its bounds in the model through member pointers, and both are named with
    // the file's keys. Whether the minimum lies above the maximum is not checked.
    for (const TuningRangeRow& row : kTuningRangeRows) {
        checkTuningRange(row, false, m.*row.min);
        checkTuningRange(row, true, m.*row.max);
    }
}

void checkDriftTolerance(double percent, const std::string& row) {
    // There is no lower bound, so zero and negative tolerances pass; only non-finite values and
    // those above 100 % are refused.
    if (!std::isfinite(percent))
        throw Error(row + ": the tolerance must be a finite number, not " + toShortString(percent));
    if (percent > kMaxDriftTolerancePercent)
        throw Error(row + ": the tolerance is " + toShortString(percent) + " %, more than the " +
                    toShortString(kMaxDriftTolerancePercent) + " % that keeps a varied part above 0");
}

}  // namespace korvex

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "sim/simulator_model.h"

namespace korvex {

// Values a circuit's parts can have. Every way a value enters a circuit (a circuit file, a
// simulator snapshot, an editor's field, a calculator's or a match's hand-over) is checked against
// these before anything is kept, so that whatever the editor lets a user make opens again; each
// check throws korvex::Error naming the owner and the field.
inline constexpr double kMaxInductance = 1.0;        // henry
inline constexpr double kMaxCapacitance = 1.0;       // farad
inline constexpr double kMaxResistance = 1e12;       // ohm
inline constexpr double kMaxLineImpedance = 1e6;     // ohm
inline constexpr double kMaxElectricalLength = 1e6;  // degrees
inline constexpr double kMaxLineSize = 10.0;         // metres, width and length of a physical line
inline constexpr double kMaxFrequencyGHz = 1e4;      // of a part's design, of a sweep and of its data
// A drift run multiplies a value by up to 1 ± tolerance: beyond 100 % a part would turn negative.
inline constexpr double kMaxDriftTolerancePercent = 100.0;

// One block; `owner` names it, or the field it was typed into, in the message; `fileKeys` adds the
// circuit file's key to each field's name, for values that came from a file.
void checkBlockValues(const CircuitBlock& block, const std::string& owner, bool fileKeys = true);
// A number typed into an editor's field, refused in the field's own name and unit: `label` as the
// field shows it ("Value (pF)"), `perBase` of its units in the part's base unit (1e12 pF in a farad).
struct TypedField {
    std::string label;
    std::string unit;
    double perBase = 1.0;
};
// `which` is the block's value (0), second value (1) or design frequency (2).
void checkTypedValue(double typed, const CircuitBlock& block, int which, const TypedField& field,
                     const std::string& owner);
// The blocks of one chain; `where` names the chain ("the input chain", "the output chain of port 2").
void checkChainValues(const std::vector<CircuitBlock>& chain, const std::string& where, bool fileKeys = true);
// A data set standing as a device or an S-parameter block: finite values, at frequencies from 0
// to the highest a sweep may reach (the sweep is taken from the device's data).
void checkDataSet(const RFFilePtr& file, const std::string& owner);
// The device block: an S-parameter block whose data set passes checkDataSet.
void checkDeviceValues(const CircuitBlock& device);
// The sweep range in GHz. `fileKeys` here and below: each field named with the circuit file's key,
// for values read from a file; without, for a dialog's fields.
void checkSweepRange(double startGHz, double endGHz, bool fileKeys = true);
// A sweep runs from its lower frequency to its higher, so that its grid, its results and the files
// made of them rise as every reader requires: a start above the end is exchanged with it. Returns
// what the Simulator says of an exchange ("Start 3.0 GHz is above End 1.0 GHz: the sweep runs from
// 1.0 to 3.0 GHz."), or nothing when the range was in order.
std::optional<std::string> orderSweepRange(double& startGHz, double& endGHz);
// A value about to become the tune frequency, in GHz: new ideal lines take it as their design
// frequency. Named as the user knows it; the file's own check is part of checkSubstrateValues.
void checkTuneFrequency(double ghz, const std::string& owner);
// A chart marker typed in MHz: the Simulator's Setup takes its first marker as the tune frequency,
// so a marker obeys the same limits.
void checkMarkerFrequencyMhz(double mhz, const std::string& owner);
// The Z2P_E device's frequency, typed in MHz: it becomes the tune frequency and the middle of a
// sweep kZ2peHalfSpanGHz either side, so it obeys both, refused by the dialog's own field.
inline constexpr double kZ2peHalfSpanGHz = 0.5;
void checkZ2peFrequency(double mhz, const std::string& owner);
// The substrate and the line calculator: finite numbers; the tune frequency is the design
// frequency new lines take, so it obeys a line's limits.
void checkSubstrateValues(const SimCircuit& circuit, bool fileKeys = true);
// The whole circuit as a screen leaves it: its chains (blocks named by place and kind), its device
// and its sweep range.
void checkCircuitValues(const SimCircuit& circuit);
// One bound of a tuning range (in the row's unit): a value of the part it bounds. A minimum above
// its maximum is kept, as the searches order each pair.
// `fileKeys`: named as the file stores it, else as the dialog shows it.
void checkTuningRange(const TuningRangeRow& row, bool isMax, double value, bool fileKeys = true);
void checkTuningRanges(const SimulatorModel& model);
// One drift tolerance in percent; `row` is the row's label ("Ideal L"). Zero or less varies nothing;
// a tolerance that is not a finite number is refused.
void checkDriftTolerance(double percent, const std::string& row);
// The rule's refusal of `check` as a message, or nothing when the values pass.
template <class Check>
std::optional<std::string> valueRefusal(Check&& check) {
    try {
        check();
    } catch (const Error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Makes `edit` on a copy of the model, which the model takes only when the circuit it leaves passes
// the rule; otherwise the rule's korvex::Error is thrown after `what` and the model is unchanged.
// For hand-overs that build many values at once (a match placed in the circuit).
template <class Edit>
void editWithinRule(SimulatorModel& model, const std::string& what, Edit&& edit) {
    SimulatorModel next = model;
    edit(next);
    try {
        checkCircuitValues(next);
    } catch (const Error& e) {
        throw Error(what + ": " + e.what());
    }
    model = std::move(next);
}

}  // namespace korvex

#pragma once

#include <string>

#include "sim/simulator_model.h"

namespace korvex {

// Element letter of a block kind: 'L', 'C', 'R' or 0 (none). A two-element kind's letters come from
// the last two letters of its name, the first element first.
char partLetter(BlockType type, bool first);

// One block to real library parts (L and C elements take the nearest library value and lose their
// data until it is reloaded) or, for an ideal line or open stub, to a physical microstrip line.
// Ports, S-parameter blocks and bypassed blocks stay as they are.
void convertBlockToReal(const SimulatorModel& model, CircuitBlock& block);
// One block back to ideal elements (library values kept) or a physical line to impedance and
// electrical length at the tune frequency.
void convertBlockToIdeal(const SimulatorModel& model, CircuitBlock& block);

// The palette's four operations. Each takes its undo snapshot and converts; the caller re-simulates
// and recomputes the line calculator. The selected-block forms return false (and change nothing)
// when no convertible block is selected; they set the Ideal/Real switch (isRealMode) to the block's
// mode, as selecting its tile does. The real forms return how many real elements stayed without
// library data.
bool selectedBlockConvertible(const SimulatorModel& model);
int applyRealToSelectedBlock(SimulatorModel& model);
int applyRealToAllIdealLCAndTLines(SimulatorModel& model);
bool applyIdealToSelectedBlock(SimulatorModel& model);
void applyIdealToAllRealLCAndTLines(SimulatorModel& model);

// The library part chosen in the part selector for the selected element (the second one of a
// two-element block when `second`): takes an undo snapshot, selects the block and makes the element
// that part, with its data (none when it cannot be read; `error` says why).
bool applyChosenPart(SimulatorModel& model, const std::string& blockId, bool second, const ComponentDef& part,
                     std::string* error = nullptr);

// "10nH", "1.2nH", "0.5pF": the part selector's value text.
std::string partValueText(const ComponentDef& part);

}  // namespace korvex

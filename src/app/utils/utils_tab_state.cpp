/*
 * Holds what the Utils tab shows and carries out each calculator's actions. An action reads the
 * state's text fields, passing each with a fallback, writes results back into the state and emits
 * changed so the view redraws. Outcomes for the message line leave through _snack and the message
 * signal. Every "Load to Simulator" action passes its blocks to _promptAndSendToSimulator, which
 * refuses empty or non-finite input, asks the view for an insertion mode and then hands everything
 * to onSendToSimulator.
 */
#include "utils/utils_tab_state.h"

#include <cmath>

#include "calc/calc_fields.h"
#include "calc/reflection.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// An absent substrate counts as finite, since the send then carries none; any NaN or infinite
// value among the entries refuses the whole send.
bool substrateFinite(const std::optional<calc::SubstrateData>& s) {
    if (!s) return true;
    for (const auto& [key, v] : *s)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

UtilsTabState::UtilsTabState(QObject* parent) : TabState(parent) {}

// Built once on first call; _getMenuMeta hands out pointers into this table, which stay valid for
// the life of the program.
const std::vector<UtilsMenuEntry>& UtilsTabState::_utilsMenus() {
    static const std::vector<UtilsMenuEntry> menus{
        {"Band/Freq. Calculator", "Band table lookup & marker helper", QString::fromUtf8("\u25C9"),
         QColor(0x3F, 0x51, 0xB5)},
        {"Filter Design", "Synthesize basic RF filters", QString::fromUtf8("\u2261"),
         QColor(0x21, 0x96, 0xF3)},
        {"Microstrip line Calculator", QString::fromUtf8("Z0, \u03B5eff, loss, \u03BBg"),
         QString::fromUtf8("\u25A6"), QColor(0x67, 0x3A, 0xB7)},
        {"Attenuator Calculator", "T/Pi pad, Return loss, Load to Simulator",
         QString::fromUtf8("\u2022\u2500\u2022"), QColor(0xFF, 0x98, 0x00)},
        {"S11 <-> Z Calculator", "Convert impedance and reflection", QString::fromUtf8("\u21C4"),
         QColor(0x00, 0x96, 0x88)},
        {"Q/Loss Calculator", "Q factor and ESR estimation", QString::fromUtf8("\u2581\u2585\u2583"),
         QColor(0x4C, 0xAF, 0x50)},
    };
    return menus;
}

// Exact, case-sensitive title match in table order, so the first entry of a repeated title would
// win.
const UtilsMenuEntry* UtilsTabState::_getMenuMeta(const QString& title) {
    for (const UtilsMenuEntry& e : _utilsMenus())
        if (e.title == title) return &e;
    return nullptr;
}

// Any title is accepted, listed or not; the view looks the title up again when it draws.
void UtilsTabState::_selectMenu(const QString& title) {
    openCalculator = title;
    emit changed();
}

void UtilsTabState::_goBack() {
    openCalculator.reset();
    emit changed();
}

// Returns false while the list is shown, so the caller can handle the back step itself; true after
// closing the open calculator.
bool UtilsTabState::stepBack() {
    if (!openCalculator) return false;
    _goBack();
    return true;
}

void UtilsTabState::_snack(const QString& text, StepOutcome outcome) {
    emit message(text, outcome);
}

void UtilsTabState::_promptAndSendToSimulator(std::vector<CircuitBlock> blocks,
                                              std::optional<calc::SubstrateData> substrateData) {
    if (blocks.empty()) {
        _snack("No blocks to send.", StepOutcome::refused);
        return;
    }
    // A value that is not a number would poison every point the simulator computes.
    if (!calc::allValuesFinite(blocks) || !substrateFinite(substrateData)) {
        _snack("Cannot send: a value is not a finite number.", StepOutcome::refused);
        return;
    }
    // With no dialog hook set this is treated like a dialog closed without a choice: nothing is
    // sent and no message is shown.
    const std::optional<SimulatorInsertionMode> mode = askInsertionMode ? askInsertionMode() : std::nullopt;
    if (!mode) return;
    // This check comes after the dialog, so the user picks a mode before learning that nothing
    // receives the blocks.
    if (!onSendToSimulator) {
        _snack("The simulator is not available.", StepOutcome::refused);
        return;
    }
    onSendToSimulator(std::move(blocks), *mode, std::move(substrateData));
    switch (*mode) {
        case SimulatorInsertionMode::replace:
            _snack("Circuit replaced.");
            break;
        case SimulatorInsertionMode::addToPort1:
            _snack("Added near Port 1.");
            break;
        case SimulatorInsertionMode::addToPort2:
            _snack("Added near Port 2.");
            break;
    }
}

// ---- Q/loss ----

void UtilsTabState::_setQKind(calc::ElementKind kind) {
    qKind = kind;
    emit changed();
}

void UtilsTabState::_calcQ() {
    // Each second argument is the value used when the field does not parse, matching the field's
    // starting text.
    const auto e = calc::estimateQ(qKind, calc::readField(qValue, 3.3), calc::readField(qEsr, 0.2),
                                   calc::readField(qFreq, 2.4));
    qResult = calc::qLossText(e);
    emit changed();
}

void UtilsTabState::_sendQToSimulator() {
    _promptAndSendToSimulator(
        calc::qLossBlocks(qKind, calc::readField(qValue, 3.3), calc::readField(qEsr, 0.2), qShunt));
}

// ---- S11 <-> Z ----

void UtilsTabState::_calcS11_to_Z() {
    const double z0 = calc::readField(s11Z0, 50.0);
    const auto r = calc::s11ToZ(calc::readField(s11Mag, -10.0), calc::readField(s11Phase, 0.0), z0);
    // No impedance means the reflection describes an open circuit, handled in the else branch.
    if (r.z) {
        zReal = toFixed(r.z->re, 2);
        zImag = toFixed(r.z->im, 2);
        // An infinite reflection real part marks Z = -Z0, where no reflection text can be formed,
        // so a fixed note takes its place.
        s11Info = std::isinf(r.gamma.re) ? std::string(calc::kUnboundedText) + "\nZ = -Z0"
                                         : calc::reflectionInfoText(r.gamma);
    } else {
        // An open: "Infinity" reads back as an open in the other direction.
        zReal = toFixed(INFINITY, 2);
        zImag = toFixed(0.0, 2);
        s11Info = std::string("Z: ") + calc::kOpenText + "\n" + calc::reflectionInfoText(r.gamma);
    }
    emit changed();
}

void UtilsTabState::_calcZ_to_S11() {
    const double z0 = calc::readField(s11Z0, 50.0);
    const auto r = calc::zToS11(Complex(calc::readField(zReal, 50.0), calc::readField(zImag, 0.0)), z0);
    s11Mag = toFixed(r.s11Db, 2);
    s11Phase = toFixed(r.phaseDeg, 2);
    // No gamma is the same Z = -Z0 case seen from the impedance side.
    s11Info = r.gamma ? calc::reflectionInfoText(*r.gamma) : std::string(calc::kUnboundedText) + " (Z = -Z0)";
    emit changed();
}

// ---- Attenuator ----

void UtilsTabState::_setPadType(calc::PadType type) {
    padType = type;
    // The previous R1 and R2 belong to the other topology, so they are dropped and a send needs a
    // new calculation.
    pad.reset();
    emit changed();
}

void UtilsTabState::_attenuatorFieldEdited() {
    // Returns without emitting when there is no pad, so typing does not redraw on every keystroke.
    if (!pad) return;
    pad.reset();
    emit changed();
}

void UtilsTabState::_calcAttenuator() {
    const calc::PadOutcome o =
        calc::designPad(padType, calc::readField(attZ0, 50.0), calc::readField(attDb, 3.0));
    if (!o.error.empty()) {
        // A failed design keeps the previous pad unless the outcome asks for it to be cleared; the
        // redraw comes before the refusal message.
        if (o.clearsResults) pad.reset();
        emit changed();
        _snack(q(o.error), StepOutcome::refused);
        return;
    }
    pad = o.design;
    emit changed();
}

void UtilsTabState::_sendAttenuatorToSimulator() {
    // Only a pad from the last successful calculation, with no field edited since, can be sent.
    if (!pad) {
        _snack("Calculate first (R1, R2).", StepOutcome::refused);
        return;
    }
    _promptAndSendToSimulator(calc::padBlocks(*pad));
}

// ---- Microstrip ----

void UtilsTabState::_calcW_to_Z0() {
    calc::calcWToZ0(microstrip);
    emit changed();
}

void UtilsTabState::_calcL_to_EL() {
    calc::calcLToEL(microstrip);
    emit changed();
}

void UtilsTabState::_calcEL_to_L() {
    calc::calcELToL(microstrip);
    emit changed();
}

void UtilsTabState::_calcZ0_to_W() {
    const auto warning = calc::calcZ0ToW(microstrip);
    emit changed();
    // The redraw shows the width that was found; the warning then goes out as a partial outcome.
    if (warning) _snack(q(*warning), StepOutcome::partial);
}

void UtilsTabState::_toggleUnit() {
    calc::toggleUnit(microstrip);
    emit changed();
}

void UtilsTabState::_sendMicrostripToSimulator() {
    calc::LineSend s = calc::buildLineSend(microstrip);
    // Emitted before the prompt, so the view shows the form as buildLineSend left it while the
    // dialog is open.
    emit changed();
    std::vector<CircuitBlock> blocks;
    blocks.push_back(std::move(s.block));
    _promptAndSendToSimulator(std::move(blocks), std::move(s.substrate));
}

// ---- Filter ----

void UtilsTabState::_calcFilter() {
    const calc::FilterRun r = calc::calcFilter(filter);
    emit changed();
    _snack(q(r.message), r.ok ? StepOutcome::done : StepOutcome::refused);
}

void UtilsTabState::_sendFilterToSimulator() {
    if (filter.output.empty()) {
        _snack("No blocks.", StepOutcome::refused);
        return;
    }
    // The stored output stays in the state; the simulator receives the copies made by
    // calc::freshCopies.
    _promptAndSendToSimulator(calc::freshCopies(filter.output));
}

void UtilsTabState::_applyRanges(const calc::ComponentLimits& limits) {
    filter.limits = limits;
    emit changed();
    _snack("Ranges updated. Note: BPF/BSF/Notch BW may deviate when LC is adjusted.");
}

}  // namespace korvex

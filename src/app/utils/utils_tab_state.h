#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/attenuator.h"
#include "calc/lc_filter.h"
#include "calc/microstrip_calc.h"
#include "calc/q_loss.h"
#include "common/tab_state.h"
#include "rf/step_outcome.h"
#include "utils/simulator_link.h"

namespace korvex {

// One entry of the calculator list: the title is the calculator's key.
struct UtilsMenuEntry {
    QString title;
    QString subtitle;
    QString icon;  // a short glyph drawn in the entry's badge
    QColor color;
};

// The Utils tab's state: which calculator is open and every calculator's texts and results, kept
// for the life of the program while the user moves between calculators and tabs.
class UtilsTabState : public TabState {
    Q_OBJECT
  public:
    explicit UtilsTabState(QObject* parent = nullptr);

    static const std::vector<UtilsMenuEntry>& _utilsMenus();
    // The entry of that title; none for an unknown title (its bar is drawn indigo).
    static const UtilsMenuEntry* _getMenuMeta(const QString& title);

    // The calculator shown, or none while the list of calculators is shown.
    std::optional<QString> openCalculator;

    // ---- Microstrip line ----
    calc::MicrostripForm microstrip;
    // ---- Attenuator ----
    std::string attZ0 = "50";
    std::string attDb = "3";
    calc::PadType padType = calc::PadType::tee;
    std::optional<calc::PadDesign> pad;
    // ---- Filter ----
    calc::FilterForm filter;
    // ---- S11 <-> Z ----
    std::string s11Mag = "-10";
    std::string s11Phase = "0";
    std::string s11Z0 = "50";
    std::string zReal;
    std::string zImag;
    std::string s11Info;
    // ---- Q/loss ----
    calc::ElementKind qKind = calc::ElementKind::inductor;
    std::string qValue = "3.3";
    std::string qEsr = "0.2";
    std::string qFreq = "2.4";
    bool qShunt = false;
    std::string qResult;

    // Where "Load to Simulator" sends; until it is set a send only reports that nothing received it.
    SendToSimulator onSendToSimulator;
    // Asks the user how to place the blocks: the view opens the "Load to Simulator" dialog; none
    // when the dialog was closed without a choice.
    std::function<std::optional<SimulatorInsertionMode>()> askInsertionMode;

    void _selectMenu(const QString& title);
    void _goBack();
    bool stepBack() override;

    void _promptAndSendToSimulator(std::vector<CircuitBlock> blocks,
                                   std::optional<calc::SubstrateData> substrateData = std::nullopt);

    // Q/loss
    void _setQKind(calc::ElementKind kind);
    void _calcQ();
    void _sendQToSimulator();
    // S11 <-> Z
    void _calcS11_to_Z();
    void _calcZ_to_S11();
    // Attenuator: an edit of a field or of the pad type drops results of the pad they described.
    void _setPadType(calc::PadType type);
    void _attenuatorFieldEdited();
    void _calcAttenuator();
    void _sendAttenuatorToSimulator();
    // Microstrip
    void _calcW_to_Z0();
    void _calcL_to_EL();
    void _calcEL_to_L();
    void _calcZ0_to_W();
    void _toggleUnit();
    void _sendMicrostripToSimulator();
    // Filter
    void _calcFilter();
    void _sendFilterToSimulator();
    void _applyRanges(const calc::ComponentLimits& limits);

    void _snack(const QString& text, StepOutcome outcome = StepOutcome::done);

  signals:
    // A step's outcome for the window's message line (MessageBar::showOutcome).
    void message(const QString& text, StepOutcome outcome);
};

}  // namespace korvex

/*
 * Drives the Utils tab's state, widgets and dialogs through Qt Test, checking both what reaches
 * the simulator and what the user is told. Rig wires a UtilsTabState to a FakeSimulator that
 * records each hand-over and to a canned insertion-mode answer, and it collects every message with
 * its outcome. The simulator tests call the state's underscore methods directly and read back the
 * recorded calls. The widget tests build a UtilsTab or FreqCalcWidget, show it, and find children
 * by object name, so renaming an objectName breaks them. The frequency-calculator expectations
 * follow 3GPP channel rasters, worked out beside the asserts.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "../../support/event_order.h"
#include "calc/calc_fields.h"
#include "common/message_bar.h"
#include "utils/calc_widgets.h"
#include "utils/filter_page.h"
#include "utils/freq_calc_widget.h"
#include "utils/load_to_simulator_dialog.h"
#include "utils/utils_tab.h"

using namespace korvex;

namespace {

// Stands in for the Simulator tab: records every hand-over.
struct FakeSimulator {
    // One recorded hand-over. The substrate stays empty for lumped sends such as Q and is filled
    // for the microstrip line.
    struct Call {
        std::vector<CircuitBlock> blocks;
        SimulatorInsertionMode mode;
        std::optional<calc::SubstrateData> substrate;
    };
    std::vector<Call> calls;
    // The callback captures this, and each call appends, so calls.size() counts hand-overs.
    SendToSimulator receiver() {
        return [this](std::vector<CircuitBlock> b, SimulatorInsertionMode m,
                      std::optional<calc::SubstrateData> s) {
            calls.push_back({std::move(b), m, std::move(s)});
        };
    }
};

// A state wired to a fake simulator, answering the dialog with `mode` (none: closed).
struct Rig {
    UtilsTabState state;
    FakeSimulator sim;
    // The lambda below reads this on each ask, so a test may change it after construction. It
    // starts as replace, which is why sends that set nothing end in "Circuit replaced.". nullopt
    // acts as closing the dialog.
    std::optional<SimulatorInsertionMode> mode = SimulatorInsertionMode::replace;
    QStringList messages;
    QList<StepOutcome> outcomes;
    // The callbacks capture this, so a Rig must stay where it was built; a copy would keep filling
    // the original's lists.
    Rig() {
        state.onSendToSimulator = sim.receiver();
        state.askInsertionMode = [this] { return mode; };
        // messages and outcomes grow together, so index i of one matches index i of the other.
        QObject::connect(&state, &UtilsTabState::message, [this](const QString& t, StepOutcome o) {
            messages << t;
            outcomes << o;
        });
    }
};

// Skips the first four characters of the id and reads the rest as a number. std::stoll throws if
// that rest is not numeric, which fails the test instead of comparing nonsense.
long long idNumber(const CircuitBlock& b) {
    return std::stoll(b.id.substr(4));
}

// Reduces blocks to their types so that a whole sequence compares in one QCOMPARE.
std::vector<BlockType> kinds(const std::vector<CircuitBlock>& blocks) {
    std::vector<BlockType> k;
    for (const auto& b : blocks) k.push_back(b.type);
    return k;
}

// Counts only labels that would be visible whenever root is, so hidden result cards don't match.
// The match is on the whole text, not a part of it.
bool showsText(QWidget* root, const QString& text) {
    QCoreApplication::processEvents();  // parts added to a shown screen show on the next event pass
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && l->text() == text) return true;
    return false;
}

}  // namespace

class TestUtilsTab : public QObject {
    Q_OBJECT
  private slots:
    // Each case gets a fresh Rig, so calls and messages start empty. The expected blocks are what
    // the Q calculator sends from its untouched inputs.
    void eachModeReachesTheSimulatorWithItsMessage() {
        const std::pair<SimulatorInsertionMode, QString> cases[] = {
            {SimulatorInsertionMode::replace, "Circuit replaced."},
            {SimulatorInsertionMode::addToPort1, "Added near Port 1."},
            {SimulatorInsertionMode::addToPort2, "Added near Port 2."},
        };
        for (const auto& [mode, text] : cases) {
            Rig r;
            r.mode = mode;
            r.state._sendQToSimulator();
            QCOMPARE(r.sim.calls.size(), size_t(1));
            QCOMPARE(r.sim.calls[0].mode, mode);
            QVERIFY(!r.sim.calls[0].substrate);
            QCOMPARE(r.messages, QStringList{text});
            const auto& b = r.sim.calls[0].blocks;
            QCOMPARE(kinds(b), (std::vector{BlockType::seriesR, BlockType::seriesL}));
            QCOMPARE(b[0].value, 0.2);
            QCOMPARE(b[1].value, 3.3e-9);
            // Ids rise within one send, so the blocks keep the order in which they were made.
            QVERIFY(idNumber(b[0]) < idNumber(b[1]));
            QCOMPARE(b[1].designFreq, 2.4);
        }
    }

    void closingTheDialogOrSendingNothingSendsNothing() {
        Rig r;
        // A nullopt answer stands for closing the dialog: nothing is sent and, unlike an empty
        // block list, nothing is said.
        r.mode = std::nullopt;
        r.state._sendQToSimulator();
        QVERIFY(r.sim.calls.empty());
        QVERIFY(r.messages.isEmpty());
        r.mode = SimulatorInsertionMode::replace;
        // Even with an answer ready, an empty list is refused with a message.
        r.state._promptAndSendToSimulator({});
        QVERIFY(r.sim.calls.empty());
        QCOMPARE(r.messages, QStringList{"No blocks to send."});
    }

    void nonFiniteValuesNeverReachTheSimulator() {
        Rig r;
        // A value that reads as a number yet is not finite is refused with exactly one message and
        // no send.
        r.state.qValue = "Infinity";
        r.state._sendQToSimulator();
        QVERIFY(r.sim.calls.empty());
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(r.messages[0].contains("not a finite number"));
        // A substrate value counts as well.
        r.state.microstrip.h = "NaN";
        // A NaN substrate height blocks the microstrip send in the same way.
        r.state._sendMicrostripToSimulator();
        QVERIFY(r.sim.calls.empty());
    }

    void attenuatorSendsOnlyThePadItsResultsDescribe() {
        Rig r;
        // Before any calculation there is no pad, so the send is refused with a prompt to
        // calculate.
        r.state._sendAttenuatorToSimulator();
        QCOMPARE(r.messages.last(), QString("Calculate first (R1, R2)."));
        r.state._calcAttenuator();
        QVERIFY(r.state.pad);
        // Switching the pad type after a calculation drops the T-pad's values.
        r.state._setPadType(calc::PadType::pi);
        QVERIFY(!r.state.pad);
        // With the pad cleared, the send goes nowhere.
        r.state._sendAttenuatorToSimulator();
        QVERIFY(r.sim.calls.empty());
        r.state._calcAttenuator();
        r.state.attDb = "20";
        // Any field edit clears the last result, so a pad from old inputs can't be sent.
        r.state._attenuatorFieldEdited();
        QVERIFY(!r.state.pad);
        r.state._calcAttenuator();
        r.mode = SimulatorInsertionMode::addToPort2;
        r.state._sendAttenuatorToSimulator();
        QCOMPARE(r.sim.calls.size(), size_t(1));
        const auto& b = r.sim.calls[0].blocks;
        // This is a pi pad at 20 dB on a 50 Ω line. With K = 10^(20/20) = 10, each shunt arm is
        // 50·(K+1)/(K−1) = 61.11 Ω and the series arm is 50·(K²−1)/(2K) = 247.50 Ω.
        QCOMPARE(kinds(b), (std::vector{BlockType::shuntR, BlockType::seriesR, BlockType::shuntR}));
        QCOMPARE(QString::number(b[0].value, 'f', 2), QString("61.11"));
        QCOMPARE(QString::number(b[1].value, 'f', 2), QString("247.50"));
        // A refused input keeps the results; an attenuation too small for a pad clears them.
        r.state.attZ0 = "0";
        r.state._calcAttenuator();
        QCOMPARE(r.messages.last(), QString("Z0 must be > 0."));
        QVERIFY(r.state.pad);
        r.state.attZ0 = "50";
        r.state.attDb = "1e-300";
        // 10^(1e-300/20) rounds to exactly 1.0 in double, so K−1 is 0 and the pi formulas have no
        // result. Unlike the Z0 refusal, this failure clears the pad.
        r.state._calcAttenuator();
        QCOMPARE(r.messages.last(), QString("Attenuation too small for valid Pi-pad."));
        QVERIFY(!r.state.pad);
    }

    void microstripSendsOneLineWithItsSubstrateInMillimetres() {
        Rig r;
        r.mode = SimulatorInsertionMode::addToPort1;
        // Toggling the unit first shows that the substrate still arrives in millimetres whatever
        // unit is shown.
        r.state._toggleUnit();
        r.state.microstrip.sendPhysical = true;
        r.state._sendMicrostripToSimulator();
        QCOMPARE(r.sim.calls.size(), size_t(1));
        const auto& call = r.sim.calls[0];
        QCOMPARE(call.mode, SimulatorInsertionMode::addToPort1);
        QCOMPARE(call.blocks.size(), size_t(1));
        QCOMPARE(call.blocks[0].type, BlockType::seriesLine);
        QVERIFY(call.blocks[0].isReal);
        // The block's value and value2 are in metres (0.4636 mm and 10 mm), while the substrate
        // below stays in millimetres.
        QVERIFY(std::abs(call.blocks[0].value - 0.4636e-3) < 1e-7);
        QVERIFY(std::abs(call.blocks[0].value2 - 10e-3) < 1e-7);
        QCOMPARE(call.blocks[0].designFreq, 5.0);
        QVERIFY(call.substrate);
        QStringList keys;
        // Only the sorted key set is compared, so map order doesn't matter; an added or dropped
        // substrate key fails here.
        for (const auto& [k, v] : *call.substrate) keys << QString::fromStdString(k);
        keys.sort();
        QCOMPARE(keys, QStringList({"cond", "dlm", "er", "freq", "freqForEpsrTanD", "h", "highFreqForTanD",
                                    "lowFreqForTanD", "mur", "rough", "t", "tand"}));
        QVERIFY(std::abs(call.substrate->at("h") - 0.5) < 1e-5);
        QVERIFY(std::abs(call.substrate->at("t") - 0.035) < 1e-5);
        QCOMPARE(r.messages.last(), QString("Added near Port 1."));
        // The send refreshed the results from width and length.
        QVERIFY(r.state.microstrip.resEeff);
    }

    void filterSendsFreshBlocksEachTime() {
        Rig r;
        // Before synthesis there are no blocks, so the send is refused.
        r.state._sendFilterToSimulator();
        QCOMPARE(r.messages.last(), QString("No blocks."));
        r.state._calcFilter();
        QCOMPARE(r.messages.last(), QString("Butterworth T-type LPF (N=3) synthesized."));
        r.state._sendFilterToSimulator();
        r.state._sendFilterToSimulator();
        QCOMPARE(r.sim.calls.size(), size_t(2));
        const auto& first = r.sim.calls[0].blocks;
        const auto& second = r.sim.calls[1].blocks;
        QCOMPARE(kinds(first), (std::vector{BlockType::seriesL, BlockType::shuntC, BlockType::seriesL}));
        // Each send makes new ids that continue past the previous send's, while the values repeat.
        QVERIFY(idNumber(first[2]) < idNumber(second[0]));
        QVERIFY(idNumber(second[0]) < idNumber(second[1]));
        QCOMPARE(first[1].value, second[1].value);
        QCOMPARE(r.state.filter.output.size(), size_t(3));  // the output stays
    }

    void dialogOffersTheThreeModes() {
        const std::pair<const char*, std::optional<SimulatorInsertionMode>> cases[] = {
            {"optionReplace", SimulatorInsertionMode::replace},
            {"optionPort1", SimulatorInsertionMode::addToPort1},
            {"optionPort2", SimulatorInsertionMode::addToPort2},
            {nullptr, std::nullopt},
        };
        for (const auto& [button, expected] : cases) {
            // A zero-delay timer fires once ask() has started the dialog's own event loop, so the
            // dialog is then the active modal widget and can be answered from inside.
            QTimer::singleShot(0, [button = button] {
                auto* dlg = qobject_cast<LoadToSimulatorDialog*>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QString("Load to Simulator"));
                if (button)
                    dlg->findChild<QPushButton*>(button)->click();
                else
                    dlg->reject();
            });
            QCOMPARE(LoadToSimulatorDialog::ask(nullptr), expected);
        }
        LoadToSimulatorDialog dlg;
        // && is Qt's escape for a literal ampersand in button text, so the button reads "1. Clear
        // & Replace All".
        QCOMPARE(dlg.findChild<QPushButton*>("optionReplace")->text(), QString("1. Clear && Replace All"));
        QCOMPARE(dlg.findChild<QPushButton*>("optionPort2")->text(), QString("3. Add near Port 2 (End)"));
    }

    void calculatorsOpenCloseAndKeepTheirValues() {
        UtilsTabState state;
        UtilsTab tab(&state);
        tab.resize(900, 800);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(!state.stepBack());  // the list: the window handles back itself

        // Every menu entry opens through its row button, shows its title in its own colour, and
        // steps back to the list. stepBack reports true while a calculator is open.
        for (const UtilsMenuEntry& e : UtilsTabState::_utilsMenus()) {
            tab.findChild<QPushButton*>("menuRow_" + e.title)->click();
            QCOMPARE(state.openCalculator, std::optional(e.title));
            auto* title = tab.findChild<QLabel*>("calculatorTitle");
            QVERIFY(title && title->isVisible());
            QCOMPARE(title->text(), e.title);
            QVERIFY(title->styleSheet().contains(e.color.name()));
            QVERIFY(state.stepBack());
            QVERIFY(!state.openCalculator);
        }

        state._selectMenu("Q/Loss Calculator");
        auto* value = tab.findChild<CalcField*>("calcField_L");
        QVERIFY(value);
        value->edit()->clear();
        // Key clicks go through the same edit path a user takes.
        QTest::keyClicks(value->edit(), "6.8");
        tab.findChild<QPushButton*>("backButton")->click();
        QVERIFY(!state.openCalculator);
        state._selectMenu("Q/Loss Calculator");
        // The typed value survives closing and reopening the calculator, so the input is kept
        // outside the screen that was left.
        QCOMPARE(tab.findChild<CalcField*>("calcField_L")->edit()->text(), QString("6.8"));

        // Choosing "C" relabels the value field and computes nothing.
        tab.findChild<QPushButton*>("chip_C")->click();
        // The field keeps its object name calcField_L after relabelling; only its captions change.
        auto* relabelled = tab.findChild<CalcField*>("calcField_L");
        QVERIFY(showsText(relabelled, "C") && showsText(relabelled, "pF"));
        QVERIFY(state.qResult.empty());
        // The button's object name carries its caption, space included.
        tab.findChild<QPushButton*>("calcButton_Estimate Q")->click();
        QVERIFY(
            showsText(&tab, QString::fromUtf8("Q \u2248 48.8\nRough IL \u2248 0.18 dB (single element)")));
    }

    void s11ScreenWritesTheOtherSide() {
        UtilsTabState state;
        UtilsTab tab(&state);
        tab.show();
        state._selectMenu("S11 <-> Z Calculator");
        state._calcS11_to_Z();
        // On a 50 Ω reference, 96.25 + j0 Ω means Γ = 46.25/146.25 ≈ 0.316, about −10 dB, and VSWR
        // = 1.316/0.684 ≈ 1.92.
        QCOMPARE(tab.findChild<CalcField*>("calcField_Real (R)")->edit()->text(), QString("96.25"));
        QCOMPARE(tab.findChild<CalcField*>("calcField_Imag (X)")->edit()->text(), QString("0.00"));
        QVERIFY(state.s11Info.find("VSWR = 1.92") != std::string::npos);
        // 0 dB at 0 degrees is an open, not a short.
        state.s11Mag = "0";
        // |Γ| = 1 at 0° puts Z at infinity, so R must not be written as 0.00, as it would be for a
        // short.
        state._calcS11_to_Z();
        QVERIFY(QString::fromStdString(state.s11Info).contains(QString::fromUtf8("open (Z \u2192 \u221E)")));
        QVERIFY(state.zReal != "0.00");
        // Feeding that open back keeps |Γ| at 1, which is 0.00 dB.
        state._calcZ_to_S11();
        QCOMPARE(state.s11Mag, std::string("0.00"));
        state.zReal = "-50";
        state.zImag = "0";
        // With −50 Ω on 50 Ω, Γ = (−50−50)/(−50+50) divides by zero. Γ is then reported as
        // unbounded rather than written as a finite dB.
        state._calcZ_to_S11();
        QVERIFY(QString::fromStdString(state.s11Info).contains(QString::fromUtf8("|\u0393| \u2192 \u221E")));
        QVERIFY(state.s11Mag != "-100.00");
    }

    void filterScreenAndItsLimits() {
        UtilsTabState state;
        UtilsTab tab(&state);
        tab.show();
        state._selectMenu("Filter Design");
        auto* ripple = tab.findChild<CalcField*>("calcField_Ripple");
        auto* bw = tab.findChild<CalcField*>("calcField_BW");
        // Butterworth starts with the ripple field hidden and BW shown; after Chebyshev and Notch
        // the two swap.
        QVERIFY(!ripple->isVisibleTo(&tab) && bw->isVisibleTo(&tab));
        auto* approx = tab.findChild<QComboBox*>("approximation");
        approx->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user's
        // pick would raise it.
        emit approx->activated(1);
        tab.findChild<QPushButton*>("chip_Notch")->click();
        QCOMPARE(state.filter.approximation, std::string("Chebyshev"));
        QVERIFY(ripple->isVisibleTo(&tab) && !bw->isVisibleTo(&tab));
        QVERIFY(state.filter.output.empty());  // choices alone synthesise nothing

        RangeConfigDialog dlg(calc::ComponentLimits{});
        QCOMPARE(dlg.findChild<QLineEdit*>("Series L Max")->text(), QString("2200.0"));
        QCOMPARE(dlg.findChild<QLineEdit*>("Shunt C Min")->text(), QString("0.0"));
        // Text that does not parse, or no text, still yields a limit rather than a failure. The
        // test expects 0.1 and 100.0 there and 47 where a number was typed; Series C Max, left
        // alone, reads 1000.0.
        dlg.findChild<QLineEdit*>("Series L Min")->setText("x");
        dlg.findChild<QLineEdit*>("Shunt C Max")->setText("");
        dlg.findChild<QLineEdit*>("Shunt L Max")->setText("47");
        const calc::ComponentLimits l = dlg.limits();
        QCOMPARE(l.seriesLMin, 0.1);
        QCOMPARE(l.shuntCMax, 100.0);
        QCOMPARE(l.shuntLMax, 47.0);
        QCOMPARE(l.seriesCMax, 1000.0);
    }

    // A send that does nothing is refused in red; one that sends is done in grey; the window's
    // message line shows either whichever tab is shown.
    void sendsSayTheirOutcomeInItsColour() {
        // Each case runs on a fresh Rig and checks only the first message, so earlier steps can't
        // leak into it.
        struct Case {
            const char* what;
            std::function<void(UtilsTabState&)> step;
            QString text;
            StepOutcome outcome;
        } cases[] = {
            {"no blocks", [](UtilsTabState& s) { s._promptAndSendToSimulator({}); }, "No blocks to send.",
             StepOutcome::refused},
            {"pad not calculated", [](UtilsTabState& s) { s._sendAttenuatorToSimulator(); },
             "Calculate first (R1, R2).", StepOutcome::refused},
            {"filter not synthesised", [](UtilsTabState& s) { s._sendFilterToSimulator(); }, "No blocks.",
             StepOutcome::refused},
            {"filter synthesised", [](UtilsTabState& s) { s._calcFilter(); },
             "Butterworth T-type LPF (N=3) synthesized.", StepOutcome::done},
            {"Q sent", [](UtilsTabState& s) { s._sendQToSimulator(); }, "Circuit replaced.",
             StepOutcome::done},
        };
        for (const Case& c : cases) {
            Rig r;
            c.step(r.state);
            // value(0) returns a default on an empty list, so a step that says nothing fails the
            // compare instead of crashing.
            QCOMPARE(r.messages.value(0), c.text);
            QVERIFY2(r.outcomes.value(0) == c.outcome, c.what);
        }
        UtilsTabState state;
        QWidget window;
        // The bar is a sibling of the tab, not its parent or child, yet it picks up the state's
        // message while the tab is hidden.
        auto* bar = new MessageBar(&window);
        auto* tab = new UtilsTab(&state, &window);
        window.show();
        tab->hide();
        state._sendFilterToSimulator();
        QCOMPARE(bar->currentText(), QString("No blocks."));
        QCOMPARE(bar->currentBackground(), MessageBar::kRed);
    }

    void freqCalculatorLowMidHighAndDownlinkChannels() {
        FreqCalcWidget w;
        w.show();
        w.chooseTech(RadioTech::lte);
        const BandDef* b1 = lteBands()[0];
        w.chooseBand(b1);
        QVERIFY(!showsText(&w, "Results"));  // LTE waits for a bandwidth
        // For B1 at 5 MHz the edge carriers sit 2.5 MHz inside the band. UL 1920 + 2.5 = 1922.5
        // MHz is channel 18000 + 25 = 18025, and DL 2170 − 2.5 = 2167.5 MHz is channel 575, or UL
        // 18575.
        w.chooseBandwidth(5);
        for (const char* t :
             {"Results", "Uplink (3 CHs)", "Downlink (3 CHs)", "18025", "18575", "1922.5", "2167.5"})
            QVERIFY2(showsText(&w, t), t);

        // A UMTS band shows its cards at once, with the bandwidth list disabled.
        w.chooseTech(RadioTech::umts);
        w.chooseBand(umtsBands()[0]);
        QVERIFY(showsText(&w, "1922.4"));
        auto* bw = w.findChild<QComboBox*>("Bandwidth");
        QVERIFY(bw && !bw->isEnabled());
        QCOMPARE(bw->placeholderText(), QString("No bandwidth options"));

        // An NR band preselects its first spacing; a new spacing hides the results again.
        w.chooseTech(RadioTech::nr);
        w.chooseBand(nrBands()[0]);
        QCOMPARE(w.findChild<QComboBox*>("SCS")->currentText(), QString("15 kHz"));
        // Item 0 of the NR bandwidth list reads "Not apply" rather than a width.
        QCOMPARE(w.findChild<QComboBox*>("Bandwidth")->itemText(0), QString("Not apply"));
        w.chooseBandwidth(10);
        QVERIFY(showsText(&w, "Results"));
        w.chooseScs(30);
        QVERIFY(!showsText(&w, "Results"));

        w.setLowMidHighMode(false);
        w.setDlChannelText("600");
        QVERIFY(!showsText(&w, "Results"));  // not before 300 ms
        // Polls until the delayed search has run, bounded by kConditionLimitMs.
        QTRY_VERIFY_WITH_TIMEOUT(showsText(&w, "Results"), kConditionLimitMs);
        // B1 holds DL channels 0–599, so 600 falls outside it and opens B2.
        QVERIFY(!showsText(&w, "B1") && showsText(&w, "B2"));  // 600 is B2's first, not B1's
        bool found = false;
        for (QLabel* l : w.findChildren<QLabel*>()) found |= l->text().startsWith("Found ");
        QVERIFY(found);
        w.chooseTech(RadioTech::lte);
        w.chooseBand(b1);
        // 2110 + 0.1·600 = 2170.0 MHz, B1's DL top edge. The B1 card shows that frequency but no
        // UL channel 18600 or UL CH label for it.
        QVERIFY(showsText(&w, "2170.0 MHz") && !showsText(&w, "18600") && !showsText(&w, "UL CH"));
        QVERIFY(!showsText(&w, "B2"));
        // An NR channel on the 15 kHz raster reads to its own 10 kHz, here and in every band found.
        w.chooseTech(RadioTech::nr);
        w.setDlChannelText("627264");
        // For NR above 3000 MHz the frequency is 3000 + 0.015·(627264 − 600000) = 3408.96 MHz;
        // showing one decimal would round it to 3409.0.
        QTRY_VERIFY_WITH_TIMEOUT(showsText(&w, "3408.96 MHz"), kConditionLimitMs);
        QVERIFY(!showsText(&w, "3409.0 MHz"));
        w.setLowMidHighMode(false);
        w.setDlChannelText("abc");
        // Past the field's 300 ms pause (a coarse timer, at most 5% late): the results would show now.
        QVERIFY(passTimersOf(400));
        QVERIFY(!showsText(&w, "Results"));
        // A number beyond every band still searches and reports no match, unlike text that doesn't
        // parse, which shows nothing.
        w.setDlChannelText("99999999");
        QTRY_VERIFY_WITH_TIMEOUT(showsText(&w, "No matching band found for DL CH 99999999"),
                                 kConditionLimitMs);
    }

    // A band whose channel numbers are not held gives none on any road, and the calculator says so.
    void freqCalculatorSaysWhichBandsHoldNoChannelNumbers() {
        const BandDef* b107 = nullptr;
        for (const BandDef* b : lteBands())
            if (b->name == "B107") b107 = b;
        QVERIFY(b107);
        const QString notHeld = "Channel numbers of B107 are not held.";
        FreqCalcWidget w;
        w.show();
        w.chooseTech(RadioTech::lte);
        w.chooseBand(b107);
        w.chooseBandwidth(1.4);
        // The frequencies still show for B107, but there is no channel column, and the note says
        // why.
        QVERIFY(showsText(&w, "612.7") && showsText(&w, "651.3") && showsText(&w, notHeld));
        QVERIFY(!showsText(&w, "Channel #"));

        w.setLowMidHighMode(false);
        w.setDlChannelText("300");
        QTRY_VERIFY_WITH_TIMEOUT(showsText(&w, "Results"), kConditionLimitMs);
        // 2110 + 0.1·300 = 2140.0 MHz in B1. B107 appears only in the not-searched line, alongside
        // U32.
        QVERIFY(showsText(&w, "B1") && showsText(&w, "2140.0 MHz") && !showsText(&w, "B107"));
        bool named = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            named |= l->isVisibleTo(&w) &&
                     l->text().startsWith("Not searched (channel numbers not held): ") &&
                     l->text().contains("B107") && l->text().contains("U32");
        QVERIFY(named);
        w.chooseTech(RadioTech::lte);
        // Going back to B107 with channel 300 still set shows the note, not a failed search or a
        // frequency.
        w.chooseBand(b107);
        QVERIFY(showsText(&w, notHeld));
        QVERIFY(!showsText(&w, "No matching band found for DL CH 300") && !showsText(&w, "642.0 MHz"));
    }
};

QTEST_MAIN(TestUtilsTab)
#include "tst_utils_tab.moc"

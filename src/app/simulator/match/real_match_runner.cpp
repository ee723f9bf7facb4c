/*
 * Runs one real-part match from the tools tab. It builds a plan from the model and the chart's
 * tune markers, shows RealMatchDialog modally, and on acceptance applies the chosen result inside
 * editWithinRule. isMatching is set while the dialog is open and cleared before finished is
 * emitted. An applied match is simulated at once when realMatchMakesLinesInPlace said so
 * beforehand, and otherwise after a 100 ms delay. Outcomes are reported through showOutcome as
 * refused, done, or partial when the search left parts out.
 */
#include "simulator/match/real_match_runner.h"

#include <QDebug>
#include <QTimer>

#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "rf/step_outcome.h"
#include "sim/auto_match.h"
#include "sim/circuit_values.h"
#include "simulator/match/ideal_match_runner.h"
#include "simulator/match/real_match_dialog.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

// A warning its own colour: not a step's outcome.
const QColor kRed = MessageBar::outcomeColour(StepOutcome::refused);

// Logging callback for libraryPartData and for a failed apply.
void debugLine(const std::string& line) {
    qDebug().noquote() << QString::fromStdString(line);
}

// What the parts search left out or judged on values no one measured, as its dialog lists them:
// the tuning band points beyond the device's data, the part files not read, those read with
// warnings. Empty when it left nothing.
QString realMatchLeftText(const std::string& beyondData, const std::vector<std::string>& unread,
                          const std::vector<std::string>& warned) {
    QStringList parts;
    if (!beyondData.empty()) parts << QString::fromStdString(beyondData);
    if (!unread.empty())
        parts << "simulated with ideal values (not read): " + QString::fromStdString(boundedNames(unread));
    if (!warned.empty()) parts << "read with warnings: " + QString::fromStdString(boundedNames(warned));
    return parts.join("; ");
}

}  // namespace

RealMatchRunner::RealMatchRunner(ToolsTabState* state, const LibraryManager& library, QWidget* window)
    : QObject(state), state_(state), library_(library), window_(window) {}

void RealMatchRunner::run() {
    SimulatorModel& m = state_->model();
    // Does nothing while a match is already running or the tab is not shown.
    if (m.isMatching || !isShown()) return;
    RFGraphScreenState* chart = state_->chartState();
    const TuneMarkers markers = chart ? tuneMarkersOf(*chart) : TuneMarkers{};
    RealMatchStart start = prepareRealMatch(m, chart ? &markers : nullptr);
    // changed is emitted after preparing, before any refusal is shown.
    emit state_->changed();
    if (start.message) {
        state_->showOutcome(StepOutcome::refused, QString::fromStdString(*start.message));
        return;
    }
    // No plan and no message: return without a word.
    if (!start.plan) return;

    m.isMatching = true;
    emit state_->changed();
    std::optional<MatchingResult> chosen;
    // What the dialog said in orange of the parts search, said again with the match it placed.
    QString left;
    // The band and beyondData are copied here because the plan itself is moved into the dialog.
    const MatchBand band = start.plan->band;
    {
        const std::string beyondData = start.plan->beyondData;
        RealMatchDialog d(std::move(*start.plan), library_, window_);
        // When set, execDialog stands in for exec() to answer the dialog.
        const int answer = execDialog ? execDialog(d) : d.exec();
        if (answer == QDialog::Accepted) {
            // The result is moved out before the dialog is destroyed at the end of this block.
            chosen = d.takeResult();
            left = realMatchLeftText(beyondData, d.unreadParts(), d.warnedParts());
        }
    }
    if (chosen) {
        try {
            const PartDataByNumber partData =
                m.library ? libraryPartData(library_, *m.library, debugLine) : PartDataByNumber{};
            // Read before the edit, since applying the match changes the model it looks at.
            const bool linesInPlace = realMatchMakesLinesInPlace(m);
            DeviceComparison judged;
            editWithinRule(m, "the matched circuit", [&](SimulatorModel& x) {
                judged = applyRealMatchResult(x, *chosen, partData, band);
            });
            if (judged.worse) {
                // The circuit keeps the match it had: the real one would leave the device worse off.
                if (isShown())
                    state_->showOutcome(StepOutcome::refused,
                                        QString::fromStdString(realMatchRefusalText(*judged.worse)));
            } else {
                if (linesInPlace) {
                    state_->runSimulation();
                } else {
                    // The delayed run is skipped when the tab state was destroyed or is no longer
                    // shown.
                    QTimer::singleShot(100, state_, [state = QPointer<ToolsTabState>(state_), this] {
                        if (state && isShown()) state->runSimulation();
                    });
                }
                const QString gaveUp = QString::fromStdString(gaveUpText(judged.gaveUp));
                if (isShown()) {
                    if (left.isEmpty())
                        state_->showOutcome(StepOutcome::done, "Real Component Match Applied!" + gaveUp);
                    else
                        state_->showOutcome(
                            StepOutcome::partial,
                            "Real Component Match applied from a partial search: " + left + "." + gaveUp);
                }
                if (m.matchComponentType == "MLIN" && _isMlinMatchAtTuningRangeMax(m))
                    emit state_->message(
                        "T-line length reached the Tuning Range max. Consider increasing the T-Line "
                        "max range in Tuning Range Config.",
                        kRed, 2000);
            }
        } catch (const std::exception& e) {
            // A failed apply is logged and reported as a refusal.
            const std::string text = std::string("Real match could not be applied: ") + e.what();
            debugLine(text);
            if (isShown()) state_->showOutcome(StepOutcome::refused, QString::fromStdString(text));
        }
    }
    m.isMatching = false;
    emit state_->changed();
    emit finished();
}

}  // namespace korvex

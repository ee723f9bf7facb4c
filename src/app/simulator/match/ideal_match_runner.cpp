/*
 * Runs the ideal auto-match from the tools tab. It refuses when the circuit rule says no, then
 * shows a modal progress dialog. For the Z2P_E device it first tries a closed-form network on the
 * live model; otherwise, or when that finds nothing, it searches on a stripped copy of the model
 * through runInBackground and places the result when it returns. Worker and interface share a
 * Shared block, holding text and value under a mutex plus a cancel flag, which a 50 ms timer
 * copies into the dialog. generation_ tags each run so a late result is dropped, and every path
 * ends in cleanUp.
 */
#include "simulator/match/ideal_match_runner.h"

#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "sim/auto_match.h"
#include "sim/circuit_values.h"
#include "sim/z2p_mlin_runs.h"
#include "sim/z2p_runs.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

// A warning its own colour: not a step's outcome.
const QColor kRed = MessageBar::outcomeColour(StepOutcome::refused);
// A match whose values the circuit rule refuses is not placed; the rule says which.
constexpr char kNotPlaced[] = "Match not placed";

// A non-empty error means the search threw; outcome is then left default-constructed.
struct WorkerResult {
    IdealSearchOutcome outcome;
    std::string error;
};

// A copy of the model that the worker may read freely: no call-backs into the interface and no
// undo history.
SimulatorModel workingCopy(const SimulatorModel& m) {
    // Only the copy is stripped; the live model keeps its call-backs, library and history.
    SimulatorModel copy = m;
    copy.onSimulated = {};
    copy.onChartCleared = {};
    copy.onCaptureChart = {};
    copy.onRestoreChart = {};
    copy.debugLog = {};
    copy.library = nullptr;
    copy.undoStack.clear();
    copy.redoStack.clear();
    return copy;
}

}  // namespace

IdealMatchRunner::IdealMatchRunner(ToolsTabState* state, QWidget* window)
    : QObject(state), state_(state), window_(window) {}

// The worker holds its own pointer to the shared block, so the block outlives the runner and the
// worker can still read this flag and stop.
IdealMatchRunner::~IdealMatchRunner() {
    if (shared_) shared_->cancel = true;
}

TuneMarkers tuneMarkersOf(const RFGraphScreenState& chart) {
    TuneMarkers markers;
    markers.freqsGHz = chart.tuningFrequencies();
    markers.bwsGHz = chart.tuningMarkerBWs();
    markers.outPorts = chart.tuningMarkerOutPorts();
    return markers;
}

// True from run allocating shared_ until cleanUp or cancel releases it, including the synchronous
// closed-form path.
bool IdealMatchRunner::running() const {
    return shared_ != nullptr;
}

void IdealMatchRunner::run() {
    SimulatorModel& m = state_->model();
    if (m.isMatching || running() || !isShown()) return;
    RFGraphScreenState* chart = state_->chartState();
    // Without a chart the markers stay empty; the refusal check then gets no markers at all, but
    // buildMatchBand still gets the empty set.
    const TuneMarkers markers = chart ? tuneMarkersOf(*chart) : TuneMarkers{};
    if (auto refusal = idealMatchRefusal(m, chart ? &markers : nullptr)) {
        state_->showOutcome(StepOutcome::refused, QString::fromStdString(*refusal));
        return;
    }
    // Copied because resetForMatch and placement later edit m; the search and placement keep using
    // this block.
    const CircuitBlock dut = *m._findMainDut();
    const int activePort = m.activeOutputPort;
    const MatchBand band = buildMatchBand(m, dut, &markers);

    m.isMatching = true;
    emit state_->changed();
    shared_ = std::make_shared<Shared>();
    shared_->text = "Ideal matching...";
    // 0.1 shows as 100 of the bar's 1000 steps.
    shared_->value = 0.1;
    // finish captures this value and compares it with generation_ to tell whether its run is still
    // current.
    const int generation = ++generation_;
    openDialog();

    // The Z2P_E device first gets its closed-form network: it is quick and runs here, on the circuit
    // itself, after the reset that one Undo reverses. When it finds nothing the search below runs.
    bool reset = false;
    if (dut.s2pFile && dut.s2pFile->name == "Z2P_E") {
        const bool autoBoth = m.isAutoCircuitCfg && m.isAutoTopology;
        const bool mlin = m.matchComponentType == "MLIN";
        if (mlin || autoBoth) {
            // The snapshot is taken before the reset so cancel can restore the circuit exactly.
            beforeReset_ = std::make_unique<SimulatorModel>(m);
            resetForMatch(m, dut, activePort);
            reset = true;
            const auto progress = [this](const std::string& text, double value) {
                std::lock_guard lock(shared_->mutex);
                shared_->text = text;
                shared_->value = value;
            };
            const char* done = nullptr;
            try {
                editWithinRule(m, kNotPlaced, [&](SimulatorModel& x) {
                    // Inside this branch MLIN with both auto flags runs the auto MLIN match, MLIN
                    // alone the manual topology, and the remaining case, both flags without MLIN,
                    // the L/C network.
                    if (mlin && autoBoth) {
                        if (Z2PMlinRuns::runZ2PStyleAutoMatching(x, progress))
                            done = "MLIN Smith match complete .";
                    } else if (mlin) {
                        if (Z2PMlinRuns::runZ2PStyleManualMatching(x, x.inputTopology, x.outputTopologies,
                                                                   progress))
                            done = "MLIN Smith match (manual topology) complete.";
                    } else if (Z2PRuns::runZ2PLCStyleAutoMatching(x, progress)) {
                        done = "L/C Smith matching complete (L-network).";
                    }
                });
            } catch (const Error& e) {
                // beforeReset_ is still set here, so cancel restores the pre-reset circuit before
                // cleaning up.
                state_->showOutcome(StepOutcome::refused, QString::fromStdString(e.what()));
                cancel();
                return;
            }
            if (done) {
                (mlin ? m.z2peMlinMatched : m.z2peLcMatched) = true;
                state_->runSimulation();
                state_->showOutcome(StepOutcome::done, done);
                if (mlin) warnAtRangeMax();
                // cleanUp drops the snapshot, so the placed network stays and is not restored.
                cleanUp();
                return;
            }
        }
    }

    // When the closed-form run finds nothing, control falls through with reset true and the
    // snapshot kept, so Cancel during the search still restores it. The local pointer keeps the
    // block alive for the worker after cleanUp resets shared_.
    auto shared = shared_;
    const SimulatorModel copy = workingCopy(m);
    // Only std::exception is caught; its text becomes the error that finish reports.
    auto search = [copy, dut, band, shared]() -> WorkerResult {
        WorkerResult out;
        IdealMatchProgress progress;
        progress.cancel = &shared->cancel;
        progress.report = [&shared](const std::string& text, double value) {
            std::lock_guard lock(shared->mutex);
            shared->text = text;
            shared->value = value;
        };
        try {
            out.outcome = runIdealSearch(copy, dut, band, progress);
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        return out;
    };
    auto finish = [=, this](WorkerResult w) {
        // A cancelled run's worker still finishes its search; its result ends here unused.
        if (generation != generation_ || !shared_) return;  // cancelled: the result is dropped
        SimulatorModel& model = state_->model();
        // The failure is always logged, but shown only while the tab is shown.
        if (!w.error.empty()) {
            qDebug().noquote() << "Ideal matching failed:" << QString::fromStdString(w.error);
            if (isShown())
                state_->showOutcome(StepOutcome::refused,
                                    QString::fromStdString("Ideal matching failed: " + w.error));
        } else if (!w.outcome.cancelled) {
            // The reset is skipped when the closed-form path has already done it.
            if (!reset) resetForMatch(model, dut, activePort);
            if (w.outcome.result) {
                {
                    std::lock_guard lock(shared_->mutex);
                    shared_->value = 0.9;
                }
                try {
                    editWithinRule(model, kNotPlaced,
                                   [&](SimulatorModel& x) { placeIdealMatch(x, band, *w.outcome.result); });
                    state_->runSimulation();
                    const PlacedMatchNotice notice = placedMatchNotice(w.outcome);
                    state_->showOutcome(notice.outcome, QString::fromStdString(notice.text));
                    warnAtRangeMax();
                } catch (const Error& e) {
                    state_->runSimulation();
                    state_->showOutcome(StepOutcome::refused, QString::fromStdString(e.what()));
                }
            } else {
                state_->runSimulation();
                state_->showOutcome(StepOutcome::refused, QString::fromStdString(failedMatchText(w.outcome)));
            }
        }
        // A cancelled outcome places nothing and shows nothing; it only cleans up.
        cleanUp();
    };
    // The match's outcome ends the step of the click that started it.
    runInBackground(this, std::move(search),
                    inCurrentStep(chart ? chart->messageBar() : nullptr, std::move(finish)));
}

void IdealMatchRunner::warnAtRangeMax() {
    const SimulatorModel& model = state_->model();
    if (model.matchComponentType == "MLIN" && _isMlinMatchAtTuningRangeMax(model))
        emit state_->message(
            "T-line length reached the Tuning Range max. Consider increasing the T-Line max range in "
            "Tuning Range Config.",
            kRed, 2000);
}

void IdealMatchRunner::cancel() {
    if (!shared_) return;
    shared_->cancel = true;
    // A closed-form attempt that gave up has already reset the circuit (and may have left blocks).
    if (beforeReset_) {
        // The assignment replaces the whole live model, undo stacks included, with the snapshot.
        state_->model() = std::move(*beforeReset_);
        beforeReset_.reset();
        state_->runSimulation();
    }
    cleanUp();
}

void IdealMatchRunner::openDialog() {
    // With no window or while hidden there is no dialog and no poll timer; the run still goes on.
    if (!window_ || !isShown()) return;
    auto* d = new QDialog(window_);
    d->setObjectName("idealMatchProgressDialog");
    d->setModal(true);
    d->setWindowTitle("Auto Match");
    d->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* l = new QVBoxLayout(d);
    label_ = new QLabel(d);
    label_->setObjectName("progressText");
    label_->setMinimumWidth(280);
    bar_ = new QProgressBar(d);
    // Values from 0 to 1 map to thousandths: refreshDialog turns 0.1 into 100 and 0.9 into 900,
    // rounding half up.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    auto* cancelButton = new QPushButton("Cancel", d);
    cancelButton->setObjectName("cancelMatchButton");
    connect(cancelButton, &QPushButton::clicked, this, &IdealMatchRunner::cancel);
    l->addWidget(label_);
    l->addWidget(bar_);
    l->addWidget(cancelButton, 0, Qt::AlignRight);
    // The back action (Escape) does not close it; only the run or "Cancel" does.
    connect(d, &QDialog::rejected, this, [this] {
        if (dialog_ && running()) dialog_->show();
    });
    dialog_ = d;
    // The timer is parented to the runner, and cleanUp stops and deletes it.
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &IdealMatchRunner::refreshDialog);
    poll_->start();
    refreshDialog();
    d->show();
}

void IdealMatchRunner::refreshDialog() {
    if (!dialog_ || !shared_) return;
    std::string text;
    double value;
    {
        std::lock_guard lock(shared_->mutex);
        text = shared_->text;
        value = shared_->value;
    }
    label_->setText(QString::fromStdString(text));
    bar_->setValue(static_cast<int>(value * 1000.0 + 0.5));
}

void IdealMatchRunner::cleanUp() {
    // Bumping the generation first makes any pending finish of this run return early.
    ++generation_;
    shared_.reset();
    beforeReset_.reset();
    if (poll_) {
        poll_->stop();
        // Deferred deletion, because cleanUp can run inside the dialog's own Cancel click through
        // cancel.
        poll_->deleteLater();
        poll_ = nullptr;
    }
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    state_->model().isMatching = false;
    emit state_->changed();
    emit finished();
}

}  // namespace korvex

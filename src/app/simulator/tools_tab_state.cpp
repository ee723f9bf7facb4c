/*
 * Connects the simulator model (`model_`) to its chart (`chart_`) and turns user actions, file
 * loads and example presets into model edits, sweeps and messages. Most actions change `model_`
 * and then call `afterEdit`, which emits `changed` and defers one rebuilt chart configuration to
 * the next event-loop pass. Sweeps run from single-shot timers through `simulateAfter`. The
 * model's `onSimulated` callback feeds the result back into the chart and keeps a note about
 * filled end values, which is said once per distinct note through `withEndValues` or
 * `sayEndValues`. Device loads are renormalised to 50 ohms, replace or join the circuit, start
 * port blinking for devices of three or more ports, and report through the `message` signal.
 */
#include "simulator/tools_tab_state.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "rf/renormalize.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "sim/circuit_values.h"
#include "sim/sim_touchstone.h"
#include "sim/z2pe.h"

namespace korvex {

namespace {

// Marker drags re-tune at most once per 16 ms, about 62 times a second.
constexpr int kFrameMs = 16;

// What the tab's chart holds, kept by an undo step that emptied it.
struct ChartRecord {
    // The files are kept in chart order; restoring re-adds them in the same order.
    std::vector<RFFilePtr> files;
    std::vector<double> markers;
    std::map<int, double> markerBWs;
    std::map<int, int> markerOutPorts;
    // The Smith format is kept apart because re-adding files can switch it to a file's own format.
    SmithDataFormat smithFormat;
};

// Every configuration push starts again from this base, so chrome and callbacks are layered on
// fresh each time.
RFGraphScreenConfig baseChartConfig() {
    RFGraphScreenConfig c;
    c.title = "RF Circuit Simulator";
    c.markerButtonLabel = "Tune Freq";
    c.showFileButtons = false;
    c.toolsMode = true;
    return c;
}

// Only "mil" is converted, at 0.0254 mm per mil, so 10 mil gives 0.254 mm. Any other unit string
// passes the value through unchanged.
double mmOf(double v, const std::string& unit) {
    return unit == "mil" ? v * 0.0254 : v;
}

// A file that did not load, after "Not loaded: ": its name, then the cause unless that names it.
QString namedCause(const QString& name, const QString& cause) {
    return causeNamesFile(name.toStdString(), cause.toStdString()) ? cause : name + ": " + cause;
}

// The simulator's ports are 50 ohms: data referred elsewhere enter renormalised. `note` says what was
// done for the message line (empty when nothing was); nullptr, with the cause in `note` after the
// file's name (namedCause), when the values cannot be renormalised.
RFFilePtr at50Ohms(const RFFilePtr& file, QString& note) {
    std::string done;
    try {
        // `done` comes back empty when the data needed no renormalising.
        const RFFilePtr out = referredTo50(file, &done);
        // The sweep is taken from the device's data: data the circuit rule refuses would make a
        // circuit that cannot be opened again.
        checkDataSet(out, "the device");
        // The note carries a leading space and parentheses so it reads straight after the file
        // name, as in "Loaded: a.s2p (…)".
        note = done.empty() ? QString() : " (" + QString::fromStdString(done) + ")";
        return out;
    } catch (const std::exception& e) {
        // Every road into the Simulator says this after "Not loaded: ": the file is named here once.
        note = namedCause(QString::fromStdString(file->name), QString::fromStdString(e.what()));
        return nullptr;
    }
}

}  // namespace

// The chart is a child of this object and is built from the base configuration. The model's hooks
// are wired before the first configuration push and before any sweep.
ToolsTabState::ToolsTabState(QObject* parent)
    : TabState(parent), chart_(new RFGraphScreenState(baseChartConfig(), this)) {
    // The result reaches the chart only while the chart is attached, but the note, the
    // configuration and `changed` are updated either way.
    model_.onSimulated = [this](const SimulationOutput& out) {
        if (chart_->isAttached())
            chart_->loadSimulationData(out.points, false, out.headerComments, "Sim_Result",
                                       out.reflectionOnlyFor2Port);
        endValueNote_ = QString::fromStdString(out.endValueNote);
        // An empty note forgets what was said, so the same note appearing again after a later
        // sweep is said again.
        if (endValueNote_.isEmpty())
            saidEndValueNote_.clear();
        else if (endValueNote_ != saidEndValueNote_)
            // After the operation that swept: a message it says with the note (withEndValues) says
            // it once, and one it says without would otherwise hide it at once.
            QTimer::singleShot(0, this, [this] { sayEndValues(); });
        // Deferred, so several sweeps or edits in one event pass end in a single configuration
        // push.
        scheduleChartConfig();
        emit changed();
    };
    model_.onChartCleared = [this] { chart_->clearFiles(); };
    // The snapshot is type-erased in a `std::any` so the model can keep it in its undo steps
    // without knowing the chart.
    model_.onCaptureChart = [this] {
        return std::any(ChartRecord{chart_->files(), chart_->markers(), chart_->markerBWs(),
                                    chart_->markerOutPorts(), chart_->smithFormat()});
    };
    // The pointer form of `any_cast` yields null for an empty record or one of another type, and
    // such a record is ignored.
    model_.onRestoreChart = [this](const std::any& record) {
        const auto* r = std::any_cast<ChartRecord>(&record);
        if (!r) return;
        // The chart is emptied first so the restored files are exactly the recorded ones.
        chart_->clearFiles();
        for (const RFFilePtr& f : r->files) chart_->addFile(f);
        // Adding a data set may switch the Smith format to the file's own; the chart had its own.
        chart_->setSmithFormat(r->smithFormat);
        chart_->restoreMarkersFromCkt(r->markers, r->markerBWs, r->markerOutPorts);
        // The frequency range comes from the model's current setup, not from the record.
        chart_->setFreqRangeFromSetup(model_.startFreq, model_.endFreq);
    };
    // `noquote` prints each model log line without surrounding quotes.
    model_.debugLog = [](const std::string& line) { qDebug().noquote() << QString::fromStdString(line); };
    // Pushed at once so the chart has its callbacks and circuit before the first frame runs.
    pushChartConfig();

    // The first frame: the line calculator's sizes, then an empty circuit simulated 100 ms later.
    QTimer::singleShot(0, this, [this] {
        model_._calculatePhysical();
        // A device or circuit handed over before this frame is kept.
        if (model_.dutBlock || !model_.inputBlocks.empty()) return;
        model_._resetCircuit(false);
        emit changed();
        // The empty circuit is swept after 100 ms.
        simulateAfter(100);
    });
}

// Ends the held-button stepping and the blink timer before the object is destroyed.
ToolsTabState::~ToolsTabState() {
    _stopContinuousStep();
    stopPortBlinking();
}

void ToolsTabState::say(const QString& text, const QColor& background, int ms) {
    emit message(text, background, ms);
}

// A non-positive `ms` takes the outcome's own display time from `MessageBar`.
void ToolsTabState::say(const QString& text, StepOutcome outcome, int ms) {
    emit message(text, MessageBar::outcomeColour(outcome),
                 ms > 0 ? ms : MessageBar::outcomeDurationMs(outcome));
}

// Appends the pending end-value note at most once per distinct note and marks it said. For
// example, with note "X", "Loaded: a.s2p." becomes "Loaded: a.s2p. X." and "Loaded: a.s2p" becomes
// "Loaded: a.s2p; X".
QString ToolsTabState::withEndValues(const QString& text) {
    if (endValueNote_.isEmpty() || endValueNote_ == saidEndValueNote_) return text;
    saidEndValueNote_ = endValueNote_;
    return text.endsWith('.') ? text + " " + endValueNote_ + "." : text + "; " + endValueNote_;
}

// Text that gained the note is shown as a partial outcome, and plain text takes the default look.
void ToolsTabState::sayAfterSweep(const QString& text) {
    const QString said = withEndValues(text);
    if (said == text)
        say(text);
    else
        say(said, StepOutcome::partial);
}

// Queued by `onSimulated`. It returns without speaking when a message in the same step already
// carried the note through `withEndValues`.
void ToolsTabState::sayEndValues() {
    if (endValueNote_.isEmpty() || endValueNote_ == saidEndValueNote_) return;
    saidEndValueNote_ = endValueNote_;
    say(endValueNote_ + ".", StepOutcome::partial);
}

// ---------------------------------------------------------------- the chart

void ToolsTabState::setChrome(const Chrome& chrome) {
    // The new chrome widgets go to the chart at once rather than on the deferred push.
    chrome_ = chrome;
    pushChartConfig();
}

void ToolsTabState::pushChartConfig() {
    // Cleared first, so a deferred push already queued finds nothing pending and does not repeat
    // this one.
    configPending_ = false;
    RFGraphScreenConfig c = baseChartConfig();
    c.headerWidget = chrome_.header;
    c.topButtons = chrome_.topButtons;
    c.extraTopRowWidgets = chrome_.extraTopRowWidgets;
    c.actionButtons = chrome_.actionButtons;
    c.hideMarkerTableButtons = model_.matchMenuExpanded;
    c.simResultComments = [this] { return model_._buildSimResultSaveComments(); };
    c.onFileRemoved = [this](const std::string& name) {
        // Only removing a simulation result, whose name contains "Sim_Result" as given in
        // `loadSimulationData`, resets the setup; other removals are ignored.
        if (name.find("Sim_Result") == std::string::npos) return;
        model_._resetSetup();
        emit changed();
    };
    c.onMarkersChanged = [this](const std::vector<double>& ghz) { onMarkersChanged(ghz); };
    c.onFileLoaded = [this] { _onFileLoaded(); };
    c.onMarkerCountChanged = [this](int) { emit changed(); };
    c.onMarkerSelectionDone = [this] { onMarkerSelectionDone(); };
    c.onMarkerSelected = [] {};
    chart_->setConfig(std::move(c));

    // The chart gets a snapshot of the display blocks, the Smith traces and the substrate. Lengths
    // are converted to millimetres, while εr, conductivity and loss tangent pass unchanged.
    ChartCircuit circuit;
    circuit.circuitBlocks = model_._getDisplayBlocks();
    circuit.smithTraces = model_.smithTraces;
    circuit.smithTracePoints = model_.smithTracePoints;
    circuit.substrate = {.substrateEr = model_.er,
                         .substrateHeightMm = mmOf(model_.h, model_.hUnit),
                         .conductorThicknessMm = mmOf(model_.t, model_.tUnit),
                         .conductivity = model_.cond,
                         .lossTangent = model_.tand,
                         .lineWidthMm = mmOf(model_.calcW, model_.calcWUnit)};
    circuit.hasZ2peBlock = model_._circuitHasZ2PE();
    chart_->setCircuit(std::move(circuit));
}

// The chart calls back from inside its own operations, which still read its configuration: a
// new configuration is handed over after the call has returned.
void ToolsTabState::scheduleChartConfig() {
    // Coalesces: any number of calls before the queued lambda runs produce one push.
    if (configPending_) return;
    configPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Re-checked because a direct `pushChartConfig` in between clears the flag and makes this
        // push unneeded.
        if (configPending_) pushChartConfig();
    });
}

// The common tail of every accepted model edit: the chart is refreshed later and listeners now.
void ToolsTabState::afterEdit() {
    scheduleChartConfig();
    emit changed();
}

// Sweeps immediately, unlike `simulateAfter`.
void ToolsTabState::runSimulation() {
    model_._runSimulation();
}

void ToolsTabState::simulateAfter(int ms, std::function<void()> then) {
    // What follows the sweep ends the step that asked for it: its word joins that step's notice.
    QTimer::singleShot(ms, this, inCurrentStep(chart_->messageBar(), [this, then = std::move(then)] {
                           // `then` runs only after the sweep has returned, so it sees the new
                           // `simPoints`.
                           model_._runSimulation();
                           if (then) then();
                       }));
}

void ToolsTabState::onMarkersChanged(const std::vector<double>& ghz) {
    if (ghz.empty()) return;
    // A drag reports every movement; the sweep follows at most once per frame, with the latest.
    pendingTuneFreq_ = ghz.front();
    // The timer is created once and reused for every later drag.
    if (!tuneTimer_) {
        tuneTimer_ = new QTimer(this);
        tuneTimer_->setSingleShot(true);
        connect(tuneTimer_, &QTimer::timeout, this, [this] {
            if (!pendingTuneFreq_) return;
            const double f = *pendingTuneFreq_;
            pendingTuneFreq_.reset();
            // The display is refreshed only when the model accepts the frequency.
            if (model_._onTuneFreqChanged(f)) afterEdit();
        });
    }
    // An active timer is not restarted, so a continuous drag still sweeps every 16 ms instead of
    // waiting until the drag stops.
    if (!tuneTimer_->isActive()) tuneTimer_->start(kFrameMs);
}

// The first marker's frequency is tried on a copy of the model. A refusal leaves `tuneFreq` as it
// was, but the display is still refreshed.
void ToolsTabState::onMarkerSelectionDone() {
    if (!chart_->markers().empty()) {
        SimCircuit probe = model_;
        probe.tuneFreq = chart_->markers().front();
        if (const auto refusal = valueRefusal([&] { checkSubstrateValues(probe); })) {
            say(QString::fromStdString(*refusal), StepOutcome::refused);
            afterEdit();
            return;
        }
        model_.tuneFreq = probe.tuneFreq;
        // The microstrip size is recomputed before the ideal lines take the new design frequency
        // and the real lines take the new width and length.
        const auto [length, width] = model_._recalcMicrostripDimensions();
        model_._updateIdealTLineDesignFreqs(model_.tuneFreq);
        model_._updateRealTLineDimensions(width, length);
    }
    // Runs whether or not any marker exists.
    afterEdit();
}

// ---------------------------------------------------------------- port blink

void ToolsTabState::startPortBlinking() {
    // Stopping first ensures only one blink timer ever runs.
    stopPortBlinking();
    portBlinking_ = true;
    portBlinkTimer_ = new QTimer(this);
    // Each 500 ms tick flips the lit state, so a full on-off cycle takes one second.
    connect(portBlinkTimer_, &QTimer::timeout, this, [this] {
        portBlinkOn_ = !portBlinkOn_;
        emit changed();
    });
    portBlinkTimer_->start(500);
    emit changed();
}

void ToolsTabState::stopPortBlinking() {
    if (portBlinkTimer_) {
        portBlinkTimer_->stop();
        // `deleteLater` leaves the actual deletion to the event loop.
        portBlinkTimer_->deleteLater();
        portBlinkTimer_ = nullptr;
    }
    // `changed` is emitted only when blinking was on, so stopping while idle is silent.
    if (portBlinking_) {
        portBlinking_ = false;
        portBlinkOn_ = false;
        emit changed();
    }
}

// Devices with three or more ports blink; any other port count stops the blink.
void ToolsTabState::updateBlinkForDevice() {
    if (model_.devicePortCount() >= 3)
        startPortBlinking();
    else
        stopPortBlinking();
}

// ---------------------------------------------------------------- loads

void ToolsTabState::sayLoaded(const QString& text, const QString& entriesNote, const QString& renormalized) {
    // What was left out or changed on the way in is a warning, and stays up long enough to be read.
    // The renormalisation, said of the device, comes before the note, which may end by naming
    // other files.
    const QString said = withEndValues(text + renormalized + entriesNote);
    // The message counts as plain only when nothing was appended to `text`.
    const bool plain = said == text;
    say(said, plain ? StepOutcome::done : StepOutcome::partial);
}

// Replaces the whole circuit and chart with this device, then sweeps after 100 ms and reports
// afterwards. A null file is ignored without a message.
void ToolsTabState::loadSnpFileFromPlot(RFFilePtr file, bool keepFnMode, const QString& entriesNote,
                                        const QString& from) {
    if (!file) return;
    if (file->s2pData.empty()) {
        // A device of no point would replace the circuit with one that simulates nothing.
        say("Not loaded: " + QString::fromStdString(file->name) +
                " (it holds no complete S-parameter record)",
            StepOutcome::refused);
        return;
    }
    // What the reader warned of is said of the device whichever tab or drop handed it over.
    const QString note = QString::fromStdString(readWarningsNote(file->readWarnings)) + entriesNote;
    QString renormalized;
    file = at50Ohms(file, renormalized);
    if (!file) {
        say("Not loaded: " + renormalized, StepOutcome::refused);
        return;
    }
    // Cleared so the check after the sweep reflects only the new device's results.
    model_.simPoints.clear();
    stopPortBlinking();
    // `keepFnMode` lets a caller that set fn mode beforehand keep it through the reset.
    model_._resetCircuit(false, {.keepFnMode = keepFnMode});
    chart_->clearFiles();
    chart_->addFile(file);
    model_.installDevice(file);
    updateBlinkForDevice();
    afterEdit();
    // An empty `from` gives "Loaded: name", and "Plot" gives "Loaded from Plot: name".
    const QString loaded = (from.isEmpty() ? QString("Loaded: ") : "Loaded from " + from + ": ") +
                           QString::fromStdString(file->name);
    // The report waits for the sweep so it can carry the end-value note the sweep produces.
    simulateAfter(100, [this, loaded, note, renormalized] {
        if (!model_.simPoints.empty()) chart_->autoScaleYAxis();
        sayLoaded(loaded, note, renormalized);
    });
}

void ToolsTabState::_onFileLoaded() {
    // The chart's newest file is its last one; simulation results are not treated as devices.
    if (chart_->files().empty()) return;
    const RFFilePtr newest = chart_->files().back();
    if (newest->isSimResult()) return;
    // Called from inside the chart's open operation: the chart is changed once it has returned.
    QTimer::singleShot(0, this, [this, newest] {
        // Other files are dropped before renormalising, and a refusal then empties the chart
        // entirely.
        chart_->keepOnlyFile(newest);
        QString renormalized;
        const RFFilePtr device = at50Ohms(newest, renormalized);
        if (!device) {
            chart_->clearFiles();
            say("Not loaded: " + renormalized, StepOutcome::refused);
            return;
        }
        // The chart shows the device the circuit is simulated with.
        if (device != newest) chart_->placeBeforeSimResult(device);
        model_.adoptOpenedDevice(device);
        updateBlinkForDevice();
        afterEdit();
        // Said once the device is swept, with what the sweep filled beyond its band.
        simulateAfter(50, [this, loaded = "Loaded " + QString::fromStdString(device->name), renormalized] {
            // Only a renormalised load is reported here; otherwise this step says nothing.
            if (!renormalized.isEmpty()) say(withEndValues(loaded + renormalized), StepOutcome::partial);
        });
    });
}

void ToolsTabState::loadCircuitFromUtils(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                         std::optional<std::map<std::string, double>> substrateData) {
    // Any returned value refuses, and the message states its cause after the prefix.
    if (const auto refusal = model_.loadCircuitFromUtils(std::move(blocks), mode, substrateData)) {
        say("Circuit not loaded: " + QString::fromStdString(*refusal), StepOutcome::refused);
        return;
    }
    afterEdit();
    simulateAfter(100, [this, mode] {
        chart_->autoScaleYAxis();
        // Replace mode reports the setup reset. Other modes name themselves, with any mode other
        // than `addToPort1` labelled "addToPort2".
        if (mode == SimulatorInsertionMode::replace)
            sayAfterSweep("Setup Reset: 0.4G-8 G (801 pts). Simulation started.");
        else
            say(QString("Circuit loaded (Mode: %1)")
                    .arg(mode == SimulatorInsertionMode::addToPort1 ? "addToPort1" : "addToPort2"));
    });
}

// Loads an example device, applies its settings, then after 350 ms restores its markers and runs
// the ideal match if one is set. Null or empty data is refused, named "the example" when there is
// no file.
void ToolsTabState::loadExample(RFFilePtr file, const std::function<void()>& settings,
                                std::vector<double> markers, std::map<int, double> bws,
                                std::map<int, int> ports, std::vector<double> targetBWs) {
    if (!file || file->s2pData.empty()) {
        say("No S-parameter data in " +
                QString::fromStdString(file ? file->name : std::string("the example")),
            StepOutcome::refused);
        return;
    }
    // dB magnitude mode is set before the load so the device appears in it.
    chart_->setMagnitudeDbMode();
    loadSnpFileFromPlot(file);
    // Applied after the load, whose circuit reset has already run.
    settings();
    afterEdit();
    // 350 ms falls after the 100 ms sweep queued by the load.
    QTimer::singleShot(350, this, [this, markers, bws, ports, targetBWs] {
        chart_->restoreMarkersFromCkt(markers, bws, ports);
        model_.targetBWs = targetBWs;
        emit changed();
        // `runIdealMatch` is optional and skipped when unset.
        if (runIdealMatch) runIdealMatch();
    });
}

// One marker at 0.845 GHz, marker 0 with bandwidth 0.02 and output port 1, and one target
// bandwidth of 20.
void ToolsTabState::loadExampleLBAntennaS1P(RFFilePtr file) {
    loadExample(std::move(file),
                [this] {
                    model_.matchMenuExpanded = true;
                    model_.matchComponentType = "L/C";
                    model_.isAutoCircuitCfg = model_.isAutoTopology = true;
                },
                {0.845}, {{0, 0.02}}, {{0, 1}}, {20});
}

void ToolsTabState::loadExample2PortMatching(RFFilePtr file) {
    // One marker at 2.15 GHz with bandwidth 1.0 on output port 2, and a target bandwidth of 1000.
    loadExample(std::move(file),
                [this] {
                    model_.matchComponentType = "L/C";
                    model_.isAutoCircuitCfg = model_.isAutoTopology = true;
                },
                {2.15}, {{0, 1.0}}, {{0, 2}}, {1000});
}

void ToolsTabState::loadExampleWiFiBPF(RFFilePtr file) {
    // Three markers at 2.412 to 2.472 GHz, and all three circuit configurations set to
    // transmission line.
    loadExample(std::move(file),
                [this] {
                    model_.matchMenuExpanded = true;
                    model_.matchComponentType = "MLIN";
                    model_.isAutoCircuitCfg = model_.isAutoTopology = true;
                    model_.circuitCfg = model_.inputCircuitCfg = model_.outputCircuitCfg =
                        CircuitConfig::transmissionLine;
                },
                {2.442, 2.412, 2.472}, {{0, 0.04}}, {{0, 2}}, {40});
}

// The device is generated from a source and load impedance rather than read from a file.
void ToolsTabState::loadExample2PortMatchingZ2PE() {
    const Complex zs(3.54, -14.86), zl(9.44, 11.68);
    auto file = makeZ2peDataSet({3.5, 4.0, 4.5}, 4000, zs, zl);
    // Set before the load, which is told to keep fn mode through its reset.
    model_.fnMode = true;
    loadSnpFileFromPlot(file, true);
    model_.matchMenuExpanded = true;
    model_.matchComponentType = "MLIN";
    model_.isAutoCircuitCfg = model_.isAutoTopology = true;
    // The tune frequency and the 3.5–4.5 GHz, 801-point sweep are overwritten after the load,
    // followed by the line design frequency and the microstrip size.
    model_.tuneFreq = 4;
    model_.startFreq = 3.5;
    model_.endFreq = 4.5;
    model_.numPoints = 801;
    model_._updateIdealTLineDesignFreqs(4);
    model_._recalcMicrostripDimensions();
    afterEdit();
    QTimer::singleShot(350, this, [this] {
        chart_->applyExampleZ2PEPreset();
        chart_->restoreMarkersFromCkt({4.0}, {{0, 0.02}}, {{0, 2}});
        model_.targetBWs = {20};
        emit changed();
        if (runIdealMatch) runIdealMatch();
    });
}

// ---------------------------------------------------------------- the strip

void ToolsTabState::tapTile(int position, double y) {
    const bool cycled = model_.tapTile(position, y);
    // Port blinking is re-evaluated only when the model reports that the tap cycled.
    if (cycled) updateBlinkForDevice();
    afterEdit();
}

// The dialog description is returned to the caller after the display refresh.
TileDialog ToolsTabState::doubleTapTile(int position, double y) {
    const TileDialog d = model_.doubleTapTile(position, y);
    afterEdit();
    return d;
}

void ToolsTabState::clearSelectionFromStrip() {
    // With nothing selected (`selectedIndex` of -1 and no block id), no `changed` is emitted.
    if (model_.selectedBlockId.empty() && model_.selectedIndex == -1) return;
    model_.clearSelection();
    afterEdit();
}

void ToolsTabState::changePort(int port) {
    model_._changePort(port);
    afterEdit();
}

// ---------------------------------------------------------------- the palette

void ToolsTabState::paletteClick(BlockType kind) {
    // A message from the palette counts as a refusal, but the display is refreshed either way.
    const CompositeOutcome out = model_._handlePaletteClick(kind);
    if (!out.message.empty()) say(QString::fromStdString(out.message), StepOutcome::refused);
    afterEdit();
}

void ToolsTabState::addBlock(BlockType kind) {
    model_._addBlock(kind);
    afterEdit();
}

void ToolsTabState::removeSelectedBlock() {
    model_._removeSelectedBlock();
    afterEdit();
}

void ToolsTabState::clearAllBlocks() {
    // Blinking stops before the blocks go; the emptied circuit is re-swept after 100 ms.
    stopPortBlinking();
    model_._clearAllBlocks();
    afterEdit();
    simulateAfter(100);
}

void ToolsTabState::toggleFnMode() {
    model_.toggleFnMode();
    afterEdit();
}

void ToolsTabState::toggleLineUnit() {
    model_.toggleLineUnit();
    afterEdit();
}

void ToolsTabState::setMatchMenuExpanded(bool expanded) {
    model_.matchMenuExpanded = expanded;
    afterEdit();
}

// The display is refreshed only when there was a step to undo.
void ToolsTabState::undo() {
    if (model_._undo()) afterEdit();
}

void ToolsTabState::redo() {
    if (model_._redo()) afterEdit();
}

bool ToolsTabState::applyValueEdit(const QString& text, QString* refusal) {
    return tookEdit(model_.applyValueEdit(text.toStdString()), refusal);
}

bool ToolsTabState::applyLineEdit(const std::string& id, const QStringList& texts, bool tJunction,
                                  QString* refusal) {
    std::vector<std::string> t;
    for (const QString& s : texts) t.push_back(s.toStdString());
    return tookEdit(model_.applyLineEdit(id, t, tJunction), refusal);
}

// No value means the edit was accepted. An empty string is a refusal with nothing to say.
// Otherwise the reason goes to `shownBy` when given, or to the message bar.
bool ToolsTabState::tookEdit(const std::optional<std::string>& refusal, QString* shownBy) {
    if (!refusal) {
        afterEdit();
        return true;
    }
    if (refusal->empty()) return false;
    if (shownBy)
        *shownBy = QString::fromStdString(*refusal);
    else
        say(QString::fromStdString(*refusal), StepOutcome::refused);
    return false;
}

// ---------------------------------------------------------------- tune stepping

void ToolsTabState::_tryTuneStep(bool up) {
    if (!model_._isTuneTargetSelected()) return;
    // A single step of size 1; the last argument tells the model whether no held-button timer is
    // running.
    tookEdit(model_._stepValue(up, 1, stepTimer_ == nullptr));
}

// Holding a button steps every 100 ms after one immediate step. The model's state is saved once
// before the run, not per step.
void ToolsTabState::_tryStartContinuousTuneStep(bool up) {
    if (!model_._isTuneTargetSelected()) return;
    _stopContinuousStep();
    model_._saveState();
    stepTicks_ = 0;
    stepTimer_ = new QTimer(this);
    connect(stepTimer_, &QTimer::timeout, this, [this, up] {
        // Step size is `min(20, ticks / 5 + 1)`: ticks 1–4 step by 1, ticks 5–9 by 2, and from
        // tick 95, about 9.5 s, by 20.
        ++stepTicks_;
        // A held button stops at a refused step, so that its reason is said once.
        if (!tookEdit(model_._stepValue(up, std::min(20, stepTicks_ / 5 + 1), false))) _stopContinuousStep();
    });
    stepTimer_->start(100);
    // The timer is started before the first step, so a refused first step stops it too.
    if (!tookEdit(model_._stepValue(up, 1, false))) _stopContinuousStep();
}

void ToolsTabState::_stopContinuousStep() {
    if (stepTimer_) {
        stepTimer_->stop();
        stepTimer_->deleteLater();
        stepTimer_ = nullptr;
    }
    // Reset so the next hold starts again at step size 1.
    stepTicks_ = 0;
}

// ---------------------------------------------------------------- picked files

void ToolsTabState::pickPathForBlock(const std::string& id, const QString& path) {
    // A large file takes seconds to read: the window keeps answering meanwhile.
    struct Picked {
        // The read file and the reader's note on left-out entries travel together to the result
        // handler.
        RFFilePtr file;
        std::string entries;
    };
    // The handler receives a `Caught<Picked>`. A null file is taken as failure, with
    // `picked.error` as the cause named after the file name taken from `path`.
    runInBackground(this, catching([path] {
                        Picked p;
                        p.file = readSnpFileForBlock(path.toStdString(), &p.entries);
                        return p;
                    }),
                    inCurrentStep(chart_->messageBar(), [this, id, name = QFileInfo(path).fileName()](
                                                            Caught<Picked> picked) {
                        if (!picked.value.file) {
                            say("Not loaded: " + namedCause(name, picked.error), StepOutcome::refused);
                            return;
                        }
                        applyPickedFile(id, picked.value.file, QString::fromStdString(picked.value.entries));
                    }));
}

// Renormalises the picked file and lets the model place it in block `id`. Only an applied file
// touches the chart, the blink state and the display.
void ToolsTabState::applyPickedFile(const std::string& id, const RFFilePtr& read,
                                    const QString& entriesNote) {
    QString renormalized;
    const RFFilePtr file = at50Ohms(read, renormalized);
    if (!file) {
        say("Not loaded: " + renormalized, StepOutcome::refused);
        return;
    }
    // The model decides first: a refused file leaves the circuit and the chart as they were.
    const DeviceOutcome outcome = model_.applyPickedFile(id, file);
    if (!outcome.applied) {
        if (!outcome.message.empty()) say(QString::fromStdString(outcome.message), StepOutcome::refused);
        return;
    }
    // Chart work happens only while the chart is attached.
    if (chart_->isAttached()) {
        chart_->placeBeforeSimResult(file);
        chart_->resetFitView();
        // The y-axis is auto-scaled at 50 ms, and the fit view is reset again at 60 ms after the
        // refresh.
        QTimer::singleShot(50, this, [this] { chart_->autoScaleYAxis(); });
    }
    updateBlinkForDevice();
    afterEdit();
    QTimer::singleShot(60, this, [this] {
        if (chart_->isAttached()) chart_->resetFitView();
    });
    // Reported at once, without waiting for a sweep.
    sayLoaded("Loaded: " + QString::fromStdString(file->name), entriesNote, renormalized);
}

// ---------------------------------------------------------------- results

RFFilePtr ToolsTabState::resultForPlot(const QString& name) const {
    // May return null, which `sendToPlot` treats as nothing to send.
    return model_.buildResultForPlot(name.toStdString());
}

void ToolsTabState::sendToPlot(const QString& name, bool replaceAll) {
    const RFFilePtr file = resultForPlot(name);
    if (!file) return;
    // The callback is optional, and the confirmation is said even when it is unset.
    if (onSendSimToPlot) onSendSimToPlot(file, replaceAll);
    say("'" + QString::fromStdString(file->name) + "' sent to Plot Tab");
}

}  // namespace korvex

// The Simulator tab's circuit files, snapshot, real parts, set-up, drift and Z2P_E operations.
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include "chart/file_list_model.h"
#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "platform/file_writer.h"
#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "sim/circuit_file.h"
#include "sim/circuit_values.h"
#include "sim/real_parts.h"
#include "sim/z2pe.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

constexpr int kFrameMs = 16;
const QColor kNeutral(0xFF323232);

// The owner of the drift analysis running, a child of the tab's state.
constexpr char kDriftRun[] = "driftAnalysisRun";

QString missingNote(int missing) {
    if (missing <= 0) return {};
    return QString(" (%1 real part%2 without library data)").arg(missing).arg(missing == 1 ? "" : "s");
}

// What the worker hands back: the decoded circuit, or why the file was refused.
struct CircuitFileRead {
    std::optional<LoadedCircuit> loaded;
    QString error;
};

// Runs on a worker: the size is checked before anything is read, so an oversized file costs
// nothing; `current` is the worker's own copy of the tab's model.
CircuitFileRead readCircuitFile(const QString& path, const SimulatorModel& current) {
    CircuitFileRead out;
    try {
        // Through the files' gate: a pipe would hold this worker, and the program at its end, for good.
        GatedFile file(path.toStdString(), FileKind::text, kMaxCircuitFileBytes);
        out.loaded = decodeCircuitFile(current, file.readAll());
    } catch (const std::exception& e) {
        out.error = QString::fromStdString(e.what());
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- real parts

void ToolsTabState::chooseIdealReal(bool real) {
    if (!model_.fnMode && !selectedBlockConvertible(model_)) {
        say("Please select a component first.", StepOutcome::refused);
        return;
    }
    // A real part without library data stays real and simulates with its ideal value.
    if (model_.fnMode) {
        if (real)
            applyRealToAllIdealLCAndTLines(model_);
        else
            applyIdealToAllRealLCAndTLines(model_);
    } else if (real) {
        applyRealToSelectedBlock(model_);
    } else {
        applyIdealToSelectedBlock(model_);
    }
    model_._runSimulation();
    model_._recalcMicrostripDimensions();
    afterEdit();
}

void ToolsTabState::choosePart(const std::string& blockId, bool second, const ComponentDef& part) {
    std::string error;
    if (!applyChosenPart(model_, blockId, second, part, &error)) return;
    if (!error.empty()) qDebug().noquote() << "Failed to load real S2P:" << QString::fromStdString(error);
    model_._runSimulation();
    afterEdit();
}

// ---------------------------------------------------------------- circuit files

CircuitMarkers ToolsTabState::tuningMarkers() const {
    CircuitMarkers markers;
    if (chart_) {
        markers.markers = chart_->markers();
        markers.markerBWs = chart_->markerBWs();
        markers.markerOutPorts = chart_->markerOutPorts();
    }
    return markers;
}

namespace {

QString circuitStamp() {
    return QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

QByteArray encodeCircuitBytes(const SimulatorModel& model, const CircuitMarkers& markers,
                              const QString& stamp, QString* error) {
    try {
        return QByteArray::fromStdString(encodeCircuitFile(model, markers, stamp.toStdString()));
    } catch (const std::exception& e) {
        if (error) *error = QString::fromStdString(e.what());
        return {};
    }
}

}  // namespace

QByteArray ToolsTabState::circuitFileBytes(QString* error) const {
    return encodeCircuitBytes(model_, tuningMarkers(), circuitStamp(), error);
}

void ToolsTabState::saveCircuitTo(const QString& path) {
    // A device of 10^5 points is megabytes of text: it is written and its file made on a worker, from
    // a copy of the circuit, and the outcome is said when the file is in place.
    SavesUnderWay::Hold hold = SavesUnderWay::holdFor(this);
    runInBackground(
        this,
        [model = model_, markers = tuningMarkers(), stamp = circuitStamp(), path] {
            QString error;
            const QByteArray bytes = encodeCircuitBytes(model, markers, stamp, &error);
            if (error.isEmpty()) error = writeWholeFile(path, bytes);
            return error;
        },
        inCurrentStep(chart_->messageBar(), [this, path, hold](const QString& error) {
            if (!error.isEmpty()) {
                hold.failed();
                qDebug().noquote() << "Save Error Details:" << error;
                say("Failed to save: " + error, StepOutcome::refused);
            } else {
                say("Circuit full state saved to: " + path);
            }
            emit circuitSaved(error.isEmpty());
        }));
}

void ToolsTabState::openCircuitFile(const QString& path) {
    if (opening_) return;
    opening_ = true;
    // The editor stays locked until the file is in: an edit made meanwhile would be replaced by the
    // circuit decoded from the state at the start, and lost from the undo history too.
    emit changed();
    const QString name = QFileInfo(path).fileName();
    runInBackground(
        this, [path, current = model_] { return readCircuitFile(path, current); },
        inCurrentStep(chart_->messageBar(), [this, name](CircuitFileRead read) {
            opening_ = false;
            if (!read.loaded) {
                refuseCircuit(name + ": " + read.error);
                emit changed();
                emit circuitFileDone(false);
                return;
            }
            installCircuit(std::move(*read.loaded));
            emit circuitFileDone(true);
        }));
}

bool ToolsTabState::refuseCircuit(const QString& cause) {
    qDebug().noquote() << "Open Error:" << cause;
    say("Failed to load: " + cause, StepOutcome::refused);
    return false;
}

void ToolsTabState::installCircuit(LoadedCircuit loaded) {
    stopPortBlinking();
    model_ = std::move(loaded.model);
    chart_->clearFiles();
    showCircuitDevice();
    if (loaded.markers)
        chart_->restoreMarkersFromCkt(loaded.markers->markers, loaded.markers->markerBWs,
                                      loaded.markers->markerOutPorts);
    // What the opened circuit's sweep fills or leaves ideal is said with the message that opens it,
    // even when an earlier circuit said the same.
    saidEndValueNote_.clear();
    model_._runSimulation();
    model_._recalcMicrostripDimensions();
    updateBlinkForDevice();
    afterEdit();
    QTimer::singleShot(kFrameMs, this, [this] { chart_->resetFitView(); });
    const QString dropped =
        loaded.droppedMarkers.empty()
            ? QString()
            : " Markers left out: " + QString::fromStdString(boundedNames(loaded.droppedMarkers, "; "));
    // Markers left out are a warning, and stay up long enough to be read.
    const QString text =
        "Circuit full state loaded successfully." + missingNote(loaded.missingParts) + dropped;
    if (dropped.isEmpty())
        sayAfterSweep(text);
    else
        say(withEndValues(text), StepOutcome::partial);
}

bool ToolsTabState::showsDevice(const RFFile& f) const {
    const RFFilePtr device = model_.dutBlock ? model_.dutBlock->s2pFile : nullptr;
    if (!device || device->s2pData.empty()) return false;
    return f.name == device->name && f.s2pData.size() == device->s2pData.size() &&
           std::equal(f.s2pData.begin(), f.s2pData.end(), device->s2pData.begin(),
                      [](const TouchstonePoint& a, const TouchstonePoint& b) {
                          return a.freq == b.freq && a.sParams == b.sParams;
                      });
}

bool ToolsTabState::snapshotGivesBack(const RFFile& set) const {
    // What showCircuitDevice keeps once the snapshot is applied: the device, and the results the
    // circuit computes again; drift runs come back only from a new analysis.
    return set.isSimResult() || (!isDriftRun(set) && showsDevice(set));
}

void ToolsTabState::showCircuitDevice() {
    const RFFilePtr device = model_.dutBlock ? model_.dutBlock->s2pFile : nullptr;
    const bool hasDevice = device && !device->s2pData.empty();
    RFFilePtr shown;
    for (const RFFilePtr& f : chart_->files())
        if (hasDevice && !f->isSimResult() && showsDevice(*f)) {
            shown = f;
            break;
        }
    if (hasDevice && !shown) {
        shown = makeRFFile(device->name, device->s2pData);
        shown->s2pHeader = device->s2pHeader;
        shown->isVisible = true;
        if (chart_->files().empty()) {
            // The first set fits the view to its data. A view an empty chart holds was given to it
            // (a configuration's stored view, set just before its circuit): it outlasts the set.
            const ViewRange given = chart_->freqView();
            chart_->addFile(shown);
            if (given != ViewRange{}) chart_->setFreqRangeGhz(given.start, given.end);
        } else {
            chart_->placeBeforeSimResult(shown);
        }
    }
    std::vector<int> stale;
    for (std::size_t i = 0; i < chart_->files().size(); ++i)
        if (chart_->files()[i] != shown && !chart_->files()[i]->isSimResult())
            stale.push_back(static_cast<int>(i));
    if (!stale.empty()) chart_->removeFilesAt(std::move(stale));
}

nlohmann::ordered_json ToolsTabState::getSimulatorSnapshot() const {
    return simulatorSnapshotLater()();
}

std::function<nlohmann::ordered_json()> ToolsTabState::simulatorSnapshotLater() const {
    // The circuit's blocks share their data sets with the tab's; a device's points are never changed
    // in place, only replaced, so the worker reads them as they were at the copy.
    SimCircuit circuit = model_;
    circuit.onSimulated = {};
    std::optional<CircuitMarkers> markers;
    if (chart_) markers = tuningMarkers();
    return [circuit = std::move(circuit), markers = std::move(markers)] {
        return simulatorSnapshot(circuit, markers ? &*markers : nullptr);
    };
}

void ToolsTabState::applySimulatorSnapshot(SimulatorSnapshot snapshot) {
    SimulatorModel next = model_;
    std::optional<CircuitMarkers> markers;
    ::korvex::applySimulatorSnapshot(next, std::move(snapshot), &markers);
    model_ = std::move(next);
    renewCollidingIds(model_);
    // The device's trace comes from the snapshot, which holds its data, whatever way the device came
    // in: a device handed over from the Plot, say, has no file that a configuration lists.
    showCircuitDevice();
    // A matcher run after a load finds each tuning band as it was saved.
    if (markers && chart_)
        chart_->restoreMarkersFromCkt(markers->markers, markers->markerBWs, markers->markerOutPorts);
    updateBlinkForDevice();
    afterEdit();
    QTimer::singleShot(kFrameMs, this, [this] {
        model_._runSimulation();
        afterEdit();
    });
}

// ---------------------------------------------------------------- set-up, drift, Z2P_E

void ToolsTabState::applySetup(const std::optional<std::string>& note) {
    model_._runSimulation();
    chart_->setFreqRangeFromSetup(model_.startFreq, model_.endFreq);
    afterEdit();
    if (note) say(withEndValues(QString::fromStdString(*note)), StepOutcome::partial);
}

std::optional<QString> ToolsTabState::driftRefusal() {
    const auto refusal = model_._checkDriftCompatibility();
    if (!refusal) return std::nullopt;
    const QString text = QString::fromStdString(*refusal);
    say(text, StepOutcome::refused, 2000);
    return text;
}

void ToolsTabState::runDriftAnalysis() {
    // The runs are swept on a worker from a copy of the circuit, so that the window keeps answering
    // (a hundred sweeps around a long device take a good part of a second); the tab's circuit is
    // never changed by them. A new analysis drops the outcome of one still running: its owner goes,
    // and the hand-over with it.
    delete findChild<QObject*>(kDriftRun, Qt::FindDirectChildrenOnly);
    auto* run = new QObject(this);
    run->setObjectName(kDriftRun);
    SimCircuit circuit = model_;
    circuit.onSimulated = {};
    // The runs sweep the circuit's grid with its data sets: they fill what its result fills.
    const QString filled = QString::fromStdString(circuit._endValueNote());
    runInBackground(
        run, catching([circuit = std::move(circuit), generator = makeDriftGenerator()] {
            return circuit._runMonteCarloAnalysis(generator);
        }),
        inCurrentStep(chart_->messageBar(), [this, run, filled](Caught<std::vector<DriftRun>> outcome) {
            run->deleteLater();
            if (!outcome.error.isEmpty()) {
                say("Drift analysis failed: " + outcome.error, StepOutcome::refused);
                return;
            }
            chart_->setMonteCarloMeta(static_cast<int>(outcome.value.size()));
            chart_->removeFilesByPrefix();
            for (DriftRun& r : outcome.value) chart_->addOrReplaceNamedData(r.name, std::move(r.points));
            // The circuit is as it was: only the chart changed, and it rebuilds itself. Pushing
            // the tab's chart settings again would rebuild and repaint the chart a second time.
            // Runs swept in part on the device's end values are no complete study: the
            // notice says so rather than open with the done phrase.
            const auto runs = static_cast<qulonglong>(outcome.value.size());
            if (filled.isEmpty())
                say(QString("Monte-Carlo %1 runs completed.").arg(runs));
            else
                say(QString("Monte-Carlo %1 runs swept, in part on values no one measured: %2.")
                        .arg(runs)
                        .arg(filled),
                    StepOutcome::partial);
        }));
}

bool ToolsTabState::applyZ2pe(double freqMHz, Complex zs, Complex zl, const std::string& editingId) {
    // Read as every file's MHz is read, so that the device's frequency is the one its header names.
    const double f = frequencyInGhz(freqMHz, 1e6);
    // The frequency is judged as typed first, so that a refusal names the dialog's own field.
    std::optional<std::string> refusal = valueRefusal([&] { checkZ2peFrequency(freqMHz, "Z2P_E"); });
    if (refusal) {
        say(QString::fromStdString(*refusal), StepOutcome::refused);
        return false;
    }
    RFFilePtr file = makeZ2peDataSet({f}, freqMHz, zs, zl);
    if (editingId.empty()) refusal = model_.deviceRefusal("", 2, file->name);
    // The device's frequency becomes the tune frequency and the middle of the sweep.
    SimCircuit probe = model_;
    probe.tuneFreq = f;
    probe.startFreq = std::max(0.0, f - kZ2peHalfSpanGHz);
    probe.endFreq = f + kZ2peHalfSpanGHz;
    if (!refusal)
        refusal = valueRefusal([&] {
            checkDataSet(file, "the Z2P_E device");
            checkSubstrateValues(probe);
            checkSweepRange(probe.startFreq, probe.endFreq);
        });
    if (refusal) {
        say(QString::fromStdString(*refusal), StepOutcome::refused);
        return false;
    }
    model_.tuneFreq = probe.tuneFreq;
    model_.startFreq = probe.startFreq;
    model_.endFreq = probe.endFreq;
    model_._updateIdealTLineDesignFreqs(f);
    model_._recalcMicrostripDimensions();
    if (!editingId.empty()) {
        if (CircuitBlock* b = model_._getBlockById(editingId)) b->s2pFile = file;
        model_._runSimulation();
    } else {
        model_._addS2pBlockFromRfFile(file);
    }
    chart_->setFreqRangeFromSetup(model_.startFreq, model_.endFreq);
    chart_->addOrReplaceNamedData("Z2P_E", file->s2pData);
    std::vector<double> markers = chart_->markers();
    std::map<int, double> bws = chart_->markerBWs();
    std::map<int, int> ports = chart_->markerOutPorts();
    if (markers.empty())
        markers = {f};
    else
        markers.front() = f;
    bws.try_emplace(0, 0.02);
    ports.try_emplace(0, 2);
    chart_->restoreMarkersFromCkt(markers, bws, ports);
    afterEdit();
    return true;
}

}  // namespace korvex

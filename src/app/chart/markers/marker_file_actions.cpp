#include "chart/markers/marker_file_actions.h"

#include <QDebug>
#include <QPointer>

#include "chart/marker_box.h"
#include "chart/marker_files.h"
#include "chart/markers/multi_marker_dialog.h"
#include "chart/markers_file_read.h"
#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"
#include "rf/number_text.h"
#include "sim/circuit_values.h"

namespace korvex {

void _saveMarkersToJson(RFGraphScreenState* state) {
    QPointer<RFGraphScreenState> guard(state);
    if (!guard) return;
    if (guard->markers().empty()) {
        guard->showOutcome(StepOutcome::refused, "No markers to save.");
        return;
    }
    try {
        const std::string text = markersJsonText(guard->markers());
        const QString path =
            FileDialogs::saveFile(guard->dialogParent(), "Save Markers", "Markers.json", "All files (*)");
        if (!guard || path.isEmpty()) return;
        writeWholeFileOrThrow(path, text);
        guard->showOutcome(StepOutcome::done, "Saved to " + path);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Save Markers Error: " << e.what();
        if (guard) guard->showOutcome(StepOutcome::refused, QString("Error saving markers: ") + e.what());
    }
}

void _openMarkersFromJson(RFGraphScreenState* state) {
    QPointer<RFGraphScreenState> guard(state);
    if (!guard) return;
    try {
        const QString path = FileDialogs::openFile(guard->dialogParent(), "Open Markers", {"JSON (*.json)"});
        if (!guard || path.isEmpty()) return;
        _loadMarkersFile(guard, path);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Open Markers Error: " << e.what();
        if (guard) guard->showOutcome(StepOutcome::refused, QString("Error opening markers: ") + e.what());
    }
}

void _loadMarkersFile(RFGraphScreenState* state, const QString& path) {
    // Read and checked away from the interface thread: a hostile file must not hold the window.
    runInBackground(
        state, catching([path] { return readMarkersFile(path.toStdString()); }),
        inCurrentStep(state->messageBar(), [state](Caught<std::optional<std::vector<double>>> read) {
            if (!read.error.isEmpty()) {
                qDebug().noquote() << "Open Markers Error: " << read.error;
                state->showOutcome(StepOutcome::refused, "Error opening markers: " + read.error);
                return;
            }
            // JSON, but no markers file: nothing to load and nothing to say.
            if (!read.value) return;
            // As the band presets: a file of which no marker stands on the data changes
            // nothing, and those beyond the data are named with the count loaded.
            if (state->refusesMarkersBeyondData(*read.value)) return;
            const std::vector<double> kept = state->markersWithinData(*read.value);
            // Data may reach past what a marker may be: what would be placed is bounded
            // as the markers field bounds it, so that a configuration saved with these
            // markers opens again.
            if (const auto refusal = valueRefusal([&] {
                    for (double ghz : kept) checkMarkerFrequencyMhz(ghz * 1000.0, "'markers'");
                })) {
                qDebug().noquote() << "Open Markers Error: " << QString::fromStdString(*refusal);
                state->showOutcome(StepOutcome::refused,
                                   "Error opening markers: " + QString::fromStdString(*refusal));
                return;
            }
            state->loadMarkerList(kept);
            const QString loaded = QString("Loaded %1 markers").arg(kept.size());
            if (const QString beyond = state->markersBeyondDataText(*read.value); beyond.isEmpty())
                state->showOutcome(StepOutcome::done, loaded);
            else
                state->showOutcome(StepOutcome::partial, loaded + "; " + beyond + ".");
        }));
}

namespace {

// Why Mkr2CSV of the chart as it is now writes nothing; empty when it writes.
QString markerCsvRefusal(const RFGraphScreenState& state) {
    if (state.markers().empty() || state.files().empty()) return "No markers or files to save.";
    if (selectedParamIndices(state.paramVisible(), state.loadedFilePortCount()).empty())
        return "No S-parameter traces selected.";
    return {};
}

// Writes the marker table's rows as the chart has them now, in the table's order, to `path` and
// says how it went; the save ends when `hold` goes.
void writeMarkerValuesCsv(const QPointer<RFGraphScreenState>& guard, const QString& path,
                          const SavesUnderWay::Hold& hold) {
    try {
        if (const QString refusal = markerCsvRefusal(*guard); !refusal.isEmpty()) {
            hold.failed();
            guard->showOutcome(StepOutcome::refused, refusal);
            return;
        }
        // Their values are read and written on a worker: at thousands of sets and hundreds of markers
        // they hold the window for seconds. The sets and the de-embedded points they show are kept
        // for the worker.
        struct Job {
            std::vector<RFFilePtr> sets;
            MarkerBoxReadouts table;
            double stepGhz;
        };
        std::vector<RFFilePtr> sets = guard->files();
        MarkerBoxInput in = guard->markerReadoutsInput(
            selectedParamIndices(guard->paramVisible(), guard->loadedFilePortCount()));
        in.files = &sets;
        in.shownOf = guard->heldShownDataSource();
        MarkerBoxReadouts table(std::move(in));
        auto job =
            std::make_shared<const Job>(Job{std::move(sets), std::move(table), guard->readoutFreqStepGhz()});
        runInBackground(guard.data(), catching([job, path] {
                            writeWholeFileOrThrow(path, markerValuesCsvText(job->table, job->stepGhz));
                            return true;
                        }),
                        inCurrentStep(guard->messageBar(), [guard, path, hold](Caught<bool> written) {
                            if (!written.error.isEmpty()) {
                                hold.failed();
                                qDebug().noquote() << "CSV Save Error: " << written.error;
                                if (guard)
                                    guard->showOutcome(StepOutcome::refused,
                                                       "Error saving CSV: " + written.error);
                                return;
                            }
                            if (guard) guard->showOutcome(StepOutcome::done, "Saved to " + path);
                        }));
    } catch (const std::exception& e) {
        hold.failed();
        qDebug().noquote() << "CSV Save Error: " << e.what();
        guard->showOutcome(StepOutcome::refused, QString("Error saving CSV: ") + e.what());
    }
}

}  // namespace

void _saveMarkersToCsv(RFGraphScreenState* state) {
    QPointer<RFGraphScreenState> guard(state);
    if (!guard) return;
    if (const QString refusal = markerCsvRefusal(*guard); !refusal.isEmpty()) {
        guard->showOutcome(StepOutcome::refused, refusal);
        return;
    }
    const QString path = FileDialogs::saveFile(guard->dialogParent(), "Save Markers to CSV",
                                               "Markers_Data.csv", "All files (*)");
    if (!guard || path.isEmpty()) return;
    if (MessageBar* bar = guard->messageBar())
        bar->showUnderWay(QString::fromUtf8("Saving marker values to %1\u2026").arg(path), 600000);
    // Held from here until the closing message, so that the window does not close under the save.
    SavesUnderWay::Hold hold = SavesUnderWay::holdFor(guard);
    // A set still being read (Open CSV, the explorer's open) is written with the others once it is
    // in, as a configuration's save waits for it; the rows are taken then, in one step with the
    // click.
    guard->whenLoaded(inCurrentStep(guard->messageBar(), [guard, path, hold] {
        if (guard) writeMarkerValuesCsv(guard, path, hold);
    }));
}

void runMarkerFunction(RFGraphScreenState* state, const QString& what) {
    if (what == "multi")
        _showMultiMarkerDialog(state);
    else if (what == "open")
        _openMarkersFromJson(state);
    else if (what == "save")
        _saveMarkersToJson(state);
    else if (what == "csv")
        _saveMarkersToCsv(state);
}

}  // namespace korvex

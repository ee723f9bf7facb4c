#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tab_state.h"
#include "rf/rf_file.h"
#include "rf/step_outcome.h"
#include "sim/circuit_file.h"
#include "sim/simulator_model.h"

#include <nlohmann/json.hpp>

class QTimer;
class QWidget;

namespace korvex {

class RFGraphScreenState;

// The Simulator tab's state: it owns the circuit model and the tab's own chart screen state (tools
// mode), runs the tab's timers and hands every simulation result to the chart through the chart's
// operations. The view (ToolsTab) opens the dialogs and calls the operations here.
class ToolsTabState : public TabState {
    Q_OBJECT
  public:
    explicit ToolsTabState(QObject* parent = nullptr);
    ~ToolsTabState() override;

    RFGraphScreenState* chartState() const { return chart_; }
    SimulatorModel& model() { return model_; }
    const SimulatorModel& model() const { return model_; }
    // The component library real parts come from (none until one is installed).
    void setLibrary(const ComponentLookup* library) { model_.library = library; }

    // The widgets the chart screen shows around its chart; set by the view before it builds the screen.
    struct Chrome {
        QPointer<QWidget> header;
        QPointer<QWidget> topButtons;
        std::vector<QPointer<QWidget>> extraTopRowWidgets;
        QPointer<QWidget> actionButtons;
    };
    void setChrome(const Chrome& chrome);

    // ---- loads from the other tabs (the main window calls these)
    // The message names the file, then what the reader warned of (its readWarnings) and
    // `entriesNote` (an archive's entries not taken); `from`
    // names where the file came from ("Loaded from <from>: <name>"; "Loaded: <name>" when empty).
    // A file without a record is refused, the circuit and its history left as they were.
    void loadSnpFileFromPlot(RFFilePtr file, bool keepFnMode = false, const QString& entriesNote = {},
                             const QString& from = QStringLiteral("Plot"));
    void loadCircuitFromUtils(std::vector<CircuitBlock> blocks,
                              SimulatorInsertionMode mode = SimulatorInsertionMode::replace,
                              std::optional<std::map<std::string, double>> substrateData = std::nullopt);
    // The examples take the device the window read from the installed example file; a record
    // without data is reported and changes nothing.
    void loadExampleLBAntennaS1P(RFFilePtr file);
    void loadExample2PortMatching(RFFilePtr file);
    void loadExampleWiFiBPF(RFFilePtr file);
    void loadExample2PortMatchingZ2PE();
    // The ideal auto-matching that the examples start; empty until the matching arrives.
    std::function<void()> runIdealMatch;

    // ---- the strip
    std::vector<CircuitBlock> displayBlocks() const { return model_._getDisplayBlocks(); }
    void tapTile(int position, double y);
    TileDialog doubleTapTile(int position, double y);
    void clearSelectionFromStrip();
    void changePort(int port);
    bool portBlinking() const { return portBlinking_; }
    bool portBlinkOn() const { return portBlinkOn_; }

    // ---- the palette
    void paletteClick(BlockType kind);
    void addBlock(BlockType kind);
    void removeSelectedBlock();
    void clearAllBlocks();
    void toggleFnMode();
    void toggleLineUnit();
    // Opens or closes the auto-match menu; the chart's marker-table buttons hide while it is open.
    void setMatchMenuExpanded(bool expanded);
    // The Ideal/Real switch: the whole circuit in FN mode, else the selected block (a request
    // without a convertible selection is refused with its message).
    void chooseIdealReal(bool real);
    // The part chosen in the part selector for the selected element.
    void choosePart(const std::string& blockId, bool second, const ComponentDef& part);
    void undo();
    void redo();
    // The value and line dialogs' "Apply": false when nothing changed; the refusal goes to `refusal`
    // when given (the dialog shows it), else to the message bar.
    bool applyValueEdit(const QString& text, QString* refusal = nullptr);
    bool applyLineEdit(const std::string& id, const QStringList& texts, bool tJunction,
                       QString* refusal = nullptr);

    // ---- tune stepping
    void _tryTuneStep(bool up);
    void _tryStartContinuousTuneStep(bool up);
    void _stopContinuousStep();
    bool isStepping() const { return stepTimer_ != nullptr; }

    // ---- a file picked for the S-parameter block `id` by its path, read away from the interface
    // thread; the block takes the data when they are read, and a file that cannot be read is named
    // with the cause.
    void pickPathForBlock(const std::string& id, const QString& path);

    // ---- results
    void runSimulation();
    // The data set "Send to Plot" hands over, or nullptr when nothing was simulated.
    RFFilePtr resultForPlot(const QString& name) const;
    void sendToPlot(const QString& name, bool replaceAll);
    // Hands a result to the Plot tab; set by the view from the main window's callback.
    std::function<void(RFFilePtr, bool)> onSendSimToPlot;

    // ---- circuit files and the simulator snapshot
    // The circuit file text of the whole state; empty with `error` set when it cannot be written.
    QByteArray circuitFileBytes(QString* error) const;
    // Writes the circuit file to `path` (atomically: a failed write leaves any old file intact), made
    // and written on a worker; the outcome is said, and `circuitSaved` follows.
    void saveCircuitTo(const QString& path);
    // Replaces the tab's state by that of the circuit file at `path`, or changes nothing and says why
    // ("Failed to load: <name>: ..."); read and decoded on a worker so that the window keeps
    // painting; the result is installed on the interface thread and `circuitFileDone` follows.
    // Ignored while another file is being read.
    void openCircuitFile(const QString& path);
    bool isOpeningCircuit() const { return opening_; }
    // The snapshot holds the chart's tuning markers with their bandwidths and ports, as a circuit
    // file does.
    nlohmann::ordered_json getSimulatorSnapshot() const;
    // The same made later, on a worker, from a copy of the circuit and the markers as they are now:
    // with a long device the snapshot is megabytes of values.
    std::function<nlohmann::ordered_json()> simulatorSnapshotLater() const;
    // Throws korvex::Error before anything changes when a value does not fit the tab. The snapshot's
    // tuning markers, when it holds them, replace the chart's; one without keeps the chart's.
    void applySimulatorSnapshot(SimulatorSnapshot snapshot);
    // Whether applying the snapshot taken now shows `set` on the chart again: the circuit's device
    // and the computed results do; a device the circuit no longer holds, or a drift run, does not.
    bool snapshotGivesBack(const RFFile& set) const;

    // ---- set-up, drift and the Z2P_E device
    // After the set-up dialog's Apply stored its values: lines brought up to date, sweep re-run and
    // the chart's frequency view set. `note`, when there is one, is said after the sweep (an
    // exchanged start and end).
    void applySetup(const std::optional<std::string>& note = std::nullopt);
    // The Drift button: the refusal shown, or nothing when the dialog may open.
    std::optional<QString> driftRefusal();
    void runDriftAnalysis();
    // A Z2P_E device at `freqMHz` with source and load impedances; `editingId` names the block
    // whose data set is replaced, empty for a new device. False, with the refusal shown, when
    // nothing changed.
    bool applyZ2pe(double freqMHz, Complex zs, Complex zl, const std::string& editingId);
    // A step's outcome on the window's message line (MessageBar::showOutcome).
    void showOutcome(StepOutcome outcome, const QString& text) { say(text, outcome); }

  signals:
    // A transient message for the window's message bar.
    void message(const QString& text, const QColor& background, int durationMs);
    // A circuit file given to openCircuitFile was installed (true) or refused (false).
    void circuitFileDone(bool opened);
    // A save begun by saveCircuitTo wrote its file (true) or failed and said why (false).
    void circuitSaved(bool saved);

  private:
    // The chart's markers with their bandwidths and output ports, as both files keep them.
    CircuitMarkers tuningMarkers() const;
    void applyPickedFile(const std::string& id, const RFFilePtr& file, const QString& entriesNote);
    // "Loaded..." with what was left out and how the values were referred, as a warning when either is said.
    void sayLoaded(const QString& text, const QString& entriesNote, const QString& renormalized);
    void pushChartConfig();
    void scheduleChartConfig();
    void afterEdit();
    void simulateAfter(int ms, std::function<void()> then = {});
    void startPortBlinking();
    void stopPortBlinking();
    void updateBlinkForDevice();
    void onMarkersChanged(const std::vector<double>& ghz);
    void onMarkerSelectionDone();
    void _onFileLoaded();
    void loadExample(RFFilePtr file, const std::function<void()>& settings, std::vector<double> markers,
                     std::map<int, double> bws, std::map<int, int> ports, std::vector<double> targetBWs);
    void say(const QString& text, const QColor& background = QColor(0xFF323232), int ms = 2000);
    // A step's outcome in its colour and for its time (MessageBar::showOutcome); `ms` 0 takes the
    // outcome's own time.
    void say(const QString& text, StepOutcome outcome, int ms = 0);
    // The last sweep's end-value note (SimulationOutput::endValueNote) after `text`, when it has not
    // been said yet; `text` alone otherwise. A message that carries it is a warning.
    QString withEndValues(const QString& text);
    // Says the last sweep's end-value note unless it has been said: a sweep that fills points the
    // previous one did not (a new device, grid or part) is told once, not at every tuning step.
    void sayEndValues();
    // `text` through withEndValues, as a warning when the note was added.
    void sayAfterSweep(const QString& text);
    bool refuseCircuit(const QString& cause);
    // After an edit of the model: shows its refusal (when it has a text), or brings the views up to
    // date when it was taken.
    bool tookEdit(const std::optional<std::string>& refusal, QString* shownBy = nullptr);
    void installCircuit(LoadedCircuit loaded);
    // The chart shows the circuit's device, before the results, and no other set: drift runs were
    // swept around the circuit being installed over, and come back only from a new analysis.
    void showCircuitDevice();
    // Whether `set` is the chart's trace of the circuit's device: its name and its points.
    bool showsDevice(const RFFile& set) const;

    SimulatorModel model_;
    RFGraphScreenState* chart_;
    Chrome chrome_;
    bool configPending_ = false;
    QTimer* stepTimer_ = nullptr;
    int stepTicks_ = 0;
    QTimer* portBlinkTimer_ = nullptr;
    bool portBlinking_ = false;
    bool portBlinkOn_ = false;
    QTimer* tuneTimer_ = nullptr;
    std::optional<double> pendingTuneFreq_;
    bool opening_ = false;
    QString endValueNote_;
    QString saidEndValueNote_;
};

}  // namespace korvex

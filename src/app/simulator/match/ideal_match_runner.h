#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace korvex {

class RFGraphScreenState;
class SimulatorModel;
class ToolsTabState;
struct TuneMarkers;

// The tune markers of the simulator's chart, as the match commands read them.
TuneMarkers tuneMarkersOf(const RFGraphScreenState& chart);

// The Simulator's ideal auto-match command. The search works on a copy of the circuit in a worker
// so the window keeps painting; the circuit changes only when the worker's result comes back, in
// one step with its own undo snapshot, so a cancelled run leaves it as it was.
class IdealMatchRunner : public QObject {
    Q_OBJECT
  public:
    IdealMatchRunner(ToolsTabState* state, QWidget* window);
    ~IdealMatchRunner() override;

    // Starts a run; refusals show their message and change nothing. A call while a run is going
    // returns at once.
    void run();
    // Ends the run at once; the worker's late result is dropped.
    void cancel();
    bool running() const;

    // Whether the tab is on screen; a hidden tab neither starts a run nor shows its dialog.
    std::function<bool()> isShown = [] { return true; };

    // The progress dialog while a run is going (for tests and screenshots).
    QDialog* progressDialog() const { return dialog_; }

  signals:
    // Every run that got past the refusals ends with this, whatever its outcome.
    void finished();

  private:
    struct Shared {
        std::mutex mutex;
        std::string text;
        double value = 0.0;
        std::atomic<bool> cancel{false};
    };
    void openDialog();
    void refreshDialog();
    void cleanUp();
    // The red hint that an MLIN match hit the longest line the ranges allow.
    void warnAtRangeMax();

    ToolsTabState* state_;
    QPointer<QWidget> window_;
    std::shared_ptr<Shared> shared_;
    QPointer<QDialog> dialog_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer* poll_ = nullptr;
    int generation_ = 0;
    // The model as it was before a run that reset the circuit in place, for "Cancel" to put back.
    std::unique_ptr<SimulatorModel> beforeReset_;
};

}  // namespace korvex

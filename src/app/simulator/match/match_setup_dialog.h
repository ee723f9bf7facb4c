#pragma once

#include <QDialog>

#include "sim/match_setup.h"

class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace korvex {

// The match set-up dialog: four pages over one working copy of the matching options. Every change
// redraws all pages so they agree; "Apply All" writes the copy into the model, "Cancel" drops it.
class MatchSetupDialog : public QDialog {
    Q_OBJECT
  public:
    MatchSetupDialog(SimulatorModel& model, MatchSetupWorking working, QWidget* parent = nullptr);

    MatchSetupWorking& working() { return w_; }
    QTabWidget* tabs() const { return tabs_; }
    // Writes the copy and closes; false with a red message while a target is not a number.
    bool applyAll();
    QString errorText() const;
    // Redraws every page from the working copy.
    void rebuild();

  private:
    // Once a refusal is shown, every edit checks the targets again, so that a corrected value
    // clears the red line at once rather than at the next Apply.
    void recheckShownError();
    QWidget* portTargetPage();
    QWidget* tuneModePage();
    QWidget* circuitCfgPage();
    QWidget* topologyPage();
    // The "Manual" / "Automatic" radios; on Automatic also the panel, and true.
    bool manualOrAutomatic(QVBoxLayout* l, const QString& prefix, bool& flag, const QString& autoText);
    QWidget* card(const QString& label, bool selected, QWidget* diagram, std::function<void()> onClick);

    SimulatorModel& model_;
    MatchSetupWorking w_;
    QTabWidget* tabs_;
    QLabel* error_;
    int innerCfgTab_ = 0, innerTopoTab_ = 0;
};

}  // namespace korvex

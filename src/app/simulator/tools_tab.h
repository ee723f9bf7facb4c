#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "rf/rf_file.h"
#include "simulator/tools_tab_state.h"

class QDialog;

namespace korvex {

class CircuitEditor;
class IdealMatchRunner;
class MatchActionButtons;
class RealMatchRunner;
class RFGraphScreen;

// The Simulator tab: a chart screen in tools mode with the circuit editor as its header, the
// circuit file buttons in its top row and the "send to Plot" icon at the right of that row.
class ToolsTab : public QWidget {
    Q_OBJECT
  public:
    ToolsTab(ToolsTabState* state, std::function<void(RFFilePtr, bool)> onSendSimToPlot,
             QWidget* parent = nullptr);

    std::function<void(RFFilePtr, bool)> onSendSimToPlot;

    // Buttons whose screens come with other parts of the tab; empty until those arrive.
    std::function<void()> onOpenCircuit, onSaveCircuit, onLibrarySelector, onZ2peDialog;
    // Runs a modal dialog and returns its result (tests answer in place of a user).
    std::function<int(QDialog&)> execDialog;

    CircuitEditor* editor() const { return editor_; }
    IdealMatchRunner* matchRunner() const { return matchRunner_; }
    RealMatchRunner* realMatchRunner() const { return realRunner_; }
    void showTuningRangeDialog();
    void showMatchSetupDialog();
    RFGraphScreen* screen() const { return screen_; }

    // The tile gestures' dialogs, also reached from the tests.
    void openTileDialog(TileDialog dialog);
    void showTransferToPlotDialog();

    void saveCircuit();
    void openCircuit();
    void showLibrarySelector();
    void showSetupDialog();
    void showDriftDialog();
    // Edits `editing` when it is a Z2P_E block, else builds a new device.
    void showZ2peDialog(const CircuitBlock* editing);

  private:
    void showPortSelect();
    void pickFileForSelection();

    ToolsTabState* state_;
    CircuitEditor* editor_;
    IdealMatchRunner* matchRunner_ = nullptr;
    RealMatchRunner* realRunner_ = nullptr;
    MatchActionButtons* matchButtons_ = nullptr;
    RFGraphScreen* screen_;
};

}  // namespace korvex

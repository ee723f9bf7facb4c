#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

#include "common/tab_state.h"
#include "rf/rf_file.h"

namespace korvex {

class RFGraphScreenState;

// The Simulator tab's state as the main window and the hand-offs use it: it owns the second chart
// screen, in tools mode; the circuit editor comes with its own screens.
class ToolsTabState : public TabState {
    Q_OBJECT
  public:
    explicit ToolsTabState(QObject* parent = nullptr);

    RFGraphScreenState* chartState() const { return chart_; }

    // Shows the given record (not a copy) as the device on the simulator's chart.
    void loadSnpFileFromPlot(RFFilePtr file, bool keepFnMode = false);

  private:
    RFGraphScreenState* chart_;
};

class ToolsTab : public QWidget {
    Q_OBJECT
  public:
    ToolsTab(ToolsTabState* state, std::function<void(RFFilePtr, bool)> onSendSimToPlot,
             QWidget* parent = nullptr);

    std::function<void(RFFilePtr, bool)> onSendSimToPlot;

  private:
    ToolsTabState* state_;
};

}  // namespace korvex

#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <vector>

#include "common/tab_state.h"
#include "rf/rf_file.h"

namespace korvex {

// The converter's state as the main window and the hand-offs use it; the converter's tools come
// with their own screens.
class ConverterTabState : public TabState {
    Q_OBJECT
  public:
    using TabState::TabState;

    // True while the grid of tools is shown, false while one tool is open.
    bool toolHome = true;
    // Files handed over by the Plot tab, in the order received.
    std::vector<RFFilePtr> inputs;

    void _onBackToToolHome();
    void receiveFilesFromPlot(const std::vector<RFFilePtr>& files);
    void runDuplexerSummaryExample();
    // Closes the open tool and returns to the grid of tools.
    bool stepBack() override;
};

class ConverterTab : public QWidget {
    Q_OBJECT
  public:
    ConverterTab(ConverterTabState* state, std::function<void(std::vector<RFFilePtr>)> onSendToPlot,
                 QWidget* parent = nullptr);

    std::function<void(std::vector<RFFilePtr>)> onSendToPlot;

  private:
    ConverterTabState* state_;
};

}  // namespace korvex

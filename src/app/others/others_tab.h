#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

#include "common/tab_state.h"
#include "rf/rf_file.h"

namespace korvex {

// The Others tab's state: which of its screens is shown.
class OthersTabState : public TabState {
    Q_OBJECT
  public:
    using TabState::TabState;

    bool examplesVisible = false;
    bool videoClipsVisible = false;

    void showVideoClips();
    void goBack();
    // Leaves the examples or the video clips for the tab's own page.
    bool stepBack() override;
};

// The example runners the Others tab hands to its examples screen.
struct OthersTabCallbacks {
    std::function<void(RFFilePtr)> onPlot;
    std::function<void(RFFilePtr)> onSimIdeal;
    std::function<void()> onSimZ2pe;
    std::function<void(RFFilePtr)> onSimWifiBpf;
    std::function<void(RFFilePtr)> onSimS1pLb;
    std::function<void()> onDuplexerSummary;
};

class OthersTab : public QWidget {
    Q_OBJECT
  public:
    OthersTab(OthersTabState* state, OthersTabCallbacks callbacks, QWidget* parent = nullptr);

    OthersTabCallbacks callbacks;

  private:
    OthersTabState* state_;
};

}  // namespace korvex

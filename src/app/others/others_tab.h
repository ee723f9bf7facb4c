#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/tab_state.h"
#include "common/title_bar.h"
#include "others/video_clips_screen.h"
#include "rf/rf_file.h"

class QStackedWidget;

namespace korvex {

class SettingsStore;
class VideoClipsClient;

// The Others tab's state: which of its screens is shown inside the tab.
class OthersTabState : public TabState {
    Q_OBJECT
  public:
    using TabState::TabState;

    bool examplesVisible = false;
    bool videoClipsVisible = false;

    // The Home tab's video-clips tile: the clip list replaces whatever the tab shows.
    void showVideoClips();
    void showExamples();
    // Back to the hub from the examples or the clip list; nothing when the hub is shown.
    void goBack();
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

// The sixth tab: a hub of four cards, or the examples screen, or the clip list in its place.
class OthersTab : public QWidget {
    Q_OBJECT
  public:
    OthersTab(OthersTabState* state, OthersTabCallbacks callbacks, QWidget* parent = nullptr);
    ~OthersTab() override;

    OthersTabCallbacks callbacks;

    // Pieces of the window that live outside this tab: the demo title slide behind the hub's icon,
    // and the application drawer behind "Menu" of the hub and of the clip list.
    void setTitleBarActions(TitleBarActions actions);
    TitleBar* titleBar() const { return hubBar_; }
    // Builds the examples screen, given the runners and the close callback. Without it the tab
    // shows an empty examples page with its "Back" button.
    std::function<QWidget*(const OthersTabCallbacks&, std::function<void()> onClose)> examplesScreenFactory;

    // The settings the clip list reads and writes; the user's store unless replaced (tests).
    void setSettingsStore(std::shared_ptr<SettingsStore> store);
    VideoClipsScreen* videoClipsScreen() const { return clips_; }

  private:
    void refresh();
    QWidget* buildHub();
    QWidget* buildExamplesPlaceholder();

    OthersTabState* state_;
    std::shared_ptr<SettingsStore> settings_;
    VideoClipsClient* client_;
    QStackedWidget* stack_;
    QWidget* hub_;
    TitleBar* hubBar_ = nullptr;
    TitleBarActions titleBarActions_;
    QPointer<QWidget> examples_;
    QPointer<VideoClipsScreen> clips_;
};

}  // namespace korvex

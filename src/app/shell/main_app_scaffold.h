#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "rf/rf_file.h"
#include "shell/drop_router.h"
#include "shell/example_files.h"
#include "shell/hand_offs.h"
#include "shell/live_tab_targets.h"
#include "shell/tab_targets.h"

class QButtonGroup;
class QStackedWidget;

namespace korvex {

class ConverterTabState;
class DesktopSidePanel;
class ExampleScreen;
class HomeTab;
class MessageBar;
class OthersTabState;
struct OthersTabCallbacks;
class RFGraphScreenState;
class SavesUnderWay;
class TabState;
class ToolsTabState;
class UtilsTabState;

// The window's one page: the side panel, a draggable divider, and the main area with the six tabs
// above the bottom navigation bar. It owns the tab states for the whole run and hands them to
// whoever may call them; until the first frame has been drawn only the Home tab exists. Files
// dropped anywhere on it are routed by name (DropRouter); everything sent between tabs goes through
// its hand-offs (HandOffs).
class MainAppScaffold : public QWidget, private ShellHost {
    Q_OBJECT
  public:
    using enum ShellTab;
    static constexpr double kSidePanelMin = 220, kSidePanelMax = 650, kSidePanelStart = 390;

    // `assetRoot` is the folder that holds "assets" (beside the executable when empty).
    explicit MainAppScaffold(QWidget* parent = nullptr, const QString& assetRoot = {});
    ~MainAppScaffold() override;

    int currentTab() const override { return currentTab_; }
    double sidePanelWidth() const { return sidePanelWidth_; }
    bool firstFrameDone() const { return firstFrameDone_; }

    // The states behind the tabs; null until the first frame has been drawn.
    RFGraphScreenState* graphState() const { return graphState_; }
    ConverterTabState* converterState() const { return converterState_; }
    ToolsTabState* toolsState() const { return toolsState_; }
    UtilsTabState* utilsState() const { return utilsState_; }
    OthersTabState* othersState() const { return othersState_; }
    MessageBar* messageBar() const override { return messageBar_; }
    // The saves under way in the window: the window waits for them before it closes.
    SavesUnderWay* saves() const { return saves_; }
    DesktopSidePanel* sidePanel() const { return sidePanel_; }
    HomeTab* homeView() const { return home_; }
    QWidget* shownTab() const;

    HandOffs& handOffs() { return handOffs_; }
    DropRouter& dropRouter() { return dropRouter_; }

    // ---- hooks for operations the other tabs do not offer yet (see PendingTargetOps)
    PendingTargetOps& pendingTargetOps() { return targets_.pending; }
    // The examples screen for the Others tab, reading the same installed assets as the Home tab.
    ExampleScreen* makeExampleScreen(const OthersTabCallbacks& callbacks, std::function<void()> onClose);

    void selectTab(int index) override;
    // Moves the divider by dx, keeping the side panel within 220..650.
    void dragDivider(double dx);
    // The back request: true when the page may close (on the Home tab); otherwise it steps back
    // inside the current tab or returns to Home.
    bool handleBackRequest();
    // Makes the tab states and views now (normally after the first frame).
    void completeFirstFrame();
    void afterNextFrame(std::function<void()> fn) override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    // One row of the tab table: the page shown and the state that takes its back requests (none
    // for the Home tab).
    struct TabSlot {
        QWidget* view = nullptr;
        TabState* state = nullptr;
    };

    void registerTab(ShellTab tab, QWidget* view, TabState* state);
    void refresh();
    void showFailure(const QString& text) override;
    void showNotice(const QString& text) override;

    int currentTab_ = 0;
    double sidePanelWidth_ = kSidePanelStart;
    bool firstFrameDone_ = false;
    bool painted_ = false;

    AssetStore assets_;
    LiveTabTargets targets_;
    HandOffs handOffs_;
    DropRouter dropRouter_;
    std::vector<std::function<void()>> frameQueue_;
    bool frameFlushScheduled_ = false;

    RFGraphScreenState* graphState_ = nullptr;
    ConverterTabState* converterState_ = nullptr;
    ToolsTabState* toolsState_ = nullptr;
    UtilsTabState* utilsState_ = nullptr;
    OthersTabState* othersState_ = nullptr;

    DesktopSidePanel* sidePanel_ = nullptr;
    HomeTab* home_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* body_ = nullptr;
    std::array<TabSlot, kTabCount> tabs_{};
    QButtonGroup* navGroup_ = nullptr;
    MessageBar* messageBar_ = nullptr;
    SavesUnderWay* saves_ = nullptr;
};

}  // namespace korvex

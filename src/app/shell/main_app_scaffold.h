#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "rf/rf_file.h"

class QStackedWidget;
class QToolButton;
class QButtonGroup;

namespace korvex {

class ConverterTabState;
class DesktopSidePanel;
class MessageBar;
class OthersTabState;
class RFGraphScreen;
class RFGraphScreenState;
class TabState;
class ToolsTabState;
class UtilsTabState;

// The window's one page: the side panel, a draggable divider, and the main area with the six tabs
// above the bottom navigation bar. It owns the tab states for the whole run and hands them to
// whoever may call them; until the first frame has been drawn only the Home tab exists.
class MainAppScaffold : public QWidget {
    Q_OBJECT
  public:
    // The tabs in the order of the bottom navigation bar.
    enum Tab : int { homeTab, plotTab, converterTab, simulatorTab, utilsTab, othersTab, kTabCount };
    static constexpr double kSidePanelMin = 220, kSidePanelMax = 650, kSidePanelStart = 390;

    explicit MainAppScaffold(QWidget* parent = nullptr);

    int currentTab() const { return currentTab_; }
    double sidePanelWidth() const { return sidePanelWidth_; }
    bool firstFrameDone() const { return firstFrameDone_; }

    // The states behind the tabs; null until the first frame has been drawn.
    RFGraphScreenState* graphState() const { return graphState_; }
    ConverterTabState* converterState() const { return converterState_; }
    ToolsTabState* toolsState() const { return toolsState_; }
    UtilsTabState* utilsState() const { return utilsState_; }
    OthersTabState* othersState() const { return othersState_; }
    MessageBar* messageBar() const { return messageBar_; }
    DesktopSidePanel* sidePanel() const { return sidePanel_; }
    QWidget* shownTab() const;

    void selectTab(int index);
    // Moves the divider by dx, keeping the side panel within 220..650.
    void dragDivider(double dx);
    // The back request: true when the page may close (on the Home tab); otherwise it steps back
    // inside the current tab or returns to Home.
    bool handleBackRequest();
    // Makes the tab states and views now (normally after the first frame).
    void completeFirstFrame();

  signals:
    void currentTabChanged(int index);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    // One row of the tab table: the page shown and the state that takes its back requests (none
    // for the Home tab).
    struct TabSlot {
        QWidget* view = nullptr;
        TabState* state = nullptr;
    };

    void registerTab(Tab tab, QWidget* view, TabState* state);
    void refresh();
    void afterNextFrame(std::function<void()> fn);

    int currentTab_ = 0;
    double sidePanelWidth_ = kSidePanelStart;
    bool isDragOver_ = false;
    bool firstFrameDone_ = false;

    RFGraphScreenState* graphState_ = nullptr;
    ConverterTabState* converterState_ = nullptr;
    ToolsTabState* toolsState_ = nullptr;
    UtilsTabState* utilsState_ = nullptr;
    OthersTabState* othersState_ = nullptr;

    DesktopSidePanel* sidePanel_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* body_ = nullptr;
    std::array<TabSlot, kTabCount> tabs_{};
    QButtonGroup* navGroup_ = nullptr;
    MessageBar* messageBar_ = nullptr;
};

}  // namespace korvex

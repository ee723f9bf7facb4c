#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace korvex {

enum class ShellIcon;
class TitleBar;

// What the Home tab does; every field is set by the window.
struct HomeTabActions {
    std::function<void(int)> onSelectTab;
    // The six examples, in the order the window hands them over.
    std::function<void()> onB71DuplexerPlot;
    std::function<void()> on2PortMatching;
    std::function<void()> onAntennaMatching;
    std::function<void()> onZ2peMatching;
    std::function<void()> onBandPassMatching;
    std::function<void()> onDuplexerSummary;
    std::function<void()> onShowVideoClips;
    // The release notes page, opened over the given page.
    std::function<void(QWidget*)> onOpenNewRelease;
};

// The program's start page: four cards that open the main modules, two news tiles and the tiles
// that run the installed examples. It keeps no state; everything it does is one of its actions.
class HomeTab : public QWidget {
    Q_OBJECT
  public:
    explicit HomeTab(HomeTabActions actions, QWidget* parent = nullptr);

    HomeTabActions actions;
    TitleBar* titleBar() const { return titleBar_; }

  private:
    QWidget* _buildFeatureCard(const QColor& color, const QString& subtitle, ShellIcon icon, int tab,
                               const QString& title);
    QWidget* _buildUtilityTile(const QString& text, ShellIcon icon, const QColor& color,
                               std::function<void()> action);
    void _openNewRelease();

    TitleBar* titleBar_;
};

}  // namespace korvex

#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace korvex {

// The desktop side panel at the left of the window; its sections come with their own screens.
class DesktopSidePanel : public QWidget {
    Q_OBJECT
  public:
    explicit DesktopSidePanel(std::function<void(const QStringList&)> onOpenPaths, QWidget* parent = nullptr);

    void setCurrentTab(int index) { currentTab_ = index; }
    int currentTab() const { return currentTab_; }

    std::function<void(const QStringList&)> onOpenPaths;

  private:
    int currentTab_ = 0;
};

}  // namespace korvex

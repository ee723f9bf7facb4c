#pragma once

#include <QWidget>
#include <functional>

namespace korvex {

// The Home tab: the program's start page.
class HomeTab : public QWidget {
    Q_OBJECT
  public:
    explicit HomeTab(std::function<void(int)> onSelectTab, std::function<void()> onShowVideoClips,
                     QWidget* parent = nullptr);

    std::function<void(int)> onSelectTab;
    std::function<void()> onShowVideoClips;
};

}  // namespace korvex

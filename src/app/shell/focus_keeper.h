#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace korvex {

// Keeps the keyboard focus with the part of the window the user works in. When the widget that
// holds the focus is hidden (a calculator replacing its fields after a choice, the examples screen
// closing, a full-window screen closing), the toolkit hands the focus to the next widget of the tab
// chain, and from the last tab that chain wraps round to the side panel's instrument fields: typing
// meant for the tab would change the analyser's address. The focus goes instead to the nearest
// shown ancestor of the hidden widget, or to the tab now shown when that ancestor holds the tabs.
class FocusKeeper : public QObject {
  public:
    // `page`: the window's page, whose window is watched; `shownTab`: the tab page shown now.
    FocusKeeper(QWidget* page, std::function<QWidget*()> shownTab);

  private:
    void focusChanged(QWidget* old, QWidget* now);

    QWidget* page_;
    std::function<QWidget*()> shownTab_;
};

}  // namespace korvex

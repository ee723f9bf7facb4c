#pragma once

#include <QPointer>
#include <QWidget>

namespace korvex {

// A screen that covers the whole window above everything else and closes itself, also on the
// window's back request (the Back key or the mouse's back button) and on Escape. It takes the
// keyboard focus while shown and gives it back when closed; the Tab key stays among its own
// controls and no key reaches the window's others, which lie hidden beneath it. It follows the
// window's size and is deleted once closed.
class FullWindowScreen : public QWidget {
    Q_OBJECT
  public:
    // `anyWidgetInWindow` picks the window to cover.
    explicit FullWindowScreen(QWidget* anyWidgetInWindow);
    void closeScreen();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool next) override;

  private:
    bool closing_ = false;
    QPointer<QWidget> focusBefore_;
};

}  // namespace korvex

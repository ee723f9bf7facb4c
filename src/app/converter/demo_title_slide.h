#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "common/full_window_screen.h"

namespace korvex {

// A full-window title slide for a demonstration: the topic over the background picture, a "Next"
// button that closes it and the page mark "1 / 1". Like every full-window screen it also closes on
// Escape, on the back request and by the cross at its top right, and no key reaches the window
// beneath it.
class DemoTitleSlide : public FullWindowScreen {
    Q_OBJECT
  public:
    DemoTitleSlide(QString topic, QWidget* anyWidgetInWindow);
    QString topic() const { return topic_; }
    // The title's font size for a window width: 0.055 W within 32..56.
    static double titleFontSize(double width);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QString topic_;
    QWidget* next_ = nullptr;
    QWidget* close_ = nullptr;
    // The picture as installed, read once, and the same stretched to the current size.
    QPixmap background_;
    QPixmap scaledBackground_;
};

// Asks for a topic and, when one is given, shows the slide over `window` until it is closed.
void showDemoTopicDialog(QWidget* window);

}  // namespace korvex

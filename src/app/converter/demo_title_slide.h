#pragma once

#include <QString>
#include <QWidget>

namespace korvex {

// A full-window title slide for a demonstration: the topic over the background picture, a "Next"
// button that closes it and the page mark "1 / 1".
class DemoTitleSlide : public QWidget {
    Q_OBJECT
  public:
    explicit DemoTitleSlide(QString topic, QWidget* parent = nullptr);
    QString topic() const { return topic_; }
    // The title's font size for a window width: 0.055 W within 32..56.
    static double titleFontSize(double width);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QString topic_;
    QWidget* next_ = nullptr;
};

// Asks for a topic and, when one is given, shows the slide over `window` until it is closed.
void showDemoTopicDialog(QWidget* window);

}  // namespace korvex

#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

class QTimer;

namespace korvex {

// A label that cuts its text with an ellipsis to the width it is given and shows the whole text in
// its tooltip, so a long text never widens or wraps the row that holds it. Only the start of the
// text that can show is measured: a text naming thousands of entries costs what its first line
// costs.
class EllipsisLabel : public QLabel {
  public:
    explicit EllipsisLabel(QString text);
    ~EllipsisLabel() override;

    // Instead of the tooltip, the pointer resting on a cut text shows the whole text in a strip
    // under the label, over the window's other widgets: it wraps, inside words too long for a line
    // as well, is as tall as the text up to the room below the label, and scrolls beyond that, so
    // that every character can be read however long the text is. The strip stays while the
    // pointer is on the label or on it.
    void setWholeTextOnHover(bool on);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void elide();
    void showWholeText();
    void hideWholeTextUnlessPointed();

    QString full_;
    bool elided_ = false;
    bool wholeOnHover_ = false;
    QPointer<QWidget> strip_;
    QTimer* hideTimer_ = nullptr;
};

}  // namespace korvex

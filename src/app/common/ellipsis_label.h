#pragma once

#include <QLabel>
#include <QResizeEvent>
#include <QString>

namespace korvex {

// A label that cuts its text with an ellipsis to the width it is given and shows the whole text in
// its tooltip, so a long text never widens or wraps the row that holds it.
class EllipsisLabel : public QLabel {
  public:
    explicit EllipsisLabel(QString text) : full_(std::move(text)) {
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(full_);
        setText(full_);
    }
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

  private:
    QString full_;
};

}  // namespace korvex

#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <optional>
#include <vector>

namespace korvex {

// A line sample: a horizontal stroke 2 wide at half height in one colour and dash pattern. The file
// row's preview runs from x = 2 to width - 2 with round ends; the dialog's sample covers the whole
// width with flat ends.
class LineSampleWidget : public QWidget {
    Q_OBJECT
  public:
    LineSampleWidget(bool rowPreview, QWidget* parent = nullptr);
    void setStyle(const QColor& color, const std::vector<int>& pattern);
    QColor color() const { return color_; }
    const std::vector<int>& pattern() const { return pattern_; }

  signals:
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override { emit doubleClicked(); }

  private:
    bool rowPreview_;
    QColor color_;
    std::vector<int> pattern_;
};

// A one-line label that ends in an ellipsis when cut, and reports double clicks.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  signals:
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override { emit doubleClicked(); }
};

}  // namespace korvex

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

class QComboBox;
class QPushButton;

namespace korvex {

// A small check box of a fixed size with no touch margin, drawn in one colour: a coloured border
// while clear, filled with a white check mark while ticked.
class CompactCheckBox : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CompactCheckBox(int side = 20, QWidget* parent = nullptr);
    void setColor(const QColor& c);
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {side_, side_}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int side_;
    QColor color_{0xFF3F51B5};
};

// The small bordered button of the chart's bars: exactly `width` wide and 22 high, a bold 11-pixel
// label, a 0.5-pixel border (black unless given), corners of radius 4, amber while pressed. Without
// `onPressed` it is disabled.
QPushButton* ctrlBtn(const QString& label, const QColor& background, const QColor& foreground,
                     std::function<void()> onPressed, int width, const QColor& borderColor = Qt::black,
                     const QString& tooltip = QString());

// Restyles a button made by ctrlBtn (its look changes with the state it shows).
void styleCtrlBtn(QPushButton* b, const QColor& background, const QColor& foreground,
                  const QColor& borderColor = Qt::black);

// Largest height of an open dropdown menu; longer lists scroll.
inline constexpr int kDropdownMenuMaxHeight = 320;

// The chart's bordered dropdown: `background` fill, a black 1-pixel border, corner radius 6, dark grey
// medium-weight text of `fontSize` pixels, a grey chevron of `iconSize` pixels, `height` high; its open
// menu is white and at most kDropdownMenuMaxHeight high.
QComboBox* _buildStyledDropdown(const QColor& background, double fontSize, int height, int iconSize = 16);

}  // namespace korvex

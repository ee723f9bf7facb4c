#pragma once

#include <QColor>
#include <QDialog>
#include <optional>
#include <vector>

class QPushButton;

namespace korvex {

class LineSampleWidget;

// Picks a data set's line colour among twelve swatches and its dash style among four. It works on
// copies; the caller stores colour() and pattern() only when the dialog is accepted ("Apply").
// `defaultPattern` is how the set is dashed while it has no pattern of its own: the marks show the
// style the set is drawn with, and "Solid" stores a solid pattern rather than none.
class LineStyleDialog : public QDialog {
    Q_OBJECT
  public:
    LineStyleDialog(int index, QColor paletteColor, QColor color, std::optional<std::vector<int>> pattern,
                    std::vector<int> defaultPattern, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    const std::optional<std::vector<int>>& pattern() const { return pattern_; }

    const std::vector<QPushButton*>& swatches() const { return swatches_; }
    const std::vector<QPushButton*>& styleMarks() const { return marks_; }

  private:
    void refresh();

    QColor paletteColor_;
    QColor color_;
    std::optional<std::vector<int>> pattern_;
    std::vector<int> defaultPattern_;
    std::vector<QPushButton*> swatches_;
    std::vector<QPushButton*> marks_;
    std::vector<LineSampleWidget*> samples_;
};

}  // namespace korvex

#pragma once

#include <QWidget>

namespace korvex {

// A horizontal slider with two thumbs over [minimum, maximum], split into a fixed number of
// divisions; each thumb snaps to a division and the two never meet, so the range it shows always
// has a width. An empty span (minimum not below maximum) shows the track and ignores input.
class RangeSlider : public QWidget {
    Q_OBJECT
  public:
    explicit RangeSlider(QWidget* parent = nullptr);

    void setBounds(double minimum, double maximum);
    void setDivisions(int divisions);
    // The shown values; they are clamped into the bounds for drawing only.
    void setValues(double start, double end);

    double minimum() const { return min_; }
    double maximum() const { return max_; }
    double start() const { return start_; }
    double end() const { return end_; }
    int divisions() const { return divisions_; }

    QSize sizeHint() const override { return {200, 20}; }

  signals:
    // A thumb was dragged to a new division: the slider's two values.
    void valuesChanged(double start, double end);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    bool usable() const { return max_ > min_ && divisions_ > 0; }
    double xOf(double value) const;
    int divisionAt(double x) const;
    double valueOf(int division) const;
    int divisionOf(double value) const;

    double min_ = 0.0, max_ = 1.0;
    double start_ = 0.0, end_ = 1.0;
    int divisions_ = 100;
    int dragging_ = -1;  // 0 start thumb, 1 end thumb
    static constexpr double kThumbRadius = 3.0;
    static constexpr double kHaloRadius = 6.0;
};

}  // namespace korvex

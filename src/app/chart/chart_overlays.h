#pragma once

#include <QPointer>
#include <QWidget>

namespace korvex {

class RFGraphScreenState;

// One of the transparent layers over the rectangular chart while a range-zoom or reference-line
// mode is on: it turns the pointer into frequencies or Y values in the state, paints the zoom
// selection, and applies the zoom when the drag ends. It takes every pointer event over it.
class RangeOverlay : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { freqZoom, hLine, vLine, yZoom };

    RangeOverlay(Kind kind, RFGraphScreenState* state, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    // The plot's left edge inside the overlay.
    void setLeft(double left) { left_ = left; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    double freqAt(QPointF p) const;
    double yAt(QPointF p) const;
    void pointerAt(QPointF p, bool start);
    void finishDrag();

    Kind kind_;
    QPointer<RFGraphScreenState> state_;
    double left_ = 0.0;
    bool pressed_ = false;
};

}  // namespace korvex

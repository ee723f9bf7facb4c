/*
 * Draws a two-thumb slider and turns presses and drags into snapped values. divisionAt maps pixels
 * to a division, valueOf maps divisions to values, and divisionOf maps stored values back to
 * divisions for the drag rules. dragging_ holds the thumb picked on press until release.
 */
#include "platform/range_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace korvex {

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(20);
    setMouseTracking(false);
}

void RangeSlider::setBounds(double minimum, double maximum) {
    min_ = minimum;
    max_ = maximum;
    update();
}

void RangeSlider::setDivisions(int divisions) {
    // Keeping at least one division means valueOf never divides by zero.
    divisions_ = std::max(1, divisions);
    update();
}

void RangeSlider::setValues(double start, double end) {
    start_ = start;
    end_ = end;
    update();
}

double RangeSlider::xOf(double value) const {
    // The track ends one halo radius in from each side, so a halo drawn at either end stays inside
    // the widget.
    const double left = kHaloRadius, right = width() - kHaloRadius;
    if (!usable()) return left;
    const double t = std::clamp((value - min_) / (max_ - min_), 0.0, 1.0);
    return left + t * (right - left);
}

int RangeSlider::divisionAt(double x) const {
    const double left = kHaloRadius, right = width() - kHaloRadius;
    const double t = right > left ? std::clamp((x - left) / (right - left), 0.0, 1.0) : 0.0;
    // Rounds to the nearest division: with 100 divisions and a 200-pixel track that starts at 6, x
    // = 56 gives t = 0.25 and division 25.
    return static_cast<int>(std::lround(t * divisions_));
}

double RangeSlider::valueOf(int division) const {
    if (division <= 0) return min_;
    if (division >= divisions_) return max_;
    // At the two ends the bounds themselves are returned, so a thumb at either end reads exactly
    // as minimum or maximum.
    return min_ + (max_ - min_) * division / divisions_;
}

int RangeSlider::divisionOf(double value) const {
    if (!usable()) return 0;
    return static_cast<int>(std::lround(std::clamp((value - min_) / (max_ - min_), 0.0, 1.0) * divisions_));
}

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    const QColor active(0xFF3F51B5), inactive(0x3D, 0x3F, 0x51, 0x50);
    p.setPen(QPen(inactive, 1));
    p.drawLine(QPointF(kHaloRadius, y), QPointF(width() - kHaloRadius, y));
    if (!usable()) return;
    const double x0 = xOf(start_), x1 = xOf(end_);
    p.setPen(QPen(active, 1));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        const double x = i == 0 ? x0 : x1;
        if (dragging_ == i) {
            QColor halo = active;
            halo.setAlphaF(0.2);
            p.setBrush(halo);
            p.drawEllipse(QPointF(x, y), kHaloRadius, kHaloRadius);
        }
        p.setBrush(active);
        p.drawEllipse(QPointF(x, y), kThumbRadius, kThumbRadius);
    }
}

void RangeSlider::mousePressEvent(QMouseEvent* e) {
    if (!usable() || e->button() != Qt::LeftButton) return;
    const double x = e->position().x();
    const double d0 = std::abs(x - xOf(start_)), d1 = std::abs(x - xOf(end_));
    // Equal distances (thumbs on one spot) pick the thumb on the side the pointer lies.
    dragging_ = d0 < d1 ? 0 : (d1 < d0 ? 1 : (x < xOf(start_) ? 0 : 1));
    mouseMoveEvent(e);
}

void RangeSlider::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_ < 0 || !usable()) return;
    const int d = divisionAt(e->position().x());
    int s = divisionOf(start_), t = divisionOf(end_);
    // The dragged thumb stops one division short of the far end and pushes the other thumb one
    // division ahead of it: dragging start to division 60 while end is at 55 gives start 60 and
    // end 61.
    if (dragging_ == 0)
        s = std::min(d, divisions_ - 1), t = std::max(t, s + 1);
    else
        t = std::max(d, 1), s = std::min(s, t - 1);
    const double ns = valueOf(s), ne = valueOf(t);
    // Sends no signal and no repaint when the snapped values equal the current ones, as happens
    // while the pointer stays within one division.
    if (ns == start_ && ne == end_) return;
    start_ = ns;
    end_ = ne;
    update();
    emit valuesChanged(start_, end_);
}

void RangeSlider::mouseReleaseEvent(QMouseEvent*) {
    // Clearing dragging_ makes mouseMoveEvent ignore further moves, and the repaint removes the
    // halo.
    dragging_ = -1;
    update();
}

}  // namespace korvex

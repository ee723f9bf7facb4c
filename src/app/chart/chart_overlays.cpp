/*
 * Transparent overlay widgets that turn a left-button drag into range-zoom or reference-line
 * updates on the chart state. Press, move and release each map the pointer through the state's
 * current views, using the plot's left edge for frequencies, and the state keeps the values; the
 * overlay paints the zoom band from them. Zoom kinds apply on release, line kinds place the line
 * at the release point.
 */
#include "chart/chart_overlays.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "chart/chart_pointer_math.h"
#include "chart/rf_graph_screen_state.h"

namespace korvex {

RangeOverlay::RangeOverlay(Kind kind, RFGraphScreenState* state, QWidget* parent)
    : QWidget(parent), kind_(kind), state_(state) {
    // No background is filled, so the chart below shows through; with tracking off, moves come
    // only with a button down.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

double RangeOverlay::freqAt(QPointF p) const {
    return frequencyAtPixel(p.x(), width(), left_, state_->freqView());
}

double RangeOverlay::yAt(QPointF p) const {
    return yValueAtPixel(p.y(), height(), state_->yView());
}

// Zoom kinds mark the press as the start of the range; line kinds get no start flag and only move
// the live line to the pointer.
void RangeOverlay::pointerAt(QPointF p, bool start) {
    if (!state_) return;
    switch (kind_) {
        case Kind::freqZoom:
            state_->setRangeZoomPointer(true, freqAt(p), start);
            break;
        case Kind::yZoom:
            state_->setRangeZoomPointer(false, yAt(p), start);
            break;
        case Kind::vLine:
            state_->setReferenceLineLive(false, freqAt(p));
            break;
        case Kind::hLine:
            state_->setReferenceLineLive(true, yAt(p));
            break;
    }
}

void RangeOverlay::finishDrag() {
    if (state_) state_->finishRangeZoom(kind_ == Kind::freqZoom);
}

void RangeOverlay::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    pointerAt(e->position(), true);
}

void RangeOverlay::mouseMoveEvent(QMouseEvent* e) {
    if (pressed_) pointerAt(e->position(), false);
}

void RangeOverlay::mouseReleaseEvent(QMouseEvent* e) {
    // A release with no press of its own, or of another button, is ignored.
    if (!pressed_ || e->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (kind_ == Kind::freqZoom || kind_ == Kind::yZoom)
        finishDrag();
    else
        pointerAt(e->position(), false);
}

void RangeOverlay::wheelEvent(QWheelEvent* e) {
    // The chart under the overlay gets no wheel while the overlay is up.
    e->accept();
}

void RangeOverlay::paintEvent(QPaintEvent*) {
    if (!state_) return;
    const auto* s = state_.data();
    QPainter p(this);
    if (kind_ == Kind::freqZoom && s->xZoomStart() && s->xZoomEnd()) {
        auto toX = [&](double f) { return pixelAtFrequency(f, width(), left_, s->freqView()); };
        // Min and max keep the band the same whichever way the drag went; the fill and its outline
        // are the same colour at different opacity.
        const double x1 = std::min(toX(*s->xZoomStart()), toX(*s->xZoomEnd()));
        const double x2 = std::max(toX(*s->xZoomStart()), toX(*s->xZoomEnd()));
        const QRectF band(x1, 0, x2 - x1, height());
        p.fillRect(band, QColor(0x21, 0x96, 0xF3, 51));
        p.setPen(QPen(QColor(0x21, 0x96, 0xF3, 153), 2));
        p.drawRect(band);
    } else if (kind_ == Kind::yZoom && s->yZoomStart() && s->yZoomEnd()) {
        auto toY = [&](double y) { return pixelAtYValue(y, height(), s->yView()); };
        const double y1 = std::min(toY(*s->yZoomStart()), toY(*s->yZoomEnd()));
        const double y2 = std::max(toY(*s->yZoomStart()), toY(*s->yZoomEnd()));
        const QRectF band(0, y1, width(), y2 - y1);
        p.fillRect(band, QColor(0x4C, 0xAF, 0x50, 51));
        p.setPen(QPen(QColor(0x4C, 0xAF, 0x50, 153), 2));
        p.drawRect(band);
    }
}

}  // namespace korvex

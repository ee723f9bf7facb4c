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
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

double RangeOverlay::freqAt(QPointF p) const {
    return frequencyAtPixel(p.x(), width(), left_, state_->freqView);
}

double RangeOverlay::yAt(QPointF p) const {
    return yValueAtPixel(p.y(), height(), state_->yView);
}

void RangeOverlay::pointerAt(QPointF p, bool start) {
    if (!state_) return;
    auto* s = state_.data();
    switch (kind_) {
        case Kind::freqZoom:
            if (start) s->xZoomStart = freqAt(p);
            s->xZoomEnd = freqAt(p);
            break;
        case Kind::yZoom:
            if (start) s->yZoomStart = yAt(p);
            s->yZoomEnd = yAt(p);
            break;
        case Kind::vLine:
            s->vLineLive = freqAt(p);
            break;
        case Kind::hLine:
            s->hLineLive = yAt(p);
            break;
    }
    emit s->changed();
}

void RangeOverlay::finishDrag() {
    if (!state_) return;
    auto* s = state_.data();
    const bool freq = kind_ == Kind::freqZoom;
    auto& a = freq ? s->xZoomStart : s->yZoomStart;
    auto& b = freq ? s->xZoomEnd : s->yZoomEnd;
    const double minSpan = freq ? 1e-4 : 1e-10;
    const ViewRange bounds =
        freq ? ViewRange{s->dataFreqMinGhz, s->dataFreqMaxGhz} : ViewRange{s->autoYMin, s->autoYMax};
    if (a && b) {
        double lo = std::min(*a, *b), hi = std::max(*a, *b);
        if (hi - lo >= minSpan) {
            lo = std::clamp(lo, bounds.start, std::max(bounds.start, bounds.end));
            hi = std::clamp(hi, bounds.start, std::max(bounds.start, bounds.end));
            if (hi - lo >= minSpan) {
                if (freq) {
                    s->freqView = {lo, hi};
                    s->xZoomMode = false;
                } else {
                    s->yView = {lo, hi};
                    s->yZoomMode = false;
                }
            }
        }
    }
    a.reset();
    b.reset();
    emit s->changed();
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
    if (kind_ == Kind::freqZoom && s->xZoomStart && s->xZoomEnd) {
        const double W = width();
        const ViewRange v = s->freqView;
        auto toX = [&](double f) {
            if (!(W - left_ > 0) || v.span() == 0) return left_;
            return left_ + (f - v.start) / v.span() * (W - left_);
        };
        const double x1 = std::min(toX(*s->xZoomStart), toX(*s->xZoomEnd));
        const double x2 = std::max(toX(*s->xZoomStart), toX(*s->xZoomEnd));
        const QRectF band(x1, 0, x2 - x1, height());
        p.fillRect(band, QColor(0x21, 0x96, 0xF3, 51));
        p.setPen(QPen(QColor(0x21, 0x96, 0xF3, 153), 2));
        p.drawRect(band);
    } else if (kind_ == Kind::yZoom && s->yZoomStart && s->yZoomEnd) {
        const double H = height();
        const ViewRange v = s->yView;
        auto toY = [&](double y) { return v.span() == 0 ? 0.0 : H * (1 - (y - v.start) / v.span()); };
        const double y1 = std::min(toY(*s->yZoomStart), toY(*s->yZoomEnd));
        const double y2 = std::max(toY(*s->yZoomStart), toY(*s->yZoomEnd));
        const QRectF band(0, y1, width(), y2 - y1);
        p.fillRect(band, QColor(0x4C, 0xAF, 0x50, 51));
        p.setPen(QPen(QColor(0x4C, 0xAF, 0x50, 153), 2));
        p.drawRect(band);
    }
}

}  // namespace korvex

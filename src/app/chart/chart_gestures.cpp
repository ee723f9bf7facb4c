// The chart's own pointer handling: wheel, drag and pinch zoom, marker drag and selection, and the
// long press that shows one trace alone.
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/chart_area.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"

namespace korvex {

namespace {

// A pressed pointer turns into a drag once it has moved this far.
constexpr double kDragSlop = 2.0;

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

// Only the rectangular chart and the Smith chart's view are handled, and only the one that is the
// current pointer target; the other's events pass on untouched.
bool ChartArea::eventFilter(QObject* watched, QEvent* e) {
    if (watched == chart_ || (smith_ && watched == smith_->chartView())) {
        if (watched != pointerTarget()) return false;
        return pointerEvent(watched, e);
    }
    return QObject::eventFilter(watched, e);
}

// Mouse events return false so the watched widget still sees them; wheel and native gestures
// return true and stop there. Nothing is handled once the state is gone.
bool ChartArea::pointerEvent(QObject*, QEvent* e) {
    if (!state_) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            pressPos_ = m->position();
            lastDragPos_ = m->position();
            dragging_ = false;
            // The geometry at the press is kept for the long press, which maps the press position
            // later.
            startLongPressTimer(m->position(), onSmith(), handlerWidth(), areaHeight());
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPointF pos = m->position();
            // With no button down the move is hover: the font hint and the read-out, on the
            // rectangular chart only.
            if (m->buttons() == Qt::NoButton) {
                if (!onSmith()) {
                    updateFontZoneHint(pos);
                    updateHoverPosition(pos, stack_->width() - 20.0);
                }
                return false;
            }
            // Moving beyond kLongPressSlop from the press cancels the long press even while the
            // pointer is still under the drag slop.
            if (longPressOrigin_ && distance(pos, *longPressOrigin_) > kLongPressSlop) cancelLongPressTimer();
            // A held move with no recorded left press, such as a right-button drag, does nothing.
            if (!pressPos_) return false;
            if (!dragging_) {
                // Below the slop it stays a tap: a press at (100, 100) moved to (101, 101) is 1.41
                // away and changes nothing; the first move of 2 or more starts the pinch.
                if (distance(pos, *pressPos_) < kDragSlop) return false;
                dragging_ = true;
                handleScaleStart();
            }
            // Each step carries the movement since the previous move, not since the press.
            PinchStep step;
            step.dx = pos.x() - lastDragPos_.x();
            step.dy = pos.y() - lastDragPos_.y();
            lastDragPos_ = pos;
            handleScaleUpdate(pos, step, 1.0, handlerWidth(), areaHeight());
            // The view moved under the pointer: the read-out follows, or it would keep naming the
            // frequency where the drag began.
            if (!onSmith()) updateHoverPosition(pos, stack_->width() - 20.0);
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            cancelLongPressTimer();
            if (!pressPos_) return false;
            pressPos_.reset();
            if (dragging_) {
                dragging_ = false;
                handleScaleEnd();
            } else {
                handleTapUp(m->position(), handlerWidth(), areaHeight());
            }
            return false;
        }
        case QEvent::Leave:
            if (!onSmith()) clearHover();
            return false;
        case QEvent::Wheel:
            wheel(static_cast<QWheelEvent*>(e));
            return true;
        case QEvent::NativeGesture:
            nativeGesture(static_cast<QNativeGestureEvent*>(e));
            return true;
        default:
            return false;
    }
}

void ChartArea::updateFontZoneHint(QPointF pos) {
    // The tick labels open their font dialogs on a double click (the chart reports those); the
    // hint tells the user so while the pointer rests over them.
    const QRectF plot = chart_->plotRect();
    const auto& d = chart_->data();
    QString hint;
    // The X tick zone is the band of tick height under the plot, right of its left edge; the Y
    // tick zone lies between the axis title and the plot, above its bottom.
    if (pos.x() >= plot.left() && pos.y() > plot.bottom() && pos.y() <= plot.bottom() + d.bottom.ticksSize)
        hint = "Double-click to set X axis tick font";
    else if (pos.x() >= d.left.titleSize && pos.x() < plot.left() && pos.y() <= plot.bottom())
        hint = "Double-click to set Y axis tick font";
    // Outside both zones the hint is empty, which clears the tooltip; it is set only when it
    // changes.
    if (chart_->toolTip() != hint) chart_->setToolTip(hint);
}

void ChartArea::wheel(QWheelEvent* e) {
    // Qt counts a turn away from the user as positive; the handler takes the scrolled distance,
    // positive when scrolling down, as the view moving towards the end of a page does.
    double dy = -e->angleDelta().y();
    // Devices that report only pixel scrolling leave the angle at 0, so the pixel delta stands in.
    // A notch away from the user gives angleDelta 120, dy -120 and a factor of 1.1.
    if (dy == 0 && !e->pixelDelta().isNull()) dy = -e->pixelDelta().y();
    handleMouseWheel(e->position(), dy, handlerWidth(), areaHeight());
    if (!onSmith() && state_ && state_->hoverPos())
        updateHoverPosition(e->position(), stack_->width() - 20.0);
    e->accept();
}

void ChartArea::nativeGesture(QNativeGestureEvent* e) {
    switch (e->gestureType()) {
        case Qt::BeginNativeGesture:
            cancelLongPressTimer();
            pinchScale_ = 1.0;
            handleScaleStart();
            break;
        case Qt::ZoomNativeGesture: {
            // Qt reports each step's change of scale; the handler wants the scale since the start.
            pinchScale_ *= 1.0 + e->value();
            PinchStep step;
            step.hScale = pinchScale_;
            step.vScale = pinchScale_;
            handleScaleUpdate(e->position(), step, pinchScale_, handlerWidth(), areaHeight());
            break;
        }
        case Qt::EndNativeGesture:
            handleScaleEnd();
            break;
        default:
            break;
    }
    e->accept();
}

void ChartArea::handleMouseWheel(QPointF pos, double dy, double w, double h) {
    if (!state_) return;
    auto* s = state_.data();
    // The wheel does not zoom while a marker is selected or its bandwidth edited; !(w > 0) also
    // rejects a NaN size.
    if (s->selectedMarker() != -1 || s->bwEditMarker() != -1 || !(w > 0) || !(h > 0) || dy == 0) return;
    s->wheelZoom(onSmith(), pos.x(), pos.y(), dy > 0 ? 0.9 : 1.1, w, h);
}

void ChartArea::handleScaleStart() {
    if (state_) state_->beginPinch();
}

void ChartArea::handleScaleUpdate(QPointF focal, const PinchStep& step, double scale, double w, double h) {
    if (!state_) return;
    auto* s = state_.data();
    const bool smith = onSmith();
    const double L = leftAxisWidth();
    // A selected marker on the rectangular chart follows the pointer's frequency, read across the
    // plot width w minus the left axis.
    if (s->selectedMarker() != -1 && s->bwEditMarker() == -1 && !smith) {
        if (!(w - L > 0)) return;
        s->dragSelectedMarkerTo(frequencyAtPixelUnclamped(focal.x(), w, L, s->freqView()));
        return;
    }
    // With no bandwidth edit, or on the Smith chart, only a chart with no selected marker
    // pinch-zooms; a marker selected on the Smith chart stops the gesture here.
    if (s->bwEditMarker() == -1 || smith) {
        if (s->selectedMarker() != -1 || s->bwEditMarker() != -1 || !(w > 0) || !(h > 0)) return;
        s->pinchZoom(smith, step, scale, w, h);
        return;
    }
    // What is left is a bandwidth edit on the rectangular chart: the marker's bandwidth is dragged
    // to the pointer's frequency.
    if (!(w - L > 0)) return;
    s->dragMarkerBandwidthTo(frequencyAtPixelUnclamped(focal.x(), w, L, s->freqView()));
}

void ChartArea::handleScaleEnd() {
    if (state_) state_->endMarkerGesture();
}

void ChartArea::handleTapUp(QPointF pos, double w, double h) {
    if (!state_ || onSmith()) return;
    auto* s = state_.data();
    const double L = leftAxisWidth();
    // Only taps in the bottom 90 pixels reach the markers: with h 400, y from 310.
    if (!(w - L > 0) || pos.y() < h - 90) return;
    s->tapMarkerNear(frequencyAtPixelUnclamped(pos.x(), w, L, s->freqView()));
}

void ChartArea::startLongPressTimer(QPointF pos, bool smith, double w, double h) {
    cancelLongPressTimer();
    longPressOrigin_ = pos;
    longPressWidth_ = w;
    longPressHeight_ = h;
    longPressOnSmith_ = smith;
    longPressTimer_->start();
}

void ChartArea::cancelLongPressTimer() {
    longPressTimer_->stop();
    longPressOrigin_.reset();
}

bool ChartArea::longPressPending() const {
    return longPressTimer_->isActive();
}

void ChartArea::handleChartLongPress() {
    if (!longPressOrigin_ || !state_) return;
    auto* s = state_.data();
    const QPointF o = *longPressOrigin_;
    TracePick pick;
    pick.smith = longPressOnSmith_;
    if (pick.smith) {
        // The Smith plot is square: one width maps both axes.
        const double ws = longPressWidth_;
        if (!(ws > 0)) return;
        // With width 300 and both views from -1 to 1, a press at (150, 75) picks x 0 and y 0.5, Y
        // counting down from the view's end.
        pick.x = s->smithXView().start + o.x() / ws * s->smithXView().span();
        pick.y = s->smithYView().end - o.y() / ws * s->smithYView().span();
    } else {
        pick.x = frequencyAtPixel(o.x(), longPressWidth_, leftAxisWidth(), s->freqView());
        pick.y = yValueAtPixel(o.y(), longPressHeight_, s->yView());
        pick.type = s->chartType();
    }
    s->soloTraceAt(pick);
}

}  // namespace korvex

// The chart's own pointer handling: wheel, drag and pinch zoom, marker drag and selection, and the
// long press that shows one trace alone.
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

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

bool ChartArea::eventFilter(QObject* watched, QEvent* e) {
    if (watched == chart_ || (smith_ && watched == smith_->chartView())) {
        if (watched != pointerTarget()) return false;
        return pointerEvent(watched, e);
    }
    return QObject::eventFilter(watched, e);
}

bool ChartArea::pointerEvent(QObject*, QEvent* e) {
    if (!state_) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            pressPos_ = m->position();
            lastDragPos_ = m->position();
            dragging_ = false;
            startLongPressTimer(m->position(), onSmith(), handlerWidth(), areaHeight());
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPointF pos = m->position();
            if (m->buttons() == Qt::NoButton) {
                if (!onSmith()) {
                    updateFontZoneHint(pos);
                    updateHoverPosition(pos, stack_->width() - 20.0);
                }
                return false;
            }
            if (longPressOrigin_ && distance(pos, *longPressOrigin_) > kLongPressSlop) cancelLongPressTimer();
            if (!pressPos_) return false;
            if (!dragging_) {
                if (distance(pos, *pressPos_) < kDragSlop) return false;
                dragging_ = true;
                handleScaleStart();
            }
            PinchStep step;
            step.dx = pos.x() - lastDragPos_.x();
            step.dy = pos.y() - lastDragPos_.y();
            lastDragPos_ = pos;
            handleScaleUpdate(pos, step, 1.0, handlerWidth(), areaHeight());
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
    if (pos.x() >= plot.left() && pos.y() > plot.bottom() && pos.y() <= plot.bottom() + d.bottom.ticksSize)
        hint = "Double-click to set X axis tick font";
    else if (pos.x() >= d.left.titleSize && pos.x() < plot.left() && pos.y() <= plot.bottom())
        hint = "Double-click to set Y axis tick font";
    if (chart_->toolTip() != hint) chart_->setToolTip(hint);
}

void ChartArea::wheel(QWheelEvent* e) {
    // Qt counts a turn away from the user as positive; the handler takes the scrolled distance,
    // positive when scrolling down, as the view moving towards the end of a page does.
    double dy = -e->angleDelta().y();
    if (dy == 0 && !e->pixelDelta().isNull()) dy = -e->pixelDelta().y();
    handleMouseWheel(e->position(), dy, handlerWidth(), areaHeight());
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
    if (s->selectedMarker != -1 || s->bwEditMarker != -1 || !(w > 0) || !(h > 0) || dy == 0) return;
    const double k = dy > 0 ? 0.9 : 1.1;
    if (onSmith())
        wheelZoomSmith(s->smithXView, s->smithYView, pos.x(), pos.y(), k, w, h);
    else
        wheelZoomCartesian(s->freqView, s->yView, pos.x(), pos.y(), k, w, h,
                           {s->dataFreqMinGhz, s->dataFreqMaxGhz}, s->freqRangeLocked);
    emit s->changed();
}

void ChartArea::handleScaleStart() {
    if (state_) state_->lastScale = 1.0;
}

void ChartArea::handleScaleUpdate(QPointF focal, const PinchStep& stepIn, double scale, double w, double h) {
    if (!state_) return;
    auto* s = state_.data();
    const bool smith = onSmith();
    const double L = s->_leftAxisWidth();
    auto freqAt = [&](double x) { return s->freqView.start + (x - L) / (w - L) * s->freqView.span(); };
    if (s->selectedMarker != -1 && s->bwEditMarker == -1 && !smith) {
        if (!(w - L > 0)) return;
        const double f = freqAt(focal.x());
        s->markerDragFreq = f;
        if (s->selectedMarker >= 0 && s->selectedMarker < static_cast<int>(s->markers.size())) {
            s->markers[static_cast<std::size_t>(s->selectedMarker)] = f;
            if (s->config().onMarkersChanged) s->config().onMarkersChanged(s->markers);
        }
        emit s->changed();
        return;
    }
    if (s->bwEditMarker == -1 || smith) {
        if (s->selectedMarker != -1 || s->bwEditMarker != -1 || !(w > 0) || !(h > 0)) return;
        PinchStep step = stepIn;
        step.r = s->lastScale == 0 ? scale : scale / s->lastScale;
        s->lastScale = scale;
        if (smith)
            pinchZoomSmith(s->smithXView, s->smithYView, step, w, h);
        else
            pinchZoomCartesian(s->freqView, s->yView, step, w, h, {s->dataFreqMinGhz, s->dataFreqMaxGhz},
                               s->freqRangeLocked);
        emit s->changed();
        return;
    }
    if (!(w - L > 0)) return;
    const int m = s->bwEditMarker;
    if (m < 0 || m >= static_cast<int>(s->markers.size())) return;
    const double f = freqAt(focal.x());
    s->markerBWs[m] = std::max(2 * std::abs(f - s->markers[static_cast<std::size_t>(m)]), 0.001);
    s->markerDragFreq.reset();
    emit s->changed();
}

void ChartArea::handleScaleEnd() {
    if (!state_) return;
    auto* s = state_.data();
    if (s->markerDragFreq && s->selectedMarker >= 0 && s->_isTuneMarker(s->selectedMarker))
        s->showMessage("Changing " + s->_getMarkerLabel(s->selectedMarker) +
                           " will update the Tuning frequency and Microstrip W/L calculation.",
                       0xFFF44336, 3000);
    s->lastScale = 1.0;
    s->markerDragFreq.reset();
    emit s->changed();
    if (!s->markers.empty()) s->publishMarkers();
}

void ChartArea::handleTapUp(QPointF pos, double w, double h) {
    if (!state_ || onSmith()) return;
    auto* s = state_.data();
    const double L = s->_leftAxisWidth();
    if (!(w - L > 0) || pos.y() < h - 90) return;
    const double f = s->freqView.start + (pos.x() - L) / (w - L) * s->freqView.span();
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s->markers.size(); ++i) {
        const double d = std::abs(f - s->markers[i]);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    if (best < 0 || bestD > 0.1 * s->freqView.span()) return;
    if (best == s->selectedMarker) {
        s->selectedMarker = -1;
        s->bwEditMarker = -1;
    } else {
        s->selectedMarker = best;
        s->bwEditMarker = -1;
        if (s->config().onMarkerSelected) s->config().onMarkerSelected();
    }
    emit s->changed();
    if (s->selectedMarker == -1) s->publishMarkers();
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
    std::optional<std::size_t> found;
    double best = std::numeric_limits<double>::infinity();
    if (longPressOnSmith_) {
        const double ws = longPressWidth_;
        if (!(ws > 0)) return;
        const double gx = s->smithXView.start + o.x() / ws * s->smithXView.span();
        const double gy = s->smithYView.end - o.y() / ws * s->smithYView.span();
        for (const auto& fp : s->files) {
            if (!fp->isVisible || fp->s2pData.empty()) continue;
            const std::size_t n = fp->s2pData.front().sParams.size();
            s->_ensureSeriesVisibility(n);
            for (std::size_t j = 0; j < n && j < s->paramVisible.size(); ++j) {
                if (!s->paramVisible[j]) continue;
                for (const auto& pt : fp->s2pData) {
                    if (pt.sParams.size() <= j) continue;
                    const double dx = pt.sParams[j].re - gx, dy = pt.sParams[j].im - gy;
                    const double d = dx * dx + dy * dy;
                    if (d < best) {
                        best = d;
                        found = j;
                    }
                }
            }
        }
    } else {
        const double L = s->_leftAxisWidth();
        const double f = frequencyAtPixel(o.x(), longPressWidth_, L, s->freqView);
        const double v = yValueAtPixel(o.y(), longPressHeight_, s->yView);
        for (const auto& fp : s->files) {
            if (!fp->isVisible || fp->s2pData.empty()) continue;
            const std::size_t n = fp->s2pData.front().sParams.size();
            s->_ensureSeriesVisibility(n);
            for (std::size_t j = 0; j < n && j < s->paramVisible.size(); ++j) {
                if (!s->paramVisible[j]) continue;
                const auto y = seriesYAtFreq(s->dataShownFor(*fp), j, f, s->chartType);
                if (!y) continue;
                const double d = std::abs(*y - v);
                if (d < best) {
                    best = d;
                    found = j;
                }
            }
        }
    }
    if (!found) return;
    const std::size_t j = *found;
    const bool restore = !s->paramVisible.empty() &&
                         std::count(s->paramVisible.begin(), s->paramVisible.end(), true) == 1 &&
                         s->paramVisible[j];
    if (restore) {
        std::fill(s->paramVisible.begin(), s->paramVisible.end(), true);
    } else {
        for (std::size_t k = 0; k < s->paramVisible.size(); ++k) s->paramVisible[k] = k == j;
    }
    s->_autoScaleYAxis();
    emit s->changed();

    std::optional<std::size_t> valueCount;
    for (const auto& fp : s->files)
        if (fp->isVisible && !fp->s2pData.empty()) {
            valueCount = fp->s2pData.front().sParams.size();
            break;
        }
    const QString text = restore ? QString("All plots restored")
                                 : QString::fromStdString(soloParamName(j, valueCount)) +
                                       QString::fromUtf8(" solo \u2013 long-press again to restore");
    s->showMessage(text, 0xFF323232, 2000);
}

}  // namespace korvex

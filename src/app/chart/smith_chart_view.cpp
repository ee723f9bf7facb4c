#include "chart/smith_chart_view.h"

#include "chart/frequency_text.h"
#include "chart/line_chart_view.h"
#include "common/background_work.h"
#include "common/worker_pools.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <QTransform>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace korvex {

namespace {

QColor argb(std::uint32_t c) {
    return QColor::fromRgba(c);
}

// Liang-Barsky: cuts the segment a-b to `r`; false when nothing of it lies inside.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const QPointF start = a;
    a = start + t0 * QPointF(dx, dy);
    b = start + t1 * QPointF(dx, dy);
    return true;
}

// Builds polylines point by point, dropping points that add less than half a pixel.
class PolylineBuilder {
  public:
    explicit PolylineBuilder(std::vector<QPolygonF>& out) : out_(out) {}

    // Whether p is within half a pixel of the last kept point; it then stands by as the end of
    // the line in case no further point is kept.
    bool absorbs(double x, double y) {
        if (current_.empty() || !(std::abs(x - lastX_) < 0.5 && std::abs(y - lastY_) < 0.5)) return false;
        pendingX_ = x;
        pendingY_ = y;
        hasPending_ = true;
        return true;
    }

    void add(double x, double y) {
        if (absorbs(x, y)) return;
        current_.emplace_back(x, y);
        lastX_ = x;
        lastY_ = y;
        hasPending_ = false;
    }

    void flush() {
        if (hasPending_) current_.emplace_back(pendingX_, pendingY_);
        hasPending_ = false;
        if (!current_.empty()) out_.emplace_back(current_.begin(), current_.end());
        current_.clear();
    }

  private:
    std::vector<QPolygonF>& out_;
    std::vector<QPointF> current_;
    double lastX_ = 0.0, lastY_ = 0.0, pendingX_ = 0.0, pendingY_ = 0.0;
    bool hasPending_ = false;
};

// Douglas-Peucker on line[first..last]: marks the vertices needed to stay within `tolerance`
// pixels of the line.
void markNeeded(const QPolygonF& line, int first, int last, double tolerance, std::vector<char>& keep) {
    std::vector<std::pair<int, int>> stack{{first, last}};
    const double tol2 = tolerance * tolerance;
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const QPointF pa = line[a];
        const double dx = line[b].x() - pa.x(), dy = line[b].y() - pa.y();
        const double len2 = dx * dx + dy * dy;
        double worst = -1.0;
        int worstAt = -1;
        for (int i = a + 1; i < b; ++i) {
            const double ex = line[i].x() - pa.x(), ey = line[i].y() - pa.y();
            // Distance to the segment, not the infinite line, so that a trace doubling back on
            // itself keeps its turning point.
            const double t = len2 > 0.0 ? std::clamp((ex * dx + ey * dy) / len2, 0.0, 1.0) : 0.0;
            const double fx = ex - t * dx, fy = ey - t * dy;
            const double d2 = fx * fx + fy * fy;
            if (d2 > worst) {
                worst = d2;
                worstAt = i;
            }
        }
        if (worst > tol2) {
            keep[static_cast<std::size_t>(worstAt)] = 1;
            stack.push_back({a, worstAt});
            stack.push_back({worstAt, b});
        }
    }
}

// A smooth sweep of thousands of sub-pixel steps needs only one vertex every few pixels, and the
// rasteriser's cost grows with the vertices it is given. The line is thinned in windows of a
// bounded length so that a trace winding round the chart many times costs no more per point.
QPolygonF simplify(const QPolygonF& line, double tolerance) {
    constexpr int kWindow = 128;
    const int n = static_cast<int>(line.size());
    if (n < 3) return line;
    std::vector<char> keep(static_cast<std::size_t>(n), 0);
    for (int a = 0; a < n - 1; a += kWindow) {
        const int b = std::min(a + kWindow, n - 1);
        keep[static_cast<std::size_t>(a)] = keep[static_cast<std::size_t>(b)] = 1;
        markNeeded(line, a, b, tolerance, keep);
    }
    QPolygonF out;
    for (int i = 0; i < n; ++i) {
        if (keep[static_cast<std::size_t>(i)]) out.append(line[i]);
    }
    return out;
}

}  // namespace

void takeResolution(QImage& image, const QPaintDevice& device) {
    constexpr double kInchesPerMetre = 1 / 0.0254;
    image.setDotsPerMeterX(qRound(device.logicalDpiX() * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(device.logicalDpiY() * kInchesPerMetre));
}

QFont chartPixelFont(double px, int weight) {
    QFont f;
    // Qt counts points: 3/4 of a logical pixel at the usual 96 dpi.
    f.setPointSizeF(px * 0.75);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

std::vector<QPolygonF> smithPolylines(const std::vector<ChartPoint>& points, const SmithViewport& vp,
                                      const QRectF& bounds) {
    std::vector<QPolygonF> out;
    PolylineBuilder builder(out);
    // Generous slack: segments are cut only where they would run thousands of pixels away.
    const QRectF safe = bounds.adjusted(-4096, -4096, 4096, 4096);
    const double left = safe.left(), right = safe.right(), top = safe.top(), bottom = safe.bottom();
    const auto inside = [&](double x, double y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    const double sx = vp.width / vp.xView.span(), sy = vp.height / vp.yView.span();
    const double x0 = vp.xView.start, y1 = vp.yView.end;
    double prevX = 0.0, prevY = 0.0;
    bool havePrev = false, prevInside = false;
    for (const auto& g : points) {
        const double x = (g.x - x0) * sx, y = (y1 - g.y) * sy;
        // Most points of a dense sweep fall within half a pixel of the last kept one.
        if (builder.absorbs(x, y)) {
            prevX = x;
            prevY = y;
            prevInside = true;
            havePrev = true;
            continue;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) {
            builder.flush();
            havePrev = false;
            continue;
        }
        const bool curInside = inside(x, y);
        if (!havePrev) {
            if (curInside) builder.add(x, y);
        } else if (curInside && prevInside) {
            builder.add(x, y);
        } else {
            QPointF a(prevX, prevY), b(x, y);
            if (!clipSegment(a, b, safe)) {
                builder.flush();
            } else {
                if (!prevInside) {
                    builder.flush();
                    builder.add(a.x(), a.y());
                }
                builder.add(b.x(), b.y());
                if (!curInside) builder.flush();
            }
        }
        prevX = x;
        prevY = y;
        prevInside = curInside;
        havePrev = true;
    }
    builder.flush();
    for (auto& line : out) line = simplify(line, 0.25);
    return out;
}

DashCutter::DashCutter(const std::vector<double>& dash) {
    double period = 0.0;
    for (double d : dash) period += std::max(d, 0.0);
    if (dash.empty() || !(period >= 0.5)) return;
    for (double d : dash) pattern_.push_back(std::max(d, 0.0));
    if (pattern_.size() % 2 == 1) pattern_.insert(pattern_.end(), pattern_.begin(), pattern_.end());
    left_ = pattern_[0];
}

void DashCutter::cut(QPointF a, QPointF b, std::vector<QLineF>& out) {
    if (pattern_.empty()) {
        out.emplace_back(a, b);
        return;
    }
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    double at = 0.0;
    while (at < len) {
        const double step = std::min(left_, len - at);
        if (entry_ % 2 == 0 && step > 0.0)
            out.emplace_back(a + (b - a) * (at / len), a + (b - a) * ((at + step) / len));
        at += step;
        left_ -= step;
        if (left_ <= 0.0) {
            entry_ = (entry_ + 1) % pattern_.size();
            left_ = pattern_[entry_];
        }
    }
}

std::vector<QLineF> dashedSegments(const QPolygonF& line, const std::vector<double>& dash) {
    std::vector<QLineF> out;
    DashCutter cutter(dash);
    const int n = static_cast<int>(line.size());
    if (!cutter.dashed()) out.reserve(static_cast<std::size_t>(std::max(n - 1, 0)));
    for (int i = 0; i + 1 < n; ++i) cutter.cut(line[i], line[i + 1], out);
    return out;
}

namespace {

bool sameTraces(const std::vector<SmithTrace>& a, const std::vector<SmithTrace>& b) {
    auto same = [](const SmithTrace& x, const SmithTrace& y) {
        return x.color == y.color && x.width == y.width && x.dash == y.dash &&
               x.points.size() == y.points.size() &&
               std::equal(x.points.begin(), x.points.end(), y.points.begin(),
                          [](const ChartPoint& p, const ChartPoint& q) { return p.x == q.x && p.y == q.y; });
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// The map from the pixels of a frame drawn at view `from` to those of view `to`, of the same size.
QTransform viewToView(const SmithViewport& from, const SmithViewport& to) {
    const double sxFrom = from.width / from.xView.span(), syFrom = from.height / from.yView.span();
    const double sxTo = to.width / to.xView.span(), syTo = to.height / to.yView.span();
    return QTransform(sxTo / sxFrom, 0, 0, syTo / syFrom, (from.xView.start - to.xView.start) * sxTo,
                      (to.yView.end - from.yView.end) * syTo);
}

}  // namespace

SmithChartView::SmithChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    animation_ = makeFrameAnimation(this, [this](double t) { stepAnimation(t); });
}

void SmithChartView::setData(SmithChartData data) {
    // The view on screen is where a move starts, also in the middle of one. The traces are reduced
    // at the whole chart's grid, so a zoom or pan moves them with the view.
    fromX_ = data_.xView;
    fromY_ = data_.yView;
    const bool wasShown = painted_ || isAnimating();
    animation_->stop();
    // The traces are held apart from the rest, shared with the workers that stroke them, and taken
    // as they are given: thousands of sets' traces, copied, held the window.
    if (!data.keepTraces && (!traces_ || !sameTraces(data.traces, *traces_)))
        traces_ = std::make_shared<const std::vector<SmithTrace>>(std::move(data.traces));
    data.traces = {};
    data.keepTraces = false;
    target_ = std::move(data);
    data_ = target_;
    frameValid_ = false;
    if (traces().empty()) {
        // Nothing left to lay: the pictures are let go rather than kept for a frame to come.
        layer_ = QImage();
        layerTraces_.reset();
        layersView_.reset();
        frame_ = QImage();
    }
    if (wasShown && isVisible() && (fromX_ != target_.xView || fromY_ != target_.yView))
        startFrameAnimation(animation_);
    update();
}

const std::vector<SmithTrace>& SmithChartView::traces() const {
    static const std::vector<SmithTrace> kNone;
    return traces_ ? *traces_ : kNone;
}

bool SmithChartView::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void SmithChartView::stepAnimation(double t) {
    data_.xView = {std::lerp(fromX_.start, target_.xView.start, t),
                   std::lerp(fromX_.end, target_.xView.end, t)};
    data_.yView = {std::lerp(fromY_.start, target_.yView.start, t),
                   std::lerp(fromY_.end, target_.yView.end, t)};
    if (t >= 1.0) data_ = target_;
    frameValid_ = false;
    update();
}

SmithViewport SmithChartView::viewport() const {
    return {data_.xView, data_.yView, static_cast<double>(width()), static_cast<double>(height())};
}

namespace {

void strokeTrace(QPainter& p, const SmithViewport& vp, const QRectF& bounds,
                 const std::vector<ChartPoint>& points, QColor color, double width,
                 const std::vector<double>& dash) {
    if (width <= 0.0 || points.empty()) return;
    // Separate segments take the rasteriser's fast path for wide antialiased lines, where one long
    // polyline is stroked as a path many times slower. Square caps close the joins of a solid
    // opaque line; dashes and see-through lines keep flat ends so that nothing is drawn twice.
    QPen pen(color, width);
    pen.setCapStyle(dash.empty() && color.alpha() == 255 ? Qt::SquareCap : Qt::FlatCap);
    p.setPen(pen);
    for (const auto& line : smithPolylines(points, vp, bounds)) {
        if (line.size() == 1) {
            p.save();
            drawLonePoint(p, line.front(), color, width);
            p.restore();
            continue;
        }
        const std::vector<QLineF> segments = dashedSegments(line, dash);
        p.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
}

// Long traces (a sweep winding many times round the chart, or noise) and thousands of short ones
// cost far more to stroke than the rest of the frame. The traces are cut into a few runs of about
// as many points, one per worker, each run stroked in order into a layer of its own; the layers are
// then laid over each other in order into one, cut into bands of rows laid at once. Blending over
// is associative, so the picture is the one drawing the traces one after another gives; and the
// memory is that of a few layers, whatever the number of traces. That one layer is what the frame
// lays over the grid, and all a frame of a move has to shift and scale. It reads nothing but its
// arguments, so that it can run on a worker, and its own work runs on the charts' worker pool.
QImage strokeLayer(const std::vector<SmithTrace>& traces, const SmithViewport& vp, QSize pixels, qreal dpr) {
    const QRectF bounds(0, 0, vp.width, vp.height);
    const int runs = static_cast<int>(std::min<std::size_t>(
        traces.size(), static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8))));
    // Where each run starts: runs of about as many points each.
    std::vector<std::size_t> starts{0};
    std::size_t total = 0;
    for (const auto& t : traces) total += t.points.size() + 1;
    std::size_t done = 0;
    for (std::size_t i = 0; i < traces.size() && static_cast<int>(starts.size()) < runs; ++i) {
        done += traces[i].points.size() + 1;
        if (done * static_cast<std::size_t>(runs) >= total * starts.size()) starts.push_back(i + 1);
    }
    starts.push_back(traces.size());
    std::vector<QImage> layers(starts.size() - 1);
    runInParallel(
        static_cast<int>(layers.size()),
        [&](int r) {
            QImage& layer = layers[static_cast<std::size_t>(r)];
            layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            if (layer.isNull()) return;
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            QPainter lp(&layer);
            lp.setClipRect(bounds);
            lp.setRenderHint(QPainter::Antialiasing, true);
            for (std::size_t i = starts[static_cast<std::size_t>(r)];
                 i < starts[static_cast<std::size_t>(r) + 1]; ++i) {
                const SmithTrace& t = traces[i];
                strokeTrace(lp, vp, bounds, t.points, t.color, t.width, t.dash);
            }
        },
        chartWorkerPool());
    // Laid pixel for pixel: the bands count the layers' own pixels.
    for (QImage& layer : layers) layer.setDevicePixelRatio(1.0);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    uchar* const bits = out.bits();
    const int rows = out.height();
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 8);
    runInParallel(
        bands,
        [&](int b) {
            const int top = rows * b / bands, bottom = rows * (b + 1) / bands;
            if (bottom <= top) return;
            QImage band(bits + static_cast<qsizetype>(top) * out.bytesPerLine(), out.width(), bottom - top,
                        out.bytesPerLine(), out.format());
            band.fill(Qt::transparent);
            QPainter bp(&band);
            for (const QImage& layer : layers)
                if (!layer.isNull())
                    bp.drawImage(QPoint(0, 0), layer, QRect(0, top, layer.width(), bottom - top));
        },
        chartWorkerPool());
    out.setDevicePixelRatio(dpr);
    return out;
}

bool sameViewport(const SmithViewport& a, const SmithViewport& b) {
    return a.xView == b.xView && a.yView == b.yView && a.width == b.width && a.height == b.height;
}

}  // namespace

void SmithChartView::paintSeries(QPainter& p, const SmithViewport& vp, const std::vector<ChartPoint>& points,
                                 QColor color, double width, const std::vector<double>& dash) const {
    strokeTrace(p, vp, QRectF(rect()), points, color, width, dash);
}

void SmithChartView::drawLabelDot(QPainter& p, QPointF centre, const QString& label, QColor dotColor,
                                  QColor textColor) {
    constexpr double kSide = 5.5;
    p.fillRect(QRectF(centre.x() - kSide / 2, centre.y() - kSide / 2, kSide, kSide), dotColor);
    if (label.isEmpty()) return;
    const QFont font = chartPixelFont(7.5, 700);
    const QFontMetricsF fm(font, p.device());
    const QRectF box(centre.x() + 4, centre.y() - fm.height() / 2, fm.horizontalAdvance(label), fm.height());
    p.fillRect(box, QColor::fromRgba(0xD9FFFFFF));  // white at 85 %
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label);
}

void SmithChartView::paintEvent(QPaintEvent*) {
    painted_ = true;
    const SmithViewport vp = viewport();
    constexpr std::size_t kLayeredPoints = 4000;
    std::size_t tracePoints = 0;
    const std::vector<SmithTrace>& traces = this->traces();
    for (const auto& t : traces) tracePoints += t.points.size();
    const bool layered = traces.size() > 1 && tracePoints >= kLayeredPoints;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();

    QPainter screen(this);
    QPaintEngine* engine = screen.paintEngine();
    QBackingStore* store = backingStore();
    const bool onScreen = engine && store && engine->paintDevice() == store->paintDevice();
    // On screen the frame is kept: the read-out over the chart repaints it at every pointer move,
    // and a chart of thousands of sets and their marker dots takes far longer than a frame to draw.
    if (onScreen && frameValid_ && frame_.size() == pixels && frame_.devicePixelRatio() == dpr) {
        screen.drawImage(QPointF(0, 0), frame_);
        return;
    }
    if (!layered) {
        layer_ = QImage();
        layerTraces_.reset();
        layersView_.reset();
    } else if (layer_.isNull() || layerTraces_ != traces_ || !sameViewport(*layersView_, vp) ||
               layer_.size() != pixels) {
        // A picture taken of the chart (a grab, the copied image) holds the traces as they are at
        // this view, and is stroked here. On screen the layer held is laid shifted and scaled while
        // a worker strokes the view come to rest (or the new traces): the window keeps answering,
        // and a wheel step right after another is not held up by it.
        if (!onScreen) {
            layer_ = strokeLayer(*traces_, vp, pixels, dpr);
            layerTraces_ = traces_;
            layersView_ = vp;
            layerStroke_ = ++strokesStarted_;
        } else if (!isAnimating() || layer_.isNull() || layerTraces_ != traces_) {
            strokeInBackground(vp, pixels, dpr);
        }
    }

    std::optional<QPainter> framePainter;
    if (onScreen) {
        if (frame_.size() != pixels || frame_.devicePixelRatio() != dpr) {
            frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            frame_.setDevicePixelRatio(dpr);
        }
        // Text is laid out at the widget's own resolution, as when drawn on it.
        takeResolution(frame_, *this);
        framePainter.emplace(&frame_);
    }
    QPainter& p = framePainter ? *framePainter : screen;
    p.fillRect(rect(), Qt::white);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::Antialiasing, true);

    for (const auto& s : buildSmithBackground()) paintSeries(p, vp, s.points, argb(s.color), s.width, s.dash);
    if (data_.showQCircles) {
        for (const auto& s : buildSmithQCircleBars(data_.qCircleValue)) {
            paintSeries(p, vp, s.points, argb(s.color), s.width, s.dash);
        }
    }
    markerDots_.paint(p, vp, data_.markerDots);
    for (const auto& t : data_.matchingTrace) paintSeries(p, vp, t.points, t.color, t.width, t.dash);
    for (const auto& d : data_.boundaryDots) {
        const ChartPoint c = vp.toPixel(d.gamma);
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        const QPointF centre(c.x, c.y);
        switch (d.kind) {
            case SmithBoundaryDot::Kind::inner:
                p.setPen(QPen(argb(0xFF4CAF50), 1.0));
                p.setBrush(argb(0xFFB2FF59));
                p.drawEllipse(centre, 2.5, 2.5);
                break;
            case SmithBoundaryDot::Kind::port:
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawEllipse(centre, 3.0, 3.0);
                break;
            case SmithBoundaryDot::Kind::device:
                p.setPen(QPen(Qt::black, 1.0));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(centre.x() - 3, centre.y() - 3, 6, 6));
                break;
        }
    }
    if (layered) {
        if (!layer_.isNull()) {
            p.save();
            if (!sameViewport(*layersView_, vp)) p.setTransform(viewToView(*layersView_, vp), true);
            p.drawImage(QPointF(0, 0), layer_);
            p.restore();
        }
    } else {
        for (const auto& t : traces) paintSeries(p, vp, t.points, t.color, t.width, t.dash);
    }
    if (framePainter) {
        framePainter->end();
        frameValid_ = true;
        screen.drawImage(QPointF(0, 0), frame_);
    }
}

void SmithChartView::strokeInBackground(const SmithViewport& vp, QSize pixels, qreal dpr) {
    // One stroke at a time: the hand-over repaints, and that frame asks for the view it shows.
    if (stroking_) return;
    stroking_ = true;
    const quint64 stroke = ++strokesStarted_;
    runInBackground(
        this, chartWorkerPool(),
        [traces = traces_, vp, pixels, dpr] { return strokeLayer(*traces, vp, pixels, dpr); },
        [this, traces = traces_, vp, stroke](QImage layer) {
            stroking_ = false;
            if (stroke > layerStroke_) {
                layer_ = std::move(layer);
                layerTraces_ = traces;
                layersView_ = vp;
                layerStroke_ = stroke;
            }
            frameValid_ = false;
            update();
        });
}

void SmithChartView::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() == Qt::NoButton) emit hovered(e->position());
    QWidget::mouseMoveEvent(e);
}

void SmithChartView::leaveEvent(QEvent* e) {
    emit hoverLeft();
    QWidget::leaveEvent(e);
}

// ---- hover layer

namespace {

constexpr double kBoxPadX = 8, kBoxPadY = 5, kHeaderGap = 2, kRowDot = 8, kRowDotGap = 4;

QFont headerFont() {
    return chartPixelFont(11, 700);
}
QFont rowFont() {
    return chartPixelFont(10, 600);
}

QString rowText(const SmithHoverRow& r) {
    return QString::fromStdString(r.label + ": " + r.value);
}

}  // namespace

SmithHoverLayer::SmithHoverLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SmithHoverLayer::setHover(SmithHoverData hover, ViewRange xView, ViewRange yView) {
    hover_ = std::move(hover);
    xView_ = xView;
    yView_ = yView;
    update();
}

// The one source of the box's texts: its size and its painting read them from here.
QStringList SmithHoverLayer::boxLines() const {
    QStringList out;
    if (!hover_.pos || !hover_.freqGhz || hover_.rows.empty()) return out;
    out << QString::fromStdString(frequencyText(*hover_.freqGhz, kHoverFrequency, hover_.freqStepGhz));
    for (const auto& r : hover_.rows) out << rowText(r);
    return out;
}

std::size_t SmithHoverLayer::rowsThatFit(double height) {
    // Rows are at least a dot high; one more makes the box reach past the edge, so that it is
    // placed as a box of every row is.
    return static_cast<std::size_t>(std::ceil(std::max(0.0, height) / kRowDot)) + 1;
}

QSizeF SmithHoverLayer::boxSize() const {
    const QFontMetricsF hfm(headerFont(), this);
    const QFontMetricsF rfm(rowFont(), this);
    const QStringList lines = boxLines();
    double w = hfm.horizontalAdvance(lines.front());
    double h = hfm.height() + kHeaderGap;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        w = std::max(w, kRowDot + kRowDotGap + rfm.horizontalAdvance(lines[i]));
        h += std::max(kRowDot, rfm.height());
    }
    return {w + 2 * kBoxPadX, h + 2 * kBoxPadY};
}

QRectF SmithHoverLayer::boxRect() const {
    if (!hover_.pos || !hover_.freqGhz || hover_.rows.empty()) return {};
    const ChartPoint tl =
        smithHoverBoxTopLeft(hover_.pos->x(), hover_.pos->y(), hover_.rows.size(), width(), height());
    return QRectF(QPointF(tl.x, tl.y), boxSize());
}

void SmithHoverLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const SmithViewport vp{xView_, yView_, static_cast<double>(width()), static_cast<double>(height())};
    // A read-out over thousands of sets has a dot on each of their traces: each dot is laid from
    // one picture per colour, drawn once.
    constexpr double kDotSide = 10;
    const qreal dpr = devicePixelRatioF();
    std::unordered_map<std::uint32_t, QImage> dotPictures;
    const auto dotPicture = [&](std::uint32_t rgba) -> const QImage& {
        QImage& image = dotPictures[rgba];
        if (!image.isNull()) return image;
        const QSize side = QSizeF(kDotSide * dpr, kDotSide * dpr).toSize();
        image = QImage(side, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter dp(&image);
        dp.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(kDotSide / 2, kDotSide / 2);
        const QColor color = argb(rgba);
        dp.setPen(Qt::NoPen);
        dp.setBrush(Qt::white);
        dp.drawEllipse(centre, 3.5, 3.5);
        dp.setBrush(color);
        dp.drawEllipse(centre, 2.5, 2.5);
        dp.setBrush(Qt::NoBrush);
        dp.setPen(QPen(color, 1.0));
        dp.drawEllipse(centre, 3.5, 3.5);
        return image;
    };
    for (const auto& d : hover_.dots) {
        const ChartPoint c = vp.toPixel(d.gamma);
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        if (c.x < -kDotSide || c.y < -kDotSide || c.x > width() + kDotSide || c.y > height() + kDotSide)
            continue;
        p.drawImage(QPointF(std::round(c.x - kDotSide / 2), std::round(c.y - kDotSide / 2)),
                    dotPicture(d.color));
    }

    const QRectF box = boxRect();
    if (box.isEmpty()) return;
    const QStringList lines = boxLines();
    // A soft shadow of black at 12 % spread over 4 pixels round the box.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 8));
        p.drawRoundedRect(box.adjusted(-i, -i, i, i), 5 + i, 5 + i);
    }
    p.setBrush(QColor::fromRgba(0xEDFFFFFF));  // white at 93 %
    p.setPen(QPen(QColor::fromRgba(0xFFBDBDBD), 0.8));
    p.drawRoundedRect(box, 5, 5);

    const QFont hf = headerFont();
    const QFontMetricsF hfm(hf, this);
    double y = box.top() + kBoxPadY;
    const double x = box.left() + kBoxPadX;
    p.setFont(hf);
    p.setPen(QColor::fromRgba(0xDD000000));
    p.drawText(QRectF(x, y, box.width(), hfm.height()), Qt::AlignLeft | Qt::AlignVCenter, lines.front());
    y += hfm.height() + kHeaderGap;

    const QFont rf = rowFont();
    const QFontMetricsF rfm(rf, this);
    const double lineH = std::max(kRowDot, rfm.height());
    p.setFont(rf);
    for (std::size_t i = 0; i < hover_.rows.size(); ++i) {
        const QColor color = argb(hover_.rows[i].color);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(x, y + (lineH - kRowDot) / 2, kRowDot, kRowDot));
        p.setPen(color);
        p.drawText(QRectF(x + kRowDot + kRowDotGap, y, box.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   lines[static_cast<qsizetype>(i) + 1]);
        y += lineH;
    }
}

}  // namespace korvex

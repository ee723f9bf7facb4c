#include "chart/line_chart_view.h"

#include "chart/smith_chart_view.h"
#include "common/background_work.h"
#include "common/worker_pools.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QThread>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace korvex {

namespace {

// Pixel coordinates far outside the widget are pulled in so that the raster engine never sees
// astronomically large values (a VSWR of 1e12 on a chart of 0..5).
constexpr double kPixelLimit = 1e6;

// Series of this many points in all are stroked on a worker, not in the frame; so are this many
// series whatever their length, each with a pen and dashes of its own (an archive of thousands of
// small sets).
constexpr std::size_t kLayeredPoints = 200'000;
constexpr std::size_t kLayeredSeries = 1'000;

bool strokedOnWorker(std::size_t points, std::size_t series) {
    return points >= kLayeredPoints || series >= kLayeredSeries;
}

double clampPixel(double v) {
    return std::clamp(v, -kPixelLimit, kPixelLimit);
}

QPen makePen(const QColor& c, double width, const std::vector<double>& dash) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::FlatCap);
    // Round joins cost three times as much to stroke as bevelled ones and look the same at 1.5 px.
    pen.setJoinStyle(Qt::BevelJoin);
    if (!dash.empty() && width > 0) {
        QList<qreal> pattern;
        // Qt measures dash lengths in pen widths.
        for (double d : dash) pattern << std::max(d, 0.1) / width;
        if (pattern.size() % 2) pattern << pattern.back();
        pen.setDashPattern(pattern);
    }
    return pen;
}

QSizeF textSize(const AxisText& t) {
    QFontMetricsF fm(t.font);
    return fm.size(Qt::TextSingleLine, t.text);
}

void drawText(QPainter& p, const AxisText& t, const QPointF& topLeft) {
    p.setFont(t.font);
    p.setPen(t.color);
    QFontMetricsF fm(t.font);
    p.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), t.text);
}

// Every k-th label of an axis, k the least that keeps neighbouring labels apart along the axis
// (`across` for the bottom axis, whose labels lie side by side): long labels of a narrow view would
// run into one another and read as one number. The grid keeps its lines.
std::vector<PlacedLabel> labelsApart(const std::vector<PlacedLabel>& labels, bool across) {
    constexpr double kGap = 6.0;
    const auto apart = [&](const QRectF& a, const QRectF& b) {
        return across ? std::max(a.left(), b.left()) - std::min(a.right(), b.right()) >= kGap
                      : std::max(a.top(), b.top()) - std::min(a.bottom(), b.bottom()) >= 0;
    };
    std::size_t step = 1;
    for (; step < labels.size(); ++step) {
        bool fits = true;
        for (std::size_t i = step; i < labels.size() && fits; i += step)
            fits = apart(labels[i - step].box, labels[i].box);
        if (fits) break;
    }
    std::vector<PlacedLabel> out;
    for (std::size_t i = 0; i < labels.size(); i += step) out.push_back(labels[i]);
    return out;
}

// A smooth curve through the points (Catmull-Rom turned into cubic Bezier pieces).
QPainterPath curveThrough(const QVector<QPointF>& pts) {
    QPainterPath path;
    if (pts.isEmpty()) return path;
    path.moveTo(pts[0]);
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const QPointF p0 = pts[std::max(i - 1, 0)];
        const QPointF p1 = pts[i];
        const QPointF p2 = pts[i + 1];
        const QPointF p3 = pts[std::min<int>(i + 2, pts.size() - 1)];
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    return path;
}

// The strokes of a solid polyline of pen width `width`. A run of points inside one pixel column
// is drawn as one bar from its lowest to its highest point, joined to the runs beside it: a noisy
// trace zig-zags over the full height several times per column, and the bar covers the same pixels
// to within the column. A tall bar is an opaque-edged rectangle, which the raster engine fills
// row by row at memory speed, where an antialiased line of the same height is rasterised scanline
// by scanline at many times the cost.
struct ColumnStrokes {
    std::vector<QLineF> lines;
    std::vector<QRect> bars;  // in column order
};

ColumnStrokes columnStrokes(const QPolygonF& line, double width) {
    constexpr double kTallBar = 6.0;  // px; shorter runs stay antialiased lines
    ColumnStrokes out;
    const int n = static_cast<int>(line.size());
    out.lines.reserve(static_cast<std::size_t>(std::max(n - 1, 0)));
    const double barWidth = std::max(1.0, std::round(width));
    int i = 0;
    bool prevBar = false;
    double prevTop = 0.0, prevBottom = 0.0;
    while (i < n) {
        const double column = std::floor(line[i].x());
        int lo = i, hi = i, j = i + 1;
        for (; j < n && std::floor(line[j].x()) == column; ++j) {
            if (line[j].y() < line[lo].y()) lo = j;
            if (line[j].y() > line[hi].y()) hi = j;
        }
        const bool bar = j - i > 2 && line[hi].y() - line[lo].y() >= kTallBar;
        const double top = std::floor(line[lo].y()), bottom = std::ceil(line[hi].y());
        if (i > 0) {
            if (bar && prevBar) {
                // Two bars side by side: only the gap between their spans needs a join.
                if (bottom < prevTop)
                    out.lines.emplace_back(QPointF(line[i - 1].x(), prevTop), QPointF(line[i].x(), bottom));
                else if (top > prevBottom)
                    out.lines.emplace_back(QPointF(line[i - 1].x(), prevBottom), QPointF(line[i].x(), top));
            } else {
                out.lines.emplace_back(line[i - 1], line[i]);
            }
        }
        if (bar) {
            // Centred on the column, rounded half up as the raster engine rounds a rectangle.
            const int left = static_cast<int>(std::floor(column + 1.0 - barWidth / 2));
            out.bars.emplace_back(left, static_cast<int>(top), static_cast<int>(barWidth),
                                  static_cast<int>(bottom - top));
        } else if (j - i <= 2) {
            for (int k = i; k + 1 < j; ++k) out.lines.emplace_back(line[k], line[k + 1]);
        } else {
            out.lines.emplace_back(line[lo], line[hi]);
        }
        prevBar = bar;
        prevTop = top;
        prevBottom = bottom;
        i = j;
    }
    return out;
}

}  // namespace

// A bar is filled row by row, so a noisy trace with a full-height bar in every column costs a row
// fill per pixel of its height per column. Neighbouring bars share most of their height: a run of
// touching bars is filled once over the height they all cover, and each bar adds only its parts
// above and below. A run ends where that shared height would fall below three quarters of the
// first bar's.
std::vector<QRect> mergedBars(const std::vector<QRect>& bars) {
    std::vector<QRect> out;
    out.reserve(bars.size());
    std::size_t i = 0;
    while (i < bars.size()) {
        int top = bars[i].top(), bottom = bars[i].bottom() + 1;
        const int minHeight = (3 * (bottom - top) + 3) / 4;
        std::size_t j = i + 1;
        for (; j < bars.size(); ++j) {
            const QRect& b = bars[j];
            if (b.left() > bars[j - 1].right() + 1 || b.left() < bars[j - 1].left()) break;
            const int t = std::max(top, b.top()), e = std::min(bottom, b.bottom() + 1);
            if (e - t < std::max(minHeight, 1)) break;
            top = t;
            bottom = e;
        }
        if (j == i + 1) {
            out.push_back(bars[i]);
        } else {
            out.emplace_back(QPoint(bars[i].left(), top), QPoint(bars[j - 1].right(), bottom - 1));
            for (std::size_t k = i; k < j; ++k) {
                const QRect& b = bars[k];
                if (b.top() < top) out.emplace_back(QPoint(b.left(), b.top()), QPoint(b.right(), top - 1));
                if (b.bottom() >= bottom)
                    out.emplace_back(QPoint(b.left(), bottom), QPoint(b.right(), b.bottom()));
            }
        }
        i = j;
    }
    return out;
}

std::vector<QRect> dashedBarRows(const std::vector<QRect>& bars, const std::vector<double>& pattern) {
    double period = 0.0;
    for (double d : pattern) period += d;
    // A period below half a pixel draws as a solid line, and stepping by a period too small to move
    // `from` would never end.
    if (!(period >= 0.5)) return bars;
    std::vector<QRect> out;
    for (const QRect& bar : bars) {
        for (double from = std::floor(bar.top() / period) * period; from <= bar.bottom(); from += period) {
            double at = from;
            for (std::size_t e = 0; e < pattern.size(); ++e) {
                const double a = at, b = at + pattern[e];
                at = b;
                if (e % 2 == 1) continue;
                // The rows whose centres lie in the drawn stretch [a, b).
                const int first = std::max(bar.top(), static_cast<int>(std::ceil(a - 0.5)));
                const int last = std::min(bar.bottom(), static_cast<int>(std::ceil(b - 0.5)) - 1);
                if (last >= first) out.emplace_back(bar.left(), first, bar.width(), last - first + 1);
            }
        }
    }
    return out;
}

LineChartView::LineChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
    animation_ = makeFrameAnimation(this, [this](double t) { stepAnimation(t); });
}

QVariantAnimation* makeFrameAnimation(QObject* owner, std::function<void(double)> step) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(LineChartView::kAnimationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant& v) { step(v.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [step] { step(1.0); });
    return animation;
}

void startFrameAnimation(QVariantAnimation* animation) {
    constexpr int kFrameMs = 16;
    animation->start();
    animation->setCurrentTime(kFrameMs);
}

namespace {

bool sameXs(const std::vector<ChartPoint>& a, const std::vector<ChartPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x) return false;
    return true;
}

bool sameYs(const std::vector<ChartPoint>& a, const std::vector<ChartPoint>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].y != b[i].y) return false;
    return true;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Puts `next` on show. Freeing the tens of thousands of traces of the configuration it replaces
// held the window thread for tens of milliseconds: so many are let go of on a worker (a stroking
// worker may hold them still, and then lets go of them itself).
void replaceShown(std::shared_ptr<LineChartData>& shown, LineChartData next) {
    std::shared_ptr<LineChartData> old =
        std::exchange(shown, std::make_shared<LineChartData>(std::move(next)));
    if (old->series.size() >= kLayeredSeries)
        startOnWorker(generalWorkerPool(), [old = std::move(old)]() mutable { old.reset(); });
}

}  // namespace

LineChartData& LineChartView::writableShown() {
    // A worker holding the configuration lets go of it once its strokes are prepared; until then
    // it reads the series, which must not change under it.
    if (shown_.use_count() > 1) shown_ = std::make_shared<LineChartData>(*shown_);
    return *shown_;
}

std::vector<LineSeries> LineChartView::takeSeries(std::size_t count) {
    auto& series = (targetShown_ ? writableShown() : target_).series;
    const auto end = series.begin() + static_cast<std::ptrdiff_t>(std::min(count, series.size()));
    return {std::make_move_iterator(series.begin()), std::make_move_iterator(end)};
}

void LineChartView::setData(LineChartData data) {
    // The frame on screen is where a move starts, also in the middle of one.
    fromX_ = shown_->xRange;
    fromY_ = shown_->yRange;
    const bool wasShown = frameValid_ || animation_->state() == QAbstractAnimation::Running;
    animation_->stop();
    target_ = std::move(data);
    targetShown_ = false;

    // Series too long to stroke in a frame's time are stroked on a worker: they are not moved
    // through frames that would each hold the window for as long, and their points are neither
    // compared nor kept to start a move from.
    std::size_t points = 0;
    for (const auto& s : target_.series) points += s.points.size();
    const bool still = strokedOnWorker(points, target_.series.size());
    // Only points drawn at the same frequencies move: a trace reduced for another view or another
    // data set has no point-by-point counterpart, and is shown at once.
    pointsMove_.assign(target_.series.size(), false);
    fromPoints_.resize(still ? 0 : target_.series.size());
    bool changed = fromX_ != target_.xRange || fromY_ != target_.yRange;
    for (std::size_t i = 0; !still && i < target_.series.size() && i < shown_->series.size(); ++i) {
        const auto& now = shown_->series[i].points;
        const auto& next = target_.series[i].points;
        if (next.size() < 2 || !sameXs(now, next) || sameYs(now, next)) continue;
        pointsMove_[i] = true;
        fromPoints_[i] = now;
        changed = true;
    }
    const bool move = changed && wasShown && isVisible() && !still;
    if (move) {
        replaceShown(shown_, target_);
    } else {
        replaceShown(shown_, std::move(target_));
        targetShown_ = true;
    }
    frameValid_ = false;
    ++frameCount_;
    if (move) startFrameAnimation(animation_);
    update();
}

bool LineChartView::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void LineChartView::stepAnimation(double t) {
    if (targetShown_) return;  // the move has ended: the frame shows the configuration
    LineChartData& shown = writableShown();
    shown.xRange = {lerp(fromX_.start, target_.xRange.start, t), lerp(fromX_.end, target_.xRange.end, t)};
    shown.yRange = {lerp(fromY_.start, target_.yRange.start, t), lerp(fromY_.end, target_.yRange.end, t)};
    for (std::size_t i = 0; i < pointsMove_.size(); ++i) {
        if (!pointsMove_[i]) continue;
        auto& pts = shown.series[i].points;
        const auto& from = fromPoints_[i];
        const auto& to = target_.series[i].points;
        for (std::size_t k = 0; k < pts.size(); ++k) pts[k].y = lerp(from[k].y, to[k].y, t);
    }
    if (t >= 1.0) {
        replaceShown(shown_, std::move(target_));
        targetShown_ = true;
    }
    frameValid_ = false;
    ++frameCount_;
    update();
}

void LineChartView::resizeEvent(QResizeEvent* e) {
    frameValid_ = false;
    ++frameCount_;
    QWidget::resizeEvent(e);
    if (e->size().width() != e->oldSize().width()) emit plotWidthChanged();
}

QRectF LineChartView::plotRect() const {
    const double left = shown_->left.titleSize + shown_->left.ticksSize;
    const double bottom = shown_->bottom.titleSize + shown_->bottom.ticksSize;
    return QRectF(left, 0, std::max(0.0, width() - left), std::max(0.0, height() - bottom));
}

namespace {

QPointF pixelOf(const ChartPoint& pt, const QRectF& r, ViewRange xRange, ViewRange yRange) {
    const double xs = xRange.span(), ys = yRange.span();
    const double x = xs == 0 ? r.left() : r.left() + (pt.x - xRange.start) / xs * r.width();
    const double y = ys == 0 ? r.bottom() : r.bottom() - (pt.y - yRange.start) / ys * r.height();
    return {clampPixel(x), clampPixel(y)};
}

}  // namespace

QPointF LineChartView::toPixel(const ChartPoint& pt) const {
    return pixelOf(pt, plotRect(), shown_->xRange, shown_->yRange);
}

double lonePointRadius(double lineWidth) {
    return std::max(3.5, lineWidth);
}

void drawLonePoint(QPainter& p, QPointF centre, const QColor& color, double lineWidth) {
    const double r = lonePointRadius(lineWidth);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, r, r);
}

std::vector<double> LineChartView::axisValues(ViewRange range, double interval) {
    std::vector<double> out;
    if (!(range.end >= range.start)) return out;
    out.push_back(range.start);
    if (interval > 0 && std::isfinite(interval) && range.span() / interval < kMostTicks) {
        // Each tick is counted from the first, never stepped from the one before: an interval below
        // the rounding step of the values would leave a stepped tick where it was for ever.
        const double first = std::floor(range.start / interval);
        for (int k = 0; k <= kMostTicks; ++k) {
            const double v = (first + k) * interval;
            if (!(v < range.end - interval * 1e-9)) break;
            if (v > out.back()) out.push_back(v);
        }
    }
    if (range.end > out.back()) out.push_back(range.end);
    return out;
}

void LineChartView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!frameValid_ || frame_.size() != pixels) {
        // A frame of the same size is painted over: a new one costs a page fault per 4 KiB.
        if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(dpr);
        // The series may be painted into the frame's pixels from other threads: its buffer is
        // taken before the painter opens it.
        frame_.bits();
        QPainter fp(&frame_);
        paintFrame(fp, &frame_);
        frameValid_ = true;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), frame_);
}

void LineChartView::paintFrame(QPainter& p, QImage* frame) const {
    p.fillRect(rect(), shown_->background);
    const QRectF plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0) return;

    p.setRenderHint(QPainter::Antialiasing, false);
    paintAxes(p, plot);

    // Clip per side: a side without clipping lets the series run to the widget's edge.
    QRectF clip = plot;
    if (!shown_->clipTop) clip.setTop(0);
    if (!shown_->clipLeft) clip.setLeft(0);
    if (!shown_->clipRight) clip.setRight(width());
    if (!shown_->clipBottom) clip.setBottom(height());
    // The raster engine clips to the rectangle's edges rounded to whole pixels; the bands of the
    // series are cut on the same pixels.
    const QRect clipPixels(QPoint(qRound(clip.left()), qRound(clip.top())),
                           QPoint(qRound(clip.right()) - 1, qRound(clip.bottom()) - 1));
    p.save();
    p.setClipRect(clip);
    p.setRenderHint(QPainter::Antialiasing, true);
    paintSeries(p, clipPixels, frame);
    p.restore();

    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    p.setClipRect(plot.adjusted(0, -plot.top(), 0, 0));
    paintExtraLines(p, plot);
    p.restore();
    paintDots(p, plot);

    if (shown_->borderWidth > 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(shown_->borderColor, shown_->borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot.adjusted(0, 0, -1, -1));
    }
}

std::vector<PlacedLabel> LineChartView::tickLabels(bool bottom, const QRectF& plot) const {
    const AxisSide& side = bottom ? shown_->bottom : shown_->left;
    const ViewRange range = bottom ? shown_->xRange : shown_->yRange;
    std::vector<PlacedLabel> labels;
    if (!side.tickLabel) return labels;
    for (double v : axisValues(range, side.interval)) {
        auto t = side.tickLabel(v, range);
        if (!t) continue;
        const QSizeF s = textSize(*t);
        QPointF at;
        if (bottom) {
            // Centred on the tick, kept 6 px inside the axis ends, 8 px below the plot.
            const double x = toPixel({v, 0}).x() - s.width() / 2;
            at = {std::clamp(x, plot.left() + 6, std::max(plot.left() + 6, plot.right() - 6 - s.width())),
                  plot.bottom() + 8};
        } else {
            // Right-aligned 4 px left of the plot, centred on the tick.
            at = {plot.left() - 4 - s.width(), toPixel({0, v}).y() - s.height() / 2};
        }
        labels.push_back({std::move(*t), QRectF(at, s)});
    }
    return labelsApart(labels, bottom);
}

std::vector<PlacedLabel> LineChartView::tickLabels(bool bottom) const {
    return tickLabels(bottom, plotRect());
}

void LineChartView::paintAxes(QPainter& p, const QRectF& plot) const {
    // Grid. A see-through hairline is blended span by span, and the raster engine hands the spans of
    // every long line to its thread pool: twenty grid lines cost milliseconds of thread wake-ups per
    // frame. Over an opaque background the blended colour is known beforehand, so hairlines are
    // filled as one-pixel rectangles of it, on the pixels the aliased line would cover.
    const bool hairline = shown_->gridWidth > 0 && shown_->gridWidth <= 1.0;
    const bool preBlend = hairline && shown_->background.alpha() == 255;
    QColor gridFill;
    if (preBlend) {
        const double a = shown_->gridColor.alphaF() * shown_->gridWidth;
        auto mix = [a](int top, int bottom) {
            return static_cast<int>(std::lround(bottom + (top - bottom) * a));
        };
        gridFill = QColor(mix(shown_->gridColor.red(), shown_->background.red()),
                          mix(shown_->gridColor.green(), shown_->background.green()),
                          mix(shown_->gridColor.blue(), shown_->background.blue()));
    }
    auto pixelSpan = [](double a, double b) {
        const double lo = std::floor(std::min(a, b)), hi = std::floor(std::max(a, b));
        return std::pair{static_cast<int>(lo), static_cast<int>(hi - lo) + 1};
    };
    p.setPen(QPen(shown_->gridColor, shown_->gridWidth));
    if (shown_->drawHorizontalGrid && shown_->yRange.span() > 0) {
        const auto [left, wide] = pixelSpan(plot.left(), plot.right());
        for (double v : axisValues(shown_->yRange, shown_->horizontalGridInterval)) {
            const double y = toPixel({0, v}).y();
            if (preBlend)
                p.fillRect(QRect(left, static_cast<int>(std::floor(y)), wide, 1), gridFill);
            else
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    if (shown_->drawVerticalGrid && shown_->xRange.span() > 0) {
        const auto [top, tall] = pixelSpan(plot.top(), plot.bottom());
        for (double v : axisValues(shown_->xRange, shown_->verticalGridInterval)) {
            const double x = toPixel({v, 0}).x();
            if (preBlend)
                p.fillRect(QRect(static_cast<int>(std::floor(x)), top, 1, tall), gridFill);
            else
                p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }

    // Left side: tick labels right-aligned next to the plot, the title rotated in its band.
    const AxisSide& l = shown_->left;
    for (const PlacedLabel& label : tickLabels(false, plot)) drawText(p, label.text, label.box.topLeft());
    if (l.title) {
        const QSizeF s = textSize(*l.title);
        p.save();
        p.translate(l.titleSize / 2, plot.center().y());
        p.rotate(-90);
        drawText(p, *l.title, QPointF(-s.width() / 2, -s.height() / 2));
        p.restore();
    }

    // Bottom side: tick labels 8 px below the plot, kept 6 px inside the axis ends.
    const AxisSide& b = shown_->bottom;
    for (const PlacedLabel& label : tickLabels(true, plot)) drawText(p, label.text, label.box.topLeft());
    if (b.title) {
        const QSizeF s = textSize(*b.title);
        const double top = plot.bottom() + b.ticksSize + (b.titleSize - s.height()) / 2;
        drawText(p, *b.title, QPointF(plot.center().x() - s.width() / 2, top));
    }
}

namespace {

// One series ready to draw, in pixels: what drawing it in any band of the frame needs, worked out
// once per frame.
struct SeriesStrokes {
    QColor color;
    QPen pen;
    std::vector<QPainterPath> paths;  // a curved series
    std::vector<QLineF> lines;        // antialiased segments, dashes already cut
    std::vector<QRect> bars;          // aliased fills: tall column runs, merged
    // For a dashed series, whether each row of the widget lies in a drawn stretch of the pattern,
    // counted from the top, as dashedBarRows keeps them.
    std::vector<unsigned char> drawnRows;
};

SeriesStrokes strokesOf(const LineSeries& s, const std::vector<QPolygonF>& runs, int height) {
    SeriesStrokes out;
    out.color = s.color;
    if (s.curved) {
        out.pen = makePen(s.color, s.width, s.dash);
        for (const QPolygonF& run : runs) out.paths.push_back(curveThrough(run));
        return out;
    }
    // Separate segments take the rasteriser's fast path for wide antialiased lines: a polyline is
    // filled as one path, whose cost explodes on a trace that zig-zags over the full height in
    // every pixel column. The dashes are cut here for the same reason.
    out.pen = QPen(s.color, s.width);
    out.pen.setCapStyle(s.dash.empty() && s.color.alpha() == 255 ? Qt::SquareCap : Qt::FlatCap);
    const DashCutter dashes(s.dash);
    for (const QPolygonF& run : runs) {
        // Each run between gaps starts the pattern afresh.
        DashCutter cutter = dashes;
        ColumnStrokes strokes = columnStrokes(run, s.width);
        if (s.dash.empty())
            out.lines.insert(out.lines.end(), strokes.lines.begin(), strokes.lines.end());
        else
            for (const QLineF& l : strokes.lines) cutter.cut(l.p1(), l.p2(), out.lines);
        // A dashed noisy trace is cut into as many dashes as its zig-zags are long: its tall
        // column runs become bars too, drawn in the dash pattern's rows.
        for (const QRect& bar : mergedBars(strokes.bars)) out.bars.push_back(bar);
    }
    if (!s.dash.empty() && !out.bars.empty()) {
        out.drawnRows.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
        for (const QRect& row : dashedBarRows({QRect(0, 0, 1, height)}, dashes.pattern()))
            std::fill(out.drawnRows.begin() + row.top(), out.drawnRows.begin() + row.bottom() + 1, 1);
    }
    return out;
}

// Where a band of the frame is painted: `painter` paints the widget's columns [left, right)
// inside `clip` (widget pixels). Where `pixels` is set, it is the same band's first row of
// premultiplied ARGB pixels at one pixel per widget pixel, its first pixel being the widget's
// column `left`, so that opaque bars are written there directly rather than handed to the painter
// one rectangle per dash.
struct Band {
    QPainter& painter;
    int left, right;
    QRect clip;
    uchar* pixels = nullptr;
    qsizetype bytesPerLine = 0;
};

void drawStrokes(const SeriesStrokes& s, Band& band) {
    QPainter& p = band.painter;
    p.setPen(s.pen);
    p.setBrush(Qt::NoBrush);
    for (const QPainterPath& path : s.paths) p.drawPath(path);
    // Only the segments that reach into the band: each is stroked on its own, so leaving out the
    // others changes no pixel of it.
    const double reach = s.pen.widthF() + 2;
    std::vector<QLineF> lines;
    lines.reserve(s.lines.size());
    for (const QLineF& l : s.lines) {
        if (std::max(l.x1(), l.x2()) + reach < band.left || std::min(l.x1(), l.x2()) - reach > band.right)
            continue;
        lines.push_back(l);
    }
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    if (s.bars.empty()) return;

    const QRect inBand =
        band.clip & QRect(band.left, band.clip.top(), band.right - band.left, band.clip.height());
    const bool dashed = !s.drawnRows.empty();
    if (band.pixels && s.color.alpha() == 255) {
        // An opaque colour over anything is the colour itself.
        const QRgb value = s.color.rgba();
        const int rows = static_cast<int>(s.drawnRows.size());
        uchar* const bits = band.pixels;
        const qsizetype stride = band.bytesPerLine;
        for (const QRect& bar : s.bars) {
            const QRect r = bar & inBand;
            if (r.isEmpty()) continue;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (dashed && (y >= rows || !s.drawnRows[static_cast<std::size_t>(y)])) continue;
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
                std::fill(line + (r.left() - band.left), line + (r.right() + 1 - band.left), value);
            }
        }
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& bar : s.bars) {
        const QRect r = bar & inBand;
        if (r.isEmpty()) continue;
        if (!dashed) {
            p.fillRect(r, s.color);
            continue;
        }
        // Each run of drawn rows as one rectangle.
        const int rows = static_cast<int>(s.drawnRows.size());
        for (int y = r.top(); y <= r.bottom() && y < rows;) {
            if (!s.drawnRows[static_cast<std::size_t>(y)]) {
                ++y;
                continue;
            }
            int e = y;
            while (e + 1 <= r.bottom() && e + 1 < rows && s.drawnRows[static_cast<std::size_t>(e + 1)]) ++e;
            p.fillRect(QRect(r.left(), y, r.width(), e - y + 1), s.color);
            y = e + 1;
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace

namespace {

// What the series are drawn from: they are stroked on the interface thread, or on a worker from a
// copy.
struct SeriesView {
    QRectF plot;
    ViewRange xRange, yRange;
    int height = 0;
};

// A series in pixels: the runs of its finite points, and its points lying alone, with the style it is
// stroked in but not its points.
struct SeriesRuns {
    LineSeries style;
    std::vector<QPolygonF> runs;
    std::vector<QPointF> lone;
    std::size_t points = 0;
};

// The series' runs, made at once on `helpers` and the calling thread, or on the calling thread alone
// with none.
std::vector<SeriesRuns> runsOf(const std::vector<const LineSeries*>& drawn, const SeriesView& view,
                               QThreadPool* helpers) {
    std::vector<SeriesRuns> out(drawn.size());
    auto prepare = [&](int i) {
        const LineSeries& s = *drawn[static_cast<std::size_t>(i)];
        SeriesRuns& r = out[static_cast<std::size_t>(i)];
        r.style.color = s.color;
        r.style.width = s.width;
        r.style.dash = s.dash;
        r.style.curved = s.curved;
        r.runs.resize(1);
        for (const auto& pt : s.points) {
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) {
                if (!r.runs.back().isEmpty()) r.runs.emplace_back();
                continue;
            }
            r.runs.back().push_back(pixelOf(pt, view.plot, view.xRange, view.yRange));
        }
        for (const QPolygonF& run : r.runs)
            if (run.size() == 1) r.lone.push_back(run.front());
        std::erase_if(r.runs, [](const QPolygonF& run) { return run.size() < 2; });
        for (const QPolygonF& run : r.runs) r.points += static_cast<std::size_t>(run.size());
    };
    runInParallel(static_cast<int>(drawn.size()), prepare, helpers);
    return out;
}

// Hands `paint` the strokes of the series in order, a slice at a time. Thousands of dashed noisy
// traces are cut into tens of millions of dashes, over a gigabyte held at once; painted slice by
// slice in the same order, each band's pixels come out the same.
void forEachStrokeSlice(const std::vector<SeriesRuns>& series, int height, QThreadPool* helpers,
                        const std::function<void(const std::vector<SeriesStrokes>&)>& paint) {
    constexpr std::size_t kSlicePoints = 256 * 1024;
    for (std::size_t begin = 0; begin < series.size();) {
        std::size_t end = begin, points = 0;
        while (end < series.size() && (end == begin || points < kSlicePoints)) points += series[end++].points;
        std::vector<SeriesStrokes> strokes(end - begin);
        runInParallel(
            static_cast<int>(strokes.size()),
            [&](int i) {
                const SeriesRuns& r = series[begin + static_cast<std::size_t>(i)];
                strokes[static_cast<std::size_t>(i)] = strokesOf(r.style, r.runs, height);
            },
            helpers);
        paint(strokes);
        begin = end;
    }
}

// The lone points of the series whose centres lie inside `clip`, each drawn whole: a set of one
// frequency lies on the view's first column, where the series' clip would cut its dot in half.
void paintLonePoints(QPainter& p, const std::vector<SeriesRuns>& series, const QRect& clip) {
    const QRectF inside = QRectF(clip).adjusted(-0.5, -0.5, 0.5, 0.5);
    p.save();
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& s : series)
        for (const QPointF& c : s.lone)
            if (inside.contains(c)) drawLonePoint(p, c, s.style.color, s.style.width);
    p.restore();
}

// Every band is an image over `image`'s own pixels: the painters write side by side into one
// buffer and never into each other's columns. (The image is not shared: taking its pixels copies
// nothing.)
void paintBands(const std::vector<SeriesStrokes>& strokes, const QRect& clip, QImage& image,
                QThreadPool* helpers) {
    uchar* const bits = image.bits();
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 8);
    const int width = clip.width();
    runInParallel(
        bands,
        [&](int t) {
            const int left = clip.left() + width * t / bands, right = clip.left() + width * (t + 1) / bands;
            if (right <= left) return;
            uchar* const first = bits + static_cast<qsizetype>(left) * 4;
            QImage pixels(first, right - left, image.height(), image.bytesPerLine(), image.format());
            QPainter bp(&pixels);
            bp.translate(-left, 0);
            const QRect bandClip = clip & QRect(left, clip.top(), right - left, clip.height());
            bp.setClipRect(bandClip);
            bp.setRenderHint(QPainter::Antialiasing, true);
            Band band{bp, left, right, bandClip, first, image.bytesPerLine()};
            for (const auto& s : strokes) drawStrokes(s, band);
        },
        helpers);
}

}  // namespace

void LineChartView::paintSeries(QPainter& p, const QRect& clip, QImage* frame) const {
    std::vector<const LineSeries*> drawn;
    std::size_t points = 0;
    for (const auto& s : shown_->series) {
        if (s.points.empty() || s.color.alpha() == 0 || s.width <= 0) continue;
        points += s.points.size();
        drawn.push_back(&s);
    }
    if (drawn.empty()) return;
    const SeriesView view{plotRect(), shown_->xRange, shown_->yRange, height()};

    // Long noisy traces cost far more to draw than the rest of the frame. With many points the
    // frame's columns are split into bands painted at once, each band drawing every series in
    // order over its own columns: the picture is the one painting them here gives, but for a
    // rounding step of the antialiasing where a line crosses from one band into the next.
    constexpr std::size_t kBandedPoints = 4000;
    const bool banded = frame && parallelPaint_ && points >= kBandedPoints &&
                        frame->devicePixelRatio() == 1.0 &&
                        frame->format() == QImage::Format_ARGB32_Premultiplied;
    if (!banded) {
        const std::vector<SeriesRuns> series = runsOf(drawn, view, nullptr);
        // The painter clips; the bars are only kept inside the widget.
        const QRect near = clip.adjusted(-1, -1, 1, 1) & rect();
        Band band{p, near.left(), near.right() + 1, near};
        forEachStrokeSlice(series, view.height, nullptr, [&](const std::vector<SeriesStrokes>& strokes) {
            for (const auto& s : strokes) drawStrokes(s, band);
        });
        paintLonePoints(p, series, clip);
        return;
    }
    // Hundreds of see-through traces of a drift analysis are over half a million antialiased
    // segments: seconds of stroking on a loaded machine. Such a set is stroked on a worker into a
    // see-through layer laid over the frame once done; the frame shows the rest of the chart
    // meanwhile.
    if (strokedOnWorker(points, drawn.size()) && !isAnimating()) {
        if (layerFrame_ == frameCount_ && layer_.size() == frame->size()) {
            // The layer holds nothing outside the series' clip but whole lone points.
            p.save();
            p.setClipping(false);
            p.drawImage(QPointF(0, 0), layer_);
            p.restore();
            return;
        }
        // One layer at a time: its hand-over repaints, and that frame asks for the data then shown.
        if (layering_) return;
        layering_ = true;
        auto* self = const_cast<LineChartView*>(this);
        // `drawn` points into the shared configuration, which is never changed in place while
        // held here. It is let go once the series are in pixels (everything in it may be freed on
        // this thread), so that a rebuild that hands the traces back meanwhile copies nothing.
        runInBackground(
            self, chartWorkerPool(),
            [held = std::shared_ptr<const LineChartData>(shown_), drawn = std::move(drawn), view, clip,
             pixels = frame->size()]() mutable {
                QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                QThreadPool* const helpers = chartWorkerPool();
                const std::vector<SeriesRuns> series = runsOf(drawn, view, helpers);
                drawn.clear();
                held.reset();
                forEachStrokeSlice(series, view.height, helpers,
                                   [&](const std::vector<SeriesStrokes>& strokes) {
                                       paintBands(strokes, clip, layer, helpers);
                                   });
                QPainter lp(&layer);
                paintLonePoints(lp, series, clip);
                return layer;
            },
            [self, shown = frameCount_](QImage layer) {
                self->layering_ = false;
                if (shown == self->frameCount_) {
                    self->layer_ = std::move(layer);
                    self->layerFrame_ = shown;
                }
                // A frame painted while this layer was stroked lacks its series: it is painted
                // again, with this layer or asking for one of the data it shows.
                self->frameValid_ = false;
                self->update();
            });
        return;
    }
    QThreadPool* const helpers = generalWorkerPool();
    const std::vector<SeriesRuns> series = runsOf(drawn, view, helpers);
    forEachStrokeSlice(series, view.height, helpers, [&](const std::vector<SeriesStrokes>& strokes) {
        paintBands(strokes, clip, *frame, helpers);
    });
    paintLonePoints(p, series, clip);
}

void LineChartView::paintExtraLines(QPainter& p, const QRectF& plot) const {
    // Only the labels of this paint are kept, so texts left behind by a move are let go.
    QHash<QString, LaidOutLabel> laidOut;
    auto drawLabel = [&](const LineLabel& l, const QPointF& anchor, bool vertical) {
        if (!l.show || l.text.isEmpty()) return;
        const QString key = l.font.key() + QChar(0) + l.text;
        auto found = laidOut.find(key);
        if (found == laidOut.end()) {
            const auto kept = labelTexts_.constFind(key);
            if (kept != labelTexts_.cend()) {
                found = laidOut.insert(key, *kept);
            } else {
                LaidOutLabel made{QStaticText(l.text),
                                  QFontMetricsF(l.font).size(Qt::TextSingleLine, l.text)};
                made.text.setTextFormat(Qt::PlainText);
                made.text.setPerformanceHint(QStaticText::AggressiveCaching);
                made.text.prepare(p.transform(), l.font);
                found = laidOut.insert(key, std::move(made));
            }
        }
        const QSizeF ts = found->size;
        const QSizeF box(ts.width() + 2 * l.padding, ts.height() + 2 * l.padding);
        QPointF tl;
        if (vertical) {
            if (l.alignment & Qt::AlignLeft)
                tl = QPointF(anchor.x() - box.width(), plot.center().y() - box.height() / 2);
            else if (l.alignment & Qt::AlignRight)
                tl = QPointF(anchor.x(), plot.center().y() - box.height() / 2);
            else
                tl = QPointF(anchor.x() - box.width() / 2, plot.bottom() - l.bottomInset - box.height());
        } else {
            tl = QPointF(plot.right() - box.width(), anchor.y() - box.height());
        }
        const QRectF r(tl, box);
        if (l.background.alpha() > 0) p.fillRect(r, l.background);
        p.setFont(l.font);
        p.setPen(l.textColor);
        p.drawStaticText(r.center() - QPointF(ts.width() / 2, ts.height() / 2), found->text);
    };
    for (const auto& line : shown_->verticalLines) {
        const double x = toPixel({line.value, 0}).x();
        if (x < plot.left() - 0.5 || x > plot.right() + 0.5) continue;
        p.setPen(makePen(line.color, line.width, line.dash));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        drawLabel(line.label, QPointF(x, 0), true);
    }
    for (const auto& line : shown_->horizontalLines) {
        const double y = toPixel({0, line.value}).y();
        if (y < plot.top() - 0.5 || y > plot.bottom() + 0.5) continue;
        p.setPen(makePen(line.color, line.width, line.dash));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        drawLabel(line.label, QPointF(0, y), false);
    }
    labelTexts_ = std::move(laidOut);
}

void LineChartView::paintDots(QPainter& p, const QRectF& plot) const {
    const QRectF area = rect();
    for (const auto& s : shown_->series) {
        if (!s.dotPainter) continue;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const auto& pt = s.points[i];
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
            const QPointF c = toPixel(pt);
            if (c.x() < plot.left() - 1 || c.x() > plot.right() + 1 || c.y() > plot.bottom() + 1) continue;
            if (auto painter = s.dotPainter(pt, static_cast<int>(i))) {
                p.save();
                painter->draw(p, c, area);
                p.restore();
            }
        }
    }
}

bool LineChartView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QPointF pos = help->pos();
        const QRectF plot = plotRect();
        QString hint;
        if (pos.x() < plot.left() && pos.x() >= shown_->left.titleSize && pos.y() <= plot.bottom())
            hint = shown_->left.ticksHint;
        else if (pos.x() >= plot.left() && pos.y() > plot.bottom() &&
                 pos.y() <= plot.bottom() + shown_->bottom.ticksSize)
            hint = shown_->bottom.ticksHint;
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(e);
}

void LineChartView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    const QRectF plot = plotRect();
    if (pos.x() < plot.left() && pos.y() <= plot.bottom()) {
        if (pos.x() < shown_->left.titleSize)
            emit leftTitleDoubleClicked();
        else
            emit leftTicksDoubleClicked();
    } else if (pos.y() > plot.bottom() && pos.x() >= plot.left()) {
        if (pos.y() > plot.bottom() + shown_->bottom.ticksSize)
            emit bottomTitleDoubleClicked();
        else
            emit bottomTicksDoubleClicked();
    }
    QWidget::mouseDoubleClickEvent(e);
}

}  // namespace korvex

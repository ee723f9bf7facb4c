#include "chart/smith_chart_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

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

    void add(QPointF p) {
        if (!current_.isEmpty()) {
            const QPointF& last = current_.constLast();
            if (std::abs(p.x() - last.x()) < 0.5 && std::abs(p.y() - last.y()) < 0.5) {
                pending_ = p;
                hasPending_ = true;
                return;
            }
        }
        current_.append(p);
        hasPending_ = false;
    }

    void flush() {
        if (hasPending_) current_.append(pending_);
        hasPending_ = false;
        if (current_.size() >= 2) out_.push_back(std::move(current_));
        current_ = QPolygonF();
    }

  private:
    std::vector<QPolygonF>& out_;
    QPolygonF current_;
    QPointF pending_;
    bool hasPending_ = false;
};

}  // namespace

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
    QPointF prev;
    bool havePrev = false;
    for (const auto& g : points) {
        const QPointF cur(vp.toPixelX(g.x), vp.toPixelY(g.y));
        if (!std::isfinite(cur.x()) || !std::isfinite(cur.y())) {
            builder.flush();
            havePrev = false;
            continue;
        }
        const bool curInside = safe.contains(cur);
        if (!havePrev) {
            if (curInside) builder.add(cur);
        } else if (curInside && safe.contains(prev)) {
            builder.add(cur);
        } else {
            QPointF a = prev, b = cur;
            if (!clipSegment(a, b, safe)) {
                builder.flush();
            } else {
                if (!safe.contains(prev)) {
                    builder.flush();
                    builder.add(a);
                }
                builder.add(b);
                if (!curInside) builder.flush();
            }
        }
        prev = cur;
        havePrev = true;
    }
    builder.flush();
    return out;
}

QVector<qreal> qtDashPattern(const std::vector<double>& dash, double width) {
    QVector<qreal> out;
    const double unit = width > 0 ? width : 1.0;
    for (double d : dash) out.append(std::max(d, 0.0) / unit);
    // Qt wants pairs of drawn and skipped lengths; an odd list repeats, as it does in a path dash.
    if (out.size() % 2 == 1) out += QVector<qreal>(out);
    return out;
}

SmithChartView::SmithChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SmithChartView::setData(SmithChartData data) {
    data_ = std::move(data);
    update();
}

SmithViewport SmithChartView::viewport() const {
    return {data_.xView, data_.yView, static_cast<double>(width()), static_cast<double>(height())};
}

void SmithChartView::paintSeries(QPainter& p, const SmithViewport& vp, const std::vector<ChartPoint>& points,
                                 QColor color, double width, const std::vector<double>& dash) const {
    if (width <= 0.0 || points.size() < 2) return;
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::BevelJoin);
    if (!dash.empty()) pen.setDashPattern(qtDashPattern(dash, width));
    p.setPen(pen);
    for (const auto& line : smithPolylines(points, vp, QRectF(rect()))) p.drawPolyline(line);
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
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::Antialiasing, true);
    const SmithViewport vp = viewport();

    for (const auto& s : buildSmithBackground()) paintSeries(p, vp, s.points, argb(s.color), s.width, s.dash);
    if (data_.showQCircles) {
        for (const auto& s : buildSmithQCircleBars(data_.qCircleValue)) {
            paintSeries(p, vp, s.points, argb(s.color), s.width, s.dash);
        }
    }
    for (const auto& d : data_.markerDots) {
        const ChartPoint c = vp.toPixel(d.gamma);
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        drawLabelDot(p, QPointF(c.x, c.y), QString::fromStdString(d.label), argb(d.dotColor),
                     argb(d.textColor));
    }
    for (const auto& t : data_.traces) paintSeries(p, vp, t.points, t.color, t.width, t.dash);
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

QStringList SmithHoverLayer::boxLines() const {
    QStringList out;
    if (!hover_.pos || !hover_.freqGhz || hover_.rows.empty()) return out;
    out << QString::fromStdString(smithHoverHeaderText(*hover_.freqGhz));
    for (const auto& r : hover_.rows) out << rowText(r);
    return out;
}

QSizeF SmithHoverLayer::boxSize() const {
    const QFontMetricsF hfm(headerFont(), this);
    const QFontMetricsF rfm(rowFont(), this);
    double w = hfm.horizontalAdvance(QString::fromStdString(smithHoverHeaderText(*hover_.freqGhz)));
    double h = hfm.height() + kHeaderGap;
    for (const auto& r : hover_.rows) {
        w = std::max(w, kRowDot + kRowDotGap + rfm.horizontalAdvance(rowText(r)));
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
    for (const auto& d : hover_.dots) {
        const ChartPoint c = vp.toPixel(d.gamma);
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        const QPointF centre(c.x, c.y);
        const QColor color = argb(d.color);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 3.5, 3.5);
        p.setBrush(color);
        p.drawEllipse(centre, 2.5, 2.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, 1.0));
        p.drawEllipse(centre, 3.5, 3.5);
    }

    const QRectF box = boxRect();
    if (box.isEmpty()) return;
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
    p.drawText(QRectF(x, y, box.width(), hfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(smithHoverHeaderText(*hover_.freqGhz)));
    y += hfm.height() + kHeaderGap;

    const QFont rf = rowFont();
    const QFontMetricsF rfm(rf, this);
    const double lineH = std::max(kRowDot, rfm.height());
    p.setFont(rf);
    for (const auto& r : hover_.rows) {
        const QColor color = argb(r.color);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(x, y + (lineH - kRowDot) / 2, kRowDot, kRowDot));
        p.setPen(color);
        p.drawText(QRectF(x + kRowDot + kRowDotGap, y, box.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   rowText(r));
        y += lineH;
    }
}

}  // namespace korvex

#include "chart/smith_matching_trace_painter.h"

#include <QPainter>
#include <cmath>

#include "chart/smith_chart_view.h"

namespace korvex {

namespace {

void paintDot(QPainter& p, QPointF c, SmithTraceDot::Kind kind) {
    switch (kind) {
        case SmithTraceDot::Kind::intermediate:
            p.setPen(QPen(QColor::fromRgba(0xFF4CAF50), 1.0));
            p.setBrush(QColor::fromRgba(0xFFB2FF59));
            p.drawEllipse(c, 2.5, 2.5);
            break;
        case SmithTraceDot::Kind::end:
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(c, 3.0, 3.0);
            break;
        case SmithTraceDot::Kind::start:
            p.setPen(QPen(Qt::black, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(c.x() - 3.0, c.y() - 3.0, 6.0, 6.0));
            break;
    }
}

}  // namespace

void paintSmithMatchingTrace(QPainter& p, const SmithViewport& viewport, const QRectF& bounds,
                             const std::vector<SmithTraceLayer>& layers) {
    p.save();
    for (const auto& layer : layers) {
        const SmithSeries& s = layer.path;
        QPen pen(QColor::fromRgba(s.color), s.width);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (const QPolygonF& line : smithPolylines(s.points, viewport, bounds)) {
            const std::vector<QLineF> segments = dashedSegments(line, s.dash);
            p.drawLines(segments.data(), static_cast<int>(segments.size()));
        }
        for (const auto& d : layer.dots) {
            const ChartPoint c = viewport.toPixel(d.gamma);
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
            paintDot(p, QPointF(c.x, c.y), d.kind);
        }
    }
    p.restore();
}

}  // namespace korvex

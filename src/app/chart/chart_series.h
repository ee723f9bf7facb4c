#pragma once

#include <QString>

#include "chart/line_chart_view.h"

namespace korvex {

// The triangle and label of a maximum (red, above) or minimum (blue, below) peak.
class PeakDotPainter : public DotPainter {
  public:
    PeakDotPainter(bool isMax, QString label) : isMax(isMax), label(std::move(label)) {}
    QSizeF size() const override { return {10, 10}; }
    void draw(QPainter& p, QPointF centre, const QRectF& area) const override;

    bool isMax;
    QString label;
};

// The black dot where a reference line crosses a trace, with its value in red.
class LineIntersectDotPainter : public DotPainter {
  public:
    LineIntersectDotPainter(QString label, bool labelAbove)
        : label(std::move(label)), labelAbove(labelAbove) {}
    QSizeF size() const override { return {9, 9}; }
    void draw(QPainter& p, QPointF centre, const QRectF& area) const override;

    QString label;
    bool labelAbove;
};

// Frequency text of the chart's read-outs: "1.234G" from 1 GHz up, else "800.0M".
QString frequencyShortText(double ghz);

}  // namespace korvex

/*
 * Paints the line sample used in the file rows and in the style dialog, and a label that elides
 * its text on the right. LineSampleWidget keeps a colour and a pattern and draws a 2-pixel stroke
 * through the segments that dashSegments returns. ElidedLabel paints its own text so that it is
 * cut to the contents width with an ellipsis.
 */
#include "chart/line_style_widgets.h"

#include <QPainter>

#include "chart/file_list_model.h"

namespace korvex {

LineSampleWidget::LineSampleWidget(bool rowPreview, QWidget* parent)
    : QWidget(parent), rowPreview_(rowPreview) {}

void LineSampleWidget::setStyle(const QColor& color, const std::vector<int>& pattern) {
    // The dialog's refresh() sets every sample on each click; unchanged samples skip the repaint.
    if (color == color_ && pattern == pattern_) return;
    color_ = color;
    pattern_ = pattern;
    update();
}

void LineSampleWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A row preview gets round ends, the dialog's sample flat ones.
    p.setPen(QPen(color_, 2, Qt::SolidLine, rowPreview_ ? Qt::RoundCap : Qt::FlatCap));
    const double y = height() / 2.0;
    // The row preview's 2-pixel inset leaves room for the round caps, which reach half the pen
    // width past each end.
    const double x0 = rowPreview_ ? 2 : 0, x1 = rowPreview_ ? width() - 2 : width();
    // Each pair from dashSegments is one drawn dash between x0 and x1, on the middle line.
    for (const auto& [a, b] : dashSegments(x0, x1, pattern_)) p.drawLine(QPointF(a, y), QPointF(b, y));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    // The text is cut to the contents width at each paint, so a resize re-elides it.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace korvex

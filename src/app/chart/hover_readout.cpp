#include "chart/hover_readout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "chart/chart_pointer_math.h"
#include "chart/smith_chart_view.h"

namespace korvex {

namespace {

constexpr double kPadX = 8, kPadY = 6, kRowGap = 2, kDot = 7;

QFont headerFont() {
    return chartPixelFont(11, QFont::Bold);
}
QFont labelFont() {
    return chartPixelFont(10, QFont::Normal);
}
QFont valueFont() {
    return chartPixelFont(10.5, QFont::DemiBold);
}

}  // namespace

HoverReadoutLayer::HoverReadoutLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void HoverReadoutLayer::setContent(Content c) {
    content_ = std::move(c);
    update();
}

QSizeF HoverReadoutLayer::boxSize() const {
    const QFontMetricsF hm(headerFont()), lm(labelFont()), vm(valueFont());
    const double maxW = hoverBoxMaxWidth(content_.rows.size());
    double w = hm.horizontalAdvance(content_.header);
    double h = hm.height() * 1.3;
    if (!content_.rows.empty()) h += 4 + 0.5 + 4;
    for (const auto& r : content_.rows) {
        w = std::max(w, kDot + 5 + lm.horizontalAdvance(r.label) + 6 + vm.horizontalAdvance(r.value));
        h += vm.height() * 1.3 + kRowGap;
    }
    w = std::clamp(w + 2 * kPadX, 130.0, maxW);
    return {w, h + 2 * kPadY};
}

std::size_t HoverReadoutLayer::rowsThatFit(double height) {
    const QFontMetricsF hm(headerFont()), vm(valueFont());
    const double room = height - kPadY - hm.height() * 1.3 - (4 + 0.5 + 4);
    if (!(room > 0)) return 0;
    // The row cut by the bottom edge counts: part of it shows.
    return static_cast<std::size_t>(std::ceil(room / (vm.height() * 1.3 + kRowGap)));
}

QRectF HoverReadoutLayer::boxRect() const {
    if (!content_.showBox || !content_.pos) return {};
    const auto tl =
        hoverBoxTopLeft(content_.pos->x(), content_.pos->y(), content_.rows.size(), content_.right);
    const QSizeF size = boxSize();
    // A box taller than the room below or above the pointer would run off the chart: keep it inside.
    const double top = std::max(0.0, std::min(tl.y, height() - size.height()));
    return {QPointF(tl.x, top), size};
}

void HoverReadoutLayer::paintEvent(QPaintEvent*) {
    if (!content_.pos) return;
    QPainter p(this);
    const QPointF pos = *content_.pos;
    const QColor grey(0x9E, 0x9E, 0x9E);
    QColor vline = grey, hline = grey;
    vline.setAlphaF(0.65f);
    hline.setAlphaF(0.45f);
    if (pos.x() >= content_.left && pos.x() <= content_.right) {
        p.setPen(QPen(vline, 1));
        p.drawLine(QPointF(pos.x(), 0), QPointF(pos.x(), height()));
    }
    // Dashes of 4 starting every 14 px, the last cut at the plot's right edge.
    p.setPen(QPen(hline, 1));
    bool draw = true;
    for (double x = content_.left; x < content_.right;) {
        const double x2 = std::clamp(x + 4, content_.left, content_.right);
        if (draw) p.drawLine(QPointF(x, pos.y()), QPointF(x2, pos.y()));
        x = x2 + 3;
        draw = !draw;
    }

    const QRectF box = boxRect();
    if (box.isEmpty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 4; i >= 1; --i) {  // a soft shadow of about 4 px
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(box.adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 4 + i / 2.0, 4 + i / 2.0);
    }
    p.setBrush(QColor(0, 0, 0, 204));
    p.drawRoundedRect(box, 4, 4);

    const QFontMetricsF hm(headerFont()), lm(labelFont()), vm(valueFont());
    double y = box.top() + kPadY;
    const double x0 = box.left() + kPadX, inner = box.width() - 2 * kPadX;
    p.setFont(headerFont());
    p.setPen(Qt::white);
    const double hh = hm.height() * 1.3;
    p.drawText(QRectF(x0, y, inner, hh), Qt::AlignLeft | Qt::AlignVCenter, content_.header);
    y += hh;
    if (content_.rows.empty()) return;
    y += 4;
    p.fillRect(QRectF(x0, y, inner, 0.5), QColor(255, 255, 255, 97));
    y += 0.5 + 4;
    const double rh = vm.height() * 1.3;
    for (const auto& r : content_.rows) {
        p.setPen(Qt::NoPen);
        p.setBrush(r.color);
        p.drawEllipse(QRectF(x0, y + (rh - kDot) / 2, kDot, kDot));
        const double valueW = vm.horizontalAdvance(r.value);
        const double labelX = x0 + kDot + 5;
        const double labelW = std::max(0.0, inner - kDot - 5 - 6 - valueW);
        p.setFont(labelFont());
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(labelX, y, labelW, rh), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(r.label, Qt::ElideRight, labelW));
        QColor vc = r.color;
        vc.setAlphaF(0.95f);
        p.setFont(valueFont());
        p.setPen(vc);
        p.drawText(QRectF(labelX + labelW + 6, y, valueW + 1, rh), Qt::AlignLeft | Qt::AlignVCenter, r.value);
        y += rh + kRowGap;
    }
}

}  // namespace korvex

/*
 * Draws a fixed set of line icons laid out on a 24-unit square grid. paintShellIcon maps that grid
 * onto the target square and sets a round-capped pen two units wide, then drawIcon draws the
 * chosen icon. paintIconBadge puts a translucent disc behind an icon, and shellIconPixmap renders
 * an icon onto a transparent pixmap at the screen's pixel ratio, which shellIcon wraps in a QIcon.
 */
#include "common/shell_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvex {

namespace {

using P = QPointF;

// The painter must already be in grid units with the pen set and no brush. The cases that fill set
// the brush to `color` and leave it set; paintShellIcon's restore undoes it.
void drawIcon(QPainter& p, ShellIcon icon, const QColor& color) {
    switch (icon) {
        case ShellIcon::house:
            p.drawPolyline(QPolygonF({P(3, 12), P(12, 3.5), P(21, 12)}));
            p.drawPolyline(QPolygonF({P(5.5, 10), P(5.5, 20.5), P(18.5, 20.5), P(18.5, 10)}));
            p.drawRect(QRectF(10, 14, 4, 6.5));
            break;
        case ShellIcon::risingChart:
            p.drawPolyline(QPolygonF({P(3, 3), P(3, 21), P(21, 21)}));
            p.drawPolyline(QPolygonF({P(6, 17), P(10.5, 11), P(14, 14), P(20, 6)}));
            break;
        case ShellIcon::twoArrows:
            // The comma operator only sequences the calls, so each arrow is drawn as its shaft and
            // two barbs.
            p.drawLine(P(4, 8), P(20, 8)), p.drawLine(P(16, 4), P(20, 8)), p.drawLine(P(16, 12), P(20, 8));
            p.drawLine(P(4, 16), P(20, 16)), p.drawLine(P(8, 12), P(4, 16)), p.drawLine(P(8, 20), P(4, 16));
            break;
        case ShellIcon::equaliser:
            for (int i = 0; i < 4; ++i) {
                // Four sliders, at x = 5, 9.7, 14.4 and 19.1.
                const double x = 5 + i * 4.7;
                p.drawLine(P(x, 4), P(x, 20));
                // (i*5)%11 gives 0, 5, 10 and 4, so the knobs sit at y = 7, 12, 17 and 11.
                const double knob = 7 + (i * 5) % 11;
                p.drawLine(P(x - 2, knob), P(x + 2, knob));
            }
            break;
        case ShellIcon::calculator:
            p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
            p.drawLine(P(8, 7), P(16, 7));
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) p.drawPoint(P(8.5 + c * 3.5, 12 + r * 4));
            break;
        case ShellIcon::threeDots:
            p.setBrush(color);
            for (int i = 0; i < 3; ++i) p.drawEllipse(P(5 + i * 7, 12), 1.5, 1.5);
            break;
        case ShellIcon::newReleases: {
            // A twelve-pointed seal with a tick.
            QPolygonF seal;
            for (int i = 0; i < 24; ++i) {
                // Each of the 24 vertices is 15° past the last, with radius 10 on even vertices
                // and 7.6 on odd ones, which makes twelve points.
                const double a = i * M_PI / 12, r = i % 2 ? 7.6 : 10;
                seal << P(12 + r * std::cos(a), 12 + r * std::sin(a));
            }
            p.drawPolygon(seal);
            p.drawPolyline(QPolygonF({P(8.5, 12.2), P(11, 14.6), P(15.8, 9.6)}));
            break;
        }
        case ShellIcon::playCircle:
            p.drawEllipse(P(12, 12), 9.5, 9.5);
            p.setBrush(color);
            p.drawPolygon(QPolygonF({P(10, 8), P(16, 12), P(10, 16)}));
            break;
        case ShellIcon::radio:
            // A mast sending waves both ways.
            p.drawLine(P(12, 11), P(12, 21));
            p.drawLine(P(9, 21), P(15, 21));
            p.setBrush(color);
            p.drawEllipse(P(12, 10), 1.8, 1.8);
            p.setBrush(Qt::NoBrush);
            // Qt measures arc angles in sixteenths of a degree. The inner waves cover 120° to 240°
            // on the left and −60° to 60° on the right.
            p.drawArc(QRectF(7, 5, 10, 10), 120 * 16, 120 * 16),
                p.drawArc(QRectF(7, 5, 10, 10), -60 * 16, 120 * 16);
            // The outer waves span 110° on each side, from 125° and from −55°.
            p.drawArc(QRectF(3, 1, 18, 18), 125 * 16, 110 * 16),
                p.drawArc(QRectF(3, 1, 18, 18), -55 * 16, 110 * 16);
            break;
        case ShellIcon::share:
            p.drawLine(P(7, 12), P(17, 6)), p.drawLine(P(7, 12), P(17, 18));
            p.setBrush(color);
            p.drawEllipse(P(17, 5.5), 2.6, 2.6), p.drawEllipse(P(6.5, 12), 2.6, 2.6);
            p.drawEllipse(P(17, 18.5), 2.6, 2.6);
            break;
        case ShellIcon::info:
            p.drawEllipse(P(12, 12), 9.5, 9.5);
            p.drawLine(P(12, 11), P(12, 17));
            p.setBrush(color);
            p.drawEllipse(P(12, 7.6), 0.9, 0.9);
            break;
        case ShellIcon::chevronRight:
            p.drawPolyline(QPolygonF({P(9, 6), P(15, 12), P(9, 18)}));
            break;
        case ShellIcon::arrowForward:
            p.drawLine(P(4, 12), P(20, 12)), p.drawPolyline(QPolygonF({P(13, 5), P(20, 12), P(13, 19)}));
            break;
        case ShellIcon::arrowBack:
            p.drawLine(P(4, 12), P(20, 12)), p.drawPolyline(QPolygonF({P(11, 5), P(4, 12), P(11, 19)}));
            break;
        case ShellIcon::menu:
            for (double y : {6.0, 12.0, 18.0}) p.drawLine(P(4, y), P(20, y));
            break;
        case ShellIcon::close:
            p.drawLine(P(6, 6), P(18, 18)), p.drawLine(P(18, 6), P(6, 18));
            break;
    }
}

}  // namespace

void paintShellIcon(QPainter& p, ShellIcon icon, const QRectF& square, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    // The pen is scaled along with the grid. A 48-pixel square gives a factor of 2, so the stroke
    // is four pixels wide.
    p.scale(square.width() / 24.0, square.height() / 24.0);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawIcon(p, icon, color);
    p.restore();
}

void paintIconBadge(QPainter& p, ShellIcon icon, const QPointF& centre, double radius, double iconSize,
                    const QColor& color, double tint) {
    QColor fill = color;
    // `tint` becomes the disc's opacity, from 0 for clear to 1 for solid, while the icon itself
    // keeps `color` as given.
    fill.setAlphaF(tint);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
    // The state is restored before the icon is drawn, so paintShellIcon starts from the caller's
    // painter state rather than the disc's.
    p.restore();
    // The icon's square is centred on `centre`.
    const double h = iconSize / 2;
    paintShellIcon(p, icon, QRectF(centre.x() - h, centre.y() - h, iconSize, iconSize), color);
}

QPixmap shellIconPixmap(ShellIcon icon, int size, const QColor& color) {
    // Without a QGuiApplication the ratio is 1.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The buffer is in device pixels: size 24 at ratio 2 gives 48×48 pixels, drawn as 24 logical
    // units.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new QPixmap's contents are undefined, so it is cleared first and everything outside the
    // strokes stays transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintShellIcon(p, icon, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon shellIcon(ShellIcon icon, int size, const QColor& color) {
    return QIcon(shellIconPixmap(icon, size, color));
}

}  // namespace korvex

/*
 * Draws the information screens' line icons with QPainter rather than loading them from image
 * files. `paint` holds the geometry of each InfoIcon on a 24-unit square. `infoIconPixmap` maps
 * that square onto a transparent pixmap of the requested size at twice the pixel density, and
 * `infoIcon` wraps that pixmap as a QIcon. `appIconPixmap` loads pictures installed beside the
 * executable, and `appIconOr` falls back to a drawn icon when such a picture can't be loaded.
 */
#include "others/others_icons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvex {

namespace {

// Every icon is drawn on a 24-unit grid with a 2-unit round pen.
void paint(QPainter& p, InfoIcon icon, const QColor& c) {
    // The pen is 2 units wide with round caps and joins. Because the painter is scaled, the stroke
    // shrinks with the icon: at size 12 it is 1 logical pixel wide.
    const QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Icons start as outlines only. `fill` switches the brush to the pen colour for solid shapes,
    // and the brush stays set for every shape drawn after it in the same case.
    p.setBrush(Qt::NoBrush);
    auto fill = [&] { p.setBrush(c); };
    // Draws an open polyline: the last point is not joined back to the first, unlike
    // `drawPolygon`.
    auto poly = [&](std::initializer_list<QPointF> pts) { p.drawPolyline(QPolygonF(pts)); };
    switch (icon) {
        case InfoIcon::info:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.drawPoint(QPointF(12, 7.5));
            break;
        case InfoIcon::newRelease: {
            QPolygonF star;
            // There are 16 points, 22.5° apart, alternating between radius 10 (even i) and radius
            // 7.5 (odd i), which gives an eight-pointed badge rim. For example, i = 0 gives (22,
            // 12), and i = 1 sits at 22.5° on the inner radius.
            for (int i = 0; i < 16; ++i) {
                const double a = i * M_PI / 8, r = i % 2 ? 7.5 : 10;
                star << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
            }
            p.drawPolygon(star);
            // An exclamation mark inside the badge. With the round 2-unit pen, the single point is
            // drawn as a dot.
            p.drawLine(QPointF(12, 8), QPointF(12, 13));
            p.drawPoint(QPointF(12, 16));
            break;
        }
        case InfoIcon::code:
            poly({{8, 7}, {3, 12}, {8, 17}});
            poly({{16, 7}, {21, 12}, {16, 17}});
            break;
        case InfoIcon::videoCollection:
            // The front card is a rounded rectangle. An L-shaped polyline traces the edge of a
            // second card behind it.
            p.drawRoundedRect(QRectF(6, 3, 15, 14), 2, 2);
            poly({{3, 7}, {3, 21}, {17, 21}});
            // The brush is set only after both outlines have been drawn, so only the play triangle
            // is filled.
            fill();
            p.drawPolygon(QPolygonF({QPointF(11, 7), QPointF(16, 10), QPointF(11, 13)}));
            break;
        case InfoIcon::chevronRight:
            poly({{9, 5}, {16, 12}, {9, 19}});
            break;
        case InfoIcon::arrowForward:
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            poly({{13, 5}, {20, 12}, {13, 19}});
            break;
        case InfoIcon::arrowBack:
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            poly({{11, 5}, {4, 12}, {11, 19}});
            break;
        case InfoIcon::home:
            poly({{3, 12}, {12, 4}, {21, 12}});
            poly({{6, 10}, {6, 20}, {18, 20}, {18, 10}});
            break;
        case InfoIcon::radio:
            p.drawRoundedRect(QRectF(3, 9, 18, 12), 2, 2);
            p.drawLine(QPointF(6, 9), QPointF(17, 3));
            p.drawEllipse(QPointF(15, 15), 3, 3);
            p.drawLine(QPointF(6, 13), QPointF(10, 13));
            p.drawLine(QPointF(6, 17), QPointF(10, 17));
            break;
        case InfoIcon::people:
            p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
            // Arc angles are in sixteenths of a degree. The span from 0 to 180×16 is the upper
            // half of the rectangle, which forms the shoulders under each head.
            p.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
            p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
            p.drawArc(QRectF(14, 15, 8, 8), 0, 180 * 16);
            break;
        case InfoIcon::star: {
            QPolygonF star;
            // There are 10 points, 36° apart, starting at −90°. Since y grows downward, the first
            // point is at the top. Radii alternate between 9.5 and 4, giving a five-pointed star,
            // and its centre is set at y = 12.5 instead of 12.
            for (int i = 0; i < 10; ++i) {
                const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 4 : 9.5;
                star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
            }
            p.drawPolygon(star);
            break;
        }
        case InfoIcon::computer:
            p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
            p.drawLine(QPointF(12, 16), QPointF(12, 20));
            p.drawLine(QPointF(7, 20), QPointF(17, 20));
            break;
        case InfoIcon::phone:
            p.drawRoundedRect(QRectF(7, 2, 10, 20), 2, 2);
            p.drawLine(QPointF(11, 18.5), QPointF(13, 18.5));
            break;
        case InfoIcon::check:
            poly({{5, 12.5}, {10, 17.5}, {19, 7}});
            break;
        case InfoIcon::play:
            fill();
            p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
            break;
        case InfoIcon::globe:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            // A narrow ellipse of the same height draws the meridian lines across the globe.
            p.drawEllipse(QPointF(12, 12), 4, 9);
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            break;
        case InfoIcon::openInNew:
            poly({{11, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13}});
            poly({{14, 4}, {20, 4}, {20, 10}});
            p.drawLine(QPointF(20, 4), QPointF(11, 13));
            break;
        case InfoIcon::edit:
            p.drawPolygon(
                QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
            p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
            break;
        case InfoIcon::trash:
            p.drawLine(QPointF(4, 6), QPointF(20, 6));
            poly({{9, 6}, {9, 3}, {15, 3}, {15, 6}});
            poly({{6, 6}, {7, 21}, {17, 21}, {18, 6}});
            p.drawLine(QPointF(10, 10), QPointF(10, 17));
            p.drawLine(QPointF(14, 10), QPointF(14, 17));
            break;
        case InfoIcon::plus:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case InfoIcon::chart:
            poly({{3, 3}, {3, 21}, {21, 21}});
            poly({{6, 16}, {10, 10}, {14, 13}, {20, 5}});
            break;
        case InfoIcon::chip:
            p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
            for (int i = 0; i < 3; ++i) {
                const double v = 9 + i * 3;
                // Each statement uses the comma operator to draw two pins. The loop places pins at
                // 9, 12 and 15 along each of the chip's four sides.
                p.drawLine(QPointF(v, 2), QPointF(v, 6)), p.drawLine(QPointF(v, 18), QPointF(v, 22));
                p.drawLine(QPointF(2, v), QPointF(6, v)), p.drawLine(QPointF(18, v), QPointF(22, v));
            }
            break;
        case InfoIcon::antenna:
            p.drawLine(QPointF(12, 9), QPointF(12, 21));
            p.drawLine(QPointF(8, 21), QPointF(16, 21));
            // Two arcs above the mast, spanning 30°–150° and 35°–145°, are centred on it.
            p.drawArc(QRectF(7, 4, 10, 10), 30 * 16, 120 * 16);
            p.drawArc(QRectF(3, 0, 18, 18), 35 * 16, 110 * 16);
            break;
        case InfoIcon::lab:
            poly({{9, 3}, {9, 10}, {4, 20}, {20, 20}, {15, 10}, {15, 3}});
            p.drawLine(QPointF(8, 3), QPointF(16, 3));
            p.drawLine(QPointF(6.5, 15), QPointF(17.5, 15));
            break;
        case InfoIcon::school:
            p.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(12, 4), QPointF(22, 9), QPointF(12, 14)}));
            poly({{6, 11}, {6, 17}, {12, 20}, {18, 17}, {18, 11}});
            break;
        case InfoIcon::instrument:
            p.drawRoundedRect(QRectF(2, 4, 20, 16), 2, 2);
            p.drawRect(QRectF(5, 7, 10, 8));
            poly({{6, 13}, {8, 10}, {10, 12}, {12, 9}, {14, 11}});
            p.drawEllipse(QPointF(18.5, 9), 1.2, 1.2);
            p.drawEllipse(QPointF(18.5, 15), 1.2, 1.2);
            break;
        case InfoIcon::circuit:
            poly({{2, 12}, {6, 12}, {7.5, 8}, {10.5, 16}, {13.5, 8}, {16.5, 16}, {18, 12}, {22, 12}});
            break;
        case InfoIcon::tune:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            break;
        case InfoIcon::convert:
            p.drawLine(QPointF(4, 8), QPointF(20, 8));
            poly({{16, 4}, {20, 8}, {16, 12}});
            p.drawLine(QPointF(4, 16), QPointF(20, 16));
            poly({{8, 12}, {4, 16}, {8, 20}});
            break;
        case InfoIcon::calculator:
            p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
            p.drawLine(QPointF(8, 7), QPointF(16, 7));
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 3; ++k) p.drawPoint(QPointF(8.5 + k * 3.5, 12 + r * 4));
            break;
        case InfoIcon::shop:
            fill();
            p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(20, 12), QPointF(5, 21)}));
            break;
        case InfoIcon::camera:
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 5, 5);
            p.drawEllipse(QPointF(12, 12), 4, 4);
            p.drawPoint(QPointF(17, 7));
            break;
        case InfoIcon::xMark:
            p.drawLine(QPointF(5, 4), QPointF(19, 20));
            p.drawLine(QPointF(19, 4), QPointF(5, 20));
            break;
        case InfoIcon::mail:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            poly({{3.5, 6}, {12, 13}, {20.5, 6}});
            break;
    }
}

}  // namespace

QPixmap infoIconPixmap(InfoIcon icon, const QColor& color, int size) {
    // The ratio is fixed at 2 whatever the screen is, so the pixmap holds twice the pixels in each
    // direction but reports `size` as its logical size. For example, size 24 gives 48×48 pixels,
    // laid out as 24×24.
    const qreal dpr = 2;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A freshly made QPixmap has undefined contents, so it is cleared to transparent before
    // anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto `size` logical units, and the pixel ratio then doubles that in
    // device pixels. For example, size 26 gives a scale of 26/24 ≈ 1.083.
    p.scale(size / 24.0, size / 24.0);
    paint(p, icon, color);
    return pm;
}

QIcon infoIcon(InfoIcon icon, const QColor& color, int size) {
    return QIcon(infoIconPixmap(icon, color, size));
}

QPixmap appIconPixmap(const QString& name) {
    // The path is resolved against the executable's directory, not the working directory. The
    // pixmap is null if the file can't be loaded.
    return QPixmap(QCoreApplication::applicationDirPath() + "/assets/icon/" + name);
}

QPixmap appIconOr(const QString& name, int size, InfoIcon fallback, const QColor& fallbackColor) {
    const QPixmap pm = appIconPixmap(name);
    if (pm.isNull()) return infoIconPixmap(fallback, fallbackColor, size);
    // The aspect ratio is kept, so a non-square picture ends up with its shorter side below
    // `size`. The fallback is already drawn at `size` and is returned without scaling.
    return pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace korvex

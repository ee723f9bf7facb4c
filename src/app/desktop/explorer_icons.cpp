/*
 * Picks a row's icon from its file name and paints each icon as vector strokes on a 24-unit grid,
 * so the explorer needs no image files. explorerFileIcon tests name endings in a fixed order, and
 * explorerIconPixmap draws the chosen kind at any size in one colour. Folder, newFolder and back
 * have shapes of their own; every other kind is a page outline with a mark inside.
 */
#include "desktop/explorer_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "rf/ways_in.h"

namespace korvex {

ExplorerIcon explorerFileIcon(const QString& name) {
    // Lower-cased once, so every ending test ignores letter case: "DATA.S2P" is tested as
    // "data.s2p".
    const QString n = name.toLower();
    auto endsWithAny = [&](std::initializer_list<const char*> exts) {
        for (const char* e : exts)
            if (n.endsWith(QLatin1String(e))) return true;
        return false;
    };
    // Zip is tested before the open rule, so an archive gets the zip icon even where that rule
    // would also take its name.
    if (n.endsWith(".zip")) return ExplorerIcon::zip;
    // The files a double-click opens on a tab.
    if (takesName(Intake::explorerOpen, n.toStdString())) return ExplorerIcon::chart;
    if (endsWithAny({".pcf", ".pcfs"})) return ExplorerIcon::tune;
    if (endsWithAny({".png", ".jpg", ".jpeg"})) return ExplorerIcon::image;
    if (n.endsWith(".pdf")) return ExplorerIcon::pdf;
    if (endsWithAny({".json", ".rfcfg"})) return ExplorerIcon::settings;
    if (endsWithAny({".csv", ".xls", ".xlsx"})) return ExplorerIcon::table;
    return ExplorerIcon::file;
}

namespace {

// Closing the subpath joins the last corner to the first with the pen's round join instead of
// leaving two loose ends.
QPainterPath closedPath(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(points));
    p.closeSubpath();
    return p;
}

// A page with a folded corner on the 24-unit grid.
QPainterPath page() {
    return closedPath({{5, 2}, {14, 2}, {19, 7}, {19, 22}, {5, 22}});
}

QPainterPath folder() {
    return closedPath({{2, 6}, {9, 6}, {11, 8}, {22, 8}, {22, 19}, {2, 19}});
}

}  // namespace

QPixmap explorerIconPixmap(ExplorerIcon icon, int size, const QColor& color) {
    // The pixmap has twice the pixels and a ratio of 2, so it keeps its logical size and stays
    // sharp on dense screens: size 16 gives a 32×32 pixmap shown as 16×16.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every shape below uses 24-unit coordinates, and this scale maps them to size (factor 0.5 at
    // size 12); the pen's 1.8 width scales with them.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (icon) {
        case ExplorerIcon::folder:
            // The folder alone is filled, with no outline.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(folder());
            break;
        case ExplorerIcon::newFolder:
            p.drawPath(folder());
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.drawLine(QPointF(9, 14), QPointF(15, 14));
            break;
        case ExplorerIcon::back:
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            p.drawLine(QPointF(4, 12), QPointF(10, 6));
            p.drawLine(QPointF(4, 12), QPointF(10, 18));
            break;
        // Every kind not handled above, file included, starts from the page outline; file gets
        // nothing more.
        default: {
            p.drawPath(page());
            switch (icon) {
                case ExplorerIcon::chart:
                    p.drawPolyline(QPolygonF({{7, 18}, {10, 13}, {13, 15}, {17, 9}}));
                    break;
                case ExplorerIcon::zip:
                    // Teeth at y 4, 8, 12 and 16, with a clasp square below them.
                    for (int y = 4; y <= 16; y += 4) p.drawLine(QPointF(11, y), QPointF(13, y));
                    p.drawRect(QRectF(10.5, 16, 3, 3));
                    break;
                case ExplorerIcon::tune:
                    for (int y : {9, 14, 19}) p.drawLine(QPointF(8, y), QPointF(16, y));
                    p.setBrush(color);
                    p.drawEllipse(QPointF(10, 9), 1.5, 1.5);
                    p.drawEllipse(QPointF(14, 14), 1.5, 1.5);
                    p.drawEllipse(QPointF(11, 19), 1.5, 1.5);
                    break;
                case ExplorerIcon::image:
                    p.drawPolyline(QPolygonF({{7, 19}, {10, 14}, {13, 17}, {15, 15}, {17, 19}}));
                    p.drawEllipse(QPointF(15, 10), 1.5, 1.5);
                    break;
                case ExplorerIcon::pdf:
                    for (int y : {11, 14, 17}) p.drawLine(QPointF(8, y), QPointF(16, y));
                    break;
                case ExplorerIcon::settings:
                    p.drawEllipse(QPointF(12, 14), 3.5, 3.5);
                    break;
                case ExplorerIcon::table:
                    p.drawRect(QRectF(7.5, 9, 9, 10));
                    p.drawLine(QPointF(7.5, 14), QPointF(16.5, 14));
                    p.drawLine(QPointF(12, 9), QPointF(12, 19));
                    break;
                default:
                    break;
            }
        }
    }
    return pm;
}

}  // namespace korvex

/*
 * Draws schematic symbols for circuit block kinds with QPainter, on a canvas whose origin is the
 * top-left corner. Most painters place their strokes as fractions of the canvas width and height,
 * so one symbol scales to any tile; the composite, wire and ground pieces use fixed pixel offsets
 * instead. _getPainterForType chooses a single-element symbol for a kind by testing its name for
 * letters. The composite painter reads the end of the name to pick two boxed elements, tinted with
 * familyColor, and to decide whether they stack down to ground or sit on two parallel branches.
 */
#include "simulator/circuit_painters.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <string_view>
#include <typeinfo>

namespace korvex {

namespace {

// Flat caps end each line exactly at its end point instead of running half a pen width past it, so
// leads meet the tile edges; round joins soften the polyline corners.
QPen stroke(const QColor& c, double width) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The name tests below use this, and it is case-sensitive: only capital L, C and R count.
bool contains(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}

}  // namespace

// Every letter other than L or C, R included, falls through to the grey fill.
QColor familyColor(QChar letter) {
    if (letter == 'L') return QColor(0xBB, 0xDE, 0xFB);
    if (letter == 'C') return QColor(0xE1, 0xBE, 0xE7);
    return QColor(0xE0, 0xE0, 0xE0);
}

// A lead runs to 0.2w, then the zigzag steps 0.1w at a time between 0.2h and 0.8h and returns to
// mid-height at 0.8w; at w = 50 the zigzag spans x = 10 to 40.
void SchematicResistorPainter::paint(QPainter& p, const QSizeF& s) const {
    const double w = s.width(), h = s.height();
    p.setPen(stroke(color, 1.5));
    p.setBrush(Qt::NoBrush);
    const QPointF pts[] = {{0, 0.5 * h},       {0.2 * w, 0.5 * h}, {0.3 * w, 0.2 * h},
                           {0.4 * w, 0.8 * h}, {0.5 * w, 0.2 * h}, {0.6 * w, 0.8 * h},
                           {0.7 * w, 0.2 * h}, {0.8 * w, 0.5 * h}, {w, 0.5 * h}};
    p.drawPolyline(pts, 9);
}

void SchematicInductorPainter::paint(QPainter& p, const QSizeF& s) const {
    const double w = s.width(), h = s.height();
    p.setPen(stroke(color, 1.5));
    p.setBrush(Qt::NoBrush);
    // Three loops of width 0.2w fill 0.2w to 0.8w, so the closing lead starts where the last arc
    // ends.
    QPainterPath path({0, 0.5 * h});
    path.lineTo(0.2 * w, 0.5 * h);
    // Each loop is the lower half of an ellipse, from its left point through its lowest point.
    for (int i = 0; i < 3; ++i) path.arcTo(QRectF((0.2 + 0.2 * i) * w, 0.2 * h, 0.2 * w, 0.6 * h), 180, 180);
    path.lineTo(w, 0.5 * h);
    p.drawPath(path);
}

// The plates stand at 0.4w and 0.6w, leaving a gap of 0.2w, and run from 0.2h to 0.8h; only lines
// are drawn, so the brush does not matter.
void SchematicCapacitorPainter::paint(QPainter& p, const QSizeF& s) const {
    const double w = s.width(), h = s.height();
    p.setPen(stroke(color, 1.5));
    p.drawLine(QPointF(0, 0.5 * h), QPointF(0.4 * w, 0.5 * h));
    p.drawLine(QPointF(0.4 * w, 0.2 * h), QPointF(0.4 * w, 0.8 * h));
    p.drawLine(QPointF(0.6 * w, 0.2 * h), QPointF(0.6 * w, 0.8 * h));
    p.drawLine(QPointF(0.6 * w, 0.5 * h), QPointF(w, 0.5 * h));
}

void SchematicBoxPainter::paint(QPainter& p, const QSizeF& s) const {
    const double w = s.width(), h = s.height();
    p.setPen(stroke(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, 0.5 * h), QPointF(0.2 * w, 0.5 * h));
    p.drawLine(QPointF(0.8 * w, 0.5 * h), QPointF(w, 0.5 * h));
    p.drawRect(QRectF(0.2 * w, 0.2 * h, 0.6 * w, 0.6 * h));
}

// This pen is 2 px, heavier than the element symbols; the body is 0.7w by 0.4h, centred, with
// leads at both ends.
void SchematicLinePainter::paint(QPainter& p, const QSizeF& s) const {
    const double w = s.width(), h = s.height();
    p.setPen(stroke(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.15 * w, 0.3 * h, 0.7 * w, 0.4 * h));
    p.drawLine(QPointF(0, 0.5 * h), QPointF(0.15 * w, 0.5 * h));
    p.drawLine(QPointF(0.85 * w, 0.5 * h), QPointF(w, 0.5 * h));
}

// The lead stops at top = 0.5h − 0.3w, which centres the 0.6w square on mid-height: with w = 40
// and h = 60, s = 24 and top = 18, so the square spans y = 18 to 42 around 30. Without isIcon only
// the lead is drawn, plus a 6 px black dot centred at (0.5w, 2) when showTJunction is set.
void SchematicStubPainter::paint(QPainter& p, const QSizeF& sz) const {
    const double w = sz.width(), h = sz.height();
    const double s = 0.6 * w;
    const double top = 0.5 * h - 0.3 * w;
    p.setPen(stroke(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0.5 * w, 0), QPointF(0.5 * w, top));
    if (isIcon) {
        p.drawRect(QRectF(0.5 * w - s / 2, top, s, s));
        return;
    }
    if (showTJunction) p.fillRect(QRectF(0.5 * w - 3, 2 - 3, 6, 6), Qt::black);
}

// Three bars, 12, 8 and 4 px wide, 3 px apart, the widest at `at`.
void SchematicCompositePainter::_drawGround(QPainter& p, const QPointF& at) {
    p.setPen(stroke(kSymbolInk, 2));
    p.drawLine(QPointF(at.x() - 6, at.y()), QPointF(at.x() + 6, at.y()));
    p.drawLine(QPointF(at.x() - 4, at.y() + 3), QPointF(at.x() + 4, at.y() + 3));
    p.drawLine(QPointF(at.x() - 2, at.y() + 6), QPointF(at.x() + 2, at.y() + 6));
}

// The 28 × 16 box is centred on `c`: filled white and then with the family colour, then outlined
// with the given pen. It leaves the painter's font and pen changed.
void SchematicCompositePainter::_drawBox(QPainter& p, const QPointF& c, QChar letter, const QPen& outline) {
    const QRectF box(c.x() - 14, c.y() - 8, 28, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 2, 2);
    p.setBrush(familyColor(letter));
    p.drawRoundedRect(box, 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.drawRoundedRect(box, 2, 2);
    QFont f = p.font();
    f.setPointSizeF(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, QString(letter));
}

// Two letters name the elements. A name ending in LC, LR or RC gives them directly. Otherwise the
// first is L if any L appears and the second C if any C appears, each R when missing, so a name
// with neither yields R and R.
void SchematicCompositePainter::paint(QPainter& p, const QSizeF& s) const {
    const std::string_view n = name(type);
    const std::string_view tail = n.size() >= 2 ? n.substr(n.size() - 2) : n;
    QChar first, second;
    if (tail == "LC" || tail == "LR" || tail == "RC") {
        first = QChar(tail[0]);
        second = QChar(tail[1]);
    } else {
        first = QChar(contains(n, 'L') ? 'L' : 'R');
        second = QChar(contains(n, 'C') ? 'C' : 'R');
    }
    const QPen wire = stroke(Qt::black, 2);
    const QPen thin(QColor(0x61, 0x61, 0x61), 1);
    const QPen selected(Qt::red, 2);
    // Only highlightIndex 0 or 1 turns a red outline on; any other value leaves both boxes thin
    // grey.
    const QPen& firstPen = highlightIndex == 0 ? selected : thin;
    const QPen& secondPen = highlightIndex == 1 ? selected : thin;
    const double w = s.width(), h = s.height();
    // Names not starting with "seriesPara" get the shunt layout: a vertical wire from the top to y
    // = 46, boxes centred at y = 14 and 34 on it, and ground at 46. The boxes come after the wire,
    // so their fills hide it inside them.
    if (n.rfind("seriesPara", 0) != 0) {
        p.setPen(wire);
        p.drawLine(QPointF(0.5 * w, 0), QPointF(0.5 * w, 46));
        _drawBox(p, {0.5 * w, 14}, first, firstPen);
        _drawBox(p, {0.5 * w, 34}, second, secondPen);
        _drawGround(p, {0.5 * w, 46});
        return;
    }
    // Two branches run 12 px above and below mid-height between x = 6 and w − 6, and the leads
    // reach 3 px past both canvas edges.
    const double m = 0.5 * h;
    p.setPen(wire);
    p.drawLine(QPointF(-3, m), QPointF(6, m));
    p.drawLine(QPointF(6, m - 12), QPointF(6, m + 12));
    p.drawLine(QPointF(6, m - 12), QPointF(w - 6, m - 12));
    p.drawLine(QPointF(6, m + 12), QPointF(w - 6, m + 12));
    p.drawLine(QPointF(w - 6, m - 12), QPointF(w - 6, m + 12));
    p.drawLine(QPointF(w - 6, m), QPointF(w + 3, m));
    _drawBox(p, {0.5 * w, m - 12}, first, firstPen);
    _drawBox(p, {0.5 * w, m + 12}, second, secondPen);
}

// The wire is a fixed 40 px down the centre, with the same three ground bars as _drawGround, drawn
// in full black instead of kSymbolInk.
void SchematicWirePainter::paint(QPainter& p, const QSizeF& s) const {
    const double x = 0.5 * s.width();
    p.setPen(stroke(Qt::black, 2));
    p.drawLine(QPointF(x, 0), QPointF(x, 40));
    p.drawLine(QPointF(x - 6, 40), QPointF(x + 6, 40));
    p.drawLine(QPointF(x - 4, 43), QPointF(x + 4, 43));
    p.drawLine(QPointF(x - 2, 46), QPointF(x + 2, 46));
}

// The two named kinds are tested before the letters. After them L wins over C and C over R, so a
// name holding both L and C gets the inductor; a name with none of the three gets the plain box.
std::unique_ptr<SchematicPainter> _getPainterForType(BlockType type) {
    if (type == BlockType::seriesLine) return std::make_unique<SchematicLinePainter>(kSymbolInk);
    if (type == BlockType::shuntStubOpen)
        return std::make_unique<SchematicStubPainter>(kSymbolInk, false, true);
    const std::string_view n = name(type);
    if (contains(n, 'L')) return std::make_unique<SchematicInductorPainter>(kSymbolInk);
    if (contains(n, 'C')) return std::make_unique<SchematicCapacitorPainter>(kSymbolInk);
    if (contains(n, 'R')) return std::make_unique<SchematicResistorPainter>(kSymbolInk);
    return std::make_unique<SchematicBoxPainter>(kSymbolInk);
}

}  // namespace korvex

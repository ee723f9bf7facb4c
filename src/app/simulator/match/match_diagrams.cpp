/*
 * Paints the small schematics used on the match set-up cards. paintTopology draws a matching
 * network as a horizontal line with series boxes on it and shunt boxes hanging below between the
 * two side labels. paintCircuitConfig draws one series and one shunt element meeting at a node.
 * Both save and restore the painter, so callers may translate it first. TopologyDiagram and
 * CircuitConfigDiagram wrap them at fixed sizes and take their colour from diagramColor.
 */
#include "simulator/match/match_diagrams.h"

#include <QPainter>
#include <QPainterPath>

namespace korvex {

namespace {

// A flat cap keeps each 1.5-wide line ending exactly at its end points, so leads meet boxes
// without overshoot.
QPen strokePen(const QColor& c) {
    QPen pen(c, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The ground symbol is three lines narrowing from 10 to 6 to 2 units wide, 3 units apart, with the
// top line at `at` and the lowest 6 units below it.
void drawGround(QPainter& p, QPointF at, const QColor& c) {
    p.setPen(strokePen(c));
    p.drawLine(QPointF(at.x() - 5, at.y()), QPointF(at.x() + 5, at.y()));
    p.drawLine(QPointF(at.x() - 3, at.y() + 3), QPointF(at.x() + 3, at.y() + 3));
    p.drawLine(QPointF(at.x() - 1, at.y() + 6), QPointF(at.x() + 1, at.y() + 6));
}

void drawTextCentered(QPainter& p, QPointF centre, const QString& text, const QColor& c, bool bold) {
    p.setFont(diagramLabelFont(bold));
    p.setPen(c);
    const QFontMetricsF fm(p.font());
    const QRectF r = fm.boundingRect(text);
    // The text is centred horizontally by half its advance. Vertically, subtracting the bounding
    // rectangle's centre from centre.y puts the ink's middle, not the baseline, on the centre.
    p.drawText(QPointF(centre.x() - fm.horizontalAdvance(text) / 2, centre.y() - r.center().y()), text);
}

// The white fill goes first so the box hides the line running behind it; the outline and the bold
// label follow.
void drawBox(QPainter& p, QPointF centre, double w, double h, const QString& label, const QColor& c) {
    const QRectF r(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c));
    p.drawRoundedRect(r, 2, 2);
    drawTextCentered(p, centre, label, c, true);
}

}  // namespace

QFont diagramLabelFont(bool bold) {
    // 8 pixels, not points: at 8 points (about 10.7 pixels) "SE" and "SH" are wider than their
    // 16 x 10 boxes.
    QFont f;
    f.setPixelSize(8);
    f.setBold(bold);
    return f;
}

QColor diagramColor(bool selected) {
    return selected ? QColor(0x19, 0x76, 0xD2) : QColor(0x9E, 0x9E, 0x9E);
}

// Layout assumes the 100 x 50 picture: the main line runs at y = 15 from x = 15 to w - 15.
// Elements sit at fractions f of L = w - 30, so for w = 100, f = 0.25 gives x = 32.5. A shunt
// drops from the line to a box spanning y 25 to 35 and a lead to 39. It is grounded there except
// for the transmission-line family, whose stubs end open.
void paintTopology(QPainter& p, QSizeF size, MatchTopology topology, CircuitConfig config, bool isOutput,
                   const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), y = 15;
    const QColor side(0, 0, 0, 138);
    // Side labels reach beyond the area: the left one ends 2 units left of x = 10.
    p.setFont(diagramLabelFont(false));
    p.setPen(side);
    const QFontMetricsF fm(p.font());
    // Output diagrams mirror the sides, with the device on the left and the source on the right.
    const QString left = isOutput ? "DUT" : "Src", right = isOutput ? "Src" : "DUT";
    // Both side labels share the baseline measured from "Src", so they line up whatever the text.
    const double baseline = y - fm.boundingRect("Src").center().y();
    p.drawText(QPointF(10 - 2 - fm.horizontalAdvance(left), baseline), left);
    p.drawText(QPointF(w - 10 + 2, baseline), right);
    p.setPen(strokePen(color));
    p.drawLine(QPointF(15, y), QPointF(w - 15, y));

    const double L = w - 30;
    auto x = [&](double f) { return 15 + f * L; };
    auto series = [&](double f, const QString& label = "SE") {
        drawBox(p, QPointF(x(f), y), 16, 10, label, color);
    };
    auto shunt = [&](double f) {
        const double cx = x(f);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(cx, y), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(strokePen(color));
        p.drawLine(QPointF(cx, y), QPointF(cx, 25));
        drawBox(p, QPointF(cx, 30), 16, 10, "SH", color);
        p.setPen(strokePen(color));
        p.drawLine(QPointF(cx, 35), QPointF(cx, 39));
        if (config != CircuitConfig::transmissionLine) drawGround(p, QPointF(cx, 39), color);
    };
    // The two L-types mirror between input and output so the shunt stays by the named end. In
    // l_sh_dut it sits beside the DUT label (0.75 on input, 0.25 on output); in l_sh_port it sits
    // beside Src.
    switch (topology) {
        case MatchTopology::l_sh_dut:
            if (isOutput) {
                shunt(0.25);
                series(0.65);
            } else {
                series(0.35);
                shunt(0.75);
            }
            break;
        case MatchTopology::l_sh_port:
            if (isOutput) {
                series(0.25);
                shunt(0.65);
            } else {
                shunt(0.25);
                series(0.65);
            }
            break;
        case MatchTopology::pi_type:
            shunt(0.2);
            series(0.5);
            shunt(0.8);
            break;
        case MatchTopology::t_type:
            series(0.25);
            shunt(0.5);
            series(0.75);
            break;
        case MatchTopology::double_stub:
            shunt(0.2);
            series(0.5, "TL");
            shunt(0.8);
            break;
    }
    p.restore();
}

// The main line sits at 35% of the height with a node dot at the centre. The series box sits 20
// units left of the node, and the shunt box hangs below, spanning y + 12 to y + 24, with ground at
// y + 24. For the 80 x 40 picture, y = 14, so the ground's lowest line falls at 44. Series C swaps
// the two letters, and the transmission-line family replaces both labels.
void paintCircuitConfig(QPainter& p, QSizeF size, CircuitConfig config, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), y = 0.35 * size.height(), cx = w / 2;
    p.setPen(strokePen(color));
    p.drawLine(QPointF(0, y), QPointF(w, y));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(cx, y), 2, 2);
    p.setBrush(Qt::NoBrush);
    QString se = "L", sh = "C";
    if (config == CircuitConfig::seriesC) std::swap(se, sh);
    if (config == CircuitConfig::transmissionLine) {
        se = "TL";
        sh = "Stub";
    }
    drawBox(p, QPointF(cx - 20, y), 20, 12, se, color);
    p.setPen(strokePen(color));
    p.drawLine(QPointF(cx, y), QPointF(cx, y + 12));
    // Labels of up to three characters fit across the 20-wide box; longer ones ("Stub") are drawn
    // in an empty box and then rotated.
    if (sh.size() <= 3) {
        drawBox(p, QPointF(cx, y + 18), 20, 12, sh, color);
    } else {
        // A long label stands turned a quarter turn clockwise about the box centre.
        drawBox(p, QPointF(cx, y + 18), 20, 12, QString(), color);
        p.save();
        p.translate(cx, y + 18);
        p.rotate(90);
        drawTextCentered(p, QPointF(0, 0), sh, color, true);
        p.restore();
    }
    if (config != CircuitConfig::transmissionLine) drawGround(p, QPointF(cx, y + 24), color);
    p.restore();
}

// 130 wide is the 100-wide picture plus 15 on each side for the labels; paintEvent shifts the
// painter by those 15.
TopologyDiagram::TopologyDiagram(MatchTopology topology, bool selected, CircuitConfig config, bool isOutput,
                                 QWidget* parent)
    : QWidget(parent), topology_(topology), selected_(selected), config_(config), isOutput_(isOutput) {
    // The side labels stand outside the 100 x 50 picture; the widget leaves room for them.
    setFixedSize(130, 50);
}

void TopologyDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.translate(15, 0);
    paintTopology(p, QSizeF(100, 50), topology_, config_, isOutput_, diagramColor(selected_));
}

namespace {

// The picture is laid out on 80 x 40; the ground under the shunt element reaches 5 units below
// that (its lowest line at 44, 1.5 wide), and a widget clips what it paints, so the widget is
// taller than the picture.
constexpr QSizeF kConfigPicture(80, 40);
// The widget is 40 + 6 = 46 tall, enough for the line at 44 plus half its pen width.
constexpr int kConfigGroundReach = 6;

}  // namespace

CircuitConfigDiagram::CircuitConfigDiagram(CircuitConfig config, bool selected, QWidget* parent)
    : QWidget(parent), config_(config), selected_(selected) {
    setFixedSize(kConfigPicture.toSize() + QSize(0, kConfigGroundReach));
}

void CircuitConfigDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCircuitConfig(p, kConfigPicture, config_, diagramColor(selected_));
}

}  // namespace korvex

#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

#include "rf/circuit_block.h"

class QPainter;
class QPen;

namespace korvex {

// The near-black stroke of the palette's symbols (87 % black).
inline const QColor kSymbolInk{0, 0, 0, 222};

// One schematic symbol: drawn on a canvas of a given size with the origin at its top-left corner,
// y downward. Painters are immutable; a new one replaces an old one.
class SchematicPainter {
  public:
    virtual ~SchematicPainter() = default;
    virtual void paint(QPainter& p, const QSizeF& size) const = 0;
};

class SchematicResistorPainter : public SchematicPainter {
  public:
    explicit SchematicResistorPainter(QColor color) : color(color) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
};

class SchematicInductorPainter : public SchematicPainter {
  public:
    explicit SchematicInductorPainter(QColor color) : color(color) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
};

class SchematicCapacitorPainter : public SchematicPainter {
  public:
    explicit SchematicCapacitorPainter(QColor color) : color(color) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
};

class SchematicBoxPainter : public SchematicPainter {
  public:
    explicit SchematicBoxPainter(QColor color) : color(color) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
};

class SchematicLinePainter : public SchematicPainter {
  public:
    explicit SchematicLinePainter(QColor color) : color(color) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
};

class SchematicStubPainter : public SchematicPainter {
  public:
    SchematicStubPainter(QColor color, bool showTJunction, bool isIcon)
        : color(color), showTJunction(showTJunction), isIcon(isIcon) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const QColor color;
    const bool showTJunction;
    const bool isIcon;
};

class SchematicCompositePainter : public SchematicPainter {
  public:
    SchematicCompositePainter(BlockType type, int highlightIndex)
        : type(type), highlightIndex(highlightIndex) {}
    void paint(QPainter& p, const QSizeF& size) const override;
    const BlockType type;
    const int highlightIndex;

  private:
    static void _drawGround(QPainter& p, const QPointF& at);
    static void _drawBox(QPainter& p, const QPointF& centre, QChar letter, const QPen& outline);
};

class SchematicWirePainter : public SchematicPainter {
  public:
    void paint(QPainter& p, const QSizeF& size) const override;
};

// The palette symbol of a block kind, in the near-black ink.
std::unique_ptr<SchematicPainter> _getPainterForType(BlockType type);

// Fill of an element family: L light blue, C light purple, R light grey.
QColor familyColor(QChar letter);

}  // namespace korvex

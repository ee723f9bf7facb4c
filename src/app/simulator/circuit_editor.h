#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "rf/circuit_block.h"
#include "simulator/circuit_painters.h"

class QPushButton;
class QTimer;

namespace korvex {

class ToolsTabState;

// One palette button: the first word of its label in bold, then the kind's symbol (a quarter turn
// clockwise for shunt kinds but the open stub); the fill tells the element family.
class PaletteButton : public QAbstractButton {
    Q_OBJECT
  public:
    PaletteButton(BlockType kind, const QString& label, bool isSetup, QWidget* parent = nullptr);
    void setLabel(const QString& label, bool isSetup);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    BlockType kind_;
    bool isSetup_;
};

// The buttons above the strip: add, compose, delete, FN, line unit, Ideal/Real, undo and redo.
class CircuitPalette : public QWidget {
    Q_OBJECT
  public:
    explicit CircuitPalette(ToolsTabState* state, QWidget* parent = nullptr);
    void refresh();

    // Pressed by the buttons whose dialogs come with other parts of the tab.
    std::function<void()> onSetup, onDrift, onZ2pe, onRealInfo;

  private:
    QWidget* rowOf(std::initializer_list<QWidget*> widgets);

    ToolsTabState* state_;
    PaletteButton* setup_;
    PaletteButton* snp_;
    std::vector<PaletteButton*> lcr_;
    PaletteButton* tl_;
    PaletteButton* to_;
    QPushButton* del_;
    QPushButton* fn_;
    QPushButton* unit_;
    QPushButton* ideal_;
    QPushButton* real_;
    QPushButton* undo_;
    QPushButton* redo_;
};

// The circuit as one row of tiles from the input port to the shown output port. Taps select,
// double taps open the tile's dialog (reported through onDialog).
class CircuitStrip : public QWidget {
    Q_OBJECT
  public:
    explicit CircuitStrip(ToolsTabState* state, QWidget* parent = nullptr);
    void refresh();
    // The rectangle of tile `i` in the strip's coordinates.
    QRect tileRect(int i) const;
    int tileAt(const QPoint& p) const;
    QSize sizeHint() const override;

    std::function<void(int position, double y)> onDoubleTap;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    void paintTile(QPainter& p, const CircuitBlock& tile, int position, const QRect& r) const;

    ToolsTabState* state_;
    std::vector<CircuitBlock> tiles_;
    std::vector<QRect> rects_;
};

// A tune-step arrow: a tap steps once, a long press repeats until the pointer is lifted.
class StepButton : public QWidget {
    Q_OBJECT
  public:
    StepButton(bool up, QWidget* parent = nullptr);
    std::function<void()> onTap, onLongPress, onRelease;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    bool up_;
    bool pressed_ = false;
    bool longPressed_ = false;
    QTimer* longPress_;
};

// The header the chart screen shows above its chart: the palette over the strip row.
class CircuitEditor : public QWidget {
    Q_OBJECT
  public:
    explicit CircuitEditor(ToolsTabState* state, QWidget* parent = nullptr);
    CircuitPalette* palette() const { return palette_; }
    CircuitStrip* strip() const { return strip_; }

  private:
    CircuitPalette* palette_;
    CircuitStrip* strip_;
};

}  // namespace korvex

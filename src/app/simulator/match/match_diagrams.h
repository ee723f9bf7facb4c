#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QWidget>

#include "match/matching_types.h"

class QPainter;

namespace korvex {

// The diagrams' label font: box labels bold, side labels plain.
QFont diagramLabelFont(bool bold);

// Colours of a selected and an unselected card.
QColor diagramColor(bool selected);

// A matching topology as series and shunt elements between the source and the device labels.
void paintTopology(QPainter& p, QSizeF size, MatchTopology topology, CircuitConfig config, bool isOutput,
                   const QColor& color);
// An element family as one series and one shunt element at a node.
void paintCircuitConfig(QPainter& p, QSizeF size, CircuitConfig config, const QColor& color);

class TopologyDiagram : public QWidget {
  public:
    TopologyDiagram(MatchTopology topology, bool selected, CircuitConfig config, bool isOutput,
                    QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    MatchTopology topology_;
    bool selected_;
    CircuitConfig config_;
    bool isOutput_;
};

class CircuitConfigDiagram : public QWidget {
  public:
    CircuitConfigDiagram(CircuitConfig config, bool selected, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CircuitConfig config_;
    bool selected_;
};

}  // namespace korvex

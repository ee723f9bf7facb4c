#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "chart/key_digest.h"
#include "chart/line_chart_view.h"

namespace korvex {

// The triangle and label of a maximum (red, above) or minimum (blue, below) peak.
class PeakDotPainter : public DotPainter {
  public:
    PeakDotPainter(bool isMax, QString label) : isMax(isMax), label(std::move(label)) {}
    QSizeF size() const override { return {10, 10}; }
    void draw(QPainter& p, QPointF centre, const QRectF& area) const override;

    bool isMax;
    QString label;
};

// The black dot where a reference line crosses a trace, with its value in red.
class LineIntersectDotPainter : public DotPainter {
  public:
    LineIntersectDotPainter(QString label, bool labelAbove)
        : label(std::move(label)), labelAbove(labelAbove) {}
    QSizeF size() const override { return {9, 9}; }
    void draw(QPainter& p, QPointF centre, const QRectF& area) const override;

    QString label;
    bool labelAbove;
};

class RFGraphScreenState;

// The Smith chart's traces of a state, built on a worker where they are long and handed over on
// the interface thread, so that the window keeps answering while millions of points are reduced.
class SmithSeriesBuilder : public QObject {
    Q_OBJECT
  public:
    using Traces = std::vector<LineSeries>;
    using Job = std::function<Traces()>;
    // Runs a job away from the interface thread and hands what it returns to the callback on this
    // object's thread.
    using Launch = std::function<void(Job, std::function<void(Traces)>)>;

    explicit SmithSeriesBuilder(QObject* parent = nullptr);
    // Where the jobs run: the charts' worker pool unless set.
    void setLauncher(Launch launch) { launch_ = std::move(launch); }

    // The traces for the state as `key` describes it (for a plot `columns` wide): built at once when short,
    // or those a worker built for `key` (handed over once). Otherwise none, and a worker builds them (one per
    // key) and calls `ready` when they can be taken.
    std::optional<Traces> traces(RFGraphScreenState& state, const KeyDigest& key, int columns,
                                 std::function<void()> ready);

  private:
    Launch launch_;
    std::optional<Traces> built_;
    KeyDigest builtKey_;
    // What the screen last asked for, and whether it has been given it: jobs finish in any order,
    // and only the traces still waited for are kept.
    KeyDigest wantedKey_;
    bool given_ = false;
    std::optional<KeyDigest> buildingKey_;
    quint64 started_ = 0;
};

}  // namespace korvex

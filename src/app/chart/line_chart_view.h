#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/trace_math.h"

class QPainter;
class QVariantAnimation;

namespace korvex {

// Paints one dot of a series at a point, reporting its size to the view.
class DotPainter {
  public:
    virtual ~DotPainter() = default;
    virtual QSizeF size() const = 0;
    // `area` is the whole rectangle the view paints into.
    virtual void draw(QPainter& p, QPointF centre, const QRectF& area) const = 0;
};

// The chart views' move from one configuration to the next: 150 ms, linear, calling `step` with the
// fraction done (0 to 1, and 1 once more at the end).
QVariantAnimation* makeFrameAnimation(QObject* owner, std::function<void(double)> step);
// Starts such a move one frame in: the frame painted right after the input already shows a step
// towards the new view, where a start at 0 would repaint the old view and wait a tick to move.
void startFrameAnimation(QVariantAnimation* animation);

// The bars of a trace, in column order, as fewer and wider rectangles covering exactly the same
// pixels.
std::vector<QRect> mergedBars(const std::vector<QRect>& bars);

// The rows of bars that a dash pattern (drawn and skipped lengths in pixels, even entries drawn)
// draws, counted from the top of the widget, so that neighbouring bars share their dashes and a
// dashed band of noise shows as stripes.
std::vector<QRect> dashedBarRows(const std::vector<QRect>& bars, const std::vector<double>& pattern);

// A point of a trace with no finite neighbour (a set of one frequency, one point in view, a point
// between gaps) has no line to show it: it is drawn as a dot of the trace's colour where it lies,
// this much wider than the line so that it is seen.
double lonePointRadius(double lineWidth);
void drawLonePoint(QPainter& p, QPointF centre, const QColor& color, double lineWidth);

struct LineSeries {
    std::vector<ChartPoint> points;
    QColor color;
    double width = 1.5;
    std::vector<double> dash;  // drawn and skipped lengths; empty is solid
    bool curved = false;
    // When set, a dot is drawn at every point by the painter this returns for (point, index).
    std::function<std::shared_ptr<DotPainter>(const ChartPoint&, int)> dotPainter;
};

struct LineLabel {
    bool show = false;
    QString text;
    QFont font;
    QColor textColor = Qt::white;
    QColor background = Qt::transparent;
    double padding = 5;
    // Where the label sits against the line: for a vertical line Qt::AlignBottom | Qt::AlignHCenter
    // puts it at the bottom centre, Qt::AlignLeft / Qt::AlignRight beside it at mid height.
    Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignHCenter;
    double bottomInset = 0;  // extra distance from the plot's bottom edge
};

struct ExtraLine {
    double value = 0.0;  // x for a vertical line, y for a horizontal one
    QColor color = Qt::black;
    double width = 1.0;
    std::vector<double> dash;
    LineLabel label;
};

// A text drawn beside an axis: the title or a tick label.
struct AxisText {
    QString text;
    QFont font;
    QColor color = QColor(0, 0, 0, 0xDD);
};

// A tick label and the box it is drawn in (widget pixels).
struct PlacedLabel {
    AxisText text;
    QRectF box;
};

struct AxisSide {
    double titleSize = 0;  // band reserved for the title, outside the tick labels
    double ticksSize = 0;  // band reserved for the tick labels, next to the plot
    std::optional<AxisText> title;
    double interval = 1.0;
    QString ticksHint;  // hover hint over the tick-label band
    // A tick label for a value; nothing for an unlabelled tick.
    std::function<std::optional<AxisText>(double value, ViewRange range)> tickLabel;
};

// Everything one frame of the view shows.
struct LineChartData {
    ViewRange xRange;
    ViewRange yRange{-100, 0};
    std::vector<LineSeries> series;
    QColor background = Qt::white;
    QColor borderColor = Qt::black;
    double borderWidth = 1.0;
    bool clipLeft = true, clipRight = true, clipBottom = true, clipTop = false;
    bool drawHorizontalGrid = true, drawVerticalGrid = true;
    double horizontalGridInterval = 1.0, verticalGridInterval = 1.0;
    QColor gridColor = QColor(0, 0, 0, 0x61);
    double gridWidth = 0.7;
    AxisSide left, bottom;
    std::vector<ExtraLine> verticalLines, horizontalLines;
};

// Our own line chart on QPainter: axes with reserved bands, grid, series, extra lines and dots.
// Touch, zoom and pan belong to the owner, which wraps the view in its own handling.
class LineChartView : public QWidget {
    Q_OBJECT
  public:
    explicit LineChartView(QWidget* parent = nullptr);

    // Shows `data`; from a frame already on screen the ranges, and the points of every series
    // drawn at the same frequencies as before, move there in 150 ms.
    void setData(LineChartData data);
    // The configuration last given.
    const LineChartData& data() const { return targetShown_ ? *shown_ : target_; }
    // Hands over the first `count` series last given, leaving them without points: for a caller
    // that gives them back at once with setData, so that thousands of unchanged traces are moved,
    // not copied.
    std::vector<LineSeries> takeSeries(std::size_t count);
    // What is on screen: the last configuration, or a step towards it while it animates. Valid up to
    // the next change of what is shown.
    const LineChartData& shownData() const { return *shown_; }
    bool isAnimating() const;
    static constexpr int kAnimationMs = 150;

    // The plot rectangle inside the widget for the current data.
    QRectF plotRect() const;
    QPointF toPixel(const ChartPoint& p) const;

    // Each axis tick of [min, max]: both ends and every multiple of the interval in between, at most
    // kMostTicks of them; an interval that cannot tell its multiples apart in the range gives the ends.
    static constexpr int kMostTicks = 1000;
    static std::vector<double> axisValues(ViewRange range, double interval);

    // The tick labels painted on the bottom axis or the left one for the data on screen: where long
    // labels would run into each other, only every k-th tick is labelled.
    std::vector<PlacedLabel> tickLabels(bool bottom) const;

    // Long series are painted across threads in column bands, their opaque bars written into the
    // frame's pixels (on by default). Off, every series is painted on the interface thread through
    // QPainter alone: the reference the fast path is checked against.
    void setParallelPaint(bool on) {
        parallelPaint_ = on;
        frameValid_ = false;
        ++frameCount_;
        update();
    }

    // Series too many or too long for a frame are being stroked on a worker; the frame shows
    // them once done.
    bool strokingOnWorker() const { return layering_; }

  signals:
    // A double click on the left or bottom title band, or on a tick band.
    void leftTitleDoubleClicked();
    void bottomTitleDoubleClicked();
    void leftTicksDoubleClicked();
    void bottomTicksDoubleClicked();
    // The plot rectangle changed width: traces reduced per pixel column need building again.
    void plotWidthChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    // `frame`, where given, is the image `p` paints: the series may then be painted into its pixels
    // directly.
    void paintFrame(QPainter& p, QImage* frame = nullptr) const;
    void paintAxes(QPainter& p, const QRectF& plot) const;
    std::vector<PlacedLabel> tickLabels(bool bottom, const QRectF& plot) const;
    void paintSeries(QPainter& p, const QRect& clip, QImage* frame) const;
    void paintExtraLines(QPainter& p, const QRectF& plot) const;
    void paintDots(QPainter& p, const QRectF& plot) const;

    void stepAnimation(double t);

    // What is drawn only ever changes in place while no worker strokes it (see writableShown).
    LineChartData& writableShown();

    LineChartData target_;
    // Drawn. Shared with the worker that strokes very long series, so that tens of thousands of
    // traces are handed to it without a copy; a new configuration is a new object, and a change in
    // place while the worker still reads it copies first.
    std::shared_ptr<LineChartData> shown_ = std::make_shared<LineChartData>();
    // No move is under way and the configuration last given was moved into data_: a long sweep's
    // traces hold megabytes, and a second copy of them cost a new data set as much as its paint.
    bool targetShown_ = false;
    // Where an animation starts: the ranges and the points of the frame on screen.
    ViewRange fromX_, fromY_;
    std::vector<std::vector<ChartPoint>> fromPoints_;
    std::vector<bool> pointsMove_;  // per series of target_: its points are animated
    QVariantAnimation* animation_ = nullptr;
    // The last frame drawn: a repaint without a new configuration or size only copies it, so
    // overlays and window exposure never re-stroke long traces.
    QImage frame_;
    bool frameValid_ = false;
    bool parallelPaint_ = true;
    // Counts the changes of what the frame shows (data, a step of a move, the size). Very long
    // series are stroked on a worker into `layer_`, which is laid over the frame painted for
    // change `layerFrame_`.
    quint64 frameCount_ = 0;
    mutable QImage layer_;
    mutable quint64 layerFrame_ = ~quint64{0};
    mutable bool layering_ = false;
    // The labels of the last paint laid out, by font and text: hundreds of marker labels are
    // otherwise shaped again on every frame of a drag though only the dragged one changes.
    struct LaidOutLabel {
        QStaticText text;
        QSizeF size;
    };
    mutable QHash<QString, LaidOutLabel> labelTexts_;
};

}  // namespace korvex

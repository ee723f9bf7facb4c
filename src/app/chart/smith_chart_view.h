#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPolygonF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "chart/smith_hover.h"
#include "chart/smith_marker_dots.h"
#include "chart/smith_math.h"

class QPainter;
class QVariantAnimation;

namespace korvex {

// One data trace on the Smith chart: its reflection coefficients in order (x = Re Γ, y = Im Γ).
struct SmithTrace {
    std::vector<ChartPoint> points;
    QColor color = Qt::black;
    double width = 1.5;
    std::vector<double> dash;  // drawn and skipped lengths in logical pixels; empty is solid
};

// A dot where the matching trace crosses a block boundary.
struct SmithBoundaryDot {
    enum class Kind {
        inner,   // between two blocks: light green with a green ring
        port,    // the port end: black
        device,  // the device end: an open black square
    };
    Complex gamma;
    Kind kind = Kind::inner;
};

// Everything one frame of the Smith chart shows, drawn in this order: grid, Q circles, marker
// dots, the matching trace with its boundary dots, and the data traces (so that the data lies on
// top).
struct SmithChartData {
    ViewRange xView = kSmithDefaultView;
    ViewRange yView = kSmithDefaultView;
    bool showQCircles = false;
    double qCircleValue = 1.0;
    // Shared with the frames of a move and with the chart's cache: thousands of sets under a few
    // markers are hundreds of thousands of dots.
    std::shared_ptr<const std::vector<SmithMarkerDot>> markerDots;
    std::vector<SmithTrace> matchingTrace;
    std::vector<SmithBoundaryDot> boundaryDots;
    std::vector<SmithTrace> traces;
    // The traces shown stay as they are, and `traces` is not read: a step of the view, or a change
    // of anything else, leaves thousands of traces where they are.
    bool keepTraces = false;
};

// What the hover read-out shows; no position or frequency, or no rows, hides the box.
struct SmithHoverData {
    std::optional<QPointF> pos;
    std::optional<double> freqGhz;
    std::vector<SmithHoverRow> rows;
    std::vector<SmithHoverDot> dots;
    double freqStepGhz = 0.0;  // what the read-outs write apart (readoutStepGhz), for the header's decimals
};

// The polylines of a list of chart points as drawn in pixels: points closer than half a pixel to
// the last kept one are dropped and the rest thinned to the vertices that keep the line within a
// quarter pixel; a point that is not finite breaks the line, and segments that reach far outside
// `bounds` are cut at its edge so that the rasteriser never sees huge numbers. A point with no
// neighbour kept beside it is a polyline of one point, which is drawn as a lone point.
std::vector<QPolygonF> smithPolylines(const std::vector<ChartPoint>& points, const SmithViewport& viewport,
                                      const QRectF& bounds);

// A font of `px` logical pixels (the chart's sizes are pixels, Qt's are points).
QFont chartPixelFont(double px, int weight);

// Gives `image` the logical resolution of `device`, so that text is laid out on it as there.
void takeResolution(QImage& image, const QPaintDevice& device);

// Cuts lines into the drawn stretches of a dash pattern of drawn and skipped lengths in pixels, the
// pattern running on from each line to the next one given.
class DashCutter {
  public:
    explicit DashCutter(const std::vector<double>& dash);
    // False for an empty pattern or one finer than half a pixel, which cannot be seen as dashes:
    // lines are then kept whole.
    bool dashed() const { return !pattern_.empty(); }
    // The pattern with an odd list repeated, drawn and skipped swapping roles as a path dash does:
    // even entries are drawn.
    const std::vector<double>& pattern() const { return pattern_; }
    void cut(QPointF a, QPointF b, std::vector<QLineF>& out);

  private:
    std::vector<double> pattern_;
    std::size_t entry_ = 0;
    double left_ = 0.0;  // length still to go in the current dash or gap
};

// The drawn stretches of a polyline under a dash pattern, running on across vertices; an empty
// pattern gives every segment.
std::vector<QLineF> dashedSegments(const QPolygonF& line, const std::vector<double>& dash);

// The Smith chart itself: the whole widget is the plot, clipped on every side.
class SmithChartView : public QWidget {
    Q_OBJECT
  public:
    explicit SmithChartView(QWidget* parent = nullptr);

    // Shows `data`; from a frame already on screen the view moves there in 150 ms.
    void setData(SmithChartData data);
    // The configuration last given, without its traces.
    const SmithChartData& data() const { return target_; }
    // The traces shown.
    const std::vector<SmithTrace>& traces() const;
    // What is on screen: the last configuration, or a step towards it while it moves, without its
    // traces.
    const SmithChartData& shownData() const { return data_; }
    bool isAnimating() const;
    // Whether the long traces are being stroked afresh on a worker; until they are handed over,
    // the frame lays the layer it holds, shifted and scaled to the view.
    bool isStrokingTraces() const { return stroking_; }
    // The marker dot pictures the last frame laid: many dots that cannot be seen lay none.
    std::size_t markerPicturesLaid() const { return markerDots_.laid(); }

    SmithViewport viewport() const;

    // The marker label painter: a 5.5 px square in the dot colour and the label beside it.
    static void drawLabelDot(QPainter& p, QPointF centre, const QString& label, QColor dotColor,
                             QColor textColor);

  signals:
    // The pointer moved over the chart without a button held, in the widget's pixels.
    void hovered(QPointF pos);
    void hoverLeft();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    void paintSeries(QPainter& p, const SmithViewport& vp, const std::vector<ChartPoint>& points,
                     QColor color, double width, const std::vector<double>& dash) const;

    void stepAnimation(double t);
    void strokeInBackground(const SmithViewport& vp, QSize pixels, qreal dpr);

    using Traces = std::shared_ptr<const std::vector<SmithTrace>>;

    SmithChartData target_;
    SmithChartData data_;                                              // drawn
    ViewRange fromX_ = kSmithDefaultView, fromY_ = kSmithDefaultView;  // where a move starts
    QVariantAnimation* animation_ = nullptr;
    bool painted_ = false;
    Traces traces_;  // the traces shown, shared with a worker that strokes them
    QImage layer_;   // the long traces laid over each other
    // What the layer was stroked from and where: any other view lays it shifted and scaled, until
    // a layer stroked for the view come to rest is handed over.
    Traces layerTraces_;
    std::optional<SmithViewport> layersView_;
    bool stroking_ = false;
    // Each stroke is numbered when it starts, so that a worker's layer never replaces one stroked
    // after it.
    quint64 strokesStarted_ = 0;
    quint64 layerStroke_ = 0;
    // The last frame painted on screen, laid again while nothing it shows has changed.
    QImage frame_;
    bool frameValid_ = false;
    SmithMarkerDotPainter markerDots_;
};

// The hover dots and read-out box over the Smith chart; it takes no pointer input.
class SmithHoverLayer : public QWidget {
    Q_OBJECT
  public:
    explicit SmithHoverLayer(QWidget* parent = nullptr);

    void setHover(SmithHoverData hover, ViewRange xView, ViewRange yView);
    const SmithHoverData& hover() const { return hover_; }

    // Where the read-out box is drawn, or an empty rectangle when none is.
    QRectF boxRect() const;
    // The header and the lines of the box, one text per line: what paintEvent draws.
    QStringList boxLines() const;
    // At least as many rows as a box can show in a plot `height` tall: a box taller than the plot
    // is laid from its top edge, and the rows past its bottom edge are never seen.
    static std::size_t rowsThatFit(double height);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QSizeF boxSize() const;

    SmithHoverData hover_;
    ViewRange xView_ = kSmithDefaultView;
    ViewRange yView_ = kSmithDefaultView;
};

}  // namespace korvex

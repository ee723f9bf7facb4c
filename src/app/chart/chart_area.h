#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/chart_pointer_math.h"
#include "chart/smith_math.h"

class QTimer;
class QWidget;
class QMouseEvent;
class QWheelEvent;
class QNativeGestureEvent;

namespace korvex {

class FloatingMarkerPanels;
class HoverReadoutLayer;
class LineChartView;
class RangeOverlay;
class RFGraphScreenState;
class SmithChartFrame;
struct LineSeries;

// What the chart screen lays over its chart and how the chart answers the pointer: the Smith
// frame in place of the rectangular chart, the hover crosshair and read-out, the range-zoom and
// reference-line overlays, and the wheel, drag, pinch, tap and long-press gestures.
class ChartArea : public QObject {
    Q_OBJECT
  public:
    // `stack` holds `chart` in a layout with 20 px of padding at its right.
    ChartArea(RFGraphScreenState* state, QWidget* stack, LineChartView* chart);
    ~ChartArea() override;

    // Shows the rectangular chart or the Smith frame, as the state's chart type asks.
    void showChartKind();
    // Shows what the state holds; `series` are the traces built for this rebuild, which the Smith
    // chart takes, or none when the traces it shows stay. `smithViewOnly`: every change since the
    // last refresh was a step of the Smith view alone.
    void refresh(std::optional<std::vector<LineSeries>> series, bool smithViewOnly = false);
    // Lays the overlays over the stack after its size changed.
    void place();

    SmithChartFrame* smithFrame() const { return smith_; }
    HoverReadoutLayer* hoverLayer() const { return hover_; }
    FloatingMarkerPanels* floatingPanels() const { return panels_; }
    // Frequency zoom, horizontal line, vertical line and Y zoom, in the order they are stacked.
    const std::vector<RangeOverlay*>& rangeOverlays() const { return overlays_; }
    // The chart's own widget under the pointer: the Smith view or the rectangular chart.
    QWidget* pointerTarget() const;

    // Puts a picture of the chart shown on the clipboard.
    void copyChartToClipboard();
    // Whether a worker builds the Smith chart's marker dots; `ready` is called once they are back.
    bool buildingMarkerDots() const { return dotsWanted_.has_value(); }
    void onMarkerDotsReady(std::function<void()> ready) { markerDotsReady_ = std::move(ready); }

    // ---- gestures, in the chart's pixels (public for the pointer layer and for tests)
    void handleMouseWheel(QPointF pos, double dy, double w, double h);
    void handleScaleStart();
    void handleScaleUpdate(QPointF focal, const PinchStep& step, double scale, double w, double h);
    void handleScaleEnd();
    void handleTapUp(QPointF pos, double w, double h);
    void startLongPressTimer(QPointF pos, bool onSmith, double w, double h);
    void cancelLongPressTimer();
    bool longPressPending() const;
    void handleChartLongPress();
    void updateHoverPosition(QPointF p, double chartWidth);
    void clearHover();
    // The crosshair and read-out of the rectangular chart as the state's pointer position asks.
    void refreshHover();

    static constexpr int kLongPressMs = 800;
    static constexpr double kLongPressSlop = 10.0;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void connectSmith();
    void refreshSmith(std::optional<std::vector<LineSeries>> series, bool smithViewOnly);
    // The marker dots of `in`: those held, built at once when few, or none while a worker builds them.
    std::shared_ptr<const std::vector<SmithMarkerDot>> markerDotsFor(const SmithMarkerDotInput& in);
    void refreshOverlays();
    void onSmithHover(QPointF pos, double w, double h);
    // Handler width and height of the current chart.
    double handlerWidth() const;
    double areaHeight() const;
    // Where the rectangular chart's plot starts, from the left edge of the chart.
    double leftAxisWidth() const;
    bool onSmith() const;
    bool pointerEvent(QObject* watched, QEvent* e);
    void wheel(QWheelEvent* e);
    void updateFontZoneHint(QPointF pos);
    void nativeGesture(QNativeGestureEvent* e);

    QPointer<RFGraphScreenState> state_;
    QWidget* stack_;
    LineChartView* chart_;
    SmithChartFrame* smith_ = nullptr;
    SmithMarkerDotCache markerDots_;
    std::optional<KeyDigest> dotsWanted_;  // the dots a worker builds
    std::function<void()> markerDotsReady_;
    // The marker dots last given to the Smith chart; none when it showed none.
    std::shared_ptr<const std::vector<SmithMarkerDot>> shownDots_;
    HoverReadoutLayer* hover_ = nullptr;
    FloatingMarkerPanels* panels_ = nullptr;  // legend and marker box
    std::vector<RangeOverlay*> overlays_;     // frequency zoom, horizontal line, vertical line, Y zoom

    // Pointer tracking of one press.
    std::optional<QPointF> pressPos_;
    QPointF lastDragPos_;
    bool dragging_ = false;
    double pinchScale_ = 1.0;

    // Long press.
    QTimer* longPressTimer_ = nullptr;
    std::optional<QPointF> longPressOrigin_;
    double longPressWidth_ = 0.0;
    double longPressHeight_ = 0.0;
    bool longPressOnSmith_ = false;
};

}  // namespace korvex

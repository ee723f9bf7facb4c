#pragma once

#include <QFont>
#include <QWidget>

#include "chart/smith_chart_view.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace korvex {

// The values behind the controls at the bottom left of the Smith chart.
struct SmithControls {
    // The matching trace can be drawn: a marker is set and the circuit or its precomputed paths exist.
    bool traceAvailable = false;
    bool showSmithTrace = false;
    bool showSmithMarkers = true;
    bool showSmithMarkerValues = false;
    bool showQCircles = false;
    bool showQSlider = false;
    double qCircleValue = 1.0;
    bool operator==(const SmithControls&) const = default;
};

// The texts and switches of the frame round the square plot.
struct SmithFrameData {
    bool showGraphTitle = false;
    QString graphTitle;
    QFont titleFont;
    QColor titleColor = QColor::fromRgba(0xDD000000);
    bool showFreqRangeLabel = false;
    ViewRange freqView;  // GHz
    double freqStepGhz = 0.0;  // the finest spacing of the data (GHz), for the range line's decimals
    QFont freqRangeFont;
    bool isCapturingImage = false;  // the controls and the format selector are left out of the picture
    bool showHoverInfo = true;
    SmithDataFormat format = SmithDataFormat::resistReact50;
    SmithControls controls;
};

// The Smith chart's frame: an optional title, the square plot with its controls, format selector
// and hover read-out, and an optional frequency-range line, on white. The owner keeps the values:
// the frame shows what it is given and reports every change the user asks for.
class SmithChartFrame : public QWidget {
    Q_OBJECT
  public:
    explicit SmithChartFrame(QWidget* parent = nullptr);

    void setFrameData(const SmithFrameData& data);
    void setChartData(SmithChartData data);
    void setHover(SmithHoverData hover);

    const SmithFrameData& frameData() const { return frame_; }
    SmithChartView* chartView() const { return view_; }
    SmithHoverLayer* hoverLayer() const { return hoverLayer_; }
    QWidget* plotArea() const { return plot_; }
    // Side of the square plot in logical pixels.
    double plotSize() const { return plotSize_; }

    // Places a floating widget (legend, marker box) over the chart, under the format selector and
    // the hover read-out.
    void addFloatingWidget(QWidget* w);

    // The labels of the format selector's entries, in the order of the formats.
    static QString formatLabel(SmithDataFormat f);

  signals:
    void controlsChanged(const korvex::SmithControls& controls);
    void formatChosen(korvex::SmithDataFormat format);
    // A press the frame refuses, for the message line, saying why.
    void refusalRequested(const QString& text);
    void titleDoubleClicked();
    void freqRangeDoubleClicked();
    // The pointer over the plot, with the plot's side as width and height.
    void hovered(QPointF pos, double width, double height);
    void hoverLeft();
    void plotSizeChanged(double side);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void buildControls();
    void refreshControls();
    void relayout();
    void changeControls(const SmithControls& next);
    void restack();

    SmithFrameData frame_;
    double plotSize_ = 0.0;

    QLabel* title_ = nullptr;
    QLabel* freqRange_ = nullptr;
    QWidget* plot_ = nullptr;
    SmithChartView* view_ = nullptr;
    SmithHoverLayer* hoverLayer_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    std::vector<QWidget*> floating_;

    QWidget* controls_ = nullptr;
    QWidget* traceRow_ = nullptr;
    QCheckBox* traceBox_ = nullptr;
    QLabel* traceLabel_ = nullptr;
    QCheckBox* markersBox_ = nullptr;
    QCheckBox* valuesBox_ = nullptr;
    QLabel* valuesLabel_ = nullptr;
    QPushButton* qButton_ = nullptr;
    QFrame* qPanel_ = nullptr;
    QLabel* qText_ = nullptr;
    QSlider* qSlider_ = nullptr;
    QPushButton* qClose_ = nullptr;
};

}  // namespace korvex

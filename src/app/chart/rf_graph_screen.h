#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "chart/key_digest.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace korvex {

class DeembedPanel;
class ChartArea;
class LineChartView;
class StateView;
class SmithSeriesBuilder;
class TitleBar;

// The chart screen: title bar, top control row, optional header, the main area (drop zone, chart,
// text or table view) and the bars under it. It reads its state and rebuilds on changed(); the
// state outlives it.
class RFGraphScreen : public QWidget {
    Q_OBJECT
  public:
    explicit RFGraphScreen(RFGraphScreenState* state, QWidget* parent = nullptr);
    ~RFGraphScreen() override;

    RFGraphScreenState* state() const { return state_; }
    LineChartView* chartView() const { return chart_; }
    ChartArea* chartArea() const { return area_; }
    TitleBar* titleBar() const { return titleBar_; }

    // Applies the state now instead of on the next turn of the event loop.
    void rebuildNow();
    // Whether a worker is building the traces of newly opened sets, what they are drawn from, or
    // the Smith chart's marker dots, which the chart shows once they come back.
    bool buildingTraces() const;

    // The regions of the layout, by name, for the owner and for tests.
    QWidget* region(const QString& name) const;

  protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

  private:
    // What the traces were built from: the sets and settings, and the plot they were reduced to.
    struct SeriesKey {
        KeyDigest sets;
        int columns = 0;
        double smithSide = 0.0;  // the Smith plot's side; 0 off the Smith chart
        bool operator==(const SeriesKey&) const = default;
        KeyDigest whole() const;
    };
    void scheduleRebuild();
    // `mayUseWorker`: the traces of newly opened long sets may be built on a worker, the chart
    // keeping its picture until they come back.
    void rebuild(bool mayUseWorker = false);
    bool worthAWorker(bool chartWasShown) const;
    void takeWorkerTraces();
    void buildTopControlRow(QVBoxLayout* top);
    QWidget* buildChartArea();
    QWidget* buildDropZone();
    // The drop zone between its normal look (0) and its look while files are dragged over (1).
    void applyDropLook(double t);
    void placeOverlays();
    // The one place that orders the layers over the rectangular chart.
    void restackChart();
    // Lets go of the charts' traces and pictures once no set is left.
    void releaseCharts();
    void settleLayouts();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<RFGraphScreenState> state_;
    bool rebuildPending_ = false;
    // Every change since the last rebuild was a step of the Smith view alone.
    bool smithViewOnly_ = false;
    bool showingPage_ = false;  // while the rebuild switches the main area's page

    TitleBar* titleBar_ = nullptr;

    QWidget* topArea_ = nullptr;
    QWidget* topRow_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QComboBox* chartTypeBox_ = nullptr;
    DeembedPanel* deembedPanel_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* mainArea_ = nullptr;
    QWidget* dropZone_ = nullptr;
    QVariantAnimation* dropLookAnim_ = nullptr;
    double dropLook_ = 0.0;
    QLabel* createCircuitHint_ = nullptr;
    QWidget* chartArea_ = nullptr;
    QWidget* textView_ = nullptr;
    QWidget* tableView_ = nullptr;
    QLabel* graphTitle_ = nullptr;
    QWidget* chartStack_ = nullptr;
    LineChartView* chart_ = nullptr;
    ChartArea* area_ = nullptr;
    QLabel* freqRangeLabel_ = nullptr;
    std::vector<QToolButton*> viewButtons_;  // the five mode buttons, then the four Y-scale buttons
    QWidget* markerPanel_ = nullptr;
    QPushButton* bwBox_ = nullptr;
    QComboBox* portMenu_ = nullptr;
    QPushButton* cancelBox_ = nullptr;
    std::vector<QPushButton*> lineDeleteButtons_;
    // What the chart's traces were built from, and how many of its series they are (the crossing
    // dots follow them): most rebuilds (a toggle, a marker, the pointer over the chart) leave the
    // traces as they were, and rebuilding them from a long sweep costs far more than a frame.
    std::optional<SeriesKey> seriesKey_;
    std::size_t seriesTraceCount_ = 0;
    // The parts of the screen that refresh on a change, and what the layout was last settled for.
    std::vector<QPointer<StateView>> views_;
    std::vector<int> layoutShape_;
    // The sets the chart's traces were built from.
    std::vector<const RFFile*> tracedFiles_;
    // The traces a worker builds for a key, and those it handed back for a key.
    QFutureWatcher<std::vector<LineSeries>>* tracesWatcher_ = nullptr;
    std::optional<SeriesKey> workerKey_;
    std::optional<SeriesKey> readyKey_;
    std::vector<LineSeries> readyTraces_;
    bool handingOver_ = false;  // the worker's traces wait for their turn of the event loop
    SmithSeriesBuilder* smithSeries_ = nullptr;
    QWidget* controlBar_ = nullptr;
    QWidget* markerDisplay_ = nullptr;
    QWidget* traceBar_ = nullptr;
    QWidget* freqRow_ = nullptr;
};

}  // namespace korvex

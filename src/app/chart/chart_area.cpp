/*
 * Ties a rectangular line chart and a Smith chart frame that share one stacked widget to the
 * screen state. The constructor builds the Smith frame, the four range overlays, the hover layer
 * and the floating panels, and routes the Smith frame's signals and both charts' events through
 * this object. refresh decides which chart is shown. For the Smith chart it fills the frame and
 * chart data and hides the rectangular overlays. Otherwise it updates the overlays and hover
 * read-out and lays them out. Smith marker dots are cached by key, large sets are built on a
 * worker, and `dotsWanted_` drops results that are no longer wanted.
 */
#include "chart/chart_area.h"

#include "chart/smith_matching_trace_view.h"

#include <QLayout>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "chart/cartesian_chart.h"
#include "chart/chart_font_choice.h"
#include "chart/chart_image_copy.h"
#include "chart/chart_layout.h"
#include "chart/chart_overlays.h"
#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/hover_readout.h"
#include "chart/line_chart_view.h"
#include "chart/markers/floating_panels.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"
#include "chart/smith_hover.h"
#include "chart/smith_math.h"
#include "common/background_work.h"
#include "common/chart_font_dialog.h"
#include "rf/number_text.h"

namespace korvex {

// Parented to `stack`, so this object goes when the stack does. The Smith frame joins the stack's
// layout hidden until the chart type asks for it.
ChartArea::ChartArea(RFGraphScreenState* state, QWidget* stack, LineChartView* chart)
    : QObject(stack), state_(state), stack_(stack), chart_(chart) {
    smith_ = new SmithChartFrame;
    smith_->setObjectName("smithFrame");
    smith_->hide();
    stack_->layout()->addWidget(smith_);

    using K = RangeOverlay::Kind;
    // This order is relied on: refreshOverlays matches `overlays_` index by index against its mode
    // flags.
    for (K k : {K::freqZoom, K::hLine, K::vLine, K::yZoom}) {
        auto* o = new RangeOverlay(k, state, stack_);
        o->hide();
        overlays_.push_back(o);
    }
    hover_ = new HoverReadoutLayer(stack_);
    hover_->setObjectName("hoverReadout");
    panels_ = new FloatingMarkerPanels(state, stack_, smith_);

    // Single-shot, so one press fires handleChartLongPress at most once, after kLongPressMs.
    longPressTimer_ = new QTimer(this);
    longPressTimer_->setSingleShot(true);
    longPressTimer_->setInterval(kLongPressMs);
    connect(longPressTimer_, &QTimer::timeout, this, &ChartArea::handleChartLongPress);

    // Mouse tracking lets hover follow the pointer with no button held. Both chart views feed this
    // object's event filter.
    chart_->setMouseTracking(true);
    chart_->installEventFilter(this);
    smith_->chartView()->installEventFilter(this);
    connectSmith();
    connect(state, &RFGraphScreenState::copyChartRequested, this, &ChartArea::copyChartToClipboard);
    // Hover changes redraw the read-out only while the rectangular chart is on screen.
    connect(state, &RFGraphScreenState::hoverChanged, this, [this] {
        if (chart_->isVisible() && !onSmith()) refreshHover();
    });
}

ChartArea::~ChartArea() = default;

bool ChartArea::onSmith() const {
    // False once the state is gone, so the rectangular chart is then taken as current.
    return state_ && state_->chartType() == ChartType::smithChart;
}

QWidget* ChartArea::pointerTarget() const {
    return onSmith() ? static_cast<QWidget*>(smith_->chartView()) : chart_;
}

double ChartArea::leftAxisWidth() const {
    // Taken from chartAxisSizes, which also places the plot, so pointer maths and drawing agree on
    // where the plot starts. It is 0 without a state.
    return state_ ? chartAxisSizes(*state_).leftWidth() : 0.0;
}

double ChartArea::handlerWidth() const {
    // The Smith chart's pointer maths works on its square plot, so that the pointed reflection
    // coefficient is the one under the pointer.
    if (onSmith()) return smith_->chartView()->width();
    return stack_->width() - 2.0;
}

double ChartArea::areaHeight() const {
    if (onSmith()) return smith_->chartView()->height();
    return stack_->height();
}

void ChartArea::connectSmith() {
    connect(smith_, &SmithChartFrame::hovered, this, &ChartArea::onSmithHover);
    connect(smith_, &SmithChartFrame::hoverLeft, this, &ChartArea::clearHover);
    // A new plot side is stored in the state and the floating panels are refreshed, since they are
    // laid over the Smith frame.
    connect(smith_, &SmithChartFrame::plotSizeChanged, this, [this](double side) {
        if (state_) state_->setSmithPlotSize(side);
        panels_->refresh();
    });
    connect(smith_, &SmithChartFrame::controlsChanged, this, [this](const SmithControls& c) {
        if (state_) state_->setSmithControls(c);
    });
    connect(smith_, &SmithChartFrame::formatChosen, this, [this](SmithDataFormat f) {
        if (state_) state_->setSmithFormat(f);
    });
    connect(smith_, &SmithChartFrame::refusalRequested, this, [this](const QString& text) {
        if (state_) state_->showOutcome(StepOutcome::refused, text);
    });
    // Builds one slot per text style: the member pointer picks the ChartTextStyles field that the
    // font dialog edits.
    auto fontDialog = [this](const QString& title, ChartFontStyle ChartTextStyles::*member) {
        return [this, title, member] { chooseChartFont(state_.data(), title, member); };
    };
    connect(smith_, &SmithChartFrame::titleDoubleClicked, this,
            fontDialog("Graph Title", &ChartTextStyles::graphTitle));
    connect(smith_, &SmithChartFrame::freqRangeDoubleClicked, this,
            fontDialog("Smith Freq. Range", &ChartTextStyles::smithFreqRange));
}

void ChartArea::showChartKind() {
    if (!state_) return;
    const bool smith = onSmith();
    // Worked out before visibility changes, so it tells whether this call swaps which chart is
    // shown.
    const bool switched = smith_->isVisibleTo(stack_) != smith;
    chart_->setVisible(!smith);
    smith_->setVisible(smith);
    // The Smith chart's traces are reduced to its plot's size: a frame just shown is laid out at
    // once, so that its traces are built for the size they are drawn at, not rebuilt at the next
    // step of a zoom.
    if (switched && smith && stack_->isVisible()) stack_->layout()->activate();
}

void ChartArea::refresh(std::optional<std::vector<LineSeries>> series, bool smithViewOnly) {
    if (!state_) return;
    const bool smith = onSmith();
    // The chart kind is switched first, so that a newly shown Smith frame is laid out before its
    // data is built.
    showChartKind();
    if (smith) {
        refreshSmith(std::move(series), smithViewOnly);
        hover_->hide();
        for (auto* o : overlays_) o->hide();
        panels_->refresh();
        return;
    }
    refreshOverlays();
    place();
}

void ChartArea::refreshSmith(std::optional<std::vector<LineSeries>> series, bool smithViewOnly) {
    auto* s = state_.data();
    SmithFrameData fd;
    fd.showGraphTitle = s->showGraphTitle();
    fd.graphTitle = s->graphTitle();
    fd.titleFont = fontOf(s->textStyles().graphTitle);
    fd.showFreqRangeLabel = s->showFreqRangeLabel();
    fd.freqView = s->freqView();
    fd.freqStepGhz = s->dataReadoutStepGhz();
    fd.freqRangeFont = fontOf(s->textStyles().smithFreqRange);
    fd.isCapturingImage = s->isCapturingImage();
    fd.showHoverInfo = s->showHoverInfo();
    fd.format = s->smithFormat();
    // The trace control is offered only when there are markers and the circuit has Smith traces.
    fd.controls.traceAvailable = !s->markers().empty() && !s->circuit().smithTraces.empty();
    fd.controls.showSmithTrace = s->showSmithTrace();
    fd.controls.showSmithMarkers = s->showSmithMarkers();
    fd.controls.showSmithMarkerValues = s->showSmithMarkerValues();
    fd.controls.showQCircles = s->showQCircles();
    fd.controls.showQSlider = s->showQSlider();
    fd.controls.qCircleValue = s->qCircleValue();
    smith_->setFrameData(fd);

    SmithChartData d;
    d.xView = s->smithXView();
    d.yView = s->smithYView();
    d.showQCircles = s->showQCircles();
    d.qCircleValue = s->qCircleValue();
    // A step of the Smith view alone moves the dots shown: thousands of sets are not read again.
    if (s->showSmithMarkers() && smithViewOnly && shownDots_) {
        d.markerDots = shownDots_;
    } else if (s->showSmithMarkers()) {
        std::vector<std::string> labels;
        for (int i = 0; i < static_cast<int>(s->markers().size()); ++i)
            labels.push_back(s->_getMarkerLabel(i).toStdString());
        SmithMarkerDotInput in;
        in.files = s->files();
        in.shownOf = s->shownDataSource();
        in.paramVisible = &s->paramVisible();
        in.markers = s->markers();
        in.markerLabels = labels;
        in.showValues = s->showSmithMarkerValues();
        in.format = s->smithFormat();
        in.chipPorts = s->loadedFilePortCount();
        d.markerDots = markerDotsFor(in);
    }
    // When markers are hidden or a worker is still building, this stays null. The next view-only
    // step then gathers again, and that gather finds the cache filled once the worker is back.
    shownDots_ = d.markerDots;
    // With no new series the chart keeps its traces. Series with a dot painter are the
    // reference-line crossing dots and are left out. Points and dashes are moved out, so the given
    // series are used up.
    d.keepTraces = !series;
    if (series) {
        d.traces.reserve(series->size());
        for (auto& ls : *series) {
            if (ls.dotPainter) continue;
            SmithTrace t;
            t.points = std::move(ls.points);
            t.color = ls.color;
            t.width = ls.width;
            t.dash = std::move(ls.dash);
            d.traces.push_back(std::move(t));
        }
    }
    // In the Simulator tab the chart also shows how the circuit's blocks move the device's reflection.
    setSmithMatchingTrace(d, s->_buildSmithMatchingTrace());
    smith_->setChartData(std::move(d));
    // The plot size is read back after the new data, since that data can change it.
    s->setSmithPlotSize(smith_->plotSize());
    if (!s->showHoverInfo()) smith_->setHover({});
}

std::shared_ptr<const std::vector<SmithMarkerDot>> ChartArea::markerDotsFor(const SmithMarkerDotInput& in) {
    const KeyDigest key = smithMarkerDotsKey(in);
    // A cache hit returns at once, whatever the size.
    if (auto dots = markerDots_.held(key)) return dots;
    SmithMarkerDotSets sets = gatherSmithMarkerDots(in);
    // Thousands of sets under a few markers are tens of thousands of dots to read and label: they
    // are built on a worker, and the chart shows them once they are back.
    constexpr std::size_t kDotsOnWorker = 5000;
    // Below 5000 dots they are built here, stored, and returned from the cache.
    if (sets.dots < kDotsOnWorker) {
        markerDots_.hold(key,
                         std::make_shared<const std::vector<SmithMarkerDot>>(buildSmithMarkerDots(sets)));
        return markerDots_.held(key);
    }
    // A job for this key is already running, so none is started again and null is returned until
    // it finishes.
    if (dotsWanted_ == key) return nullptr;
    // A new key replaces the wanted one. An older job still running then sees a different key when
    // it finishes and drops its result.
    dotsWanted_ = key;
    // The job reads the points the sets show: it holds the sets, and the de-embedded points shown.
    std::vector<RFFilePtr> files(in.files.begin(), in.files.end());
    std::vector<ChartDeembedState::SharedPoints> deembedded;
    if (state_)
        for (const RFFilePtr& f : files)
            if (auto shown = state_->deembedState()->sharedShownPointsFor(*f))
                deembedded.push_back(std::move(shown));
    runInBackground(
        this, chartWorkerPool(),
        [sets = std::move(sets), files = std::move(files), deembedded = std::move(deembedded)] {
            return std::make_shared<const std::vector<SmithMarkerDot>>(buildSmithMarkerDots(sets));
        },
        [this, key](std::shared_ptr<const std::vector<SmithMarkerDot>> dots) {
            // Results for a key no longer wanted are dropped. Otherwise the key is cleared, the
            // dots are stored, and the ready callback is told.
            if (dotsWanted_ != key) return;
            dotsWanted_.reset();
            markerDots_.hold(key, std::move(dots));
            if (markerDotsReady_) markerDotsReady_();
        });
    return nullptr;
}

void ChartArea::onSmithHover(QPointF pos, double w, double h) {
    // No read-out is worked out while no data sets are loaded.
    if (!state_ || state_->files().empty()) return;
    auto* s = state_.data();
    SmithHoverQuery q;
    q.px = pos.x();
    q.py = pos.y();
    q.width = w;
    q.height = h;
    q.plotSize = s->smithPlotSize();
    q.xView = s->smithXView();
    q.yView = s->smithYView();
    q.freqView = s->freqView();
    q.files = s->files();
    q.paramVisible = &s->paramVisible();
    q.shownOf = s->shownDataSource();
    q.palette = RFGraphScreenState::palette;
    q.loadedPortCount = s->loadedFilePortCount();
    q.format = s->smithFormat();
    // The query reads no more rows than the hover box can show at this height.
    q.maxRows = SmithHoverLayer::rowsThatFit(h);
    const auto u = updateSmithHover(q);
    // Set shows the new read-out and cleared removes it. Any other outcome leaves the shown
    // read-out as it is.
    if (u.action == SmithHoverUpdate::Action::set)
        smith_->setHover({pos, u.freqGhz, u.rows, u.dots, s->readoutFreqStepGhz()});
    else if (u.action == SmithHoverUpdate::Action::cleared)
        smith_->setHover({});
}

void ChartArea::updateHoverPosition(QPointF p, double chartWidth) {
    if (!state_ || !state_->isAttached()) return;
    auto* s = state_.data();
    const double L = leftAxisWidth();
    const double plot = chartWidth - L;
    // The negated test also stops on a NaN width.
    if (!(plot > 0)) return;
    const double dx = p.x() - L;
    // With a width of 800 and L = 60, the plot is 740 wide. A pointer at x = 50 gives dx = -10 and
    // clears the hover, while x = 400 sets it at the frequency under the pointer.
    if (dx >= 0 && dx <= plot)
        s->setHover(p, frequencyAtPixel(p.x(), chartWidth, L, s->freqView()));
    else
        s->clearHover();
}

void ChartArea::clearHover() {
    if (!state_) return;
    auto* s = state_.data();
    // Clears both the Smith frame's read-out and the state's pointer position.
    smith_->setHover({});
    s->clearHover();
}

void ChartArea::refreshOverlays() {
    auto* s = state_.data();
    // Same order as the overlays built in the constructor: frequency zoom, horizontal line,
    // vertical line, Y zoom.
    const bool modes[] = {s->xZoomMode(), s->hLineMode(), s->vLineMode(), s->yZoomMode()};
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        overlays_[i]->setVisible(modes[i]);
        overlays_[i]->setLeft(leftAxisWidth());
        overlays_[i]->update();
    }

    refreshHover();
}

void ChartArea::refreshHover() {
    if (!state_) return;
    auto* s = state_.data();
    HoverReadoutLayer::Content c;
    c.pos = s->hoverPos();
    c.left = leftAxisWidth();
    // The box's right limit sits 20 px in from the stack's width, matching the padding at the
    // chart's right.
    c.right = stack_->width() - 20.0;
    // The box needs hover info switched on and both a pointer position and a frequency.
    c.showBox = s->showHoverInfo() && s->hoverPos() && s->hoverFreqGhz();
    if (c.showBox) {
        const double f = *s->hoverFreqGhz();
        const std::string unit = hoverUnit(s->chartType());
        std::vector<std::size_t> visible;
        for (std::size_t k = 0; k < s->paramVisible().size(); ++k)
            if (s->paramVisible()[k]) visible.push_back(k);
        std::string header = frequencyText(f, kHoverFrequency, s->readoutFreqStepGhz());
        // The unit is added to the header only when at least one parameter is visible.
        if (!visible.empty()) header += "  [" + unit + "]";
        c.header = QString::fromStdString(header);
        // At least one port, so the chip and parameter-name maths never works with zero.
        const int ports = std::max(1, s->loadedFilePortCount());
        // Only the rows the box can show are read: with thousands of sets the rest lie below the
        // chart's edge, and reading them all held the window at every pointer move.
        const std::size_t room = HoverReadoutLayer::rowsThatFit(stack_->height());
        for (std::size_t d = 0; d < s->files().size() && c.rows.size() < room; ++d) {
            const auto& file = *s->files()[d];
            if (!file.isVisible) continue;
            // The values come from the data itself, never from the thinned trace.
            const auto& points = s->dataShownFor(file);
            // A set that was not measured at this frequency has nothing to say about it.
            if (points.empty() || f < points.front().freq || f > points.back().freq) continue;
            const std::size_t n = points.front().sParams.size();
            const std::vector<bool> shown = s->visibleValuesFor(n);
            for (std::size_t p = 0; p < n && c.rows.size() < room; ++p) {
                if (!shown[p]) continue;
                const auto v = hoverValueAt(points, p, f, s->chartType());
                if (!v) continue;
                // When no chip index is found, the parameter's own index picks the colour and
                // name.
                const std::size_t chip = chipIndexOf(n, p, ports).value_or(p);
                QColor color = s->traceColor(d, chip);
                // The read-out shows trace colours fully opaque, whatever alpha the trace has.
                color.setAlphaF(1.0f);
                // Sets are numbered from one in the label: the first file reads D1.
                c.rows.push_back(
                    {QString::fromStdString(sParamName(ports, chip) + " [D" + std::to_string(d + 1) + "]"),
                     color, QString::fromStdString(toFixed(*v, 2) + " " + unit)});
            }
        }
    }
    hover_->setContent(std::move(c));
    // The layer is shown even with no box, since the content still carries the pointer position.
    hover_->setVisible(true);
}

void ChartArea::place() {
    const int w = stack_->width(), h = stack_->height();
    // Overlays stop 20 px short of the stack's right edge, matching the chart's padding, and never
    // take a negative width.
    for (auto* o : overlays_) o->setGeometry(0, 0, std::max(0, w - 20), h);
    hover_->setGeometry(0, 0, w, h);
    panels_->refresh();
}

void ChartArea::copyChartToClipboard() {
    if (!state_) return;
    // Guarded pointers let the request's callbacks, which can run later, find the state or widgets
    // gone and return null or false.
    QPointer<RFGraphScreenState> s = state_;
    QPointer<QWidget> rect = stack_->parentWidget();
    QPointer<SmithChartFrame> smith = smith_;
    ChartImageCopy::Request r;
    r.boundary = [s, rect, smith]() -> QWidget* {
        if (!s) return nullptr;
        // The chart type is checked when the boundary is asked for, not when the request is made.
        if (s->chartType() == ChartType::smithChart) return smith.data();
        return rect.data();
    };
    r.smithPlotSize = [s] { return s && s->chartType() == ChartType::smithChart ? s->smithPlotSize() : 0.0; };
    r.isCapturing = [s] { return s && s->isCapturingImage(); };
    QPointer<LineChartView> line = chart_;
    r.isDrawing = [line, smith] {
        // The copy counts as drawing while either chart still strokes its traces off the GUI
        // thread.
        return (line && line->strokingOnWorker()) || (smith && smith->chartView()->isStrokingTraces());
    };
    r.setCapturing = [s](bool on) {
        if (!s) return;
        s->setCapturingImage(on);
    };
    r.report = [s](const QString& text, bool failed) {
        if (s) s->showOutcome(failed ? StepOutcome::refused : StepOutcome::done, text, 2000);
    };
    r.inStep = laterPartOfStep(state_->messageBar());
    ChartImageCopy::copyToClipboard(stack_, std::move(r));
}

}  // namespace korvex

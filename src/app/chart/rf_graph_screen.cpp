#include "chart/rf_graph_screen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "chart/cartesian_chart.h"
#include "chart/chart_area.h"
#include "chart/chart_font_choice.h"
#include "chart/chart_layout.h"
#include "chart/chart_overlays.h"
#include "chart/chart_series.h"
#include "chart/chunked_digest.h"
#include "chart/control_bar.h"
#include "chart/data_text_view.h"
#include "chart/data_views.h"
#include "chart/deembed_panel.h"
#include "chart/file_list_panel.h"
#include "chart/freq_range_row.h"
#include "chart/frequency_text.h"
#include "chart/hover_readout.h"
#include "chart/line_chart_view.h"
#include "chart/markers/floating_panels.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/markers/marker_strip.h"
#include "chart/markers/marker_table.h"
#include "chart/smith_chart_frame.h"
#include "chart/smith_chart_view.h"
#include "chart/state_view.h"
#include "chart/top_control_row.h"
#include "chart/trace_visibility_bar.h"
#include "common/chart_font_dialog.h"
#include "common/shell_icons.h"
#include "common/theme.h"
#include "common/title_bar.h"
#include "common/worker_pools.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// Hands the traces a worker built to the chart.
const QEvent::Type kHandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

QString fixed(double v, int digits) {
    return QString::fromStdString(toFixed(v, digits));
}

// "1.000 GHz ~ 3.000 GHz": the view's ends, written apart from each other.
QString rangeText(ViewRange view, double stepGhz) {
    const auto ends = frequencyRangeTexts(view.start, view.end, kViewFrequency, stepGhz);
    return QString::fromStdString(ends[0] + " ~ " + ends[1]);
}

// Small icons drawn in code, so that the screen needs no image assets beyond the program icon.
// The painter draws on a 20 x 20 grid.
QIcon drawnIcon(const std::function<void(QPainter&)>& paint, const QColor& color, int px = 40) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 20.0, px / 20.0);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    paint(p);
    return QIcon(pm);
}

struct ViewButtonSpec {
    int top;
    const char* hint;
    std::function<void(QPainter&)> icon;
};

QToolButton* makeRoundButton(QWidget* parent, const QString& hint, int diameter) {
    auto* b = new QToolButton(parent);
    b->setFixedSize(diameter, diameter);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    b->setIconSize(QSize(diameter - 8, diameter - 8));
    return b;
}

void styleRoundButton(QToolButton* b, const QColor& accent, bool active, double opacity = 1.0) {
    const QColor border = active ? accent : QColor(0x9E, 0x9E, 0x9E);
    QColor fill = active ? accent : QColor(Qt::white);
    fill.setAlphaF(active ? 0.3 : 0.7 * opacity);
    setStyleSheetIfChanged(
        b, QString("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }"
                   "QToolButton:pressed { background: rgba(255, 193, 7, 115); }")
               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
               .arg(b->width() / 2));
}

// A chart-type entry of the selector.
struct ChartTypeEntry {
    const char* label;
    ChartType type;
};
// The text and table views join the selector with their own views.
constexpr ChartTypeEntry kChartTypeEntries[] = {{"dB", ChartType::magnitudeDB},
                                                {"Smith", ChartType::smithChart},
                                                {"VSWR", ChartType::vswr},
                                                {"Phase", ChartType::phase},
                                                {"G.Delay", ChartType::groupDelay}};

// Everything the chart series are built from, read as numbers: equal keys give equal series. Records
// are shared and may change in place, so their drawing fields are part of the key.
KeyDigest seriesKeyOf(const RFGraphScreenState& s, ChartType type) {
    KeyDigest k;
    // A freed list's memory may be reused by a new list of the same length, so a few samples of
    // the values go into the key with the address.
    auto addPoints = [](KeyDigest& into, const std::vector<TouchstonePoint>& pts) {
        into.add(static_cast<const void*>(pts.data()));
        into.add(pts.size());
        if (pts.empty()) return;
        for (std::size_t i : {std::size_t{0}, pts.size() / 3, pts.size() / 2, pts.size() - 1}) {
            into.add(pts[i].freq);
            for (const Complex& v : pts[i].sParams) into.add(v.re), into.add(v.im);
        }
    };
    k.add(static_cast<double>(type));
    k.add(s.freqView().start);
    k.add(s.freqView().end);
    k.add(s.monoColors());
    k.add(s.showPeaks());
    for (const auto& peak : {s.maxPeak(), s.minPeak()}) {
        k.add(peak.has_value());
        if (peak) k.add(peak->x), k.add(peak->y);
    }
    for (bool v : s.paramVisible()) k.add(v);
    k.add(-1);
    const bool deembedded = s.deembedEnabled() && s.deembedApplied();
    k.add(deembedded);
    if (deembedded) {
        const auto& results = s.deembeddedData();
        k.add(digestInChunks(results.size(),
                             [&](KeyDigest& part, std::size_t i) { addPoints(part, *results[i].points); }));
    }
    const auto& files = s.files();
    k.add(digestInChunks(files.size(), [&](KeyDigest& part, std::size_t i) {
        const RFFile& f = *files[i];
        part.add(static_cast<const void*>(&f));
        addPoints(part, f.s2pData);
        part.add(f.isVisible);
        part.add(f.isSpreadsheet);
        part.add(std::hash<std::string>{}(f.name));
        part.add(f.path ? static_cast<double>(std::hash<std::string>{}(*f.path)) : -1.0);
        part.add(f.lineColor ? static_cast<double>(*f.lineColor) : -1.0);
        part.add(f.dashPattern ? static_cast<double>(f.dashPattern->size()) : -1.0);
        if (f.dashPattern)
            for (int d : *f.dashPattern) part.add(d);
    }));
    return k;
}

}  // namespace

RFGraphScreen::RFGraphScreen(RFGraphScreenState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("rfGraphScreen");
    smithSeries_ = new SmithSeriesBuilder(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Connected before the parts of the screen that refresh on a change are made, so that the
    // chart is rebuilt ahead of them in the turn of the event loop after a change.
    connect(state_, &RFGraphScreenState::changed, this, [this] {
        const bool viewOnly = state_->changingSmithViewOnly() && (!rebuildPending_ || smithViewOnly_);
        scheduleRebuild();
        smithViewOnly_ = viewOnly;
    });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    titleBar_ = new TitleBar(state_->config().title, ShellIcon::radio);
    col->addWidget(titleBar_);

    // Top area: the control row (and, with data, the file list below it).
    topArea_ = new QWidget;
    auto* top = new QVBoxLayout(topArea_);
    top->setContentsMargins(6, 4, 6, 4);
    top->setSpacing(2);
    buildTopControlRow(top);
    col->addWidget(topArea_);

    if (QWidget* header = state_->config().headerWidget) {
        auto* wrap = new QWidget;
        wrap->setObjectName("headerArea");
        auto* h = new QHBoxLayout(wrap);
        h->setContentsMargins(8, 0, 8, 0);
        h->addWidget(header);
        col->addWidget(wrap);
    }
    divider_ = new QWidget;
    divider_->setObjectName("toolsDivider");
    divider_->setFixedHeight(1);
    divider_->setStyleSheet("background: #E0E0E0;");
    col->addWidget(divider_);

    mainArea_ = new QStackedWidget;
    mainArea_->setObjectName("mainArea");
    dropZone_ = buildDropZone();
    dropLookAnim_ = new QVariantAnimation(this);
    dropLookAnim_->setDuration(150);
    connect(dropLookAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyDropLook(v.toDouble()); });
    createCircuitHint_ = new QLabel("Create a circuit");
    createCircuitHint_->setObjectName("createCircuitHint");
    createCircuitHint_->setAlignment(Qt::AlignCenter);
    chartArea_ = buildChartArea();
    textView_ = new DataTextView(state_);
    textView_->setObjectName("textView");
    tableView_ = new DataTableView(state_);
    tableView_->setObjectName("tableView");
    for (QWidget* w :
         {dropZone_, static_cast<QWidget*>(createCircuitHint_), chartArea_, textView_, tableView_})
        mainArea_->addWidget(w);
    col->addWidget(mainArea_, 1);

    // The bars under the chart; their controls are filled in by their own builders.
    auto slot = [&](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        col->addWidget(w);
        return w;
    };
    controlBar_ = slot("controlBar");
    markerDisplay_ = slot("markerDisplay");
    traceBar_ = slot("traceVisibilityBar");
    freqRow_ = slot("freqRangeRow");
    markerDisplay_->layout()->addWidget(new MarkerStrip(state_));
    markerDisplay_->layout()->addWidget(new MarkerTable(state_));
    auto* bar = new ControlBar(state_);
    controlBar_->layout()->addWidget(bar);
    connect(bar, &ControlBar::markerFunctionRequested, this,
            [this](const QString& what) { runMarkerFunction(state_, what); });
    traceBar_->layout()->addWidget(new TraceVisibilityBar(state_));
    freqRow_->layout()->addWidget(new FreqRangeRow(state_));

    for (QWidget* w : findChildren<QWidget*>())
        if (auto* view = dynamic_cast<StateView*>(w)) views_.push_back(view);
    tracesWatcher_ = new QFutureWatcher<std::vector<LineSeries>>(this);
    connect(tracesWatcher_, &QFutureWatcherBase::finished, this, &RFGraphScreen::takeWorkerTraces);

    state_->setDialogParent(this);
    state_->attach();
    rebuild();
}

RFGraphScreen::~RFGraphScreen() {
    if (state_) state_->detach();
}

QWidget* RFGraphScreen::region(const QString& name) const {
    return findChild<QWidget*>(name);
}

void RFGraphScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    placeOverlays();
}

void RFGraphScreen::buildTopControlRow(QVBoxLayout* top) {
    auto* row = new TopControlRow(state_);
    connect(row, &TopControlRow::copyImageRequested, state_, &RFGraphScreenState::_copyChartToClipboard);
    row->setObjectName("topControlRow");
    topRow_ = row;
    openButton_ = row->button("openSnpButton");
    clearButton_ = row->button("clearButton");
    chartTypeBox_ = row->chartTypeSelector();
    top->addWidget(topRow_);
    if (!state_->config().toolsMode) {
        // Kept in the column while hidden, so that its rows survive closing and reopening it.
        DeembedPanelConfig panel;
        panel.onApply = [this](const std::vector<DeembedPortEntry>& in,
                               const std::vector<DeembedPortEntry>& out, std::function<void()> done) {
            if (state_)
                state_->_applyDeembedMulti(in, out, std::move(done));
            else if (done)
                done();
        };
        panel.onClear = [this] {
            if (state_) state_->_clearDeembed();
        };
        panel.initialInputPath = state_->deembedInputPath();
        panel.initialOutputPath = state_->deembedOutputPath();
        panel.initialFlipInput = state_->deembedFlipInput();
        panel.initialFlipOutput = state_->deembedFlipOutput();
        panel.showOutcome = [this](StepOutcome outcome, const QString& text) {
            if (state_) state_->showOutcome(outcome, text);
        };
        deembedPanel_ = new DeembedPanel(std::move(panel));
        deembedPanel_->setVisible(false);
        top->addWidget(deembedPanel_);
    }
    top->addWidget(new FileListPanel(state_));
}

QWidget* RFGraphScreen::buildDropZone() {
    auto* outer = new QWidget;
    outer->setObjectName("dropZone");
    auto* ol = new QVBoxLayout(outer);
    ol->setContentsMargins(24, 24, 24, 24);
    auto* box = new QWidget;
    box->setObjectName("dropZoneBox");
    box->setAttribute(Qt::WA_StyledBackground);
    auto* bl = new QVBoxLayout(box);
    bl->addStretch(1);
    auto* icon = new QLabel;
    icon->setObjectName("dropZoneIcon");
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel("Load a Touchstone file(s)");
    title->setObjectName("dropZoneTitle");
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QString::fromUtf8("Drop SNP files here  \u00B7  or use  Open SNP  button"));
    hint->setObjectName("dropZoneHint");
    hint->setAlignment(Qt::AlignCenter);
    bl->addWidget(icon);
    bl->addSpacing(12);
    bl->addWidget(title);
    bl->addSpacing(6);
    bl->addWidget(hint);
    bl->addStretch(1);
    ol->addWidget(box);
    return outer;
}

void RFGraphScreen::applyDropLook(double t) {
    dropLook_ = t;
    auto mix = [t](std::uint32_t a, std::uint32_t b) {
        const QColor ca = QColor::fromRgba(a), cb = QColor::fromRgba(b);
        auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        return QColor(ch(ca.red(), cb.red()), ch(ca.green(), cb.green()), ch(ca.blue(), cb.blue()),
                      ch(ca.alpha(), cb.alpha()));
    };
    const QString argb = "rgba(%1,%2,%3,%4)";
    auto css = [&](const QColor& c) { return argb.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); };
    dropZone_->findChild<QWidget*>("dropZoneBox")
        ->setStyleSheet(
            QString("#dropZoneBox { background: %1; border: %2px solid %3; border-radius: 12px; }")
                .arg(css(mix(0xFFFAFAFA, 0x0D2196F3)))
                .arg(t < 0.5 ? 1 : 2)
                .arg(css(mix(0xFFE0E0E0, 0xFF2196F3))));
    dropZone_->findChild<QLabel*>("dropZoneIcon")
        ->setPixmap(drawnIcon(
                        [](QPainter& p) {
                            // An outlined upload arrow over a tray.
                            p.drawPolyline(QPolygonF(
                                {QPointF(4, 13), QPointF(4, 17), QPointF(16, 17), QPointF(16, 13)}));
                            p.drawLine(QPointF(10, 3), QPointF(10, 13));
                            p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(10, 3), QPointF(14, 7)}));
                        },
                        mix(0xFFBDBDBD, 0xFF2196F3), 56)
                        .pixmap(56, 56));
    dropZone_->findChild<QLabel*>("dropZoneTitle")
        ->setStyleSheet(
            QString("font-size: 15px; font-weight: 500; color: %1;").arg(css(mix(0xFF616161, 0xFF2196F3))));
    dropZone_->findChild<QLabel*>("dropZoneHint")
        ->setStyleSheet(QString("font-size: 12px; color: %1;").arg(css(mix(0xFFBDBDBD, 0xFF64B5F6))));
}

QWidget* RFGraphScreen::buildChartArea() {
    auto* area = new QWidget;
    area->setObjectName("chartArea");
    area->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 2, 0);  // the 2-px gap at the right
    col->setSpacing(0);

    graphTitle_ = new QLabel;
    graphTitle_->setObjectName("graphTitle");
    graphTitle_->setAlignment(Qt::AlignCenter);
    graphTitle_->setContentsMargins(0, 3, 0, 3);
    graphTitle_->installEventFilter(this);
    col->addWidget(graphTitle_);

    chartStack_ = new QWidget;
    chartStack_->setObjectName("chartStack");
    auto* sl = new QHBoxLayout(chartStack_);
    sl->setContentsMargins(0, 0, 20, 0);  // the chart's 20 px of padding at its right
    chart_ = new LineChartView;
    chart_->setObjectName("lineChart");
    sl->addWidget(chart_);
    col->addWidget(chartStack_, 1);
    chartStack_->installEventFilter(this);
    area_ = new ChartArea(state_, chartStack_, chart_);
    area_->onMarkerDotsReady([this] { scheduleRebuild(); });

    auto font = [this](ChartFontStyle ChartTextStyles::*member, const QString& title) {
        return [this, member, title] { chooseChartFont(state_.data(), title, member); };
    };
    connect(chart_, &LineChartView::leftTicksDoubleClicked, this,
            font(&ChartTextStyles::yAxisTicks, "Y Axis Ticks"));
    connect(chart_, &LineChartView::bottomTicksDoubleClicked, this,
            font(&ChartTextStyles::xAxisTicks, "X Axis Ticks"));
    connect(chart_, &LineChartView::leftTitleDoubleClicked, this,
            font(&ChartTextStyles::yAxisTitle, "Y Axis Title"));
    connect(chart_, &LineChartView::bottomTitleDoubleClicked, this,
            font(&ChartTextStyles::xAxisTitle, "X Axis Title"));
    // The traces are reduced per pixel column, so a wider plot needs them built again.
    // A rebuild that shows the chart's page builds the traces at the width the page then has.
    connect(chart_, &LineChartView::plotWidthChanged, this, [this] {
        if (!showingPage_) scheduleRebuild();
    });

    freqRangeLabel_ = new QLabel(chartStack_);
    freqRangeLabel_->setObjectName("freqRangeLabel");
    freqRangeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    freqRangeLabel_->setStyleSheet(
        "QLabel { color: rgba(0,0,0,138); font-size: 10px; font-weight: 500; background: "
        "rgba(255,255,255,191); "
        "border-radius: 3px; padding: 1px 6px; }");

    // The floating view buttons along the right edge.
    const QColor dark(0x61, 0x61, 0x61);
    const std::vector<ViewButtonSpec> specs = {
        {8, "Reset view \u2014 full frequency & Y range",
         [](QPainter& p) {
             p.drawLine(QPointF(3, 3), QPointF(8, 8)), p.drawLine(QPointF(17, 3), QPointF(12, 8));
             p.drawLine(QPointF(3, 17), QPointF(8, 12)), p.drawLine(QPointF(17, 17), QPointF(12, 12));
             p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 3), QPointF(7, 3)}));
             p.drawPolyline(QPolygonF({QPointF(13, 3), QPointF(17, 3), QPointF(17, 7)}));
             p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(3, 17), QPointF(7, 17)}));
             p.drawPolyline(QPolygonF({QPointF(13, 17), QPointF(17, 17), QPointF(17, 13)}));
         }},
        {44, "Freq zoom \u2014 drag to select X range",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 4), QPointF(4, 16)), p.drawLine(QPointF(16, 4), QPointF(16, 16));
             p.drawLine(QPointF(6, 10), QPointF(14, 10));
         }},
        {80, "Y-axis zoom \u2014 drag to select Y range",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 4), QPointF(16, 4)), p.drawLine(QPointF(4, 16), QPointF(16, 16));
             p.drawLine(QPointF(10, 6), QPointF(10, 14));
         }},
        {116, "Horizontal line marker\nTap: add/fix line  Long-press: clear all",
         [](QPainter& p) {
             QPen pen = p.pen();
             pen.setDashPattern({2, 1.5});
             p.setPen(pen);
             p.drawLine(QPointF(2, 10), QPointF(18, 10));
         }},
        {152, "Vertical line marker\nTap: add/fix line  Long-press: clear all",
         [](QPainter& p) {
             QPen pen = p.pen();
             pen.setDashPattern({2, 1.5});
             p.setPen(pen);
             p.drawLine(QPointF(10, 2), QPointF(10, 18));
         }},
        {188, "Auto Y-scale (current freq range)",
         [](QPainter& p) {
             p.drawRect(QRectF(4, 4, 12, 12));
             p.drawLine(QPointF(10, 6), QPointF(10, 14));
         }},
        {224, "Y Zoom In (span -30%)",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 10), QPointF(16, 10)), p.drawLine(QPointF(10, 4), QPointF(10, 16));
         }},
        {260, "Y Zoom Out (span +50%)", [](QPainter& p) { p.drawLine(QPointF(4, 10), QPointF(16, 10)); }},
        {296, "Y Reset (full data range)",
         [](QPainter& p) {
             p.drawArc(QRectF(4, 4, 12, 12), 30 * 16, 300 * 16);
             p.drawLine(QPointF(15, 3), QPointF(15, 7)), p.drawLine(QPointF(15, 7), QPointF(11, 7));
         }},
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* b = makeRoundButton(chartStack_, QString::fromUtf8(specs[i].hint), 28);
        b->setObjectName(QString("viewButton%1").arg(i));
        b->setProperty("top", specs[i].top);
        b->setIcon(drawnIcon(specs[i].icon, dark));
        viewButtons_.push_back(b);
    }
    auto on = [this](std::size_t i, auto fn) {
        connect(viewButtons_[i], &QToolButton::clicked, this, [this, fn] {
            if (state_) (state_.data()->*fn)();
        });
    };
    on(0, &RFGraphScreenState::_resetView);
    on(1, &RFGraphScreenState::_toggleXZoomMode);
    on(2, &RFGraphScreenState::_toggleYZoomMode);
    on(5, &RFGraphScreenState::_autoScaleYAxis);
    on(8, &RFGraphScreenState::_yReset);
    connect(viewButtons_[6], &QToolButton::clicked, this, [this] {
        if (state_) state_->_yZoom(0.7);
    });
    connect(viewButtons_[7], &QToolButton::clicked, this, [this] {
        if (state_) state_->_yZoom(1.5);
    });
    // Tap and long press of the reference-line buttons.
    for (std::size_t i : {3u, 4u}) {
        auto* b = viewButtons_[i];
        auto* timer = new QTimer(b);
        timer->setSingleShot(true);
        timer->setInterval(500);
        b->setProperty("longPressed", false);
        connect(b, &QToolButton::pressed, timer, [timer, b] {
            b->setProperty("longPressed", false);
            timer->start();
        });
        connect(timer, &QTimer::timeout, this, [this, b, i] {
            b->setProperty("longPressed", true);
            if (!state_) return;
            i == 3 ? state_->_hLineLongPress() : state_->_vLineLongPress();
        });
        connect(b, &QToolButton::released, this, [this, timer, b, i] {
            const bool wasLong = b->property("longPressed").toBool();
            timer->stop();
            if (wasLong || !state_) return;
            i == 3 ? state_->_hLineTap() : state_->_vLineTap();
        });
    }

    // The panel of the selected marker, at the bottom left of the chart area.
    markerPanel_ = new QWidget(chartStack_);
    markerPanel_->setObjectName("selectedMarkerPanel");
    markerPanel_->setAttribute(Qt::WA_StyledBackground);
    markerPanel_->setStyleSheet(
        "#selectedMarkerPanel { background: rgba(255,255,255,242); border: 1px solid #E0E0E0; border-radius: "
        "6px; }");
    auto* pl = new QVBoxLayout(markerPanel_);
    pl->setContentsMargins(4, 4, 4, 4);
    pl->setSpacing(3);
    bwBox_ = new QPushButton;
    bwBox_->setObjectName("bandwidthBox");
    bwBox_->setFixedSize(70, 25);
    portMenu_ = new QComboBox;
    portMenu_->setObjectName("portMenu");
    portMenu_->setFixedHeight(25);
    portMenu_->setStyleSheet(
        "QComboBox { background: #FFF9C4; border: 1px solid black; border-radius: 6px; font-size: 10pt; }");
    cancelBox_ = new QPushButton("Cancel");
    cancelBox_->setObjectName("cancelMarkerBox");
    cancelBox_->setFixedSize(70, 25);
    cancelBox_->setStyleSheet(
        "QPushButton { background: white; border: 1px solid #F44336; color: #F44336; font-weight: 700; "
        "font-size: 10pt; border-radius: 4px; }");
    pl->addWidget(bwBox_);
    pl->addWidget(portMenu_);
    pl->addWidget(cancelBox_);
    connect(bwBox_, &QPushButton::clicked, this, [this] {
        if (!state_ || state_->circuit().hasZ2peBlock) return;
        state_->toggleBandwidthEdit();
    });
    connect(portMenu_, &QComboBox::activated, this, [this](int index) {
        if (!state_ || index < 0 || state_->selectedMarker() < 0) return;
        state_->setMarkerOutPort(state_->selectedMarker(), portMenu_->itemData(index).toInt());
    });
    connect(cancelBox_, &QPushButton::clicked, this, [this] {
        if (!state_) return;
        auto* s = state_.data();
        if (!s->markers().empty() && s->selectedMarker() >= 0 && s->selectedMarker() < s->markerCount())
            s->_deleteMarker(s->selectedMarker());
        else
            s->deselectMarker();
    });
    return area;
}

bool RFGraphScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartStack_ && event->type() == QEvent::Resize) {
        if (area_) area_->place();
        placeOverlays();
    }
    if (watched == graphTitle_ && event->type() == QEvent::MouseButtonDblClick && state_) {
        chooseChartFont(state_.data(), "Graph Title", &ChartTextStyles::graphTitle);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RFGraphScreen::scheduleRebuild() {
    smithViewOnly_ = false;
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!rebuildPending_) return;
        rebuild(true);
        // A move of the chart (a wheel step, a pinch, a range typed in) is painted at once, ahead
        // of the rest of the screen that refreshes in this turn of the event loop: its first frame
        // does not wait for them.
        QWidget* moving = nullptr;
        if (chart_->isVisible() && chart_->isAnimating()) moving = chart_;
        auto* smith =
            area_ && area_->smithFrame() ? area_->smithFrame()->findChild<SmithChartView*>() : nullptr;
        if (smith && smith->isVisible() && smith->isAnimating()) moving = smith;
        if (moving) moving->repaint();
    });
}

bool RFGraphScreen::buildingTraces() const {
    return workerKey_.has_value() || handingOver_ || (state_ && state_->summarisingDelays()) ||
           (area_ && area_->buildingMarkerDots());
}

void RFGraphScreen::rebuildNow() {
    rebuild();
}

bool RFGraphScreen::worthAWorker(bool chartWasShown) const {
    constexpr std::size_t kWorkerPoints = 500'000;
    // Thousands of short sets are as many traces to reduce: a toggle or a change of chart type
    // reduces them all again, on a worker too.
    constexpr std::size_t kWorkerSets = 1'000;
    std::size_t fresh = 0, shown = 0;
    const std::unordered_set<const RFFile*> traced(tracedFiles_.begin(), tracedFiles_.end());
    for (const auto& f : state_->files()) {
        if (!f->isVisible) continue;
        ++shown;
        if (!traced.contains(f.get())) fresh += f->s2pData.size();
    }
    // A chart in motion (a zoom step, a pan) over the sets it drew is drawn in the frame after the
    // input, and a chart of sets it has drawn before follows a toggle at once. Sets shown again
    // while the axis glides to their scale are not the traces in motion: they wait for a worker.
    if (chartWasShown && chart_->isAnimating() && fresh == 0) return false;
    return fresh >= kWorkerPoints || shown >= kWorkerSets;
}

KeyDigest RFGraphScreen::SeriesKey::whole() const {
    KeyDigest k = sets;
    k.add(columns);
    k.add(smithSide);
    return k;
}

void RFGraphScreen::takeWorkerTraces() {
    std::optional<SeriesKey> key = std::exchange(workerKey_, std::nullopt);
    try {
        readyTraces_ = tracesWatcher_->future().takeResult();
        readyKey_ = key;
    } catch (...) {
        // The traces are built here instead, where a failure shows as it always has.
    }
    // The traces go to the chart after any frame already asked for (a key typed meanwhile): that
    // frame does not wait for the chart's repaint with them. State changes while the worker ran
    // leave the handed-back traces unused: the rebuild then builds the traces of the state as it is.
    handingOver_ = true;
    QCoreApplication::postEvent(this, new QEvent(kHandOverEvent), Qt::LowEventPriority - 1);
}

bool RFGraphScreen::event(QEvent* e) {
    if (e->type() != kHandOverEvent) return QWidget::event(e);
    handingOver_ = false;
    // A rebuild of the meantime may have taken the traces handed back already; with traces of a later
    // state under way, their own hand-over rebuilds: building them here too held the window for the
    // whole chart's traces, on every de-embedding tick of thousands of sets.
    if (!readyKey_ && workerKey_) return true;
    rebuild();
    return true;
}

void RFGraphScreen::rebuild(bool mayUseWorker) {
    rebuildPending_ = false;
    // Only the turn that follows the changes knows they were all steps of the Smith view.
    const bool smithViewOnly = std::exchange(smithViewOnly_, false) && mayUseWorker;
    if (!state_) return;
    auto* s = state_.data();
    const auto& cfg = s->config();
    const bool hasData = !s->files().empty();

    if (openButton_) openButton_->setEnabled(!s->isLoading());
    if (clearButton_) clearButton_->setEnabled(!s->isLoading());
    for (int i = 0; i < chartTypeBox_->count(); ++i)
        if (chartTypeBox_->itemData(i).toInt() == static_cast<int>(s->chartType()))
            chartTypeBox_->setCurrentIndex(i);
    divider_->setVisible(cfg.toolsMode);
    if (deembedPanel_) {
        deembedPanel_->setInitialValues(s->deembedInputPath(), s->deembedOutputPath(), s->deembedFlipInput(),
                                        s->deembedFlipOutput());
        deembedPanel_->setVisible(s->deembedPanelOpen());
    }

    // Drop zone look follows the drag state, over 150 ms.
    const double look = s->dragOver() ? 1.0 : 0.0;
    if (dropLookAnim_->endValue().toDouble() != look || !dropLookAnim_->endValue().isValid()) {
        dropLookAnim_->stop();
        dropLookAnim_->setStartValue(dropLook_);
        dropLookAnim_->setEndValue(look);
        if (isVisible() && dropZone_->isVisible() && dropLook_ != look)
            dropLookAnim_->start();
        else
            applyDropLook(look);
    }

    // Main area: the first rule that applies.
    const bool tableData = anyTableData(s->files());
    QWidget* page;
    if (!hasData)
        page = cfg.toolsMode ? static_cast<QWidget*>(createCircuitHint_) : dropZone_;
    else if (s->chartType() == ChartType::table && tableData)
        page = tableView_;
    else if (s->chartType() == ChartType::text)
        page = textView_;
    else
        page = chartArea_;

    controlBar_->setVisible(hasData);
    markerDisplay_->setVisible(!s->markers().empty() && s->showMarkerTable());
    if (auto* strip = markerDisplay_->findChild<MarkerStrip*>()) strip->setVisible(!s->markerTableMode());
    if (auto* table = markerDisplay_->findChild<MarkerTable*>()) table->setVisible(s->markerTableMode());
    traceBar_->setVisible(hasData);
    freqRow_->setVisible(hasData);
    // The list above the chart and the bars under it take their new sizes before the chart is laid
    // out: refreshed later in the turn, they shrank the chart a step at a time after its first frame,
    // and a chart of many long traces was painted again at each step.
    for (const auto& view : views_)
        if (view) view->refreshIfPending();
    // The floating panels are placed from the chart's size as soon as the chart shows: the bars
    // around it take their room first. What the layout depends on besides the chart mostly stays
    // (a wheel step, a toggle), and then it is laid out as it always was.
    const std::vector<int> shape = {
        static_cast<int>(s->files().size()), s->isLoading(),       mainArea_->indexOf(page),
        markerDisplay_->isHidden(),          s->markerTableMode(), s->deembedPanelOpen()};
    const bool reshaped = shape != layoutShape_;
    layoutShape_ = shape;
    if (isVisible()) reshaped ? settleLayouts() : static_cast<void>(layout()->activate());
    const bool chartWasShown = mainArea_->currentWidget() == chartArea_ && chart_->isVisible();
    showingPage_ = true;
    mainArea_->setCurrentWidget(page);
    showingPage_ = false;
    if (!hasData) releaseCharts();

    if (page == chartArea_) {
        ChartType seriesType = s->chartType();
        if (seriesType == ChartType::table) seriesType = ChartType::magnitudeDB;
        const bool smith = s->chartType() == ChartType::smithChart;
        area_->showChartKind();
        // The traces are reduced to the plot's pixels, so its size is part of what they were
        // built from.
        const auto plotColumns = [&] {
            return std::max(1, static_cast<int>(std::ceil(chart_->plotRect().width())));
        };
        int columns = plotColumns();
        // A step of the Smith view alone leaves the sets as they were: with the plot's size as it
        // was too, the traces are those shown, and the key of thousands of sets is not read again.
        const bool sameTraces = smithViewOnly && smith && seriesKey_ && seriesKey_->columns == columns &&
                                seriesKey_->smithSide == s->smithPlotSize();
        SeriesKey key;
        if (!sameTraces) {
            key.sets = seriesKeyOf(*s, seriesType);
            key.columns = columns;
            if (smith) key.smithSide = s->smithPlotSize();
        }
        // Long sets just opened are reduced on a worker: the turn that lays out their rows and bars
        // does not also reduce millions of points. Until their traces come back the chart keeps
        // its picture, or shows its new frame without traces when it has just come into view.
        bool waiting = mayUseWorker && !sameTraces && key != seriesKey_ && key == workerKey_;
        if (mayUseWorker && !sameTraces && key != seriesKey_ && key != readyKey_ && !waiting && !smith &&
            worthAWorker(chartWasShown)) {
            if (!chartWasShown) {
                // The new frame's axes set the plot's width that the traces are reduced to: only
                // that part of the key changes.
                chart_->setData(buildCartesianChart(*s, {}));
                seriesTraceCount_ = 0;
                columns = plotColumns();
                key.columns = columns;
            }
            QThreadPool* const pool = chartWorkerPool();
            if (auto job = pool ? s->_chartSeriesJob(seriesType, columns) : nullptr) {
                workerKey_ = key;
                // On the chart's own pool: the painter fills large areas on the global pool and waits for it.
                tracesWatcher_->setFuture(QtConcurrent::run(pool, std::move(job)));
                waiting = true;
            }
        }
        // Group delay traces read the long sweeps' delays, which a worker may be summarising: the
        // chart keeps its picture until they are back, or shows its frame without traces.
        if (!waiting && seriesType == ChartType::groupDelay && s->summarisingDelays()) {
            waiting = true;
            if (!chartWasShown) {
                chart_->setData(buildCartesianChart(*s, {}));
                seriesTraceCount_ = 0;
            }
        }
        // Fresh traces go to the chart as they are; unchanged ones are taken back from the chart,
        // whose series start with them, and given to it again below. A long sweep's traces hold
        // megabytes, and a copy of fresh memory costs as much as reducing them.
        std::vector<LineSeries> traces;
        bool fresh = false;
        if (waiting) {
            seriesKey_.reset();
        } else if (!sameTraces && key != seriesKey_) {
            fresh = true;
            std::optional<std::vector<LineSeries>> built;
            if (smith) {
                // Large Smith traces are built on a worker: the frame shows first, the traces follow.
                built = smithSeries_->traces(*s, key.whole(), columns, [this] { scheduleRebuild(); });
            } else if (key == readyKey_) {
                built = std::move(readyTraces_);
                s->_appendPeakSeries(*built, seriesType);
            } else {
                built = s->_buildChartSeries(seriesType, columns);
            }
            if (built) {
                traces = std::move(*built);
                seriesKey_ = key;
            } else {
                seriesKey_.reset();
            }
            tracedFiles_.clear();
            for (const auto& f : s->files())
                if (f->isVisible) tracedFiles_.push_back(f.get());
        } else if (!smith) {
            traces = chart_->takeSeries(seriesTraceCount_);
        }
        readyKey_.reset();
        readyTraces_.clear();
        // The Smith chart takes its traces and holds them while they stay; the rectangular chart, out
        // of sight meanwhile, is given none.
        std::optional<std::vector<LineSeries>> smithSeries;
        if (smith) {
            seriesTraceCount_ = 0;
            chart_->setData(buildCartesianChart(*s, {}));
            if (fresh) smithSeries = std::move(traces);
        } else if (!waiting) {
            seriesTraceCount_ = traces.size();
            chart_->setData(buildCartesianChart(*s, std::move(traces)));
        }

        area_->refresh(std::move(smithSeries), smithViewOnly);
        graphTitle_->setVisible(!smith && s->showGraphTitle() && !s->graphTitle().isEmpty());
        graphTitle_->setText(s->graphTitle());
        graphTitle_->setFont(fontOf(s->textStyles().graphTitle));

        freqRangeLabel_->setVisible(!smith && s->showFreqRangeLabel());
        freqRangeLabel_->setText(rangeText(s->freqView(), s->dataReadoutStepGhz()));

        // Floating buttons: the mode buttons are dimmed on the Smith chart, the Y-scale ones absent.
        const bool capture = s->isCapturingImage();
        const QColor blue(0xFF2196F3), green(0xFF4CAF50), orange(0xFFFF9800), purple(0xFF9C27B0);
        for (std::size_t i = 0; i < viewButtons_.size(); ++i) {
            auto* b = viewButtons_[i];
            b->setVisible(!capture && (i < 5 || !smith));
            b->setEnabled(!(smith && i >= 1 && i <= 4));
        }
        styleRoundButton(viewButtons_[0], blue, false);
        styleRoundButton(viewButtons_[1], blue, s->xZoomMode(), smith ? 0.4 : 1);
        styleRoundButton(viewButtons_[2], green, s->yZoomMode(), smith ? 0.4 : 1);
        styleRoundButton(viewButtons_[3], orange, s->hLineMode() || !s->hLines().empty(), smith ? 0.4 : 1);
        styleRoundButton(viewButtons_[4], purple, s->vLineMode() || !s->vLines().empty(), smith ? 0.4 : 1);
        for (std::size_t i = 5; i < viewButtons_.size(); ++i) styleRoundButton(viewButtons_[i], blue, false);

        // Selected-marker panel.
        const bool selected = s->selectedMarker() != -1;
        markerPanel_->setVisible(selected && !capture);
        if (selected) {
            int ports = s->loadedFilePortCount();
            if (cfg.toolsMode && ports == 0) ports = 2;
            const int n = ports > 0 ? ports : 2;
            const bool tuning = cfg.toolsMode && s->selectedMarker() < s->maxTuneMarkers();
            auto bwIt = s->markerBWs().find(s->selectedMarker());
            const double bw = bwIt != s->markerBWs().end() ? bwIt->second : 0.0;
            auto portIt = s->markerOutPorts().find(s->selectedMarker());
            const int port = portIt != s->markerOutPorts().end() ? portIt->second : 2;
            const bool editing = s->bwEditMarker() == s->selectedMarker();
            bwBox_->setVisible(tuning);
            portMenu_->setVisible(tuning);
            bwBox_->setText("BW: " + fixed(bw * 1000, 0));
            const QString fill = s->circuit().hasZ2peBlock ? "#E0E0E0" : (editing ? "#FF9800" : "#FFF9C4");
            bwBox_->setStyleSheet(
                QString("QPushButton { background: %1; color: %2; font-weight: 700; font-size: 9pt; "
                        "border: 1px solid #BDBDBD; border-radius: 4px; }")
                    .arg(fill, s->circuit().hasZ2peBlock ? "#9E9E9E" : "black"));
            const QSignalBlocker block(portMenu_);
            portMenu_->clear();
            for (int p = 1; p <= n; ++p) portMenu_->addItem(QString("Port %1").arg(p), p);
            portMenu_->setCurrentIndex(std::clamp(port, 1, n) - 1);
            markerPanel_->adjustSize();
        }

        // One delete button per reference line.
        for (auto* b : lineDeleteButtons_) b->deleteLater();
        lineDeleteButtons_.clear();
        auto addDelete = [&](bool horizontal, std::size_t index) {
            auto* b = new QPushButton(QString::fromUtf8("\u00D7"), chartStack_);
            b->setFixedSize(16, 16);
            b->setProperty("horizontal", horizontal);
            b->setProperty("index", static_cast<int>(index));
            b->setStyleSheet(
                "QPushButton { background: rgba(0,0,0,166); color: white; font-size: 11px; font-weight: 700; "
                "border-radius: 8px; padding: 0; }");
            connect(b, &QPushButton::clicked, this, [this, horizontal, index] {
                if (!state_) return;
                state_->removeReferenceLine(horizontal, index);
            });
            b->show();
            lineDeleteButtons_.push_back(b);
        };
        for (std::size_t i = 0; i < s->hLines().size(); ++i) addDelete(true, i);
        for (std::size_t i = 0; i < s->vLines().size(); ++i) addDelete(false, i);
        // The chart's first frame with new sets is painted at the height the graph title leaves.
        if (isVisible() && reshaped) settleLayouts();
        placeOverlays();
    }
}

void RFGraphScreen::releaseCharts() {
    auto* smith = area_ ? area_->smithFrame() : nullptr;
    const bool held = !chart_->data().series.empty() || (smith && !smith->chartView()->traces().empty());
    if (!held) return;
    // With no set left the charts are out of sight: what they drew (thousands of traces, and
    // their pictures) is let go, and the pages the sets and traces took are handed back to the
    // system, which the allocator would otherwise keep.
    chart_->setData(buildCartesianChart(*state_, {}));
    if (smith) smith->setChartData({});
    seriesKey_.reset();
    seriesTraceCount_ = 0;
#ifdef __GLIBC__
    startOnWorker(generalWorkerPool(), [] { malloc_trim(0); });
#endif
}

void RFGraphScreen::settleLayouts() {
    // A layout learns of a change in a nested one through a posted request, one level per turn of
    // the event loop; laid out from the innermost outwards, the screen settles at once.
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if (QLayout* l = (*it)->layout(); l && (*it)->isVisible()) l->activate();
    layout()->activate();
}

void RFGraphScreen::placeOverlays() {
    if (!state_ || !chartStack_) return;
    auto* s = state_.data();
    const int w = chartStack_->width(), h = chartStack_->height();
    for (auto* b : viewButtons_) b->move(w - 8 - b->width(), b->property("top").toInt());
    markerPanel_->move(6, h - 6 - markerPanel_->height());

    const AxisSizes axes = chartAxisSizes(*s);
    const double L = axes.leftWidth();
    const double cw = w - 20;  // the chart's own width inside its padding
    const double plotBottom = h - axes.bottomHeight();
    freqRangeLabel_->adjustSize();
    const double centre = (L + (w - 20)) / 2;
    freqRangeLabel_->move(static_cast<int>(centre - freqRangeLabel_->width() / 2.0),
                          static_cast<int>(plotBottom - freqRangeLabel_->height()));

    for (auto* b : lineDeleteButtons_) {
        const bool horizontal = b->property("horizontal").toBool();
        const auto index = static_cast<std::size_t>(b->property("index").toInt());
        if (horizontal) {
            if (index >= s->hLines().size()) continue;
            const double v = s->hLines()[index];
            const double span = s->yView().span();
            const double t = span == 0 ? 0.5 : 1 - (v - s->yView().start) / span;
            const double y = std::clamp(t * h, 0.0, std::max(0.0, h - 16.0));
            b->move(static_cast<int>(L + 2), static_cast<int>(y - 8));
        } else {
            if (index >= s->vLines().size()) continue;
            const double v = s->vLines()[index];
            const double span = s->freqView().span();
            const double t = span == 0 ? 0.5 : (v - s->freqView().start) / span;
            const double x = std::clamp(L + t * (cw - L), L, std::max(L, cw - 16));
            b->move(static_cast<int>(x - 8), 2);
        }
    }
    restackChart();
}

void RFGraphScreen::restackChart() {
    // Bottom to top. Showing, hiding or moving a layer keeps this order; only a layer made anew
    // (the delete buttons of each rebuild) lands on top, so the order is set again after each.
    std::vector<QWidget*> order{chart_, area_->smithFrame()};
    for (auto* o : area_->rangeOverlays()) order.push_back(o);
    for (auto* b : lineDeleteButtons_) order.push_back(b);
    order.push_back(freqRangeLabel_);
    order.push_back(area_->floatingPanels()->legend(false));
    order.push_back(area_->floatingPanels()->markerBox(false));
    // The read-out follows the pointer and is read where the pointer is: nothing of the chart
    // covers it.
    order.push_back(area_->hoverLayer());
    for (auto* b : viewButtons_) order.push_back(b);
    order.push_back(markerPanel_);
    for (QWidget* w : order) w->raise();
}

}  // namespace korvex

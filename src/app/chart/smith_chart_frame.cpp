/*
 * Builds and lays out the Smith chart frame: title, square plot with its view, control column,
 * format selector, hover layer and frequency-range line. The owner's SmithFrameData is held in
 * frame_. setFrameData copies it in and refreshes every widget, while user actions on the controls
 * go through changeControls, which updates frame_.controls, redraws the controls and emits
 * controlsChanged. relayout sizes the plot as the largest square that fits between the title and
 * the range line, and places the overlays in its corners; restack keeps their stacking order. The
 * constructor must run buildControls before setFrameData, since refreshControls touches those
 * widgets.
 */
#include "chart/smith_chart_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "rf/number_text.h"

namespace korvex {

namespace {

// Slider positions 0 to 1000 map linearly onto Q: position 500 gives 500 / 1000 × 19.9 + 0.1 =
// 10.05.
constexpr int kSliderSteps = 1000;
constexpr double kQMin = 0.1, kQSpan = 19.9;  // the slider runs Q from 0.1 to 20

// A compact check box in a 20 by 20 box beside a bold label with a white glow.
QWidget* controlRow(QWidget* parent, const QString& text, QCheckBox*& box, QLabel*& label) {
    // Hands the new check box and label back through the reference parameters so callers can keep
    // them; the trailing stretch keeps both at the row's left.
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    box = new QCheckBox(row);
    box->setFixedSize(20, 20);
    label = new QLabel(text, row);
    label->setFont(chartPixelFont(10, 700));
    auto* glow = new QGraphicsDropShadowEffect(label);
    glow->setColor(Qt::white);
    glow->setBlurRadius(2);
    glow->setOffset(0, 0);
    label->setGraphicsEffect(glow);
    lay->addWidget(box);
    lay->addWidget(label);
    lay->addStretch();
    return row;
}

// Sets the text colour through the palette's WindowText role, the role a QLabel's text is drawn
// in.
void setLabelColor(QLabel* label, QColor c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

}  // namespace

// Returns an empty string for a value outside the four enumerators.
QString SmithChartFrame::formatLabel(SmithDataFormat f) {
    switch (f) {
        case SmithDataFormat::resistReact50:
            return "Resist/React";
        case SmithDataFormat::realImage:
            return "Real/Imag";
        case SmithDataFormat::magPhase:
            return "Mag/Phase";
        case SmithDataFormat::logPhase:
            return "dB/Phase";
    }
    return {};
}

SmithChartFrame::SmithChartFrame(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    // Both labels send their mouse events through eventFilter, which turns double-clicks into
    // titleDoubleClicked and freqRangeDoubleClicked.
    title_->installEventFilter(this);
    freqRange_ = new QLabel(this);
    freqRange_->setAlignment(Qt::AlignCenter);
    freqRange_->installEventFilter(this);
    setLabelColor(freqRange_, QColor::fromRgba(0xDD000000));

    plot_ = new QWidget(this);
    view_ = new SmithChartView(plot_);
    // Hover is forwarded only while the read-out is enabled; the plot is square, so its side is
    // passed as both width and height.
    connect(view_, &SmithChartView::hovered, this, [this](QPointF pos) {
        if (frame_.showHoverInfo) emit hovered(pos, plotSize_, plotSize_);
    });
    connect(view_, &SmithChartView::hoverLeft, this, &SmithChartFrame::hoverLeft);

    buildControls();

    formatBox_ = new QComboBox(plot_);
    // Each entry stores its format's integer value, which setFrameData looks up with findData to
    // select the matching entry.
    for (SmithDataFormat f : kAllSmithDataFormats) formatBox_->addItem(formatLabel(f), static_cast<int>(f));
    formatBox_->setFont(chartPixelFont(11, 400));
    formatBox_->setFixedHeight(26);
    formatBox_->setStyleSheet(
        "QComboBox { background: rgba(255, 249, 196, 242); border: 1px solid #BDBDBD; border-radius: 4px;"
        " padding: 0 6px; }"
        "QComboBox::drop-down { width: 14px; border: none; }");
    // activated fires only on a user choice, so the index set from setFrameData does not echo back
    // as formatChosen.
    connect(formatBox_, &QComboBox::activated, this, [this](int index) {
        const auto f = static_cast<SmithDataFormat>(formatBox_->itemData(index).toInt());
        frame_.format = f;
        emit formatChosen(f);
    });

    hoverLayer_ = new SmithHoverLayer(plot_);
    // restack runs once every overlay exists; setFrameData then pushes the default data through
    // every widget, including the controls built above.
    restack();
    setFrameData(frame_);
}

void SmithChartFrame::buildControls() {
    controls_ = new QWidget(plot_);
    auto* col = new QVBoxLayout(controls_);
    col->setContentsMargins(12, 0, 0, 0);
    col->setSpacing(0);

    traceRow_ = controlRow(controls_, "Trace", traceBox_, traceLabel_);
    // The check box is disabled while the trace is unavailable, so its row listens for the tap.
    for (QObject* o : {static_cast<QObject*>(traceRow_), static_cast<QObject*>(traceBox_),
                       static_cast<QObject*>(traceLabel_)})
        o->installEventFilter(this);
    // Each control edits a copy of the current controls and hands it to changeControls, which
    // stores, redraws and reports it.
    connect(traceBox_, &QCheckBox::clicked, this, [this](bool on) {
        SmithControls next = frame_.controls;
        next.showSmithTrace = on;
        changeControls(next);
    });

    QLabel* markersLabel = nullptr;
    QWidget* markersRow = controlRow(controls_, "Mkr", markersBox_, markersLabel);
    connect(markersBox_, &QCheckBox::clicked, this, [this](bool on) {
        SmithControls next = frame_.controls;
        next.showSmithMarkers = on;
        changeControls(next);
    });

    QWidget* valuesRow = controlRow(controls_, "Data", valuesBox_, valuesLabel_);
    connect(valuesBox_, &QCheckBox::clicked, this, [this](bool on) {
        SmithControls next = frame_.controls;
        next.showSmithMarkerValues = on;
        changeControls(next);
    });

    qButton_ = new QPushButton("Q", controls_);
    qButton_->setFixedSize(24, 22);
    qButton_->setFont(chartPixelFont(11, 700));
    // Turning circles on also opens the slider panel; turning them off leaves showQSlider as it
    // was.
    connect(qButton_, &QPushButton::clicked, this, [this] {
        SmithControls next = frame_.controls;
        if (next.showQCircles) {
            next.showQCircles = false;
        } else {
            next.showQCircles = true;
            next.showQSlider = true;
        }
        changeControls(next);
    });

    qPanel_ = new QFrame(controls_);
    // The object-name selector keeps the white rounded background off the panel's child widgets.
    qPanel_->setObjectName("qPanel");
    qPanel_->setStyleSheet("#qPanel { background: white; border-radius: 6px; }");
    auto* shadow = new QGraphicsDropShadowEffect(qPanel_);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    qPanel_->setGraphicsEffect(shadow);
    auto* panel = new QVBoxLayout(qPanel_);
    panel->setContentsMargins(8, 4, 8, 6);
    panel->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    qClose_ = new QPushButton(QString::fromUtf8("\u2715"), qPanel_);
    qClose_->setFixedSize(20, 20);
    qClose_->setFont(chartPixelFont(14, 400));
    qClose_->setStyleSheet(
        "QPushButton { background: rgba(0, 0, 0, 221); color: white; border: none; border-radius: 4px; }");
    // Closing hides only the slider panel; the Q circles stay as they are.
    connect(qClose_, &QPushButton::clicked, this, [this] {
        SmithControls next = frame_.controls;
        next.showQSlider = false;
        changeControls(next);
    });
    qText_ = new QLabel(qPanel_);
    qText_->setFont(chartPixelFont(11, 700));
    head->addWidget(qClose_);
    head->addWidget(qText_);
    head->addStretch();
    panel->addLayout(head);
    qSlider_ = new QSlider(Qt::Horizontal, qPanel_);
    qSlider_->setRange(0, kSliderSteps);
    qSlider_->setFixedSize(160, 24);
    qSlider_->setStyleSheet(
        "QSlider::groove:horizontal { height: 4px; background: #FFE0B2; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #FF9800; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: #FF9800; width: 14px; margin: -5px 0; border-radius: 7px; }"
        "QSlider::handle:horizontal:pressed { border: 4px solid rgba(255, 152, 0, 51); }");
    connect(qSlider_, &QSlider::valueChanged, this, [this](int v) {
        SmithControls next = frame_.controls;
        next.qCircleValue = static_cast<double>(v) / kSliderSteps * kQSpan + kQMin;
        changeControls(next);
    });
    panel->addWidget(qSlider_);

    col->addWidget(traceRow_);
    col->addWidget(markersRow);
    col->addWidget(valuesRow);
    col->addWidget(qButton_);
    // The spacings directly before and after qPanel_ are found by index in refreshControls, which
    // shrinks them when the panel is hidden, so nothing may be added between them and the panel.
    col->addSpacing(4);
    col->addWidget(qPanel_);
    col->addSpacing(6);
}

void SmithChartFrame::changeControls(const SmithControls& next) {
    // Equal controls stop here, so a refresh that re-sets widget values emits no controlsChanged.
    if (next == frame_.controls) return;
    frame_.controls = next;
    refreshControls();
    emit controlsChanged(next);
}

void SmithChartFrame::refreshControls() {
    const SmithControls& c = frame_.controls;
    traceBox_->setChecked(c.showSmithTrace);
    traceBox_->setEnabled(c.traceAvailable);
    setLabelColor(traceLabel_, c.traceAvailable ? QColor(Qt::black) : QColor::fromRgba(0xFF9E9E9E));
    markersBox_->setChecked(c.showSmithMarkers);
    valuesBox_->setChecked(c.showSmithMarkerValues);
    // Marker values can only be switched while markers are shown.
    valuesBox_->setEnabled(c.showSmithMarkers);
    qButton_->setStyleSheet(QString("QPushButton { background: %1; border: none; border-radius: 4px; }")
                                .arg(c.showQCircles ? "#FFECB3" : "#E0E0E0"));
    qPanel_->setVisible(c.showQSlider);
    // The two gaps round the panel belong to it.
    auto* col = static_cast<QVBoxLayout*>(controls_->layout());
    const int panelIndex = col->indexOf(qPanel_);
    // With the panel hidden, both gaps shrink to zero so the column ends at the Q button.
    if (auto* before = col->itemAt(panelIndex - 1)->spacerItem())
        before->changeSize(0, c.showQSlider ? 4 : 0);
    if (auto* after = col->itemAt(panelIndex + 1)->spacerItem()) after->changeSize(0, c.showQSlider ? 6 : 0);
    col->invalidate();
    qText_->setText(QString::fromStdString("Q=" + toFixed(c.qCircleValue, 2)));
    // Inverse of the slider mapping, clamped to the track: Q = 1.0 gives (0.9 / 19.9) × 1000 ≈
    // 45.2, so position 45.
    const int pos =
        static_cast<int>(std::lround(std::clamp((c.qCircleValue - kQMin) / kQSpan, 0.0, 1.0) * kSliderSteps));
    // A held handle is never moved from under the user. The blocker matters: without it
    // setValue(45) would emit valueChanged and write back 45 / 1000 × 19.9 + 0.1 = 0.9955 in place
    // of 1.0.
    if (qSlider_->value() != pos && !qSlider_->isSliderDown()) {
        const QSignalBlocker block(qSlider_);
        qSlider_->setValue(pos);
    }
    // The column's height must be current before relayout anchors it to the plot's bottom edge.
    controls_->adjustSize();
}

void SmithChartFrame::setFrameData(const SmithFrameData& data) {
    frame_ = data;
    title_->setText(data.graphTitle);
    title_->setFont(data.titleFont);
    setLabelColor(title_, data.titleColor);
    // An empty title stays hidden even when showGraphTitle is set.
    title_->setVisible(data.showGraphTitle && !data.graphTitle.isEmpty());
    freqRange_->setText(QString::fromStdString(smithFreqRangeText(data.freqView, data.freqStepGhz)));
    freqRange_->setFont(data.freqRangeFont);
    freqRange_->setVisible(data.showFreqRangeLabel);
    // While an image is captured, the controls and the format selector are hidden so they stay out
    // of the picture.
    controls_->setVisible(!data.isCapturingImage);
    formatBox_->setVisible(!data.isCapturingImage);
    const int index = formatBox_->findData(static_cast<int>(data.format));
    // findData gives -1 for a format with no entry, which clears the selection.
    if (index != formatBox_->currentIndex()) formatBox_->setCurrentIndex(index);
    hoverLayer_->setVisible(data.showHoverInfo);
    refreshControls();
    // The visibility changes above alter the title and range heights, so the layout is redone
    // last.
    relayout();
}

void SmithChartFrame::setChartData(SmithChartData data) {
    // The ranges are read before data is moved into the view; the current hover is re-applied with
    // them so its dots follow the new ranges.
    const ViewRange x = data.xView, y = data.yView;
    view_->setData(std::move(data));
    hoverLayer_->setHover(hoverLayer_->hover(), x, y);
}

void SmithChartFrame::setHover(SmithHoverData hover) {
    hoverLayer_->setHover(std::move(hover), view_->data().xView, view_->data().yView);
}

void SmithChartFrame::addFloatingWidget(QWidget* w) {
    w->setParent(plot_);
    // The widget now belongs to plot_; floating_ keeps it so restack can raise it again.
    floating_.push_back(w);
    w->show();
    restack();
}

void SmithChartFrame::restack() {
    // Bottom to top: chart, controls, floating widgets, format selector, hover read-out.
    view_->lower();
    controls_->raise();
    for (QWidget* w : floating_) w->raise();
    formatBox_->raise();
    hoverLayer_->raise();
}

void SmithChartFrame::relayout() {
    const int w = width(), h = height();
    // The title reserves one extra pixel below it, and the range line takes 4 + 16. With a 400 ×
    // 500 frame, a 20-pixel title and the line shown: titleH 21, labelH 20, side = min(400, 459) =
    // 400, top = (500 − 21 − 400 − 20) / 2 = 29.
    const int titleH = title_->isVisible() ? title_->sizeHint().height() + 1 : 0;
    const int labelH = freqRange_->isVisible() ? 4 + 16 : 0;
    const int side = std::max(0, std::min(w, h - titleH - labelH));
    const int top = (h - titleH - side - labelH) / 2;
    title_->setGeometry(0, top, w, std::max(0, titleH - 1));
    plot_->setGeometry((w - side) / 2, top + titleH, side, side);
    freqRange_->setGeometry(0, top + titleH + side + 4, w, 16);

    view_->setGeometry(0, 0, side, side);
    hoverLayer_->setGeometry(0, 0, side, side);
    controls_->adjustSize();
    // The controls sit 4 pixels in from the plot's bottom-left corner, and the format selector 4
    // pixels in from its bottom-right.
    controls_->move(4, side - controls_->height() - 4);
    formatBox_->adjustSize();
    formatBox_->move(side - formatBox_->width() - 4, side - formatBox_->height() - 4);

    // plotSizeChanged is emitted only when the side changes.
    if (side != plotSize_) {
        plotSize_ = side;
        emit plotSizeChanged(side);
    }
}

void SmithChartFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

bool SmithChartFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == title_) emit titleDoubleClicked();
        if (watched == freqRange_) emit freqRangeDoubleClicked();
    }
    const bool onTraceRow = watched == traceRow_ || watched == traceBox_ || watched == traceLabel_;
    // A press on any part of the trace row while the trace is unavailable is swallowed and
    // explained through refusalRequested; double-clicks on the labels fall through to the base
    // filter.
    if (onTraceRow && e->type() == QEvent::MouseButtonPress && !frame_.controls.traceAvailable) {
        emit refusalRequested("Trace is only available when a Tune Freq marker is set.");
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace korvex

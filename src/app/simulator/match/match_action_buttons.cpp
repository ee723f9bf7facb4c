/*
 * Shows the Simulator's match menu as a two-page stack: a collapsed pull tab and an expanded,
 * horizontally scrolling row of controls. The Config, Range, Ideal and Real buttons only call the
 * matching callback when one is set. The Auto check and the type combo write into the tab's
 * SimulatorModel through setAuto and setComponentType and then emit the state's changed signal.
 * refresh, connected to that signal, copies the model back into the widgets, so the model holds
 * the truth. Expanding or collapsing, by button or by swipe, only writes the model flag; refresh
 * switches pages when it finds that flag differs from shownExpanded_.
 */
#include "simulator/match/match_action_buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "chart/rf_graph_screen_state.h"
#include "sim/auto_match.h"
#include "simulator/match/real_match_dialog.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

// Every button of the menu shows the amber overlay while pressed.
const char* kAmberPressed =
    "QPushButton:pressed, QToolButton:pressed { background: rgba(255, 193, 7, 115); }";

// A 24-pixel-high white button with a grey rounded border that greys out when disabled. The amber
// pressed rule is appended after the base rules. Parenting to the row gives the button an owner
// before it joins a layout.
QPushButton* ctrlBtn(const QString& label, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(label, parent);
    b->setObjectName(objectName);
    b->setFixedHeight(24);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QPushButton { background: white; border: 1px solid #9E9E9E; border-radius: 5px;"
                             " font-size: 11px; padding: 0 6px; }"
                             "QPushButton:disabled { color: #BDBDBD; border-color: #E0E0E0; }") +
                     kAmberPressed);
    return b;
}

// Puts the manual choices back to the family's defaults: MLIN gets the transmission-line family
// and double stub, and any other type gets series L and T-type, on the shared, input and output
// configurations alike. n is normally the chart's loaded-file port count. When the main DUT has a
// non-empty S2P file, its device port count wins instead (chart 2, device 4 resets indices 0 to
// 3). With n at zero, no output topology is touched.
void resetManualChoices(SimulatorModel& m, int chartPortCount) {
    const bool mlin = m.matchComponentType == "MLIN";
    const CircuitConfig family = mlin ? CircuitConfig::transmissionLine : CircuitConfig::seriesL;
    const MatchTopology topo = mlin ? MatchTopology::double_stub : MatchTopology::t_type;
    m.circuitCfg = m.inputCircuitCfg = m.outputCircuitCfg = family;
    m.inputTopology = topo;
    int n = chartPortCount;
    if (const auto dut = m._findMainDut(); dut && dut->s2pFile && !dut->s2pFile->s2pData.empty())
        n = devicePortCount(*dut->s2pFile);
    for (int i = 0; i < n; ++i) m.outputTopologies[i] = topo;
}

}  // namespace

// Both automatic flags always move together. Turning automatic off resets the manual choices so
// that Config opens on the family defaults; turning it on leaves them as they are.
void MatchActionButtons::setAuto(SimulatorModel& m, bool v, int chartPortCount) {
    m.isAutoCircuitCfg = m.isAutoTopology = v;
    if (!v) resetManualChoices(m, chartPortCount);
}

void MatchActionButtons::setComponentType(SimulatorModel& m, const std::string& type, int chartPortCount) {
    m.matchComponentType = type;
    // The reset is skipped only when both flags are on; if either is off, the new family's
    // defaults replace the manual choices.
    if (m.isAutoCircuitCfg && m.isAutoTopology) return;
    resetManualChoices(m, chartPortCount);
}

// Both pages are built first, then stacked, collapsed at index 0 and expanded at 1. The starting
// page comes from the model without animation. shownExpanded_ is seeded from the same flag, so the
// first refresh does not slide.
MatchActionButtons::MatchActionButtons(ToolsTabState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName("matchActionButtons");
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    collapsed_ = new QWidget;
    collapsed_->setObjectName("CollapsedMatch");
    {
        auto* l = new QHBoxLayout(collapsed_);
        l->setContentsMargins(0, 0, 0, 0);
        // The pull tab rounds only its left corners because it sits flush against the right end of
        // the bar.
        auto* tab = new QPushButton(QString::fromUtf8("\u25C0 Auto Match"));
        tab->setObjectName("autoMatchTab");
        tab->setFixedHeight(26);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setStyleSheet(QString("QPushButton { background: #1976D2; color: white; font-weight: 700;"
                                   " font-size: 11px; border: none; border-top-left-radius: 13px;"
                                   " border-bottom-left-radius: 13px; padding: 0 10px; }") +
                           kAmberPressed);
        connect(tab, &QPushButton::clicked, this, [this] { setExpanded(true); });
        tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        l->addStretch();  // the pull tab keeps its own width at the end of the bar
        l->addWidget(tab);
    }

    expanded_ = new QWidget;
    expanded_->setObjectName("ExpandedMatch");
    {
        auto* outer = new QHBoxLayout(expanded_);
        outer->setContentsMargins(0, 0, 0, 0);
        // The fixed 32-pixel height with horizontal-only scrolling lets a narrow bar scroll the
        // row instead of squeezing the buttons.
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setFixedHeight(32);
        auto* row = new QWidget;
        row->setStyleSheet("background: white;");
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(2, 2, 2, 2);
        l->setSpacing(4);
        auto* collapse = new QToolButton;
        collapse->setObjectName("collapseMatchMenu");
        collapse->setText(QString::fromUtf8("\u25B6"));
        collapse->setAutoRaise(true);
        collapse->setStyleSheet(kAmberPressed);
        connect(collapse, &QToolButton::clicked, this, [this] { setExpanded(false); });
        l->addWidget(collapse);
        auto* sep = new QFrame;
        sep->setFrameShape(QFrame::VLine);
        sep->setFixedHeight(18);
        l->addWidget(sep);
        auto* config = ctrlBtn("Config", "matchConfigButton", row);
        connect(config, &QPushButton::clicked, this, [this] {
            if (onConfig) onConfig();
        });
        l->addWidget(config);
        auto* range = ctrlBtn("Range", "matchRangeButton", row);
        connect(range, &QPushButton::clicked, this, [this] {
            if (onRange) onRange();
        });
        l->addWidget(range);
        auto_ = new QCheckBox("Auto");
        auto_->setObjectName("matchAutoCheck");
        auto_->setStyleSheet("QCheckBox { font-weight: 700; font-size: 11px; }");
        // Qt emits clicked only for user action, not for refresh's setChecked, so refresh cannot
        // feed back into the model. Without a chart state, the port count passed is 0.
        connect(auto_, &QCheckBox::clicked, this, [this](bool v) {
            setAuto(state_->model(), v,
                    state_->chartState() ? state_->chartState()->loadedFilePortCount() : 0);
            emit state_->changed();
            // The hint appears only when automatic selection is switched off, pointing to where
            // the manual choices now live.
            if (!v)
                state_->showOutcome(StepOutcome::done,
                                    "Press Config to select Circuit Cfg. and Topology manually.");
        });
        l->addWidget(auto_);
        type_ = new QComboBox;
        type_->setObjectName("matchTypeCombo");
        type_->addItems({"L/C", "MLIN"});
        // activated, unlike currentIndexChanged, fires only on a user pick, so refresh's
        // setCurrentIndex does not loop back. The item text itself ("L/C" or "MLIN") becomes the
        // model's component type.
        connect(type_, &QComboBox::activated, this, [this](int i) {
            setComponentType(state_->model(), type_->itemText(i).toStdString(),
                             state_->chartState() ? state_->chartState()->loadedFilePortCount() : 0);
            emit state_->changed();
        });
        l->addWidget(type_);
        ideal_ = ctrlBtn("Ideal", "matchIdealButton", row);
        ideal_->setToolTip("Auto matching is optimized for passive component matching.");
        connect(ideal_, &QPushButton::clicked, this, [this] {
            if (onIdeal) onIdeal();
        });
        l->addWidget(ideal_);
        real_ = ctrlBtn("Real", "matchRealButton", row);
        connect(real_, &QPushButton::clicked, this, [this] {
            if (onReal) onReal();
        });
        l->addWidget(real_);
        l->addWidget(new RealInfoButton(LibraryManager::instance(), row));
        scroll->setWidget(row);
        outer->addWidget(scroll);
    }
    stack_->addWidget(collapsed_);
    stack_->addWidget(expanded_);
    connect(state_, &TabState::changed, this, &MatchActionButtons::refresh);
    shownExpanded_ = state_->model().matchMenuExpanded;
    stack_->setCurrentWidget(shownExpanded_ ? expanded_ : collapsed_);
    refresh();
}

// Only writes the model; the visible page is switched later by refresh.
void MatchActionButtons::setExpanded(bool expanded) {
    state_->setMatchMenuExpanded(expanded);
}

// Both size hints follow whichever page is current, falling back to the plain widget's hint when
// the stack has none.
QSize MatchActionButtons::sizeHint() const {
    return stack_->currentWidget() ? stack_->currentWidget()->sizeHint() : QWidget::sizeHint();
}

QSize MatchActionButtons::minimumSizeHint() const {
    return stack_->currentWidget() ? stack_->currentWidget()->minimumSizeHint() : QWidget::minimumSizeHint();
}

// Real needs a prior match result, either lastMatchResult or one of the two z2pe matched flags.
// Both commands stay disabled while a match is running. Any type other than "MLIN" shows the L/C
// entry.
void MatchActionButtons::refresh() {
    const SimulatorModel& m = state_->model();
    const bool realReady = m.lastMatchResult.has_value() || m.z2peMlinMatched || m.z2peLcMatched;
    auto_->setChecked(m.isAutoCircuitCfg && m.isAutoTopology);
    type_->setCurrentIndex(m.matchComponentType == "MLIN" ? 1 : 0);
    ideal_->setEnabled(!m.isMatching);
    real_->setEnabled(realReady && !m.isMatching);
    // Comparing against shownExpanded_ rather than the page keeps repeated refreshes from
    // restarting the slide.
    if (m.matchMenuExpanded != shownExpanded_) {
        shownExpanded_ = m.matchMenuExpanded;
        slideIn(shownExpanded_ ? expanded_ : collapsed_);
    }
}

// The page switches and geometry updates first, so the control bar relays out to the new page's
// hint even when hidden. The animation runs only when visible. The effect and the group are
// parented to the incoming page, and the group deletes itself when stopped. Clearing the effect on
// finish deletes it and leaves the page unfaded. The slide starts one widget-width to the right,
// for example at x = 300 on a 300-wide bar.
void MatchActionButtons::slideIn(QWidget* incoming) {
    stack_->setCurrentWidget(incoming);
    updateGeometry();
    if (!isVisible()) return;
    // The incoming view slides in from the right while fading in, over 300 ms.
    auto* fade = new QGraphicsOpacityEffect(incoming);
    incoming->setGraphicsEffect(fade);
    auto* group = new QParallelAnimationGroup(incoming);
    auto* opacity = new QPropertyAnimation(fade, "opacity");
    opacity->setDuration(300);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    group->addAnimation(opacity);
    auto* slide = new QPropertyAnimation(incoming, "pos");
    slide->setDuration(300);
    slide->setStartValue(QPoint(width(), 0));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(slide);
    connect(group, &QAbstractAnimation::finished, incoming,
            [incoming] { incoming->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MatchActionButtons::mousePressEvent(QMouseEvent* e) {
    // The press position is in this widget's coordinates. Presses taken by a child button never
    // reach here, so only presses on the bar itself can start a swipe.
    pressX_ = static_cast<int>(e->position().x());
    QWidget::mousePressEvent(e);
}

void MatchActionButtons::mouseReleaseEvent(QMouseEvent* e) {
    // A horizontal swipe: leftwards opens the menu, rightwards closes it.
    if (pressX_ >= 0) {
        // The threshold is 30 pixels either way: a press at 200 released at 150 gives dx = -50 and
        // opens a collapsed menu. Resetting pressX_ to -1 afterwards keeps a release without a
        // matching press from counting.
        const int dx = static_cast<int>(e->position().x()) - pressX_;
        if (dx < -30 && !state_->model().matchMenuExpanded) setExpanded(true);
        if (dx > 30 && state_->model().matchMenuExpanded) setExpanded(false);
    }
    pressX_ = -1;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace korvex

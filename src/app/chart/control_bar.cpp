/*
 * Builds the row of marker and display controls under the chart from the screen state, and builds
 * it again only when the few values it shows change. The constructor lays out a scroll area on the
 * left for the rebuilt buttons and a layout on the right for the owner's action buttons, then runs
 * the first refresh. Each refresh compares a key of state values with the last one; on a change it
 * empties the left row and builds it anew, with clicks sent back to the state through a guarded
 * pointer or out through markerFunctionRequested.
 */
#include "chart/control_bar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

#include "chart/state_view.h"
#include "common/compact_controls.h"
#include "common/theme.h"

namespace korvex {

namespace {

// Border of toggles while off, and the near-black text colour shared by the controls.
const QColor kGreyBorder(0xFF9E9E9E);
const QColor kDark(0, 0, 0, 222);

// A toggle's look: tinted fill and coloured border while on, white with a grey border while off.
void toggleLook(QPushButton* b, bool on, std::uint32_t tint, std::uint32_t accent) {
    styleCtrlBtn(b, on ? QColor::fromRgba(tint) : QColor(Qt::white), kDark,
                 on ? QColor::fromRgba(accent) : kGreyBorder);
}

// The marker-display icon: a dark open eye when shown, a grey eye struck through from corner to
// corner when hidden.
QIcon eyeIcon(bool open) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(open ? QColor(0xFF424242) : QColor(0xFF9E9E9E), 2.4));
    p.drawEllipse(QRectF(4, 9, 24, 14));
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
    if (!open) p.drawLine(QPointF(5, 27), QPointF(27, 5));
    return QIcon(pm);
}

// A filled triangle pointing up for the maximum or down for the minimum peak entry of the menu, in
// the colour given.
QIcon triangleIcon(bool up, const QColor& c) {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(up ? QPolygonF({QPointF(20, 8), QPointF(34, 32), QPointF(6, 32)})
                     : QPolygonF({QPointF(20, 32), QPointF(34, 8), QPointF(6, 8)}));
    return QIcon(pm);
}

}  // namespace

ControlBar::ControlBar(RFGraphScreenState* screenState, QWidget* parent) : StateView(screenState, parent) {
    setObjectName("controlBarContent");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        "#controlBarContent { background: #F5F5F5; border-top: 1px solid #E0E0E0; border-bottom: 1px solid "
        "#E0E0E0; }");
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    // The rebuilt buttons sit in this area with both scroll bars hidden, so a row wider than the
    // bar is cut off rather than growing a bar below it.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* content = new QWidget;
    left_ = new QHBoxLayout(content);
    left_->setContentsMargins(0, 0, 0, 0);
    left_->setSpacing(0);
    area->setWidget(content);
    row->addWidget(area, 1);
    // Filled once, by refresh, and never emptied.
    right_ = new QHBoxLayout;
    right_->setSpacing(0);
    row->addLayout(right_);
    // Builds the buttons at once rather than waiting for a state change.
    refreshNow();
}

// Searches every descendant push button, the owner's action buttons among them, and returns the
// first whose text matches exactly; the eye button has no text and so cannot be found this way.
QPushButton* ControlBar::button(const QString& label) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == label) return b;
    return nullptr;
}

void ControlBar::refresh() {
    auto* s = state();
    const auto& cfg = s->config();
    // The bar hides itself while no file is loaded, but its buttons are still built.
    setVisible(!s->files().empty());
    // The state changes at every step of a zoom and with every file opened; the bar shows a few
    // toggles only, and building its buttons again each time held the window's turn for milliseconds.
    const std::vector<int> key = {s->selectedMarker() != -1,
                                  cfg.toolsMode,
                                  cfg.toolsMode ? static_cast<int>(s->markers().size()) : 0,
                                  cfg.toolsMode ? s->maxTuneMarkers() : 0,
                                  cfg.hideMarkerTableButtons,
                                  s->markerTableMode(),
                                  s->deltaMode(),
                                  s->showMarkerTable(),
                                  s->showLegend(),
                                  s->showMarkerBox(),
                                  s->markerBoxUseFileNames(),
                                  s->showHoverInfo()};
    // Whether files are loaded is not in the key, so on an unchanged key only the menu button's
    // enabled state is brought up to date; the add label is compared apart because it is text.
    if (key == buttonsKey_ && addLabel_ == cfg.markerButtonLabel) {
        if (auto* fn = findChild<QPushButton*>("markerFunctionsButton")) fn->setEnabled(!s->files().empty());
        return;
    }
    // Markers count toward the key only in tools mode, where they decide the add label, so adding
    // markers elsewhere leaves the buttons as they are.
    buttonsKey_ = key;
    addLabel_ = cfg.markerButtonLabel;
    // Every item of the left row is taken out and its widget handed to discardWidget before the
    // row is built again; the right row is left alone.
    while (QLayoutItem* item = left_->takeAt(0)) {
        discardWidget(item->widget());
        delete item;
    }
    const bool selected = s->selectedMarker() != -1;
    QString addLabel;
    // "Done" while a marker is selected; in tools mode "Tune Freq" below the tune limit and
    // "Single Mkr" at or above it, so with a limit of 3, two markers give "Tune Freq" and three
    // give "Single Mkr"; otherwise the configured label.
    if (selected)
        addLabel = "Done";
    else if (cfg.toolsMode)
        addLabel = static_cast<int>(s->markers().size()) < s->maxTuneMarkers() ? "Tune Freq" : "Single Mkr";
    else
        addLabel = cfg.markerButtonLabel;
    // Each click handler reaches the state through this pointer, which turns null if the state is
    // destroyed, and then does nothing.
    QPointer<RFGraphScreenState> guard(s);
    auto* add = new QPushButton(addLabel);
    add->setObjectName("addMarkerButton");
    add->setFixedHeight(22);
    add->setStyleSheet(
        selected ? "QPushButton { background: #4CAF50; color: white; border: none; border-radius: 4px; "
                   "padding: 0 8px; font-weight: 700; font-size: 11px; }"
                 : "QPushButton { background: white; color: rgba(0,0,0,222); border: 0.5px solid "
                   "#9E9E9E; border-radius: 4px; padding: 0 8px; font-weight: 700; font-size: 11px; }");
    withAmberOverlay(add);
    // `selected` is captured as it was at this build; a change of selection changes the key and
    // builds a new button, so the two agree. On "Done" the selection-done callback runs after
    // deselecting, if one is set.
    connect(add, &QPushButton::clicked, this, [guard, selected] {
        if (!guard) return;
        if (selected) {
            guard->deselectMarker();
            if (guard->config().onMarkerSelectionDone) guard->config().onMarkerSelectionDone();
        } else {
            guard->_addNewMarker();
        }
    });
    left_->addWidget(add);
    left_->addSpacing(3);

    // While a marker is selected, or when the configuration hides them, the add button is the only
    // control on the left.
    if (!selected && !cfg.hideMarkerTableButtons) {
        // A toggle of the bar: the state's setter given the opposite of its getter.
        auto toggle = [guard](bool (RFGraphScreenState::*get)() const,
                              void (RFGraphScreenState::*set)(bool)) {
            // Reads the setting when clicked, not when built: with the legend on, a click calls
            // setShowLegend(false).
            return [guard, get, set] {
                if (guard) (guard.data()->*set)(!(guard.data()->*get)());
            };
        };
        auto* fn = new QPushButton("Mkr FN");
        fn->setObjectName("markerFunctionsButton");
        fn->setFixedHeight(22);
        fn->setToolTip("Marker Functions: Multi markers, Open/Save, Peak search");
        fn->setStyleSheet(
            "QPushButton { background: white; border: 0.5px solid #9E9E9E; border-radius: 4px; "
            "padding: 0 8px; font-weight: 700; font-size: 11px; } QPushButton:disabled { color: #BDBDBD; }");
        fn->setEnabled(!s->files().empty());
        withAmberOverlay(fn);
        // The menu is built anew at each click, so the peak entries show the peak state as it is
        // at that moment.
        connect(fn, &QPushButton::clicked, this, [this, fn, guard] {
            if (!guard) return;
            QMenu menu(fn);
            menu.setStyleSheet(
                "QMenu { background: white; font-size: 12px; } QMenu::item { min-height: 32px; "
                "padding: 0 12px 0 8px; }");
            auto entry = [&](const QString& label, const QString& value, QIcon icon = {}) {
                QAction* a = menu.addAction(icon, label);
                a->setData(value);
                return a;
            };
            entry("Multi. Mkr", "multi", style()->standardIcon(QStyle::SP_FileDialogListView));
            entry("Open Mkr", "open", style()->standardIcon(QStyle::SP_DirOpenIcon));
            entry("Save Mkr", "save", style()->standardIcon(QStyle::SP_DialogSaveButton));
            menu.addSeparator();
            // Max and Min are drawn red or blue and bold while their peak is on, grey and plain
            // while off.
            QAction* mx =
                entry("Max.", "max",
                      triangleIcon(true, guard->maxPeak() ? QColor(0xFFF44336) : QColor(0xFF9E9E9E)));
            QAction* mn =
                entry("Min.", "min",
                      triangleIcon(false, guard->minPeak() ? QColor(0xFF2196F3) : QColor(0xFF9E9E9E)));
            QFont bold = menu.font();
            bold.setBold(true);
            if (guard->maxPeak()) mx->setFont(bold);
            if (guard->minPeak()) mn->setFont(bold);
            // Blocks until an entry is chosen or the menu closed; the menu opens under the
            // button's lower left corner.
            QAction* chosen = menu.exec(fn->mapToGlobal(QPoint(0, fn->height())));
            // The state is checked again because it may have been destroyed while the menu was
            // open; a closed menu gives no action.
            if (!chosen || !guard) return;
            const QString v = chosen->data().toString();
            // Peaks are toggled here on the state; every other entry leaves through the signal
            // with its data value.
            if (v == "max" || v == "min") {
                guard->togglePeak(v == "max");
            } else {
                emit markerFunctionRequested(v);
            }
        });
        left_->addWidget(fn);

        // Indigo with white text while table mode is on.
        const bool tableOn = s->markerTableMode();
        auto* table = ctrlBtn(
            "Table", tableOn ? QColor(0xFF3F51B5) : QColor(Qt::white), tableOn ? QColor(Qt::white) : kDark,
            [guard] {
                if (guard) guard->toggleMarkerTableMode();
            },
            40, Qt::black,
            tableOn ? "Hide marker data table" : "Show marker data table (S-param values at each marker)");
        left_->addWidget(table);
        left_->addSpacing(3);
        // Delta exists only while table mode is on, and table mode is in the key, so it comes and
        // goes with a rebuild.
        if (tableOn) {
            auto* delta = ctrlBtn(
                "Delta", s->deltaMode() ? QColor(0xFFFFF9C4) : QColor(Qt::white), kDark,
                [guard] {
                    if (guard) guard->toggleDeltaMode();
                },
                40);
            left_->addWidget(delta);
            left_->addSpacing(3);
        }
        // Export is only signalled, so no state is needed and no guard is checked.
        auto* csv = ctrlBtn(
            "Mkr2CSV", Qt::white, kDark, [this] { emit markerFunctionRequested("csv"); }, 52, Qt::black,
            "Save all marker values to CSV file");
        left_->addWidget(csv);
        left_->addSpacing(3);

        // Light grey fill while the marker display is hidden, white while shown.
        const bool shown = s->showMarkerTable();
        auto* eye =
            ctrlBtn("", shown ? QColor(Qt::white) : QColor(0xFFEEEEEE), kDark,
                    toggle(&RFGraphScreenState::showMarkerTable, &RFGraphScreenState::setShowMarkerTable), 28,
                    kGreyBorder, shown ? "Hide marker display" : "Show marker display");
        eye->setObjectName("markerDisplayButton");
        eye->setIcon(eyeIcon(shown));
        eye->setIconSize(QSize(16, 16));
        left_->addWidget(eye);
        left_->addSpacing(4);

        auto* legend =
            ctrlBtn("Legend", Qt::white, kDark,
                    toggle(&RFGraphScreenState::showLegend, &RFGraphScreenState::setShowLegend), 46,
                    kGreyBorder, s->showLegend() ? "Hide legend on graph" : "Show legend on graph");
        // Overrides the white fill given to ctrlBtn: teal tint and border while the legend is on,
        // white and grey while off.
        toggleLook(legend, s->showLegend(), 0xFFE0F2F1, 0xFF009688);
        left_->addWidget(legend);
        left_->addSpacing(3);
        auto* box = ctrlBtn("Mkr Box", Qt::white, kDark,
                            toggle(&RFGraphScreenState::showMarkerBox, &RFGraphScreenState::setShowMarkerBox),
                            52, kGreyBorder,
                            s->showMarkerBox() ? "Hide marker box on graph" : "Show marker box on graph");
        toggleLook(box, s->showMarkerBox(), 0xFFF3E5F5, 0xFF9C27B0);
        left_->addWidget(box);
        left_->addSpacing(3);
        const bool names = s->markerBoxUseFileNames();
        auto* dn = ctrlBtn(
            names ? "Name" : "Dn", Qt::white, kDark,
            toggle(&RFGraphScreenState::markerBoxUseFileNames, &RFGraphScreenState::setMarkerBoxUseFileNames),
            38, kGreyBorder,
            names ? "Mkr Box: showing file name\nClick to switch to D1/D2 labels"
                  : "Mkr Box: showing D1/D2 labels\nClick to switch to file name");
        // Unlike the other toggles this one is coloured in both settings: indigo while it shows
        // file names, amber while it shows D1/D2 labels.
        styleCtrlBtn(dn, QColor::fromRgba(names ? 0xFFE8EAF6 : 0xFFFFF8E1), kDark,
                     QColor::fromRgba(names ? 0xFF3F51B5 : 0xFFFFC107));
        left_->addWidget(dn);
        left_->addSpacing(3);
        auto* hover =
            ctrlBtn("Hover", Qt::white, kDark,
                    toggle(&RFGraphScreenState::showHoverInfo, &RFGraphScreenState::setShowHoverInfo), 42,
                    kGreyBorder,
                    s->showHoverInfo() ? "Hide cursor hover crosshair & value"
                                       : "Show cursor hover crosshair & value");
        // Blue tint and border while hover info is on.
        toggleLook(hover, s->showHoverInfo(), 0xFFE3F2FD, 0xFF2196F3);
        left_->addWidget(hover);
    }
    // Keeps the buttons packed at the left end of the scroll content.
    left_->addStretch(1);

    // The action buttons are added on the first refresh that finds them set, and never again, as
    // right_ is never emptied.
    if (cfg.actionButtons && right_->count() == 0) {
        right_->addSpacing(4);
        right_->addWidget(cfg.actionButtons);
    }
}

}  // namespace korvex

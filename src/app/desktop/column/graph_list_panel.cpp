/*
 * Shows a column's list of graph entries as painted rows with Add, Remove, Copy and Paste buttons,
 * and keeps the chart showing the selected entry. GraphRowsView turns presses, moves, releases and
 * keys into calls on the panel (tapRow, dropRow, selectIdx, removeSelected). The panel changes its
 * GraphList and then runs refresh for the header count, row height and buttons. On a selection
 * change by tap or key, the chart's state is first stored into the outgoing entry; every selection
 * change then applies the new entry to the chart and announces it with entrySelected. Dialogs run
 * through runDialog and are guarded against the panel being deleted while they are open.
 */
#include "desktop/column/graph_list_panel.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "chart/rf_graph_screen_state.h"
#include "desktop/column/column_widgets.h"
#include "desktop/column/graph_entry_dialogs.h"

namespace korvex {

// The rows of the graph list, painted: a drag handle, a chart-type icon and the entry's name.
// A press and release on one row is a tap; moving the pointer while pressed drags the row.
class GraphRowsView : public QWidget {
  public:
    static constexpr int kRowHeight = 22;

    GraphRowsView(GraphListPanel* panel) : panel_(panel) {
        setObjectName("graphRows");
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

    void relayout() {
        // At least one row's height even when empty, so the "No graphs" line has room; for
        // example, 5 entries give 110 pixels.
        setMinimumHeight(std::max(1, panel_->list().count()) * kRowHeight);
        resize(width(), minimumHeight());
        update();
    }

    int rowAt(int y) const {
        const int i = y / kRowHeight;
        // The y >= 0 test matters because integer division rounds toward zero: y = -5 gives i = 0,
        // which would otherwise hit the first row.
        return y >= 0 && i < panel_->list().count() ? i : -1;
    }
    // The drop slot nearest to y: 0 before the first row .. count after the last.
    int slotAt(int y) const {
        // Adding half a row rounds to the nearest boundary: y = 30 gives slot 1, y = 35 gives slot
        // 2, and anything past the end clamps to count.
        return std::clamp((y + kRowHeight / 2) / kRowHeight, 0, panel_->list().count());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const GraphList& l = panel_->list();
        if (l.count() == 0) {
            p.setPen(QColor(0x9E, 0x9E, 0x9E));
            QFont f = font();
            // The theme sizes its fonts in pixels, where the point size reads -1.
            if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * 0.85))));
            else
                f.setPointSizeF(f.pointSizeF() * 0.85);
            p.setFont(f);
            p.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       "No graphs. Click Add Chart.");
            return;
        }
        for (int i = 0; i < l.count(); ++i) {
            // The dragged row is left out of its own place and drawn last, floating, so it sits
            // above the others.
            if (dragging_ && i == pressRow_) continue;
            paintRow(p, i, QRect(0, i * kRowHeight, width(), kRowHeight), false);
        }
        if (dragging_ && pressRow_ >= 0) {
            // The floating row is centred on the pointer and kept inside the widget; max(0, …)
            // guards a widget shorter than one row.
            const int y = std::clamp(dragY_ - kRowHeight / 2, 0, std::max(0, height() - kRowHeight));
            // Where the row will land.
            p.setPen(QPen(kPanelAccent, 2));
            const int slotY = slotAt(dragY_) * kRowHeight;
            p.drawLine(4, slotY, width() - 4, slotY);
            paintRow(p, pressRow_, QRect(2, y, width() - 4, kRowHeight), true);
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        // Focus is taken for any button so the arrow and delete keys work afterwards; only the
        // left button starts a tap or a drag.
        setFocus(Qt::MouseFocusReason);
        if (e->button() != Qt::LeftButton) return;
        // A press below the last row gives -1, after which move and release do nothing.
        pressRow_ = rowAt(e->position().toPoint().y());
        pressPos_ = e->position().toPoint();
        // Ctrl is read at the press, not at the release, to decide between picking and selecting.
        ctrl_ = e->modifiers() & Qt::ControlModifier;
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (pressRow_ < 0 || !(e->buttons() & Qt::LeftButton)) return;
        // A drag starts as soon as the pointer moves; a couple of pixels are allowed for a tap.
        if (!dragging_ && (e->position().toPoint() - pressPos_).manhattanLength() > 3) dragging_ = true;
        if (dragging_) {
            dragY_ = e->position().toPoint().y();
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || pressRow_ < 0) return;
        const int row = pressRow_;
        // Reset before the panel call, so a later release without a new press does nothing.
        pressRow_ = -1;
        if (dragging_) {
            dragging_ = false;
            // The slot is counted in the row order before the move; what it means as a final
            // position is decided by GraphList::move.
            panel_->dropRow(row, slotAt(e->position().toPoint().y()));
        } else {
            panel_->tapRow(row, ctrl_);
        }
        update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int s = panel_->selectedIndex();
        switch (e->key()) {
            case Qt::Key_Up:
                // With no selection (-1), Up does nothing while Down selects the first row, since
                // -1 is below count - 1 whenever the list is non-empty.
                if (s > 0) panel_->selectIdx(s - 1);
                break;
            case Qt::Key_Down:
                if (s < panel_->list().count() - 1) panel_->selectIdx(s + 1);
                break;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                panel_->removeSelected();
                break;
            default:
                // Other keys go to the base class unaccepted, so they can reach the parent.
                QWidget::keyPressEvent(e);
                return;
        }
        e->accept();
    }

  private:
    void paintRow(QPainter& p, int i, const QRect& r, bool raised) {
        const GraphEntryPtr& e = panel_->list().entries()[static_cast<std::size_t>(i)];
        const bool selected = i == panel_->selectedIndex();
        const bool picked = panel_->list().isPicked(e->id);
        QColor text(0, 0, 0, 222);
        bool semiBold = false;
        // Raised beats selected, which beats picked, in choosing the fill and text colour.
        if (raised) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            p.fillPath(path.translated(0, 2), QColor(0, 0, 0, 50));
            p.fillPath(path, kPanelAccent);
            text = Qt::white;
            semiBold = true;
        } else if (selected) {
            p.fillRect(r, kPanelAccent);
            text = Qt::white;
            semiBold = true;
        } else if (picked) {
            QColor c = kPanelAccent;
            c.setAlphaF(0.25);
            p.fillRect(r, c);
            text = QColor(0x0D, 0x47, 0xA1);
            semiBold = true;
        }
        // Drag handle: two columns of dots.
        p.setPen(Qt::NoPen);
        p.setBrush(selected || raised ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 90));
        for (int dx : {6, 10})
            for (int dy : {-4, 0, 4})
                p.drawEllipse(QPointF(r.left() + dx, r.center().y() + dy + 0.5), 1.2, 1.2);
        // The icon sits after the two dot columns at 6 and 10, and the text starts at 38, past the
        // icon's span from 16 to 32.
        paintTypeIcon(p, QRect(r.left() + 16, r.top() + 3, 16, 16), QString::fromStdString(e->chartType),
                      text);
        QFont f = font();
        f.setWeight(semiBold ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(text);
        const QRect textRect = r.adjusted(38, 0, -4, 0);
        // The name is cut with an ellipsis to the row's width and depends on the device's port
        // count, which followPortCount watches.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(QString::fromStdString(e->displayName(panel_->devicePorts())),
                                              Qt::ElideRight, textRect.width()));
    }

    static void paintTypeIcon(QPainter& p, const QRect& r, const QString& type, const QColor& c) {
        // save and restore keep this icon's pen and brush from leaking into the rest of the row.
        p.save();
        p.setPen(QPen(c, 1.4));
        p.setBrush(Qt::NoBrush);
        const QRectF b = QRectF(r).adjusted(2, 2, -2, -2);
        if (type == "smithChart") {
            p.drawEllipse(b);
            p.drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
            p.drawEllipse(QRectF(b.center().x(), b.top() + b.height() / 4, b.width() / 2, b.height() / 2));
        } else if (type == "phase") {
            QPainterPath wave;
            wave.moveTo(b.left(), b.center().y());
            wave.cubicTo(b.left() + b.width() / 4, b.top() - 2, b.center().x() - 1, b.top() - 2,
                         b.center().x(), b.center().y());
            wave.cubicTo(b.center().x() + 1, b.bottom() + 2, b.right() - b.width() / 4, b.bottom() + 2,
                         b.right(), b.center().y());
            p.drawPath(wave);
        } else if (type == "groupDelay") {
            p.drawEllipse(b);
            p.drawLine(b.center(), QPointF(b.center().x(), b.top() + 2));
            p.drawLine(b.center(), QPointF(b.right() - 2, b.center().y()));
        } else {
            const QPointF pts[] = {{b.left(), b.bottom()},
                                   {b.left() + b.width() * 0.35, b.top() + b.height() * 0.45},
                                   {b.left() + b.width() * 0.6, b.top() + b.height() * 0.7},
                                   {b.right(), b.top()}};
            p.drawPolyline(pts, 4);
        }
        p.restore();
    }

    GraphListPanel* panel_;
    int pressRow_ = -1;
    QPoint pressPos_;
    bool ctrl_ = false;
    bool dragging_ = false;
    int dragY_ = 0;
};

GraphListPanel::GraphListPanel(RFGraphScreenState* chart, const QString& title, QWidget* parent)
    : QWidget(parent), chart_(chart, this) {
    // The default runs the dialog modally; it can be replaced so that dialogs are answered without
    // a user.
    runDialog = [](QDialog& d) { return d.exec(); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    header_ = new SectionHeader("\u2630", title);
    root->addWidget(header_);
    connect(header_, &SectionHeader::clicked, this, [this] { setExpanded(!expanded_); });

    body_ = new QWidget;
    body_->setFixedHeight(132);
    auto* bodyRow = new QHBoxLayout(body_);
    bodyRow->setContentsMargins(4, 4, 4, 4);
    bodyRow->setSpacing(4);
    rows_ = new GraphRowsView(this);
    scroll_ = new QScrollArea;
    scroll_->setWidget(rows_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::StyledPanel);
    scroll_->setStyleSheet("QScrollArea { background: white; }");
    rows_->setAutoFillBackground(true);
    rows_->setPalette(QPalette(Qt::white));
    bodyRow->addWidget(scroll_, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    add_ = panelButton("Add Chart");
    remove_ = panelButton("Remove");
    copy_ = panelButton("Copy");
    paste_ = panelButton("Paste");
    for (QPushButton* b : {add_, remove_, copy_, paste_}) {
        b->setFixedWidth(76);
        b->setFixedHeight(26);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    bodyRow->addLayout(buttons);
    root->addWidget(body_);

    connect(add_, &QPushButton::clicked, this, &GraphListPanel::addChart);
    connect(remove_, &QPushButton::clicked, this, &GraphListPanel::removeSelected);
    connect(copy_, &QPushButton::clicked, this, &GraphListPanel::copySelected);
    connect(paste_, &QPushButton::clicked, this, &GraphListPanel::pasteChart);
    // Only when there is a chart are the row names repainted on a change of port count.
    if (chart) connect(chart, &RFGraphScreenState::changed, this, &GraphListPanel::followPortCount);
    refresh();
}

void GraphListPanel::followPortCount() {
    // Names depend on the port count, so rows are repainted only when the count differs from the
    // last one seen.
    if (devicePorts() == namedPorts_) return;
    namedPorts_ = devicePorts();
    rows_->update();
}

GraphListPanel::~GraphListPanel() = default;

void GraphListPanel::refresh() {
    header_->setNote(QString::number(list_.count()));
    rows_->relayout();
    updateButtons();
}

void GraphListPanel::updateButtons() {
    // Remove and Copy need a selected entry, and Paste needs something on the list's clipboard.
    const bool hasSelection = list_.selectedIndex() >= 0 && list_.count() > 0;
    remove_->setEnabled(hasSelection);
    copy_->setEnabled(hasSelection);
    paste_->setEnabled(list_.clipboard() != nullptr);
}

void GraphListPanel::setExpanded(bool on) {
    expanded_ = on;
    header_->setExpanded(on);
    body_->setVisible(on);
}

void GraphListPanel::selectionMovedTo(const GraphEntryPtr& entry) {
    refresh();
    emit entrySelected(entry);
    // A null entry, such as when nothing is selected, leaves the chart untouched.
    if (entry) applyEntryToChart(*entry, chart_);
}

void GraphListPanel::applyEntries(std::vector<GraphEntryPtr> graphs, int selectedIndex) {
    // No chart state is stored into the old entries first; the new selection is applied to the
    // chart straight away.
    list_.replaceAll(std::move(graphs), selectedIndex);
    selectionMovedTo(list_.selected());
}

void GraphListPanel::saveCurrentMarkers() {
    // Copies the chart's current state into the selected entry, so coming back to it later
    // restores its markers.
    if (GraphEntryPtr e = list_.selected(); e && chart_.exists()) storeChartState(*e, chart_);
}

void GraphListPanel::selectIdx(int i) {
    if (i < 0 || i >= list_.count()) return;
    // Order matters: storing after select would write the old chart into the new entry.
    saveCurrentMarkers();
    list_.select(i);
    selectionMovedTo(list_.selected());
}

void GraphListPanel::tapRow(int i, bool ctrl) {
    rows_->setFocus();
    // A Ctrl-tap toggles the pick only; the selection and the chart stay as they are.
    if (ctrl) {
        list_.togglePick(i);
        refresh();
        return;
    }
    list_.clearPicks();
    // refresh runs again after selectIdx so the cleared picks repaint even when selectIdx returns
    // early.
    selectIdx(i);
    refresh();
}

void GraphListPanel::dropRow(int from, int to) {
    // Only the order changes; the chart is not reapplied.
    list_.move(from, to);
    refresh();
}

void GraphListPanel::addChart() {
    // exec runs a nested event loop in which the panel can be deleted, so the guard is checked
    // before any member is touched.
    QPointer<GraphListPanel> self(this);
    ChartTypeDialog dialog("Add Chart", "magnitudeDB", 1, 1, devicePorts(), this);
    const int result = runDialog(dialog);
    if (!self || result != QDialog::Accepted) return;
    // Whatever the list selects after the append is then applied to the chart.
    list_.append(std::make_shared<GraphEntry>(GraphEntry::create(
        dialog.chartType().toStdString(), dialog.inPort(), dialog.outPort(), devicePorts())));
    selectionMovedTo(list_.selected());
    rows_->setFocus();
}

void GraphListPanel::copySelected() {
    list_.copySelected();
    // Only the buttons change: Paste becomes available once something is copied.
    updateButtons();
}

void GraphListPanel::pasteChart() {
    // On false nothing else runs.
    if (!list_.paste()) return;
    selectionMovedTo(list_.selected());
    rows_->setFocus();
}

void GraphListPanel::removeSelected() {
    // On false nothing is refreshed or applied.
    if (!list_.removeSelected()) return;
    selectionMovedTo(list_.selected());
    rows_->setFocus();
}

void GraphListPanel::syncSelected(QWidget* context) {
    const GraphEntryPtr source = list_.selected();
    if (!source) return;
    // Targets come from the Ctrl picks, as the hint shown when there are none says.
    const std::vector<GraphEntryPtr> targets = list_.syncTargets();
    if (targets.empty()) {
        if (snack) snack("Ctrl+click to select target graphs first.");
        return;
    }
    QPointer<GraphListPanel> self(this);
    // The dialog is parented to the given context when one is passed, and to the panel otherwise.
    SyncDialog dialog(QString::fromStdString(source->sParamName(devicePorts())), context ? context : this);
    const int result = runDialog(dialog);
    if (!self || result != QDialog::Accepted) return;
    const auto chosen = dialog.choices();
    for (const GraphEntryPtr& t : targets) copySyncedSettings(*source, *t, chosen);
    refresh();
    // When text styles are ticked, they are also set on the chart directly; a key absent from the
    // choices counts as not ticked.
    if (auto it = chosen.find("textStyles"); it != chosen.end() && it->second)
        chart_.setTextStyles(source->textStyles);
}

}  // namespace korvex

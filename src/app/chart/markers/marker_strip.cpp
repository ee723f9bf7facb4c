/*
 * Builds the marker strip under the chart: a fixed-height vertical list with one slot per marker.
 * refresh resets the slots, and fillRowsInView builds cards only for the slots in view, both then
 * and each time the bar moves. A card shows the marker's label, a link that opens the frequency
 * dialog, a delete button, a D1/D2 legend and one painted value box per selected S-parameter. Step
 * buttons beside each card step the marker once on a short press; held for 500 ms, they start a
 * continuous move that an application-wide event filter ends when the pointer is lifted anywhere.
 * A long press on a value box opens a dialog of every visible set's reading.
 */
#include "chart/markers/marker_strip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <map>

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/marker_readout.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

const QColor kPurple(0xFF9C27B0);

// rfind at position 0 is a prefix test: only names that begin with "Drift" match.
bool isDrift(const RFFile& f) {
    return f.name.rfind("Drift", 0) == 0;
}

// The reading of S-parameter `chip` of one set at ghz. It is taken from the data the state shows
// for that set, with the current chart type and Smith format, so the strip's values follow the
// chart.
MarkerReading chipReading(const RFGraphScreenState& s, const RFFile& set, std::size_t chip, double ghz) {
    return chipMarkerReading(s.shownDataFor(set), chip, s.loadedFilePortCount(), ghz, s.chartType(),
                             s.smithFormat());
}

// A card's frame: it reports taps that its children did not take, and paints its rounded frame
// itself (a style sheet per frame is most of a card's cost).
class TapFrame : public QFrame {
  public:
    std::function<void()> onTap;
    QColor border = QColor(0xFFE0E0E0);
    QColor fill = Qt::white;
    double borderWidth = 1.0;

  protected:
    // The border is inset by half its width so that the thicker selected border is not clipped at
    // the widget's edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border, borderWidth));
        p.setBrush(fill);
        const double in = borderWidth / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 4, 4);
    }
    // Accepting the press makes the release come back to this frame.
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = true;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A tap counts only when the release lands inside the frame, so pressing and dragging off
        // cancels it.
        if (pressed_ && onTap && rect().contains(e->position().toPoint())) onTap();
        pressed_ = false;
    }

  private:
    bool pressed_ = false;
};

QLabel* label(const QString& text, int px, bool bold, const QColor& color = Qt::black) {
    auto* l = new QLabel(text);
    // Font and palette rather than a style sheet: a style sheet per label is most of a card's cost.
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QPixmap sampleLine(bool dashed);

// The legend of a card's value area: "D1" with a solid black sample, "D2" with a purple dashed
// one, for those of data sets 1 and 2 that are visible.
class StripLegend : public QWidget {
  public:
    // 30 pixels hold the 14-pixel label cell and the 12-pixel sample drawn from x = 15.
    explicit StripLegend(std::vector<int> sets) : sets_(std::move(sets)) { setFixedWidth(30); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        // Lines start at y = 15 and step by 11. Two sets end at 37, within the 43-pixel value
        // area.
        int y = 15;
        for (int n : sets_) {
            p.setPen(Qt::black);
            p.drawText(QRect(0, y, 14, 11), Qt::AlignLeft | Qt::AlignVCenter, QString("D%1").arg(n + 1));
            // Set index 1 gets the dashed purple sample; set 0 gets the solid black one.
            p.drawPixmap(15, y + 5, sampleLine(n == 1));
            y += 11;
        }
    }

  private:
    std::vector<int> sets_;
};

// A card's value boxes, one per visible S-parameter, painted by one widget: a card of widgets per
// box cost the strip's rebuild several frames. A long press on a box asks for its values dialog;
// presses elsewhere go on to the card.
class ValueBoxes : public QWidget {
  public:
    struct Line {
        QString text;
        QColor color;
    };
    struct Box {
        int param = 0;
        QString name;
        QColor color;
        std::vector<Line> lines;
    };
    // The width is n boxes plus n − 1 gaps, for example 3 boxes of 60: 3·60 + 2·3 = 186. With no
    // boxes, max keeps it at 0 instead of −3. The cellTexts property lists each box's name
    // followed by its lines.
    ValueBoxes(std::vector<Box> boxes, int boxWidth) : boxes_(std::move(boxes)), boxWidth_(boxWidth) {
        const int n = static_cast<int>(boxes_.size());
        setFixedSize(std::max(0, n * boxWidth_ + (n - 1) * kGap), 43);
        QStringList texts;  // box by box: its name, then its lines
        for (const auto& b : boxes_) {
            texts << b.name;
            for (const auto& l : b.lines) texts << l.text;
        }
        setProperty("cellTexts", texts);
        timer_.setSingleShot(true);
        // Fires 500 ms after a press on a box. pressed_ is cleared before the callback, so the
        // release that follows finds no press pending.
        timer_.callOnTimeout(this, [this] {
            const int param = pressed_;
            pressed_ = -1;
            if (param >= 0 && onLongPress) onLongPress(param);
        });
    }
    std::function<void(int param)> onLongPress;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont title = font();
        title.setPixelSize(10);
        title.setBold(true);
        QFont value = title;
        value.setBold(false);
        const QFontMetrics vm(value);
        for (std::size_t k = 0; k < boxes_.size(); ++k) {
            const Box& b = boxes_[k];
            // Box k starts at x = k·(boxWidth + gap), the same stride boxIndexAt divides by.
            const QRectF r(static_cast<double>(k) * (boxWidth_ + kGap), 0, boxWidth_, height());
            p.setPen(QPen(b.color, 1));
            p.setBrush(QColor(b.color.red(), b.color.green(), b.color.blue(), 26));
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.setFont(title);
            p.drawText(r.adjusted(4, 1, -4, 0).toRect(), Qt::AlignLeft | Qt::AlignTop, b.name);
            // The half-pixel y keeps the one-pixel rule under the title sharp. Value lines then
            // start at 16 and step by 11, so two lines end at 38 inside the 43-pixel height.
            p.drawLine(QPointF(r.left() + 3, 14.5), QPointF(r.right() - 3, 14.5));
            p.setFont(value);
            int y = 16;
            for (const auto& l : b.lines) {
                p.setPen(l.color);
                const QRect line(static_cast<int>(r.left()) + 4, y, boxWidth_ - 8, 11);
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                           vm.elidedText(l.text, Qt::ElideRight, line.width()));
                y += 11;
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = boxAt(e->position().toPoint());
        if (pressed_ < 0) return e->ignore();  // the card's own tap
        timer_.start(500);
        e->accept();
    }
    // A release before 500 ms stops the timer, so a short press on a box opens nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        timer_.stop();
        pressed_ = -1;
        e->accept();
    }
    // Over a box, the tooltip lists its lines in full; over a gap or an empty box, any tooltip is
    // hidden.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* h = static_cast<QHelpEvent*>(e);
            const int k = boxIndexAt(h->pos());
            QStringList lines;
            if (k >= 0)
                for (const auto& l : boxes_[static_cast<std::size_t>(k)].lines) lines << l.text;
            if (lines.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(h->globalPos(), lines.join('\n'), this);
            return true;
        }
        return QWidget::event(e);
    }

  private:
    static constexpr int kGap = 3;
    // Divides x by the stride of box plus gap and rejects x in the gap after a box. With boxWidth
    // 60: x = 62 gives k = 0 but lies 62 ≥ 60 into the stride, so −1; x = 63 gives box 1.
    int boxIndexAt(QPoint pt) const {
        if (pt.x() < 0 || pt.y() < 0 || pt.y() >= height()) return -1;
        const int k = pt.x() / (boxWidth_ + kGap);
        if (k >= static_cast<int>(boxes_.size()) || pt.x() - k * (boxWidth_ + kGap) >= boxWidth_) return -1;
        return k;
    }
    int boxAt(QPoint pt) const {
        const int k = boxIndexAt(pt);
        // Returns the box's S-parameter index, not its position, which is what onLongPress takes.
        return k < 0 ? -1 : boxes_[static_cast<std::size_t>(k)].param;
    }

    std::vector<Box> boxes_;
    int boxWidth_;
    QTimer timer_;
    int pressed_ = -1;
};

// A step button: light grey, rounded, its arrow centred; amber while held.
class StepButton : public QToolButton {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFF9E9E9E), 1));
        // Amber at alpha 115 while pressed; light grey otherwise.
        p.setBrush(isDown() ? QColor(255, 193, 7, 115) : QColor(0xFFEEEEEE));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QSize sz = iconSize();
        icon().paint(
            &p, QRect((width() - sz.width()) / 2, (height() - sz.height()) / 2, sz.width(), sz.height()));
    }
};

// The style's icons are decoded from images on every request; the strip asks for the same four.
QIcon cachedIcon(QStyle* style, QStyle::StandardPixmap which) {
    // Kept for the life of the process: icons must not outlive the application's destruction.
    static auto* icons = new std::map<QStyle::StandardPixmap, QIcon>;
    // An icon is asked of the first style that requests it; later calls get that cached icon
    // whatever style they pass.
    auto it = icons->find(which);
    if (it == icons->end()) it = icons->emplace(which, style->standardIcon(which)).first;
    return it->second;
}

// The strip's list: as tall as all its rows, its cards placed at their rows and as wide as it is.
class RowList : public QWidget {
  protected:
    // Only the width follows the list; each card keeps the height it was placed with.
    void resizeEvent(QResizeEvent*) override {
        for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            row->resize(width(), row->height());
    }
};

// Solid is one 12 × 2 black bar; dashed is two 4-pixel purple dashes with a 2-pixel gap between
// them.
QPixmap sampleLine(bool dashed) {
    QPixmap pm(12, 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (!dashed) {
        p.fillRect(0, 0, 12, 2, Qt::black);
    } else {
        p.fillRect(0, 0, 4, 2, kPurple);
        p.fillRect(6, 0, 4, 2, kPurple);
    }
    return pm;
}

}  // namespace

MarkerStrip::MarkerStrip(RFGraphScreenState* state, QWidget* parent) : StateView(state, parent) {
    setObjectName("markerStrip");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setObjectName("markerStripFrame");
    frame->setStyleSheet(
        "#markerStripFrame { background: #F5F5F5; border: 1px solid #BDBDBD; border-radius: 4px; }");
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(4, 2, 4, 2);
    scroll_ = new QScrollArea;
    scroll_->setFixedHeight(65);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // With no sideways bar, every card takes the list's width and the strip scrolls only
    // vertically.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fl->addWidget(scroll_);
    outer->addWidget(frame);
    setFixedHeight(72);
    connect(state, &RFGraphScreenState::scrollToMarkerRequested, this, &MarkerStrip::scrollToMarker);
    // Cards for rows scrolled into view are built as the bar moves.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillRowsInView(); });
    refresh();
}

// refreshNow and the posted layout requests come first, so that the bar's maximum counts any new
// rows. The target puts the marker's row at the top; it is clamped to the maximum, so the last
// rows end at the bottom.
void MarkerStrip::scrollToMarker(int index) {
    if (!isVisible() || !scroll_->widget()) return;
    // The rows of a marker added just now may still wait for their layout.
    refreshNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = scroll_->verticalScrollBar();
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(std::min(index * kRowHeight, bar->maximum()));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MarkerStrip::refresh() {
    auto* s = state();
    // The bar's position is read before the list is replaced and set again after setWidget, so a
    // rebuild does not jump back to the top.
    const int keep = scroll_->verticalScrollBar()->value();
    // Every row keeps its place, but only the rows in view get their card, placed at the row: the
    // list shows one row at a time, and a widget per marker laid out in a column cost a chart of
    // many markers a long rebuild on every input.
    auto* list = new RowList;
    // The list is as tall as all the markers' rows. rows_ holds a null slot per marker until its
    // card is built.
    list->setFixedHeight(s->markerCount() * kRowHeight);
    rows_.assign(static_cast<std::size_t>(s->markerCount()), nullptr);
    discardWidget(scroll_->takeWidget());
    scroll_->setWidget(list);
    scroll_->verticalScrollBar()->setValue(keep);
    fillRowsInView();
}

// first is the row under the bar's value, and last is the row that holds the viewport's last
// pixel. A viewport shorter than a row counts as one row tall, so at least one row is considered.
// Slots that already have a card are left alone.
void MarkerStrip::fillRowsInView() {
    auto* s = state();
    QWidget* list = scroll_->widget();
    if (!s || !list || rows_.empty()) return;
    const int top = scroll_->verticalScrollBar()->value();
    const int height = std::max(scroll_->viewport()->height(), kRowHeight);
    const int first = top / kRowHeight;
    const int last = std::min<int>(static_cast<int>(rows_.size()) - 1, (top + height - 1) / kRowHeight);
    // Stops at the state's current marker count as well as at rows_'s size.
    for (int i = first; i <= last && i < s->markerCount(); ++i) {
        if (rows_[static_cast<std::size_t>(i)]) continue;
        auto* row = new QWidget(list);
        row->setGeometry(0, i * kRowHeight, list->width(), kRowHeight);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(4);
        rl->addWidget(_buildSingleMarkerRow(i), 1);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(_buildSideArrowBtn(i, true));
        buttons->addWidget(_buildSideArrowBtn(i, false));
        rl->addLayout(buttons);
        row->show();
        rows_[static_cast<std::size_t>(i)] = row;
    }
}

// A press starts a 500 ms timer. A release while it is still running is a short press: the timer
// is stopped and one step is made. Once it has fired, startHold has begun the continuous move, and
// the release makes no step.
QWidget* MarkerStrip::_buildSideArrowBtn(int index, bool up) {
    auto* b = new StepButton;
    b->setFixedSize(30, 28);
    b->setIcon(cachedIcon(style(), up ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(up ? "Step up (hold to repeat)" : "Step down (hold to repeat)");
    QPointer<RFGraphScreenState> guard(state());
    // A short press is one step; a long one repeats until the pointer is lifted (endHold).
    auto* hold = new QTimer(b);
    hold->setSingleShot(true);
    connect(hold, &QTimer::timeout, this, [this, index, up] { startHold(index, up); });
    connect(b, &QToolButton::pressed, b, [hold] { hold->start(500); });
    connect(b, &QToolButton::released, b, [guard, hold, index, up] {
        if (!hold->isActive()) return;
        hold->stop();
        if (guard) guard->_stepMarkerFrequency(index, up);
    });
    return b;
}

// The filter is installed only on the first start, so repeated holds do not stack it.
void MarkerStrip::startHold(int index, bool up) {
    auto* s = state();
    if (!s) return;
    if (!holding_) qApp->installEventFilter(this);
    holding_ = true;
    s->_startContinuousMove(index, up);
}

// Does nothing when no hold is on, so it can be called from the filter and again from the
// destructor.
void MarkerStrip::endHold() {
    if (!holding_) return;
    holding_ = false;
    qApp->removeEventFilter(this);
    if (auto* s = state()) s->_stopContinuousMove();
}

MarkerStrip::~MarkerStrip() {
    endHold();
}

bool MarkerStrip::eventFilter(QObject* watched, QEvent* event) {
    // The pointer lifted or cancelled anywhere ends the hold, whichever widget now stands under it.
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // Only the left button's release ends the hold.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) endHold();
            break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::ApplicationDeactivate:
            endHold();
            break;
        default:
            break;
    }
    // Every event is passed on; the filter only watches and never swallows one.
    return StateView::eventFilter(watched, event);
}

// The card of marker `index`; the selected one gets a green border 1.5 wide over a faint green
// fill.
QWidget* MarkerStrip::_buildSingleMarkerRow(int index) {
    auto* s = state();
    const bool selected = s->selectedMarker() == index;
    const double ghz = s->markers()[index];
    auto* card = new TapFrame;
    card->setObjectName("markerCard");
    if (selected) {
        card->border = QColor(0xFF4CAF50);
        card->fill = QColor(76, 175, 80, 26);
        card->borderWidth = 1.5;
    }
    QPointer<RFGraphScreenState> guard(s);
    card->onTap = [guard, index] {
        if (guard) guard->toggleMarkerSelection(index);
    };
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(3, 1, 3, 1);
    col->setSpacing(0);

    // Header line.
    auto* head = new QHBoxLayout;
    head->setSpacing(2);
    auto* icon = new QLabel;
    icon->setPixmap(
        cachedIcon(style(), selected ? QStyle::SP_ArrowRight : QStyle::SP_DialogNoButton).pixmap(12, 12));
    head->addWidget(icon);
    head->addWidget(label(s->_getMarkerLabel(index) + " @ ", 11, true));
    const bool tune = s->_isTuneMarker(index);
    // A marker with no stored bandwidth or output port shows MarkerSet's default bandwidth and
    // port 2.
    const auto bw = s->markerBWs().count(index) ? s->markerBWs().at(index) : MarkerSet::kDefaultBandwidthGhz;
    const int port = s->markerOutPorts().count(index) ? s->markerOutPorts().at(index) : 2;
    auto* link = new QLabel(
        QString("<a href='#' style='color:#3F51B5;'>%1</a>")
            .arg(QString::fromStdString(markerLinkText(ghz, tune, bw, port, s->readoutFreqStepGhz()))
                     .toHtmlEscaped()));
    QFont linkFont = link->font();
    linkFont.setPixelSize(11);
    link->setFont(linkFont);
    // The marker is selected first because _showMarkerInputDialog opens for the selected marker.
    connect(link, &QLabel::linkActivated, link, [guard, index] {
        if (!guard) return;
        guard->selectMarker(index);
        guard->_showMarkerInputDialog();
    });
    head->addWidget(link);
    head->addStretch(1);
    auto* del = new QToolButton;
    del->setObjectName("deleteMarkerButton");
    del->setFixedSize(16, 16);
    del->setText("✕");
    del->setAutoRaise(true);
    QFont delFont = del->font();
    delFont.setPixelSize(12);
    del->setFont(delFont);
    QPalette delPalette = del->palette();
    delPalette.setColor(QPalette::ButtonText, QColor(0xFFF44336));
    del->setPalette(delPalette);
    // Deletes by the index captured when the card was built.
    connect(del, &QToolButton::clicked, del, [guard, index] {
        if (guard) guard->_deleteMarker(index);
    });
    head->addWidget(del);
    auto* headW = new QWidget;
    headW->setFixedHeight(16);
    headW->setLayout(head);
    head->setContentsMargins(0, 0, 0, 0);
    col->addWidget(headW);

    // Value area: the legend of D1/D2, then one box per visible parameter.
    auto* area = new QWidget;
    area->setFixedHeight(43);
    auto* al = new QHBoxLayout(area);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(3);
    const auto& files = s->files();
    // Only data sets 1 and 2 get value lines, and Drift sets among them get none. The legend lists
    // every visible one of the two, Drift included.
    std::vector<int> shownSets;  // of data sets 1 and 2
    for (int n = 0; n < std::min<int>(2, files.size()); ++n)
        if (files[n]->isVisible && !isDrift(*files[n])) shownSets.push_back(n);
    std::vector<int> legendSets;
    for (int n = 0; n < std::min<int>(2, files.size()); ++n)
        if (files[n]->isVisible) legendSets.push_back(n);
    al->addWidget(new StripLegend(legendSets));
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedWidth(1);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::WindowText, QColor(0xFFBDBDBD));
    rule->setPalette(rp);
    al->addWidget(rule);

    // Counts every visible set that is not Drift, not just the first two, to size the boxes.
    int nShown = 0;
    for (const auto& f : files)
        if (f->isVisible && !isDrift(*f)) ++nShown;
    std::vector<ValueBoxes::Box> shownBoxes;
    const int chipPorts = s->loadedFilePortCount();
    // One box per selected S-parameter, with a line per shown set: black for set 1, purple for set
    // 2.
    for (int chip : selectedParamIndices(s->paramVisible(), chipPorts)) {
        const auto i = static_cast<std::size_t>(chip);
        ValueBoxes::Box box;
        box.param = chip;
        box.color = QColor(RFGraphScreenState::paletteColor(i));
        box.name = QString::fromStdString(sParamName(chipPorts, i));
        for (int n : shownSets) {
            const auto r = chipReading(*s, *files[n], i, ghz);
            box.lines.push_back({QString::fromStdString(r.text), n == 0 ? QColor(Qt::black) : kPurple});
        }
        shownBoxes.push_back(std::move(box));
    }
    auto* boxes = new ValueBoxes(std::move(shownBoxes), markerValueBoxWidth(s->chartType(), nShown));
    // The frequency is the one captured when the card was built.
    boxes->onLongPress = [this, ghz](int param) { showValuesDialog(param, ghz); };
    auto* hs = new QScrollArea;
    hs->setFrameShape(QFrame::NoFrame);
    // The boxes keep their fixed size, so a row of boxes wider than the card gets a sideways bar
    // instead of being squeezed.
    hs->setWidgetResizable(false);
    hs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    hs->setWidget(boxes);
    // Transparent, so that the card's fill shows through.
    hs->setAutoFillBackground(false);
    hs->viewport()->setAutoFillBackground(false);
    boxes->setAutoFillBackground(false);
    al->addWidget(hs, 1);
    col->addWidget(area);
    return card;
}

void MarkerStrip::showValuesDialog(int param, double ghz) {
    auto* s = state();
    if (!s) return;
    // Modal and owned by this stack frame: exec returns when the dialog is closed, and it is
    // destroyed then.
    QDialog dlg(this);
    dlg.setWindowTitle(
        QString::fromStdString(sParamName(s->loadedFilePortCount(), static_cast<std::size_t>(param)) + " @ " +
                               frequencyText(ghz, s->readoutFreqStepGhz(), 3) + "GHz"));
    auto* l = new QVBoxLayout(&dlg);
    QStringList lines;
    std::optional<std::pair<double, std::string>> lo, hi;
    const auto& files = s->files();
    for (std::size_t n = 0; n < files.size(); ++n) {
        const RFFile& f = *files[n];
        if (!f.isVisible) continue;
        const auto r = chipReading(*s, f, static_cast<std::size_t>(param), ghz);
        // Sets that are not Drift are listed as D plus their position among all the files, hidden
        // ones counted. Drift readings with a value and a text other than "N/A" feed the min and
        // max, compared by value but shown by their text.
        if (!isDrift(f)) {
            lines << QString("D%1: %2").arg(n + 1).arg(QString::fromStdString(r.text));
        } else if (r.value && r.text != "N/A") {
            if (!lo || *r.value < lo->first) lo = {{*r.value, r.text}};
            if (!hi || *r.value > hi->first) hi = {{*r.value, r.text}};
        }
    }
    // With no usable Drift reading, no Drift lines are added.
    if (lo && hi) {
        lines << "Drift Min: " + QString::fromStdString(lo->second);
        lines << "Drift Max: " + QString::fromStdString(hi->second);
    }
    auto* text = new QLabel(lines.join('\n'));
    text->setStyleSheet("font-size: 18px; font-weight: 700;");
    l->addWidget(text);
    auto* close = new QDialogButtonBox;
    close->addButton("Close", QDialogButtonBox::AcceptRole);
    connect(close, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    l->addWidget(close);
    dlg.exec();
}

}  // namespace korvex

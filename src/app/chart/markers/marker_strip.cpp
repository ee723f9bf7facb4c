#include "chart/markers/marker_strip.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart/marker_readout.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

const QColor kPurple(0xFF9C27B0);

bool isDrift(const RFFile& f) {
    return f.name.rfind("Drift", 0) == 0;
}

// A frame that reports taps and long presses that its children did not take.
class TapFrame : public QFrame {
  public:
    std::function<void()> onTap;
    std::function<void()> onLongPress;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = true;
        if (onLongPress) {
            timer_.setSingleShot(true);
            timer_.callOnTimeout(this, [this] {
                pressed_ = false;
                onLongPress();
            });
            timer_.start(500);
        }
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        timer_.stop();
        if (pressed_ && onTap && rect().contains(e->position().toPoint())) onTap();
        pressed_ = false;
    }

  private:
    QTimer timer_;
    bool pressed_ = false;
};

QLabel* label(const QString& text, int px, bool bold, const QColor& color = Qt::black) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QString("font-size: %1px; %2 color: %3;")
                         .arg(px)
                         .arg(bold ? "font-weight: 700;" : "")
                         .arg(color.name()));
    return l;
}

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
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fl->addWidget(scroll_);
    outer->addWidget(frame);
    setFixedHeight(72);
    connect(state, &RFGraphScreenState::scrollToMarkerRequested, this, &MarkerStrip::scrollToMarker);
    refresh();
}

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
    const int keep = scroll_->verticalScrollBar()->value();
    auto* list = new QWidget;
    auto* l = new QVBoxLayout(list);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (int i = 0; i < s->markerCount(); ++i) {
        auto* row = new QWidget;
        row->setFixedHeight(kRowHeight);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(4);
        rl->addWidget(_buildSingleMarkerRow(i), 1);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(_buildSideArrowBtn(i, true));
        buttons->addWidget(_buildSideArrowBtn(i, false));
        rl->addLayout(buttons);
        l->addWidget(row);
    }
    l->addStretch(1);
    discardWidget(scroll_->takeWidget());
    scroll_->setWidget(list);
    scroll_->verticalScrollBar()->setValue(keep);
}

QWidget* MarkerStrip::_buildSideArrowBtn(int index, bool up) {
    auto* b = new QToolButton;
    b->setFixedSize(30, 28);
    b->setIcon(style()->standardIcon(up ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet("QToolButton { background: #EEEEEE; border: 1px solid #9E9E9E; border-radius: 4px; }");
    b->setToolTip(up ? "Step up (hold to repeat)" : "Step down (hold to repeat)");
    QPointer<RFGraphScreenState> guard(state());
    // Pressed and released bracket the hold: a short press is one step, a long one repeats.
    auto* hold = new QTimer(b);
    hold->setSingleShot(true);
    connect(hold, &QTimer::timeout, b, [guard, index, up] {
        if (guard) guard->_startContinuousMove(index, up);
    });
    connect(b, &QToolButton::pressed, b, [hold] { hold->start(500); });
    connect(b, &QToolButton::released, b, [guard, hold, index, up] {
        if (hold->isActive()) {
            hold->stop();
            if (guard) guard->_stepMarkerFrequency(index, up);
        } else if (guard) {
            guard->_stopContinuousMove();
        }
    });
    return b;
}

QWidget* MarkerStrip::_buildSingleMarkerRow(int index) {
    auto* s = state();
    const bool selected = s->selectedMarker() == index;
    const double ghz = s->markers()[index];
    auto* card = new TapFrame;
    card->setObjectName("markerCard");
    card->setStyleSheet(
        selected ? "#markerCard { background: rgba(76,175,80,26); border: 1.5px solid #4CAF50; "
                   "border-radius: 4px; }"
                 : "#markerCard { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }");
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
        style()->standardIcon(selected ? QStyle::SP_ArrowRight : QStyle::SP_DialogNoButton).pixmap(12, 12));
    head->addWidget(icon);
    head->addWidget(label(s->_getMarkerLabel(index) + " @ ", 11, true));
    const bool tune = s->_isTuneMarker(index);
    const auto bw = s->markerBWs().count(index) ? s->markerBWs().at(index) : MarkerSet::kDefaultBandwidthGhz;
    const int port = s->markerOutPorts().count(index) ? s->markerOutPorts().at(index) : 2;
    auto* link =
        new QLabel(QString("<a href='#' style='color:#3F51B5;'>%1</a>")
                       .arg(QString::fromStdString(markerLinkText(ghz, tune, bw, port)).toHtmlEscaped()));
    link->setStyleSheet("font-size: 11px;");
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
    del->setStyleSheet("QToolButton { color: #F44336; border: none; font-size: 12px; }");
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
    std::vector<int> shownSets;  // of data sets 1 and 2
    for (int n = 0; n < std::min<int>(2, files.size()); ++n)
        if (files[n]->isVisible && !isDrift(*files[n])) shownSets.push_back(n);
    auto* legend = new QWidget;
    auto* ll = new QVBoxLayout(legend);
    ll->setContentsMargins(0, 15, 4, 0);
    ll->setSpacing(0);
    for (int n = 0; n < std::min<int>(2, files.size()); ++n) {
        if (!files[n]->isVisible) continue;
        auto* e = new QWidget;
        e->setFixedHeight(11);
        auto* el = new QHBoxLayout(e);
        el->setContentsMargins(0, 0, 0, 0);
        el->setSpacing(2);
        el->addWidget(label(QString("D%1").arg(n + 1), 9, true));
        auto* sample = new QLabel;
        sample->setPixmap(sampleLine(n == 1));
        el->addWidget(sample);
        ll->addWidget(e);
    }
    ll->addStretch(1);
    legend->setStyleSheet("border-right: 0.5px solid #BDBDBD;");
    al->addWidget(legend);

    int nShown = 0;
    for (const auto& f : files)
        if (f->isVisible && !isDrift(*f)) ++nShown;
    const int width = markerValueBoxWidth(s->chartType(), nShown);
    auto* boxes = new QWidget;
    auto* bl = new QHBoxLayout(boxes);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(3);
    const auto& visible = s->paramVisible();
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (!visible[i]) continue;
        const QColor c(RFGraphScreenState::paletteColor(i));
        auto* box = new TapFrame;
        box->setObjectName("valueBox");
        box->setFixedWidth(width);
        box->setStyleSheet(QString("#valueBox { border: 1px solid %1; background: rgba(%2,%3,%4,26); "
                                   "border-radius: 4px; }")
                               .arg(c.name())
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue()));
        auto* vl = new QVBoxLayout(box);
        vl->setContentsMargins(3, 0, 3, 0);
        vl->setSpacing(0);
        const QString name = QString::fromStdString(stripParamName(static_cast<int>(i), visible.size()));
        vl->addWidget(label(name, 10, true, c));
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QString("color: %1;").arg(c.name()));
        vl->addWidget(divider);
        for (int n : shownSets) {
            const auto r = markerReading(files[n]->s2pData, i, ghz, s->chartType(), s->smithFormat());
            auto* v = label(QString::fromStdString(r.text), 10, false, n == 0 ? QColor(Qt::black) : kPurple);
            v->setFixedHeight(11);
            v->setToolTip(v->text());
            vl->addWidget(v);
        }
        vl->addStretch(1);
        box->onLongPress = [this, i, ghz] { showValuesDialog(static_cast<int>(i), ghz); };
        bl->addWidget(box);
    }
    bl->addStretch(1);
    auto* hs = new QScrollArea;
    hs->setFrameShape(QFrame::NoFrame);
    hs->setWidgetResizable(true);
    hs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    hs->setWidget(boxes);
    hs->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    al->addWidget(hs, 1);
    col->addWidget(area);
    return card;
}

void MarkerStrip::showValuesDialog(int param, double ghz) {
    auto* s = state();
    if (!s) return;
    const auto& visible = s->paramVisible();
    QDialog dlg(this);
    dlg.setWindowTitle(
        QString::fromStdString(stripParamName(param, visible.size()) + " @ " + toFixed(ghz, 3) + "GHz"));
    auto* l = new QVBoxLayout(&dlg);
    QStringList lines;
    std::optional<std::pair<double, std::string>> lo, hi;
    const auto& files = s->files();
    for (std::size_t n = 0; n < files.size(); ++n) {
        const RFFile& f = *files[n];
        if (!f.isVisible) continue;
        const auto r = markerReading(f.s2pData, param, ghz, s->chartType(), s->smithFormat());
        if (!isDrift(f)) {
            lines << QString("D%1: %2").arg(n + 1).arg(QString::fromStdString(r.text));
        } else if (r.value && r.text != "N/A") {
            if (!lo || *r.value < lo->first) lo = {{*r.value, r.text}};
            if (!hi || *r.value > hi->first) hi = {{*r.value, r.text}};
        }
    }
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

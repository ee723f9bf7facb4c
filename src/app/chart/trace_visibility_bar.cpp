#include "chart/trace_visibility_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "chart/data_views.h"
#include "common/compact_controls.h"
#include "common/theme.h"

namespace korvex {

namespace {

const QColor kNearBlack(0, 0, 0, 222);

QString rgb(std::uint32_t argb) {
    return QColor::fromRgba(argb).name();
}

QToolButton* seriesScrollBtn(bool left) {
    auto* b = new QToolButton;
    b->setFixedSize(16, 22);
    b->setAutoRaise(true);
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFF757575), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x0 = left ? 18 : 10, x1 = left ? 10 : 18;
        p.drawPolyline(QPolygonF({QPointF(x0, 6), QPointF(x1, 14), QPointF(x0, 22)}));
    }
    b->setIcon(QIcon(pm));
    b->setIconSize(QSize(14, 14));
    b->setStyleSheet(
        "QToolButton { border: none; border-radius: 3px; } QToolButton:pressed { background: "
        "rgba(0,0,0,30); }");
    return b;
}

}  // namespace

TraceVisibilityBar::TraceVisibilityBar(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("traceVisibilityBarContent");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#traceVisibilityBarContent { background: white; border-bottom: 1px solid #EEEEEE; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 8, 1);
    row->setSpacing(0);

    auto* left = seriesScrollBtn(true);
    left->setObjectName("chipScrollLeft");
    connect(left, &QToolButton::clicked, this, [this] { scrollBy(-80); });
    row->addWidget(left);

    area_ = new QScrollArea;
    area_->setObjectName("chipArea");
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setStyleSheet("background: white;");
    chipRow_ = new QHBoxLayout(content);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(0);
    mono_ = ctrlBtn(
        "Mono", Qt::white, kNearBlack,
        [this] {
            if (state()) state()->toggleMonoColors();
        },
        40);
    mono_->setObjectName("monoButton");
    chipRow_->addWidget(mono_);
    chipRow_->addSpacing(4);
    chipRow_->addStretch(1);
    area_->setWidget(content);
    row->addWidget(area_, 1);

    auto* right = seriesScrollBtn(false);
    right->setObjectName("chipScrollRight");
    connect(right, &QToolButton::clicked, this, [this] { scrollBy(80); });
    row->addWidget(right);

    row->addSpacing(4);
    auto* sep = new QWidget;
    sep->setFixedSize(1, 14);
    sep->setStyleSheet("background: #E0E0E0;");
    row->addWidget(sep);
    row->addSpacing(4);

    all_ = new QPushButton("All");
    all_->setObjectName("allButton");
    all_->setFixedHeight(22);
    all_->setStyleSheet(
        "QPushButton { background: #EEEEEE; border: 1px solid #BDBDBD; border-radius: 4px; "
        "padding: 0 8px; color: rgba(0,0,0,222); font-weight: 700; font-size: 11px; }");
    connect(all_, &QPushButton::clicked, this, [this] { tapAll(); });
    row->addWidget(all_);
    setFixedHeight(24);
    refreshNow();
}

void TraceVisibilityBar::refresh() {
    auto* s = state();
    setVisible(!s->files().empty());
    if (s->files().empty()) return;

    const bool mono = s->monoColors();
    styleCtrlBtn(mono_, mono ? QColor(0xFFBDBDBD) : QColor(Qt::white), mono ? QColor(Qt::white) : kNearBlack,
                 mono ? QColor(0xFF757575) : QColor(0xFF9E9E9E));
    mono_->setToolTip(mono ? "Mono ON: per-file solid color (all Sij solid)\nClick to disable"
                           : "Mono OFF: per-param color with dash rule\nClick to enable");
    all_->setVisible(!s->deltaMode());

    const int n = s->loadedFilePortCount();
    const std::size_t count =
        std::min(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), s->paramVisible().size());
    while (chips_.size() > count) {
        discardWidget(chips_.back());
        chips_.pop_back();
    }
    while (chips_.size() < count) {
        auto* chip = new QPushButton;
        const std::size_t i = chips_.size();
        chip->setObjectName(QString("chip%1").arg(i));
        chip->setFixedHeight(18);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { tapChip(i); });
        // Each chip keeps 6 px after it; the stretch stays last.
        chipRow_->insertWidget(chipRow_->count() - 1, chip);
        chipRow_->setStretch(chipRow_->count() - 1, 1);
        chips_.push_back(chip);
    }
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const QString c = rgb(RFGraphScreenState::paletteColor(i));
        const bool on = s->paramVisible()[i];
        chips_[i]->setText(QString::fromStdString(sParamName(n, i)));
        chips_[i]->setProperty("visibleParam", on);
        setStyleSheetIfChanged(
            chips_[i],
            QString("QPushButton { background: %1; color: %2; border: 1.5px solid %3; "
                    "border-radius: 4px; padding: 1px 6px; font-weight: 700; font-size: 10px; "
                    "margin-right: 6px; }")
                .arg(on ? c : "white", on ? "white" : c, c));
    }
}

void TraceVisibilityBar::tapChip(std::size_t i) {
    if (state()) state()->toggleParamChip(i);
}

void TraceVisibilityBar::tapAll() {
    if (state()) state()->toggleAllParams();
}

void TraceVisibilityBar::scrollBy(int dx) {
    QScrollBar* bar = area_->horizontalScrollBar();
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(200);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(std::clamp(bar->value() + dx, 0, std::max(0, bar->maximum())));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace korvex

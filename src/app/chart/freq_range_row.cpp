#include "chart/freq_range_row.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/freq_zoom.h"
#include "chart/frequency_text.h"
#include "chart/state_view.h"
#include "common/compact_controls.h"
#include "platform/range_slider.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QPushButton* makeEndLabel(const char* name) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QPushButton { border: none; color: #3F51B5; font-size: 11px; text-decoration: underline; "
        "padding: 0; }");
    return b;
}

// The marker strip's items: a bold label, a box, then a gap.
constexpr int kBoxSide = 20;
constexpr int kItemGap = 6;

QFont markerLabelFont() {
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

// A view end with the decimals that write both ends, and the data's points, apart; `baseDigits` for
// ordinary data.
QString viewEndText(const RFGraphScreenState& s, bool start, int baseDigits) {
    const ViewRange v = s.freqView();
    const double ends[] = {v.start, v.end};
    return QString::fromStdString(
        toFixed(start ? v.start : v.end, frequencyDecimals(ends, s.dataReadoutStepGhz(), baseDigits)));
}

}  // namespace

FreqRangeRow::FreqRangeRow(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("freqRangeRowContent");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    start_ = makeEndLabel("freqStartLabel");
    connect(start_, &QPushButton::clicked, this, [this] { _showFreqRangeDialog(true); });
    row->addWidget(start_);
    row->addSpacing(12);

    // Only the markers in view get their label and box, placed by hand: a chart of hundreds of
    // markers laid out a widget per label and box, and every rebuild of the screen waited for it.
    area_ = new QScrollArea;
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    area_->setFixedHeight(24);
    strip_ = new QWidget;
    strip_->installEventFilter(this);
    area_->setWidget(strip_);
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillMarkersInView(); });
    row->addWidget(area_, 1);

    spacing_ = new QLabel;
    spacing_->setObjectName("markerSpacingLabel");
    spacing_->setStyleSheet("color: #2196F3; font-weight: 700; font-size: 11px; margin-right: 8px;");
    row->addWidget(spacing_);

    auto* fixedText = new QLabel("Fixed");
    fixedText->setStyleSheet("font-size: 11px;");
    row->addWidget(fixedText);
    fixed_ = new CompactCheckBox(24);
    fixed_->setObjectName("freqFixedBox");
    connect(fixed_, &CompactCheckBox::clicked, this, [this](bool on) {
        if (state()) state()->setFreqRangeLocked(on);
    });
    row->addWidget(fixed_);
    row->addSpacing(8);
    end_ = makeEndLabel("freqEndLabel");
    connect(end_, &QPushButton::clicked, this, [this] { _showFreqRangeDialog(false); });
    row->addWidget(end_);
    rowWidget->setFixedHeight(26);
    col->addWidget(rowWidget);

    slider_ = new RangeSlider;
    slider_->setObjectName("freqRangeSlider");
    slider_->setDivisions(100);
    connect(slider_, &RangeSlider::valuesChanged, this, [this](double a, double b) {
        if (state()) state()->setFreqViewFromSlider(a, b);
    });
    col->addWidget(slider_);
    refreshNow();
}

void FreqRangeRow::refresh() {
    auto* s = state();
    setVisible(!s->files().empty());
    start_->setText(viewEndText(*s, true, 2) + "G");
    end_->setText(viewEndText(*s, false, 2) + "G");

    const int n = static_cast<int>(s->markers().size());
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) texts.push_back(s->_getMarkerLabel(i));
    if (texts != markerTexts_) {
        // Other labels move the items: the few made are made again where they now belong.
        for (auto* w : markerLabels_) discardWidget(w);
        for (auto* w : markerBoxes_) discardWidget(w);
        markerLabels_.assign(texts.size(), nullptr);
        markerBoxes_.assign(texts.size(), nullptr);
        markerX_.clear();
        const QFontMetrics metrics(markerLabelFont());
        int x = 0;
        for (const QString& text : texts) {
            markerX_.push_back(x);
            x += metrics.horizontalAdvance(text) + 2 + kBoxSide + kItemGap;
        }
        stripWidth_ = x;
        markerTexts_ = std::move(texts);
        strip_->setMinimumWidth(stripWidth_);
    }
    for (int i = 0; i < n; ++i)
        if (auto* box = markerBoxes_[static_cast<std::size_t>(i)])
            box->setChecked(s->zoomMarkers().count(i) > 0);
    fillMarkersInView();
    const std::string spacing = markerSpacingText(s->markers(), s->zoomMarkers(), s->readoutFreqStepGhz());
    spacing_->setVisible(!spacing.empty());
    spacing_->setText(QString::fromStdString(spacing));
    fixed_->setChecked(s->freqRangeLocked());

    slider_->setBounds(s->dataFreqMinGhz(), s->dataFreqMaxGhz());
    slider_->setValues(s->freqView().start, s->freqView().end);
}

bool FreqRangeRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::Resize) {
        placeMarkerItems();
        fillMarkersInView();
    }
    return StateView::eventFilter(watched, event);
}

void FreqRangeRow::placeMarkerItems() {
    const int offset = std::max(0, (strip_->width() - stripWidth_) / 2);
    const int h = strip_->height();
    for (std::size_t i = 0; i < markerX_.size(); ++i) {
        QLabel* label = markerLabels_[i];
        if (!label) continue;
        const int labelWidth = label->width();
        label->move(offset + markerX_[i], 0);
        label->resize(labelWidth, h);
        markerBoxes_[i]->move(offset + markerX_[i] + labelWidth, (h - kBoxSide) / 2);
    }
}

void FreqRangeRow::fillMarkersInView() {
    auto* s = state();
    if (!s || markerX_.empty()) return;
    const int offset = std::max(0, (strip_->width() - stripWidth_) / 2);
    const int left = area_->horizontalScrollBar()->value() - offset;
    const int right = left + std::max(area_->viewport()->width(), 1);
    // The first marker whose item ends after the left edge of the view.
    auto at = std::upper_bound(markerX_.begin(), markerX_.end(), left);
    std::size_t i = at == markerX_.begin() ? 0 : static_cast<std::size_t>(at - markerX_.begin()) - 1;
    bool made = false;
    for (; i < markerX_.size() && markerX_[i] < right; ++i) {
        if (markerLabels_[i]) continue;
        const int index = static_cast<int>(i);
        auto* label = new QLabel(markerTexts_[i], strip_);
        label->setStyleSheet("font-weight: 700; font-size: 11px;");
        const int end = i + 1 < markerX_.size() ? markerX_[i + 1] : stripWidth_;
        label->resize(end - markerX_[i] - kBoxSide - kItemGap, strip_->height());
        auto* box = new CompactCheckBox(kBoxSide, strip_);
        box->setObjectName(QString("zoomMarkerBox%1").arg(index));
        box->resize(kBoxSide, kBoxSide);
        box->setChecked(s->zoomMarkers().count(index) > 0);
        connect(box, &CompactCheckBox::clicked, this, [this, index](bool on) { tickMarker(index, on); });
        markerLabels_[i] = label;
        markerBoxes_[i] = box;
        made = true;
    }
    if (!made) return;
    placeMarkerItems();
    for (std::size_t k = 0; k < markerLabels_.size(); ++k)
        if (markerLabels_[k] && markerLabels_[k]->isHidden()) {
            markerLabels_[k]->show();
            markerBoxes_[k]->show();
        }
}

void FreqRangeRow::tickMarker(int index, bool ticked) {
    if (state()) state()->setZoomMarker(index, ticked);
}

QDialog* FreqRangeRow::_showFreqRangeDialog(bool isStart) {
    auto* s = state();
    if (!s || s->files().empty()) return nullptr;
    auto* dlg = new QDialog(window());
    dlg->setObjectName("freqRangeDialog");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(isStart ? "Set Start Freq (GHz)" : "Set End Freq (GHz)");
    auto* col = new QVBoxLayout(dlg);
    auto* title = new QLabel(dlg->windowTitle());
    title->setStyleSheet("font-size: 16px; font-weight: 600;");
    col->addWidget(title);
    auto* field = new QLineEdit(viewEndText(*s, isStart, 3));
    field->setObjectName("freqRangeField");
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("freqRangeApply");
    // Enter in the field does not apply: neither button is the dialog's default.
    for (auto* b : {cancel, apply}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    QPointer<RFGraphScreenState> guard(s);
    connect(apply, &QPushButton::clicked, dlg, [dlg, field, guard, isStart] {
        if (guard) {
            const FreqEntryResult r = freqRangeEntry(field->text().toStdString(), isStart,
                                                          guard->freqView(), guard->dataReadoutStepGhz());
            if (r.view) {
                guard->setFreqViewFromDialog(*r.view);
            } else if (!r.refusal.empty()) {
                guard->showOutcome(StepOutcome::refused, QString::fromStdString(r.refusal));
            }
        }
        dlg->accept();
    });
    dlg->setModal(true);
    dlg->open();
    field->setFocus();
    field->selectAll();
    return dlg;
}

}  // namespace korvex

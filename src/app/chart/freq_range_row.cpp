#include "chart/freq_range_row.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "chart/freq_zoom.h"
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

QString ghzText(double v) {
    return QString::fromStdString(toFixed(v, 2)) + "G";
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

    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFixedHeight(24);
    strip_ = new QWidget;
    stripRow_ = new QHBoxLayout(strip_);
    stripRow_->setContentsMargins(0, 0, 0, 0);
    stripRow_->setSpacing(0);
    stripRow_->addStretch(1);
    area->setWidget(strip_);
    row->addWidget(area, 1);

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
    start_->setText(ghzText(s->freqView().start));
    end_->setText(ghzText(s->freqView().end));

    const int n = static_cast<int>(s->markers().size());
    if (static_cast<int>(markerBoxes_.size()) != n) {
        // The strip is made anew whenever the number of markers changes.
        while (QLayoutItem* item = stripRow_->takeAt(0)) {
            discardWidget(item->widget());
            delete item;
        }
        markerBoxes_.clear();
        markerLabels_.clear();
        for (int i = 0; i < n; ++i) {
            auto* label = new QLabel;
            label->setStyleSheet("font-weight: 700; font-size: 11px;");
            auto* box = new CompactCheckBox(20);
            box->setObjectName(QString("zoomMarkerBox%1").arg(i));
            connect(box, &CompactCheckBox::clicked, this, [this, i](bool on) { tickMarker(i, on); });
            stripRow_->addWidget(label);
            stripRow_->addWidget(box);
            stripRow_->addSpacing(6);
            markerLabels_.push_back(label);
            markerBoxes_.push_back(box);
        }
        stripRow_->addStretch(1);
    }
    for (int i = 0; i < n; ++i) {
        markerLabels_[static_cast<std::size_t>(i)]->setText(s->_getMarkerLabel(i));
        markerBoxes_[static_cast<std::size_t>(i)]->setChecked(s->zoomMarkers().count(i) > 0);
    }
    const std::string spacing = markerSpacingText(s->markers(), s->zoomMarkers());
    spacing_->setVisible(!spacing.empty());
    spacing_->setText(QString::fromStdString(spacing));
    fixed_->setChecked(s->freqRangeLocked());

    slider_->setBounds(s->dataFreqMinGhz(), s->dataFreqMaxGhz());
    slider_->setValues(s->freqView().start, s->freqView().end);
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
    auto* field =
        new QLineEdit(QString::fromStdString(toFixed(isStart ? s->freqView().start : s->freqView().end, 3)));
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
            const FreqEntryResult r = freqRangeEntry(field->text().toStdString(), isStart, guard->freqView());
            if (r.view) {
                guard->setFreqViewFromDialog(*r.view);
            } else if (!r.refusal.empty()) {
                guard->showMessage(QString::fromStdString(r.refusal), 0xFFF44336, 2000);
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

#include "chart/top_control_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "chart/chart_file_actions.h"
#include "chart/data_views.h"
#include "common/compact_controls.h"
#include "common/message_bar.h"
#include "common/theme.h"

namespace korvex {

namespace {

const QString kButtonStyle =
    "QPushButton { border: 1px solid #9E9E9E; border-radius: 4px; padding: 0 8px; font-weight: 700; "
    "font-size: 11px; background: white; color: black; } QPushButton:disabled { color: #BDBDBD; }";

QPushButton* rowButton(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedHeight(26);
    b->setStyleSheet(kButtonStyle);
    withAmberOverlay(b);
    return b;
}

QIcon copyIcon() {
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFF424242), 2));
    p.drawRoundedRect(QRectF(9, 9, 14, 16), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(5, 20), QPointF(5, 4), QPointF(18, 4)}));
    return QIcon(pm);
}

struct ChartTypeEntry {
    const char* label;
    ChartType type;
};
constexpr ChartTypeEntry kEntries[] = {{"dB", ChartType::magnitudeDB},     {"Smith", ChartType::smithChart},
                                       {"VSWR", ChartType::vswr},          {"Phase", ChartType::phase},
                                       {"G.Delay", ChartType::groupDelay}, {"Text", ChartType::text},
                                       {"Table", ChartType::table}};

}  // namespace

TopControlRow::TopControlRow(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("topControlRowContent");
    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* s = state();
    const auto& cfg = s->config();
    QPointer<RFGraphScreenState> guard(s);

    if (!cfg.toolsMode) {
        openSnp_ = rowButton("Open SNP", "openSnpButton");
        connect(openSnp_, &QPushButton::clicked, this, [guard] {
            if (guard) ChartFileActions(guard)._loadFile();
        });
        row->addWidget(openSnp_);
    }
    if (cfg.showFileButtons) {
        openCsv_ = rowButton("Open CSV", "openCsvButton");
        clear_ = rowButton("Clear", "clearButton");
        connect(openCsv_, &QPushButton::clicked, this, [guard] {
            if (guard) ChartFileActions(guard)._loadCsvFile();
        });
        connect(clear_, &QPushButton::clicked, this, [guard] {
            if (guard) guard->clearFiles();
        });
        row->addSpacing(6);
        row->addWidget(openCsv_);
        row->addSpacing(6);
        row->addWidget(clear_);
        if (!cfg.toolsMode) {
            save_ = rowButton("Save SNP", "saveSnpButton");
            connect(save_, &QPushButton::clicked, this, [guard] {
                if (guard) ChartFileActions(guard)._saveAllCheckedToSnP();
            });
            row->addSpacing(6);
            row->addWidget(save_);
            if (cfg.onSendToConverter) {
                send_ = rowButton("->", "sendToConverterButton");
                send_->setToolTip("Send to Converter Tab");
                connect(send_, &QPushButton::clicked, this, [this] { sendToConverter(); });
                row->addSpacing(4);
                row->addWidget(send_);
            }
        }
    }
    if (cfg.topButtons) row->addWidget(cfg.topButtons);

    // The right group scrolls sideways and shows its right end whenever its room or its content
    // changes; the chart-type selector stands apart at the row's end, always in view.
    rightArea_ = new QScrollArea;
    rightArea_->setObjectName("topRowRightGroup");
    rightArea_->setFrameShape(QFrame::NoFrame);
    rightArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rightArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rightArea_->setWidgetResizable(true);
    rightArea_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* content = new QWidget;
    auto* right = new QHBoxLayout(content);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addStretch(1);
    for (const auto& w : cfg.extraTopRowWidgets)
        if (w) right->addWidget(w);
    if (!cfg.toolsMode) {
        deembedGroup_ = new QWidget;
        deembedGroup_->setObjectName("deembedGroup");
        deembedGroup_->setToolTip("Enable / disable de-embedding");
        auto* g = new QHBoxLayout(deembedGroup_);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(2);
        deembedBox_ = new CompactCheckBox(18);
        deembedBox_->setObjectName("deembedCheckBox");
        connect(deembedBox_, &CompactCheckBox::clicked, this, [guard](bool on) {
            if (guard) guard->setDeembedEnabled(on);
        });
        deembed_ = rowButton("De-embed", "deembedButton");
        connect(deembed_, &QPushButton::clicked, this, [guard] {
            if (guard) guard->toggleDeembedPanel();
        });
        g->addWidget(deembedBox_);
        g->addWidget(deembed_);
        right->addWidget(deembedGroup_);
        right->addSpacing(4);
    }
    copy_ = rowButton("Copy Image", "copyImageButton");
    copy_->setIcon(copyIcon());
    copy_->setIconSize(QSize(14, 14));
    copy_->setToolTip("Copy graph image to clipboard");
    connect(copy_, &QPushButton::clicked, this, &TopControlRow::copyImageRequested);
    right->addWidget(copy_);
    right->addSpacing(4);
    if (cfg.onLoadToSimulator) {
        toSimulator_ = rowButton("->>", "loadToSimulatorButton");
        toSimulator_->setToolTip("Load to Simulator Tab");
        connect(toSimulator_, &QPushButton::clicked, this, [this] { loadToSimulator(); });
        right->addWidget(toSimulator_);
    }
    selector_ = _buildStyledDropdown(QColor(0xFFFFF9C4), 11, 26);
    selector_->setObjectName("chartTypeSelector");
    connect(selector_, &QComboBox::activated, this, [this, guard](int index) {
        if (!guard || index < 0) return;
        guard->_chooseChartType(static_cast<ChartType>(selector_->itemData(index).toInt()));
    });
    rightArea_->setWidget(content);
    // The buttons at the left give way to the right group before the selector does.
    rightArea_->setMinimumWidth(0);
    row->addWidget(rightArea_, 1);
    row->addSpacing(4);
    row->addWidget(selector_);
    QScrollBar* sideways = rightArea_->horizontalScrollBar();
    connect(sideways, &QScrollBar::rangeChanged, this, [sideways](int, int max) { sideways->setValue(max); });
    refreshNow();
}

QPushButton* TopControlRow::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void TopControlRow::refresh() {
    auto* s = state();
    const bool hasData = !s->files().empty();
    for (QPushButton* b : {openSnp_, openCsv_, clear_, save_})
        if (b) b->setEnabled(!s->isLoading());
    if (save_) save_->setVisible(hasData);
    if (send_) send_->setVisible(hasData);
    copy_->setVisible(hasData);

    if (deembed_) {
        deembedBox_->setChecked(s->deembedEnabled());
        QString label = "De-embed", hint = "Click to open De-embedding panel", border = "1px solid #9E9E9E";
        QString text = "black";
        if (s->deembedResetWarning()) {
            label = QString::fromUtf8("De-embed \u26A0");
            hint = "De-embedding was reset. Open panel and press Apply again.";
            border = "1.5px solid #FF9800";
            text = "#E65100";
        } else if (s->deembedEnabled() && s->deembedApplied()) {
            label = QString::fromUtf8("De-embed \u2713");
            hint = QString::fromUtf8("De-embedding applied \u2014 click to toggle panel");
            border = "1.5px solid #3F51B5";
        }
        const QString fill = s->deembedResetWarning() ? "#FFE0B2"
                             : s->deembedPanelOpen()  ? "#C5CAE9"
                             : s->deembedApplied()    ? "#E8EAF6"
                                                      : "white";
        deembed_->setText(label);
        deembed_->setToolTip(hint);
        deembed_->setStyleSheet(
            QString("QPushButton { border: %1; border-radius: 4px; padding: 0 8px; font-weight: 700; "
                    "font-size: 11px; background: %2; color: %3; }")
                .arg(border, fill, text));
    }

    // Entries: "Table" only while a set carries table data; "dB" shown while the table has none.
    const bool table = anyTableData(s->files());
    const QSignalBlocker block(selector_);
    const int wanted = table ? 7 : 6;
    if (selector_->count() != wanted) {
        selector_->clear();
        for (int i = 0; i < wanted; ++i)
            selector_->addItem(kEntries[i].label, static_cast<int>(kEntries[i].type));
    }
    const ChartType shown =
        (s->chartType() == ChartType::table && !table) ? ChartType::magnitudeDB : s->chartType();
    selector_->setCurrentIndex(selector_->findData(static_cast<int>(shown)));
}

void TopControlRow::sendToConverter() {
    auto* s = state();
    if (!s || !s->config().onSendToConverter) return;
    std::vector<RFFilePtr> checked;
    for (const auto& f : s->files())
        if (f->isVisible && !f->s2pData.empty()) checked.push_back(f);
    if (!checked.empty()) s->config().onSendToConverter(checked);
}

void TopControlRow::loadToSimulator() {
    auto* s = state();
    if (!s || s->files().empty() || !s->config().onLoadToSimulator) return;
    RFFilePtr chosen = s->files().back();
    for (auto it = s->files().rbegin(); it != s->files().rend(); ++it) {
        if (!(*it)->isSimResult()) {
            chosen = *it;
            break;
        }
    }
    // The Simulator gets the measured points; the user may be looking at de-embedded traces.
    const QPointer<MessageBar> bar = s->deembedState()->shownPointsFor(*chosen) ? s->messageBar() : nullptr;
    s->config().onLoadToSimulator(chosen);
    // Said after the Simulator's own word of the set, which comes once it has simulated it, in the
    // same notice.
    if (bar)
        bar->showConsequence(QString("The Simulator got the measured data of %1, not the de-embedded traces.")
                                 .arg(QString::fromStdString(chosen->name)),
                             MessageBar::outcomeColour(StepOutcome::partial),
                             MessageBar::outcomeDurationMs(StepOutcome::partial));
}

}  // namespace korvex

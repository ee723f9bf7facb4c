/*
 * Builds the modal form that edits the matchers' twelve tuning bounds: six rows in pairs under
 * three headings, each row with a Min and a Max line edit. Each edit's text starts from a model
 * field that kTuningRangeRows reaches through a member pointer. The edits are kept in fields_ in
 * row order so that apply() can map each index back to its row. apply() reads and checks every
 * number before it writes any, so a refused Apply leaves the model as it was and keeps the dialog
 * open with the red label shown.
 */
#include "simulator/match/tuning_range_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "sim/circuit_values.h"
#include "sim/match_setup.h"
#include "sim/simulator_model.h"
#include "simulator/setup_dialogs.h"

namespace korvex {

QString TuningRangeDialog::rangeText(double v) {
    return QString::fromStdString(shortestNumberText(v));
}

TuningRangeDialog::TuningRangeDialog(SimulatorModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("tuningRangeDialog");
    setWindowTitle("Auto Tuning Range Cfg.");
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel("Auto Tuning Range Cfg.");
    title->setStyleSheet("font-weight: 700; font-size: 14px;");
    outer->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    int r = 0;
    const char* headings[3] = {"Inductor (nH)", "Capacitor (pF)", "T-Line (mm)"};
    // Each heading covers two rows, i = 0–1, 2–3 and 4–5, so a heading is added only on even i. A
    // divider comes before every heading but the first. For i = 2 that puts the divider on grid
    // row r and the heading on row r+1.
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) {
            if (i > 0) {
                auto* line = new QFrame;
                line->setFrameShape(QFrame::HLine);
                grid->addWidget(line, r++, 0, 1, 6);
            }
            auto* h = new QLabel(headings[i / 2]);
            h->setStyleSheet("font-weight: 700;");
            grid->addWidget(h, r++, 0, 1, 6);
        }
        grid->addWidget(new QLabel(kTuningRangeRows[i].label), r, 0);
        grid->addWidget(new QLabel("Min"), r, 1);
        // The pointer-to-member reads the row's bound straight from the model, so the dialog shows
        // the model's current values each time it is built.
        auto* mn = new QLineEdit(rangeText(model.*kTuningRangeRows[i].min));
        auto* mx = new QLineEdit(rangeText(model.*kTuningRangeRows[i].max));
        mn->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        mx->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Names such as min_0 to max_5 let each edit be found by name without keeping the fields_
        // array.
        mn->setObjectName(QString("min_%1").arg(i));
        mx->setObjectName(QString("max_%1").arg(i));
        grid->addWidget(mn, r, 2);
        grid->addWidget(new QLabel("~"), r, 3);
        grid->addWidget(new QLabel("Max"), r, 4);
        grid->addWidget(mx, r, 5);
        // fields_ holds row i's minimum at 2*i and its maximum at 2*i+1. apply() depends on this
        // layout when it recovers the row as i / 2 and the side as i % 2.
        fields_[2 * i] = mn;
        fields_[2 * i + 1] = mx;
        ++r;
    }
    scroll->setWidget(body);
    // Every row stays in view beside a refusal; the area scrolls only on a screen too small for it.
    const QSize rows = body->sizeHint();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The scroll area's minimum height is capped at two thirds of the screen's available height.
    // With 1080 px available, rows needing 800 px get 720 px and scroll. With no screen, the rows'
    // own height is used and nothing scrolls.
    const int room = screen ? screen->availableGeometry().height() * 2 / 3 : rows.height();
    scroll->setMinimumSize(rows.width(), std::min(rows.height(), room));
    outer->addWidget(scroll);
    error_ = new QLabel;
    error_->setObjectName("rangeError");
    error_->setStyleSheet("color: #D32F2F;");
    error_->setWordWrap(true);
    error_->hide();
    outer->addWidget(error_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* applyButton = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    applyButton->setObjectName("applyRanges");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply calls apply() directly instead of the box's accepted signal, so the dialog closes only
    // when apply() succeeds and calls accept() itself.
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    outer->addWidget(buttons);
}

QString TuningRangeDialog::errorText() const {
    return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

bool TuningRangeDialog::apply() {
    // A field that does not read as a number keeps its value, without a word, and a minimum above
    // its maximum is stored as typed: the searches order each pair. A number the circuit rule
    // refuses for the part it bounds would let a match place a part no circuit file can hold, so it
    // refuses the whole Apply, naming the field.
    std::array<std::optional<double>, 12> values;
    // First pass: parse and check every field before anything is stored. Index i = 5, for example,
    // is row 2's maximum. The first refused number ends the pass, and its text names that field.
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = readNumber(fields_[i]->text().toStdString());
        const TuningRangeRow& row = kTuningRangeRows[i / 2];
        const bool isMax = i % 2 == 1;
        if (!values[i]) continue;
        if (const auto refusal = valueRefusal([&] { checkTuningRange(row, isMax, *values[i], false); })) {
            showRefusal(error_, QString::fromStdString(*refusal));
            return false;
        }
    }
    // Second pass, reached only when no number was refused: each parsed value goes to the row's
    // min or max member, and unparsed fields leave the model's value untouched.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TuningRangeRow& row = kTuningRangeRows[i / 2];
        if (values[i]) model_.*(i % 2 == 1 ? row.max : row.min) = *values[i];
    }
    // The message from an earlier refusal is cleared so that errorText() is empty after a
    // successful Apply.
    error_->clear();
    error_->hide();
    accept();
    return true;
}

}  // namespace korvex

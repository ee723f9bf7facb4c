#include "simulator/match/tuning_range_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "sim/match_setup.h"
#include "sim/simulator_model.h"

namespace korvex {

namespace {

struct Row {
    const char* label;
    double SimulatorModel::*min;
    double SimulatorModel::*max;
};
const Row kRows[6] = {{"Series L", &SimulatorModel::minSeL, &SimulatorModel::maxSeL},
                      {"Shunt L", &SimulatorModel::minShL, &SimulatorModel::maxShL},
                      {"Series C", &SimulatorModel::minSeC, &SimulatorModel::maxSeC},
                      {"Shunt C", &SimulatorModel::minShC, &SimulatorModel::maxShC},
                      {"Open Stub", &SimulatorModel::minStub, &SimulatorModel::maxStub},
                      {"TL Length", &SimulatorModel::minTL, &SimulatorModel::maxTL}};

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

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
        grid->addWidget(new QLabel(kRows[i].label), r, 0);
        grid->addWidget(new QLabel("Min"), r, 1);
        auto* mn = new QLineEdit(rangeText(model.*kRows[i].min));
        auto* mx = new QLineEdit(rangeText(model.*kRows[i].max));
        mn->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        mx->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        mn->setObjectName(QString("min_%1").arg(i));
        mx->setObjectName(QString("max_%1").arg(i));
        grid->addWidget(mn, r, 2);
        grid->addWidget(new QLabel("~"), r, 3);
        grid->addWidget(new QLabel("Max"), r, 4);
        grid->addWidget(mx, r, 5);
        fields_[2 * i] = mn;
        fields_[2 * i + 1] = mx;
        ++r;
    }
    scroll->setWidget(body);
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
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    outer->addWidget(buttons);
}

QString TuningRangeDialog::errorText() const {
    return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

bool TuningRangeDialog::apply() {
    // Every field is checked before any is stored, so a refused Apply keeps every old value.
    double values[12];
    for (int i = 0; i < 6; ++i) {
        const auto mn = number(fields_[2 * i]->text());
        const auto mx = number(fields_[2 * i + 1]->text());
        QString problem;
        if (!mn || !mx)
            problem = "is not a number";
        else if (*mn < 0 || *mx < 0)
            problem = "must not be negative";
        else if (*mn > *mx)
            problem = "has Min above Max";
        if (!problem.isEmpty()) {
            error_->setText(QString("%1 %2.").arg(kRows[i].label, problem));
            error_->show();
            return false;
        }
        values[2 * i] = *mn;
        values[2 * i + 1] = *mx;
    }
    for (int i = 0; i < 6; ++i) {
        model_.*kRows[i].min = values[2 * i];
        model_.*kRows[i].max = values[2 * i + 1];
    }
    error_->clear();
    error_->hide();
    accept();
    return true;
}

}  // namespace korvex

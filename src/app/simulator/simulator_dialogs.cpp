#include "simulator/simulator_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "simulator/setup_dialogs.h"

namespace korvex {

namespace {

void addTitle(QVBoxLayout* col, const QString& text) {
    auto* title = new QLabel(text);
    title->setStyleSheet("font-weight: 700; font-size: 14px;");
    col->addWidget(title);
}

// "Cancel" and the dialog's default action, at the right.
void addButtonRow(QDialog* d, QVBoxLayout* col, const QString& action, const QString& actionName) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* ok = new QPushButton(action);
    ok->setObjectName(actionName);
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    col->addLayout(buttons);
}

}  // namespace

void ApplyingDialog::addRefusalLine(QVBoxLayout* col) {
    refusal_ = new QLabel;
    refusal_->setObjectName("refusalLine");
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet("color: #F44336;");
    refusal_->hide();
    col->addWidget(refusal_);
}

void ApplyingDialog::accept() {
    if (apply_)
        if (const auto refusal = apply_()) {
            showRefusal(refusal_, *refusal);
            return;
        }
    QDialog::accept();
}

ValueEditDialog::ValueEditDialog(const ValueEditSpec& spec, QWidget* parent) : ApplyingDialog(parent) {
    setObjectName("valueEditDialog");
    setWindowTitle(QString::fromStdString(spec.title));
    auto* col = new QVBoxLayout(this);
    addTitle(col, QString::fromStdString(spec.title));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Value"));
    field_ = new QLineEdit(QString::fromStdString(spec.text));
    field_->setObjectName("valueField");
    row->addWidget(field_, 1);
    row->addWidget(new QLabel(QString::fromStdString(spec.unit)));
    col->addLayout(row);
    addRefusalLine(col);
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("applyButton");
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    col->addWidget(apply, 0, Qt::AlignRight);
}

QString ValueEditDialog::text() const {
    return field_->text();
}

LineEditDialog::LineEditDialog(const LineEditSpec& spec, QWidget* parent) : ApplyingDialog(parent) {
    setObjectName("lineEditDialog");
    setWindowTitle(QString::fromStdString(spec.title));
    auto* col = new QVBoxLayout(this);
    addTitle(col, QString::fromStdString(spec.title));
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < spec.labels.size(); ++i) {
        auto* f = new QLineEdit(QString::fromStdString(spec.texts[i]));
        f->setObjectName(QString("lineField%1").arg(i));
        form->addRow(QString::fromStdString(spec.labels[i]), f);
        fields_.push_back(f);
    }
    col->addLayout(form);
    if (spec.physical && spec.isStub) {
        tJunction_ = new QCheckBox("Include T-junction");
        tJunction_->setObjectName("tJunctionBox");
        tJunction_->setChecked(spec.tJunction);
        col->addWidget(tJunction_);
        auto* sub = new QLabel("Auto-size junction based on line widths");
        sub->setStyleSheet("color: #757575; font-size: 11px; margin-left: 22px;");
        col->addWidget(sub);
    }
    addRefusalLine(col);
    addButtonRow(this, col, "Apply", "applyButton");
}

QStringList LineEditDialog::texts() const {
    QStringList out;
    for (QLineEdit* f : fields_) out << f->text();
    return out;
}

bool LineEditDialog::tJunction() const {
    return tJunction_ && tJunction_->isChecked();
}

std::optional<int> showPortSelectDialog(QWidget* parent, int ports, int inputPort, int outputPort) {
    QDialog d(parent);
    d.setObjectName("portSelectDialog");
    d.setWindowTitle("Select Input Port");
    auto* col = new QVBoxLayout(&d);
    addTitle(col, "Select Input Port");
    std::optional<int> chosen;
    for (int p = 1; p <= ports; ++p) {
        auto* entry = new QPushButton;
        entry->setObjectName(QString("portEntry%1").arg(p));
        entry->setFlat(true);
        auto* l = new QHBoxLayout(entry);
        l->setContentsMargins(6, 2, 6, 2);
        const bool current = p == inputPort;
        auto* mark = new QLabel(current ? QString::fromUtf8("\u25C9") : QString::fromUtf8("\u25CB"));
        mark->setStyleSheet(current ? "color: #1976D2; font-size: 16px;"
                                    : "color: #757575; font-size: 16px;");
        auto* text = new QLabel(QString("Port %1").arg(p));
        text->setStyleSheet(current ? "font-weight: 700;" : "");
        l->addWidget(mark);
        l->addWidget(text);
        if (p == outputPort) {
            auto* inUse = new QLabel(" (In Use)");
            inUse->setStyleSheet("color: #9E9E9E; font-size: 10px;");
            l->addWidget(inUse);
        }
        l->addStretch(1);
        entry->setMinimumHeight(30);
        QObject::connect(entry, &QPushButton::clicked, &d, [&d, &chosen, p] {
            chosen = p;
            d.accept();
        });
        col->addWidget(entry);
    }
    d.exec();
    return chosen;
}

SendToPlotDialog::SendToPlotDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("sendToPlotDialog");
    setWindowTitle("Send to Plot Tab");
    auto* col = new QVBoxLayout(this);
    addTitle(col, "Send to Plot Tab");
    auto* form = new QFormLayout;
    name_ = new QLineEdit("Sim_Result");
    name_->setObjectName("fileNameField");
    form->addRow("File Name", name_);
    col->addLayout(form);
    col->addWidget(new QLabel("Plot Tab Action:"));
    auto* keep = new QRadioButton("Keep existing plots and add");
    replace_ = new QRadioButton("Replace all existing plots");
    replace_->setObjectName("replaceAllChoice");
    keep->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(keep);
    group->addButton(replace_);
    col->addWidget(keep);
    col->addWidget(replace_);
    addButtonRow(this, col, "Send", "sendButton");
}

QString SendToPlotDialog::name() const {
    const QString t = name_->text().trimmed();
    return t.isEmpty() ? QString("Sim_Result") : t;
}

bool SendToPlotDialog::replaceAll() const {
    return replace_->isChecked();
}

}  // namespace korvex

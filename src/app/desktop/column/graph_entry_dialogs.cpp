/*
 * Builds the chart dialogs of the graph list. ChartTypeDialog lays out two columns of port radio
 * buttons and a column of chart types. It keeps the chosen type and ports in its own fields and
 * rebuilds the result line from them after each click; the accessors return these fields, not the
 * button states. SyncDialog shows one ticked box per sync group and reads the ticks back as a
 * key-to-bool map. Both dialogs close through their button box's accept and reject.
 */
#include "desktop/column/graph_entry_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "config/graph_entry.h"
#include "rf/sparam_names.h"

namespace korvex {

namespace {

// Each pair is a chart-type key and its label; this order is the order of the radio buttons and of
// their ids 0 to 3.
const std::pair<const char*, const char*> kTypes[] = {{"magnitudeDB", "Magnitude (dB)"},
                                                      {"smithChart", "Smith Chart"},
                                                      {"phase", "Phase Graph"},
                                                      {"groupDelay", "Group Delay"}};

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-weight: 700;");
    return l;
}

QLabel* hint(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #757575; font-size: 11px;");
    return l;
}

// A column of "Port 1" .. "Port 7" radio buttons.
QVBoxLayout* portColumn(const QString& title, const QString& hintText, QButtonGroup* group, int checked) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(heading(title));
    col->addWidget(hint(hintText));
    // Button ids are the port numbers 1 to 7, so idClicked hands over the port itself. A checked
    // value outside that range leaves the column with nothing ticked.
    for (int p = 1; p <= 7; ++p) {
        auto* r = new QRadioButton(QString("Port %1").arg(p));
        r->setChecked(p == checked);
        group->addButton(r, p);
        col->addWidget(r);
    }
    col->addStretch(1);
    return col;
}

}  // namespace

QString ChartTypeDialog::typeLabel(const QString& type) {
    for (auto [name, label] : kTypes)
        if (type == name) return label;
    // An unknown key reads as magnitude, the same type the panel's row icon falls back to.
    return "Magnitude (dB)";
}

ChartTypeDialog::ChartTypeDialog(const QString& title, const QString& type, int inPort, int outPort,
                                 int devicePorts, QWidget* parent)
    : QDialog(parent), type_(type), inPort_(inPort), outPort_(outPort), devicePorts_(devicePorts) {
    setWindowTitle(title);
    setFixedWidth(420);
    auto* root = new QVBoxLayout(this);
    root->addWidget(heading(title));

    auto* columns = new QHBoxLayout;
    inGroup_ = new QButtonGroup(this);
    outGroup_ = new QButtonGroup(this);
    columns->addLayout(portColumn("Source Port (j)", "Signal in", inGroup_, inPort), 1);
    columns->addLayout(portColumn("Receive Port (i)", "Measured at", outGroup_, outPort), 1);

    auto* typeCol = new QVBoxLayout;
    typeCol->setSpacing(2);
    typeCol->addWidget(heading("Chart Type"));
    // A blank hint keeps the type radios level with the port radios, which sit below their hints.
    typeCol->addWidget(hint(" "));
    typeGroup_ = new QButtonGroup(this);
    int id = 0;
    for (auto [name, label] : kTypes) {
        auto* r = new QRadioButton(label);
        r->setProperty("chartType", QString(name));
        // A type not in kTypes ticks no button, while type_ keeps it and the result line shows the
        // magnitude label.
        r->setChecked(type == name);
        typeGroup_->addButton(r, id++);
        typeCol->addWidget(r);
    }
    typeCol->addStretch(1);
    columns->addLayout(typeCol, 1);
    root->addLayout(columns);

    auto* resultRow = new QHBoxLayout;
    auto* info = new QLabel;
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    resultRow->addWidget(info);
    result_ = new QLabel;
    resultRow->addWidget(result_, 1);
    resultRow->addWidget(hint("S_{i=receive}_{j=source}"));
    root->addLayout(resultRow);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // Each click goes through the choose methods, so tests that call them directly take the same
    // path.
    connect(inGroup_, &QButtonGroup::idClicked, this, [this](int p) { chooseInPort(p); });
    connect(outGroup_, &QButtonGroup::idClicked, this, [this](int p) { chooseOutPort(p); });
    connect(typeGroup_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { chooseType(b->property("chartType").toString()); });
    refresh();
}

QString ChartTypeDialog::resultText() const {
    return "Result: " + typeLabel(type_) + "  (" +
           QString::fromStdString(sParamName(devicePorts_, outPort_, inPort_)) + ")";
}

void ChartTypeDialog::chooseType(const QString& type) {
    type_ = type;
    // In an exclusive button group, checking the matching button unticks the others. A type with
    // no button changes type_ but ticks nothing.
    for (QAbstractButton* b : typeGroup_->buttons())
        if (b->property("chartType").toString() == type) b->setChecked(true);
    refresh();
}

void ChartTypeDialog::chooseInPort(int port) {
    inPort_ = port;
    // A port outside 1 to 7 has no button, yet inPort_ still takes it.
    if (auto* b = inGroup_->button(port)) b->setChecked(true);
    refresh();
}

void ChartTypeDialog::chooseOutPort(int port) {
    outPort_ = port;
    if (auto* b = outGroup_->button(port)) b->setChecked(true);
    refresh();
}

void ChartTypeDialog::refresh() {
    result_->setText(resultText());
}

SyncDialog::SyncDialog(const QString& sourceSParam, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Sync");
    setFixedWidth(340);
    auto* root = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18));
    titleRow->addWidget(icon);
    headline_ = new QLabel(QString("Sync from  \"%1\"  \u2192  selected").arg(sourceSParam));
    headline_->setStyleSheet("font-weight: 700;");
    titleRow->addWidget(headline_, 1);
    root->addLayout(titleRow);
    // The dialog is only 340 wide: the line wraps and the boxes take a small font, so that no
    // label is cut.
    auto* body = new QLabel("Choose which settings to copy to multi-selected graphs:");
    body->setWordWrap(true);
    root->addWidget(body);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    root->addWidget(line);
    // A key repeated in syncGroups would replace the earlier box in boxes_, leaving that box shown
    // but never read.
    for (const SyncGroup& g : syncGroups()) {
        auto* box = new QCheckBox(g.label);
        box->setStyleSheet("font-size: 11px;");
        // Every group starts ticked, so accepting at once copies all of them.
        box->setChecked(true);
        boxes_[g.key] = box;
        root->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* sync = buttons->addButton("Sync", QDialogButtonBox::AcceptRole);
    sync->setStyleSheet("background: #FF9800; color: white; font-weight: 700; padding: 4px 14px;");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

std::map<std::string, bool> SyncDialog::choices() const {
    std::map<std::string, bool> out;
    // Keys come out in the map's sorted order, one per box.
    for (const auto& [key, box] : boxes_) out[key] = box->isChecked();
    return out;
}

void SyncDialog::setChoice(const std::string& key, bool on) {
    // An unknown key is ignored.
    if (auto it = boxes_.find(key); it != boxes_.end()) it->second->setChecked(on);
}

QString SyncDialog::headline() const {
    return headline_->text();
}

}  // namespace korvex

/*
 * Builds the filter synthesis screen and the dialog for the L/C value ranges. Every control writes
 * into the tab state's filter form and emits its changed signal. The buttons ask the state to
 * synthesize or to load the result into the simulator. refresh() reads the whole form back into
 * the controls and the output text. The range dialog shows the current limits and hands edited
 * ones to the state only on Apply.
 */
#include "utils/filter_page.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "calc/calc_fields.h"
#include "utils/utils_tab_state.h"

namespace korvex {

namespace {

// The chip ids are indices into this list. The chip callback and refresh's indexOf both depend on
// this order.
const QStringList kTypes{"LPF", "HPF", "BPF", "BSF", "Notch"};

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-weight: 700;");
    return l;
}

}  // namespace

// The edits are stored as min/max pairs in the order series L, shunt L, series C, shunt C, and
// limits() reads them back by index in that order.
RangeConfigDialog::RangeConfigDialog(const calc::ComponentLimits& lim, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Component Range Config");
    setObjectName("rangeConfigDialog");
    auto* col = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // `row` is captured by reference and shared with the heading and separator rows. Each call
    // fills one grid row and advances it.
    auto addRow = [&](const QString& name, double lo, double hi) {
        auto* mn = new QLineEdit(QString::fromStdString(calc::limitText(lo)));
        auto* mx = new QLineEdit(QString::fromStdString(calc::limitText(hi)));
        mn->setObjectName(name + " Min");
        mx->setObjectName(name + " Max");
        grid->addWidget(new QLabel(name), row, 0);
        grid->addWidget(labelled("Min", mn), row, 1);
        grid->addWidget(new QLabel("~"), row, 2);
        grid->addWidget(labelled("Max", mx), row, 3);
        edits_.push_back(mn);
        edits_.push_back(mx);
        ++row;
    };
    grid->addWidget(heading("Inductor (nH)"), row++, 0, 1, 4);
    addRow("Series L", lim.seriesLMin, lim.seriesLMax);
    addRow("Shunt L", lim.shuntLMin, lim.shuntLMax);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, row++, 0, 1, 4);
    grid->addWidget(heading("Capacitor (pF)"), row++, 0, 1, 4);
    addRow("Series C", lim.seriesCMin, lim.seriesCMax);
    addRow("Shunt C", lim.shuntCMin, lim.shuntCMax);
    col->addLayout(grid);
    auto* box = new QDialogButtonBox;
    box->addButton("Cancel", QDialogButtonBox::RejectRole);
    box->addButton("Apply", QDialogButtonBox::AcceptRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    col->addWidget(box);
}

calc::ComponentLimits RangeConfigDialog::limits() const {
    // Even indices are minimum fields and odd ones maximum fields. readField gets 0.1 as its
    // second argument for a minimum and 100.0 for a maximum; for example, i = 5 (series C max)
    // passes 100.0.
    auto v = [&](int i) {
        return calc::readField(edits_[i]->text().toStdString(), i % 2 == 0 ? 0.1 : 100.0);
    };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)};
}

// The page keeps the state pointer for refresh() and the range dialog, so the state must outlive
// the page.
FilterPage::FilterPage(UtilsTabState* s, QWidget* parent) : CalcPage(parent), state_(s) {
    setObjectName("filterSynthTab");
    auto* col = pageColumn(this);
    calc::FilterForm& f = s->filter;

    auto* config = new QToolButton;
    config->setObjectName("rangeConfig");
    config->setToolTip("L/C Range Config");
    config->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    config->setAutoRaise(true);
    connect(config, &QToolButton::clicked, this, &FilterPage::_openRangeConfig);
    auto* in = new CalcCard("Inputs", config);
    type_ = new ChipRow(kTypes, [s](int i) {
        s->filter.type = kTypes[i].toStdString();
        emit s->changed();
    });
    in->body()->addWidget(type_);
    topology_ = new QComboBox;
    topology_->setObjectName("topology");
    topology_->addItems({"T-type", "Pi-type"});
    approximation_ = new QComboBox;
    approximation_->setObjectName("approximation");
    approximation_->addItems({"Butterworth", "Chebyshev"});
    // activated fires only on a user choice, so refresh()'s setCurrentText does not write back or
    // emit changed.
    connect(topology_, &QComboBox::activated, this, [this, s] {
        s->filter.topology = topology_->currentText().toStdString();
        emit s->changed();
    });
    connect(approximation_, &QComboBox::activated, this, [this, s] {
        s->filter.approximation = approximation_->currentText().toStdString();
        emit s->changed();
    });
    in->addRow({labelled("Topology", topology_), labelled("Approximation", approximation_)});
    // The fields point into s->filter, so edits land directly in the form.
    ripple_ = new CalcField("Ripple", &f.ripple, "dB");
    in->body()->addWidget(ripple_);
    auto* z0 = new CalcField("Z0", &f.z0, QString::fromUtf8("\u03A9"));
    auto* order = new CalcField("Order (Max 15)", &f.order);
    in->addRow({z0, order});
    auto* fc = new CalcField("Fc", &f.fc, "GHz");
    bw_ = new CalcField("BW", &f.bw, "MHz");
    in->addRow({fc, bw_});
    in->body()->addWidget(primaryButton("Synthesize", [s] { s->_calcFilter(); }));
    in->body()->addWidget(secondaryButton("Load to Simulator", [s] { s->_sendFilterToSimulator(); }));
    col->addWidget(in);
    // Ripple and BW stay in the list while hidden, so their text is still current when they
    // reappear.
    fields_ = {ripple_, z0, order, fc, bw_};

    auto* out = new CalcCard("Output Blocks");
    output_ = resultLabel();
    out->body()->addWidget(output_);
    col->addWidget(out);
    col->addStretch(1);
    // The first refresh shows the form's current values in the new controls.
    refresh();
}

void FilterPage::refresh() {
    const calc::FilterForm& f = state_->filter;
    // A type missing from kTypes gives -1, which leaves the chips unchanged.
    type_->setSelected(static_cast<int>(kTypes.indexOf(QString::fromStdString(f.type))));
    topology_->setCurrentText(QString::fromStdString(f.topology));
    approximation_->setCurrentText(QString::fromStdString(f.approximation));
    // Ripple applies only to Chebyshev, and BW is hidden for Notch.
    ripple_->setVisible(f.approximation == "Chebyshev");
    bw_->setVisible(f.type != "Notch");
    for (CalcField* field : fields_) field->refresh();
    output_->setText(QString::fromStdString(calc::filterOutputText(f.output)));
}

void FilterPage::_openRangeConfig() {
    RangeConfigDialog dlg(state_->filter.limits, this);
    // Cancel leaves the limits unchanged; only an accepted dialog passes its parsed values to the
    // state.
    if (dlg.exec() == QDialog::Accepted) state_->_applyRanges(dlg.limits());
}

}  // namespace korvex

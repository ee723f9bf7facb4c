/*
 * Builds three small calculator pages, each bound to fields of the shared tab state. The
 * constructors lay out cards and point each field at a state string. They wire chips, checkboxes
 * and buttons to state methods or flags, and each constructor ends with refresh. refresh pulls
 * every shown value back from the state, so a page can be rebuilt at any time and still show the
 * state's values.
 */
#include "utils/small_calc_pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "utils/utils_tab_state.h"

namespace korvex {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// ---- Q/loss ----

QLossPage::QLossPage(UtilsTabState* s, QWidget* parent) : CalcPage(parent), state_(s) {
    setObjectName("qLossTab");
    auto* col = pageColumn(this);
    auto* inputs = new CalcCard("Inputs");
    // Chip 0 is the inductor, chip 1 the capacitor; refresh selects the chip from qKind by the
    // same mapping.
    kind_ = new ChipRow({"L", "C"}, [s](int i) {
        s->_setQKind(i == 0 ? calc::ElementKind::inductor : calc::ElementKind::capacitor);
    });
    inputs->body()->addWidget(kind_);
    // Starts as an inductor field; refresh relabels it and switches the unit to match qKind.
    value_ = new CalcField("L", &s->qValue, "nH");
    esr_ = new CalcField("ESR", &s->qEsr, QString::fromUtf8("\u03A9"));
    inputs->addRow({value_, esr_});
    freq_ = new CalcField("Freq", &s->qFreq, "GHz");
    inputs->body()->addWidget(freq_);
    shunt_ = new QCheckBox("Send as Shunt");
    shunt_->setObjectName("sendAsShunt");
    // Writes the flag directly; refresh sets the box from it again.
    connect(shunt_, &QCheckBox::toggled, this, [s](bool on) { s->qShunt = on; });
    inputs->body()->addWidget(shunt_);
    auto* hint = new QLabel("Off: Series (default), On: Shunt to GND");
    hint->setStyleSheet("color: #757575; font-size: 8pt;");
    inputs->body()->addWidget(hint);
    inputs->body()->addWidget(primaryButton("Estimate Q", [s] { s->_calcQ(); }));
    inputs->body()->addWidget(secondaryButton("Load Example to Simulator", [s] { s->_sendQToSimulator(); }));
    col->addWidget(inputs);
    auto* res = new CalcCard("Result");
    result_ = resultLabel();
    res->body()->addWidget(result_);
    col->addWidget(res);
    col->addStretch(1);
    refresh();
}

void QLossPage::refresh() {
    // The value field reads C in pF for a capacitor and L in nH for an inductor, while pointing at
    // the same qValue string either way.
    const bool l = state_->qKind == calc::ElementKind::inductor;
    kind_->setSelected(l ? 0 : 1);
    value_->setLabel(l ? "L" : "C");
    value_->setSuffix(l ? "nH" : "pF");
    for (CalcField* f : {value_, esr_, freq_}) f->refresh();
    shunt_->setChecked(state_->qShunt);
    // An empty result shows a dash rather than a blank label.
    result_->setText(state_->qResult.empty() ? QString::fromUtf8("\u2014") : text(state_->qResult));
}

// ---- S11 <-> Z ----

S11Page::S11Page(UtilsTabState* s, QWidget* parent) : CalcPage(parent), state_(s) {
    setObjectName("s11Tab");
    auto* col = pageColumn(this);
    const QString ohm = QString::fromUtf8("\u03A9");
    auto* in = new CalcCard("S-Parameter Input");
    auto* z0 = new CalcField("Z0 (System)", &s->s11Z0, ohm);
    in->body()->addWidget(z0);
    auto* mag = new CalcField("S11 (Mag)", &s->s11Mag, "dB");
    auto* phase = new CalcField("Phase", &s->s11Phase, "deg");
    in->addRow({mag, phase});
    col->addWidget(in);
    auto* buttons = new QHBoxLayout;
    // The down arrow points at the Z card below the buttons, and the up arrow at the S-parameter
    // card above them.
    auto* toZ = primaryButton(QString::fromUtf8("Calc Z (\u25BC)"), [s] { s->_calcS11_to_Z(); });
    toZ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto* toS = primaryButton(QString::fromUtf8("Calc S11 (\u25B2)"), [s] { s->_calcZ_to_S11(); });
    toS->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    buttons->addWidget(toZ);
    buttons->addWidget(toS);
    col->addLayout(buttons);
    auto* zc = new CalcCard("Impedance (Z) Input/Result");
    auto* r = new CalcField("Real (R)", &s->zReal, ohm);
    auto* x = new CalcField("Imag (X)", &s->zImag, ohm);
    zc->addRow({r, x});
    col->addWidget(zc);
    infoCard_ = new CalcCard("Additional Info");
    info_ = resultLabel();
    infoCard_->body()->addWidget(info_);
    col->addWidget(infoCard_);
    col->addStretch(1);
    // Filled once the widgets exist, so refresh can update all five fields in one loop.
    fields_ = {z0, mag, phase, r, x};
    refresh();
}

void S11Page::refresh() {
    for (CalcField* f : fields_) f->refresh();
    // The info card is hidden while s11Info is empty.
    infoCard_->setVisible(!state_->s11Info.empty());
    info_->setText(text(state_->s11Info));
}

// ---- Attenuator ----

AttenuatorPage::AttenuatorPage(UtilsTabState* s, QWidget* parent) : CalcPage(parent), state_(s) {
    setObjectName("attenuatorTab");
    auto* col = pageColumn(this);
    auto* card = new CalcCard("Attenuator (Symmetric T / Pi)");
    // The same callback goes to both fields, so an edit to either one reaches
    // _attenuatorFieldEdited.
    auto edited = [s] { s->_attenuatorFieldEdited(); };
    z0_ = new CalcField(QString::fromUtf8("Z0 (\u03A9)"), &s->attZ0, {}, edited);
    db_ = new CalcField("Attenuation (dB)", &s->attDb, {}, edited);
    card->addRow({z0_, db_});
    type_ = new ChipRow({"T-pad", "Pi-pad"},
                        [s](int i) { s->_setPadType(i == 0 ? calc::PadType::tee : calc::PadType::pi); });
    card->body()->addWidget(type_);
    card->body()->addWidget(primaryButton("Calculate R1, R2", [s] { s->_calcAttenuator(); }));
    card->body()->addWidget(primaryButton("Load to Simulator", [s] { s->_sendAttenuatorToSimulator(); }));
    col->addWidget(card);
    auto* res = new CalcCard("Results");
    result_ = resultLabel();
    res->body()->addWidget(result_);
    col->addWidget(res);
    col->addStretch(1);
    refresh();
}

void AttenuatorPage::refresh() {
    z0_->refresh();
    db_->refresh();
    type_->setSelected(state_->padType == calc::PadType::tee ? 0 : 1);
    // The result text is worked out from state_->pad on every refresh.
    result_->setText(text(calc::padResultText(state_->pad)));
}

}  // namespace korvex

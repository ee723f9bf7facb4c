/*
 * Builds the microstrip calculator page over the shared state's microstrip form. Each field gets a
 * pointer to a string in that form, and each button or arrow calls a state method, so the page
 * computes nothing itself. refresh reads the form back: it updates every field and puts the
 * current unit on the length fields and the unit button. It also sets the checkbox and rerenders
 * the result text from the form.
 */
#include "utils/microstrip_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "utils/utils_tab_state.h"

namespace korvex {

namespace {

// A flat icon button that runs action when clicked; the connection's context is the button, so the
// connection ends with it.
QToolButton* arrow(QStyle::StandardPixmap icon, const QString& name, std::function<void()> action) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(b->style()->standardIcon(icon));
    b->setAutoRaise(true);
    // The callback is moved into the lambda, which then holds it for the button's life.
    QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

// Two small stacked arrow buttons between a pair of fields.
QWidget* arrowPair(QToolButton* right, QToolButton* left) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Right arrow on top, left arrow below.
    col->addWidget(right);
    col->addWidget(left);
    return w;
}

}  // namespace

MicrostripPage::MicrostripPage(UtilsTabState* s, QWidget* parent) : CalcPage(parent), state_(s) {
    setObjectName("microstripTab");
    auto* col = pageColumn(this);
    // The fields keep pointers into this form, so the state has to outlive the page.
    calc::MicrostripForm& m = s->microstrip;

    unit_ = new QToolButton;
    unit_->setObjectName("unitToggle");
    unit_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    unit_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // Only calls the state; the unit text on the button and on the length fields is set in
    // refresh.
    connect(unit_, &QToolButton::clicked, this, [s] { s->_toggleUnit(); });
    auto* sub = new CalcCard("Substrate (Inputs)", unit_);
    // Every field is recorded in fields_ so refresh can update them all.
    auto field = [&](const char* label, std::string* text, const QString& suffix = {}) {
        auto* f = new CalcField(label, text, suffix);
        fields_.push_back(f);
        return f;
    };
    // Length fields are also kept in lengthFields_; their mm suffix is replaced by the current
    // unit in refresh.
    auto lengthField = [&](const char* label, std::string* text) {
        auto* f = field(label, text, "mm");
        lengthFields_.push_back(f);
        return f;
    };
    sub->body()->addWidget(field("Freq (GHz)", &m.freq));
    sub->addRow({field("Er", &m.er), field("Mur", &m.mur)});
    sub->addRow({lengthField("H (Height)", &m.h), lengthField("T (Thickness)", &m.t)});
    sub->body()->addWidget(field("Cond (S/m)", &m.cond));
    sub->addRow({field("TanD", &m.tand), lengthField("Roughness", &m.rough)});
    sub->addRow({field("DielectricLossModel", &m.dlm), field("FreqForEpsrTanD", &m.freqForEpsrTanD, "Hz")});
    sub->addRow({field("LowFreqForTanD", &m.lowFreqForTanD, "Hz"),
                 field("HighFreqForTanD", &m.highFreqForTanD, "Hz")});
    col->addWidget(sub);

    auto* line = new CalcCard("Microstrip Line Calculator");
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->addWidget(field("Z0 (Ohm)", &m.z0), 0, 0);
    // Column 1 holds an arrow pair between the value in column 0 and the length in column 2; each
    // arrow calls its own state method.
    grid->addWidget(arrowPair(arrow(QStyle::SP_ArrowRight, "z0ToW", [s] { s->_calcZ0_to_W(); }),
                              arrow(QStyle::SP_ArrowLeft, "wToZ0", [s] { s->_calcW_to_Z0(); })),
                    0, 1);
    grid->addWidget(lengthField("Width", &m.width), 0, 2);
    grid->addWidget(field("Elec Len (deg)", &m.elecLen), 1, 0);
    grid->addWidget(arrowPair(arrow(QStyle::SP_ArrowRight, "elToL", [s] { s->_calcEL_to_L(); }),
                              arrow(QStyle::SP_ArrowLeft, "lToEl", [s] { s->_calcL_to_EL(); })),
                    1, 1);
    grid->addWidget(lengthField("Length", &m.length), 1, 2);
    // Only the field columns stretch; the arrow column stays as narrow as its buttons.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    line->body()->addLayout(grid);
    physical_ = new QCheckBox("Send as Physical (W/L)");
    physical_->setObjectName("sendAsPhysical");
    // Writes the flag straight into the form; refresh sets the box back from the form.
    connect(physical_, &QCheckBox::toggled, this, [s](bool on) { s->microstrip.sendPhysical = on; });
    line->body()->addWidget(physical_);
    auto* hint = new QLabel("Off: Ideal (Z0/EL). On: Physical TL");
    hint->setStyleSheet("color: #757575; font-size: 8pt;");
    line->body()->addWidget(hint);
    line->body()->addWidget(primaryButton("Load to Simulator", [s] { s->_sendMicrostripToSimulator(); }));
    col->addWidget(line);

    auto* res = new CalcCard("Results (Hammerstad/Jensen + Kirschning/Jansen)");
    result_ = resultLabel();
    res->body()->addWidget(result_);
    col->addWidget(res);
    col->addStretch(1);
    refresh();
}

void MicrostripPage::refresh() {
    const calc::MicrostripForm& m = state_->microstrip;
    // The unit is "mils" when m.mils is set and "mm" otherwise.
    const QString unit = m.mils ? "mils" : "mm";
    for (CalcField* f : fields_) f->refresh();
    for (CalcField* f : lengthFields_) f->setSuffix(unit);
    unit_->setText(unit);
    physical_->setChecked(m.sendPhysical);
    // The result text is worked out from the whole form on every refresh.
    result_->setText(QString::fromStdString(calc::microstripResultText(m)));
}

}  // namespace korvex

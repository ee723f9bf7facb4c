/*
 * Builds the Simulator's set-up dialogs: a library part picker, the simulation and substrate
 * set-up with a microstrip width/length calculator, the drift analysis set-up and the Z2P_E
 * impedance entry. Each dialog reads its line edits as numbers and passes them to a model or
 * tab-state check. On refusal it shows a red line through showRefusal and stays open; only an
 * Apply or Run that passes calls accept(). The set-up dialog keys its line edits by their label
 * text, so the labels used when building fields are the same strings its reads and calculator
 * later look up.
 */
#include "simulator/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rf/number_text.h"
#include "sim/circuit_values.h"
#include "sim/real_parts.h"
#include "sim/z2pe.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

// Shared by every dialog here, the tuning range dialog included: it sets the text and then makes
// sure it can be read whole.
void showRefusal(QLabel* line, const QString& text) {
    line->setText(text);
    // Wide enough that a refusal takes a few lines, not a column of words.
    line->setMinimumWidth(std::max(line->minimumWidth(), 300));
    line->show();
    // The dialog grows to hold the message whole and keeps every row in view.
    if (QWidget* dialog = line->window(); dialog && dialog->isVisible()) {
        dialog->layout()->activate();
        dialog->adjustSize();
    }
}

namespace {

// Speed of light in m/s, used to turn a length into degrees of electrical length and back.
constexpr double kC = 299792458.0;

QString plain(double x) {
    return QString::fromStdString(toShortString(x));
}

// "5.80e+7": two decimals and a signed exponent without leading zeros.
QString exponent(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2e", x);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf('e');
    // The printed text is returned unchanged when it has no 'e' or nothing after the character
    // that follows 'e'.
    if (e < 0 || e + 2 > s.size()) return s;
    QString digits = s.mid(e + 2);
    while (digits.size() > 1 && digits.startsWith('0')) digits.remove(0, 1);
    return s.left(e + 2) + digits;
}

QString fixed(double x, int digits) {
    return QString::fromStdString(toFixed(x, digits));
}

std::optional<double> number(const QLineEdit* f) {
    // Whitespace around the text is trimmed first, so a field holding " 3.5 " reads as 3.5.
    return parseDouble(f->text().trimmed().toStdString());
}

// Cancel as a flat text button and the action as a raised one, in that order.
QPushButton* addDialogActions(QDialog* d, QBoxLayout* col, const QString& action, const QString& objectName) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cancelButton");
    cancel->setFlat(true);
    auto* ok = new QPushButton(action);
    ok->setObjectName(objectName);
    ok->setDefault(true);
    // Only Cancel is wired here. The caller connects the returned button, which is the default
    // button and so also answers Enter.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    return ok;
}

QLabel* bold(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-weight: 700;");
    return l;
}

// The red line under a dialog's fields that says why its values were refused.
QLabel* errorLine(QBoxLayout* col) {
    auto* l = new QLabel;
    l->setObjectName("valueError");
    l->setStyleSheet("color: #D32F2F;");
    l->setWordWrap(true);
    l->hide();
    col->addWidget(l);
    return l;
}

void showError(QLabel* line, const std::string& text) {
    showRefusal(line, QString::fromStdString(text));
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// ---------------------------------------------------------------- part selector

LibrarySelectorDialog::LibrarySelectorDialog(const QString& vendorLabel, bool inductors,
                                             std::vector<ComponentDef> parts, double currentValue,
                                             QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
    // The list, not a button, makes the choice: clicking a row stores that part and accepts.
    setObjectName("librarySelectorDialog");
    const QString title = "Select " + (vendorLabel.isEmpty() ? QString() : vendorLabel + " ") +
                          (inductors ? "Inductor" : "Capacitor");
    setWindowTitle(title);
    auto* col = new QVBoxLayout(this);
    col->addWidget(bold(title));
    list_ = new QListWidget;
    list_->setObjectName("libraryList");
    list_->setFixedSize(300, 400);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Finds the part whose value is closest to currentValue. The loop compares against
    // parts_[nearest_], so nearest_ must already hold a valid index when the loop starts. The
    // strict < keeps the first of equally close parts.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (std::fabs(parts_[i].val - currentValue) <
            std::fabs(parts_[static_cast<std::size_t>(nearest_)].val - currentValue))
            nearest_ = static_cast<int>(i);
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(280, 40));
        auto* row = new QWidget;
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(8, 0, 8, 0);
        rl->addWidget(bold(QString::fromStdString(partValueText(parts_[i]))));
        auto* pn = new QLabel;
        pn->setStyleSheet("color: grey; font-size: 11px;");
        pn->setText(pn->fontMetrics().elidedText(QString::fromStdString(parts_[i].pn), Qt::ElideRight, 170));
        rl->addWidget(pn, 1, Qt::AlignRight);
        list_->setItemWidget(item, row);
    }
    // An empty list selects no row.
    if (!parts_.empty()) list_->setCurrentRow(nearest_);
    const int count = static_cast<int>(parts_.size());
    // Each row is 40 px in a 400 px list. The nearest row is placed about 180 px below the top,
    // clamped to the last full page. Example: with 30 parts and nearest 20, offset = 800 − 180 =
    // 620, under the maximum of 1200 − 400 = 800. With nearest 28 the offset would be 940, so it
    // is clamped to 800.
    int offset = std::max(0, nearest_ * 40 - 180);
    if (count * 40 - 400 > 0) offset = std::min(offset, count * 40 - 400);
    // The offset is set on the next event-loop turn, once the list has been laid out and its
    // scroll bar has a range that can hold the offset.
    QTimer::singleShot(0, list_, [this, offset] { list_->verticalScrollBar()->setValue(offset); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chosen_ = parts_.at(static_cast<std::size_t>(list_->row(item)));
        accept();
    });
    col->addWidget(list_);
    auto* cancel = new QPushButton("Cancel");
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(cancel, 0, Qt::AlignRight);
}

// ---------------------------------------------------------------- set-up

SimulationSetupDialog::SimulationSetupDialog(SimulatorModel& m, QWidget* parent)
    : QDialog(parent),
      model_(m),
      hUnit_(m.hUnit),
      tUnit_(m.tUnit),
      roughUnit_(m.roughUnit),
      wUnit_(m.calcWUnit),
      lUnit_(m.calcLUnit) {
    // The five unit strings are copied into members in the initializer list. The combo boxes edit
    // those copies, and the model receives them only through a passing applyToModel().
    setObjectName("simulationSetupDialog");
    setWindowTitle("Simulation Setup");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    pages_ = new QTabWidget;
    pages_->setFixedSize(560, 600);

    auto* sim = new QWidget;
    auto* sl = new QVBoxLayout(sim);
    sl->addWidget(addField("Start Freq (GHz)", plain(m.startFreq)));
    sl->addWidget(addField("End Freq (GHz)", plain(m.endFreq)));
    sl->addWidget(addField("Points (Max 1601)", QString::number(m.numPoints)));
    sl->addStretch(1);
    pages_->addTab(sim, "Simulation");

    auto* sub = new QWidget;
    auto* g = new QVBoxLayout(sub);
    auto pair = [](QWidget* a, QWidget* b) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a, 1);
        if (b) l->addWidget(b, 1);
        return w;
    };
    g->addWidget(addField("Freq (GHz)", plain(m.tuneFreq), "T1 or Input"));
    g->addWidget(pair(addField("Er", plain(m.er)), addField("Mur", plain(m.mur))));
    // The last argument says whether changing the unit reruns the width/length synthesis.
    // Roughness does not take part in the calculator, so its row passes false.
    g->addWidget(unitRow("H (Height)", plain(m.h), hUnit_, true));
    g->addWidget(unitRow("T (Thickness)", plain(m.t), tUnit_, true));
    g->addWidget(addField("Cond (S/m)", exponent(m.cond)));
    g->addWidget(addField("TanD", plain(m.tand)));
    g->addWidget(unitRow("Roughness", plain(m.rough), roughUnit_, false));
    g->addWidget(pair(addField("DielectricLossModel", plain(m.dlm)),
                      addField("FreqForEpsrTanD", exponent(m.freqForEpsrTanD), "Hz")));
    g->addWidget(pair(addField("LowFreqForTanD", exponent(m.lowFreqForTanD), "Hz"),
                      addField("HighFreqForTanD", exponent(m.highFreqForTanD), "Hz")));
    g->addWidget(divider());
    g->addWidget(bold("Microstrip Line Calculator"));
    // The right arrow synthesizes Width and Length from Z0 and electrical length. The left arrow
    // analyzes Width and Length back into Z0 and electrical length.
    auto arrows = [this]() {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto* right = new QToolButton;
        right->setArrowType(Qt::RightArrow);
        right->setObjectName("synthesizeArrow");
        auto* left = new QToolButton;
        left->setArrowType(Qt::LeftArrow);
        left->setObjectName("analyzeArrow");
        connect(right, &QToolButton::clicked, this, [this] { autoCalcPhysical(); });
        connect(left, &QToolButton::clicked, this, [this] { runCalcElectrical(); });
        l->addWidget(right);
        l->addWidget(left);
        return w;
    };
    auto calcRow = [&](QWidget* a, QWidget* b) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a, 1);
        l->addWidget(arrows());
        l->addWidget(b, 1);
        return w;
    };
    // The labels "Width" and "Length" are the keys that autoCalcPhysical and runCalcElectrical use
    // to find these fields.
    g->addWidget(
        calcRow(addField("Z0 (Ohm)", fixed(m.calcZ0, 2)), unitRow("Width", fixed(m.calcW, 3), wUnit_, true)));
    g->addWidget(calcRow(addField("Elec. Len (deg)", fixed(m.calcEL, 2)),
                         unitRow("Length", fixed(m.calcL, 3), lUnit_, true)));
    g->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(sub);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pages_->addTab(scroll, "Substrate && Calc");
    col->addWidget(pages_);

    // The error line sits between the tabs and the buttons, and Apply keeps the dialog open for as
    // long as applyToModel() returns a refusal.
    error_ = errorLine(col);
    QPushButton* apply = addDialogActions(this, col, "Apply", "applyButton");
    connect(apply, &QPushButton::clicked, this, [this] {
        if (const auto refusal = applyToModel()) {
            showError(error_, *refusal);
            return;
        }
        accept();
    });
    // Connected last, after every field exists, because attachSynthesis looks each watched field
    // up by its label.
    attachSynthesis(true);
}

QWidget* SimulationSetupDialog::addField(const QString& label, const QString& text, const QString& hint) {
    auto* f = new QLineEdit(text);
    f->setObjectName(label);
    f->setPlaceholderText(hint);
    f->setToolTip(label);
    f->setFixedHeight(34);
    // Every field is stored under its label, so labels must be unique. A second field with the
    // same label would replace the first in the map.
    fields_[label] = f;
    // The label above its field, as a compact form row.
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto* caption = new QLabel(label);
    caption->setStyleSheet("color: #555; font-size: 11px;");
    l->addWidget(caption);
    l->addWidget(f);
    return box;
}

// unit refers to one of the dialog's own unit members, and the lambda holds that reference, so it
// stays valid for the dialog's lifetime. A unit change is written straight to that member.
QWidget* SimulationSetupDialog::unitRow(const QString& label, const QString& text, std::string& unit,
                                        bool synthesizes) {
    QWidget* field = addField(label, text);
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(field, 1);
    auto* box = new QComboBox;
    box->setObjectName(label + " unit");
    box->addItems({"mil", "mm"});
    box->setCurrentText(QString::fromStdString(unit));
    units_[label] = box;
    l->addSpacing(4);
    l->addWidget(box, 0, Qt::AlignBottom);
    connect(box, &QComboBox::currentTextChanged, this, [this, &unit, synthesizes](const QString& u) {
        unit = u.toStdString();
        if (synthesizes) autoCalcPhysical();
    });
    return w;
}

// A field that does not parse yields fallback, so an empty or mistyped field is read as its
// default value.
double SimulationSetupDialog::read(const QString& label, double fallback) const {
    return number(fields_.at(label)).value_or(fallback);
}

std::optional<double> SimulationSetupDialog::readOptional(const QString& label) const {
    return number(fields_.at(label));
}

QString SimulationSetupDialog::errorText() const {
    return error_->text();
}

// Disconnects the earlier connections before adding new ones, so repeated calls never stack
// duplicate handlers. Calling it with false leaves the fields unwatched.
void SimulationSetupDialog::attachSynthesis(bool on) {
    for (const auto& c : synthesis_) disconnect(c);
    synthesis_.clear();
    if (!on) return;
    // Width and Length are the outputs of the synthesis, so they are not in this list. Cond and
    // TanD are read by it but do not start it.
    for (const char* label :
         {"Freq (GHz)", "Er", "Mur", "H (Height)", "T (Thickness)", "Z0 (Ohm)", "Elec. Len (deg)",
          "DielectricLossModel", "FreqForEpsrTanD", "LowFreqForTanD", "HighFreqForTanD"})
        synthesis_.push_back(
            connect(fields_.at(label), &QLineEdit::textChanged, this, [this] { autoCalcPhysical(); }));
}

void SimulationSetupDialog::autoCalcPhysical() {
    const auto f = readOptional("Freq (GHz)"), er = readOptional("Er"), h = readOptional("H (Height)"),
               t = readOptional("T (Thickness)"), z0 = readOptional("Z0 (Ohm)"),
               el = readOptional("Elec. Len (deg)");
    // If any of the six inputs fails to parse, Width and Length keep their current text.
    if (!f || !er || !h || !t || !z0 || !el) return;
    const MicrostripOptions o{read("Cond (S/m)", 5.8e7),      read("TanD", 0.0023),
                              read("DielectricLossModel", 1), read("FreqForEpsrTanD", 1e9),
                              read("LowFreqForTanD", 1000),   read("HighFreqForTanD", 1e12)};
    const double hM = SimCircuit::_convertToMeters(*h, hUnit_), tM = SimCircuit::_convertToMeters(*t, tUnit_);
    // Bisection on width from 0.1 µm to 100 × H. A wider strip has a lower Z0, so an analyzed Z0
    // above the target means the strip is too narrow and the lower bound moves up. Twenty halvings
    // shrink the interval about a millionfold: with H = 0.5 mm, hi is 0.05 m and the final
    // interval is about 48 nm.
    double lo = 1e-7, hi = 100.0 * hM, w = lo;
    for (int i = 0; i < 20; ++i) {
        w = 0.5 * (lo + hi);
        if (SimCircuit::_analyzeMicrostrip(w, hM, tM, *er, *f, o).z0 > *z0)
            lo = w;
        else
            hi = w;
    }
    const double eeff = SimCircuit::_analyzeMicrostrip(w, hM, tM, *er, *f, o).eeff;
    // length = (EL / 360) × c / (f × √eeff). Example: EL = 90°, f = 1 GHz and eeff = 2.72 (√ ≈
    // 1.649) give a wavelength of about 0.1818 m, so the length is about 45.5 mm.
    const double length = *el / 360.0 * kC / (*f * 1e9 * std::sqrt(eeff));
    // A field whose parsed number already equals v exactly is left with its text as typed. Any
    // other field gets v to three decimals.
    auto write = [](QLineEdit* field, double v) {
        const auto now = number(field);
        const QString text = fixed(v, 3);
        if (!now || *now != v) field->setText(text);
    };
    write(fields_.at("Width"), SimCircuit::_convertFromMeters(wUnit_, w));
    write(fields_.at("Length"), SimCircuit::_convertFromMeters(lUnit_, length));
}

// Unlike the synthesis, this analysis uses defaults for fields that do not parse, so it always
// writes a result.
void SimulationSetupDialog::runCalcElectrical() {
    const double f = read("Freq (GHz)", 1), er = read("Er", 3.48);
    const double hM = SimCircuit::_convertToMeters(read("H (Height)", 0.5), hUnit_);
    const double tM = SimCircuit::_convertToMeters(read("T (Thickness)", 0.0254), tUnit_);
    const double wM = SimCircuit::_convertToMeters(read("Width", 1), wUnit_);
    const double lM = SimCircuit::_convertToMeters(read("Length", 10), lUnit_);
    const MicrostripOptions o{read("Cond (S/m)", 5.8e7),      read("TanD", 0.0023),
                              read("DielectricLossModel", 1), read("FreqForEpsrTanD", 1e9),
                              read("LowFreqForTanD", 1000),   read("HighFreqForTanD", 1e12)};
    const MicrostripAnalysis a = SimCircuit::_analyzeMicrostrip(wM, hM, tM, er, f, o);
    // Z0 and Elec. Len are watched fields, so writing them while connected would rerun the
    // synthesis and overwrite the Width and Length just analyzed.
    attachSynthesis(false);
    fields_.at("Z0 (Ohm)")->setText(fixed(a.z0, 2));
    // Electrical length = (length / wavelength) × 360, with wavelength = c / (f × √eeff).
    fields_.at("Elec. Len (deg)")->setText(fixed(lM / (kC / (f * 1e9 * std::sqrt(a.eeff))) * 360.0, 2));
    attachSynthesis(true);
}

std::optional<std::string> SimulationSetupDialog::applyToModel() {
    // The fields are stored into a copy that the circuit rule judges whole; the model takes it only
    // when it passes, so a refused Apply changes nothing.
    SimulatorModel m = model_;
    m.startFreq = read("Start Freq (GHz)", 0.4);
    m.endFreq = read("End Freq (GHz)", 8);
    const auto points = parseInteger(fields_.at("Points (Max 1601)")->text().trimmed().toStdString());
    // The parsed integer is clamped to [−1, 2^20] before the narrowing cast so that a huge typed
    // number cannot overflow the int. _clampSimPoints then sets the final count. Text that does
    // not parse becomes 801.
    m.numPoints = SimCircuit::_clampSimPoints(
        points ? static_cast<int>(std::clamp<std::int64_t>(*points, -1, 1 << 20)) : 801);
    m.tuneFreq = read("Freq (GHz)", 1);
    m.er = read("Er", 3.48);
    m.mur = read("Mur", 1);
    m.h = read("H (Height)", 0.5);
    m.t = read("T (Thickness)", 0.0254);
    m.cond = read("Cond (S/m)", 5.8e7);
    m.tand = read("TanD", 0.0023);
    m.rough = read("Roughness", 0);
    m.dlm = read("DielectricLossModel", 1);
    m.freqForEpsrTanD = read("FreqForEpsrTanD", 1e9);
    m.lowFreqForTanD = read("LowFreqForTanD", 1000);
    m.highFreqForTanD = read("HighFreqForTanD", 1e12);
    m.calcZ0 = read("Z0 (Ohm)", 50);
    m.calcEL = read("Elec. Len (deg)", 90);
    m.calcW = read("Width", 1.13);
    m.calcL = read("Length", 10);
    m.hUnit = hUnit_;
    m.tUnit = tUnit_;
    m.roughUnit = roughUnit_;
    m.calcWUnit = wUnit_;
    m.calcLUnit = lUnit_;
    // The sweep and substrate values are checked before they feed the design frequencies and line
    // dimensions below.
    if (auto refusal = valueRefusal([&] {
            checkSweepRange(m.startFreq, m.endFreq, false);
            checkSubstrateValues(m, false);
        }))
        return refusal;
    sweepNote_ = orderSweepRange(m.startFreq, m.endFreq);
    // A tune frequency that is not a positive number is kept out of the lines' design frequencies.
    if (m.tuneFreq > 0.0) m._updateIdealTLineDesignFreqs(m.tuneFreq);
    // The calculator's width and length are pushed to the circuit's lines only when the input
    // chain or any output branch holds a real series line or a real open shunt stub.
    bool realLine = false;
    auto scan = [&realLine](const std::vector<CircuitBlock>& chain) {
        for (const CircuitBlock& b : chain)
            if ((b.type == BlockType::seriesLine || b.type == BlockType::shuntStubOpen) && b.isReal)
                realLine = true;
    };
    scan(m.inputBlocks);
    for (const auto& [port, chain] : m.outputBranches) scan(chain);
    if (realLine)
        m._updateRealTLineDimensions(SimCircuit::_convertToMeters(m.calcW, m.calcWUnit),
                                     SimCircuit::_convertToMeters(m.calcL, m.calcLUnit));
    // The whole circuit is checked after the line updates, so values derived from the new set-up
    // are judged too.
    if (auto refusal = valueRefusal([&] { checkCircuitValues(m); })) return refusal;
    model_ = std::move(m);
    return std::nullopt;
}

// ---------------------------------------------------------------- drift

DriftSetupDialog::DriftSetupDialog(SimulatorModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setObjectName("driftSetupDialog");
    setWindowTitle("Drift Analysis Setup");
    auto* col = new QVBoxLayout(this);
    col->addWidget(bold("Drift Analysis Setup"));
    // use points into the model, so toggling a checkbox writes the flag at once, before Run, while
    // the tolerance texts are stored only by storeValues().
    struct Row {
        const char* label;
        bool* use;
        double tol;
    };
    const Row rows[] = {{"Ideal R", &m.driftUseR, m.driftTolR},
                        {"Ideal L", &m.driftUseL, m.driftTolL},
                        {"Ideal C", &m.driftUseC, m.driftTolC},
                        {"MLine Width", &m.driftUseW, m.driftTolW},
                        {"MLine Length", &m.driftUseLen, m.driftTolLen}};
    int i = 0;
    for (const Row& r : rows) {
        // A divider separates the three ideal-part rows from the two microstrip rows.
        if (i == 3) col->addWidget(divider());
        auto* line = new QHBoxLayout;
        auto* box = new QCheckBox;
        box->setChecked(*r.use);
        auto* field = new QLineEdit(plain(r.tol));
        field->setFixedWidth(60);
        field->setEnabled(*r.use);
        bool* use = r.use;
        connect(box, &QCheckBox::toggled, this, [use, field](bool on) {
            *use = on;
            field->setEnabled(on);
        });
        line->addWidget(box);
        line->addWidget(new QLabel(r.label), 1);
        line->addWidget(field);
        line->addWidget(new QLabel("%"));
        col->addLayout(line);
        checks_.push_back(box);
        tolerances_.push_back(field);
        ++i;
    }
    col->addWidget(divider());
    auto* runsRow = new QHBoxLayout;
    runsRow->addWidget(bold("Runs (Max 100):"));
    runs_ = new QLineEdit(QString::number(m.driftRuns));
    runs_->setFixedWidth(80);
    runs_->setAlignment(Qt::AlignCenter);
    runsRow->addWidget(runs_);
    runsRow->addStretch(1);
    col->addLayout(runsRow);
    error_ = errorLine(col);
    QPushButton* run = addDialogActions(this, col, "Run Analysis", "runAnalysisButton");
    connect(run, &QPushButton::clicked, this, [this] {
        if (storeValues()) accept();
    });
}

QString DriftSetupDialog::errorText() const {
    return error_->text();
}

bool DriftSetupDialog::storeValues() {
    auto t = [this](int i) { return tolerances_[static_cast<std::size_t>(i)]->text().toStdString(); };
    // The five tolerance texts go in row order (R, L, C, width, length) together with the runs
    // text, all unparsed. The model's method both judges and stores them and returns the refusal
    // text when it refuses.
    const auto refusal =
        model_._applyDriftDialogValues(t(0), t(1), t(2), t(3), t(4), runs_->text().toStdString());
    if (refusal) showError(error_, *refusal);
    return !refusal;
}

// ---------------------------------------------------------------- Z2P_E

Z2peDialog::Z2peDialog(ToolsTabState* state, const CircuitBlock* editing, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName("z2peDialog");
    setWindowTitle("Z2P_E Config");
    // Defaults are the tune frequency in MHz (GHz × 1000) and 50 + j0 Ω for both Z11 and Z22. When
    // editing a block that has an S2P file, readZ2peHeader receives these defaults as well as the
    // file header.
    Z2peTexts texts{toIntString(state->model().tuneFreq * 1000), "50", "0", "50", "0"};
    if (editing) {
        editingId_ = editing->id;
        if (editing->s2pFile) texts = readZ2peHeader(editing->s2pFile->s2pHeader, texts);
    }
    for (int i = 0; i < 5; ++i) {
        auto* f = new QLineEdit(QString::fromStdString(texts[static_cast<std::size_t>(i)]));
        f->setFixedWidth(i == 0 ? 100 : 60);
        fields_.push_back(f);
    }
    auto* col = new QVBoxLayout(this);
    col->addWidget(bold("Z2P_E Config"));
    auto* freqRow = new QHBoxLayout;
    freqRow->addWidget(bold("Freq"));
    freqRow->addWidget(fields_[0]);
    freqRow->addWidget(new QLabel("MHz"));
    freqRow->addStretch(1);
    col->addLayout(freqRow);
    auto rjRow = [&](const QString& label, QLineEdit* r, QLineEdit* x) {
        auto* row = new QHBoxLayout;
        row->addWidget(bold(label));
        row->addWidget(new QLabel("R"));
        row->addWidget(r);
        row->addWidget(new QLabel("J"));
        row->addWidget(x);
        row->addWidget(new QLabel(QString::fromUtf8("\u03A9")));
        row->addStretch(1);
        col->addLayout(row);
        // The R ± jX filter on both fields of the impedance.
        for (QLineEdit* edited : {r, x}) {
            const bool isR = edited == r;
            // textEdited fires only on user edits, not on setText, so the writes below do not call
            // the handler again. When splitRjText accepts the typed text, the edited field gets
            // its own part at once and both fields are written on the next event-loop turn.
            connect(edited, &QLineEdit::textEdited, this, [this, r, x, edited, isR](const QString& text) {
                const auto split = splitRjText(text.toStdString());
                if (!split) return;
                edited->setText(QString::fromStdString(isR ? split->r : split->x));
                QTimer::singleShot(0, this, [r, x, split] {
                    r->setText(QString::fromStdString(split->r));
                    x->setText(QString::fromStdString(split->x));
                });
            });
        }
    };
    rjRow("Z11", fields_[1], fields_[2]);
    rjRow("Z22", fields_[3], fields_[4]);
    // The frequency field also accepts a whole row: when splitZ2peRow splits the text into five
    // parts, they fill all five fields in order.
    connect(fields_[0], &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto row = splitZ2peRow(text.toStdString());
        if (!row) return;
        fields_[0]->setText(QString::fromStdString((*row)[0]));
        QTimer::singleShot(0, this, [this, row] {
            for (int i = 0; i < 5; ++i)
                fields_[static_cast<std::size_t>(i)]->setText(
                    QString::fromStdString((*row)[static_cast<std::size_t>(i)]));
        });
    });
    auto* note = new QLabel(
        "Generates 2-Port S-Parameters from Z-Source/Load.\n(Assumes Z12 = Z21 = 0 for isolation)");
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet("color: grey; font-size: 11px;");
    col->addWidget(note);
    QPushButton* apply = addDialogActions(this, col, "Apply", "applyButton");
    connect(apply, &QPushButton::clicked, this, [this] {
        if (this->apply()) accept();
    });
}

// All five fields must parse. Otherwise the tab state shows a refusal and the dialog stays open.
// The frequency is passed in MHz as typed, and the success of applyZ2pe decides whether the dialog
// accepts.
bool Z2peDialog::apply() {
    std::optional<double> v[5];
    for (int i = 0; i < 5; ++i) v[i] = number(fields_[static_cast<std::size_t>(i)]);
    for (const auto& x : v)
        if (!x) {
            state_->showOutcome(StepOutcome::refused, "Invalid input numbers.");
            return false;
        }
    return state_->applyZ2pe(*v[0], Complex(*v[1], *v[2]), Complex(*v[3], *v[4]), editingId_);
}

}  // namespace korvex

/*
 * Edits a MatchSetupWorking copy of the match settings across four tabs and writes the model only
 * through applyAll. applyAll refuses, keeping the dialog open, while invalidTarget reports a
 * problem, and shows that problem in red. Each choice changes w_ and then rebuilds every page from
 * w_. For radio buttons and cards, the rebuild is deferred through a zero-delay timer, because it
 * deletes the widget whose signal is still running. Text fields write straight into w_'s strings
 * without a rebuild, so typing keeps focus. The outer tab and the inner tab indices survive each
 * rebuild.
 */
#include "simulator/match/match_setup_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "simulator/match/match_diagrams.h"

namespace korvex {

namespace {

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-weight: 700;");
    return l;
}

// A clickable card; the click runs after the event returns because it rebuilds the pages.
class Card : public QFrame {
  public:
    std::function<void()> onClick;
    using QFrame::QFrame;

  protected:
    // The base handler runs first; then the click is queued on the window so it runs after this
    // event has returned. A queued call is dropped if the window is destroyed first. Any mouse
    // release delivered to the card counts as a click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        if (onClick) QTimer::singleShot(0, window(), onClick);
    }
};

// A value outside the listed cases gets an empty label.
QString topoLabel(MatchTopology t) {
    switch (t) {
        case MatchTopology::l_sh_dut:
            return "L-Type (Shunt @ DUT)";
        case MatchTopology::l_sh_port:
            return "L-Type (Shunt @ Port)";
        case MatchTopology::pi_type:
            return "Pi-Type";
        case MatchTopology::t_type:
            return "T-Type";
        case MatchTopology::double_stub:
            return "Double Stub";
    }
    return {};
}

QString cfgLabel(CircuitConfig c) {
    switch (c) {
        case CircuitConfig::seriesL:
            return "Series 'L'";
        case CircuitConfig::seriesC:
            return "Series 'C'";
        case CircuitConfig::transmissionLine:
            return "Microstrip Line";
    }
    return {};
}

// The compact number field: label, optional hint, grey and read-only when disabled.
QWidget* compactField(std::string& text, const QString& label, bool enabled, const QString& hint,
                      const QString& objectName) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto* lab = new QLabel(label);
    lab->setStyleSheet(enabled ? "font-size: 10px;" : "font-size: 10px; color: #9E9E9E;");
    auto* e = new QLineEdit(QString::fromStdString(text));
    e->setObjectName(objectName);
    e->setPlaceholderText(hint);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    e->setReadOnly(!enabled);
    e->setEnabled(enabled);
    e->setFixedWidth(70);
    if (!enabled) e->setStyleSheet("background: #EEEEEE; color: #9E9E9E;");
    QObject::connect(e, &QLineEdit::textEdited, e, [&text](const QString& t) { text = t.toStdString(); });
    l->addWidget(lab);
    l->addWidget(e);
    return box;
}

}  // namespace

// The model is held by reference and must outlive the dialog. Cancel rejects without touching it.
// Apply All is wired through clicked to applyAll rather than through accepted, so a refused apply
// leaves the dialog open.
MatchSetupDialog::MatchSetupDialog(SimulatorModel& model, MatchSetupWorking working, QWidget* parent)
    : QDialog(parent), model_(model), w_(std::move(working)) {
    setObjectName("matchSetupDialog");
    setModal(true);
    resize(560, 560);
    auto* l = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    tabs_->setObjectName("matchSetupTabs");
    l->addWidget(tabs_, 1);
    error_ = new QLabel;
    error_->setObjectName("setupError");
    error_->setStyleSheet("color: #D32F2F;");
    error_->hide();
    l->addWidget(error_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* apply = buttons->addButton("Apply All", QDialogButtonBox::AcceptRole);
    apply->setObjectName("applyAllButton");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { applyAll(); });
    l->addWidget(buttons);
    rebuild();
}

QString MatchSetupDialog::errorText() const {
    return error_->text();
}

// On success the working copy is written into the model before the dialog closes; on failure the
// model is untouched and the error label is shown.
bool MatchSetupDialog::applyAll() {
    if (const auto problem = w_.invalidTarget()) {
        error_->setText(QString::fromStdString(*problem));
        error_->show();
        return false;
    }
    w_.apply(model_);
    accept();
    return true;
}

// Signals stay blocked while tabs are removed and re-added, so the passing index changes are not
// reported. Pages go through deleteLater because one of them may hold the widget whose click
// caused this rebuild. A current index of -1 on the first build becomes 0. UniqueConnection keeps
// a field from being wired to recheckShownError twice.
void MatchSetupDialog::rebuild() {
    const int current = tabs_->currentIndex();
    tabs_->blockSignals(true);
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        page->deleteLater();
    }
    tabs_->addTab(portTargetPage(), "Port / Target");
    tabs_->addTab(tuneModePage(), "Tune Mode");
    tabs_->addTab(circuitCfgPage(), "Circuit Cfg.");
    tabs_->addTab(topologyPage(), "Topology");
    tabs_->setCurrentIndex(std::max(current, 0));
    tabs_->blockSignals(false);
    for (auto* edit : tabs_->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &MatchSetupDialog::recheckShownError,
                Qt::UniqueConnection);
}

// The recheck runs only while an error is already shown, so typing never raises a message before
// Apply has. The message updates while the target stays invalid and disappears once it is valid.
void MatchSetupDialog::recheckShownError() {
    if (error_->isHidden()) return;
    if (const auto problem = w_.invalidTarget()) {
        error_->setText(QString::fromStdString(*problem));
        return;
    }
    error_->clear();
    error_->hide();
}

// The object name is "card_" plus the label with each non-letter, non-digit turned into an
// underscore: "Series 'L'" becomes "card_Series__L_". Scoping the style sheet to that name keeps
// the border off the card's children. The radio ignores the mouse so that clicks fall through to
// the card.
QWidget* MatchSetupDialog::card(const QString& label, bool selected, QWidget* diagram,
                                std::function<void()> onClick) {
    auto* c = new Card;
    QString name = "card_" + label;
    for (QChar& ch : name)
        if (!ch.isLetterOrNumber()) ch = '_';
    c->setObjectName(name);
    c->setCursor(Qt::PointingHandCursor);
    c->setFrameShape(QFrame::StyledPanel);
    c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    c->setProperty("selectedCard", selected);
    c->setStyleSheet(QString("QFrame#%1 { border-radius: 6px; %2 }")
                         .arg(name, selected ? "background: #E3F2FD; border: 2px solid #1976D2;"
                                             : "border: 1px solid #E0E0E0;"));
    auto* l = new QVBoxLayout(c);
    auto* top = new QHBoxLayout;
    auto* radio = new QRadioButton(label);
    radio->setChecked(selected);
    radio->setAttribute(Qt::WA_TransparentForMouseEvents);
    radio->setStyleSheet(selected ? "color: #1976D2; font-weight: 700;" : "");
    top->addWidget(radio);
    l->addLayout(top);
    l->addWidget(diagram, 0, Qt::AlignHCenter);
    c->onClick = std::move(onClick);
    return c;
}

// The target mode decides which fields are editable: the real and imaginary impedance fields in
// impedance mode, the return-loss fields otherwise. Choosing a port or an output goes through the
// working copy's chooseInputPort and toggleOutput before the deferred rebuild. The input port's
// own output box is disabled, and value rows appear only under ticked ports.
QWidget* MatchSetupDialog::portTargetPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(heading("Target Mode"));
    auto* modes = new QHBoxLayout;
    const bool imp = w_.targetMode == TargetMode::targetImpedance;
    auto* rImp = new QRadioButton("Target Impedance\nMatch to specific Z");
    auto* rRL = new QRadioButton(QString::fromUtf8("Target Return Loss\nRL \u2264 target value"));
    rImp->setObjectName("targetImpedanceRadio");
    rRL->setObjectName("targetReturnLossRadio");
    rImp->setChecked(imp);
    rRL->setChecked(!imp);
    connect(rImp, &QRadioButton::clicked, this, [this] {
        w_.targetMode = TargetMode::targetImpedance;
        QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
    });
    connect(rRL, &QRadioButton::clicked, this, [this] {
        w_.targetMode = TargetMode::targetReturnLoss;
        QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
    });
    modes->addWidget(rImp);
    modes->addWidget(rRL);
    l->addLayout(modes);
    l->addWidget(heading("Input Target Z (Source)"));
    auto* in = new QHBoxLayout;
    in->addWidget(compactField(w_.inRealText, "In Real", imp, {}, "inReal"));
    in->addWidget(compactField(w_.inImagText, "In Imag", imp, {}, "inImag"));
    in->addWidget(compactField(w_.inRLText, "R.L Target", !imp, "-20", "inRL"));
    in->addStretch();
    l->addLayout(in);

    auto* cols = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(heading("Input Port"));
    for (int i = 0; i < w_.portCount; ++i) {
        auto* r = new QRadioButton(QString("Port %1").arg(i + 1));
        r->setObjectName(QString("inputPort%1").arg(i + 1));
        r->setChecked(i == w_.inputPort);
        connect(r, &QRadioButton::clicked, this, [this, i] {
            w_.chooseInputPort(i);
            QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
        });
        left->addWidget(r);
    }
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(heading("Output Ports & Targets"));
    for (int i = 0; i < w_.portCount; ++i) {
        QString title = QString("Port %1").arg(i + 1);
        // markerOutPorts pairs a marker index with a one-based port. For example, marker 0 on port
        // 2 titles "Port 2 (T1)", and only the first such marker is named.
        for (const auto& [k, c] : w_.markerOutPorts)
            if (c == i + 1) {
                title += QString(" (T%1)").arg(k + 1);
                break;
            }
        auto* cb = new QCheckBox(title);
        cb->setObjectName(QString("outputPort%1").arg(i + 1));
        const bool on = std::find(w_.ticked.begin(), w_.ticked.end(), i) != w_.ticked.end();
        cb->setChecked(on);
        cb->setEnabled(i != w_.inputPort);
        connect(cb, &QCheckBox::clicked, this, [this, i](bool v) {
            w_.toggleOutput(i, v);
            QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
        });
        right->addWidget(cb);
        if (on) {
            auto* row = new QHBoxLayout;
            row->addWidget(compactField(w_.reTexts[i], "Re", imp, {}, QString("re%1").arg(i + 1)));
            row->addWidget(compactField(w_.imTexts[i], "Im", imp, {}, QString("im%1").arg(i + 1)));
            row->addWidget(compactField(w_.rlTexts[i], "R.L", !imp, "-20", QString("rl%1").arg(i + 1)));
            row->addStretch();
            right->addLayout(row);
        }
    }
    right->addStretch();
    cols->addLayout(left, 3);
    cols->addLayout(right, 7);
    l->addLayout(cols, 1);
    return page;
}

// Single-point maps to TuneMode::targetZ and band to minimizeLoss. Any mode other than targetZ
// lists a read-only bandwidth for each ticked port, rounded to whole MHz.
QWidget* MatchSetupDialog::tuneModePage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* single = new QRadioButton("Single-point (f0)\nOptimize at the tune frequency only.");
    auto* band = new QRadioButton("Band (average)\nOptimize across user-defined BW.");
    single->setObjectName("tuneSingleRadio");
    band->setObjectName("tuneBandRadio");
    auto* group = new QButtonGroup(page);
    // A non-exclusive group lets both radios show unchecked, which exclusive radios could not.
    group->setExclusive(false);  // minimizeTraj shows neither
    group->addButton(single);
    group->addButton(band);
    single->setChecked(w_.tuneMode == TuneMode::targetZ);
    band->setChecked(w_.tuneMode == TuneMode::minimizeLoss);
    connect(single, &QRadioButton::clicked, this, [this] {
        w_.tuneMode = TuneMode::targetZ;
        QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
    });
    connect(band, &QRadioButton::clicked, this, [this] {
        w_.tuneMode = TuneMode::minimizeLoss;
        QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
    });
    l->addWidget(single);
    l->addWidget(band);
    if (w_.tuneMode != TuneMode::targetZ) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        l->addWidget(line);
        for (int p : w_.ticked) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QString("Port %1").arg(p + 1)));
            auto* box =
                new QLineEdit(QString::number(std::lround(w_.shownBandwidthMHz(p, model_.targetBWs))));
            box->setReadOnly(true);
            box->setObjectName(QString("bw%1").arg(p + 1));
            box->setFixedWidth(80);
            row->addWidget(box);
            row->addStretch();
            l->addLayout(row);
        }
    }
    l->addStretch();
    return page;
}

// Adds a Manual and an Automatic radio bound by reference to a flag inside w_. When the flag is
// automatic, it adds a centred panel with the given text and returns true, telling the caller to
// stop without offering manual choices.
bool MatchSetupDialog::manualOrAutomatic(QVBoxLayout* l, const QString& prefix, bool& flag,
                                         const QString& autoText) {
    auto* modes = new QHBoxLayout;
    for (bool automatic : {false, true}) {
        auto* r = new QRadioButton(automatic ? "Automatic" : "Manual");
        r->setObjectName(prefix + (automatic ? "Automatic" : "Manual"));
        r->setChecked(flag == automatic);
        connect(r, &QRadioButton::clicked, this, [this, &flag, automatic] {
            flag = automatic;
            QTimer::singleShot(0, this, &MatchSetupDialog::rebuild);
        });
        modes->addWidget(r);
    }
    modes->addStretch();
    l->addLayout(modes);
    if (!flag) return false;
    auto* panel = new QLabel(QString::fromUtf8("\u2699  ") + autoText);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumHeight(60);
    panel->setAlignment(Qt::AlignCenter);
    l->addWidget(panel);
    l->addStretch();
    return true;
}

// In manual mode, two inner tabs offer cards for the input and output families. A card writes its
// family through a reference into w_ and rebuilds; its Card has already deferred the click. The
// inner tab index is kept in innerCfgTab_ across rebuilds.
QWidget* MatchSetupDialog::circuitCfgPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    if (manualOrAutomatic(
            l, "cfg", w_.autoCfg,
            QString("Automatic Selection Mode (%1)").arg(QString::fromStdString(w_.componentType))))
        return page;
    auto* inner = new QTabWidget;
    for (int side = 0; side < 2; ++side) {
        auto* p = new QWidget;
        auto* g = new QHBoxLayout(p);
        g->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        CircuitConfig& family = side == 0 ? w_.inputCfg : w_.outputCfg;
        // Only the families of the chosen element kind are offered.
        for (CircuitConfig c : w_.offeredFamilies())
            g->addWidget(
                card(cfgLabel(c), c == family, new CircuitConfigDiagram(c, c == family), [this, &family, c] {
                    family = c;
                    rebuild();
                }));
        g->addStretch();
        inner->addTab(p, side == 0 ? "Input circuit Cfg." : "Output circuit Cfg.");
    }
    inner->setCurrentIndex(innerCfgTab_);
    connect(inner, &QTabWidget::currentChanged, this, [this](int i) { innerCfgTab_ = i; });
    l->addWidget(inner, 1);
    return page;
}

// The input tab lays out the topologies offered for the input family two per row (index i goes to
// row i / 2, column i % 2, so five cards take rows 0, 0, 1, 1, 2). The output tab repeats a grid
// for each ticked port, using the output family, inside a scroll area.
QWidget* MatchSetupDialog::topologyPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    if (manualOrAutomatic(l, "topo", w_.autoTopo, "Automatic Selection Mode")) return page;
    auto* inner = new QTabWidget;
    {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        g->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        int i = 0;
        for (MatchTopology t : MatchSetupWorking::offeredTopologies(w_.inputCfg)) {
            g->addWidget(card(topoLabel(t), t == w_.inputTopo,
                              new TopologyDiagram(t, t == w_.inputTopo, w_.inputCfg, false),
                              [this, t] {
                                  w_.inputTopo = t;
                                  rebuild();
                              }),
                         i / 2, i % 2);
            ++i;
        }
        inner->addTab(p, "Input Topology");
    }
    {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        if (w_.ticked.empty()) {
            auto* none = new QLabel("No Output Ports Selected");
            none->setStyleSheet("color: #9E9E9E;");
            v->addWidget(none);
        }
        for (std::size_t k = 0; k < w_.ticked.size(); ++k) {
            const int port = w_.ticked[k];
            if (k > 0) {
                auto* line = new QFrame;
                line->setFrameShape(QFrame::HLine);
                v->addWidget(line);
            }
            v->addWidget(heading(QString("Port %1").arg(port + 1)));
            const auto it = w_.outputTopos.find(port);
            // find rather than operator[] keeps a rebuild from adding entries. A port without one
            // shows l_sh_dut as selected until a card writes its own entry.
            const MatchTopology cur = it != w_.outputTopos.end() ? it->second : MatchTopology::l_sh_dut;
            auto* g = new QGridLayout;
            int i = 0;
            for (MatchTopology t : MatchSetupWorking::offeredTopologies(w_.outputCfg)) {
                g->addWidget(
                    card(topoLabel(t), t == cur, new TopologyDiagram(t, t == cur, w_.outputCfg, true),
                         [this, port, t] {
                             w_.outputTopos[port] = t;
                             rebuild();
                         }),
                    i / 2, i % 2);
                ++i;
            }
            v->addLayout(g);
        }
        v->addStretch();
        scroll->setWidget(p);
        inner->addTab(scroll, "Output Topology");
    }
    inner->setCurrentIndex(innerTopoTab_);
    connect(inner, &QTabWidget::currentChanged, this, [this](int i) { innerTopoTab_ = i; });
    l->addWidget(inner, 1);
    return page;
}

}  // namespace korvex

/*
 * Builds and runs a modal dialog that edits the summary table's settings in ConverterTabState:
 * return-loss and insertion-loss thresholds with Filter and Amp presets, a minimum bandwidth and
 * default sort, two band lists, and a channel bandwidth with L/M/H channel choices. The widgets
 * start from the state's current values, and nothing is written back until Apply passes its
 * checks. Apply then sets every field in one update call and closes the dialog; Cancel or closing
 * the window leaves the state as it was.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "bands/band_tables.h"
#include "converter/converter_panels.h"
#include "converter/converter_tab.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString shortText(double v) {
    return QString::fromStdString(toShortString(v));
}

// Text that does not parse, or parses to an infinite or NaN number, gives no value, and Apply then
// refuses it. Surrounding spaces are ignored.
std::optional<double> number(const QString& text) {
    const auto v = parseDouble(text.trimmed().toStdString());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// The bandwidths offered: those of the first band of the mode that the saved list names, else the
// general list.
std::vector<double> bandwidthChoices(const ConverterTabState* s) {
    BandList bands;
    // NR searches the NR bands together with LTE, and any other set tech searches its own bands.
    // When no band matches, the general list below is returned.
    if (s->_summaryTech == RadioTech::nr)
        bands = getBandsForModeNrWithLte();
    else if (s->_summaryTech)
        bands = getBandsForMode(s->_summaryTech);
    // A GSM tech looks for its names in the GSM list and every other tech in the first list. The
    // first band in table order whose name is listed decides.
    const QString& saved = s->_summaryTech == RadioTech::gsm ? s->_summaryGsmBandsText : s->_summaryBandsText;
    const auto names = _parseBandNamesSet(saved.toStdString());
    for (const BandDef* b : bands)
        if (std::find(names.begin(), names.end(), b->name) != names.end())
            return getBandwidthOptionsForBandDef(*b);
    return {1.4, 3, 5, 10, 15, 20};
}

QString bandwidthLabel(double v) {
    // Whole numbers show without decimals, so 10.0 shows as 10; others, like 1.4, go through
    // shortText.
    return v == std::floor(v) ? QString::number(static_cast<long long>(v)) : shortText(v);
}

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-weight: bold; margin-top: 6px;");
    return l;
}

}  // namespace

// The lambdas below capture locals by reference. They stay valid because exec at the end blocks
// until the dialog has closed, and those locals live until then.
void _showSummaryTableSetupDialog(ConverterTabState* s, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("summarySetupDialog");
    dialog.setWindowTitle("Summary Table Setup");
    auto* outer = new QVBoxLayout(&dialog);
    auto* title = new QLabel("Summary Table Setup");
    title->setStyleSheet("font-weight: bold; font-size: 12pt;");
    outer->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    const auto field = [](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(name);
        e->setPlaceholderText(name);
        e->setToolTip(name);
        return e;
    };
    v->addWidget(heading("RL / IL thresholds"));
    auto* filter = new QCheckBox("Filter");
    auto* amp = new QCheckBox("Amp");
    filter->setObjectName("presetFilter");
    amp->setObjectName("presetAmp");
    // Amp shows checked only when all three values equal its preset exactly. Any other mix, even
    // an edited Amp one, shows Filter.
    const bool isAmp = s->_summaryTxIl1Db == 20 && s->_summaryTxIl2Db == 33 && s->_summaryRxIlDb == 12;
    filter->setChecked(!isAmp);
    amp->setChecked(isAmp);
    auto* presets = new QHBoxLayout;
    presets->addWidget(filter);
    presets->addWidget(amp);
    presets->addStretch(1);
    v->addLayout(presets);

    auto* rl = field("RL threshold (-dB)", shortText(s->_summaryRlDb));
    rl->setPlaceholderText(QString::fromUtf8("e.g. -3 (S11 \u2264 -3 dB)"));
    v->addWidget(new QLabel("RL threshold (-dB)"));
    v->addWidget(rl);

    auto* tx1 = field("Tx IL #1 (dB)", shortText(s->_summaryTxIl1Db));
    auto* tx2 = field("Tx IL #2 (dB)", shortText(s->_summaryTxIl2Db));
    auto* r1 = new QRadioButton("Tx IL #1");
    auto* r2 = new QRadioButton("Tx IL #2");
    r1->setObjectName("txChoice1");
    r2->setObjectName("txChoice2");
    // Neither radio is checked when both criteria were off; the group then allows none until a choice.
    auto* group = new QButtonGroup(&dialog);
    group->setExclusive(false);
    group->addButton(r1, 1);
    group->addButton(r2, 2);
    // Tx IL #1 wins when both were on. Apply keeps at most one Tx criterion on, and only the
    // chosen field can be edited.
    int txChoice = s->_summaryTxIl1On ? 1 : s->_summaryTxIl2On ? 2 : 0;
    const auto showTx = [&] {
        r1->setChecked(txChoice == 1);
        r2->setChecked(txChoice == 2);
        tx1->setEnabled(txChoice == 1);
        tx2->setEnabled(txChoice == 2);
    };
    showTx();
    QObject::connect(r1, &QRadioButton::clicked, &dialog, [&] {
        txChoice = 1;
        showTx();
    });
    QObject::connect(r2, &QRadioButton::clicked, &dialog, [&] {
        txChoice = 2;
        showTx();
    });
    auto* txRow = new QGridLayout;
    txRow->addWidget(r1, 0, 0);
    txRow->addWidget(tx1, 0, 1);
    txRow->addWidget(r2, 0, 2);
    txRow->addWidget(tx2, 0, 3);
    v->addLayout(txRow);

    auto* rxOn = new QCheckBox;
    rxOn->setObjectName("rxOn");
    rxOn->setChecked(s->_summaryRxIlOn);
    auto* rx = field("Rx IL (dB)", shortText(s->_summaryRxIlDb));
    rx->setEnabled(rxOn->isChecked());
    QObject::connect(rxOn, &QCheckBox::toggled, rx, &QWidget::setEnabled);
    auto* rxRow = new QHBoxLayout;
    rxRow->addWidget(rxOn);
    rxRow->addWidget(new QLabel("Rx IL (dB)"));
    rxRow->addWidget(rx, 1);
    v->addLayout(rxRow);

    // The presets act like radio buttons: a click always leaves the clicked box checked and the
    // other unchecked. It overwrites both Tx fields and the Rx field, and leaves RL and the Tx
    // radio choice as they were.
    QObject::connect(filter, &QCheckBox::clicked, &dialog, [&](bool) {
        filter->setChecked(true);
        amp->setChecked(false);
        tx1->setText("-4");
        tx2->setText("-4");
        rx->setText("-4");
    });
    QObject::connect(amp, &QCheckBox::clicked, &dialog, [&](bool) {
        amp->setChecked(true);
        filter->setChecked(false);
        tx1->setText("20");
        tx2->setText("33");
        rx->setText("12");
    });

    v->addWidget(heading("Min bandwidth & Sort"));
    auto* minBw = field("Min BW (MHz)", shortText(s->_summaryMinBwMhz));
    auto* sort = new QComboBox;
    sort->setObjectName("Sort by");
    sort->addItem("File name", "fileName");
    sort->addItem("Band", "band");
    // Any saved sort other than band shows File name. Apply stores the item's data, fileName or
    // band.
    sort->setCurrentIndex(s->_summaryDefaultSort == "band" ? 1 : 0);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel("Min BW (MHz)"));
    sortRow->addWidget(minBw, 1);
    sortRow->addWidget(new QLabel("Sort by"));
    sortRow->addWidget(sort, 1);
    v->addLayout(sortRow);

    v->addWidget(heading("Band #1 (NR/LTE/UMTS)"));
    auto* bands1 = new QPlainTextEdit(s->_summaryBandsText);
    bands1->setObjectName("bandList1");
    bands1->setPlaceholderText("n5,n8,... U1,U2,...");
    // Four text lines plus 12 pixels for the frame; the GSM box below gets two lines.
    bands1->setFixedHeight(bands1->fontMetrics().lineSpacing() * 4 + 12);
    v->addWidget(bands1);
    v->addWidget(heading("Band #2 (GSM)"));
    auto* bands2 = new QPlainTextEdit(s->_summaryGsmBandsText);
    bands2->setObjectName("bandList2");
    bands2->setPlaceholderText("GSM850,EGSM900,...");
    bands2->setFixedHeight(bands2->fontMetrics().lineSpacing() * 2 + 12);
    v->addWidget(bands2);

    v->addWidget(heading("BW (MHz) & CH (edge offset), ex) 10 ->+/- 5MHz"));
    const auto choices = bandwidthChoices(s);
    // Holds the saved bandwidth until an item is activated. When the saved value is not among the
    // choices, the combo shows the first choice, yet Apply writes the saved value back unless the
    // user picks one.
    double bandwidth = s->_summaryChannelBwMhz;
    auto* bw = new QComboBox;
    bw->setObjectName("bandwidthList");
    int shown = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        bw->addItem(bandwidthLabel(choices[i]), choices[i]);
        if (choices[i] == s->_summaryChannelBwMhz && shown < 0) shown = static_cast<int>(i);
    }
    bw->setCurrentIndex(shown >= 0 ? shown : (choices.empty() ? -1 : 0));
    QObject::connect(bw, QOverload<int>::of(&QComboBox::activated), &dialog,
                     [&](int i) { bandwidth = bw->itemData(i).toDouble(); });
    auto* low = new QCheckBox("L ");
    auto* mid = new QCheckBox("M ");
    auto* high = new QCheckBox("H");
    low->setChecked(s->_summaryShowLow);
    mid->setChecked(s->_summaryShowMid);
    high->setChecked(s->_summaryShowHigh);
    auto* bwRow = new QHBoxLayout;
    bwRow->addWidget(bw, 1);
    bwRow->addWidget(new QLabel("CH "));
    bwRow->addWidget(low);
    bwRow->addWidget(mid);
    bwRow->addWidget(high);
    v->addLayout(bwRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("applyButton");
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    outer->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
        // Every field is parsed first. RL and Min BW must always be valid, and Min BW must be
        // above zero. A Tx field is required only when its radio is chosen, and Rx only when its
        // box is checked.
        const auto vRl = number(rl->text());
        const auto vTx1 = number(tx1->text());
        const auto vTx2 = number(tx2->text());
        const auto vRx = number(rx->text());
        const auto vMin = number(minBw->text());
        // Refused silently: the dialog stays open with the entries as typed.
        if (!vRl || (txChoice == 1 && !vTx1) || (txChoice == 2 && !vTx2) || (rxOn->isChecked() && !vRx) ||
            !vMin || !(*vMin > 0))
            return;
        s->update([&](ConverterTabState& x) {
            // The sign can be typed or left out, because the negative magnitude is stored: 3 and
            // -3 both become -3.
            x._summaryRlDb = -std::fabs(*vRl);
            x._summaryTxIl1On = txChoice == 1;
            x._summaryTxIl2On = txChoice == 2;
            // A disabled field whose text still parses is stored too, so its value is kept for
            // when it is chosen again. A field that does not parse leaves the old value.
            if (vTx1) x._summaryTxIl1Db = *vTx1;
            if (vTx2) x._summaryTxIl2Db = *vTx2;
            if (vRx) x._summaryRxIlDb = *vRx;
            x._summaryRxIlOn = rxOn->isChecked();
            x._summaryMinBwMhz = *vMin;
            x._summaryDefaultSort = sort->currentData().toString();
            // An emptied band box keeps the previous list instead of clearing it; a non-empty one
            // is stored trimmed.
            if (!bands1->toPlainText().trimmed().isEmpty())
                x._summaryBandsText = bands1->toPlainText().trimmed();
            if (!bands2->toPlainText().trimmed().isEmpty())
                x._summaryGsmBandsText = bands2->toPlainText().trimmed();
            x._summaryChannelBwMhz = bandwidth;
            x._summaryShowLow = low->isChecked();
            x._summaryShowMid = mid->isChecked();
            x._summaryShowHigh = high->isChecked();
        });
        dialog.accept();
    });
    // Only the starting size; the scroll area holds whatever does not fit.
    dialog.resize(520, 640);
    dialog.exec();
}

}  // namespace korvex

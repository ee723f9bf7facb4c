/*
 * Builds the band/frequency calculator screen and rebuilds it from scratch whenever a choice
 * changes. Each public choose or set method writes its member choice and clears the choices that
 * depend on it. It then calls rebuildInputs and rebuildResults, in that order, so the drop-down
 * lists and the result cards always match the members. The combo boxes call back into those
 * methods through activated, which Qt emits only for user picks, so setting the current index
 * while building does not loop. In downlink-channel mode, typing only restarts a single-shot 300
 * ms timer, and only the results are rebuilt when it fires. Replaced widgets are detached at once
 * and deleted later through retire.
 */
#include "utils/freq_calc_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "calc/channel_calc.h"
#include "utils/calc_widgets.h"

namespace korvex {

namespace {

// The order matches the Mode list of low/mid/high mode, so a list index maps straight to a tech
// and techIndex maps back.
const RadioTech kLmhTechs[] = {RadioTech::lte, RadioTech::nr, RadioTech::umts, RadioTech::gsm,
                               RadioTech::wifi};
// Matches the Mode list of downlink mode after its leading All item, hence the offset of one
// wherever it is used.
const RadioTech kDlTechs[] = {RadioTech::lte, RadioTech::nr, RadioTech::umts, RadioTech::gsm};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Secondary grey text, used for notes, counts and table footers.
QLabel* grey(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #757575;");
    return l;
}

// A card holding a table: rows of cells, the first row bold, columns sized by relative widths.
CalcCard* tableCard(const QString& title, const std::vector<std::vector<QString>>& rows,
                    const std::vector<int>& stretch, const QString& footer = {}) {
    auto* card = new CalcCard(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            auto* cell = new QLabel(rows[r][c]);
            if (r == 0) cell->setStyleSheet("font-weight: 700;");
            grid->addWidget(cell, r, c);
        }
    }
    // Only columns that have an entry in stretch get a factor; any further column keeps Qt's
    // default stretch.
    for (int c = 0; c < static_cast<int>(stretch.size()); ++c) grid->setColumnStretch(c, stretch[c]);
    card->body()->addLayout(grid);
    // An empty footer adds no label at all.
    if (!footer.isEmpty()) card->body()->addWidget(grey(footer));
    return card;
}

// A band whose channel numbers are not held shows its frequencies and says so in place of the numbers.
CalcCard* channelCard(const QString& kind, const BandDef& band, const LowMidHighResult& r) {
    // Frequencies are formatted by the band's tech, the same text the downlink result cards use.
    auto f = [&band](double mhz) { return qs(calc::channelFreqText(band.tech, mhz)); };
    std::vector<std::vector<QString>> rows{{"", "Low", "Mid", "High"}};
    // The Channel # row appears only when all three channels are known; if any one is missing,
    // only the frequency row is shown.
    if (r.low.channel && r.mid.channel && r.high.channel)
        rows.push_back({"Channel #", QString::number(*r.low.channel), QString::number(*r.mid.channel),
                        QString::number(*r.high.channel)});
    rows.push_back({"Freq.(MHz)", f(r.low.freqMhz), f(r.mid.freqMhz), f(r.high.freqMhz)});
    const auto notHeld = calc::channelsNotHeldText(band);
    // The label column is slightly wider (12 against 10 for each channel column); the footer stays
    // empty when the band's channel numbers are held.
    return tableCard(kind + " (3 CHs)", rows, {12, 10, 10, 10}, notHeld ? qs(*notHeld) : QString());
}

// Takes a replaced part off the screen now; it is deleted once the signal that replaced it is done.
void retire(QWidget* w) {
    w->hide();
    // Detaching removes it from its parent's children at once, so it no longer shows up in the
    // layout or in child searches while it waits for deletion.
    w->setParent(nullptr);
    // deleteLater rather than delete: the widget being replaced may be the very combo whose
    // activated signal led here.
    w->deleteLater();
}

}  // namespace

// The results widget is always inserted just above the column's trailing stretch, so the order
// inputs, results, stretch holds across rebuilds.
FreqCalcWidget::FreqCalcWidget(QWidget* parent) : QWidget(parent), _debounce(new QTimer(this)) {
    setObjectName("freqCalc");
    _debounce->setSingleShot(true);
    _debounce->setInterval(300);
    connect(_debounce, &QTimer::timeout, this, &FreqCalcWidget::rebuildResults);
    col_ = pageColumn(this);
    auto* mode =
        new ChipRow({"Low/mid/high CH", "DL CH -> Freq"}, [this](int i) { setLowMidHighMode(i == 0); });
    mode->setObjectName("modeChips");
    // Chip 0 is low/mid/high, matching the initial _lmhMode of true.
    mode->setSelected(0);
    col_->addWidget(mode);
    inputsBox_ = new QWidget;
    inputs_ = new QVBoxLayout(inputsBox_);
    inputs_->setContentsMargins(0, 0, 0, 0);
    col_->addWidget(inputsBox_);
    // The stretch must stay last: rebuildResults inserts at count() - 1 to land above it.
    col_->addStretch(1);
    rebuildInputs();
    rebuildResults();
}

// Switching modes starts over: every choice, including the typed channel, is cleared. A pending
// debounced rebuild is also cancelled so it cannot show results for the old text.
void FreqCalcWidget::setLowMidHighMode(bool lmh) {
    _lmhMode = lmh;
    _tech.reset();
    _band = nullptr;
    _bandwidthMhz.reset();
    _nrScsKhz.reset();
    _dlCh.clear();
    _debounce->stop();
    // Keeps the chips in step when the mode is set from code rather than by a chip click.
    if (auto* chips = findChild<ChipRow*>("modeChips")) chips->setSelected(lmh ? 0 : 1);
    rebuildInputs();
    rebuildResults();
}

// In downlink mode the SCS and bandwidth are left alone because neither list is shown there; in
// low/mid/high mode they belonged to the old tech and are cleared.
void FreqCalcWidget::chooseTech(std::optional<RadioTech> tech) {
    _tech = tech;
    _band = nullptr;
    if (_lmhMode) {
        _bandwidthMhz.reset();
        _nrScsKhz.reset();
    }
    rebuildInputs();
    rebuildResults();
}

// In low/mid/high mode a new band clears the bandwidth and preselects the SCS that calc::firstScs
// gives, or none when the band is null.
void FreqCalcWidget::chooseBand(const BandDef* band) {
    _band = band;
    if (_lmhMode) {
        _bandwidthMhz.reset();
        _nrScsKhz = band ? calc::firstScs(*band) : std::nullopt;
    }
    rebuildInputs();
    rebuildResults();
}

// A new SCS changes the bandwidths on offer, so the old bandwidth is cleared.
void FreqCalcWidget::chooseScs(int scsKhz) {
    _nrScsKhz = scsKhz;
    _bandwidthMhz.reset();
    rebuildInputs();
    rebuildResults();
}

void FreqCalcWidget::chooseBandwidth(double mhz) {
    _bandwidthMhz = mhz;
    rebuildInputs();
    rebuildResults();
}

// Only stores the text and restarts the timer, so each keystroke pushes the rebuild 300 ms
// further. The inputs are not rebuilt, so the line edit is not replaced and keeps its focus and
// cursor.
void FreqCalcWidget::setDlChannelText(const QString& text) {
    _dlCh = text;
    _debounce->start();
}

// Adds a labelled drop-down to the inputs column; the name is both the object name and the label.
// A current index of -1 leaves nothing chosen, so the placeholder hint shows.
QComboBox* FreqCalcWidget::combo(const QString& name, const QString& hint, const QStringList& items,
                                 int current) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setPlaceholderText(hint);
    c->addItems(items);
    c->setCurrentIndex(current);
    // Long band lists scroll after 15 rows.
    c->setMaxVisibleItems(15);
    inputs_->addWidget(labelled(name, c));
    return c;
}

void FreqCalcWidget::rebuildInputs() {
    // takeAt(0) until it returns null empties the layout. Widgets are retired because one of them
    // may be emitting the signal that led here; the layout item itself is deleted right away.
    while (QLayoutItem* item = inputs_->takeAt(0)) {
        if (QWidget* w = item->widget()) retire(w);
        delete item;
    }
    // Position of _tech in the given tech array, or -1 when _tech is unset or not in that array.
    const auto techIndex = [&](const auto& list) {
        for (int i = 0; i < static_cast<int>(std::size(list)); ++i)
            if (_tech == list[i]) return i;
        return -1;
    };
    // The returned band pointers are compared by address with _band to find the selected row.
    const BandList bands = calc::bandsForUi(_tech);
    QStringList bandItems;
    int bandIndex = -1;
    for (int i = 0; i < static_cast<int>(bands.size()); ++i) {
        bandItems << qs(calc::bandItemText(*bands[i]));
        if (bands[i] == _band) bandIndex = i;
    }
    // The lambda copies the band list so it stays valid after this call returns; an index outside
    // the list is ignored.
    auto onBand = [this, bands](int i) {
        if (i >= 0 && i < static_cast<int>(bands.size())) chooseBand(bands[i]);
    };

    if (_lmhMode) {
        auto* mode = combo("Mode", "Select Mode", {"LTE", "NR", "UMTS", "GSM", "WiFi"}, techIndex(kLmhTechs));
        connect(mode, &QComboBox::activated, this, [this](int i) { chooseTech(kLmhTechs[i]); });
        auto* band = combo("Band", "Select Band", bandItems, bandIndex);
        connect(band, &QComboBox::activated, this, onBand);
        // Without a band, the SCS and bandwidth lists are left out.
        if (!_band) return;
        // Only an NR band with per-SCS bandwidths gets an SCS list. scs keeps the keys in map
        // order, so list index i maps to scs[i].
        if (_band->tech == RadioTech::nr && _band->nrBandwidthsByScs) {
            QStringList scsItems;
            std::vector<int> scs;
            int scsIndex = -1;
            for (const auto& [k, list] : *_band->nrBandwidthsByScs) {
                // scsIndex is read before push_back, so it is the index the matching key is about
                // to get; e.g. keys 15 and 30 with _nrScsKhz 30 give index 1.
                if (_nrScsKhz == k) scsIndex = static_cast<int>(scs.size());
                scs.push_back(k);
                scsItems << QString("%1 kHz").arg(k);
            }
            auto* c = combo("SCS", "Select SCS", scsItems, scsIndex);
            connect(c, &QComboBox::activated, this, [this, scs](int i) { chooseScs(scs[i]); });
        }
        // The options depend on the band and, for an NR band, on the chosen SCS.
        const std::vector<double> bws = calc::availableBandwidths(*_band, _nrScsKhz);
        QStringList bwItems;
        int bwIndex = -1;
        for (int i = 0; i < static_cast<int>(bws.size()); ++i) {
            bwItems << qs(calc::bandwidthOptionText(bws[i]));
            // Exact double comparison: _bandwidthMhz is only ever set from an entry of such a list
            // in chooseBandwidth.
            if (_bandwidthMhz == bws[i]) bwIndex = i;
        }
        auto* bw =
            combo("Bandwidth", bws.empty() ? "No bandwidth options" : "Select Bandwidth", bwItems, bwIndex);
        // An empty list is disabled, and its hint says there are no options.
        bw->setEnabled(!bws.empty());
        connect(bw, &QComboBox::activated, this, [this, bws](int i) { chooseBandwidth(bws[i]); });
        return;
    }
    // Downlink mode: the list index is dlIndex shifted by one past All. With no tech, -1 leaves
    // the placeholder showing rather than All.
    const int dlIndex = techIndex(kDlTechs);
    auto* mode = combo("Mode (Optional)", "Select Mode", {"All", "LTE", "NR", "UMTS", "GSM"},
                       _tech ? dlIndex + 1 : -1);
    connect(mode, &QComboBox::activated, this,
            [this](int i) { chooseTech(i == 0 ? std::nullopt : std::optional(kDlTechs[i - 1])); });
    // The band list appears only once a tech is chosen.
    if (_tech) {
        auto* band = combo("Band (Optional)", "Select Band", bandItems, bandIndex);
        connect(band, &QComboBox::activated, this, onBand);
    }
    // Seeded from the stored text, because a tech or band change rebuilds this edit and would
    // otherwise empty it.
    auto* edit = new QLineEdit(_dlCh);
    edit->setObjectName("dlChannel");
    edit->setPlaceholderText("DL CH");
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited rather than textChanged, so only typing triggers it and seeding the text above
    // does not.
    connect(edit, &QLineEdit::textEdited, this, &FreqCalcWidget::setDlChannelText);
    inputs_->addWidget(labelled("DL CH", edit));
}

// Replaces the results widget with a new one built from the current choices. It stays blank when
// the choices are not yet complete.
void FreqCalcWidget::rebuildResults() {
    if (results_) {
        col_->removeWidget(results_);
        retire(results_);
    }
    results_ = new QWidget;
    results_->setObjectName("freqResults");
    auto* col = new QVBoxLayout(results_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Inserted just above the column's trailing stretch.
    col_->insertWidget(col_->count() - 1, results_);
    // The heading is added only on paths that have something to report, so an incomplete choice
    // leaves the area blank.
    auto resultsHeading = [&] {
        auto* h = new QLabel("Results");
        h->setStyleSheet("font-weight: 700; font-size: 12pt;");
        col->addWidget(h);
    };

    if (_lmhMode) {
        if (!_band) return;
        // WiFi bands get one channel table rather than low/mid/high cards; the heading shows even
        // when no table comes back.
        if (_band->tech == RadioTech::wifi) {
            const auto t = calc::wifiChannelTable(*_band);
            resultsHeading();
            if (!t) return;
            std::vector<std::vector<QString>> rows;
            // The header becomes row 0, which tableCard makes bold.
            rows.emplace_back();
            for (const auto& h : t->header) rows.back().push_back(qs(h));
            for (const auto& r : t->rows) {
                rows.emplace_back();
                for (const auto& c : r) rows.back().push_back(qs(c));
            }
            // Four column weights, plus a fifth when the table has five header columns.
            std::vector<int> stretch{8, 10, 10, 10};
            if (t->header.size() == 5) stretch.push_back(11);
            col->addWidget(tableCard(qs(t->title), rows, stretch, t->footer ? qs(*t->footer) : QString()));
            return;
        }
        // LTE and NR need a bandwidth before the cards can be worked out; other techs pass an
        // empty bandwidth.
        if ((_band->tech == RadioTech::lte || _band->tech == RadioTech::nr) && !_bandwidthMhz) return;
        const calc::LowMidHighCards cards = calc::lowMidHigh(*_band, _bandwidthMhz);
        // With neither direction there is nothing to show, not even the heading.
        if (!cards.uplink && !cards.downlink) return;
        resultsHeading();
        if (cards.uplink) col->addWidget(channelCard("Uplink", *_band, *cards.uplink));
        if (cards.downlink) col->addWidget(channelCard("Downlink", *_band, *cards.downlink));
        return;
    }

    // Text that readDlChannel does not accept gives neither results nor a message.
    const auto channel = calc::readDlChannel(_dlCh.toStdString());
    if (!channel) return;
    const auto results = calc::dlChannelResults(_tech, _band, *channel);
    resultsHeading();
    // A chosen band is the only one asked; a search asks every band and names those it cannot.
    const bool oneBand = _tech && _band;
    const auto note = oneBand ? calc::channelsNotHeldText(*_band) : calc::unsearchedBandsText();
    // When nothing matches, the "no matching band" line is left out only when a single band was
    // asked and it has a note. In that case the note alone explains the empty result.
    if (results.empty()) {
        if (!(oneBand && note))
            col->addWidget(grey(QString("No matching band found for DL CH %1").arg(*channel)));
        if (note) col->addWidget(grey(qs(*note)));
        return;
    }
    // The count line appears only for two or more matches.
    if (results.size() > 1) col->addWidget(grey(QString("Found %1 matching bands.").arg(results.size())));
    for (const DlChResult& r : results) {
        std::vector<std::vector<QString>> rows{
            {"DL CH", QString::number(r.dlChannel)},
            {"Mode", qs(calc::techLabel(r.tech))},
            {"Band", qs(r.bandName)},
            {"Frequency", qs(calc::channelFreqText(r.tech, r.dlFreqMhz)) + " MHz"},
        };
        if (r.ulChannel) rows.push_back({"UL CH", QString::number(*r.ulChannel)});
        // Each match gets an untitled card with a key/value grid, the value column twice as wide
        // as the key column.
        auto* card = new CalcCard({});
        auto* grid = new QGridLayout;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            auto* k = new QLabel(rows[i][0]);
            k->setStyleSheet("font-weight: 600;");
            grid->addWidget(k, i, 0);
            grid->addWidget(new QLabel(rows[i][1]), i, 1);
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 2);
        card->body()->addLayout(grid);
        col->addWidget(card);
    }
    if (note) col->addWidget(grey(qs(*note)));
}

}  // namespace korvex

/*
 * Builds a two-page marker dialog in which a tab bar switches a stacked widget between a
 * "Standard" page (mode, band, edge offset, UL/DL link and L/M/H channel checkboxes) and a "Table"
 * page of typed GHz fields that can grow. Combo-box signals feed `choice_` in a cascade: a mode
 * change refills the bands, and a band change refills the offsets and links and shows only the
 * channel columns the band has. `apply` reads whichever page is current, turns it into GHz and
 * hands the set to the screen state. The dialog closes only when the state places the markers.
 */
#include "chart/markers/multi_marker_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "chart/rf_graph_screen_state.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QLabel* bold(const QString& text) {
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* note(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet("color: #757575; font-size: 12pt;");
    return l;
}

QWidget* scrolled(QWidget* content) {
    auto* area = new QScrollArea;
    // A resizable scroll area makes the page fill the stack's width and scroll once its content is
    // taller than the stack's fixed 420 px.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

QIcon plusIcon() {
    // The cross is drawn on a transparent 16 x 16 pixmap, centred at (8, 8) and spanning 3 to 13
    // on both axes.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0xFF424242), 2));
    p.drawLine(8, 3, 8, 13);
    p.drawLine(3, 8, 13, 8);
    return QIcon(pm);
}

// `kModes` and `kTechs` are parallel: combo index i maps to `kTechs[i]` in `onModeChanged`, so
// their orders must stay matched (index 1, "NR", gives `RadioTech::nr`).
const char* const kModes[] = {"LTE", "NR", "UMTS", "GSM"};
const RadioTech kTechs[] = {RadioTech::lte, RadioTech::nr, RadioTech::umts, RadioTech::gsm};

}  // namespace

MultiMarkerDialog::MultiMarkerDialog(RFGraphScreenState* state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setWindowTitle("Multi. Mkr");
    setModal(true);
    setFixedWidth(420);
    auto* root = new QVBoxLayout(this);

    tabs_ = new QTabBar;
    tabs_->addTab("Standard");
    tabs_->addTab("Table");
    tabs_->setExpanding(true);
    root->addWidget(tabs_);
    stack_ = new QStackedWidget;
    stack_->setFixedHeight(420);
    root->addWidget(stack_);
    connect(tabs_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);

    // ---- "Standard"
    auto* std = new QWidget;
    auto* form = new QFormLayout(std);
    mode_ = new QComboBox;
    for (const char* m : kModes) mode_->addItem(m);
    // No mode is selected at start. The index handlers are connected only at the end of the
    // constructor, so none of these setup changes reach `choice_`.
    mode_->setCurrentIndex(-1);
    band_ = new QComboBox;
    bw_ = new QComboBox;
    // Stays disabled until `onBandChanged` finds an LTE or NR band.
    bw_->setEnabled(false);
    link_ = new QComboBox;
    form->addRow("Mode", mode_);
    form->addRow("Band", band_);
    form->addRow("Edge offset(BW/2)", bw_);
    form->addRow("UL/DL", link_);
    form->addRow(bold("CH"));
    auto* channels = new QWidget;
    auto* row = new QHBoxLayout(channels);
    row->setContentsMargins(0, 0, 0, 0);
    // Builds one heading with three checkboxes. The array references bind `ul_`/`dl_` and
    // `choice_.ul`/`choice_.dl` directly, so each box writes its own flag index.
    auto column = [&](const QString& head, QCheckBox*(&boxes)[3], bool(&flags)[3]) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(bold(head));
        const char* names[] = {"L CH", "M CH", "H CH"};
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new QCheckBox(names[i]);
            boxes[i]->setChecked(true);
            // `flags` points into the member `choice_`, so the captured reference stays valid for
            // as long as `this`, the receiver, exists.
            connect(boxes[i], &QCheckBox::toggled, this, [&flags, i](bool on) { flags[i] = on; });
            l->addWidget(boxes[i]);
        }
        return w;
    };
    ulColumn_ = column("UL", ul_, choice_.ul);
    dlColumn_ = column("DL", dl_, choice_.dl);
    // A 10-px spacer that `refreshChannelColumns` shows only when both the UL and DL columns are
    // shown.
    columnGap_ = new QWidget;
    columnGap_->setFixedWidth(10);
    row->addWidget(ulColumn_);
    row->addWidget(columnGap_);
    row->addWidget(dlColumn_);
    row->addStretch(1);
    form->addRow(channels);
    form->addRow(note("Markers will be added at the selected CH frequencies."));
    stack_->addWidget(scrolled(std));

    // ---- "Table"
    auto* table = new QWidget;
    auto* tl = new QVBoxLayout(table);
    tl->addWidget(bold("Marker Frequencies (GHz)"));
    inputsLayout_ = new QVBoxLayout;
    tl->addLayout(inputsLayout_);
    // Starts with six fields; each "Add input" click appends the next one, numbered from 7 on.
    for (int i = 0; i < 6; ++i) addInput();
    auto* add = new QPushButton(plusIcon(), "Add input");
    connect(add, &QPushButton::clicked, this, &MultiMarkerDialog::addInput);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    tl->addLayout(addRow);
    tl->addWidget(note("Markers will be added at the entered frequencies (GHz)."));
    tl->addStretch(1);
    stack_->addWidget(scrolled(table));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Routed to `apply` rather than `QDialog::accept`, so a refused set keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { apply(); });
    root->addWidget(buttons);

    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { onModeChanged(); });
    connect(band_, &QComboBox::currentIndexChanged, this, [this] { onBandChanged(); });
    connect(bw_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1 (after a clear) leaves `edgeBwMhz` alone, since `onBandChanged` has
        // already reset it. "Not apply" stores 0.0.
        if (i >= 0) choice_.edgeBwMhz = bw_->itemData(i).toDouble();
    });
    connect(link_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The link choice is kept as the item's text.
        choice_.link = i < 0 ? std::nullopt : std::optional<std::string>(link_->itemText(i).toStdString());
    });
    refreshChannelColumns();
}

void MultiMarkerDialog::addInput() {
    auto* edit = new QLineEdit;
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Numbered before the `push_back`: with six fields present, the new one is labelled "Mkr 7
    // (GHz)".
    edit->setPlaceholderText(QString("Mkr %1 (GHz)").arg(inputs_.size() + 1));
    auto* row = new QFormLayout;
    row->addRow(QString("Mkr %1 (GHz)").arg(inputs_.size() + 1), edit);
    inputsLayout_->addLayout(row);
    inputs_.push_back(edit);
}

void MultiMarkerDialog::onModeChanged() {
    const int i = mode_->currentIndex();
    // Index -1 (no mode) clears the tech; the band, link and offset below always reset, because
    // they depend on the mode.
    choice_.tech = i < 0 ? std::nullopt : std::optional<RadioTech>(kTechs[i]);
    choice_.band = nullptr;
    choice_.link.reset();
    choice_.edgeBwMhz.reset();
    // Blocking `band_` keeps `clear`/`addItem`/`setCurrentIndex` from calling `onBandChanged` once
    // per change; it is called exactly once, below, after the list is complete.
    QSignalBlocker block(band_);
    band_->clear();
    for (const BandDef* b : getBandsForMode(choice_.tech))
        band_->addItem(QString::fromStdString(bandChoiceText(*b)),
                       QVariant::fromValue(static_cast<const void*>(b)));
    band_->setCurrentIndex(-1);
    onBandChanged();
}

void MultiMarkerDialog::onBandChanged() {
    const int i = band_->currentIndex();
    choice_.band = i < 0 ? nullptr : static_cast<const BandDef*>(band_->itemData(i).value<const void*>());
    choice_.edgeBwMhz.reset();
    {
        QSignalBlocker block(bw_);
        bw_->clear();
        // An edge offset exists only for LTE and NR bands; any other band, or none, leaves `bw_`
        // empty and disabled.
        const bool lteNr =
            choice_.band && (choice_.band->tech == RadioTech::lte || choice_.band->tech == RadioTech::nr);
        if (lteNr) {
            // "Not apply" always comes first with 0.0; zero entries from `multiMarkerBwOptions`
            // are skipped so that value appears only once.
            bw_->addItem("Not apply", 0.0);
            for (double bw : multiMarkerBwOptions(choice_.band))
                if (bw != 0.0) bw_->addItem(QString::fromStdString(toShortString(bw)), bw);
        }
        bw_->setCurrentIndex(-1);
        bw_->setEnabled(lteNr);
    }
    {
        QSignalBlocker block(link_);
        link_->clear();
        const auto links = multiMarkerLinkOptions(choice_.band);
        for (const auto& l : links) link_->addItem(QString::fromStdString(l));
        // The first link is preselected and written straight into `choice_`, because the blocker
        // stops the `link_` handler from doing it.
        link_->setCurrentIndex(links.empty() ? -1 : 0);
        choice_.link = links.empty() ? std::nullopt : std::optional<std::string>(links.front());
    }
    refreshChannelColumns();
}

void MultiMarkerDialog::refreshChannelColumns() {
    // Each column shows only if the band has that direction; the gap needs both.
    const bool ul = bandHasUl(choice_.band), dl = bandHasDl(choice_.band);
    ulColumn_->setVisible(ul);
    dlColumn_->setVisible(dl);
    columnGap_->setVisible(ul && dl);
}

bool MultiMarkerDialog::apply() {
    // `state_` is a `QPointer`, so it reads null once the state object is gone.
    if (!state_) return false;
    std::vector<double> ghz;
    // Index 1 is the "Table" tab.
    if (tabs_->currentIndex() == 1) {
        std::vector<std::string> texts;
        for (auto* e : inputs_) texts.push_back(e->text().toStdString());
        ghz = parseTypedFrequencies(texts);
        // An empty result means none of the fields gave a frequency, and the user is told so.
        if (ghz.empty()) {
            state_->showOutcome(StepOutcome::refused, "Enter at least one frequency (GHz).");
            return false;
        }
    } else {
        const auto r = applyStandardChoice(choice_);
        // A non-empty message is the refusal reason for the standard choice.
        if (!r.message.empty()) {
            state_->showOutcome(StepOutcome::refused, QString::fromStdString(r.message));
            return false;
        }
        // MHz to GHz: 1850 MHz becomes 1.85 GHz.
        for (double mhz : r.mhz) ghz.push_back(mhz / 1000.0);
    }
    // A standard choice can still give no frequencies without a message; then nothing happens and
    // the dialog stays open.
    if (ghz.empty()) return false;
    // A refused set leaves the dialog open with what was typed, for the user to mend.
    if (!state_->placeMultiMarkers(ghz)) return false;
    // Closes the dialog; with `WA_DeleteOnClose`, set by `_showMultiMarkerDialog`, it is then
    // deleted.
    accept();
    return true;
}

void _showMultiMarkerDialog(RFGraphScreenState* state) {
    if (!state) return;
    // `open()` shows the dialog modally and returns at once; `WA_DeleteOnClose` frees it after it
    // closes.
    auto* dlg = new MultiMarkerDialog(state, state->dialogParent());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

}  // namespace korvex

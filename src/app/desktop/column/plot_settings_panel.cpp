/*
 * Edits the selected graph entry through a fixed table of labelled rows and mirrors every change
 * onto the chart through `chart_`. `setSelectedEntry` swaps the entry, `syncControllers` fills the
 * text fields from it once per selection, and `redraw` refreshes the header, row visibility,
 * toggles and format box from the entry. Each editor writes the entry first and then the chart if
 * the chart still exists. Signals from the chart flow the other way: port-count changes redraw the
 * S-parameter name, and marker and Smith format changes, connected one frame after construction,
 * are written back into the entry.
 */
#include "desktop/column/plot_settings_panel.h"

#include <cmath>
#include <optional>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "chart/frequency_text.h"
#include "chart/marker_model.h"
#include "chart/rf_graph_screen_state.h"
#include "desktop/column/column_widgets.h"
#include "desktop/column/graph_entry_dialogs.h"
#include "rf/number_text.h"
#include "sim/circuit_values.h"

namespace korvex {

namespace {

// Each settings row is fixed at this height, so the table's height grows only with the number of
// rows shown.
constexpr int kRowHeight = 27;
// Room for as many markers as a chart takes, each in a long form ("1920.000000000001, "); a text
// that reaches it may have been cut by the field, and is refused by name rather than placed in part.
constexpr int kMarkerTextChars = static_cast<int>(kMaxChartMarkers) * 256;

// Reads a field as a number. Blank text, text that `parseDouble` cannot read, and infinite or NaN
// results all give nullopt, so callers only ever see finite values.
std::optional<double> numberIn(const QLineEdit* field) {
    const std::string text = field->text().toStdString();
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    auto v = parseDouble(t);
    // A parse that succeeds with a non-finite value is dropped here, so "Set" never sends an
    // infinite level or frequency to the chart.
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Builds a bare line edit with an optional placeholder; its fixed height of 23 fits inside the
// 27-pixel row.
QLineEdit* field(const QString& hint = {}) {
    auto* f = new QLineEdit;
    f->setPlaceholderText(hint);
    f->setFixedHeight(23);
    return f;
}

QPushButton* setButton() {
    auto* b = panelButton("Set");
    b->setFixedSize(36, 26);
    return b;
}

}  // namespace

PlotSettingsPanel::PlotSettingsPanel(RFGraphScreenState* chart, const QString& titleSuffix, QWidget* parent)
    : QWidget(parent), chart_(chart), entryChart_(chart, this), titleSuffix_(titleSuffix) {
    // Runs dialogs modally by default. Tests swap this out so that `showChangeChartDialog` gets an
    // answer without a user.
    runDialog = [](QDialog& d) { return d.exec(); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    header_ = new SectionHeader("\u2699", "Plot Settings");
    root->addWidget(header_);
    // The header toggles the body's visibility, and the header's own arrow is kept in step with
    // it.
    connect(header_, &SectionHeader::clicked, this, [this] {
        expanded_ = !expanded_;
        header_->setExpanded(expanded_);
        body_->setVisible(expanded_);
    });

    body_ = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(6, 4, 6, 4);
    bodyLayout->setSpacing(0);
    empty_ = new QLabel("Select a graph from Graph List");
    empty_->setStyleSheet("color: #9E9E9E; font-size: 11px;");
    bodyLayout->addWidget(empty_);
    table_ = new QWidget;
    auto* tableLayout = new QVBoxLayout(table_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    bodyLayout->addWidget(table_);
    root->addWidget(body_);

    sParam_ = new QPushButton;
    sParam_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    sParam_->setToolTip("Click to change S-parameter and chart type");
    sParam_->setFixedHeight(23);
    sParam_->setStyleSheet("text-align: left; padding: 0 6px; font-weight: 700;");
    connect(sParam_, &QPushButton::clicked, this, &PlotSettingsPanel::showChangeChartDialog);
    addRow("S-Parameter", sParam_);

    title_ = field();
    auto applyTitle = [this] {
        if (!entry_) return;
        // Runs on `textEdited`, which fires only for the user's typing, so the `setText` calls in
        // `syncControllers` and `showChangeChartDialog` do not write back into the entry.
        entry_->graphTitle = title_->text().toStdString();
        if (chart_) chart_->setGraphTitle(title_->text());
    };
    connect(title_, &QLineEdit::textEdited, this, applyTitle);
    connect(title_, &QLineEdit::returnPressed, this, applyTitle);
    addRow("Graph Title", title_);

    auto* pairs = new QWidget;
    auto* pairsRow = new QHBoxLayout(pairs);
    pairsRow->setContentsMargins(0, 0, 0, 0);
    pairsRow->setSpacing(6);
    // The three pairs are indexed 0 title, 1 markers, 2 legend, which is the same order
    // `tapVisibility` and `redraw` use.
    for (int i = 0; i < 3; ++i) {
        visibility_[i] = new YesNoPair;
        pairsRow->addWidget(visibility_[i]);
        connect(visibility_[i], &YesNoPair::tapped, this, [this, i](bool v) { tapVisibility(i, v); });
    }
    pairsRow->addStretch(1);
    addRow("Title | Markers | Legend", pairs);

    markers_ = field("Ex) 1920, 1980");
    // When the field hits this cap it truncates silently; `applyMarkers` catches that case.
    markers_->setMaxLength(kMarkerTextChars);
    auto* setMarkers = setButton();
    connect(markers_, &QLineEdit::returnPressed, this, &PlotSettingsPanel::applyMarkers);
    connect(setMarkers, &QPushButton::clicked, this, &PlotSettingsPanel::applyMarkers);
    addRow("Marker (MHz)", markers_, setMarkers);

    format_ = new QComboBox;
    const std::pair<const char*, const char*> formats[] = {{"resistReact50", "Resist/React"},
                                                           {"realImage", "Real/Imag"},
                                                           {"magPhase", "Mag/Phase"},
                                                           {"logPhase", "dB/Phase"}};
    // The display label is shown in the box while the entry's internal name is kept as item data;
    // `redraw` looks the item up by that data.
    for (auto [name, label] : formats) format_->addItem(label, QString(name));
    // Integer division gives 13 visible items, which is more than the four formats, so the list
    // never scrolls.
    format_->setMaxVisibleItems(320 / 24);
    format_->setFixedHeight(23);
    // `activated` fires only for a user's pick and not for `setCurrentIndex` in `redraw`, so
    // redrawing cannot feed back into the entry.
    connect(format_, &QComboBox::activated, this, [this](int i) {
        if (!entry_) return;
        const QString name = format_->itemData(i).toString();
        entry_->smithDisplayFormat = name.toStdString();
        if (chart_) chart_->setSmithFormatByName(name);
        redraw();
    });
    addRow("Data Format", format_);

    showRange_ = new YesNoPair;
    connect(showRange_, &YesNoPair::tapped, this, &PlotSettingsPanel::tapShowFreqRange);
    auto* rangeHolder = new QWidget;
    auto* rangeRow = new QHBoxLayout(rangeHolder);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->addWidget(showRange_);
    rangeRow->addStretch(1);
    addRow("Show Freq. Range", rangeHolder);

    ref_ = field("0");
    // These defaults stay in the fields until an entry that holds its own ref level and span
    // replaces them.
    ref_->setText("0");
    span_ = field("100");
    span_->setText("100");
    start_ = field();
    stop_ = field();
    auto* setRef = setButton();
    auto* setSpan = setButton();
    auto* setStart = setButton();
    auto* setStop = setButton();
    // Ref and span are applied together, so pressing Return or Set on either row sends both
    // values.
    for (QLineEdit* f : {ref_, span_})
        connect(f, &QLineEdit::returnPressed, this, &PlotSettingsPanel::applyRefSpan);
    for (QPushButton* b : {setRef, setSpan})
        connect(b, &QPushButton::clicked, this, &PlotSettingsPanel::applyRefSpan);
    for (QLineEdit* f : {start_, stop_})
        connect(f, &QLineEdit::returnPressed, this, &PlotSettingsPanel::applyFreqRange);
    for (QPushButton* b : {setStart, setStop})
        connect(b, &QPushButton::clicked, this, &PlotSettingsPanel::applyFreqRange);
    addRow("Ref Level (dB)", ref_, setRef);
    addRow("Span (dB)", span_, setSpan);
    addRow("Start Freq. (MHz)", start_, setStart);
    addRow("Stop Freq. (MHz)", stop_, setStop);

    // The S-parameter's name follows the loaded data's port count.
    if (chart_)
        connect(chart_, &RFGraphScreenState::changed, this, [this] {
            // `namedPorts_` starts at 0. For example, the first change after data with 2 ports
            // loads redraws the panel and records 2; later changes at 2 ports return here.
            if (entryChart_.loadedPortCount() == namedPorts_) return;
            namedPorts_ = entryChart_.loadedPortCount();
            redraw();
        });
    // The chart's own marker and format changes are followed from the first frame on.
    runAfterNextFrame(this, [this] {
        if (!chart_) return;
        // Chart-side marker edits are converted back into MHz text for the field and the entry.
        connect(chart_, &RFGraphScreenState::markersNotified, this, [this] { onMarkersChanged(); });
        connect(chart_, &RFGraphScreenState::smithFormatNotified, this,
                [this](const QString& name) { onSmithFormatChanged(name); });
    });
    // With no entry yet, this shows only the empty-state label.
    redraw();
}

QWidget* PlotSettingsPanel::addRow(const QString& label, QWidget* editor, QPushButton* set) {
    auto* row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto* name = new QLabel(label);
    name->setFixedWidth(160);
    name->setStyleSheet("color: #37474F; font-size: 12px;");
    l->addWidget(name);
    // The editor takes all the width left after the 160-pixel label and the optional Set button.
    l->addWidget(editor, 1);
    if (set) l->addWidget(set);
    table_->layout()->addWidget(row);
    // Rows are remembered by their label text; `redraw` and `rowShown` match on these exact
    // strings, so a renamed label must be renamed in all three places.
    rows_.push_back({label, row});
    return row;
}

bool PlotSettingsPanel::rowShown(const QString& label) const {
    for (const auto& [name, row] : rows_)
        if (name == label) return entry_ && !row->isHidden();
    return false;
}

QString PlotSettingsPanel::headerText() const {
    QString s = "Plot Settings";
    if (!titleSuffix_.isEmpty()) s += " " + titleSuffix_;
    // With an entry, the S-parameter name is appended after an em dash, named for the loaded port
    // count.
    if (entry_) s += "  \u2014  " + QString::fromStdString(entry_->sParamName(entryChart_.loadedPortCount()));
    return s;
}

void PlotSettingsPanel::redraw() {
    header_->setTitle(headerText());
    empty_->setVisible(!entry_);
    table_->setVisible(entry_ != nullptr);
    if (!entry_) return;
    // Rows for Smith charts and rows for other charts are shown in turn. Data Format and Show
    // Freq. Range appear only for `smithChart`; Ref Level and Span appear only for the other
    // types.
    const bool smith = entry_->chartType == "smithChart";
    for (const auto& [name, row] : rows_) {
        const bool smithOnly = name == "Data Format" || name == "Show Freq. Range";
        const bool othersOnly = name == "Ref Level (dB)" || name == "Span (dB)";
        row->setVisible(smithOnly ? smith : othersOnly ? !smith : true);
    }
    sParam_->setText(QString::fromStdString(entry_->sParamName(entryChart_.loadedPortCount())));
    visibility_[0]->setValue(entry_->showTitle);
    visibility_[1]->setValue(entry_->showMarkers);
    visibility_[2]->setValue(entry_->showLegend);
    showRange_->setValue(entry_->showFreqRange);
    // An internal name that is in no item gives -1, and setting index -1 leaves the box showing no
    // choice.
    const int f = format_->findData(QString::fromStdString(entry_->smithDisplayFormat));
    format_->setCurrentIndex(f);
}

void PlotSettingsPanel::setSelectedEntry(GraphEntryPtr entry) {
    entry_ = std::move(entry);
    // Clearing `remembered_` makes `syncControllers` refill the fields even when the same entry is
    // selected again.
    remembered_ = nullptr;
    syncControllers(entry_);
    if (entry_ && !entry_->markerFreqsMhz.empty()) {
        // The entry's stored marker text goes to the chart one frame later. The lambda reads
        // whatever entry is selected when it runs, so a selection that has since been cleared
        // places nothing.
        runAfterNextFrame(this, [this] {
            if (entry_) applyMarkerText(entry_->markerFreqsMhz);
        });
    }
    redraw();
}

void PlotSettingsPanel::syncControllers(const GraphEntryPtr& e) {
    // A null entry leaves the fields holding the previous entry's text; they stay out of sight
    // because the table is hidden.
    if (!e || e == remembered_) return;
    remembered_ = e;
    title_->setText(QString::fromStdString(e->graphTitle));
    markers_->setText(QString::fromStdString(e->markerFreqsMhz));
    // The chart's frequency view is in GHz and is used only when the entry has no stored end. For
    // example, a view starting at 1.92 becomes 1920 MHz.
    const auto view = chart_ ? std::optional(chart_->freqRangeValue()) : std::nullopt;
    // The ends in MHz, written apart from each other and from the data's neighbouring points.
    const std::optional<double> startMhz = e->startFreqMhz ? e->startFreqMhz
                                           : view          ? std::optional(view->start * 1000.0)
                                                           : std::nullopt;
    const std::optional<double> stopMhz = e->stopFreqMhz ? e->stopFreqMhz
                                          : view         ? std::optional(view->end * 1000.0)
                                                         : std::nullopt;
    std::vector<double> ends;
    for (const auto& m : {startMhz, stopMhz})
        if (m) ends.push_back(*m);
    // The readout step is also converted from GHz to MHz. Without a chart the step passed is 0.
    const int digits = frequencyDecimals(ends, chart_ ? chart_->dataReadoutStepGhz() * 1000.0 : 0.0, 2);
    if (startMhz) start_->setText(QString::fromStdString(toFixed(*startMhz, digits)));
    if (stopMhz) stop_->setText(QString::fromStdString(toFixed(*stopMhz, digits)));
    // Ref and span are shown with one decimal. An entry without them keeps whatever the fields
    // showed before.
    if (e->refLevel) ref_->setText(QString::fromStdString(toFixed(*e->refLevel, 1)));
    if (e->ySpan) span_->setText(QString::fromStdString(toFixed(*e->ySpan, 1)));
}

void PlotSettingsPanel::tapVisibility(int which, bool value) {
    if (!entry_) return;
    switch (which) {
        case 0:
            entry_->showTitle = value;
            if (chart_) chart_->setShowGraphTitle(value);
            break;
        case 1:
            entry_->showMarkers = value;
            if (chart_) chart_->setShowMarkerBox(value);
            break;
        // Any index other than 0 or 1 is treated as the legend.
        default:
            entry_->showLegend = value;
            if (chart_) chart_->setShowLegend(value);
            break;
    }
    redraw();
}

void PlotSettingsPanel::tapShowFreqRange(bool value) {
    if (!entry_) return;
    entry_->showFreqRange = value;
    if (chart_) chart_->setShowFreqRangeLabel(value);
    redraw();
}

void PlotSettingsPanel::applyMarkers() {
    if (!entry_) return;
    // Text that exactly fills the cap counts as possibly truncated, because the field keeps at
    // most that many characters.
    if (markers_->text().size() >= markers_->maxLength()) {
        if (chart_)
            chart_->showOutcome(StepOutcome::refused,
                                QString("\"Marker (MHz)\" reached its %1 characters, so the text may have "
                                        "been cut: nothing was placed")
                                    .arg(markers_->maxLength()));
        return;
    }
    applyMarkerText(markers_->text().toStdString());
}

void PlotSettingsPanel::applyMarkerText(const std::string& text) {
    if (!entry_) return;
    auto refuse = [this](const std::string& why) {
        if (chart_) chart_->showOutcome(StepOutcome::refused, QString::fromStdString(why));
    };
    // A text the rule refuses in any marker changes nothing.
    std::vector<double> mhz;
    // The entry's text is replaced only after the whole text passes the check, and the refusal
    // message goes to the chart's outcome line.
    if (const auto refusal = valueRefusal([&] { mhz = checkedMarkerFreqsMhz(text, "\"Marker (MHz)\""); }))
        return refuse(*refusal);
    entry_->markerFreqsMhz = text;
    std::vector<double> ghz;
    // The chart takes GHz, so 1920 MHz becomes 1.92.
    for (double f : mhz) ghz.push_back(f / 1000.0);
    if (chart_) chart_->replaceMarkersGhz(ghz);
}

void PlotSettingsPanel::applyRefSpan() {
    const auto ref = numberIn(ref_);
    const auto span = numberIn(span_);
    // The span must be strictly positive, so 0 or a negative span leaves the entry and the chart
    // unchanged. The ref level may be any finite number.
    if (!ref || !span || !(*span > 0)) return;
    // With no entry selected the values still go to the chart, but they are stored nowhere.
    if (entry_) {
        entry_->refLevel = *ref;
        entry_->ySpan = *span;
    }
    if (chart_) chart_->setYFromRefSpan(*ref, *span);
}

void PlotSettingsPanel::applyFreqRange() {
    if (!entry_) return;
    const auto start = numberIn(start_);
    const auto stop = numberIn(stop_);
    // Equal ends are refused. For example, 1900 and 1900 do nothing, while 1900 and 1980 go to the
    // chart as 1.9 to 1.98 GHz.
    if (!start || !stop || !(*start < *stop)) return;
    entry_->startFreqMhz = *start;
    entry_->stopFreqMhz = *stop;
    if (chart_) chart_->setFreqRangeGhz(*start / 1000.0, *stop / 1000.0);
}

void PlotSettingsPanel::onMarkersChanged() {
    if (!chart_) return;
    // Marker text is rebuilt from the chart's GHz markers using the chart's readout step, and it
    // replaces the field even while no entry is selected.
    const QString text =
        QString::fromStdString(markerTextFromGhz(chart_->markers(), chart_->readoutFreqStepGhz()));
    markers_->setText(text);
    if (entry_) entry_->markerFreqsMhz = text.toStdString();
    redraw();
}

void PlotSettingsPanel::onSmithFormatChanged(const QString& name) {
    if (!chart_ || name.isEmpty() || !entry_) return;
    // A name the entry already holds returns here without a redraw.
    if (entry_->smithDisplayFormat == name.toStdString()) return;
    entry_->smithDisplayFormat = name.toStdString();
    redraw();
}

void PlotSettingsPanel::showChangeChartDialog() {
    if (!entry_) return;
    // The entry is held locally so the result goes to the entry the dialog was opened for. `self`
    // becomes null if the panel is destroyed while the dialog runs.
    const GraphEntryPtr entry = entry_;
    QPointer<PlotSettingsPanel> self(this);
    ChartTypeDialog dialog("Change Chart", QString::fromStdString(entry->chartType), entry->inputPort,
                           entry->outputPort, entryChart_.loadedPortCount(), this);
    const int result = runDialog(dialog);
    if (!self || result != QDialog::Accepted) return;
    entry->chartType = dialog.chartType().toStdString();
    entry->inputPort = dialog.inPort();
    entry->outputPort = dialog.outPort();
    // Changing the chart type or ports replaces any custom title with the new S-parameter name.
    entry->graphTitle = entry->sParamName(entryChart_.loadedPortCount());
    if (chart_) {
        setChartTypeFromName(*chart_, dialog.chartType());
        // The order passed is output port, then input port.
        chart_->showSingleParam(entry->outputPort, entry->inputPort);
        chart_->setGraphTitle(QString::fromStdString(entry->graphTitle));
        chart_->setShowGraphTitle(entry->showTitle);
    }
    title_->setText(QString::fromStdString(entry->graphTitle));
    // This clears `remembered_` so the next selection of this entry refills every field.
    remembered_ = nullptr;
    redraw();
    // This tells the graph list that this entry's row name may have changed.
    emit changed();
}

}  // namespace korvex

// The chart state's marker operations that the marker files, the multi-marker dialog and the
// examples' presets use; kept beside the marker views.
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "chart/marker_presets.h"
#include "chart/markers/marker_frequency_dialog.h"
#include "chart/rf_graph_screen_state.h"
#include "rf/end_values.h"

namespace korvex {

// Counts by the same rule markersWithinData keeps, so the marker count bound is tested against
// what would really be placed and not against the whole list.
std::size_t RFGraphScreenState::markersInDataRange(const std::vector<double>& ghz) const {
    return markersWithinData(ghz).size();
}

std::vector<double> RFGraphScreenState::markersWithinData(const std::vector<double>& ghz) const {
    std::vector<double> out;
    for (double f : ghz)
        // One within a rounding step of an end stands on that end, as the notice counts it.
        if (withinBand(dataFreqMinGhz_, dataFreqMaxGhz_, f))
            out.push_back(std::clamp(f, dataFreqMinGhz_, dataFreqMaxGhz_));
    return out;
}

// Callers treat an empty text as nothing lying beyond the data, and branch on it to tell a full
// load from a partial one.
QString RFGraphScreenState::markersBeyondDataText(const std::vector<double>& ghz) const {
    return QString::fromStdString(beyondBandText(endValueFill(dataFreqMinGhz_, dataFreqMaxGhz_, ghz),
                                                 "markers", "the data", "were not placed"));
}

// Shows nothing when no frequency lies beyond the data; otherwise shows a partial outcome for 4000
// ms.
void RFGraphScreenState::sayMarkersBeyondData(const std::vector<double>& ghz) {
    const QString text = markersBeyondDataText(ghz);
    if (!text.isEmpty()) showOutcome(StepOutcome::partial, text + ".", 4000);
}

// Returns true only after it has shown its own refusal; false lets the caller go on. An empty list
// is not refused here: it passes on to the caller's own checks.
bool RFGraphScreenState::refusesMarkersBeyondData(const std::vector<double>& ghz) {
    // Markers stand on data: without a data set there is nowhere to place them.
    if (files_.empty()) {
        showOutcome(StepOutcome::refused, "No data on the chart: open a data set to place markers on.", 3000);
        return true;
    }
    // A set of only frequencies beyond the data would place nothing unsaid.
    if (ghz.empty() || !markersWithinData(ghz).empty()) return false;
    showOutcome(StepOutcome::refused, markersBeyondDataText(ghz) + ".");
    return true;
}

// Replaces every marker with the list and restores the per-marker extras empty. Selection,
// bandwidth edit and drag are reset because their indices point into the old list. A list the
// count bound refuses changes nothing.
void RFGraphScreenState::loadMarkerList(const std::vector<double>& ghz) {
    if (refusesMarkerCount(ghz.size())) return;
    marks_.restore(ghz, {}, {});
    marks_.zoomMarkers.clear();  // keyed by index: they would tick other markers
    marks_.selectedMarker = -1;
    marks_.bwEditMarker = -1;
    marks_.markerDragFreq.reset();
    emit changed();
    publishMarkers();
    notifyMarkersChanged();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
}

// Used in tools mode. A port count below 1 is taken as 2, so insertAfterTuning gets 1 for one-port
// data and 2 otherwise. The count bound is tested only against the frequencies within the data
// range.
bool RFGraphScreenState::_insertMMarkersAsM(const std::vector<double>& ghz) {
    if (ghz.empty() || files_.empty()) return false;
    if (refusesMarkerCount(marks_.markers.size() + markersInDataRange(ghz))) return false;
    int ports = loadedFilePortCount();
    if (ports < 1) ports = 2;
    marks_.insertAfterTuning(ghz, maxTuneMarkers(), ports == 1 ? 1 : 2, dataFreqMinGhz_, dataFreqMaxGhz_);
    notifyMarkersChanged();
    emit changed();
    publishMarkers();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    return true;
}

// Checks run in order: a set lying wholly beyond the data, then the frequency rule on the kept
// ones, then the count bound. The beyond-data note is shown only after placing, so a refused set
// shows just its refusal.
bool RFGraphScreenState::placeMultiMarkers(const std::vector<double>& ghz) {
    if (refusesMarkersBeyondData(ghz)) return false;
    // Those beyond the data are passed over; of the rest, one the rule refuses refuses the set.
    const std::vector<double> within = markersWithinData(ghz);
    if (refusesMarkerFrequencies(within)) return false;
    if (config_.toolsMode) {
        if (!_insertMMarkersAsM(within)) return false;
        sayMarkersBeyondData(ghz);
        return true;
    }
    // The whole set is placed or none of it: a set cut short at the bound would pass unnoticed.
    if (refusesMarkerCount(marks_.markers.size() + within.size())) return false;
    for (double f : within) _addMarkerAtGHz(f);
    deselectMarker();
    sayMarkersBeyondData(ghz);
    return true;
}

// A preset marker counts as already placed when a marker lies within 1e-9 GHz (one hertz) of it.
// On a second run with every channel in place, missing stays empty and nothing is added. Table
// mode is still switched on, and the note about channels beyond the data is still shown.
void RFGraphScreenState::applyB71MultiMarkerAndEnableTable() {
    const auto mhz = band71PresetMhz();
    if (mhz.empty()) return;
    // Run again (the example opened a second time), the preset finds its markers in place and adds
    // no copies beside them.
    std::vector<double> missing;
    std::vector<double> channels;
    for (double f : mhz) {
        const double ghz = f / 1000.0;
        channels.push_back(ghz);
        const bool placed = std::any_of(marks_.markers.begin(), marks_.markers.end(),
                                        [ghz](double m) { return std::abs(m - ghz) < 1e-9; });
        if (!placed) missing.push_back(ghz);
    }
    // The beyond-data test looks at every channel, placed or not, so the refusal and the note
    // describe the preset as a whole.
    if (refusesMarkersBeyondData(channels)) return;
    const std::vector<double> within = markersWithinData(missing);
    if (refusesMarkerCount(marks_.markers.size() + within.size()) || refusesMarkerFrequencies(within)) return;
    for (double ghz : within) _addMarkerAtGHz(ghz);
    marks_.selectedMarker = -1;
    marks_.bwEditMarker = -1;
    marks_.markerDragFreq.reset();
    // Turning the table on turns delta mode off.
    markerTableMode_ = true;
    deltaMode_ = false;
    emit changed();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    notifyMarkersChanged();
    sayMarkersBeyondData(channels);
}

// Switches to the Smith chart in the resistReact50 format with markers and trace shown; the
// markers themselves are left as they are.
void RFGraphScreenState::applyExampleZ2PEPreset() {
    chartType_ = ChartType::smithChart;
    smithFormat_ = SmithDataFormat::resistReact50;
    showSmithMarkers_ = true;
    showSmithTrace_ = true;
    emit changed();
}

// Tapping the selected marker deselects it. onMarkerSelected fires only when a marker becomes
// selected. Any bandwidth edit is dropped either way.
void RFGraphScreenState::toggleMarkerSelection(int index) {
    if (!marks_.isValidIndex(index)) return;
    const bool wasSelected = marks_.selectedMarker == index;
    marks_.selectedMarker = wasSelected ? -1 : index;
    marks_.bwEditMarker = -1;
    emit changed();
    if (!wasSelected && config_.onMarkerSelected) config_.onMarkerSelected();
}

// Unlike toggleMarkerSelection, this never deselects, and it emits nothing when the marker is
// already selected.
void RFGraphScreenState::selectMarker(int index) {
    if (!marks_.isValidIndex(index) || marks_.selectedMarker == index) return;
    marks_.selectedMarker = index;
    emit changed();
}

// With no valid selection no dialog opens; a marker is added only when there are none. The index
// is captured when the dialog opens, so Apply always goes to that marker. The guard makes an Apply
// that comes after the state is gone do nothing.
void RFGraphScreenState::_showMarkerInputDialog() {
    if (files_.empty()) return;
    const int index = marks_.selectedMarker;
    if (!marks_.isValidIndex(index)) {
        if (marks_.markers.empty()) _addNewMarker();
        return;
    }
    auto* dialog =
        new MarkerFrequencyDialog(_getMarkerLabel(index), marks_.markers[static_cast<std::size_t>(index)],
                                  readoutFreqStepGhz(), dialogParent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RFGraphScreenState> guard(this);
    connect(dialog, &MarkerFrequencyDialog::applied, this, [guard, index](const QString& text) {
        if (guard) guard->applyMarkerFrequencyText(index, text);
    });
    dialog->open();
}

// The text is parsed against the data's ends. A text that is no frequency, or one the frequency
// rule refuses, changes nothing and returns false. Moving a tuning marker also shows a notice for
// 3000 ms.
bool RFGraphScreenState::applyMarkerFrequencyText(int index, const QString& text) {
    if (!attached_ || !marks_.isValidIndex(index)) return false;
    const auto ghz = parseMarkerFrequency(text.toStdString(), dataFreqMinGhz_, dataFreqMaxGhz_);
    if (!ghz || refusesMarkerFrequency(*ghz)) return false;
    marks_.markers[static_cast<std::size_t>(index)] = *ghz;
    emit changed();
    publishMarkers();
    notifyMarkersChanged();
    if (_isTuneMarker(index))
        showMessage("Changing " + _getMarkerLabel(index) +
                        " will update the Tuning frequency and Microstrip W/L calculation.",
                    0xFFF44336, 3000, 0xFFFFFFFF);
    return true;
}

// A negative index requests no scroll.
void RFGraphScreenState::_scrollToMarker(int index) {
    if (index < 0) return;
    emit scrollToMarkerRequested(index);
}

// Tapping the column already sorted on flips its direction; tapping another column sorts on it
// ascending.
void RFGraphScreenState::tapTableHeader(int column) {
    if (tableSortColumn_ == column) {
        tableSortAscending_ = !tableSortAscending_;
    } else {
        tableSortColumn_ = column;
        tableSortAscending_ = true;
    }
    emit changed();
}

// Column 2 cannot be resized, since its bounds are both 40 and its index is rejected. For example,
// column 1 at 380 dragged by +50 clamps to 400, and column 0 at 40 dragged by -20 clamps to 32.
void RFGraphScreenState::resizeTableColumn(int which, double dx) {
    static constexpr double lo[] = {32, 60, 40, 40}, hi[] = {160, 400, 40, 200};
    if (which < 0 || which > 3 || which == 2) return;
    tableColumnWidths_[which] = std::clamp(tableColumnWidths_[which] + dx, lo[which], hi[which]);
    emit changed();
}

}  // namespace korvex

// The chart state's marker operations that the marker files, the multi-marker dialog and the
// examples' presets use; kept beside the marker views.
#include <algorithm>

#include "chart/marker_presets.h"
#include "chart/rf_graph_screen_state.h"

namespace korvex {

void RFGraphScreenState::loadMarkerList(const std::vector<double>& ghz) {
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

void RFGraphScreenState::_insertMMarkersAsM(const std::vector<double>& ghz) {
    if (ghz.empty() || files_.empty()) return;
    int ports = loadedFilePortCount();
    if (ports < 1) ports = 2;
    marks_.insertAfterTuning(ghz, maxTuneMarkers(), ports == 1 ? 1 : 2, dataFreqMinGhz_, dataFreqMaxGhz_);
    notifyMarkersChanged();
    emit changed();
    publishMarkers();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
}

void RFGraphScreenState::placeMultiMarkers(const std::vector<double>& ghz) {
    if (config_.toolsMode) {
        _insertMMarkersAsM(ghz);
        return;
    }
    for (double f : ghz) _addMarkerAtGHz(f);
    deselectMarker();
}

void RFGraphScreenState::applyB71MultiMarkerAndEnableTable() {
    const auto mhz = band71PresetMhz();
    if (mhz.empty()) return;
    for (double f : mhz) _addMarkerAtGHz(f / 1000.0);
    marks_.selectedMarker = -1;
    marks_.bwEditMarker = -1;
    marks_.markerDragFreq.reset();
    markerTableMode_ = true;
    deltaMode_ = false;
    emit changed();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    notifyMarkersChanged();
}

void RFGraphScreenState::applyExampleZ2PEPreset() {
    chartType_ = ChartType::smithChart;
    smithFormat_ = SmithDataFormat::resistReact50;
    showSmithMarkers_ = true;
    showSmithTrace_ = true;
    emit changed();
}

void RFGraphScreenState::toggleMarkerSelection(int index) {
    if (!marks_.isValidIndex(index)) return;
    const bool wasSelected = marks_.selectedMarker == index;
    marks_.selectedMarker = wasSelected ? -1 : index;
    marks_.bwEditMarker = -1;
    emit changed();
    if (!wasSelected && config_.onMarkerSelected) config_.onMarkerSelected();
}

void RFGraphScreenState::tapTableHeader(int column) {
    if (tableSortColumn_ == column) {
        tableSortAscending_ = !tableSortAscending_;
    } else {
        tableSortColumn_ = column;
        tableSortAscending_ = true;
    }
    emit changed();
}

void RFGraphScreenState::resizeTableColumn(int which, double dx) {
    static constexpr double lo[] = {32, 60, 40, 40}, hi[] = {160, 400, 40, 200};
    if (which < 0 || which > 3 || which == 2) return;
    tableColumnWidths_[which] = std::clamp(tableColumnWidths_[which] + dx, lo[which], hi[which]);
    emit changed();
}

}  // namespace korvex

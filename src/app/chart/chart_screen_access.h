/*
 * Static forwarders through which the chart's bars and views run the state's own steps; each
 * passes its arguments on unchanged and returns what the step returns, so all behaviour lives in
 * RFGraphScreenState.
 */
#pragma once

#include <QString>
#include <cstdint>

#include "chart/rf_graph_screen_state.h"

namespace korvex {

// The state's own steps that the chart's bars and views run on its behalf (the state stays the one
// place that owns them).
struct ChartScreenAccess {
    // forceFullRange defaults to false, so callers that leave it out get the state's ordinary
    // update.
    static void updateGlobalState(RFGraphScreenState& s, bool forceFullRange = false) {
        s._updateGlobalState(forceFullRange);
    }
    static void applyYScale(RFGraphScreenState& s) { s._applyYScale(); }
    static void autoScaleYAxis(RFGraphScreenState& s) { s._autoScaleYAxis(); }
    static void publishFreqRange(RFGraphScreenState& s) { s.publishFreqRange(); }
    static void showMessage(RFGraphScreenState& s, const QString& text, std::uint32_t background, int ms) {
        s.showMessage(text, background, ms);
    }
    // Reads the state's stored dialogParent_ field directly rather than calling a method.
    static QWidget* dialogParent(RFGraphScreenState& s) { return s.dialogParent_; }
    static void chooseChartType(RFGraphScreenState& s, ChartType t) { s._chooseChartType(t); }
    static void loadFile(RFGraphScreenState& s) { s._loadFile(); }
    static void loadCsvFile(RFGraphScreenState& s) { s._loadCsvFile(); }
    static void saveAllCheckedToSnP(RFGraphScreenState& s) { s._saveAllCheckedToSnP(); }
    static void saveToSnP(RFGraphScreenState& s, const RFFilePtr& f) { s._saveToSnP(f); }
    static std::pair<std::string, std::string> buildSnPContent(const RFGraphScreenState& s, const RFFile& f) {
        return s._buildSnPContent(f);
    }
    static void addNewMarker(RFGraphScreenState& s) { s._addNewMarker(); }
    static QString markerLabel(const RFGraphScreenState& s, int index) { return s._getMarkerLabel(index); }
};

}  // namespace korvex

#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/shown_data.h"
#include "rf/rf_file.h"

namespace korvex {

// One row of marker values: a visible data set and one selected S-parameter, with the magnitude
// in dB at every marker (nothing where the marker lies outside the set's points).
struct MarkerValueRow {
    int setNumber = 0;  // position in the chart's list, from 1
    std::string setName;
    int paramIndex = 0;
    std::string label;  // "S21"
    std::vector<std::optional<double>> values;
};

// A delta row: the reference row (of the first data set) minus another row, marker by marker.
struct MarkerDeltaRow {
    int setNumber = 0;
    std::string label;
    std::vector<std::optional<double>> values;
};

// The indices j below min(ports², paramVisible.size()) whose trace is visible, ascending.
std::vector<int> selectedParamIndices(const std::vector<bool>& paramVisible, int portCount);

// "S11", "S21", "S12", "S22" for a two-port's storage order, otherwise row-major "S<i><j>" for
// `valueCount` values per point.
std::string markerParamLabel(int index, int valueCount);

// Value `k` at f GHz, linear in real and imaginary parts between the neighbouring points; nothing
// when f lies outside the points or the points hold no value k. Binary search: sets have 100k points.
std::optional<Complex> markerValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f);

// 20·log10|v|, with −100 for a magnitude of zero.
double magnitudeDbOrFloor(const Complex& v);

// Rows for every visible set and every selected index below the first set's value count, in set then
// index order, read from what the chart shows of each set (`shownOf`; empty: its own points).
// Throws Error when the first set has no points (there is no value count to go by).
std::vector<MarkerValueRow> buildMarkerValueRows(const std::vector<RFFilePtr>& files,
                                                 const std::vector<int>& selected,
                                                 const std::vector<double>& markersGhz,
                                                 const ShownDataOf& shownOf);

// Sorts by the table's column: 0 set position, 1 set name, 2 label, 3 + k value at marker k (missing
// and NaN lowest); ties fall back to parameter index (0, 1) or set position (2). Descending reverses
// key and tie-break. A column past the markers, or none, keeps the order.
void sortMarkerValueRows(std::vector<MarkerValueRow>& rows, std::optional<int> column, bool ascending);

// Delta rows against the first row of data set 1, in row order, when delta mode is on, exactly one
// index is selected and there are two rows or more; none otherwise.
std::vector<MarkerDeltaRow> markerDeltaRows(const std::vector<MarkerValueRow>& rows, bool deltaMode,
                                            std::size_t selectedCount);

}  // namespace korvex

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/shown_data.h"
#include "rf/rf_file.h"

namespace korvex {

// One row of marker values: a visible data set and one selected S-parameter it holds, with the
// magnitude in dB at every marker (nothing where the marker lies outside the set's points).
struct MarkerValueRow {
    int setNumber = 0;  // position in the chart's list, from 1
    std::string setName;
    int paramIndex = 0;  // the chip of the parameter, so that one name sorts alike in every set
    std::string label;   // "S21", the set's own name of the value read
    std::vector<std::optional<double>> values;
};

// A delta row: the reference row (of the first data set) minus another row, marker by marker.
struct MarkerDeltaRow {
    int setNumber = 0;
    std::string label;
    std::vector<std::optional<double>> values;
};

// The chips j below min(ports², paramVisible.size()) whose trace is visible, ascending.
std::vector<int> selectedParamIndices(const std::vector<bool>& paramVisible, int portCount);

// Where a marker at f GHz sits on the trace of value k that a chart of `type` draws, as a complex
// value: on the Smith chart the straight line between the reflection coefficients; on the VSWR
// chart the straight line between the plotted VSWRs; on every other chart the straight line
// between the dB values. The phase turns the short way round (as the phase chart draws it). Every
// marker read-out on a chart (box, strip, hover, Smith box) reads this one point, here or through
// traceValueAt, which works out only the part it shows, so that they agree with each other and with
// the trace. Nothing when f lies outside the points or the points hold no value k.
// Binary search: sets have 100k points.
std::optional<Complex> markerValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                     ChartType type);
// The magnitude in dB that the marker table and the marker CSV show whatever the chart: the dB
// chart's line at f (the point a marker reads on the dB chart), or on the Smith chart the dB of the
// point on its line. On the VSWR chart the magnitude is not read back from the VSWR line, which is
// flat at its cap wherever a neighbour reflects fully, so that an amplifier's gain would read 0 dB.
std::optional<double> markerDbAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                 ChartType type);

// Group delay (ns) of parameter i at f, interpolated between the delays of the neighbouring points;
// each point's delay comes from the phase step to the point before it, the first point's from the
// second. Reads only the few points around f, so a 100k-point set costs no full pass.
std::optional<double> groupDelayAtNs(std::span<const TouchstonePoint> points, std::size_t i, double f);

// The value a rectangular chart of `type` draws for value k at f GHz: the plotted value (dB, phase
// in degrees, VSWR) of markerValueAt, or the group delay in ns between the delays of the points
// around f. Nothing when f lies outside the points, the points hold no value k, or the chart type
// plots no such value (Smith, text, table).
std::optional<double> traceValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                   ChartType type);

// The row of the set at `setIndex` of the chart's list (from 0) for `chip`, read at value position
// `position` of the points the set shows, named by the set's own port count, with markerDbAt on a
// chart of `chartType` at each marker (nothing outside the set's points).
MarkerValueRow markerValueRowOf(std::size_t setIndex, const std::string& setName,
                                std::span<const TouchstonePoint> points, int chip, std::size_t position,
                                const std::vector<double>& markersGhz, ChartType chartType);

// What the marker table's sort compares of a row: by column 0 set position, 1 set name, 2 label, 3 + k
// value at marker k (missing and NaN lowest); ties fall back to parameter index (0, 1) or set
// position (2). Descending reverses key and tie-break.
struct MarkerRowKeys {
    int setNumber = 0;
    std::string_view setName;
    int paramIndex = 0;
    std::string_view label;
    double value = 0.0;  // sortableMarkerValue at the sort column's marker
};
double sortableMarkerValue(const std::optional<double>& value);
// Whether a row comes before another in the ascending order of `column` (0 or more).
bool markerRowBefore(const MarkerRowKeys& a, const MarkerRowKeys& b, int column);

// One delta row: the reference row's values less the row's, marker by marker.
MarkerDeltaRow markerDeltaRowOf(const MarkerValueRow& reference, const MarkerValueRow& row);

}  // namespace korvex

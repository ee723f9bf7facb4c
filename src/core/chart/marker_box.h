#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/marker_values.h"
#include "chart/shown_data.h"
#include "chart/trace_math.h"
#include "rf/rf_file.h"

namespace korvex {

// The two floating panels over the chart, the marker box and the legend, as text and positions;
// the widgets only lay these out and paint them.

// A stored panel position with a coordinate of 9000 or more has not been placed yet.
constexpr double kFloatingUnplaced = 9000.0;

// Where the marker box goes the first time it shows in a width × height area, and where a stored
// or dragged position is kept: at least 40 px of the box stays inside the area.
ChartPoint markerBoxHome(double width, double height);
ChartPoint clampMarkerBox(ChartPoint pos, double width, double height);
bool markerBoxPlaced(ChartPoint pos);
// The same for the legend, which keeps 20 px inside the area and only looks at x for placement.
ChartPoint legendHome(double width, double height);
ChartPoint clampLegend(ChartPoint pos, double width, double height);
bool legendPlaced(ChartPoint pos);
// Where a panel is drawn from its stored position: there once placed, else at its home. The home
// is worked out again at each layout and never stored, so a chart the user has not arranged saves
// no position and follows its area's size.
ChartPoint markerBoxShownAt(ChartPoint stored, double width, double height);
ChartPoint legendShownAt(ChartPoint stored, double width, double height);

// A row label by file name: the name without its extension, cut to 18 characters and "…" when
// longer than 20.
std::string markerBoxFileLabel(const std::string& name);

// The chip shown in the box: the first visible one; with none visible S21 of multi-port data, else S11.
// Chips are laid out for `loadedPortCount` ports as sParamName names them.
std::size_t markerBoxChip(const std::vector<bool>& paramVisible, int loadedPortCount);

// The marker box: one row per visible set, one value text per marker, the trace's value at the
// marker as traceValueAt gives it: VSWR, phase in degrees, or dB on every other rectangular chart;
// the Smith format's text of the reflection coefficient on the Smith chart. "N/A" where the set has
// no value, also at a marker outside the set's frequencies.
struct MarkerBoxInput {
    const std::vector<RFFilePtr>* files = nullptr;
    // What the chart shows of a set (its de-embedded points while they apply); empty: its own.
    ShownDataOf shownOf;
    const std::vector<bool>* paramVisible = nullptr;
    int loadedPortCount = 0;
    ChartType chartType = ChartType::magnitudeDB;
    SmithDataFormat smithFormat = SmithDataFormat::resistReact50;
    std::vector<double> markersGhz;
    // What the chart's marker read-outs write apart (GHz, readoutStepGhz): the headings write markers
    // that far apart apart (frequencyText, chart/frequency_text.h).
    double freqStepGhz = 0.0;
    bool useFileNames = false;
    // The marker table's and the marker CSV's rows: one for each visible set with points and each
    // chip of `tableChips` (selectedParamIndices, laid out for `loadedPortCount` ports) whose
    // S-parameter the set holds, named and read by the set's own port count (markerValueRowOf on a
    // chart of `chartType`), in set then chip order or sorted by `tableSortColumn` (markerRowBefore,
    // reversed when not `tableSortAscending`; a column past the markers keeps the order). With
    // `deltaMode`, one chip and two rows or more, delta rows follow: the row of data set 1 less each
    // other row (none while set 1 has no row). No chips: no table rows.
    std::vector<int> tableChips;
    std::optional<int> tableSortColumn;
    bool tableSortAscending = true;
    bool deltaMode = false;
};

struct MarkerBoxRow {
    std::size_t setIndex = 0;  // position in the chart's list, for its colour
    std::string label;         // "D<n>", n its place in the list from 1, or the file label
    std::vector<std::string> values;
};

struct MarkerBoxTable {
    std::vector<std::string> freqTexts;  // one per marker
    std::vector<MarkerBoxRow> rows;      // one per visible set; none means no box
};

// The read-outs that list the visible sets, the marker box's and the marker table's, with each
// row made when it is asked for: a box or a table over thousands of sets shows a few of their rows
// at a time, and making every row at each marker step held the window for seconds and took
// gigabytes at hundreds of markers. The table's order and its delta rows are worked out at once,
// from the one value of each row its sort reads. The sets are not kept alive by it: a row of a set
// freed since reads "N/A" throughout. One thread at a time may ask for rows.
class MarkerBoxReadouts {
  public:
    explicit MarkerBoxReadouts(MarkerBoxInput in);
    const std::vector<double>& markersGhz() const { return in_.markersGhz; }
    const std::vector<std::string>& freqTexts() const { return freqTexts_; }
    // The box's rows: one per visible set, in the chart's order; none without markers.
    std::size_t rowCount() const { return in_.markersGhz.empty() ? 0 : sets_.size(); }
    std::size_t setIndex(std::size_t row) const { return sets_[row].index; }
    MarkerBoxRow row(std::size_t row) const;

    // The table's rows in its order, then its delta rows.
    std::size_t tableRowCount() const { return tableRows_.size(); }
    MarkerValueRow tableRow(std::size_t row) const;
    std::size_t deltaRowCount() const { return reference_ ? tableRows_.size() - 1 : 0; }
    MarkerDeltaRow deltaRow(std::size_t delta) const;
    // The names of the sets the table has rows of, in the chart's order.
    std::vector<std::string_view> tableSetNames() const;

  private:
    struct Set {
        std::size_t index;
        std::weak_ptr<const RFFile> file;
        std::string name;  // kept for the table alone
        bool inTable = false;
    };
    struct TableRow {
        std::uint32_t set;  // in sets_
        int chip;
        std::uint32_t position;  // of the value in the set's points
        std::string label;
    };
    void makeTableRows(const std::vector<RFFilePtr>& files);

    MarkerBoxInput in_;
    std::vector<std::string> freqTexts_;
    std::vector<Set> sets_;
    std::size_t chip_ = 0;
    std::vector<TableRow> tableRows_;
    // Where the delta rows' reference, the row of data set 1, stands among the rows, and its values.
    std::optional<std::size_t> reference_;
    MarkerValueRow referenceRow_;
};

MarkerBoxTable buildMarkerBoxTable(const MarkerBoxInput& in);

struct LegendEntry {
    std::size_t setIndex = 0;
    std::string text;  // "D<n>-<name>", n its place in the list from 1
};
std::vector<LegendEntry> legendEntries(const std::vector<RFFilePtr>& files);

}  // namespace korvex

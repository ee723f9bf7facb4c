/*
 * Turns the chart's data sets and markers into the floating panels: where the marker box and the
 * legend sit, the box's value texts for each set, and the marker table's rows and delta rows.
 * MarkerBoxReadouts takes a MarkerBoxInput once, writes the marker headings, lists the visible
 * sets by weak pointer and, when table chips are given, lays out, sorts and picks the delta
 * reference for the table rows in its constructor. Each row's values are read from the set's shown
 * points only when row, tableRow or deltaRow asks for them. buildMarkerBoxTable makes every box
 * row at once, and the legend uses the same "D<n>" numbering.
 */
#include "chart/marker_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/marker_values.h"
#include "chart/shown_data.h"
#include "chart/smith_math.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

namespace {

// Keeps v in [0, hi]; an area smaller than the kept margin pins the panel to its top left.
double keepIn(double v, double hi) {
    // With hi below 0 (an area under the margin) the min gives hi and the max lifts it to 0.
    return std::max(0.0, std::min(v, hi));
}

// A set keeps the number of its place in the chart's list whatever is hidden before it, as the
// file list, the strip, the table and the marker CSV name it.
std::string setLabel(std::size_t index) {
    return "D" + std::to_string(index + 1);
}

}  // namespace

ChartPoint markerBoxHome(double width, double height) {
    // Centres a 200 px span across the width and starts 62% of the way down: an 800 × 500 area
    // gives (300, 310), and a 150 px wide one gives x 0, as (150 - 200) / 2 is negative.
    return {keepIn((width - 200) / 2, width - 40), keepIn(0.62 * height, height - 40)};
}

ChartPoint clampMarkerBox(ChartPoint pos, double width, double height) {
    return {keepIn(pos.x, width - 40), keepIn(pos.y, height - 40)};
}

bool markerBoxPlaced(ChartPoint pos) {
    // Both coordinates must be below the mark; either one at 9000 or more sends the box back to
    // its home.
    return pos.x < kFloatingUnplaced && pos.y < kFloatingUnplaced;
}

ChartPoint legendHome(double width, double /*height*/) {
    // Starts 60 px left of the centre (340 in an 800 px width) and a fixed 8 px from the top,
    // whatever the height.
    return {keepIn(width / 2 - 60, width - 20), 8};
}

ChartPoint clampLegend(ChartPoint pos, double width, double height) {
    return {keepIn(pos.x, width - 20), keepIn(pos.y, height - 20)};
}

bool legendPlaced(ChartPoint pos) {
    return pos.x < kFloatingUnplaced;
}

ChartPoint markerBoxShownAt(ChartPoint stored, double width, double height) {
    // A stored position is pulled back into a shrunken area: (900, 100) in a 600 × 400 area is
    // drawn at (560, 100).
    return clampMarkerBox(markerBoxPlaced(stored) ? stored : markerBoxHome(width, height), width, height);
}

ChartPoint legendShownAt(ChartPoint stored, double width, double height) {
    return clampLegend(legendPlaced(stored) ? stored : legendHome(width, height), width, height);
}

std::string markerBoxFileLabel(const std::string& name) {
    // Only the last dot ends the base, so "filter.v2.s2p" gives "filter.v2"; a name with no dot is
    // kept whole.
    const auto dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // Characters are counted as UTF-8 characters, not bytes; a 21-character base becomes 19
    // characters, 18 kept plus the ellipsis.
    if (utf8CharCount(base) > 20) base = std::string(utf8FirstChars(base, 18)) + "\u2026";
    return base;
}

std::size_t markerBoxChip(const std::vector<bool>& paramVisible, int loadedPortCount) {
    // The first true entry's index is the chip; an empty or all-false list falls through to the
    // default.
    const auto it = std::find(paramVisible.begin(), paramVisible.end(), true);
    if (it != paramVisible.end()) return static_cast<std::size_t>(it - paramVisible.begin());
    // A port count of 0 or 1 leaves S11 at index 0; with no chip visible, a four-port picks index
    // 4, the first chip of its second row.
    if (loadedPortCount < 2) return 0;
    // S21 is the second chip of a two-port, whose chips follow its stored order; more ports are
    // laid out row by row, where S21 opens the second row.
    return loadedPortCount == 2 ? 1 : static_cast<std::size_t>(loadedPortCount);
}

MarkerBoxReadouts::MarkerBoxReadouts(MarkerBoxInput in) : in_(std::move(in)) {
    // Without a file list nothing is made: no headings, sets or rows, so rowCount and
    // tableRowCount are both 0.
    if (!in_.files) return;
    freqTexts_.reserve(in_.markersGhz.size());
    for (double f : in_.markersGhz) freqTexts_.push_back(frequencyText(f, kShortFrequency, in_.freqStepGhz));
    const std::vector<bool> none;
    // A missing visibility list reads as no chip visible, which picks the default chip.
    chip_ = markerBoxChip(in_.paramVisible ? *in_.paramVisible : none, in_.loadedPortCount);
    const bool table = !in_.tableChips.empty();
    for (std::size_t d = 0; d < in_.files->size(); ++d) {
        const RFFilePtr& f = (*in_.files)[d];
        // Null and hidden sets get no row, but `d` keeps their place, so numbering still counts
        // them; the name is copied only for the table's rows and sort.
        if (f && f->isVisible) sets_.push_back({d, f, table ? f->name : std::string()});
    }
    // The table rows must be made while the caller's list is still reachable, as their points are
    // read through it; later reads go through each set's weak pointer.
    if (table) makeTableRows(*in_.files);
    // The lists the input points at are the caller's, and may change once this is made.
    in_.files = nullptr;
    in_.paramVisible = nullptr;
}

void MarkerBoxReadouts::makeTableRows(const std::vector<RFFilePtr>& files) {
    const std::optional<int> column = in_.tableSortColumn;
    // Columns 0 to 2 sort by the row's key fields, and column 3 and up by the value at marker
    // column - 3: with two markers, columns 3 and 4 sort by value and column 5 keeps the order as
    // made.
    const bool sorted = column && *column >= 0 &&
                        (*column < 3 || static_cast<std::size_t>(*column - 3) < in_.markersGhz.size());
    const bool byValue = sorted && *column >= 3;
    std::vector<double> sortValues;  // of each row, at the sort column's marker
    for (std::size_t s = 0; s < sets_.size(); ++s) {
        // A set with no shown points gets no rows and stays out of tableSetNames.
        const auto points = shownDataOf(in_.shownOf, *files[sets_[s].index]).points;
        if (points.empty()) continue;
        const std::size_t valueCount = points.front().sParams.size();
        // Row names follow the set's own port count, read from its value count; the loaded port
        // count only maps chips to value positions.
        const int ports = std::max(1, portCountOf(valueCount));
        for (int chip : in_.tableChips) {
            const auto k =
                valuePositionOfChip(valueCount, static_cast<std::size_t>(chip), in_.loadedPortCount);
            if (!k) continue;
            sets_[s].inTable = true;
            tableRows_.push_back(
                {static_cast<std::uint32_t>(s), chip, static_cast<std::uint32_t>(*k), sParamName(ports, *k)});
            // sortValues grows together with tableRows_ while sorting by value, so entry i is row
            // i's value until the rows are reordered.
            if (byValue)
                sortValues.push_back(sortableMarkerValue(markerDbAt(
                    points, *k, in_.markersGhz[static_cast<std::size_t>(*column - 3)], in_.chartType)));
        }
    }
    if (sorted && !tableRows_.empty()) {
        // The rows' places are sorted, not the rows: a row's values are read when it is asked for.
        std::vector<std::uint32_t> order(tableRows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        const int col = *column;
        // Keys are built at each comparison from the unsorted rows, with the set number counted
        // from 1.
        auto keys = [&](std::uint32_t i) {
            const TableRow& r = tableRows_[i];
            return MarkerRowKeys{static_cast<int>(sets_[r.set].index) + 1, sets_[r.set].name, r.chip, r.label,
                                 byValue ? sortValues[i] : 0.0};
        };
        // Descending order swaps the comparator's arguments, so rows with equal keys keep their
        // set-then-chip order in both directions.
        if (in_.tableSortAscending)
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return markerRowBefore(keys(a), keys(b), col);
            });
        else
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return markerRowBefore(keys(b), keys(a), col);
            });
        std::vector<TableRow> rows;
        rows.reserve(tableRows_.size());
        for (std::uint32_t i : order) rows.push_back(std::move(tableRows_[i]));
        tableRows_ = std::move(rows);
    }
    // The reference is the row of the list's first set, looked up after sorting; if that set is
    // hidden, has no points or lacks the chip, reference_ stays empty and no delta rows are given.
    if (!in_.deltaMode || in_.tableChips.size() != 1 || tableRows_.size() < 2) return;
    for (std::size_t r = 0; r < tableRows_.size(); ++r)
        if (sets_[tableRows_[r].set].index == 0) {
            reference_ = r;
            // Read once here and reused by every delta row.
            referenceRow_ = tableRow(r);
            return;
        }
}

MarkerValueRow MarkerBoxReadouts::tableRow(std::size_t r) const {
    const TableRow& row = tableRows_[r];
    const Set& set = sets_[row.set];
    // The set is held only for this read; a freed set keeps its number and name and has no value
    // at any marker.
    const std::shared_ptr<const RFFile> kept = set.file.lock();
    if (!kept) {
        return {static_cast<int>(set.index) + 1, set.name, row.chip, row.label,
                std::vector<std::optional<double>>(in_.markersGhz.size())};
    }
    return markerValueRowOf(set.index, set.name, shownDataOf(in_.shownOf, *kept).points, row.chip,
                            row.position, in_.markersGhz, in_.chartType);
}

MarkerDeltaRow MarkerBoxReadouts::deltaRow(std::size_t d) const {
    // Delta rows skip the reference: with the reference at row 2, deltas 0 and 1 read rows 0 and 1
    // and delta 2 reads row 3. Only valid while deltaRowCount is above 0.
    return markerDeltaRowOf(referenceRow_, tableRow(d < *reference_ ? d : d + 1));
}

std::vector<std::string_view> MarkerBoxReadouts::tableSetNames() const {
    // The views point into this object's stored names and stay valid as long as it does.
    std::vector<std::string_view> names;
    for (const Set& set : sets_)
        if (set.inTable) names.push_back(set.name);
    return names;
}

MarkerBoxRow MarkerBoxReadouts::row(std::size_t r) const {
    MarkerBoxRow row;
    row.setIndex = sets_[r].index;
    const std::shared_ptr<const RFFile> kept = sets_[r].file.lock();
    if (!kept) {
        // A freed set falls back to its "D<n>" label even with file names on.
        row.label = setLabel(row.setIndex);
        row.values.assign(in_.markersGhz.size(), "N/A");
        return row;
    }
    const RFFile& set = *kept;
    row.label = in_.useFileNames ? markerBoxFileLabel(set.name) : setLabel(row.setIndex);
    const ShownData shown = shownDataOf(in_.shownOf, set);
    const auto& points = shown.points;
    // The box's one chip is mapped to a value position by the set's own value count; no points, or
    // no such S-parameter, gives N/A at every marker.
    const std::optional<std::size_t> k =
        points.empty() ? std::nullopt
                       : valuePositionOfChip(points.front().sParams.size(), chip_, in_.loadedPortCount);
    if (!k) {
        row.values.assign(in_.markersGhz.size(), "N/A");
        return row;
    }
    const std::size_t p = *k;
    // The Smith formats are written against the reference impedance of that value's port.
    const double z0 = valueReference(shown.references, points.front().sParams.size(), p);
    const bool smith = in_.chartType == ChartType::smithChart;
    // The box reads dB on every chart but VSWR and phase, the group delay chart among them.
    const ChartType boxType = in_.chartType == ChartType::vswr || in_.chartType == ChartType::phase
                                  ? in_.chartType
                                  : ChartType::magnitudeDB;
    const char* unit = in_.chartType == ChartType::vswr    ? ""
                       : in_.chartType == ChartType::phase ? "\u00B0"
                                                           : "dB";
    row.values.reserve(in_.markersGhz.size());
    // The read-outs give nothing outside the set's frequencies: the nearest or end point would
    // pass for a measured value.
    for (double f : in_.markersGhz) {
        if (smith) {
            const auto g = markerValueAt(points, p, f, ChartType::smithChart);
            row.values.push_back(g ? getFormattedSmithValue(*g, in_.smithFormat, z0) : "N/A");
        } else {
            const auto v = traceValueAt(points, p, f, boxType);
            // Two decimals and the unit with no space between: "-3.02dB", "12.30°", or bare "1.45"
            // for VSWR.
            row.values.push_back(v ? toFixed(*v, 2) + unit : "N/A");
        }
    }
    return row;
}

MarkerBoxTable buildMarkerBoxTable(const MarkerBoxInput& in) {
    // With no markers rowCount is 0, so the table gets no rows and no box shows.
    const MarkerBoxReadouts readouts(in);
    MarkerBoxTable t;
    t.freqTexts = readouts.freqTexts();
    t.rows.reserve(readouts.rowCount());
    for (std::size_t r = 0; r < readouts.rowCount(); ++r) t.rows.push_back(readouts.row(r));
    return t;
}

std::vector<LegendEntry> legendEntries(const std::vector<RFFilePtr>& files) {
    std::vector<LegendEntry> out;
    for (std::size_t d = 0; d < files.size(); ++d) {
        if (!files[d]->isVisible) continue;
        // Numbering counts hidden sets too: with the second set hidden, the third reads "D3-" and
        // its name.
        out.push_back({d, setLabel(d) + "-" + files[d]->name});
    }
    return out;
}

}  // namespace korvex

#pragma once

// The marker table's rows as the window and Mkr2CSV make them: through MarkerBoxReadouts, so that a
// test reads what the user sees and saves.

#include <optional>
#include <vector>

#include "chart/marker_box.h"

namespace korvex::test {

struct MarkerTableAsk {
    std::vector<int> chips;  // selectedParamIndices, laid out for chipPorts ports
    int chipPorts = 2;
    std::vector<double> markersGhz;
    ShownDataOf shownOf = {};
    ChartType chartType = ChartType::magnitudeDB;
    std::optional<int> sortColumn = std::nullopt;
    bool ascending = true;
    bool deltaMode = false;
};

inline MarkerBoxReadouts markerTable(const std::vector<RFFilePtr>& files, const MarkerTableAsk& ask) {
    MarkerBoxInput in;
    in.files = &files;
    in.shownOf = ask.shownOf;
    in.loadedPortCount = ask.chipPorts;
    in.chartType = ask.chartType;
    in.markersGhz = ask.markersGhz;
    in.tableChips = ask.chips;
    in.tableSortColumn = ask.sortColumn;
    in.tableSortAscending = ask.ascending;
    in.deltaMode = ask.deltaMode;
    return MarkerBoxReadouts(std::move(in));
}

inline std::vector<MarkerValueRow> tableRows(const MarkerBoxReadouts& table) {
    std::vector<MarkerValueRow> rows;
    for (std::size_t r = 0; r < table.tableRowCount(); ++r) rows.push_back(table.tableRow(r));
    return rows;
}

inline std::vector<MarkerDeltaRow> deltaRows(const MarkerBoxReadouts& table) {
    std::vector<MarkerDeltaRow> rows;
    for (std::size_t d = 0; d < table.deltaRowCount(); ++d) rows.push_back(table.deltaRow(d));
    return rows;
}

}  // namespace korvex::test

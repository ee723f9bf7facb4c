#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/trace_math.h"
#include "rf/rf_file.h"
#include "rf/sparam_names.h"

namespace korvex {

// The chip (an index of the shared visibility list, laid out for `chipPorts` ports as sParamName
// names them) that stands for value `position` of a point with `valueCount` values: the chip of the
// same S-parameter name, so that a two-port loaded beside a three-port is never shown under the
// three-port's names. None when the chips hold no such name; a value count that is no square keeps
// its position.
std::optional<std::size_t> chipIndexOf(std::size_t valueCount, std::size_t position, int chipPorts);

// The other way: the value position of a point with `valueCount` values that carries the S-parameter
// of chip `chip` (a one-port beside two-ports has no S21). None when the point has no such value.
// Every marker read-out picks a set's value by this, so that a chip reads one name in every set.
std::optional<std::size_t> valuePositionOfChip(std::size_t valueCount, std::size_t chip, int chipPorts);

// For a point with `valueCount` values, whether each value is shown: value p is shown when the chip
// of its name is on.
std::vector<bool> visibleValuesOf(std::size_t valueCount, const std::vector<bool>& paramVisible,
                                  int chipPorts);

// One visible set's part of the text listing. It holds no row text: a row is written from the set's
// points when it is asked for, so a listing of a million points costs its heading and a few runs.
struct TextListingSet {
    RFFilePtr file;                    // holds the points the rows are written from
    std::vector<std::string> heading;  // title, comment block, option line, column header
    std::string kind;                  // "RI", "DB" or "MA": how the values are written
    ViewRange view;
    // Where the rows were found: a record whose points were replaced since is told apart.
    const TouchstonePoint* points = nullptr;
    std::size_t pointCount = 0;
    // The points inside the view as runs [first, end) in stored order, and the row each run starts at.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<std::size_t> runRows;
    std::size_t rowCount = 0;
    // Characters of the longest point line, or a few more: never fewer.
    std::size_t widestRow = 0;
    // Decimals of the rows' frequencies: six, or more where six would write two listed points alike.
    int freqDigits = 6;
};

// The headings of every visible set with points, in list order, their rows not yet found. Cheap:
// it copies the fields that may change on the interface thread and leaves the points alone.
std::vector<TextListingSet> textListingHeadings(const std::vector<RFFilePtr>& files, ViewRange view);

// Finds the set's points inside its view (both ends included) and a bound of the length of the
// longest line they make; reads only the points. Returns false, the rows unfinished, once `cancelled` is set.
bool findTextListingRows(TextListingSet& set, const std::atomic<bool>* cancelled = nullptr);

// True when the rows of `done` are those `wanted` asks for: the same record, points, heading and view.
bool sameTextListingSet(const TextListingSet& done, const TextListingSet& wanted);

// One point line of the listing, without its line break, its frequency with `freqDigits` decimals.
void appendTextRow(std::string& out, const TouchstonePoint& pt, std::string_view kind, int freqDigits = 6);

// The text listing as numbered lines: per set its heading lines, one line per point inside the view
// and an empty line. Any line is written on demand.
class TextListing {
  public:
    TextListing() = default;
    explicit TextListing(std::vector<std::shared_ptr<const TextListingSet>> sets);

    std::size_t lineCount() const { return lines_; }
    const std::vector<std::shared_ptr<const TextListingSet>>& sets() const { return sets_; }
    // Line `i` without its line break; empty past the end.
    std::string line(std::size_t i) const;
    void appendLine(std::string& out, std::size_t i) const;
    // Every line, each ending with a line break.
    std::string text() const;

  private:
    std::pair<std::size_t, std::size_t> locate(std::size_t line) const;  // set and line within it

    std::vector<std::shared_ptr<const TextListingSet>> sets_;
    std::vector<std::size_t> starts_;
    std::size_t lines_ = 0;
};

// The display text of one spreadsheet field: a field that reads as a number (after trimming) in
// fixed-point with two decimals, anything else unchanged.
std::string _tableNumFormat(std::string_view field);

// The two numbers of one S-parameter value as the table grid shows them, by format ("RI", "MA",
// "DB"; anything else counts as "RI"): re and im, or dB (or -999) and angle, or magnitude and angle.
// The angles carry a trailing degree sign.
std::pair<std::string, std::string> tableValueTexts(const Complex& s, std::string_view format);

// The grid's column names for a set whose first point holds `values` values: "Freq(GHz)", then two
// names per value position ("S11_Re", "S11_Im"; "S11_dB", "S11_°"; "S11_Mag", "S11_°").
std::vector<std::string> tableGridColumns(std::size_t values, std::string_view format);

// Index of the set the table view shows: the first visible set with table headers or points;
// -1 when there is none.
int tableViewSetIndex(const std::vector<RFFilePtr>& files);

// True when a loaded set carries non-empty table headers: the chart-type selector then offers
// "Table".
bool anyTableData(const std::vector<RFFilePtr>& files);

}  // namespace korvex

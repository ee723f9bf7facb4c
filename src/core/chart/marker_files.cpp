/*
 * Writes and reads the markers file and writes the marker-value CSV. markersJsonText emits a fixed
 * layout. parseMarkersJson streams the text through a SAX reader that keeps only the numbers of
 * the top-level "markers" array, so an oversized list is counted but never stored, then checks the
 * count against the chart's bound. markerValuesCsvText pulls rows one at a time from a
 * MarkerBoxReadouts: two heading lines, each table row, then the delta rows.
 */
#include "chart/marker_files.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "chart/frequency_text.h"
#include "chart/marker_model.h"
#include "rf/number_text.h"

namespace korvex {

std::string markersJsonText(const std::vector<double>& markersGhz) {
    std::string out = "{\n  \"version\": 1,\n  \"unit\": \"GHz\",\n  \"markers\": [";
    // An empty list closes on the same line, as "markers": [] before the final brace.
    if (markersGhz.empty()) return out + "]\n}";
    for (std::size_t i = 0; i < markersGhz.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        // Each number takes its own indented line with a comma after every one but the last: {1.5,
        // 2.4} writes "1.5," then "2.4".
        out += toShortString(markersGhz[i]);
    }
    return out + "\n  ]\n}";
}

namespace {

// Takes the numbers of the top-level "markers" list as the text is parsed. Past the bound it only
// counts them, for the message.
class MarkerListReader : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool sawList() const { return sawList_; }
    std::size_t count() const { return count_; }
    std::vector<double> take() { return std::move(values_); }

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t v) override { return number(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool string(string_t&) override { return other(); }
    bool binary(binary_t&) override { return other(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        // Only keys of the top-level object, at depth 1, are checked, so a "markers" key inside a
        // nested object is ignored; the flag waits for that key's value to start.
        if (depth_ == 1) markersNext_ = k == "markers";
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    // Returning false stops the parse, and sax_parse then reports failure, which parseMarkersJson
    // turns into an Error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool number(double v) {
        // Depth 2 with the list open is a direct element of the "markers" array; numbers in nested
        // arrays or objects sit deeper and are skipped.
        if (depth_ == 2 && inList_) {
            // An infinite value cannot be placed as a marker: skipped as any other non-number.
            if (!std::isfinite(v)) return true;
            // count_ goes on past the bound so the error can name the full count, while values_
            // stops growing.
            if (++count_ <= kMaxChartMarkers) values_.push_back(v);
        }
        return other();
    }
    bool other() {
        // A scalar at depth 1 is a top-level member's whole value, so it settles any pending
        // "markers" key.
        if (depth_ == 1) member(false);
        return true;
    }
    bool open(bool array) {
        // member runs before the depth rises; a top-level array opens at depth 0, never calls it,
        // and so never yields a list.
        if (depth_ == 1) member(array);
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        // Falling back to depth 1 means the top-level member's container has closed, which ends
        // the list.
        if (depth_ == 1) inList_ = false;
        return true;
    }
    // A member of the top-level object starts; the last "markers" member is the one read, as a
    // JSON object keeps the last of equal keys.
    void member(bool array) {
        if (markersNext_) {
            // A later "markers" member that is not an array cancels an earlier list: {"markers":
            // [1], "markers": 2} gives none.
            inList_ = sawList_ = array;
            count_ = 0;
            values_.clear();
        }
        markersNext_ = false;
    }

    std::vector<double> values_;
    std::size_t count_ = 0;
    int depth_ = 0;
    bool markersNext_ = false;
    bool inList_ = false;
    bool sawList_ = false;
};

}  // namespace

std::optional<std::vector<double>> parseMarkersJson(std::string_view text) {
    MarkerListReader reader;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) throw Error("not a JSON text");
    // Valid JSON without a "markers" array, such as a top-level array or "markers" holding a
    // number, gives none rather than an error.
    if (!reader.sawList()) return std::nullopt;
    // The check uses the full count, not the number kept, so the message names how many the file
    // holds.
    requireMarkerCount("the file holds", reader.count());
    return reader.take();
}

namespace {

std::string cell(const std::optional<double>& v) {
    if (!v) return "N/A";
    return toFixed(*v, 2);  // "NaN" for a value that is not a number
}

std::string csvHead(const std::vector<double>& markersGhz, double stepGhz) {
    std::string out = "Dn,File name,Sij";
    for (std::size_t j = 0; j < markersGhz.size(); ++j) out += ",M" + std::to_string(j + 1);
    // The frequency line leaves the three key cells empty: markers at 1.5 and 2.45 GHz give
    // ",,,1500.00,2450.00".
    out += "\n,,";
    std::vector<double> mhz;
    for (double f : markersGhz) mhz.push_back(f * 1000.0);
    // Markers and step go to MHz before the decimals are chosen, so resolution is judged in the
    // unit written: two decimals, or more where two would write markers or step-apart values
    // alike.
    const int digits = frequencyDecimals(mhz, stepGhz * 1000.0, 2);
    for (double f : mhz) out += "," + toFixed(f, digits);
    out += '\n';
    return out;
}

void appendRow(std::string& out, const MarkerValueRow& r) {
    // Each line is D<n>, the set's name escaped for CSV, the S-parameter label, then one cell per
    // marker.
    out += "D" + std::to_string(r.setNumber) + "," + escapeCsv(r.setName) + "," + r.label;
    for (const auto& v : r.values) out += "," + cell(v);
    out += '\n';
}

void appendDelta(std::string& out, const MarkerDeltaRow& d) {
    // Delta lines name both sets, as "D1-D3", and leave the file-name cell empty.
    out += "D1-D" + std::to_string(d.setNumber) + ",," + d.label;
    for (const auto& v : d.values) out += "," + cell(v);
    out += '\n';
}

}  // namespace

std::string markerValuesCsvText(const MarkerBoxReadouts& table, double stepGhz) {
    std::string out = csvHead(table.markersGhz(), stepGhz);
    // About eight characters a value and thirty a row's cells: one allocation for most tables.
    const std::size_t lines = table.tableRowCount() + table.deltaRowCount();
    // 100 rows with 10 markers reserve 100 × (30 + 80) = 11000 bytes past the heading.
    out.reserve(out.size() + lines * (30 + 8 * table.markersGhz().size()));
    for (std::size_t r = 0; r < table.tableRowCount(); ++r) appendRow(out, table.tableRow(r));
    for (std::size_t d = 0; d < table.deltaRowCount(); ++d) appendDelta(out, table.deltaRow(d));
    return out;
}

}  // namespace korvex

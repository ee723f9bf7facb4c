/*
 * Turns summary rows into the cell texts the preview shows and the CSV text it writes, and sorts
 * rows for display. summaryCells gives the fourteen cells that both the CSV writer and the columns
 * of summaryColumns follow. fieldOf maps those columns' keys back to row fields for numeric
 * sorting.
 */
#include <algorithm>

#include "convert/summary_table.h"
#include "rf/csv_cell.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// Absent values print as "-".
std::string db(const std::optional<double>& v) {
    return v ? toFixed(*v, 2) : "-";
}
// Row frequencies are held in GHz and written in MHz with one decimal: 0.8365 GHz gives "836.5".
std::string mhz(const std::optional<double>& v) {
    return v ? toFixed(*v * 1000.0, 1) : "-";
}

// Maps a column key to its row field, nullptr for any other key. The MHz keys name the GHz fields,
// which sort in the same order.
const std::optional<double>* fieldOf(const SummaryRow& r, std::string_view key) {
    struct F {
        const char* key;
        std::optional<double> SummaryRow::*field;
    };
    static const F fields[] = {
        {"txL", &SummaryRow::txLowDb},      {"txM", &SummaryRow::txMidDb},
        {"txH", &SummaryRow::txHighDb},     {"rxL", &SummaryRow::rxLowDb},
        {"rxM", &SummaryRow::rxMidDb},      {"rxH", &SummaryRow::rxHighDb},
        {"txLMHz", &SummaryRow::txLowGhz},  {"txMMHz", &SummaryRow::txMidGhz},
        {"txHMHz", &SummaryRow::txHighGhz}, {"rxLMHz", &SummaryRow::rxLowGhz},
        {"rxMMHz", &SummaryRow::rxMidGhz},  {"rxHMHz", &SummaryRow::rxHighGhz},
    };
    for (const auto& f : fields)
        if (key == f.key) return &(r.*f.field);
    return nullptr;
}

}  // namespace

std::vector<std::string> summaryCells(const SummaryRow& r) {
    return {r.file,           r.band,          db(r.txLowDb),   db(r.txMidDb),   db(r.txHighDb),
            db(r.rxLowDb),    db(r.rxMidDb),   db(r.rxHighDb),  mhz(r.txLowGhz), mhz(r.txMidGhz),
            mhz(r.txHighGhz), mhz(r.rxLowGhz), mhz(r.rxMidGhz), mhz(r.rxHighGhz)};
}

std::string _summaryTableToCsv(const std::vector<SummaryRow>& rows) {
    std::string out =
        "File,Band,Tx L(dB),Tx M(dB),Tx H(dB),Rx L(dB),Rx M(dB),Rx H(dB),Tx L(MHz),Tx M(MHz),Tx H(MHz),"
        "Rx L(MHz),Rx M(MHz),Rx H(MHz),Channels";
    for (const auto& r : rows) {
        out += '\n';
        const auto cells = summaryCells(r);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            // Only the file and band texts go through escapeCsv; number cells and "-" are written
            // as they are.
            out += i < 2 ? escapeCsv(cells[i]) : cells[i];
        }
        // This fifteenth column is not one of summaryCells' cells and has no preview column.
        out += r.atSweepEnds ? ",sweep ends" : ",band";
    }
    return out;
}

const std::vector<SummaryColumn>& summaryColumns() {
    static const std::vector<SummaryColumn> cols = {
        {"File", "file", 120},       {"Band", "band", 50},        {"Tx L(dB)", "txL", 68},
        {"Tx M(dB)", "txM", 68},     {"Tx H(dB)", "txH", 68},     {"Rx L(dB)", "rxL", 68},
        {"Rx M(dB)", "rxM", 68},     {"Rx H(dB)", "rxH", 68},     {"Tx L(MHz)", "txLMHz", 76},
        {"Tx M(MHz)", "txMMHz", 76}, {"Tx H(MHz)", "txHMHz", 76}, {"Rx L(MHz)", "rxLMHz", 76},
        {"Rx M(MHz)", "rxMMHz", 76}, {"Rx H(MHz)", "rxHMHz", 76},
    };
    return cols;
}

std::vector<SummaryRow> sortSummaryRows(const std::vector<SummaryRow>& rows, const std::string& defaultSort,
                                        const std::optional<std::string>& column, bool ascending) {
    std::vector<SummaryRow> out = rows;
    // Without a column the sort is always ascending: by band text when defaultSort is "band", by
    // file name otherwise.
    if (!column) {
        const bool byBand = defaultSort == "band";
        std::stable_sort(out.begin(), out.end(), [byBand](const SummaryRow& a, const SummaryRow& b) {
            return byBand ? a.band < b.band : a.file < b.file;
        });
        return out;
    }
    if (*column == "file" || *column == "band") {
        const bool byBand = *column == "band";
        std::stable_sort(out.begin(), out.end(), [&](const SummaryRow& a, const SummaryRow& b) {
            const std::string& x = byBand ? a.band : a.file;
            const std::string& y = byBand ? b.band : b.file;
            return ascending ? x < y : y < x;
        });
        return out;
    }
    std::stable_sort(out.begin(), out.end(), [&](const SummaryRow& a, const SummaryRow& b) {
        const auto* fa = fieldOf(a, *column);
        const auto* fb = fieldOf(b, *column);
        const bool ha = fa && fa->has_value();
        const bool hb = fb && fb->has_value();
        // For a key fieldOf does not know, every value is absent, so all rows compare equal and
        // keep their order.
        if (!ha || !hb) {
            if (ha == hb) return false;
            // Rows without a value go last when ascending, first when descending.
            return ascending ? ha : hb;
        }
        return ascending ? **fa < **fb : **fb < **fa;
    });
    return out;
}

}  // namespace korvex

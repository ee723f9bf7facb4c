#pragma once

#include <optional>
#include <string>
#include <vector>

// The band summary table: for each two- to four-port input, the best insertion loss at the low,
// middle and high channels of the transmit and receive sides of mobile bands.
namespace korvex {

struct SummaryRow {
    std::string file;
    std::string band;
    std::optional<double> txLowDb, txMidDb, txHighDb;
    std::optional<double> rxLowDb, rxMidDb, rxHighDb;
    std::optional<double> txLowGhz, txMidGhz, txHighGhz;
    std::optional<double> rxLowGhz, rxMidGhz, rxHighGhz;
    // True when a side's channels could not be computed from the band tables and were taken at the
    // sweep's first, centre and last frequency instead: those are no L/M/H channels of the band.
    bool atSweepEnds = false;
};

}  // namespace korvex

namespace korvex {

// The header and one line per row, in the order given, joined by "\n" with no line end after the
// last line. Texts holding a comma, a double quote, CR or LF are quoted with doubled quotes; dB
// values have two decimals, frequencies are written in MHz with one, an absent value is "-". The
// last column says where the channels came from: "band", or "sweep ends" for a side whose
// channels the band tables could not give.
std::string _summaryTableToCsv(const std::vector<SummaryRow>& rows);

// The texts of one row's fourteen cells as the table shows them (no quoting).
std::vector<std::string> summaryCells(const SummaryRow& row);

// The preview's columns: label, key and initial width.
struct SummaryColumn {
    const char* label;
    const char* key;
    double width;
};
const std::vector<SummaryColumn>& summaryColumns();

// A sorted copy: with no column by band (defaultSort "band") or file name; "file"/"band" by text;
// any other key by its number, rows without a value last when ascending and first when
// descending. Equal keys keep their order.
std::vector<SummaryRow> sortSummaryRows(const std::vector<SummaryRow>& rows, const std::string& defaultSort,
                                        const std::optional<std::string>& column, bool ascending);

}  // namespace korvex

#include "bands/band_tables.h"
#include "convert/converter_inputs.h"
#include "rf/step_outcome.h"

namespace korvex {

struct SummarySettings {
    std::optional<RadioTech> tech;  // nr (NR and LTE), umts or gsm; nothing for no mode
    std::string bandsText;
    std::string gsmBandsText;
    double channelBwMhz = 10;
    bool showLow = true, showMid = true, showHigh = true;
    double rlDb = -3;
    bool txIl1On = true;
    double txIl1Db = -4;
    bool txIl2On = true;
    double txIl2Db = -4;
    bool rxIlOn = true;
    double rxIlDb = -4;
    double minBwMhz = 10;
    std::string defaultSort = "band";

    bool isGsm() const { return tech == RadioTech::gsm; }
    bool txOn() const { return isGsm() ? txIl2On : txIl1On; }
    double txDb() const { return isGsm() ? txIl2Db : txIl1Db; }
    const std::string& bandNames() const { return isGsm() ? gsmBandsText : bandsText; }
};

struct Region {
    double lowGHz;
    double highGHz;
    bool operator==(const Region&) const = default;
};

// Names split at runs of blanks, commas and line ends, in first-seen order, without repeats.
std::vector<std::string> _parseBandNamesSet(std::string_view text);
// Value indices of the transmission paths of an n-port (n of 2 to 4).
std::vector<int> _ilPathIndicesForPorts(int n);
bool _pointSatisfiesRLOnly(const RFFile& file, int n, double fGhz, double rlDb);
bool _pointHasTxOk(const RFFile& file, int n, double fGhz, double thresholdDb);
std::optional<double> bestInsertionDbAt(const RFFile& file, int n, double fGhz);
std::vector<Region> _findIlPassbandRegions(const RFFile& file, double minBwMhz, double thresholdDb);
std::vector<Region> _findOperatingRegionsByIlRl(const RFFile& file, bool rxOn, bool txOn, double rlDb,
                                                double minBwMhz, double rxDb, double txDb);

// The rows that one file gives.
std::vector<SummaryRow> summaryRowsForFile(const RFFile& file, const std::string& name,
                                           const SummarySettings& s);

// The keys the summary reads: the selected inputs, narrowed to those inside a scanned folder once
// a folder was scanned.
std::vector<std::string> summarySourceKeys(const std::vector<InputItem>& inputs,
                                           const std::vector<std::string>& folders);

struct SummaryOutcome {
    std::optional<std::string> error;  // "Failed: ..." when set
    std::vector<SummaryRow> rows;      // in run order
    int analyzed = 0;                  // inputs that loaded with two to four ports
    std::vector<std::string> renormalized;  // of those, the ones referred elsewhere than 50 ohms
    // The inputs not analysed, each named with why, as the status says it ("a.s2p: <cause>"): those
    // that do not load and those of 1 or more than 4 ports.
    std::vector<std::string> skipped;
    std::vector<std::string> warned;   // analysed inputs the reader warned of, with the warnings
    std::string csv;                   // the rows in the default order
};

// The status of a finished run: "Done. <n> file(s) analyzed." when it analysed every input as it
// reads; else how many of them it analysed, then the inputs skipped with their causes, those
// renormalised and those read with warnings.
std::string summaryDoneText(const SummaryOutcome& o);
// What that status says the run did: partial when inputs were skipped, renormalised or warned of.
StepOutcome summaryStepOutcome(const SummaryOutcome& o);

// The whole run over the sources (looked up by key in `inputs`).
SummaryOutcome runSummaryTable(const std::vector<InputItem>& inputs, const std::vector<std::string>& keys,
                               const SummarySettings& s);

}  // namespace korvex

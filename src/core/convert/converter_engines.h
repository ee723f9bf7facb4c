#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/converter_inputs.h"
#include "convert/sparam_csv.h"
#include "convert/touchstone_out.h"
#include "rf/step_outcome.h"

// The six converter tools that share one run frame, as pure functions of a snapshot of the tab's
// settings and inputs. A run first checks its settings (`precheck*`: no file is read); when that
// passes the tab starts the frame and calls the run, which may read files and may take a while, so
// the tab calls it away from the interface thread.
namespace korvex {

enum class AlignGrid { useA, useB };

// What a run leaves: the status line, and on success the outputs and preview texts. `started` false
// means a refusal before the frame: only the status changes.
struct EngineOutcome {
    bool started = true;
    bool success = false;
    std::string status;
    // What the status says the run did: refused until a run finishes; partial when inputs failed
    // or the outputs were changed on the way (renormalised, filled, read with warnings).
    StepOutcome outcome = StepOutcome::refused;
    std::vector<PendingExportFile> exports;
    std::string resultText;
    std::string asIsText;
    std::string toBeText;
    bool twoPanes = false;                        // As-Is and To-Be, else a single text
    std::optional<std::string> inputFormatLabel;  // set by the CSV and format runs when they kept a source
    bool resetColumnWidths = false;
};

EngineOutcome refusal(std::string status);
EngineOutcome failedAfterStart(std::string status, bool twoPanes);

// SNP to CSV.
std::optional<EngineOutcome> precheckSnpToCsv(const std::vector<InputItem>& selected);
EngineOutcome _runSnpToCsv(const std::vector<InputItem>& selected, CsvLayout layout, ValueFormat format,
                           FreqUnit unit);

// SxP to S2P; `source` is the item the key names (nothing when the key names no item).
std::optional<EngineOutcome> precheckSxpToS2p(const std::optional<std::string>& sourceKey);
EngineOutcome _runSxpToS2p(const std::optional<InputItem>& source, int a, int b, TouchstoneOutFormat format,
                           FreqUnit unit);

// Port mapping.
std::optional<EngineOutcome> precheckPortMapping(const std::optional<std::string>& sourceKey);
EngineOutcome _runPortMapping(const std::string& sourceKey, const std::optional<InputItem>& source,
                              bool transpose, const std::vector<int>& oldToNew, int previewFrom,
                              int previewTo, TouchstoneOutFormat format, FreqUnit unit);

// Format rewrite.
std::optional<EngineOutcome> precheckFormatConvert(const std::vector<InputItem>& selected);
EngineOutcome _runFormatConvert(const std::vector<InputItem>& selected, TouchstoneOutFormat format,
                                FreqUnit unit);

// Frequency range: the grid is built by the check, from the text fields.
struct RangeFields {
    std::string start;
    std::string stop;
    bool usePoints = true;
    std::string points;
    std::string step;
};
// Either a refusal or how the grid is made. Ten million frequencies take a good part of a second,
// so the grid is made where the run is, off the interface thread; nothing when its rounding
// would make more points than allowed (tooManyGridPoints says so).
struct RangeCheck {
    std::optional<EngineOutcome> refused;
    std::function<std::optional<std::vector<double>>()> makeGrid;
};
std::string tooManyGridPoints();
RangeCheck precheckFreqRange(const std::optional<std::string>& sourceKey, const RangeFields& fields);
EngineOutcome _runFreqRangeModify(const std::string& sourceKey, const std::optional<InputItem>& source,
                                  const std::vector<double>& grid, TouchstoneOutFormat format, FreqUnit unit);

// Alignment.
std::optional<EngineOutcome> precheckAlign(const std::optional<std::string>& keyA,
                                           const std::optional<std::string>& keyB);
EngineOutcome _runAlignTwoSnp(const std::string& keyA, const std::optional<InputItem>& a,
                              const std::string& keyB, const std::optional<InputItem>& b, AlignGrid grid,
                              TouchstoneOutFormat format, FreqUnit unit);

// A waiting output as a data set for the chart: ".csv" through the CSV reader, a Touchstone name
// through the shared reader, anything else nothing.
std::optional<RFFile> _rfFromPendingExport(const PendingExportFile& e);

// Output names made safe and unique within one export: path separators become "_", and a repeated
// name gets "_2", "_3", ... before its extension, skipping names already taken.
std::vector<std::string> uniqueExportNames(const std::vector<std::string>& names);

}  // namespace korvex

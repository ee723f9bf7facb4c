#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rf/number_text.h"
#include "rf/rf_file.h"

namespace korvex {

// Where a reader that must not throw reports what went wrong (the application's debug log).
// An empty function writes the line to standard error.
using DiagnosticLog = std::function<void(std::string_view)>;

// Touchstone port counts above this are refused: no instrument writes them, and the record size
// grows with the square of the count.
inline constexpr int kMaxTouchstonePorts = 99;

// Port count of a token sequence whose file name does not give one. Among N = 1..6 whose record
// size 2*N*N + 1 divides `count` (and is at most `count`), the smallest N for which
// `frequenciesIncrease(N)` holds; when none holds, the smallest fitting N; nothing when none fits.
// Without a check every fitting N is taken as plausible, so the smallest wins; callers that hold
// the tokens should pass a check (or use inferTouchstoneNumPortsFromTokens), because every count
// that fits two, four or five ports also fits one port.
std::optional<int> inferTouchstoneNumPortsFromTokenCount(
    std::uint64_t count, const std::function<bool(int)>& frequenciesIncrease = {});

// The same with the check done on the given token values: a candidate holds when the first value of
// every record is a number (not NaN) and the values strictly increase from record to record.
std::optional<int> inferTouchstoneNumPortsFromTokens(std::span<const double> tokens);

// The shared reader. Port count from the name's extension (".s<N>p"; inferred from the data for
// ".snp"; otherwise 2). Always returns a data set; it has no points when the text holds no complete
// record or when a record's frequency is not a number. Throws korvex::Error for a port count that
// cannot be read (above kMaxTouchstonePorts or below 1).
RFFile _parseContent(std::string_view name, std::string_view text);

// The chart reader. Port count from the first ".s<N>p" anywhere in the name, inferred from the data
// for a ".txt" name that gives two ports. Returns nothing when no complete record was found, when a
// record's frequency is not a number, and on any failure; failures go to `log` as "Parse Error: ...".
std::optional<RFFile> _parseSnpContent(std::string_view name, std::string_view text,
                                       const DiagnosticLog& log = {});

// Reads the Touchstone file at `path` with the shared reader, named by the last segment of the path;
// for a ".zip" path, the first Touchstone entry of the archive, named by the entry. Nothing when the
// file does not exist, when a zip holds no Touchstone entry, and on any failure, which goes to `log`
// as "Parse Error(parseTouchstoneFilePath): ...". Text that is not UTF-8 is read as Latin-1.
std::optional<RFFile> parseTouchstoneFilePath(const std::string& path, const DiagnosticLog& log = {});

}  // namespace korvex

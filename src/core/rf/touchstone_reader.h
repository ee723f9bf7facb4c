#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/number_text.h"
#include "rf/rf_file.h"

namespace korvex {

// Where a reader that must not throw reports what went wrong (the application's debug log).
// An empty function writes the line to standard error.
using DiagnosticLog = std::function<void(std::string_view)>;
void writeDiagnostic(const DiagnosticLog& log, const std::string& line);

// Touchstone port counts above this are refused: no instrument writes them, and the record size
// grows with the square of the count.
inline constexpr int kMaxTouchstonePorts = 99;

// What one read may build: its points with their values and its header. A text whose data would
// take more is refused, naming its size, before the points are built; the values and lines met on
// the way there may take half as much again, so a hostile text never costs more than a bounded
// amount, whatever its size. Ten times the largest sweeps instruments write (a million two-port
// points take 80 MiB).
inline constexpr std::uint64_t kMaxTouchstoneBuildBytes = std::uint64_t{512} << 20;

// The refusal of data whose records are of another port count than the file's name or its
// "[Number of Ports]" gives.
class PortCountMismatch : public Error {
  public:
    PortCountMismatch(int dataPorts, int namedPorts, const std::string& cause)
        : Error(cause), dataPorts(dataPorts), namedPorts(namedPorts) {}
    int dataPorts;
    int namedPorts;
};

// The warning of a text without an option line, read by the format's defaults.
inline constexpr const char* kNoOptionLineWarning = "it has no option line and is read as GHz, S, MA, R 50";
// The same for a part file of the component library, whose pairs are real and imaginary parts where
// no format is named.
inline constexpr const char* kPartNoOptionLineWarning =
    "it has no option line and is read as GHz, S, RI, R 50";

// A data set as read, with what the user should hear about even though the read went through
// (for example "the last record is incomplete: 3 value(s) left over", kNoOptionLineWarning).
struct TouchstoneRead {
    RFFile file;
    std::vector<std::string> warnings;
    // Set when the file refers its values to another impedance than 50 ohms: they are kept as
    // stored, and this names the reference so that nobody takes them for 50-ohm data.
    std::string referenceNote;
};

// The readers take the same text (lines ending in LF, CRLF or a lone CR; UTF-8, Latin-1 or UTF-16
// with a byte-order mark) and read it with the same values: each option line through readOptionLine,
// and what no option line names as the format's defaults (GHz, MA, 50 ohms; a text without any
// option line is read so with kNoOptionLineWarning). They refuse an option line that cannot be read
// whole (its line and OptionLine::fault), a word or a value that is not finite ("nan", "inf") among
// the network data (notANumberCause: it would move every later value to the wrong place, or stand
// for a value nobody measured) and, with
// an Error naming the record and its line, data whose
// frequencies are not finite, are negative or decrease (equal neighbours are kept), text that holds a
// NUL byte in its first block (binary data), data that would cost more than kMaxTouchstoneBuildBytes,
// a two-port without port keyword whose data lines each hold the three values of a one-port record,
// and data whose values make records of another port count (1 to 6) with frequencies that never
// fall, where those of the count the name or "[Number of Ports]" gives go wrong, or leave values over
// without the lines laying out that count's records (PortCountMismatch): a count the lines lay out
// first, else more than one whole record of another count, never a single record that no line shows.
// The later layout's keyword lines are read, never taken as data:
// "[Number of Ports]", "[Two-Port Data Order]", "[Reference]" (values kept as stored, as with the
// option line's "R", and the reference of every port kept in the set's referenceImpedances, 50 ohms
// where the file gives none; a reference other than 50 ohms is named in referenceNote), "[Number of
// Frequencies]" (checked), "[Network Data]", "[Noise Data]" (skipped), "[End]"; lower or upper
// matrices and mixed-mode data are refused naming their keyword; lines inside "[Begin Information]"
// ... "[End Information]" and after "[End]" are not read, whatever they hold: neither data nor
// option lines nor keywords. In the version 1 layout the noise parameters after a two-port's S data
// (lines of five numbers starting at or below the last S frequency, one such line included) end the
// S data; a line of five that the next data line completes with four is a two-port record, not
// noise. Every data line after that start must be a line of five noise parameters, the last one
// perhaps cut short (said); any other, S records included, is refused naming its line. In the later
// layout noise data stand after "[Noise Data]" only. A record cut short at the end of the data is
// read with its warning wherever the lines lay out records of the file's count. Where the port count
// is inferred from the data, it is one from 1 to kMaxTouchstonePorts, the counts 1 to 6 tried first
// and those above only where the data show none of them, in any line layout. Within each range the
// line layout gives it as it gives a named count: the smallest count whose records each stand on a
// line or begin each row of their matrix on one (a two-port's five numbers then four), two-port
// records ending where noise parameters begin; whole records before a last one cut short; else
// records that merely each begin a line, two at least; else the smallest count whose whole records
// take every value with frequencies that never fall. Data that show no count at all take the smallest
// whose whole records take every value.

// The shared reader. Port count by the one name rule of every way in: the name's extension
// (".s<N>p"; inferred from the data for ".snp" and ".txt"; otherwise 2). Returns a data set, without points
// when the text holds no complete record. Throws korvex::Error for refused data and a port count that cannot
// be read.
RFFile _parseContent(std::string_view name, std::string_view text);
TouchstoneRead readSharedTouchstone(std::string_view name, std::string_view text);

// The shared reader on the file at `path`, named by the last segment of the path: the same data,
// warnings and errors as readSharedTouchstone on the file's bytes. The file is read in pieces side
// by side and never held whole; a file whose faults must be named by line, or that changes while it
// is read, is read again whole. Throws korvex::FileReadError when the file cannot be read.
TouchstoneRead readSharedTouchstoneFile(const std::string& path);

// The chart reader: the shared reader's data and port count, its header trimmed as a whole. The file
// is left without points when no complete record was found.
TouchstoneRead readChartTouchstone(std::string_view name, std::string_view text);

// A part file of the component library: the chart reader's rules, its pairs read as real and
// imaginary parts where no option line names a format (kPartNoOptionLineWarning without any).
TouchstoneRead readPartTouchstone(std::string_view name, std::string_view text);

// The chart reader on the file at `path`, named by the last segment of the path, read as
// readSharedTouchstoneFile reads: the same data, warnings and errors as readChartTouchstone on the
// file's bytes, without the file ever held whole.
TouchstoneRead readChartTouchstoneFile(const std::string& path);

// The refusal of a word where the data hold numbers, naming its line (from 1) and the word (its
// first 24 characters): every way in says the same.
std::string notANumberCause(std::uint64_t line, std::string_view word);
// The same for a finite word of dB whose magnitude no number holds (past about 6165 dB).
std::string overflowingDbCause(std::uint64_t line, std::string_view word);

// The option line ("#") of a text when it comes before every data line, as the readers' walk finds
// it; nothing when data come first, when there is none, or when the text cannot be decoded. Reads
// only as far as that line.
std::optional<std::string> leadingTouchstoneOptionLine(std::string_view text);

}  // namespace korvex

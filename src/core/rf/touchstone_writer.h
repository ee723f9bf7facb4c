#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "rf/number_text.h"
#include "rf/rf_file.h"

namespace korvex {

// Local wall-clock time to the microsecond, as the chart writer stamps it into a file.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;

    static LocalDateTime now();
};

// "2024-03-05 14:07:09.123", followed by three digits of microseconds only when they are not zero.
std::string dateLineText(const LocalDateTime& t);

// Files written before this program wrote the Touchstone order listed a two-port S11, S12, S21, S22
// and carried this text in a comment; the readers exchange the middle two-port values of a text
// whose comments hold it (outside an information block and before "[End]").
// Nothing written now may hold it.
inline constexpr std::string_view kOldOrderMarker = "by Korvex App";
// The first line of every Touchstone text written here.
inline constexpr std::string_view kOwnCommentLine = "! Korvex export\n";

// `text` without the lines that hold kOldOrderMarker or are kOwnCommentLine: a header read from a
// file written here, passed on into a new file, would otherwise mark its values as exchanged, or
// stack one first line on another.
std::string withoutOwnLines(std::string_view text);

// Throws Error naming the first value that a written file cannot hold as finite numbers, by its
// S(i,j) and frequency ("S21 at 2.0 GHz is not a finite number"): the readers refuse a file holding
// "NaN" or "Infinity", so such a file is never written (a computation, or a dB value read from a file
// beyond the range of a double, can make one). Of each point the first `valuesPerPoint` values are
// looked at; `polar`: they are written as magnitude (or dB) and angle, and the magnitude computed
// from two finite parts can still exceed the range of a double.
void requireFiniteValues(const std::vector<TouchstonePoint>& points, std::size_t valuesPerPoint, bool polar);

// The one way a frequency held in GHz is written, by every writer of a file (Save SNP, the
// Simulator's result, the Converter's Touchstone and CSV outputs), in a unit of `hzPerUnit` hertz:
// the shortest text of the GHz value with its decimal exponent shifted to the unit ("3.2763e-05" GHz
// is "32763.0" Hz), which the readers' shift (frequencyInGhz) takes back to the frequency held. A
// product with the unit's factor would often lie one rounding step beside it (32762.999999999996).
// Written at `p` (room for 40 characters), returning the end, or appended.
char* writeFrequency(char* p, double ghz, double hzPerUnit);
void appendFrequency(std::string& out, double ghz, double hzPerUnit);

// Throws Error naming the first point whose frequency a file cannot hold where it stands: the
// readers take a sweep as frequencies that are finite, not negative and never below the one before,
// so a file holding another order (a sweep made from its higher end down) is never written.
void requireRisingFrequencies(const std::vector<TouchstonePoint>& points);

// What a written file changes of the set's values, for the save message: empty when they are written
// as stored, else that they were renormalised to 50 ohms and from what.
std::string savedReferenceNote(const RFFile& file);

// The chart writer: kOwnCommentLine, a date line, `circuitDescription` (when not empty) and the set's
// header each framed by dashed comment lines, the option line "# Hz S RI R <z>" and one line per point,
// the values in held order (a two-port S11, S21, S12, S22, the Touchstone order). z is the set's
// reference impedance when all its ports share one (50 ohms for a set that holds none); ports referred
// to different impedances cannot be stated in that line, so their values are written renormalised to
// 50 ohms and z is 50. Every number is written so that it reads back as the same double. Returns the
// text and the extension ".s<N>p". Throws korvex::Error for a data set without points, values that
// cannot be renormalised, a value that is not finite (requireFiniteValues) or frequencies out of
// order (requireRisingFrequencies).
std::pair<std::string, std::string> _buildSnPContent(const RFFile& file, std::string_view circuitDescription,
                                                     const LocalDateTime& when = LocalDateTime::now());

}  // namespace korvex

#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rf/rf_file.h"

// How every read-out writes a frequency: with its own number of decimals where they tell the values
// apart, with more where they do not. A crystal measured over a few hertz would otherwise list every
// point, marker and view end as one number.
namespace korvex {

// Decimals that give each distinct value of `values` a text of its own (toFixed): `baseDigits`, or
// the fewest more. Seventeen significant digits of the largest value tell any two doubles apart;
// beyond them a double's own noise would be what tells the texts apart, so no more are taken.
int distinctDecimals(std::span<const double> values, int baseDigits);

// Decimals for frequencies one read-out writes together, in its unit: `baseDigits`, or the fewest
// more that give each of `values` a text of its own and write values `step` apart (the finest spacing
// of the data they stand among, in the same unit; 0 for none) apart from each other.
int frequencyDecimals(std::span<const double> values, double step, int baseDigits);

// `value` (in a read-out's unit) with the decimals of frequencyDecimals for it alone.
std::string frequencyText(double value, double step, int baseDigits);

// A read-out that writes a frequency in GHz from 1 GHz up and in MHz below, each with its own
// decimals and unit text.
struct FrequencyFormat {
    int ghzDigits;
    const char* ghzUnit;
    int mhzDigits;
    const char* mhzUnit;
};

// The marker box, the peak and crossing labels: "2.450G", "900.0M".
inline constexpr FrequencyFormat kShortFrequency{3, "G", 1, "M"};
// Frequency views and the marker strip's headings: "2.450 GHz", "900.0 MHz".
inline constexpr FrequencyFormat kViewFrequency{3, " GHz", 1, " MHz"};
// The hover's header on the charts and the Smith chart: "2.4500 GHz", "900.00 MHz".
inline constexpr FrequencyFormat kHoverFrequency{4, " GHz", 2, " MHz"};

// `ghz` as `format` writes it, with more decimals where values `stepGhz` apart would read the same.
std::string frequencyText(double ghz, const FrequencyFormat& format, double stepGhz);

// The two ends of a range as `format` writes them, with the decimals that write both ends, and values
// `stepGhz` apart, apart from each other; ends on either side of 1 GHz are written to the same
// resolution in their own units. A view a few hundred kilohertz wide between points 0.1 GHz apart
// reads "1.5201 GHz" to "1.5204 GHz", not twice "1.520 GHz".
std::array<std::string, 2> frequencyRangeTexts(double startGhz, double endGhz, const FrequencyFormat& format,
                                               double stepGhz);

// The decimals (of GHz) that write each set's neighbouring points apart, in GHz and in MHz, with
// these and with any more: a 1 MHz grid from 1000.5 MHz takes four, as its points sit on half a last
// place of three and would read "1.063G" twice.
int pointDecimals(const std::vector<std::shared_ptr<RFFile>>& files);

// The spacing every read-out of a marker's or a point's frequency writes apart (GHz, the step of
// frequencyText): the decimals of `stepGhz`, or `pointDigits` (pointDecimals) where more, or more
// still where they would write two distinct markers alike, as markers dragged between the arrows'
// steps would read. Given as the power of ten of those decimals, so that a read-out in MHz takes the
// same resolution; a read-out with more decimals than these writes the same frequencies apart too.
double distinctReadoutStepGhz(double stepGhz, int pointDigits, std::span<const double> markersGhz);

// The finest spacing between neighbouring distinct frequencies of the sets (GHz), 0 when no set holds
// two: how far apart the frequencies a read-out names must read, and how far a marker step may be.
// Neighbours within a ten-trillionth of their frequency of each other are one frequency rounded two
// ways, not a spacing.
double finestFrequencyStep(const std::vector<std::shared_ptr<RFFile>>& files);
double finestFrequencyStep(std::span<const TouchstonePoint> points);

}  // namespace korvex

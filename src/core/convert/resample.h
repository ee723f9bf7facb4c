#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "rf/end_values.h"
#include "rf/rf_file.h"

// Resampling of a data set onto other frequencies, linear in the real and imaginary parts, and the
// frequency grids of the converter's frequency tool.
namespace korvex {

// The values of `file` at `ghz`: the first point's values at or below the first frequency, the
// last point's at or above the last, else linear between the first neighbouring pair that holds it.
// Nothing without points. The points are expected in ascending frequency.
std::optional<TouchstonePoint> _interpolateAt(const RFFile& file, double ghz);

// One point per grid frequency, in grid order; keeps the name and comment block, no format tag.
// `filled`, when given, receives how many grid frequencies lay beyond the file's band and so hold
// its end values.
RFFile _resampleToGrid(const RFFile& file, const std::vector<double>& grid, EndValueFill* filled = nullptr);

// n frequencies from start to stop: i * (stop - start) / (n - 1) + start.
std::vector<double> gridByPoints(double start, double stop, int n);

// start, start + step, ... by repeated addition while not above stop. The additions' rounding
// decides whether stop is reached, as users of the tool know it. At most `maxPoints` frequencies
// are made; nothing when the step would make more.
std::optional<std::vector<double>> gridByStep(double start, double stop, double step,
                                              std::size_t maxPoints = 10'000'000);

}  // namespace korvex

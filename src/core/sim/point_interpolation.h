#pragma once

#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// Reads one data set at arbitrary frequencies. Increasing frequencies are searched by bisection;
// a set whose frequencies do not increase falls back to the first enclosing interval of a linear
// scan, so both give the same answer on sorted data. Build one per sweep, not one per point.
class PointInterpolator {
  public:
    PointInterpolator() = default;
    explicit PointInterpolator(const std::vector<TouchstonePoint>* points);

    // The point at f GHz: four zero values for an empty set; the first (last) point itself at or
    // beyond the first (last) frequency; the set's own point at a frequency it holds; otherwise every
    // value interpolated linearly, real and imaginary parts apart. Values missing from the upper
    // neighbour count as that of the lower.
    TouchstonePoint at(double f) const;

    bool sorted() const { return sorted_; }

  private:
    const std::vector<TouchstonePoint>* points_ = nullptr;
    bool sorted_ = true;
};

// One-off form of PointInterpolator::at.
TouchstonePoint interpolatePoint(const std::vector<TouchstonePoint>& points, double f);

}  // namespace korvex

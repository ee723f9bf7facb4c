#pragma once

// Shared helpers of the ideal matcher's source files; not part of the engine's interface.

#include <array>
#include <cstddef>
#include <vector>

#include "match/matching_calculator.h"

namespace korvex::match_detail {

// The ideal matcher's line formulas take the speed of light as exactly 3e8 m/s.
inline constexpr double kLightSpeed = 3.0e8;
inline constexpr double kTwoPi = 6.283185307179586;

// Element layout of a topology in one family, without allocating.
struct Layout {
    std::array<bool, 3> series{};
    std::array<bool, 3> inductor{};
    std::size_t count = 0;
};

Layout layoutOf(CircuitConfig family, MatchTopology topology);

// Reflection against a reference, 1 + j0 when the sum nearly vanishes; not capped.
Complex gammaOf(const Complex& z, const Complex& ref);

// The impedance path of an L/C network from zDut outwards: its straight-line length and its
// swept angle on the reflection plane.
struct SmithPath {
    double length = 0.0;
    double winding = 0.0;
};
SmithPath smithPath(const Complex& zDut, const std::vector<double>& values, CircuitConfig family,
                    MatchTopology topology, double omega0);

// The network cost with everything that depends only on the band worked out once, so that a
// search evaluating thousands of value sets pays only for the network itself.
class CostEvaluator {
  public:
    explicit CostEvaluator(const NetworkCostInputs& in);

    double cost(const std::vector<double>& values) const;
    double maxGammaViolation(const std::vector<double>& values) const;

  private:
    struct Point {
        double omega;
        Complex zLoad;
        double alpha, eeff, z0;
        double beta;
        double edgeWeight;
    };
    static CMatrix lineElement(const Point& p, double length, bool series);
    Complex inputImpedance(const Point& p, const std::vector<double>& values) const;

    const NetworkCostInputs& in_;
    Layout layout_;
    std::vector<Point> points_;
    double span_ = 0.0;
    double centre_ = 0.0;
};

}  // namespace korvex::match_detail

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// The reference impedance of every port of the simulator, the matching engines and de-embedding.
inline constexpr double kSystemReference = 50.0;

// Whether every port of `references` is referred to `z` ohms; true for an empty list, which means
// 50 ohms at every port.
bool allReferredTo(const std::vector<double>& references, double z = kSystemReference);

// An impedance as the option line and "[Reference]" write it: the shortest text that reads back as
// the same number ("75", "15.063").
std::string impedanceText(double z);

// "75 ohms" for one impedance at every port, "50, 75 ohms" for different ones.
std::string referenceText(const std::vector<double>& references);

// The points referred from `from` (one real impedance per port; 50 ohms where the list is short) to
// `to` ohms at every port, by power waves, which for real impedances are the pseudo-waves too:
// S' = K (S - G) (I - G S)^-1 K^-1 with G = diag((to - z) / (to + z)) and K = diag((to + z) / (2 sqrt(z
// to))). Throws Error naming the frequency where I - G S cannot be inverted (data no real network gives).
std::vector<TouchstonePoint> renormalizedPoints(const std::vector<TouchstonePoint>& points,
                                                const std::vector<double>& from,
                                                double to = kSystemReference);

// The network parameters other than S that a Touchstone file may state.
enum class NetworkParameters { y, z, h, g };

// The kind an option line's parameter letter names ("Y", "Z", "H", "G"); nothing for "S".
std::optional<NetworkParameters> networkParametersNamed(std::string_view letter);

// Turns `points` of `ports` ports holding Y or Z values (any port count), H or G values (two-ports),
// in the order S-parameters are held, into the S-parameters of the same network at each port's real
// reference (`references`, 50 ohms where the list is short), in place. `normalisedTo` is the
// resistance R that a version 1 Touchstone file states its values in units of (Z in R, Y in 1/R, H11
// and G22 in R, H22 and G11 in 1/R, the others dimensionless); without it they are in ohms and
// siemens. With wave variables a = (v + i) / 2, b = (v - i) / 2 of the voltages and currents scaled
// by each reference, a port whose current the matrix takes (Z-like) gives S = (P - I)(P + I)^-1 for
// its row, one whose voltage it takes (Y-like) the same negated. Throws Error naming the parameter
// for H or G of another port count than two, and naming the frequency where the values have no
// S-parameters (P + I singular).
void convertToScattering(std::vector<TouchstonePoint>& points, int ports, NetworkParameters kind,
                         const std::vector<double>& references, std::optional<double> normalisedTo);

// The set referred to 50 ohms at every port: a new record when it was referred elsewhere (its name,
// header, format and path kept), else the set itself. `note`, when given, is set to what was done
// ("renormalised from 75 ohms to 50 ohms") or cleared.
RFFilePtr referredTo50(const RFFilePtr& file, std::string* note = nullptr);

}  // namespace korvex

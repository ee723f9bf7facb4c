#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace korvex {

// Row and column (ports i and j of Sij, from 1) of value position `position` of a `ports`-port
// point: a two-port holds S11, S21, S12, S22, every other port count its values row by row.
std::pair<int, int> portsOf(int ports, std::size_t position);

// The one name of S(i,j) of a device of `ports` ports, wherever the program shows or writes one.
// Up to nine ports the two port numbers stand side by side ("S21"), as stored files, configurations
// and other tools name them. From ten ports on each number is set apart ("S_1_11", "S_11_1", and
// "S_2_1" too), since run together S(1,11) and S(11,1) would both read "S111"; every name of such a
// device takes the one form, so that its names sort and read alike. A port above `ports` counts as
// the device's size, so that a name never runs two ports of ten or more together.
std::string sParamName(int ports, int i, int j);

// The name of the S-parameter held at value position `position` of a `ports`-port point (portsOf).
std::string sParamName(int ports, std::size_t position);

}  // namespace korvex

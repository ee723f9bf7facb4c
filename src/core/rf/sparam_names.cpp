#include "rf/sparam_names.h"

#include <algorithm>

namespace korvex {

namespace {

// Devices of this many ports and more name their S-parameters with each port set apart.
constexpr int kPortsSetApart = 10;

}  // namespace

std::pair<int, int> portsOf(int ports, std::size_t position) {
    if (ports == 2 && position < 4) {
        static constexpr std::pair<int, int> kTwoPort[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
        return kTwoPort[position];
    }
    const auto n = static_cast<std::size_t>(std::max(ports, 1));
    return {static_cast<int>(position / n) + 1, static_cast<int>(position % n) + 1};
}

std::string sParamName(int ports, int i, int j) {
    if (std::max({ports, i, j}) < kPortsSetApart) return "S" + std::to_string(i) + std::to_string(j);
    return "S_" + std::to_string(i) + "_" + std::to_string(j);
}

std::string sParamName(int ports, std::size_t position) {
    const auto [i, j] = portsOf(ports, position);
    return sParamName(ports, i, j);
}

}  // namespace korvex

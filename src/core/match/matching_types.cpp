/*
 * Maps each matching enumeration to its text name by using the enumerator's underlying value as an
 * index into a constant name table; at() throws std::out_of_range for a value outside its table.
 */
#include "match/matching_types.h"

#include <array>

namespace korvex {

namespace {

// Each table must list its names in the same order as its enumeration, because the enumerator's
// index picks the name.
constexpr std::array<std::string_view, 3> kTuneModeNames{"minimizeTraj", "targetZ", "minimizeLoss"};
constexpr std::array<std::string_view, 2> kTargetModeNames{"targetImpedance", "targetReturnLoss"};
constexpr std::array<std::string_view, 3> kCircuitConfigNames{"seriesL", "seriesC", "transmissionLine"};
constexpr std::array<std::string_view, 5> kTopologyNames{"l_sh_dut", "l_sh_port", "pi_type", "t_type",
                                                         "double_stub"};

}  // namespace

std::string_view name(TuneMode v) {
    return kTuneModeNames.at(static_cast<std::size_t>(v));
}
std::string_view name(TargetMode v) {
    return kTargetModeNames.at(static_cast<std::size_t>(v));
}
std::string_view name(CircuitConfig v) {
    return kCircuitConfigNames.at(static_cast<std::size_t>(v));
}
std::string_view name(MatchTopology v) {
    return kTopologyNames.at(static_cast<std::size_t>(v));
}


}  // namespace korvex

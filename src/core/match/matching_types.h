#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// The index order of these enumerations is stored in circuit files; never reorder them.
enum class TuneMode { minimizeTraj, targetZ, minimizeLoss };
enum class TargetMode { targetImpedance, targetReturnLoss };
enum class CircuitConfig { seriesL, seriesC, transmissionLine };
enum class MatchTopology { l_sh_dut, l_sh_port, pi_type, t_type, double_stub };

std::string_view name(TuneMode v);
std::string_view name(TargetMode v);
std::string_view name(CircuitConfig v);
std::string_view name(MatchTopology v);
// "TuneMode.targetZ", "MatchTopology.pi_type", ...

constexpr int indexOf(TuneMode v) {
    return static_cast<int>(v);
}
constexpr int indexOf(TargetMode v) {
    return static_cast<int>(v);
}
constexpr int indexOf(CircuitConfig v) {
    return static_cast<int>(v);
}
constexpr int indexOf(MatchTopology v) {
    return static_cast<int>(v);
}

// One optimised network of the ideal matcher. Values run from the port side to the device side,
// in henries, farads or metres.
struct MatchCandidate {
    std::vector<double> values;
    CircuitConfig cfg = CircuitConfig::seriesL;
    MatchTopology topo = MatchTopology::l_sh_dut;
    double cost = 0.0;
};

// The outcome of one match. Output ports are keyed by their 0-based index. A changed result is
// built as a new record from an old one's fields.
struct MatchingResult {
    CircuitConfig config;
    MatchTopology topology;
    std::map<int, CircuitConfig> outConfigs;
    std::map<int, MatchTopology> outTopologies;
    std::vector<bool> componentTypes;
    double value1;
    double value2;
    std::optional<double> value3;
    std::string valueText;
    std::vector<TouchstonePoint> simulatedData;
    std::map<int, std::string> outValueTexts;
    std::map<int, std::vector<double>> outValues;
    std::string modeText;
    std::map<int, std::vector<std::string>> realPartNumbers;

    MatchingResult(CircuitConfig config, MatchTopology topology, std::map<int, CircuitConfig> outConfigs,
                   std::map<int, MatchTopology> outTopologies, std::vector<bool> componentTypes,
                   double value1, double value2, std::optional<double> value3, std::string valueText,
                   std::vector<TouchstonePoint> simulatedData, std::map<int, std::string> outValueTexts,
                   std::map<int, std::vector<double>> outValues, std::string modeText,
                   std::map<int, std::vector<std::string>> realPartNumbers = {})
        : config(config),
          topology(topology),
          outConfigs(std::move(outConfigs)),
          outTopologies(std::move(outTopologies)),
          componentTypes(std::move(componentTypes)),
          value1(value1),
          value2(value2),
          value3(value3),
          valueText(std::move(valueText)),
          simulatedData(std::move(simulatedData)),
          outValueTexts(std::move(outValueTexts)),
          outValues(std::move(outValues)),
          modeText(std::move(modeText)),
          realPartNumbers(std::move(realPartNumbers)) {}
};

}  // namespace korvex

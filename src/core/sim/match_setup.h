#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/matching_types.h"
#include "sim/simulator_model.h"

namespace korvex {

// The working copy that the match set-up dialog edits. Built from the model when the dialog opens;
// written back in one step by apply(); dropped on cancel.
struct MatchSetupWorking {
    int portCount = 0;
    int inputPort = 0;  // from 0
    std::map<int, int> markerOutPorts;
    std::map<int, double> markerBWs;  // GHz
    std::vector<int> ticked;          // from 0, in ticking order
    std::string inRealText, inImagText, inRLText;
    std::vector<std::string> reTexts, imTexts, rlTexts;  // one per port
    TargetMode targetMode = TargetMode::targetReturnLoss;
    TuneMode tuneMode = TuneMode::minimizeLoss;
    CircuitConfig inputCfg = CircuitConfig::seriesL;
    CircuitConfig outputCfg = CircuitConfig::seriesL;
    bool autoCfg = true;
    MatchTopology inputTopo = MatchTopology::l_sh_port;
    bool autoTopo = true;
    std::map<int, MatchTopology> outputTopos;
    std::string componentType = "L/C";

    // None when there is no port count (no device data and nothing in the chart).
    static std::optional<MatchSetupWorking> open(const SimulatorModel& m, int chartPortCount,
                                                 const std::map<int, int>& markerOutPorts,
                                                 const std::map<int, double>& markerBWs);

    void chooseInputPort(int p);
    // Ticks while fewer than portCount - 1 ports are ticked; never the input port.
    void toggleOutput(int p, bool on);
    // The band width in MHz shown for a ticked port.
    double shownBandwidthMHz(int p, const std::vector<double>& targetBWs) const;
    // The element families offered for the chosen element kind: lines for "MLIN", L/C otherwise.
    std::vector<CircuitConfig> offeredFamilies() const;
    static std::vector<MatchTopology> offeredTopologies(CircuitConfig family);

    // A message naming the first target field that is not a number; none when all read.
    std::optional<std::string> invalidTarget() const;
    // Writes everything into the model. Refused (returns false, nothing written) while a target
    // field does not read as a number.
    bool apply(SimulatorModel& m) const;
};

// "50.0", "-20.0", "0.6": the shortest text that reads back as the value, whole numbers with ".0".
std::string shortestNumberText(double v);
// The number in `text` (blanks around it allowed), or none.
std::optional<double> readNumber(const std::string& text);

}  // namespace korvex

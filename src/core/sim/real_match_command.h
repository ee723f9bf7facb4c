#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/library_manager.h"
#include "match/matching_types.h"
#include "match/real_matching_engine.h"
#include "sim/auto_match.h"
#include "sim/component_lookup.h"
#include "sim/simulator_model.h"

namespace korvex {

// What the real-part command hands to its dialog: the engine's request and the return-loss target
// that decides on the second pass (none when it does not apply).
struct RealMatchPlan {
    RealMatchRequest request;
    std::optional<double> targetRL;
    // The parts are judged on the device's own points: how many of the sweep's points in the tuning
    // band lie beyond its data and so were judged on none (tuningBandBeyondData); empty when none do.
    std::string beyondData;
    // The tuning band and ports the applied result is judged on against the device alone.
    MatchBand band;
};

// How the command starts: a message to show (and stop), a plan for the dialog, or neither (the
// command ends silently).
struct RealMatchStart {
    std::optional<std::string> message;
    std::optional<RealMatchPlan> plan;
};

// The command up to opening its dialog: the device and port guards, the closed-form Z2P_E results
// rebuilt from the circuit (which may set `lastMatchResult` and clear the Z2P_E flags), the ports,
// the band from the tune markers (`markers` none without a chart) and the target.
RealMatchStart prepareRealMatch(SimulatorModel& m, const TuneMarkers* markers);

// The search band of the real run: ports from the last result, a centre per port from its tune
// marker, the overall centre and width, replaced by the last match's band when one is stored.
struct RealMatchBand {
    std::vector<int> ports;
    std::vector<double> portCentres;  // GHz
    double centreGHz = 1.0;
    double bandwidthMHz = 50.0;
};
RealMatchBand buildRealMatchBand(const SimulatorModel& m, const CircuitBlock& dut, const MatchingResult& last,
                                 const TuneMarkers* markers);

// A closed-form Z2P_E network on the circuit, read back as a result; none when the blocks do not
// form one.
std::optional<MatchingResult> _buildMatchingResultFromZ2PLCBlocks(const SimulatorModel& m,
                                                                  const CircuitBlock& dut);
std::optional<MatchingResult> _buildMatchingResultFromZ2PMlinBlocks(const SimulatorModel& m,
                                                                    const CircuitBlock& dut);

// Library part data by part number: only part numbers of the library's index reach a file. None
// (with a line to `log`) when the part is unknown or its file cannot be read.
PartDataByNumber libraryPartData(const LibraryManager& library, const ComponentLookup& lookup,
                                 std::function<void(const std::string&)> log = {});

// Rebuilds the circuit around the device from a real result, with one undo snapshot first. Output
// networks and their part numbers are reversed into branch order by the rule of placed matches.
// Ports count from 0. The caller re-simulates.
void updateFromMatch(SimulatorModel& m, const RFFilePtr& dutData, CircuitConfig defaultOutputFamily,
                     MatchTopology inputTopology, const std::map<int, MatchTopology>& outputTopologies,
                     const std::vector<double>& inputValues,
                     const std::map<int, std::vector<double>>& outputValues, CircuitConfig inputFamily,
                     const std::map<int, CircuitConfig>& outputFamilies, int inputPort, int outputPort,
                     const std::map<int, std::vector<std::string>>& partNumbers,
                     const PartDataByNumber& partData);
void _applyMatchResultToCircuit(SimulatorModel& m, const MatchingResult& result,
                                const PartDataByNumber& partData);
// The ideal lines of a Z2P_E microstrip match made physical in place, after an undo snapshot.
void _applyZ2PEMlinRealToCircuit(SimulatorModel& m);

// Whether the dialog's result makes the circuit's ideal lines physical where they stand (a Z2P_E
// microstrip match) rather than placing library parts.
bool realMatchMakesLinesInPlace(const SimulatorModel& m);
// The dialog's result applied the way the command does: physical lines for a Z2P_E microstrip
// match, library parts otherwise, then judged over `band` by the rule every placed match is judged
// by (placedLeavesDeviceWorse). A result it refuses is not applied: the model is left as it was.
// The caller re-simulates and shows the messages.
DeviceComparison applyRealMatchResult(SimulatorModel& m, const MatchingResult& result,
                                      const PartDataByNumber& partData, const MatchBand& band);
// What the user is told of a real result that was not applied.
std::string realMatchRefusalText(const WorseThanDevice& worse);

}  // namespace korvex

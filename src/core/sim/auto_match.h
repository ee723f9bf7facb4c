#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "match/matching_calculator.h"
#include "match/matching_types.h"
#include "rf/step_outcome.h"
#include "sim/simulator_model.h"

namespace korvex {

// The tune markers of the Simulator's chart: frequencies in GHz by marker index, band widths in
// GHz and output ports (from 1) by marker index.
struct TuneMarkers {
    std::vector<double> freqsGHz;
    std::map<int, double> bwsGHz;
    std::map<int, int> outPorts;
};

// The band and ports of one ideal match. Ports count from 0; one frequency (GHz) and width (MHz)
// per port.
struct MatchBand {
    double f0 = 1.0;
    double lo = 0.0, hi = 0.0;  // GHz; +inf / -inf when no port widened the band
    double centreGHz = 1.0;
    double widthMHz = 50.0;
    std::vector<int> ports;
    std::vector<double> freqsGHz;
    std::vector<double> bwsMHz;
};

// Port count of a device's data set: the root of its first point's entry count, 1 without points.
int devicePortCount(const RFFile& file);
// Whether any transmission entry of the data set exceeds 1 in magnitude; reflections do not count.
bool _snpFileHasGain(const RFFile& file);

// The message that refuses an ideal match, or none when it may run. `markers` is none when the
// chart is not available.
std::optional<std::string> idealMatchRefusal(const SimulatorModel& m, const TuneMarkers* markers);

// The band and the ports to match, from the markers, else the set-up's output ports, else the
// device's own output port.
MatchBand buildMatchBand(const SimulatorModel& m, const CircuitBlock& dut, const TuneMarkers* markers);

// How many points of the tuning band `lo`..`hi` lie beyond the band of the device's data: the
// band's points are those of the sweep's grid, continued past the sweep's ends at its step (a sweep
// of one frequency, which has no step, lays the band out on its count of points from end to end), so
// the band is counted against the data whatever the sweep reaches: "<n> of <m> tuning band points lie
// beyond the band of <device> (<band>) and <outcome> (<below>, <above>)", the notice every frequency
// beyond a band is said with (beyondBandText). Empty when none does, and for a Z2P_E device, whose
// impedances are its model at every frequency.
std::string tuningBandBeyondData(const CircuitBlock& dut, const SimCircuit& sweep, double lo, double hi,
                                 const std::string& outcome);

// The device points the engine works on: the given list itself when it already fits the sweep,
// else `count` points interpolated over the range.
std::vector<TouchstonePoint> _resampleDutDataForMatch(const SimCircuit& c,
                                                      const std::vector<TouchstonePoint>& points,
                                                      std::optional<int> maxPointsForMatching = std::nullopt,
                                                      std::optional<double> rangeStartFreq = std::nullopt,
                                                      std::optional<double> rangeEndFreq = std::nullopt);

// Everything the staged attempts share: prepared points, length maxima and the Z2P_E seeds.
struct MatchPreparation {
    std::vector<TouchstonePoint> points;
    double maxStubMm = 70.0;
    double maxTLMm = 70.0;
    std::optional<std::map<int, std::vector<double>>> seeds;
};
MatchPreparation prepareMatch(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band);

// The engine's request of one attempt. Checks the ports against the device: throws Error for a
// port the device lacks.
MatchRequest buildMatchRequest(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band,
                               const MatchPreparation& prep, bool autoTopo, MatchTopology forceInputTopo,
                               const std::map<int, MatchTopology>& forceOutputTopos);

// ---- placing a network in the circuit
// Electrical degrees per metre and GHz of the ideal lines and stubs a match places: a length
// becomes its degrees at the tune frequency, which the sweep scales in proportion to frequency.
double idealLineDegreesPerMetreGHz(const SimCircuit& c);
std::vector<BlockType> _mapTopologyToBlockTypes(MatchTopology topology, CircuitConfig family, bool isInput);
// A part's measured data by part number; none when the library has no such part or it cannot be read.
using PartDataByNumber = std::function<RFFilePtr(const std::string& partNumber)>;
// Lines and stubs come out as the ideal lines a match places, real or not: makeLinesPhysical makes
// them physical with the circuit they stand in.
std::vector<CircuitBlock> _createBlocksWithRealData(const SimCircuit& c, const std::vector<BlockType>& kinds,
                                                    const std::vector<double>& values, bool isReal,
                                                    const std::vector<std::string>& partNumbers = {},
                                                    const PartDataByNumber& partData = {});
// Whether an output network of `count` values is reversed into the branch's order (device side
// first); the one rule for every output network that reaches the circuit.
bool reversesOutput(MatchTopology topo, std::size_t count);
// The output network of `port` (from 0) as placed, device side first.
std::vector<double> outputValuesDeviceFirst(const MatchingResult& r, int port);
void _applySequentialMatch(SimulatorModel& m, const MatchingResult& r, bool isInput, int port);
// Makes the ideal lines and stubs of a circuit about `dut` physical microstrip at the tune frequency,
// every open stub meeting its line through a T-junction, with the lengths that leave the circuit
// there as the ideal lines left it: the reflection of the device's input port and of every port with a
// line network is, at the tune frequency, the one the ideal circuit had (the stub shortened by its
// junction's extension, the lines beside a junction by its reference planes, and the network solved
// again where a junction meets the device or the port). Lumped and already physical blocks stay; an
// open stub already physical gets its junction as it is. Chains are as the circuit holds them:
// the input from the port inwards, a branch from the device outwards.
void makeLinesPhysical(const SimCircuit& c, const CircuitBlock& dut, std::vector<CircuitBlock>& input,
                       std::map<int, std::vector<CircuitBlock>>& branches);

// ---- fine-tuning and tests
double _evaluateMatchPerformance(const SimCircuit& c, const MatchingResult& r, const CircuitBlock& dut,
                                 double centreGHz, double widthGHz);
MatchingResult _updateResultInputVals(const MatchingResult& r, const std::vector<double>& values);
MatchingResult _updateResultOutputVals(const MatchingResult& r, int port, const std::vector<double>& values);
// Per value of a result, the range (base units) its element may take: the input's values and each
// output port's values, port side first like the result.
struct TuneBounds {
    using Range = std::pair<double, double>;
    std::vector<Range> input;
    std::map<int, std::vector<Range>> outputs;
};
// The tuning ranges the search worked in, for every value of `r`.
TuneBounds tuneBoundsOf(const SimulatorModel& m, const CircuitBlock& dut, const MatchingResult& r,
                        const MatchPreparation& prep);
// A trial value beyond its range in `bounds` is held at the range's edge.
MatchingResult _fineTuneMatchingResult(const SimCircuit& c, const CircuitBlock& dut, const MatchingResult& r,
                                       double widthGHz, double centreGHz,
                                       const std::atomic<bool>* cancel = nullptr,
                                       const TuneBounds* bounds = nullptr);
// Every port against its own target: the input against `inputTargetRL`, output port p against
// outputTargetRL[p] when set, else the input target.
bool _matchingResultMeetsTargetRL(const MatchingResult& r, int inputPortIndex,
                                  const std::vector<int>& outputPorts, double centreGHz, double widthGHz,
                                  double inputTargetRL, const std::map<int, double>& outputTargetRL = {});
bool _isMlinMatchAtTuningRangeMax(const SimulatorModel& m);

// The return-loss target of each port in dB: the input's, and each output port's own where the
// set-up gives one, else the input's.
struct PortTargets {
    double inputDb = -20.0;
    std::map<int, double> outputDb;
    double of(int port, int inputPort) const;
};
PortTargets portTargetsOf(const SimulatorModel& m);

// A port whose reflection a placed match leaves worse over the tuning band than the device alone: the
// port (from 0), the worst reflection in dB of each over the sweep's points in the band (the point
// nearest to the band's centre when none lies in it), and the port's target.
struct WorseThanDevice {
    int port = 0;
    double placedDb = 0.0;
    double aloneDb = 0.0;
    double targetDb = 0.0;
};
// A placed match judged against the device alone, the input port first, then each of the band's
// ports. A port left worse than the device alone AND outside its target refuses the match (`worse`,
// the first such port); a port left worse but within its target is what the match gave up for the
// others (`gaveUp`). Rounding noise is not a change.
struct DeviceComparison {
    std::optional<WorseThanDevice> worse;
    std::vector<WorseThanDevice> gaveUp;
};
DeviceComparison placedLeavesDeviceWorse(const SimCircuit& c, const CircuitBlock& dut,
                                         const std::vector<TouchstonePoint>& placed, const MatchBand& band,
                                         const PortTargets& targets);
// The result's networks placed as an ideal match places them, judged as above.
DeviceComparison matchLeavesDeviceWorse(const SimCircuit& c, const CircuitBlock& dut, const MatchingResult& r,
                                        const MatchBand& band, const PortTargets& targets);
// "leaves S22 at -12.00 dB in the tuning band, worse than the device alone (-30.00 dB) and outside
// its target (-20.00 dB)."
std::string worseThanDeviceText(const WorseThanDevice& w);
// " S22 went from -44.79 dB to -29.41 dB, within its target (-20.00 dB)." per port given up; empty
// when none was.
std::string gaveUpText(const std::vector<WorseThanDevice>& gaveUp);

// ---- the run
struct IdealMatchProgress {
    std::function<void(const std::string& text, double value)> report;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(); }
};

struct IdealSearchOutcome {
    std::optional<MatchingResult> result;
    // How many of the tuning band's points lie beyond the device's data, whatever the sweep
    // reaches (tuningBandBeyondData); empty when none do.
    std::string beyondData;
    bool fastL = false;
    bool cancelled = false;
    // Set when the search's best network would leave a port worse matched than no network and
    // outside its target: it is not placed, and `result` is none.
    std::optional<WorseThanDevice> worse;
    // The ports the placed match leaves worse than the device alone, each within its target.
    std::vector<WorseThanDevice> gaveUp;
};

// What the user is told of a search's match once it is placed: its done phrase; or, where part of the
// tuning band lies beyond the device's data, partial, saying that the match was placed and on which
// points it was judged against values no one measured.
struct PlacedMatchNotice {
    StepOutcome outcome;
    std::string text;
};
PlacedMatchNotice placedMatchNotice(const IdealSearchOutcome& outcome);
// What the user is told when a search places nothing: why, when its best network was worse than none.
std::string failedMatchText(const IdealSearchOutcome& outcome);

// The staged attempts and the fine-tuning. Reads the model and changes nothing, so it runs on a
// copy of the model off the interface thread.
IdealSearchOutcome runIdealSearch(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band,
                                  const IdealMatchProgress& progress = {});

// The circuit reset before placing, with its undo snapshot, keeping the device and the active port.
void resetForMatch(SimulatorModel& m, const CircuitBlock& dut, int activeOutputPort);
// Places an outcome's networks and records the match; the caller re-simulates.
void placeIdealMatch(SimulatorModel& m, const MatchBand& band, const MatchingResult& result);

}  // namespace korvex

#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/json_budget.h"
#include "sim/simulator_model.h"

namespace korvex {

// The chart markers that travel with a circuit file: frequencies in GHz and the two maps keyed by
// marker index.
struct CircuitMarkers {
    std::vector<double> markers;
    std::map<int, double> markerBWs;
    std::map<int, int> markerOutPorts;
    bool operator==(const CircuitMarkers&) const = default;
};

// The circuit file text (compact JSON, version "1.3") of the model's whole state. Throws
// korvex::Error when a value cannot be written (a non-finite number anywhere), the markers are
// ones the reader would refuse (more than a chart takes, or one beyond the markers field's rule),
// or the text is one the reader would refuse for its size (checkJsonTextToWrite).
std::string encodeCircuitFile(const SimulatorModel& model, const CircuitMarkers& markers,
                              const std::string& timestamp);

// What opening a circuit file yields: the model to install (the circuit, set-up, substrate, ports,
// targets and matching options of the file over the current ones, one undo snapshot of the circuit
// shown before, selection cleared, FN mode off) and the markers when the file holds them.
struct LoadedCircuit {
    SimulatorModel model;
    std::optional<CircuitMarkers> markers;
    // Real parts whose data the installed library could not give.
    int missingParts = 0;
    // The causes of the stored markers left out because the markers field's rule refuses them.
    std::vector<std::string> droppedMarkers;
};

// What the reader takes on: the rule of every file built whole as JSON (rf/json_budget.h), and
// at most kMaxCircuitBlocks blocks.
inline constexpr std::uint64_t kMaxCircuitFileBytes = kMaxJsonFileBytes;
inline constexpr std::size_t kMaxCircuitBlocks = 10000;
inline constexpr std::uint64_t kMaxCircuitJsonBytes = kMaxJsonBuildBytes;

// Throws korvex::Error, naming the size and the limit, for a size beyond kMaxCircuitFileBytes, in the
// words decodeCircuitFile uses for a text that long. The reader does not call it: the file gate it
// reads through refuses a larger file before reading it (rf/file_gate.h), and decodeCircuitFile
// refuses the text.
void checkCircuitFileSize(std::uint64_t bytes);

// Reads, decodes and validates the whole file before anything is kept; `current` is never changed.
// Throws korvex::Error with the cause for text that is not a JSON object, a value of the wrong type,
// an integer with a fraction, a negative index, a key that is not a decimal integer, a data set
// whose points are not N x N values alike, or a block whose ports lie beyond its data set; and for
// a text beyond kMaxCircuitFileBytes, one whose document would cost more than kMaxCircuitJsonBytes,
// or a circuit of more than kMaxCircuitBlocks blocks.
LoadedCircuit decodeCircuitFile(const SimulatorModel& current, std::string_view text);

// Library data of real parts whose data is missing, from the model's library; S-parameter blocks
// keep theirs. Returns how many real elements stayed without data.
int reloadLibraryFiles(const SimulatorModel& model, std::vector<CircuitBlock>& blocks);

// Ids of the circuit made unique: the device is "DUT_SNP", other blocks that collide with an id
// seen before (or take a reserved one) get fresh ids, and the id counter moves past the largest
// "blk_<n>" loaded.
void renewCollidingIds(SimCircuit& circuit);

// The simulator snapshot: sweep, ports and the circuit, in the order the side panel stores it, and
// after them the tuning markers when given, each with its bandwidth and output port, as a circuit
// file keeps them ("tuningMarkers"). Throws korvex::Error for markers the reader would refuse.
nlohmann::ordered_json simulatorSnapshot(const SimCircuit& circuit,
                                         const CircuitMarkers* tuningMarkers = nullptr);

// A simulator snapshot read from its JSON object: the values present, the chain, the device and the
// branches (one empty branch for port 2 when it holds none) and the tuning markers, read as a
// circuit file's are (none for a snapshot that holds none). Reading a long device takes a while;
// installing what was read does not.
struct SimulatorSnapshot {
    std::optional<double> startFreq, endFreq;
    std::optional<long long> numPoints, inputPortIndex, activeOutputPort;
    std::vector<CircuitBlock> inputBlocks;
    std::optional<CircuitBlock> dutBlock;
    std::map<int, std::vector<CircuitBlock>> outputBranches;
    std::optional<CircuitMarkers> tuningMarkers;
};
// Reads and checks every value that needs no tab; throws korvex::Error with the cause.
SimulatorSnapshot readSimulatorSnapshot(const nlohmann::json& snapshot);

// Checks what depends on the model (the sweep and the port numbers, absent values taken as the
// model's), throwing korvex::Error before anything changes; then sets the sweep and port values
// present, the chain, the device and the branches, and reloads library data. Returns how many real
// elements stayed without data. `tuningMarkers`, when given, receives the snapshot's tuning markers.
int applySimulatorSnapshot(SimulatorModel& model, SimulatorSnapshot snapshot,
                           std::optional<CircuitMarkers>* tuningMarkers = nullptr);
// The same from the JSON object: read, then applied.
int applySimulatorSnapshot(SimulatorModel& model, const nlohmann::json& snapshot,
                           std::optional<CircuitMarkers>* tuningMarkers = nullptr);
// The checks of applySimulatorSnapshot on a fresh model, for a caller that must refuse a bad
// snapshot before it changes anything else; absent values are taken as a fresh tab's.
void checkSimulatorSnapshot(const SimulatorSnapshot& snapshot);
void checkSimulatorSnapshot(const nlohmann::json& snapshot);

}  // namespace korvex

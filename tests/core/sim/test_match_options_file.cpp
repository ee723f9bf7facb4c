/*
 * Checks that every matching option of a SimulatorModel comes back unchanged after
 * encodeCircuitFile and then decodeCircuitFile, and that enumerations are written to the JSON as
 * integer indexes. withOptions builds a model with all options set, varying with k, and
 * expectSameOptions compares two models option by option. The first test runs both for six values
 * of k, decoding once over a default model and once over a model with other options. The second
 * test reads the encoded JSON directly and decodes an edited copy of it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/circuit_file.h"

using namespace korvex;
using Json = nlohmann::json;

namespace {

// The twelve tuning ranges and the input targets: plain numbers of the set-up.
constexpr double SimulatorModel::*kNumbers[] = {&SimulatorModel::minSeL,
                                                &SimulatorModel::maxSeL,
                                                &SimulatorModel::minShL,
                                                &SimulatorModel::maxShL,
                                                &SimulatorModel::minSeC,
                                                &SimulatorModel::maxSeC,
                                                &SimulatorModel::minShC,
                                                &SimulatorModel::maxShC,
                                                &SimulatorModel::minStub,
                                                &SimulatorModel::maxStub,
                                                &SimulatorModel::minTL,
                                                &SimulatorModel::maxTL,
                                                &SimulatorModel::inputTargetZReal,
                                                &SimulatorModel::inputTargetZImag,
                                                &SimulatorModel::inputTargetRL};

// Every matching option of the Simulator, away from its default; `k` varies the enumerations so
// that each of their values is written and read at least once.
SimulatorModel withOptions(int k) {
    SimulatorModel m;
    // d is 0.25 at k = 0 and grows by 0.25 per step, while the numbers are spaced 3.5 apart. Up to
    // k = 6 (d = 1.75) no two numbers collide, and withOptions(k) and withOptions(k + 1) differ in
    // every number.
    const double d = 0.25 * (k + 1);
    // Each number apart from the others and from its default.
    for (std::size_t i = 0; i < std::size(kNumbers); ++i) m.*kNumbers[i] = 0.15 + 3.5 * i + d;
    // The three maps use different port sets (1 and 3, then 1 and 2, then 1 and 3), so each map's
    // keys have to be restored separately.
    m.outputTargetRLMap = {{1, -12.5}, {3, -18 - d}};
    m.outZRealMap = {{1, 75.0 + d}, {2, 12.5}};
    m.outZImagMap = {{1, -3.0}, {3, 8.0 + d}};
    m.selectedMatchOutputPorts = {3, 1};  // the order in which they were ticked
    m.targetBWs = {20 + d, 35.5};
    // k % 2 switches the TargetMode value and the tune mode together, so over k = 0..5 each value
    // is written three times.
    m.targetMode = static_cast<TargetMode>(k % 2);
    m.tuneMode = k % 2 ? TuneMode::targetZ : TuneMode::minimizeLoss;
    m.matchComponentType = k % 2 ? "MLIN" : "L/C";
    m.isAutoTopology = k % 2 == 0;
    m.isAutoCircuitCfg = k % 3 == 0;
    // The three configurations are offset by one from each other, so within one model they never
    // repeat, and k % 3 cycles each of them through all three values.
    m.circuitCfg = static_cast<CircuitConfig>(k % 3);
    m.inputCircuitCfg = static_cast<CircuitConfig>((k + 1) % 3);
    m.outputCircuitCfg = static_cast<CircuitConfig>((k + 2) % 3);
    // For k = 0..4 the input topology takes all five indexes, and the output entries are shifted
    // by 1 and 3.
    m.inputTopology = static_cast<MatchTopology>(k % 5);
    m.outputTopologies = {{1, static_cast<MatchTopology>((k + 1) % 5)},
                          {3, static_cast<MatchTopology>((k + 3) % 5)}};
    return m;
}

void expectSameOptions(const SimulatorModel& a, const SimulatorModel& b) {
    // The streamed index identifies the failing member by its position in kNumbers.
    for (std::size_t i = 0; i < std::size(kNumbers); ++i) EXPECT_EQ(a.*kNumbers[i], b.*kNumbers[i]) << i;
    EXPECT_EQ(a.outputTargetRLMap, b.outputTargetRLMap);
    EXPECT_EQ(a.outZRealMap, b.outZRealMap);
    EXPECT_EQ(a.outZImagMap, b.outZImagMap);
    EXPECT_EQ(a.selectedMatchOutputPorts, b.selectedMatchOutputPorts);
    EXPECT_EQ(a.targetBWs, b.targetBWs);
    EXPECT_EQ(a.targetMode, b.targetMode);
    EXPECT_EQ(a.tuneMode, b.tuneMode);
    EXPECT_EQ(a.matchComponentType, b.matchComponentType);
    EXPECT_EQ(a.isAutoTopology, b.isAutoTopology);
    EXPECT_EQ(a.isAutoCircuitCfg, b.isAutoCircuitCfg);
    EXPECT_EQ(a.circuitCfg, b.circuitCfg);
    EXPECT_EQ(a.inputCircuitCfg, b.inputCircuitCfg);
    EXPECT_EQ(a.outputCircuitCfg, b.outputCircuitCfg);
    EXPECT_EQ(a.inputTopology, b.inputTopology);
    EXPECT_EQ(a.outputTopologies, b.outputTopologies);
}

}  // namespace

TEST(MatchOptionsFile, EveryOptionSurvivesSaveAndOpen) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const SimulatorModel saved = withOptions(k);
        // Decoding over a default-constructed model shows that the options are read from the file.
        const SimulatorModel opened =
            decodeCircuitFile(SimulatorModel{}, encodeCircuitFile(saved, {}, "t")).model;
        expectSameOptions(opened, saved);
        // Opening over a model with other options replaces them all.
        const SimulatorModel over =
            decodeCircuitFile(withOptions(k + 1), encodeCircuitFile(saved, {}, "t")).model;
        expectSameOptions(over, saved);
    }
}

TEST(MatchOptionsFile, EnumerationsAreStoredByTheirIndexes) {
    // The model starts from k = 0, so d = 0.25 in the expected numbers below.
    SimulatorModel m = withOptions(0);
    m.targetMode = TargetMode::targetReturnLoss;
    m.tuneMode = TuneMode::targetZ;
    m.circuitCfg = CircuitConfig::seriesC;
    m.inputCircuitCfg = CircuitConfig::transmissionLine;
    m.outputCircuitCfg = CircuitConfig::seriesL;
    m.inputTopology = MatchTopology::t_type;
    m.outputTopologies = {{1, MatchTopology::double_stub}};
    // Parsing the encoded text checks the stored layout itself: the sections ports, topology and
    // ranges, and integer values for enumerations.
    const Json doc = Json::parse(encodeCircuitFile(m, {}, "t"));
    EXPECT_EQ(doc["ports"]["targetMode"], 1);
    // The port list keeps the tick order [3, 1] and is not sorted. Map keys are written as
    // strings, and port 3 of outputTargetRLMap holds -18 - 0.25 = -18.25.
    EXPECT_EQ(doc["ports"]["selectedMatchOutputPorts"], Json::array({3, 1}));
    EXPECT_EQ(doc["ports"]["outputTargetRLMap"]["3"], -18.25);
    EXPECT_EQ(doc["topology"]["tuneModeIndex"], 1);
    // seriesC is stored as 1, transmissionLine as 2 and seriesL as 0.
    EXPECT_EQ(doc["topology"]["circuitCfgIndex"], 1);
    EXPECT_EQ(doc["topology"]["inputCircuitCfgIndex"], 2);
    EXPECT_EQ(doc["topology"]["outputCircuitCfgIndex"], 0);
    EXPECT_EQ(doc["topology"]["inputTopologyIndex"], 3);
    EXPECT_EQ(doc["topology"]["outputTopologies"]["1"], 4);
    // maxShC is kNumbers index 7, so its value is 0.15 + 24.5 + 0.25 = 24.9.
    EXPECT_EQ(doc["ranges"]["maxShC"], 0.15 + 3.5 * 7 + 0.25);

    // A file written with the trajectory tune mode opens with minimised loss.
    Json old = doc;
    // Only tuneModeIndex is changed on the copy, and every other field stays as encoded, so the
    // check tests how index 0 is read.
    old["topology"]["tuneModeIndex"] = 0;
    // Index 0 decodes to TuneMode::minimizeLoss, even though the encoded model had targetZ.
    EXPECT_EQ(decodeCircuitFile(SimulatorModel{}, old.dump()).model.tuneMode, TuneMode::minimizeLoss);
}

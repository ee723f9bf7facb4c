#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/circuit_file.h"

using namespace korvex;
using Json = nlohmann::json;

namespace {

// Every matching option of the Simulator, away from its default; `k` varies the enumerations so
// that each of their values is written and read at least once.
SimulatorModel withOptions(int k) {
    SimulatorModel m;
    const double d = 0.25 * (k + 1);
    m.minSeL = 0.3 + d;
    m.maxSeL = 40 + d;
    m.minShL = 0.7 + d;
    m.maxShL = 33 + d;
    m.minSeC = 0.4 + d;
    m.maxSeC = 47 + d;
    m.minShC = 0.15 + d;
    m.maxShC = 4.5 + d;
    m.minStub = 1 + d;
    m.maxStub = 35 + d;
    m.minTL = 2 + d;
    m.maxTL = 45 + d;
    m.inputTargetZReal = 25 + d;
    m.inputTargetZImag = -7.5 - d;
    m.inputTargetRL = -14 - d;
    m.outputTargetRLMap = {{1, -12.5}, {3, -18 - d}};
    m.outZRealMap = {{1, 75.0 + d}, {2, 12.5}};
    m.outZImagMap = {{1, -3.0}, {3, 8.0 + d}};
    m.selectedMatchOutputPorts = {3, 1};  // the order in which they were ticked
    m.targetBWs = {20 + d, 35.5};
    m.targetMode = static_cast<TargetMode>(k % 2);
    m.tuneMode = k % 2 ? TuneMode::targetZ : TuneMode::minimizeLoss;
    m.matchComponentType = k % 2 ? "MLIN" : "L/C";
    m.isAutoTopology = k % 2 == 0;
    m.isAutoCircuitCfg = k % 3 == 0;
    m.circuitCfg = static_cast<CircuitConfig>(k % 3);
    m.inputCircuitCfg = static_cast<CircuitConfig>((k + 1) % 3);
    m.outputCircuitCfg = static_cast<CircuitConfig>((k + 2) % 3);
    m.inputTopology = static_cast<MatchTopology>(k % 5);
    m.outputTopologies = {{1, static_cast<MatchTopology>((k + 1) % 5)},
                          {3, static_cast<MatchTopology>((k + 3) % 5)}};
    return m;
}

void expectSameOptions(const SimulatorModel& a, const SimulatorModel& b) {
    EXPECT_EQ(a.minSeL, b.minSeL);
    EXPECT_EQ(a.maxSeL, b.maxSeL);
    EXPECT_EQ(a.minShL, b.minShL);
    EXPECT_EQ(a.maxShL, b.maxShL);
    EXPECT_EQ(a.minSeC, b.minSeC);
    EXPECT_EQ(a.maxSeC, b.maxSeC);
    EXPECT_EQ(a.minShC, b.minShC);
    EXPECT_EQ(a.maxShC, b.maxShC);
    EXPECT_EQ(a.minStub, b.minStub);
    EXPECT_EQ(a.maxStub, b.maxStub);
    EXPECT_EQ(a.minTL, b.minTL);
    EXPECT_EQ(a.maxTL, b.maxTL);
    EXPECT_EQ(a.inputTargetZReal, b.inputTargetZReal);
    EXPECT_EQ(a.inputTargetZImag, b.inputTargetZImag);
    EXPECT_EQ(a.inputTargetRL, b.inputTargetRL);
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
    SimulatorModel m = withOptions(0);
    m.targetMode = TargetMode::targetReturnLoss;
    m.tuneMode = TuneMode::targetZ;
    m.circuitCfg = CircuitConfig::seriesC;
    m.inputCircuitCfg = CircuitConfig::transmissionLine;
    m.outputCircuitCfg = CircuitConfig::seriesL;
    m.inputTopology = MatchTopology::t_type;
    m.outputTopologies = {{1, MatchTopology::double_stub}};
    const Json doc = Json::parse(encodeCircuitFile(m, {}, "t"));
    EXPECT_EQ(doc["ports"]["targetMode"], 1);
    EXPECT_EQ(doc["ports"]["selectedMatchOutputPorts"], Json::array({3, 1}));
    EXPECT_EQ(doc["ports"]["outputTargetRLMap"]["3"], -18.25);
    EXPECT_EQ(doc["topology"]["tuneModeIndex"], 1);
    EXPECT_EQ(doc["topology"]["circuitCfgIndex"], 1);
    EXPECT_EQ(doc["topology"]["inputCircuitCfgIndex"], 2);
    EXPECT_EQ(doc["topology"]["outputCircuitCfgIndex"], 0);
    EXPECT_EQ(doc["topology"]["inputTopologyIndex"], 3);
    EXPECT_EQ(doc["topology"]["outputTopologies"]["1"], 4);
    EXPECT_EQ(doc["ranges"]["maxShC"], 4.75);

    // A file written with the trajectory tune mode opens with minimised loss.
    Json old = doc;
    old["topology"]["tuneModeIndex"] = 0;
    EXPECT_EQ(decodeCircuitFile(SimulatorModel{}, old.dump()).model.tuneMode, TuneMode::minimizeLoss);
}

/*
 * Tests the circuit file writer and reader, and the simulator snapshot writer and reader that
 * share their rules. Most tests build a SimulatorModel, often through richModel, and write it with
 * encodeCircuitFile or simulatorSnapshot. They then read it back with decodeCircuitFile or
 * applySimulatorSnapshot and compare fields, block text and markers. Other tests feed hand-written
 * JSON to check defaults, the mapping of enumeration indexes, the dropping of refused markers,
 * renamed block ids and limits on size and block count. Refusals are expected as Error, with
 * message fragments checked, and a refused snapshot must leave the model unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "sim/circuit_file.h"
#include "sim/circuit_values.h"
#include "sim/component_lookup.h"

using namespace korvex;
using Json = nlohmann::json;

namespace {

// Builds RF data with `points` frequency points at 1.0, 2.0 and so on, each holding ports*ports
// S-parameters all equal to Complex(0.2, -0.1*i). For example, ports 3 and points 2 give two
// points of 9 values: (0.2, 0) at 1.0 and (0.2, -0.1) at 2.0.
RFFilePtr data(const std::string& name, int ports, int points = 2) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < points; ++i)
        pts.emplace_back(1.0 + i,
                         SParamList(static_cast<std::size_t>(ports * ports), Complex(0.2, -0.1 * i)));
    return makeRFFile(name, std::move(pts));
}

// Two parts, a 2.2 nH inductor and a 1 pF capacitor. The loader gives every part 3-point 2-port
// data, so a block holding 3 points got its data from this library rather than from a file.
ComponentList library() {
    return ComponentList({{"L22", 2.2e-9, "L"}, {"C10", 1e-12, "C"}},
                         [](const ComponentDef& p) { return data(p.pn + "_series.s2p", 2, 3); });
}

// A circuit that uses every group of the file: device, both sides, a real part, markers.
SimulatorModel richModel(const ComponentLookup* lib) {
    // lib may be nullptr in tests that never need library data for real parts.
    SimulatorModel m;
    m.library = lib;
    // A 3-port device, so output ports 2 and 3 both exist for the branches below.
    m.installDevice(data("dev.s3p", 3));
    m.inputPortIndex = 1;
    m.activeOutputPort = 3;
    // blk_1 is a real 2.2 nH part that matches the library's inductor. blk_2 carries its own
    // one-point data, which has to be written into the file because no library holds it.
    m.inputBlocks = {{.id = "blk_1", .type = BlockType::seriesL, .value = 2.2e-9, .isReal = true},
                     {.id = "blk_2", .type = BlockType::s2p, .s2pFile = data("Z2P_E", 2, 1)}};
    // Branches are keyed by output port number: port 2 holds a shunt C and port 3 a line.
    m.outputBranches = {{2, {{.id = "blk_3", .type = BlockType::shuntC, .value = 1.5e-12}}},
                        {3, {{.id = "blk_4", .type = BlockType::seriesLine, .value = 50, .value2 = 90}}}};
    m.startFreq = 1.5;
    m.endFreq = 3.25;
    m.numPoints = 401;
    m.er = 4.4;
    m.hUnit = "mil";
    m.calcZ0 = 35;
    m.calcEL = 45;
    m.selectedMatchOutputPorts = {2, 3};
    m.outZRealMap = {{2, 25.0}, {3, 75.0}};
    m.outputTargetRLMap = {{3, -15.0}};
    m.targetMode = TargetMode::targetImpedance;
    m.targetBWs = {20, 40};
    m.matchComponentType = "MLIN";
    m.isAutoTopology = false;
    m.circuitCfg = CircuitConfig::transmissionLine;
    m.inputCircuitCfg = CircuitConfig::seriesC;
    m.inputTopology = MatchTopology::pi_type;
    m.outputTopologies = {{2, MatchTopology::t_type}};
    m.tuneMode = TuneMode::targetZ;
    m.minSeL = 0.3;
    m.maxTL = 25;
    // Gives real input blocks their library data, so blk_1 matches what decoding with the same
    // library yields and the blocksJson comparisons agree.
    reloadLibraryFiles(m, m.inputBlocks);
    return m;
}

// Keeps the text from the "dutBlock" key to the end, so only the circuit's blocks and the keys
// after them are compared. Both encodes use the same time text "t". If the key were missing, find
// would return npos and substr would throw std::out_of_range.
std::string blocksJson(const SimulatorModel& m) {
    return encodeCircuitFile(m, {}, "t").substr(encodeCircuitFile(m, {}, "t").find("\"dutBlock\""));
}

}  // namespace

TEST(CircuitFile, SaveAndOpenRestoreEverything) {
    const ComponentList lib = library();
    SimulatorModel m = richModel(&lib);
    // Two marker frequencies, then bandwidths keyed by marker index, then output ports keyed by
    // marker index.
    const CircuitMarkers markers{{1.5, 2.5}, {{0, 0.02}, {1, 0.1}}, {{0, 2}, {1, 3}}};
    const std::string text = encodeCircuitFile(m, markers, "2026-01-01T10:00:00.000");
    // The written file is a single line with no newline anywhere.
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // A fresh model that shares the library, so real parts can be given their data again on
    // reading.
    SimulatorModel other;
    other.library = &lib;
    const LoadedCircuit back = decodeCircuitFile(other, text);
    const SimulatorModel& r = back.model;
    ASSERT_TRUE(back.markers);
    EXPECT_EQ(*back.markers, markers);
    EXPECT_EQ(back.missingParts, 0);
    // The device and every block come back exactly as written.
    EXPECT_EQ(blocksJson(r), blocksJson(m));
    EXPECT_EQ(r.startFreq, 1.5);
    EXPECT_EQ(r.endFreq, 3.25);
    EXPECT_EQ(r.numPoints, 401);
    EXPECT_EQ(r.er, 4.4);
    EXPECT_EQ(r.hUnit, "mil");
    EXPECT_EQ(r.calcZ0, 35);
    EXPECT_EQ(r.activeOutputPort, 3);
    EXPECT_EQ(r.selectedMatchOutputPorts, (std::vector<int>{2, 3}));
    EXPECT_EQ(r.outZRealMap, m.outZRealMap);
    EXPECT_EQ(r.outputTargetRLMap, m.outputTargetRLMap);
    EXPECT_EQ(r.targetMode, TargetMode::targetImpedance);
    EXPECT_EQ(r.targetBWs, m.targetBWs);
    EXPECT_EQ(r.matchComponentType, "MLIN");
    EXPECT_FALSE(r.isAutoTopology);
    EXPECT_EQ(r.circuitCfg, CircuitConfig::transmissionLine);
    EXPECT_EQ(r.inputCircuitCfg, CircuitConfig::seriesC);
    EXPECT_EQ(r.inputTopology, MatchTopology::pi_type);
    EXPECT_EQ(r.outputTopologies, m.outputTopologies);
    EXPECT_EQ(r.tuneMode, TuneMode::targetZ);
    EXPECT_EQ(r.minSeL, 0.3);
    EXPECT_EQ(r.maxTL, 25);
    // The real inductor's data comes back from the library, not from the file.
    ASSERT_TRUE(r.inputBlocks[0].s2pFile);
    EXPECT_EQ(r.inputBlocks[0].s2pFile->s2pData.size(), 3u);
    // One undo step, back to the circuit shown before opening.
    ASSERT_EQ(r.undoStack.size(), 1u);
    // The undo entry holds the fresh model's circuit, which had no device.
    EXPECT_FALSE(r.undoStack.back().dutBlock);
}

// The reading rules of the file format: defaults, enumeration clamping, fallbacks.
TEST(CircuitFile, ReadingRules) {
    // Each case is a JSON document and a check run on the model it decodes to.
    struct Case {
        const char* doc;
        std::function<void(const SimulatorModel&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"setup":{}})",
         [](const SimulatorModel& m) {
             // An empty "setup" gives the file format's default sweep of 0.4 to 8.0 with 801
             // points.
             EXPECT_EQ(m.startFreq, 0.4);
             EXPECT_EQ(m.endFreq, 8.0);
             EXPECT_EQ(m.numPoints, 801);
         }},
        {R"({"setup":{"startFreq":1,"numPoints":5000}})",
         [](const SimulatorModel& m) {
             EXPECT_EQ(m.startFreq, 1.0);
             // A point count above the maximum is limited to 1601, while the start value is taken
             // as given.
             EXPECT_EQ(m.numPoints, 1601);
         }},
        // A range stored as typed, start above end, is swept from its lower end.
        {R"({"setup":{"startFreq":3,"endFreq":1}})",
         [](const SimulatorModel& m) {
             // The stored 3..1 is swapped to 1..3.
             EXPECT_EQ(m.startFreq, 1.0);
             EXPECT_EQ(m.endFreq, 3.0);
         }},
        {R"({"substrate":{"er":4}})",
         [](const SimulatorModel& m) {
             EXPECT_EQ(m.er, 4.0);
             EXPECT_EQ(m.calcW, 1.0);  // the file format's default, not the tab's 1.13
             EXPECT_EQ(m.calcEL, 0.0);
             EXPECT_EQ(m.hUnit, "mm");
         }},
        {R"({"inputPortIndex":2,"activeOutputPort":1})",
         [](const SimulatorModel& m) {
             // Both port numbers are taken from the top level.
             EXPECT_EQ(m.inputPortIndex, 2);
             EXPECT_EQ(m.activeOutputPort, 1);
             EXPECT_EQ(m.targetBWs, std::vector<double>{7.0});  // untouched without "ports"
         }},
        {R"({})",
         [](const SimulatorModel& m) {
             // With nothing given, input port 1 and output port 2 are used, and there are no
             // branches and no device.
             EXPECT_EQ(m.inputPortIndex, 1);
             EXPECT_EQ(m.activeOutputPort, 2);
             EXPECT_TRUE(m.outputBranches.empty());
             EXPECT_FALSE(m.dutBlock);
             EXPECT_EQ(m.minSeL, 0.6);  // no "ranges": the tab's values stay
         }},
        {R"({"ports":{"targetMode":3}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.targetMode, TargetMode::targetReturnLoss); }},
        {R"({"ports":{"targetMode":-1}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.targetMode, TargetMode::targetReturnLoss); }},
        {R"({"ports":{"targetMode":0}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.targetMode, TargetMode::targetImpedance); }},
        {R"({"topology":{"tuneModeIndex":0}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.tuneMode, TuneMode::minimizeLoss); }},
        {R"({"topology":{"tuneModeIndex":1}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.tuneMode, TuneMode::targetZ); }},
        {R"({"topology":{"tuneModeIndex":7}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.tuneMode, TuneMode::minimizeLoss); }},
        {R"({"topology":{"inputTopologyIndex":9,"outputTopologies":{"2":9,"3":2}}})",
         [](const SimulatorModel& m) {
             // Index 9 falls to a different topology on the input side (l_sh_port) than on an
             // output port (l_sh_dut). Index 2 is pi_type on either side.
             EXPECT_EQ(m.inputTopology, MatchTopology::l_sh_port);
             EXPECT_EQ(m.outputTopologies.at(2), MatchTopology::l_sh_dut);
             EXPECT_EQ(m.outputTopologies.at(3), MatchTopology::pi_type);
         }},
        {R"({"topology":{"circuitCfgIndex":5,"inputCircuitCfgIndex":1,"outputCircuitCfgIndex":8}})",
         [](const SimulatorModel& m) {
             // Config index 5 and out-of-range index 8 both give seriesL, and index 1 gives
             // seriesC.
             EXPECT_EQ(m.circuitCfg, CircuitConfig::seriesL);
             EXPECT_EQ(m.inputCircuitCfg, CircuitConfig::seriesC);
             EXPECT_EQ(m.outputCircuitCfg, CircuitConfig::seriesL);
         }},
        {R"({"topology":{"circuitCfgIndex":2}})",
         [](const SimulatorModel& m) { EXPECT_EQ(m.outputCircuitCfg, CircuitConfig::transmissionLine); }},
        {R"({"ranges":{"maxSeL":30}})",
         [](const SimulatorModel& m) {
             // Once "ranges" is present, every range it leaves out takes the file format's
             // default, not the tab's. Compare this with the empty-document case, where minSeL 0.6
             // stays.
             EXPECT_EQ(m.maxSeL, 30);
             EXPECT_EQ(m.minSeL, 0.1);
             EXPECT_EQ(m.minSeC, 0.5);
             EXPECT_EQ(m.maxShC, 5.0);
             EXPECT_EQ(m.maxStub, 10.0);
         }},
        {R"({"dutBlock":{"id":"blk_9","type":"s2p","hasTJunction":true,
              "s2pData":[{"f":1.0,"s":[[0.1,0],[0,0],[0,0],[0.2,0]]}]}})",
         [](const SimulatorModel& m) {
             // A device always gets the id DUT_SNP, and its T-junction flag is dropped.
             ASSERT_TRUE(m.dutBlock);
             EXPECT_EQ(m.dutBlock->id, "DUT_SNP");
             EXPECT_FALSE(m.dutBlock->hasTJunction);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // Each case starts from a fresh model whose targetBWs is {7.0}, so a check can tell which
        // fields the file left alone.
        SimulatorModel current;
        current.targetBWs = {7.0};
        c.check(decodeCircuitFile(current, c.doc).model);
    }
}

TEST(CircuitFile, MalformedFilesAreRefused) {
    // In order these are: not JSON; a top-level array; a float point count; a string frequency;
    // "setup" as an array; a negative tune mode (unlike 7, which maps); a negative output
    // topology; a non-numeric branch key; a non-numeric marker key; 3 S-values, which is not a
    // square count; points of different sizes; an output port beyond 2-port data; and an input
    // port beyond a 2-port device.
    const char* bad[] = {
        "not json",
        "[1,2]",
        R"({"setup":{"numPoints":801.0}})",
        R"({"setup":{"startFreq":"1"}})",
        R"({"setup":[]})",
        R"({"topology":{"tuneModeIndex":-1}})",
        R"({"topology":{"outputTopologies":{"2":-3}}})",
        R"({"outputBranches":{"x":[]}})",
        R"({"tuningMarkers":{"markerBWs":{"a":0.1}}})",
        R"({"inputBlocks":[{"type":"s2p","s2pData":[{"f":1,"s":[[0,0],[0,0],[0,0]]}]}]})",
        R"({"inputBlocks":[{"type":"s2p","s2pData":[{"f":1,"s":[[0,0]]},{"f":2,"s":[[0,0],[0,0],[0,0],[0,0]]}]}]})",
        R"({"inputBlocks":[{"type":"s2p","snpPortOut":3,"s2pData":[{"f":1,"s":[[0,0],[0,0],[0,0],[0,0]]}]}]})",
        R"({"ports":{"inputPortIndex":4},"dutBlock":{"type":"s2p","s2pData":[{"f":1,"s":[[0,0],[0,0],[0,0],[0,0]]}]}})",
    };
    for (const char* doc : bad) {
        SCOPED_TRACE(doc);
        // Every one of these must throw Error instead of loading with defaults.
        EXPECT_THROW(decodeCircuitFile(SimulatorModel{}, doc), Error);
    }
}

TEST(CircuitFile, TuningMarkersTakeTheMarkerFieldsRule) {
    // Refused with the words the markers field uses for the same value, naming the file's key.
    const auto fieldSays = [](double mhz) {
        try {
            checkMarkerFrequencyMhz(mhz, "\"Marker (MHz)\"");
        } catch (const Error& e) {
            return std::string(e.what()).substr(std::string("\"Marker (MHz)\"").size());
        }
        return std::string("(taken)");
    };
    // These are below 0, a huge value that overflows on conversion to MHz, and a value just above
    // the 10000 end accepted further down.
    for (const double ghz : {-0.5, 1e300, 10000.001}) {
        // A stored marker the rule refuses is left out and named, in the field's words: the circuit
        // and the other markers load, each bandwidth staying with its marker.
        const nlohmann::json doc = {
            {"tuningMarkers",
             {{"markers", {1.5, ghz, 2.5}}, {"markerBWs", {{"0", 0.02}, {"1", 0.03}, {"2", 0.04}}}}}};
        SCOPED_TRACE(doc.dump());
        // The marker at index 1 is refused, but the rest of the document still loads.
        const LoadedCircuit loaded = decodeCircuitFile(SimulatorModel{}, doc.dump());
        ASSERT_TRUE(loaded.markers);
        // Bandwidth "2" follows its marker to index 1, and bandwidth "1" is dropped together with
        // its marker.
        EXPECT_EQ(*loaded.markers, (CircuitMarkers{{1.5, 2.5}, {{0, 0.02}, {1, 0.04}}, {}}));
        // There is one entry per dropped marker: the file's key followed by the field's wording.
        EXPECT_EQ(loaded.droppedMarkers,
                  std::vector<std::string>{"\"tuningMarkers\"" + fieldSays(ghz * 1000.0)});
        // Nor is a circuit holding such a marker written: the program never saves a file it
        // would not open.
        try {
            (void)encodeCircuitFile(SimulatorModel{}, {{1.5, ghz}, {{0, 0.02}}, {}}, "");
            // The writer must throw the same message the reader records for the dropped marker.
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "\"tuningMarkers\"" + fieldSays(ghz * 1000.0));
        }
    }
    // The field's own ends are taken, written and read back.
    const nlohmann::json ends = {{"tuningMarkers", {{"markers", {0.0, 10000.0}}}}};
    // Exactly 0 and 10000 are accepted.
    const auto loaded = decodeCircuitFile(SimulatorModel{}, ends.dump());
    ASSERT_TRUE(loaded.markers);
    EXPECT_EQ(loaded.markers->markers, (std::vector<double>{0.0, 10000.0}));
    // Marker 0 has no bandwidth or port here, and the maps still round trip unchanged.
    const CircuitMarkers atEnds{{0.0, 10000.0}, {{1, 0.05}}, {{1, 3}}};
    const auto reopened =
        decodeCircuitFile(SimulatorModel{}, encodeCircuitFile(SimulatorModel{}, atEnds, ""));
    ASSERT_TRUE(reopened.markers);
    EXPECT_EQ(*reopened.markers, atEnds);
}

TEST(CircuitFile, NonFiniteValuesAreNotWritten) {
    SimulatorModel m;
    // A NaN substrate constant is refused when writing.
    m.er = std::nan("");
    EXPECT_THROW(encodeCircuitFile(m, {}, "t"), Error);
    m.er = 3.48;
    // An infinite block value is refused when writing, just as a non-finite substrate value is.
    m.inputBlocks = {{.type = BlockType::seriesL, .value = INFINITY}};
    EXPECT_THROW(encodeCircuitFile(m, {}, "t"), Error);
}

TEST(CircuitFile, LoadedIdsAreUniqueAndMissingPartsCounted) {
    const ComponentList lib = library();
    SimulatorModel current;
    current.library = &lib;
    // Two blocks share blk_5, and the branch uses the reserved ids DUT_SNP and P2_FIXED.
    const std::string doc = R"({"inputBlocks":[{"id":"blk_5","type":"seriesL","value":3e-9,"isReal":true},
        {"id":"blk_5","type":"shuntC","value":1e-12,"isReal":true}],
        "outputBranches":{"2":[{"id":"DUT_SNP","type":"seriesR","value":10},{"id":"P2_FIXED","type":"seriesR"}]}})";
    const LoadedCircuit r = decodeCircuitFile(current, doc);
    std::set<std::string> ids;
    for (const auto& b : r.model.inputBlocks) ids.insert(b.id);
    for (const auto& b : r.model.outputBranches.at(2)) ids.insert(b.id);
    // Four distinct ids, so the duplicate was renamed and neither reserved id survives.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_FALSE(ids.count("DUT_SNP"));
    EXPECT_FALSE(ids.count("P2_FIXED"));
    // The first block keeps its id, so only the later duplicate is renamed.
    EXPECT_EQ(r.model.inputBlocks[0].id, "blk_5");
    // 3 nH is not in the library: one real part without data; 1 pF is.
    EXPECT_EQ(r.missingParts, 1);
    // The block with no library match loads without data, while the capacitor gets its data.
    EXPECT_FALSE(r.model.inputBlocks[0].s2pFile);
    EXPECT_TRUE(r.model.inputBlocks[1].s2pFile);
    // New blocks never take a loaded id.
    const auto n = parseInteger(CircuitBlock::nextId().substr(4));
    EXPECT_GT(*n, 5);
}

TEST(SimulatorSnapshot, RoundTripAndPartialSnapshots) {
    const ComponentList lib = library();
    SimulatorModel m = richModel(&lib);
    // Passed through dump and parse, so the snapshot is read the way a saved configuration would
    // be.
    const Json snap = Json::parse(simulatorSnapshot(m).dump());
    std::vector<std::string> keys;
    // ordered_json keeps the key order the snapshot writes, which the expected list below fixes.
    const nlohmann::ordered_json ordered = simulatorSnapshot(m);
    for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"startFreq", "endFreq", "numPoints", "inputPortIndex",
                                        "activeOutputPort", "inputBlocks", "dutBlock", "outputBranches"}));

    SimulatorModel other;
    other.library = &lib;
    // Applying the full snapshot restores the blocks, the point count and the library data of real
    // parts.
    applySimulatorSnapshot(other, snap);
    EXPECT_EQ(blocksJson(other), blocksJson(m));
    EXPECT_EQ(other.numPoints, 401);
    ASSERT_TRUE(other.inputBlocks[0].s2pFile);

    // Only a chain: sweep and ports stay, no device, one empty branch for port 2; "x" lands on 2.
    SimulatorModel partial = richModel(&lib);
    // With only "inputBlocks", the sweep and ports stay, the device is removed, and the branches
    // are reset to one empty branch for port 2.
    applySimulatorSnapshot(partial, Json::parse(R"({"inputBlocks":[{"type":"seriesR","value":5}]})"));
    EXPECT_EQ(partial.startFreq, 1.5);
    EXPECT_EQ(partial.activeOutputPort, 3);
    EXPECT_FALSE(partial.dutBlock);
    ASSERT_EQ(partial.outputBranches.size(), 1u);
    EXPECT_TRUE(partial.outputBranches.at(2).empty());
    // In a snapshot a non-numeric branch key is put on port 2, whereas a circuit file refuses it.
    applySimulatorSnapshot(partial, Json::parse(R"({"outputBranches":{"x":[{"type":"seriesR"}]}})"));
    EXPECT_EQ(partial.outputBranches.at(2).size(), 1u);
    // A start above the stored end takes the end's place.
    applySimulatorSnapshot(partial, Json::parse(R"({"startFreq":9})"));
    EXPECT_EQ(partial.startFreq, 3.25);
    EXPECT_EQ(partial.endFreq, 9.0);

    // A wrong type changes nothing.
    SimulatorModel kept = richModel(&lib);
    // The point count is valid but "inputBlocks" is not, so the whole snapshot is refused. All of
    // it is checked before any field is applied, which is why 401 stays.
    EXPECT_THROW(applySimulatorSnapshot(kept, Json::parse(R"({"numPoints":3,"inputBlocks":7})")), Error);
    EXPECT_EQ(kept.numPoints, 401);
}

// The snapshot keeps each tuning marker's bandwidth and output port, read as a circuit file reads
// them: a marker the field refuses is left out and the others keep their own.
TEST(SimulatorSnapshot, TuningMarkersKeepTheirBandwidthsAndPorts) {
    // No library is needed here because only markers are compared.
    SimulatorModel m = richModel(nullptr);
    const CircuitMarkers markers{{2.352, 1.9}, {{0, 0.559}, {1, 0.03}}, {{0, 1}, {1, 3}}};
    // Markers are given through a pointer and written as the last key.
    const nlohmann::ordered_json snap = simulatorSnapshot(m, &markers);
    EXPECT_EQ(std::prev(snap.end()).key(), "tuningMarkers");
    std::optional<CircuitMarkers> read;
    SimulatorModel other;
    // The read markers come back through the optional out-parameter.
    applySimulatorSnapshot(other, Json::parse(snap.dump()), &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, markers);

    // A snapshot without them, as written before, gives none and loads as it did.
    read.reset();
    // A snapshot written without markers must leave the optional empty.
    applySimulatorSnapshot(other, Json::parse(simulatorSnapshot(m).dump()), &read);
    EXPECT_FALSE(read);

    // A refused marker is put first. Once it is dropped, bandwidth "1" and port "1" move with
    // their marker to index 0, which gives back the original markers.
    Json earlier = Json::parse(snap.dump());
    earlier["tuningMarkers"]["markers"] = {-0.5, 2.352, 1.9};
    earlier["tuningMarkers"]["markerBWs"] = {{"0", 0.1}, {"1", 0.559}, {"2", 0.03}};
    earlier["tuningMarkers"]["markerOutPorts"] = {{"0", 2}, {"1", 1}, {"2", 3}};
    applySimulatorSnapshot(other, earlier, &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, markers);

    // Markers its reader would refuse are never written.
    const CircuitMarkers beyond{{-1.0}, {}, {}};
    // A marker below 0 makes the snapshot writer throw.
    EXPECT_THROW((void)simulatorSnapshot(m, &beyond), Error);
}

TEST(SimulatorSnapshot, PortNumbersFollowTheCircuitFileRule) {
    // Each refused the same way by both readers, naming the field; the snapshot changes nothing.
    const std::string twoPortDut =
        R"("dutBlock":{"type":"s2p","s2pData":[{"f":1,"s":[[0.1,0],[0.2,0],[0.3,0],[0.4,0]]}]})";
    struct Case {
        std::string ports;  // the port values, as the snapshot holds them
        const char* named;
    } cases[] = {
        {R"("inputPortIndex":0)", "the input port (\"inputPortIndex\") is 0: port numbers start at 1"},
        {R"("activeOutputPort":-2)", "the output port (\"activeOutputPort\") is -2: port numbers start at 1"},
        {R"("outputBranches":{"0":[]})", "(\"outputBranches\" key \"0\"): port numbers start at 1"},
        {R"("inputPortIndex":3,)" + twoPortDut, "(\"inputPortIndex\") is 3, beyond the 2-port device"},
        {R"("tuningMarkers":{"markers":[2.0],"markerOutPorts":{"0":1.5}})", "markerOutPorts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports);
        // The same text is a snapshot and a circuit file without "ports".
        const std::string text = "{" + c.ports + "}";
        SimulatorModel m = richModel(nullptr);
        // Taken before the readers run, so a refusal can be shown to change nothing.
        const auto before = simulatorSnapshot(m);
        // Applying, checking only, and decoding as a circuit file must each refuse with the named
        // text.
        for (auto read : {std::function<void()>([&] { applySimulatorSnapshot(m, Json::parse(text)); }),
                          std::function<void()>([&] { checkSimulatorSnapshot(Json::parse(text)); }),
                          std::function<void()>([&] { decodeCircuitFile(SimulatorModel{}, text); })}) {
            try {
                read();
                ADD_FAILURE() << "taken";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            }
        }
        // A refused snapshot left every field as it was.
        EXPECT_EQ(simulatorSnapshot(m), before);
    }
    // What the tab itself makes passes: a 2-port device with its ports, a branch of port 2.
    SimulatorModel ok;
    // Input port 2 on a 2-port device, with a branch keyed 1, is accepted.
    EXPECT_NO_THROW(applySimulatorSnapshot(
        ok, Json::parse(R"({"inputPortIndex":2,"activeOutputPort":1,"outputBranches":{"1":[]},)" +
                        twoPortDut + "}")));
    EXPECT_EQ(ok.inputPortIndex, 2);
}

// What a device's count of points says of its text is never more than the text and the document the
// writer makes, and is the text itself when every number is 0.
TEST(CircuitFile, ADevicesSizeIsKnownFromItsPointsBeforeItsTextIsMade) {
    // These are zero, a long negative value, a tiny value and a plain one. They vary the digits
    // each number takes in text.
    for (const double value : {0.0, -0.123456789012345, 1e-300, 7.5}) {
        SCOPED_TRACE(value);
        std::vector<TouchstonePoint> pts;
        // Point i sits at frequency value*i, so for zero every number in the text is 0.
        for (int i = 0; i < 5; ++i) pts.emplace_back(value * i, SParamList(4, Complex{value, value / 2}));
        const CircuitBlock dut{.type = BlockType::s2p, .s2pFile = makeRFFile("d.s2p", pts)};
        const std::string text = dut.toJson()["s2pData"].dump();
        // A lower bound on the device data's text, given in bytes and in cost, worked out without
        // making the text.
        const JsonSize least = dut.dataJsonSizeAtLeast();
        EXPECT_LE(least.bytes, text.size());
        EXPECT_LE(least.cost, jsonCostOf(text));
        // The list's brackets in the text, a comma before its first point in the count.
        if (value == 0.0) EXPECT_EQ(least.bytes, text.size() - 1);
    }
    // A real part's data comes from the library and is not written.
    const CircuitBlock part{.type = BlockType::seriesL,
                            .s2pFile = makeRFFile("l.s2p", std::vector<TouchstonePoint>{{1.0, SParamList(4)}})};
    // A real part's data is not written, so its bound is 0 bytes.
    EXPECT_EQ(part.dataJsonSizeAtLeast().bytes, 0u);

    // A device too large for its file is refused by both writers, naming what the file would take.
    SimulatorModel m;
    // 560,000 points of 4 values each, more than the writers allow.
    m.dutBlock = CircuitBlock{
        .id = "DUT_SNP",
        .type = BlockType::s2p,
        .s2pFile = makeRFFile("huge.s2p",
                              std::vector<TouchstonePoint>(560'000, TouchstonePoint(1.0, SParamList(4))))};
    // Both the circuit file writer and the snapshot writer must refuse with the same cause.
    for (const auto& write : {std::function<void()>([&] { (void)encodeCircuitFile(m, {}, ""); }),
                              std::function<void()>([&] { (void)simulatorSnapshot(m); })}) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("too many values to load again"), std::string::npos)
                << e.what();
        }
    }
}

TEST(CircuitFile, FilesBeyondTheLimitsAreRefusedWithTheirCause) {
    // Many small blocks, each a few dozen bytes of text but far more once built.
    std::string manyBlocks = R"({"inputBlocks":[)";
    // The loop runs from 0 to kMaxCircuitBlocks inclusive, one block more than allowed. The
    // message below puts the limit at 10000.
    for (std::size_t i = 0; i <= kMaxCircuitBlocks; ++i) manyBlocks += R"({"type":"seriesR","value":1},)";
    // Replaces the trailing comma with the closing bracket.
    manyBlocks.back() = ']';
    manyBlocks += "}";
    // Empty lists cost a heap block each: 3 bytes of text, some 100 bytes of memory.
    const std::uint64_t lists = kMaxCircuitJsonBytes / 90;
    std::string manyValues;
    manyValues.reserve(lists * 3 + 20);
    manyValues += R"({"targetBWs":[)";
    // Every "[]" is a nested empty list, and the final "1]" closes the outer list.
    for (std::uint64_t i = 0; i < lists; ++i) manyValues += "[],";
    manyValues += "1]}";

    struct Case {
        const std::string* text;
        const char* cause;
    };
    for (const Case& c : {Case{&manyBlocks, "10001 blocks, more than the 10000"},
                          Case{&manyValues, "too many values to load"}}) {
        SCOPED_TRACE(c.cause);
        SimulatorModel current;
        current.er = 4.0;
        try {
            (void)decodeCircuitFile(current, *c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
        // A refused file leaves the current model untouched.
        EXPECT_EQ(current.er, 4.0);
    }

    // A size beyond the limit is refused, naming both.
    EXPECT_NO_THROW(checkCircuitFileSize(kMaxCircuitFileBytes));
    try {
        checkCircuitFileSize(kMaxCircuitFileBytes + 1);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "the file is 129 MB, more than the 128 MB a circuit file may have");
    }

    // The snapshot is held to the same count, before anything changes.
    SimulatorModel m;
    m.numPoints = 33;
    // The snapshot carries one block too many along with a valid point count.
    Json snap = Json::parse(manyBlocks);
    snap["numPoints"] = 5;
    EXPECT_THROW(applySimulatorSnapshot(m, snap), Error);
    // The count is checked before numPoints is applied, so 33 stays.
    EXPECT_EQ(m.numPoints, 33);

    // At the limit a circuit still opens.
    std::string atLimit = R"({"inputBlocks":[)";
    // Exactly kMaxCircuitBlocks blocks still decode, every one of them.
    for (std::size_t i = 0; i < kMaxCircuitBlocks; ++i) atLimit += R"({"type":"seriesR","value":1},)";
    atLimit.back() = ']';
    atLimit += "}";
    EXPECT_EQ(decodeCircuitFile(SimulatorModel{}, atLimit).model.inputBlocks.size(), kMaxCircuitBlocks);
}

// What Save Circuit and a Simulator configuration would write beyond their reader's rules is refused
// before anything is written, naming the limit.
TEST(CircuitFile, WritersRefuseWhatTheReaderWouldRefuse) {
    SimulatorModel many;
    // kMaxCircuitBlocks input blocks plus one in the branch below makes one block over the limit.
    many.inputBlocks.assign(kMaxCircuitBlocks, CircuitBlock{.type = BlockType::seriesR, .value = 1});
    many.outputBranches[2] = {CircuitBlock{.type = BlockType::shuntC, .value = 1e-12}};
    // A device whose name alone passes the size a circuit file may have.
    std::vector<TouchstonePoint> point{TouchstonePoint(1.0, SParamList{Complex(0.5)})};
    SimulatorModel large;
    // The device name alone is kMaxCircuitFileBytes characters long, so the written file must
    // exceed the limit.
    large.dutBlock =
        CircuitBlock{.id = "DUT_SNP",
                     .type = BlockType::s2p,
                     .s2pFile = makeRFFile(std::string(kMaxCircuitFileBytes, 'n'), std::move(point))};
    struct Case {
        const SimulatorModel* model;
        bool snapshot;
        const char* cause;
    };
    for (const Case& c :
         {Case{&many, false, "the circuit has 10001 blocks, more than the 10000"},
          Case{&many, true, "the circuit has 10001 blocks, more than the 10000"},
          Case{&large, false, "more than the 128 MB a circuit file may have; nothing was written"}}) {
        SCOPED_TRACE(c.cause);
        try {
            if (c.snapshot)
                (void)simulatorSnapshot(*c.model);
            else
                (void)encodeCircuitFile(*c.model, {}, "t");
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
    }
}

TEST(CircuitFile, ManyBranchesWriteInPortOrderAndReadBack) {
    SimulatorModel m;
    // 2003 is prime and 7 is not a multiple of it, so ports 1..2000 map to distinct keys out of
    // order. Port 2 lands on 14.
    for (int port = 1; port <= 2000; ++port)
        m.outputBranches[port * 7 % 2003] = {
            {.id = "blk_" + std::to_string(port), .type = BlockType::seriesR}};
    // Entered 12 first, but written with key "3" before "12".
    m.outZRealMap = {{12, 1.0}, {3, 2.0}};
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(encodeCircuitFile(m, {}, "t"));
    int last = -1;
    // Branch keys must rise in number across the written document.
    for (auto it = doc["outputBranches"].begin(); it != doc["outputBranches"].end(); ++it) {
        EXPECT_LT(last, std::stoi(it.key()));
        last = std::stoi(it.key());
    }
    EXPECT_EQ(doc["ports"]["outZRealMap"].dump(), R"({"3":2.0,"12":1.0})");
    const LoadedCircuit back = decodeCircuitFile(SimulatorModel{}, doc.dump());
    EXPECT_EQ(back.model.outputBranches.size(), m.outputBranches.size());
    // Key 14 holds port 2's block, blk_2.
    EXPECT_EQ(back.model.outputBranches.at(14).front().id, "blk_2");
}

TEST(CircuitFile, ValuesNoPartCanHaveAreRefusedByBlockAndField) {
    struct Case {
        const char* doc;
        // Each case lists the fragments its refusal must name: the block or section, the quantity
        // and the field.
        std::vector<const char*> named;  // texts the message must hold
    } cases[] = {
        {R"({"inputBlocks":[{"id":"blk_7","type":"seriesL","value":-1e-12}]})",
         {"blk_7", "inductance", "\"value\""}},
        {R"({"inputBlocks":[{"id":"blk_7","type":"seriesL","value":1e308}]})",
         {"blk_7", "inductance", "more than"}},
        {R"({"outputBranches":{"2":[{"id":"blk_8","type":"shuntC","value":1e308}]}})",
         {"blk_8", "capacitance", "port 2"}},
        {R"({"inputBlocks":[{"id":"blk_9","type":"seriesR","value":-50}]})", {"blk_9", "resistance"}},
        {R"({"inputBlocks":[{"id":"blk_5","type":"seriesParaLC","value":1e-9,"value2":-1e-12}]})",
         {"blk_5", "capacitance", "\"value2\""}},
        {R"({"inputBlocks":[{"id":"blk_4","type":"seriesLine","value":-50,"value2":90}]})",
         {"blk_4", "impedance"}},
        {R"({"setup":{"startFreq":-1}})", {"sweep", "start frequency"}},
        {R"({"setup":{"startFreq":-1e308,"endFreq":1}})", {"sweep", "start frequency"}},
        {R"({"setup":{"startFreq":1,"endFreq":20000}})",
         {"sweep", "end frequency", "20000.0 GHz, more than the 10000.0 GHz a sweep may reach"}},
        {R"({"dutBlock":{"type":"s2p","s2pData":[{"f":20000,"s":[[0,0]]}]}})",
         {"device", "20000.0 GHz", "a sweep may reach"}},
        {R"({"ranges":{"minSeL":-1}})", {"tuning range", "Series L minimum", "\"minSeL\""}},
        {R"({"ranges":{"maxTL":20000}})", {"tuning range", "TL Length maximum", "more than the 10000.0 mm"}},
        {R"({"substrate":{"freq":20000}})", {"substrate", "tune frequency"}},
        {R"({"substrate":{"calcZ0":0}})", {"substrate", "impedance", "\"calcZ0\""}},
        {R"({"outputBranches":{"2":[{"id":"blk_3","type":"seriesL","value":1e-9},{"id":"blk_2","type":"coupler"}]}})",
         {"block 2", "blk_2", "unknown kind \"coupler\""}},
        {R"({"inputBlocks":[{"id":"blk_1","type":"port"}]})", {"blk_1", "port"}},
        {R"({"inputBlocks":[{"id":"blk_6","value":1}]})", {"blk_6", "no kind"}},
        {R"({"dutBlock":{"type":"seriesL","s2pData":[{"f":1,"s":[[0,0]]}]}})", {"device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            // Every case must fail with a message naming the place and the value.
            decodeCircuitFile(SimulatorModel{}, c.doc);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            for (const char* text : c.named)
                EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
    // The simulator snapshot of a configuration file takes the same rule, before anything changes.
    SimulatorModel m = richModel(nullptr);
    const auto before = simulatorSnapshot(m);
    for (const Case& c : cases) {
        const Json doc = Json::parse(c.doc);
        // Only cases with block keys apply, since the setup, range and substrate sections are not
        // read from a snapshot.
        if (!doc.contains("inputBlocks") && !doc.contains("outputBranches") && !doc.contains("dutBlock"))
            continue;
        SCOPED_TRACE(c.doc);
        EXPECT_THROW(applySimulatorSnapshot(m, doc), Error);
        EXPECT_EQ(simulatorSnapshot(m), before);
    }
    // A negative end frequency in a snapshot is refused, and the model is unchanged.
    EXPECT_THROW(applySimulatorSnapshot(m, Json::parse(R"({"endFreq":-3})")), Error);
    EXPECT_EQ(simulatorSnapshot(m), before);
    // Values the editor itself makes still open: zero elements, an ideal line designed at 0 GHz.
    EXPECT_NO_THROW(decodeCircuitFile(SimulatorModel{}, R"({"inputBlocks":[{"type":"seriesL","value":0},
        {"type":"seriesLine","value":50,"value2":0,"designFreq":0}],"setup":{"startFreq":0,"endFreq":6},
        "ranges":{"minShC":10,"maxShC":5,"minStub":0}})"));
}

TEST(CircuitFile, CalculatedCircuitsTakeTheSameRule) {
    SimulatorModel m;
    // A negative capacitance is refused. The returned optional holds the message.
    const auto refusal = m.loadCircuitFromUtils({{.id = "blk_1", .type = BlockType::shuntC, .value = -2e-12}},
                                                SimulatorInsertionMode::addToPort1, std::nullopt);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("capacitance"), std::string::npos) << *refusal;
    // The refused circuit adds no blocks.
    EXPECT_TRUE(m.inputBlocks.empty());
    // A one-port device has no port 2 to add blocks to.
    m.installDevice(data("ant.s1p", 1));
    // A message is returned, so adding to port 2 is refused.
    EXPECT_TRUE(m.loadCircuitFromUtils({{.type = BlockType::shuntC, .value = 2e-12}},
                                       SimulatorInsertionMode::addToPort2, std::nullopt));
    // Every branch stays empty after the refusal.
    EXPECT_TRUE(std::all_of(m.outputBranches.begin(), m.outputBranches.end(),
                            [](const auto& e) { return e.second.empty(); }));
    // An empty optional means the blocks were added to port 1.
    EXPECT_FALSE(m.loadCircuitFromUtils({{.type = BlockType::shuntC, .value = 2e-12}},
                                        SimulatorInsertionMode::addToPort1, std::nullopt));
    EXPECT_EQ(m.inputBlocks.size(), 1u);
}

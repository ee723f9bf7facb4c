/*
 * Reads and writes a Simulator circuit as JSON, either as a circuit file of its own or as a
 * simulator snapshot inside a configuration. The writers (encodeCircuitFile, simulatorSnapshot)
 * first check the markers, the block count and the least size of the data sets, then build ordered
 * JSON, refuse non-finite numbers and check the size of the text. The readers parse with typed
 * helpers that throw Error naming the bad field, treat null like an absent key, and check values
 * and port numbers before the result is used. decodeCircuitFile fills a copy of the current model
 * and then renews colliding block ids and reloads library part data. A snapshot is read into a
 * SimulatorSnapshot of optional fields, and applySimulatorSnapshot runs every check before it
 * writes any of them into the model.
 */
#include "sim/circuit_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "chart/marker_model.h"
#include "rf/json_budget.h"
#include "rf/number_text.h"
#include "sim/circuit_values.h"
#include "sim/real_parts.h"

namespace korvex {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// The kind of file named in size and block-count errors for a circuit file.
constexpr const char* kCircuitFileKind = "a circuit file";
// The simulator snapshot is written only into a Simulator configuration.
constexpr const char* kSnapshotFileKind = "a configuration file";

// Every reader helper reports a bad field through this throw. A decode stops at the first bad
// field, and because it works on a copy, the caller's model is left as it was.
[[noreturn]] void fail(const std::string& what) {
    throw Error(what);
}

// An explicit null is treated like an absent key, so `"h": null` takes the same default as leaving
// "h" out.
const Json* find(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

// Returns null when the key is absent or null, and throws when it is present but is not an object.
const Json* object(const Json& j, const char* key) {
    const Json* v = find(j, key);
    if (v && !v->is_object()) fail(std::string("\"") + key + "\" is not an object");
    return v;
}

// Only a JSON number is taken, whether integer or floating. A numeric string such as "1.0" is
// refused.
double real(const Json& v, const std::string& key) {
    if (!v.is_number()) fail("\"" + key + "\" is not a number");
    return v.get<double>();
}

// The fallback applies only when the key is absent or null. A value of the wrong type still
// throws.
double real(const Json& j, const char* key, double fallback) {
    const Json* v = find(j, key);
    return v ? real(*v, key) : fallback;
}

// An integer field: a JSON integer; a number with a fraction point (even 2.0) is refused.
long long integerValue(const Json& v, const std::string& key) {
    // nlohmann stores a parsed non-negative integer as unsigned, so this branch bounds the top:
    // 3000000000 is out of range. The signed branch below bounds only the bottom, at INT_MIN.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            fail("\"" + key + "\" is out of range");
        return static_cast<long long>(u);
    }
    // A floating value such as 2.0 is not number_integer, so it fails here as "not an integer".
    if (!v.is_number_integer()) fail("\"" + key + "\" is not an integer");
    const auto i = v.get<long long>();
    if (i < std::numeric_limits<int>::min()) fail("\"" + key + "\" is out of range");
    return i;
}

// None when the key is absent or null, so that each caller chooses its own default.
std::optional<long long> integer(const Json& j, const char* key) {
    const Json* v = find(j, key);
    if (!v) return std::nullopt;
    return integerValue(*v, key);
}

// A number 0 or 1 is refused; only true or false is accepted.
bool boolean(const Json& j, const char* key, bool fallback) {
    const Json* v = find(j, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(std::string("\"") + key + "\" is not true or false");
    return v->get<bool>();
}

std::string text(const Json& j, const char* key, const std::string& fallback) {
    const Json* v = find(j, key);
    if (!v) return fallback;
    if (!v->is_string()) fail(std::string("\"") + key + "\" is not a text");
    return v->get<std::string>();
}

// A map key that must be a decimal integer ("2", "-1").
int decimalKey(const std::string& key, const char* what) {
    // Only digits are allowed, plus a leading minus when more characters follow. "2" and "-1"
    // pass, while "", "-", "+2", " 2" and "2a" fail before they are parsed. A value outside int
    // also fails.
    const std::string_view s = key;
    bool ok = !s.empty();
    for (std::size_t i = 0; i < s.size() && ok; ++i)
        ok = (s[i] >= '0' && s[i] <= '9') || (i == 0 && s[i] == '-' && s.size() > 1);
    const auto v = ok ? parseInteger(s) : std::nullopt;
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        fail(std::string(what) + " key \"" + key + "\" is not a decimal integer");
    return static_cast<int>(*v);
}

// Each key must pass decimalKey and each value must be a number. For example, {"2": 50.0} becomes
// {2 → 50.0}.
std::map<int, double> realMap(const Json& v, const char* key) {
    if (!v.is_object()) fail(std::string("\"") + key + "\" is not an object");
    std::map<int, double> out;
    for (auto it = v.begin(); it != v.end(); ++it) out[decimalKey(it.key(), key)] = real(it.value(), key);
    return out;
}

// The block reader takes a kind it does not know for a port; inside a chain that would show as a
// second port tile and simulate as nothing, so such a block is refused by name here.
void checkKind(const Json& b, std::size_t index, const std::string& where) {
    // A block that is not an object is left for CircuitBlock::fromJson to judge.
    if (!b.is_object()) return;
    // The block is named by its 1-based position and its id when it has one, e.g. "block 3 of the
    // input chain (blk_7)".
    std::string owner = "block " + std::to_string(index + 1) + " of " + where;
    if (const Json* id = find(b, "id"); id && id->is_string()) owner += " (" + id->get<std::string>() + ")";
    const Json* type = find(b, "type");
    if (!type) fail(owner + " has no kind (\"type\")");
    if (!type->is_string()) fail(owner + ": its kind (\"type\") is not a text");
    const auto kind = blockTypeFromName(type->get<std::string>());
    if (!kind) fail(owner + " is of an unknown kind \"" + type->get<std::string>() + "\"");
}

// The list is refused as a whole when it is not an array. checkChainValues then judges the chain
// only after every block has been decoded.
std::vector<CircuitBlock> blockList(const Json& v, const std::string& key, const std::string& where) {
    if (!v.is_array()) fail("\"" + key + "\" is not a list");
    std::vector<CircuitBlock> out;
    out.reserve(v.size());
    for (const Json& b : v) {
        // out.size() is the position of `b`, because every earlier block was pushed before this
        // one.
        checkKind(b, out.size(), where);
        out.push_back(CircuitBlock::fromJson(b));
    }
    checkChainValues(out, where);
    return out;
}

std::string branchName(int port) {
    return "the output chain of port " + std::to_string(port);
}

// The port count is the rounded square root of the first point's entry count: 4 entries give 2
// ports and 9 give 3. It is 0 when there is no file or no point.
int portCount(const RFFilePtr& f) {
    if (!f || f->s2pData.empty()) return 0;
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(f->s2pData.front().sParams.size()))));
}

// A data set whose ports the block cannot use is refused instead of being embedded at random.
void checkPorts(const CircuitBlock& b) {
    if (b.type != BlockType::s2p) return;
    const int n = portCount(b.s2pFile);
    // A data set with no points has no port count to check against.
    if (n == 0) return;
    // Ports count from 1. A port above n is refused only when n > 1, so a one-port set takes any
    // port from 1 up, while a two-port set with snpPortOut 3 is refused.
    for (int p : {b.snpPortIn, b.snpPortOut})
        if (p < 1 || (p > n && n > 1))
            fail("block " + b.id + " uses port " + std::to_string(p) + " of a " + std::to_string(n) +
                 "-port data set");
}

// The port numbers of a circuit: the device's input and output port, the branches' keys and the
// ports S-parameter blocks use. Both readers hold a circuit to this one rule, so that what one of
// them takes the other opens again.
void checkPortNumbers(int in, int out, const std::vector<CircuitBlock>& chain,
                      const std::map<int, std::vector<CircuitBlock>>& branches,
                      const std::optional<CircuitBlock>& dut) {
    // Both device ports, and every branch key below, must be 1 or more. This check needs no data
    // set.
    const std::pair<const char*, int> ports[] = {{"the input port (\"inputPortIndex\")", in},
                                                 {"the output port (\"activeOutputPort\")", out}};
    for (const auto& [field, port] : ports)
        if (port < 1) fail(std::string(field) + " is " + std::to_string(port) + ": port numbers start at 1");
    for (const auto& [port, blocks] : branches)
        if (port < 1)
            fail(branchName(port) + " (\"outputBranches\" key \"" + std::to_string(port) +
                 "\"): port numbers start at 1");
    for (const CircuitBlock& b : chain) checkPorts(b);
    for (const auto& [port, blocks] : branches)
        for (const CircuitBlock& b : blocks) checkPorts(b);
    // The device bounds the two port fields only when it has points and more than one port. A
    // 4-port device with activeOutputPort 5 is refused.
    if (dut && dut->s2pFile && !dut->s2pFile->s2pData.empty()) {
        const int n = portCount(dut->s2pFile);
        for (const auto& [field, port] : ports)
            if (n > 1 && port > n)
                fail(std::string(field) + " is " + std::to_string(port) + ", beyond the " +
                     std::to_string(n) + "-port device");
    }
}

// A negative index throws. An index above `last` becomes `above` instead of failing:
// circuitCfgIndex 7, with last 2, opens as seriesL.
template <class E>
E clampedIndex(long long index, int last, E above, const char* key) {
    if (index < 0) fail(std::string("\"") + key + "\" is negative");
    return index > last ? above : static_cast<E>(index);
}

bool hasPoints(const RFFilePtr& f) {
    return f && !f->s2pData.empty();
}

// ordered_json's operator[] looks for the key among all members one by one; the keys of a map are
// unique already, so they are appended without a search and a circuit of many branches is written
// in linear time.
void appendMember(OJson& object, std::string key, OJson value) {
    // Turns a null or non-object value into an empty object first, so the container cast below is
    // valid.
    if (!object.is_object()) object = OJson::object();
    // ordered_json's object is a vector of key/value pairs. Appending to it skips the key search,
    // so a duplicate key would be written twice; callers pass only the keys of a std::map.
    auto& members = static_cast<OJson::object_t::Container&>(object.get_ref<OJson::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

void writeBlocks(OJson& out, const std::vector<CircuitBlock>& blocks) {
    // The target is reset to an array, so an empty chain is written as [] rather than left null.
    out = OJson::array();
    for (const CircuitBlock& b : blocks) out.push_back(b.toJson());
}

// Keys come out as decimal text in ascending port order, e.g. 2, 3, 10 become "2", "3", "10".
OJson branchesJson(const std::map<int, std::vector<CircuitBlock>>& branches) {
    OJson out = OJson::object();
    for (const auto& [port, blocks] : branches) {
        OJson list;
        writeBlocks(list, blocks);
        appendMember(out, std::to_string(port), std::move(list));
    }
    return out;
}

template <class Map>
OJson keyedObject(const Map& m) {
    OJson out = OJson::object();
    for (const auto& [k, v] : m) appendMember(out, std::to_string(k), v);
    return out;
}

// JSON cannot hold a non-finite number; nlohmann would quietly write null instead.
void requireFinite(const OJson& j, const std::string& where) {
    // Only floating values can be non-finite. The error names the nearest member key, e.g. a NaN
    // in ranges.maxTL gives "a value of maxTL is not finite".
    if (j.is_number_float() && !std::isfinite(j.get<double>()))
        fail("a value of " + where + " is not finite");
    // Objects pass each member's key down, while arrays keep the key of the member that holds
    // them. A NaN inside "markers" is reported under "markers".
    if (j.is_structured())
        for (auto it = j.begin(); it != j.end(); ++it)
            requireFinite(it.value(), j.is_object() ? it.key() : where);
}

// Every setup field absent from the object takes its default here, not the current model's value.
// The caller checks and orders the range afterwards.
void readSetup(SimulatorModel& m, const Json& s) {
    m.startFreq = real(s, "startFreq", 0.4);
    m.endFreq = real(s, "endFreq", 8.0);
    // numPoints defaults to 801 and is held within int before _clampSimPoints sets its final
    // range.
    m.numPoints = SimCircuit::_clampSimPoints(static_cast<int>(
        std::clamp<long long>(integer(s, "numPoints").value_or(801), std::numeric_limits<int>::min(),
                              std::numeric_limits<int>::max())));
}

// Absent fields take these defaults. decodeCircuitFile runs checkSubstrateValues on the result, so
// values are not checked here.
void readSubstrate(SimulatorModel& m, const Json& s) {
    m.tuneFreq = real(s, "freq", 1.0);
    m.er = real(s, "er", 3.48);
    m.mur = real(s, "mur", 1.0);
    m.h = real(s, "h", 0.5);
    m.hUnit = text(s, "hUnit", "mm");
    m.t = real(s, "t", 0.0254);
    m.tUnit = text(s, "tUnit", "mm");
    m.cond = real(s, "cond", 5.8e7);
    m.tand = real(s, "tand", 0.0023);
    m.rough = real(s, "rough", 0.0);
    m.roughUnit = text(s, "roughUnit", "mm");
    m.dlm = real(s, "dlm", 1.0);
    m.freqForEpsrTanD = real(s, "freqForEpsrTanD", 1e9);
    m.lowFreqForTanD = real(s, "lowFreqForTanD", 1000);
    m.highFreqForTanD = real(s, "highFreqForTanD", 1e12);
    m.calcW = real(s, "calcW", 1.0);
    m.calcWUnit = text(s, "calcWUnit", "mm");
    m.calcL = real(s, "calcL", 10.0);
    m.calcLUnit = text(s, "calcLUnit", "mm");
    m.calcZ0 = real(s, "calcZ0", 50.0);
    m.calcEL = real(s, "calcEL", 0.0);
}

// The value is capped at INT_MAX; integerValue has already refused anything below INT_MIN. The
// fallback applies when the key is absent or null.
int portIndex(const Json& j, const char* key, int fallback) {
    return static_cast<int>(
        std::min<long long>(integer(j, key).value_or(fallback), std::numeric_limits<int>::max()));
}

// The scalar port fields reset to their defaults when absent. The lists and maps below are
// replaced only when present, and otherwise keep the current model's values.
void readPorts(SimulatorModel& m, const Json& p) {
    m.inputPortIndex = portIndex(p, "inputPortIndex", 1);
    m.activeOutputPort = portIndex(p, "activeOutputPort", 2);
    if (const Json* v = find(p, "selectedMatchOutputPorts")) {
        if (!v->is_array()) fail("\"selectedMatchOutputPorts\" is not a list");
        std::vector<int> ports;
        for (const Json& e : *v)
            ports.push_back(static_cast<int>(integerValue(e, "selectedMatchOutputPorts")));
        m.selectedMatchOutputPorts = std::move(ports);
    }
    m.inputTargetZReal = real(p, "inputTargetZReal", 50.0);
    m.inputTargetZImag = real(p, "inputTargetZImag", 0.0);
    m.inputTargetRL = real(p, "inputTargetRL", -20.0);
    if (const Json* v = find(p, "outZRealMap")) m.outZRealMap = realMap(*v, "outZRealMap");
    if (const Json* v = find(p, "outZImagMap")) m.outZImagMap = realMap(*v, "outZImagMap");
    if (const Json* v = find(p, "outputTargetRLMap")) m.outputTargetRLMap = realMap(*v, "outputTargetRLMap");
    // Only 0 and 1 are taken. Any other number, or an absent mode, leaves the current mode in
    // place without an error.
    if (const auto mode = integer(p, "targetMode"); mode && (*mode == 0 || *mode == 1))
        m.targetMode = static_cast<TargetMode>(*mode);
    if (const Json* v = find(p, "targetBWs")) {
        if (!v->is_array()) fail("\"targetBWs\" is not a list");
        std::vector<double> bws;
        for (const Json& e : *v) bws.push_back(real(e, "targetBWs"));
        m.targetBWs = std::move(bws);
    }
}

void readTopology(SimulatorModel& m, const Json& t) {
    m.matchComponentType = text(t, "matchComponentType", "L/C");
    m.isAutoTopology = boolean(t, "isAutoTopology", true);
    m.isAutoCircuitCfg = boolean(t, "isAutoCircuitCfg", true);
    // circuitCfgIndex defaults to 0 and opens as seriesL above 2. The input and output
    // configurations fall back to this value both when absent and when above 2.
    const auto cfg =
        clampedIndex(integer(t, "circuitCfgIndex").value_or(0), 2, CircuitConfig::seriesL, "circuitCfgIndex");
    m.circuitCfg = cfg;
    // An inputCircuitCfgIndex of 5, for example, opens as the shared circuitCfg.
    m.inputCircuitCfg = integer(t, "inputCircuitCfgIndex") ? clampedIndex(*integer(t, "inputCircuitCfgIndex"),
                                                                          2, cfg, "inputCircuitCfgIndex")
                                                           : cfg;
    m.outputCircuitCfg =
        integer(t, "outputCircuitCfgIndex")
            ? clampedIndex(*integer(t, "outputCircuitCfgIndex"), 2, cfg, "outputCircuitCfgIndex")
            : cfg;
    // The default index is 1. Indices above 4 open as l_sh_port.
    m.inputTopology = clampedIndex(integer(t, "inputTopologyIndex").value_or(1), 4, MatchTopology::l_sh_port,
                                   "inputTopologyIndex");
    if (const Json* v = find(t, "outputTopologies")) {
        if (!v->is_object()) fail("\"outputTopologies\" is not an object");
        std::map<int, MatchTopology> tops;
        // Keys follow decimalKey. Values above 4 open as l_sh_dut, and negative values throw.
        for (auto it = v->begin(); it != v->end(); ++it)
            tops[decimalKey(it.key(), "outputTopologies")] = clampedIndex(
                integerValue(it.value(), "outputTopologies"), 4, MatchTopology::l_sh_dut, "outputTopologies");
        m.outputTopologies = std::move(tops);
    }
    const auto mode =
        clampedIndex(integer(t, "tuneModeIndex").value_or(0), 2, TuneMode::minimizeLoss, "tuneModeIndex");
    // A stored minimizeTraj opens as minimizeLoss, so that mode is never restored from a file.
    m.tuneMode = mode == TuneMode::minimizeTraj ? TuneMode::minimizeLoss : mode;
}

// Absent bounds take these defaults. decodeCircuitFile runs checkTuningRanges on them afterwards.
void readRanges(SimulatorModel& m, const Json& r) {
    m.minSeL = real(r, "minSeL", 0.1);
    m.maxSeL = real(r, "maxSeL", 56.0);
    m.minShL = real(r, "minShL", 0.1);
    m.maxShL = real(r, "maxShL", 56.0);
    m.minSeC = real(r, "minSeC", 0.5);
    m.maxSeC = real(r, "maxSeC", 56.0);
    m.minShC = real(r, "minShC", 0.2);
    m.maxShC = real(r, "maxShC", 5.0);
    m.minStub = real(r, "minStub", 0.0);
    m.maxStub = real(r, "maxStub", 10.0);
    m.minTL = real(r, "minTL", 0.0);
    m.maxTL = real(r, "maxTL", 10.0);
}

// The index a marker's map entry moves to once the markers before it in `dropped` (indices in
// order) are left out; none for a marker left out itself.
std::optional<int> keptIndex(int index, const std::vector<int>& dropped) {
    // `dropped` is ascending because readMarkers pushes original indices in file order. With
    // dropped {1, 3}: index 1 gives none, index 2 gives 1, and index 4 gives 2.
    if (std::binary_search(dropped.begin(), dropped.end(), index)) return std::nullopt;
    return index -
           static_cast<int>(std::lower_bound(dropped.begin(), dropped.end(), index) - dropped.begin());
}

// Each refused marker adds its error text to `droppedCauses`. The markers that pass keep their
// order.
CircuitMarkers readMarkers(const Json& t, std::vector<std::string>& droppedCauses) {
    CircuitMarkers out;
    std::vector<int> dropped;
    if (const Json* v = find(t, "markers")) {
        if (!v->is_array()) fail("\"markers\" is not a list");
        // The count is checked on the raw list before any marker is read, so an overlong list
        // fails whole.
        requireMarkerCount("\"tuningMarkers\" holds", v->size());
        for (const Json& e : *v) {
            // Bounded as a marker typed in the markers field is: the file places none the field
            // would refuse, and the first becomes the tune frequency. One it refuses (earlier
            // versions stored some below 0 MHz) is left out and named, not the circuit refused.
            const double ghz = real(e, "markers");
            // Markers are stored in GHz but bounded in MHz, so 2.4 is checked as 2400.
            try {
                checkMarkerFrequencyMhz(ghz * 1000.0, "\"tuningMarkers\"");
                out.markers.push_back(ghz);
            } catch (const Error& error) {
                // The original index is the sum of markers kept and dropped so far. The third
                // marker, after one kept and one dropped, records 2.
                dropped.push_back(static_cast<int>(out.markers.size() + dropped.size()));
                droppedCauses.push_back(error.what());
            }
        }
    }
    // A marker's bandwidth and output port stay with it when markers before it are left out.
    if (const Json* v = find(t, "markerBWs"))
        for (const auto& [index, bw] : realMap(*v, "markerBWs"))
            if (const auto at = keptIndex(index, dropped)) out.markerBWs[*at] = bw;
    // Output ports are taken as any int here; the port rules are not applied to them.
    if (const Json* v = find(t, "markerOutPorts")) {
        if (!v->is_object()) fail("\"markerOutPorts\" is not an object");
        for (auto it = v->begin(); it != v->end(); ++it) {
            const int index = decimalKey(it.key(), "markerOutPorts");
            const int port = static_cast<int>(integerValue(it.value(), "markerOutPorts"));
            if (const auto at = keptIndex(index, dropped)) out.markerOutPorts[*at] = port;
        }
    }
    return out;
}

// Snapshot reading passes true: a key that does not parse as an int goes to port 2, so two such
// keys share port 2 and the later one wins. Circuit files pass false and refuse such a key.
std::map<int, std::vector<CircuitBlock>> readBranches(const Json& v, bool keyFallsBackToPort2) {
    if (!v.is_object()) fail("\"outputBranches\" is not an object");
    std::map<int, std::vector<CircuitBlock>> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        int port = 2;
        if (keyFallsBackToPort2) {
            const auto p = parseInteger(it.key());
            if (p && *p >= std::numeric_limits<int>::min() && *p <= std::numeric_limits<int>::max())
                port = static_cast<int>(*p);
        } else {
            port = decimalKey(it.key(), "outputBranches");
        }
        // A port already read from another key is overwritten by this list.
        out[port] = blockList(it.value(), "outputBranches", branchName(port));
    }
    return out;
}

void requireBlockCount(std::size_t n) {
    if (n > kMaxCircuitBlocks)
        fail("the circuit has " + std::to_string(n) + " blocks, more than the " +
             std::to_string(kMaxCircuitBlocks) + " a circuit may have");
}

// Blocks of the chain and the branches, counted before any is decoded.
void checkBlockCount(const Json* input, const Json* branches) {
    // The count is made on the raw JSON, so an oversized file fails before any block is decoded. A
    // chain or list of the wrong type counts as 0 here and is refused later by blockList or
    // readBranches.
    std::size_t n = input && input->is_array() ? input->size() : 0;
    if (branches && branches->is_object())
        for (const Json& list : *branches)
            if (list.is_array()) n += list.size();
    requireBlockCount(n);
}

// A circuit about to be written, before its text is made: the block count its reader takes, and
// the size its data sets alone give the file at least. A file its reader would refuse is not
// written, and a device too large for it is refused at once, not after seconds spent on its text.
void checkCircuitToWrite(const SimCircuit& c, const std::string& kind) {
    std::size_t n = c.inputBlocks.size();
    for (const auto& [port, blocks] : c.outputBranches) n += blocks.size();
    requireBlockCount(n);
    // The sizes are lower bounds summed over the device and every block, so checkJsonSizeToWrite
    // can refuse a large data set before dump builds the text.
    JsonSize data = c.dutBlock ? c.dutBlock->dataJsonSizeAtLeast() : JsonSize{};
    for (const CircuitBlock& b : c.inputBlocks) data += b.dataJsonSizeAtLeast();
    for (const auto& [port, blocks] : c.outputBranches)
        for (const CircuitBlock& b : blocks) data += b.dataJsonSizeAtLeast();
    checkJsonSizeToWrite(data, kind);
}

// The tuning markers as both files store them, checked by the reader's rule so that what is
// written always reads again.
OJson tuningMarkersJson(const CircuitMarkers& markers) {
    // These are the same count and frequency rules readMarkers applies. When writing, a marker
    // they refuse throws instead of being dropped.
    requireMarkerCount("\"tuningMarkers\" holds", markers.markers.size());
    for (const double ghz : markers.markers) checkMarkerFrequencyMhz(ghz * 1000.0, "\"tuningMarkers\"");
    // Bandwidths and output ports are written as objects keyed by decimal marker index, which
    // readMarkers reads back through decimalKey.
    return {{"markers", markers.markers},
            {"markerBWs", keyedObject(markers.markerBWs)},
            {"markerOutPorts", keyedObject(markers.markerOutPorts)}};
}

// The input chain and every branch are reloaded; the device is not. The result is the total number
// of parts left without data.
int reloadAll(SimulatorModel& m) {
    int missing = reloadLibraryFiles(m, m.inputBlocks);
    for (auto& [port, blocks] : m.outputBranches) missing += reloadLibraryFiles(m, blocks);
    return missing;
}

}  // namespace

// The markers and block count are checked before the document is built, and requireFinite and the
// text-size check run after, so a refused circuit produces no text.
std::string encodeCircuitFile(const SimulatorModel& m, const CircuitMarkers& markers,
                              const std::string& timestamp) {
    // The reader's rules for the markers and the blocks, first: a circuit saved always opens again.
    OJson tuning = tuningMarkersJson(markers);
    checkCircuitToWrite(m, kCircuitFileKind);
    OJson doc;
    doc["version"] = "1.3";
    doc["timestamp"] = timestamp;
    doc["setup"] = {{"startFreq", m.startFreq}, {"endFreq", m.endFreq},   {"numPoints", m.numPoints},
                    {"defaultR", m.defaultR},   {"defaultL", m.defaultL}, {"defaultC", m.defaultC}};
    doc["substrate"] = {{"freq", m.tuneFreq},
                        {"er", m.er},
                        {"mur", m.mur},
                        {"h", m.h},
                        {"hUnit", m.hUnit},
                        {"t", m.t},
                        {"tUnit", m.tUnit},
                        {"cond", m.cond},
                        {"tand", m.tand},
                        {"rough", m.rough},
                        {"roughUnit", m.roughUnit},
                        {"dlm", m.dlm},
                        {"freqForEpsrTanD", m.freqForEpsrTanD},
                        {"lowFreqForTanD", m.lowFreqForTanD},
                        {"highFreqForTanD", m.highFreqForTanD},
                        {"calcW", m.calcW},
                        {"calcWUnit", m.calcWUnit},
                        {"calcL", m.calcL},
                        {"calcLUnit", m.calcLUnit},
                        {"calcZ0", m.calcZ0},
                        {"calcEL", m.calcEL}};
    OJson ports;
    ports["inputPortIndex"] = m.inputPortIndex;
    ports["activeOutputPort"] = m.activeOutputPort;
    ports["selectedMatchOutputPorts"] = m.selectedMatchOutputPorts;
    ports["inputTargetZReal"] = m.inputTargetZReal;
    ports["inputTargetZImag"] = m.inputTargetZImag;
    ports["inputTargetRL"] = m.inputTargetRL;
    ports["outZRealMap"] = keyedObject(m.outZRealMap);
    ports["outZImagMap"] = keyedObject(m.outZImagMap);
    ports["outputTargetRLMap"] = keyedObject(m.outputTargetRLMap);
    ports["targetMode"] = static_cast<int>(m.targetMode);
    ports["targetBWs"] = m.targetBWs;
    doc["ports"] = std::move(ports);
    doc["tuningMarkers"] = std::move(tuning);
    OJson tops = OJson::object();
    for (const auto& [port, top] : m.outputTopologies)
        appendMember(tops, std::to_string(port), static_cast<int>(top));
    doc["topology"] = {{"matchComponentType", m.matchComponentType},
                       {"isAutoTopology", m.isAutoTopology},
                       {"isAutoCircuitCfg", m.isAutoCircuitCfg},
                       {"circuitCfgIndex", static_cast<int>(m.circuitCfg)},
                       {"inputCircuitCfgIndex", static_cast<int>(m.inputCircuitCfg)},
                       {"outputCircuitCfgIndex", static_cast<int>(m.outputCircuitCfg)},
                       {"inputTopologyIndex", static_cast<int>(m.inputTopology)},
                       {"outputTopologies", std::move(tops)},
                       {"tuneModeIndex", static_cast<int>(m.tuneMode)}};
    doc["ranges"] = {{"minSeL", m.minSeL},   {"maxSeL", m.maxSeL}, {"minShL", m.minShL},
                     {"maxShL", m.maxShL},   {"minSeC", m.minSeC}, {"maxSeC", m.maxSeC},
                     {"minShC", m.minShC},   {"maxShC", m.maxShC}, {"minStub", m.minStub},
                     {"maxStub", m.maxStub}, {"minTL", m.minTL},   {"maxTL", m.maxTL}};
    // No device is written as null, and the reader's find treats that like an absent key.
    doc["dutBlock"] = m.dutBlock ? m.dutBlock->toJson() : OJson(nullptr);
    writeBlocks(doc["inputBlocks"], m.inputBlocks);
    doc["outputBranches"] = branchesJson(m.outputBranches);
    // The whole document is checked, because dump would silently write a NaN as null.
    requireFinite(doc, "the circuit");
    std::string text = doc.dump();
    // The final text is size-checked with the same kind name the reader uses.
    checkJsonTextToWrite(text, kCircuitFileKind);
    return text;
}

void checkCircuitFileSize(std::uint64_t bytes) {
    checkJsonFileSize(bytes, kCircuitFileKind);
}

LoadedCircuit decodeCircuitFile(const SimulatorModel& current, std::string_view text) {
    // The text size is checked before parsing, so an oversized file is never parsed.
    checkJsonTextToRead(text, kCircuitFileKind);
    Json doc;
    try {
        // A parse error becomes an Error that carries the parser's message.
        doc = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        fail(std::string("not a JSON file (") + e.what() + ")");
    }
    if (!doc.is_object()) fail("the file does not hold a JSON object");

    // Sections absent from the file keep the current model's values. A section that is present
    // resets each of its absent scalars to the reader's default.
    LoadedCircuit out{.model = current, .markers = std::nullopt, .missingParts = 0, .droppedMarkers = {}};
    SimulatorModel& m = out.model;
    // Undo after opening returns to the circuit shown before, not to an empty one.
    m._saveState();
    if (const Json* s = object(doc, "setup")) {
        readSetup(m, *s);
        // The range is checked as written and only then put in order.
        checkSweepRange(m.startFreq, m.endFreq);
        // A file kept from when a Setup stored its range as typed sweeps it in order too.
        orderSweepRange(m.startFreq, m.endFreq);
    }
    if (const Json* s = object(doc, "substrate")) {
        readSubstrate(m, *s);
        checkSubstrateValues(m);
    }
    if (const Json* p = object(doc, "ports")) {
        readPorts(m, *p);
    } else {
        m.inputPortIndex = portIndex(doc, "inputPortIndex", 1);
        m.activeOutputPort = portIndex(doc, "activeOutputPort", 2);
    }
    if (const Json* t = object(doc, "topology")) readTopology(m, *t);
    if (const Json* r = object(doc, "ranges")) {
        readRanges(m, *r);
        checkTuningRanges(m);
    }

    const Json* input = find(doc, "inputBlocks");
    const Json* branches = find(doc, "outputBranches");
    checkBlockCount(input, branches);
    // Unlike the settings sections, an absent chain or branch set means an empty one rather than
    // the current one.
    m.inputBlocks = input ? blockList(*input, "inputBlocks", "the input chain") : std::vector<CircuitBlock>{};
    m.outputBranches = branches ? readBranches(*branches, false) : std::map<int, std::vector<CircuitBlock>>{};
    // The current device is dropped, so the loaded circuit has a device only when the file gives
    // one.
    m.dutBlock.reset();
    if (const Json* d = find(doc, "dutBlock")) {
        CircuitBlock dut = CircuitBlock::fromJson(*d);
        checkDeviceValues(dut);
        // The device's id is fixed whatever the file says, and renewCollidingIds later renews any
        // chain block that uses it. The device never carries a T-junction.
        dut.id = "DUT_SNP";
        dut.hasTJunction = false;
        m.dutBlock = std::move(dut);
    }
    // Markers stay none when the file has no "tuningMarkers". Each refused marker adds its cause
    // to droppedMarkers.
    if (const Json* t = object(doc, "tuningMarkers")) out.markers = readMarkers(*t, out.droppedMarkers);

    // Port numbers are checked only after the device is read, since its port count bounds the two
    // indices.
    checkPortNumbers(m.inputPortIndex, m.activeOutputPort, m.inputBlocks, m.outputBranches, m.dutBlock);

    renewCollidingIds(m);
    // Simulation results, traces, the selection and fn mode all belong to the circuit that was
    // shown before, so they are cleared.
    m.simPoints.clear();
    m.smithTraces.clear();
    m.smithTracePoints.clear();
    m.selectedBlockId.clear();
    m.selectedIndex = -1;
    m.fnMode = false;
    // The count of library parts that could not be found goes back to the caller with the circuit.
    out.missingParts = reloadAll(m);
    return out;
}

int reloadLibraryFiles(const SimulatorModel& m, std::vector<CircuitBlock>& blocks) {
    int missing = 0;
    // A slot that already has points is kept. Otherwise it is cleared and refilled only for an 'L'
    // or 'C' part that the library matches exactly by value.
    auto load = [&](const CircuitBlock& b, bool first, double value, RFFilePtr& slot) {
        if (hasPoints(slot)) return;
        const char letter = partLetter(b.type, first);
        slot = nullptr;
        // Other letters return without being counted as missing.
        if (letter != 'L' && letter != 'C') return;
        if (m.library) {
            if (const auto part = m.library->exact(letter, value)) {
                try {
                    slot = m.library->partData(*part);
                    // Data with no points, or a read that throws (logged when debugLog is set),
                    // leaves the slot null and is counted below.
                    if (hasPoints(slot)) return;
                } catch (const Error& e) {
                    if (m.debugLog) m.debugLog(std::string("Reload lib file failed: ") + e.what());
                }
                slot = nullptr;
            }
        }
        // An L or C part also counts as missing when there is no library or no exact part.
        ++missing;
    };
    for (CircuitBlock& b : blocks) {
        // S-parameter blocks, ports, lines and open stubs are not library parts, so they are
        // skipped.
        if (b.type == BlockType::s2p || b.type == BlockType::port || b.isTLine() ||
            b.type == BlockType::shuntStubOpen)
            continue;
        // A composite block loads its second element separately, from value2 into s2pFile2, when
        // that element is marked real.
        if (b.isReal) load(b, true, b.value, b.s2pFile);
        if (b.isComposite() && b.isReal2) load(b, false, b.value2, b.s2pFile2);
    }
    return missing;
}

void renewCollidingIds(SimCircuit& c) {
    // "DUT_SNP" is seeded into `seen`, so any chain block that uses the device's id is renewed.
    if (c.dutBlock) c.dutBlock->id = "DUT_SNP";
    std::set<std::string> seen{"DUT_SNP"};
    long long largest = -1;
    auto visit = [&](CircuitBlock& b) {
        // The largest number found after "blk_" among saved ids is kept, so that new ids can be
        // drawn past it.
        if (b.id.rfind("blk_", 0) == 0)
            if (const auto n = parseInteger(std::string_view(b.id).substr(4)))
                largest = std::max<long long>(largest, *n);
        // The first holder of an id keeps it. A later duplicate, an id containing "FIXED", or an
        // empty id is cleared so that renew gives it a fresh one.
        if (!seen.insert(b.id).second || b.id.find("FIXED") != std::string::npos || b.id.empty())
            b.id.clear();
    };
    auto renew = [&](CircuitBlock& b) {
        if (!b.id.empty()) return;
        // The draw repeats until the id is unused, so a renewed id never meets a kept one.
        do b.id = CircuitBlock::nextId();
        while (!seen.insert(b.id).second);
    };
    for (CircuitBlock& b : c.inputBlocks) visit(b);
    for (auto& [port, blocks] : c.outputBranches)
        for (CircuitBlock& b : blocks) visit(b);
    // The counter starts from the clock, so it is normally past every saved id already; a bounded
    // walk covers a file written by a clock running ahead.
    for (int i = 0; i < 100000; ++i) {
        const std::string id = CircuitBlock::nextId();
        const auto n = parseInteger(std::string_view(id).substr(4));
        if (!n || *n > largest) break;
    }
    // Renewal runs only after the counter has advanced, so fresh ids pass the largest saved one
    // wherever the walk got there. Input blocks are renewed first, then the branches in port
    // order.
    for (CircuitBlock& b : c.inputBlocks) renew(b);
    for (auto& [port, blocks] : c.outputBranches)
        for (CircuitBlock& b : blocks) renew(b);
}

// A snapshot holds only the sweep, the two port indices, the blocks, the device and, when given,
// the markers. Substrate, targets and ranges are not included.
nlohmann::ordered_json simulatorSnapshot(const SimCircuit& c, const CircuitMarkers* tuningMarkers) {
    // Checked before anything is built: a snapshot that its reader would refuse is never written.
    OJson tuning = tuningMarkers ? tuningMarkersJson(*tuningMarkers) : OJson();
    checkCircuitToWrite(c, kSnapshotFileKind);
    OJson out;
    out["startFreq"] = c.startFreq;
    out["endFreq"] = c.endFreq;
    out["numPoints"] = c.numPoints;
    out["inputPortIndex"] = c.inputPortIndex;
    out["activeOutputPort"] = c.activeOutputPort;
    writeBlocks(out["inputBlocks"], c.inputBlocks);
    out["dutBlock"] = c.dutBlock ? c.dutBlock->toJson() : OJson(nullptr);
    out["outputBranches"] = branchesJson(c.outputBranches);
    // The key is present only when markers were given, so the reader then leaves tuningMarkers
    // none.
    if (tuningMarkers) out["tuningMarkers"] = std::move(tuning);
    return out;
}

// Every field is optional: one that is absent stays none, or empty, so applySimulatorSnapshot
// keeps the model's value for it.
SimulatorSnapshot readSimulatorSnapshot(const nlohmann::json& s) {
    if (!s.is_object()) fail("the simulator state is not an object");
    SimulatorSnapshot out;
    // The fallback is never used, because the value is read only when the key is present.
    if (find(s, "startFreq")) out.startFreq = real(s, "startFreq", 0.0);
    if (find(s, "endFreq")) out.endFreq = real(s, "endFreq", 0.0);
    out.numPoints = integer(s, "numPoints");
    out.inputPortIndex = integer(s, "inputPortIndex");
    out.activeOutputPort = integer(s, "activeOutputPort");
    const Json* input = find(s, "inputBlocks");
    const Json* branchJson = find(s, "outputBranches");
    checkBlockCount(input, branchJson);
    if (input) out.inputBlocks = blockList(*input, "inputBlocks", "the input chain");
    if (const Json* d = find(s, "dutBlock")) {
        out.dutBlock = CircuitBlock::fromJson(*d);
        checkDeviceValues(*out.dutBlock);
    }
    if (branchJson) out.outputBranches = readBranches(*branchJson, true);
    // A snapshot with no branches, or an empty set of them, gets one empty branch at port 2.
    if (out.outputBranches.empty()) out.outputBranches[2] = {};
    // Markers the field's rule refuses are left out here as a circuit file leaves them out; the chart
    // state that lists the same markers names them.
    std::vector<std::string> droppedMarkers;
    // The causes are discarded here; a circuit file reports them through LoadedCircuit instead.
    if (const Json* t = object(s, "tuningMarkers")) out.tuningMarkers = readMarkers(*t, droppedMarkers);
    return out;
}

// The sweep range and every port number are checked before the model is touched, so a refused
// snapshot leaves `m` exactly as it was.
int applySimulatorSnapshot(SimulatorModel& m, SimulatorSnapshot s,
                           std::optional<CircuitMarkers>* tuningMarkers) {
    // A missing end takes the model's value, so a snapshot with only endFreq is checked against
    // the current start.
    const double start = s.startFreq.value_or(m.startFreq), end = s.endFreq.value_or(m.endFreq);
    if (s.startFreq || s.endFreq) checkSweepRange(start, end);
    // integerValue keeps both within int.
    checkPortNumbers(s.inputPortIndex ? static_cast<int>(*s.inputPortIndex) : m.inputPortIndex,
                     s.activeOutputPort ? static_cast<int>(*s.activeOutputPort) : m.activeOutputPort,
                     s.inputBlocks, s.outputBranches, s.dutBlock);

    m.startFreq = start;
    m.endFreq = end;
    orderSweepRange(m.startFreq, m.endFreq);
    // The value is capped at 2^30 before _clampSimPoints sets its final range.
    if (s.numPoints)
        m.numPoints =
            SimCircuit::_clampSimPoints(static_cast<int>(std::min<long long>(*s.numPoints, 1 << 30)));
    if (s.inputPortIndex) m.inputPortIndex = static_cast<int>(*s.inputPortIndex);
    if (s.activeOutputPort) m.activeOutputPort = static_cast<int>(*s.activeOutputPort);
    // The chain, the device and the branches are replaced whole. A snapshot without a device
    // leaves the model with none.
    m.inputBlocks = std::move(s.inputBlocks);
    m.dutBlock = std::move(s.dutBlock);
    m.outputBranches = std::move(s.outputBranches);
    // Markers go back only when the caller asks for them, and are none when the snapshot had no
    // "tuningMarkers".
    if (tuningMarkers) *tuningMarkers = std::move(s.tuningMarkers);
    // The reload runs after the blocks are in place, and the count of parts not found is returned.
    return reloadAll(m);
}

int applySimulatorSnapshot(SimulatorModel& m, const nlohmann::json& s,
                           std::optional<CircuitMarkers>* tuningMarkers) {
    return applySimulatorSnapshot(m, readSimulatorSnapshot(s), tuningMarkers);
}

// The snapshot is applied to a default model that is then discarded. It is refused exactly when
// applying would throw, with ports missing from the snapshot judged against the defaults.
void checkSimulatorSnapshot(const SimulatorSnapshot& snapshot) {
    SimulatorModel scratch;
    applySimulatorSnapshot(scratch, snapshot);
}

void checkSimulatorSnapshot(const nlohmann::json& snapshot) {
    checkSimulatorSnapshot(readSimulatorSnapshot(snapshot));
}

}  // namespace korvex

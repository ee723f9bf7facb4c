/*
 * Turns the last ideal match into a real-parts search request and places the search's result on
 * the circuit. prepareRealMatch first rebuilds a result from the circuit's blocks for a Z2P_E
 * device when its flags ask for it. It then derives the band with buildRealMatchBand and fills the
 * request. applyRealMatchResult works on a copy of the model: it either makes the present lines
 * physical or rebuilds the circuit through updateFromMatch. It then simulates the copy once and
 * commits it only when the device is not left worse.
 */
#include "sim/real_match_command.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isZ2PE(const CircuitBlock& dut) {
    return dut.s2pFile && dut.s2pFile->name == "Z2P_E";
}

int portCountOfPoints(const RFFile& file) {
    const std::size_t m = file.s2pData.empty() ? 0 : file.s2pData.front().sParams.size();
    // Each point holds N×N values for N ports, so 4 values give 2 ports and 9 give 3; empty data
    // count as one port.
    return m < 1 ? 1 : static_cast<int>(std::lround(std::sqrt(static_cast<double>(m))));
}

bool isLumped(BlockType t) {
    return t == BlockType::seriesL || t == BlockType::seriesC || t == BlockType::shuntL ||
           t == BlockType::shuntC;
}

bool isLineOrStub(BlockType t) {
    return t == BlockType::seriesLine || t == BlockType::shuntStubOpen;
}

template <class Keep>
std::vector<CircuitBlock> blocksOf(const std::vector<CircuitBlock>& chain, Keep keep) {
    std::vector<CircuitBlock> out;
    for (const CircuitBlock& b : chain)
        if (keep(b.type)) out.push_back(b);
    return out;
}

std::vector<CircuitBlock> activeBranch(const SimulatorModel& m) {
    const auto it = m.outputBranches.find(m.activeOutputPort);
    // A port with no branch gives an empty chain, which the Z2P builders treat as having no output
    // blocks.
    return it == m.outputBranches.end() ? std::vector<CircuitBlock>{} : it->second;
}

std::vector<double> inputValues(const MatchingResult& r) {
    std::vector<double> v{r.value1, r.value2};
    if (r.value3) v.push_back(*r.value3);
    return v;
}

template <class T>
std::vector<T> deviceFirst(MatchTopology topo, std::size_t count, std::vector<T> list) {
    // Reversal depends only on topology and count, so applying it twice restores the list; values
    // and part numbers are turned the same way.
    if (reversesOutput(topo, count)) std::reverse(list.begin(), list.end());
    return list;
}

// Topology of a line network read from its blocks (in the side's own order).
MatchTopology lineTopology(const std::vector<CircuitBlock>& blocks, bool isInput) {
    // Three or more blocks: stubs at both first and third place mean a double stub, anything else
    // a T.
    if (blocks.size() >= 3)
        return blocks[0].type == BlockType::shuntStubOpen && blocks[2].type == BlockType::shuntStubOpen
                   ? MatchTopology::double_stub
                   : MatchTopology::t_type;
    if (isInput)
        return !blocks.empty() && blocks[0].type == BlockType::seriesLine ? MatchTopology::l_sh_dut
                                                                          : MatchTopology::l_sh_port;
    return !blocks.empty() && blocks[0].type == BlockType::shuntStubOpen ? MatchTopology::l_sh_dut
                                                                         : MatchTopology::l_sh_port;
}

}  // namespace

RealMatchBand buildRealMatchBand(const SimulatorModel& m, const CircuitBlock& dut, const MatchingResult& last,
                                 const TuneMarkers* markers) {
    RealMatchBand band;
    // Ports come in the result's key order, which is ascending and counted from 0; with no output
    // values the device's own output port is used.
    for (const auto& [port, values] : last.outValues) band.ports.push_back(port);
    if (band.ports.empty()) band.ports.push_back(dut.snpPortOut - 1);

    double lo = kInf, hi = -kInf;
    if (markers && !markers->freqsGHz.empty()) {
        const double f0 = markers->freqsGHz.front();
        for (std::size_t k = 0; k < band.ports.size(); ++k) {
            std::optional<int> marker;
            // The first marker assigned to this port with an index inside the frequency list is
            // used; ports without one take the first marker frequency.
            for (const auto& [index, port] : markers->outPorts) {
                if (port == band.ports[k] + 1 && index >= 0 &&
                    static_cast<std::size_t>(index) < markers->freqsGHz.size()) {
                    marker = index;
                    break;
                }
            }
            const double fc = marker ? markers->freqsGHz[static_cast<std::size_t>(*marker)] : f0;
            double bw = 50.0;
            // Width order: the marker's width in GHz shown as MHz, then the model's target width
            // at the same position, then 50 MHz.
            if (marker && markers->bwsGHz.count(*marker))
                bw = markers->bwsGHz.at(*marker) * 1000.0;
            else if (m.targetBWs.size() > k)
                bw = m.targetBWs[k];
            band.portCentres.push_back(fc);
            // bw/2000 is half the width in GHz: a 2.4 GHz centre with 100 MHz spans 2.35 to 2.45.
            lo = std::min(lo, fc - bw / 2000.0);
            hi = std::max(hi, fc + bw / 2000.0);
        }
    } else {
        // Without markers the band is fixed at 1 GHz ± 25 MHz for every port.
        const double f0 = 1.0;
        for (std::size_t k = 0; k < band.ports.size(); ++k) band.portCentres.push_back(f0);
        lo = f0 - 0.025;
        hi = f0 + 0.025;
    }
    // The band covers all port bands: 1.0±0.025 and 2.0±0.05 give 0.975 to 2.05, centre 1.5125
    // GHz, width 1075 MHz.
    band.centreGHz = (lo + hi) / 2.0;
    band.bandwidthMHz = (hi - lo) * 1000.0;
    // A positive centre or width saved from the last match overrides the derived one, each on its
    // own.
    if (m.lastMatchCenterGHz && *m.lastMatchCenterGHz > 0.0) band.centreGHz = *m.lastMatchCenterGHz;
    if (m.lastMatchBwMHz && *m.lastMatchBwMHz > 0.0) band.bandwidthMHz = *m.lastMatchBwMHz;
    return band;
}

RealMatchStart prepareRealMatch(SimulatorModel& m, const TuneMarkers* markers) {
    const auto dut = m._findMainDut();
    // Without a device or its data, the start carries neither message nor plan.
    if (!dut || !dut->s2pFile) return {};
    // Three or more ports are refused.
    if (portCountOfPoints(*dut->s2pFile) >= 3)
        return {"Real auto matching is only available for 2-port or less (S1P, S2P).", std::nullopt};

    if (m.z2peLcMatched && isZ2PE(*dut) && m.matchComponentType == "L/C") {
        auto rebuilt = _buildMatchingResultFromZ2PLCBlocks(m, *dut);
        // The flag is cleared before the check, so a failed rebuild is not tried again on the next
        // call.
        m.z2peLcMatched = false;
        if (!rebuilt) return {"Z2P_E L/C: Could not build result from blocks.", std::nullopt};
        m.lastMatchResult = std::move(rebuilt);
    }
    if (m.z2peMlinMatched && isZ2PE(*dut) && m.matchComponentType == "MLIN") {
        // An existing result is kept; the flag stays set if the rebuild fails, because the
        // function returns before clearing it.
        if (!m.lastMatchResult) {
            auto rebuilt = _buildMatchingResultFromZ2PMlinBlocks(m, *dut);
            if (!rebuilt) return {"Z2P_E MLIN: No T-Line blocks found.", std::nullopt};
            m.lastMatchResult = std::move(rebuilt);
        }
        m.z2peMlinMatched = false;
    }
    // With no result, the start has neither message nor plan.
    if (!m.lastMatchResult) return {};

    const MatchingResult& last = *m.lastMatchResult;
    const RealMatchBand band = buildRealMatchBand(m, *dut, last, markers);
    RealMatchPlan plan;
    // The device's points are shared with its record, whose points never change once it is made.
    plan.request.dutData =
        std::shared_ptr<const std::vector<TouchstonePoint>>(dut->s2pFile, &dut->s2pFile->s2pData);
    plan.request.inputConfig = last.config;
    // The ideal result's simulated points are as long as the device's sweep, and the parts search
    // never reads them: only a transmission-line match, which has no parts, hands them on as they are.
    plan.request.idealResult.emplace(
        last.config, last.topology, last.outConfigs, last.outTopologies, last.componentTypes, last.value1,
        last.value2, last.value3, last.valueText,
        last.config == CircuitConfig::transmissionLine ? last.simulatedData : std::vector<TouchstonePoint>{},
        last.outValueTexts, last.outValues, last.modeText, last.realPartNumbers);
    // The input network was found for the device's own input port, so it is realised there too.
    plan.request.inputPort = dut->snpPortIn - 1;
    plan.request.outputPorts = band.ports;
    plan.request.outputFreqs = band.portCentres;
    plan.request.bandwidthMHz = band.bandwidthMHz;
    plan.request.centerFreqGHz = band.centreGHz;
    plan.request.tuneMode = m.tuneMode;
    // Half the width in GHz; the same bounds go to the beyond-data check and to plan.band.
    const double half = band.bandwidthMHz / 2000.0;
    plan.beyondData = tuningBandBeyondData(*dut, m, band.centreGHz - half, band.centreGHz + half,
                                           "were left out of the parts search");
    plan.band.ports = band.ports;
    plan.band.centreGHz = band.centreGHz;
    plan.band.widthMHz = band.bandwidthMHz;
    plan.band.lo = band.centreGHz - half;
    plan.band.hi = band.centreGHz + half;
    // A return-loss target is passed only for a rebuilt Z2P_E L/C result or an L/C match aimed at
    // return loss.
    if (last.valueText == "Z2P_E L/C" ||
        (m.targetMode == TargetMode::targetReturnLoss && m.matchComponentType == "L/C"))
        plan.targetRL = m.inputTargetRL;
    return {std::nullopt, std::move(plan)};
}

std::optional<MatchingResult> _buildMatchingResultFromZ2PLCBlocks(const SimulatorModel& m,
                                                                  const CircuitBlock& dut) {
    const auto ins = blocksOf(m.inputBlocks, isLumped);
    const auto outs = blocksOf(activeBranch(m), isLumped);
    // Exactly two lumped blocks are needed on each side; anything else gives no result.
    if (ins.size() != 2 || outs.size() != 2) return std::nullopt;
    auto familyOf = [](const CircuitBlock& b) {
        // Series L and shunt C belong to the seriesL family; series C and shunt L to seriesC.
        return b.type == BlockType::seriesL || b.type == BlockType::shuntC ? CircuitConfig::seriesL
                                                                           : CircuitConfig::seriesC;
    };
    auto inductor = [](const CircuitBlock& b) {
        return b.type == BlockType::seriesL || b.type == BlockType::shuntL;
    };
    const CircuitBlock& a = ins[0];
    const CircuitBlock& b = outs[0];
    // The active port counts from 1; k counts from 0 and is floored at 0.
    const int k = std::max(0, m.activeOutputPort - 1);
    return MatchingResult(familyOf(a), a.isShunt() ? MatchTopology::l_sh_port : MatchTopology::l_sh_dut,
                          {{k, familyOf(b)}},
                          {{k, b.isSeries() ? MatchTopology::l_sh_port : MatchTopology::l_sh_dut}},
                          {inductor(ins[0]), inductor(ins[1])}, ins[0].value, ins[1].value, std::nullopt,
                          "Z2P_E L/C", dut.s2pFile ? dut.s2pFile->s2pData : std::vector<TouchstonePoint>{},
                          {{k, "L-network"}}, {{k, {outs[1].value, outs[0].value}}}, "L-network");
}

std::optional<MatchingResult> _buildMatchingResultFromZ2PMlinBlocks(const SimulatorModel& m,
                                                                    const CircuitBlock& dut) {
    const auto ins = blocksOf(m.inputBlocks, isLineOrStub);
    const auto outs = blocksOf(activeBranch(m), isLineOrStub);
    // Refused only when there are fewer than two input lines and also no output lines; in other
    // cases short inputs give zero lengths.
    if (ins.size() < 2 && outs.empty()) return std::nullopt;
    auto physLen = [&m](const CircuitBlock& b) {
        // Real blocks already carry their physical length in value2; ideal ones take the first
        // value synthesised at the tuning frequency.
        return b.isReal ? b.value2 : m._synthesizeMicrostrip(b.value, b.value2, m.tuneFreq).first;
    };
    const double v1 = ins.size() >= 2 ? physLen(ins[0]) : 0.0;
    const double v2 = ins.size() >= 2 ? physLen(ins[1]) : 0.0;
    const std::optional<double> v3 = ins.size() >= 3 ? std::optional(physLen(ins[2])) : std::nullopt;

    std::map<int, std::vector<double>> outValues;
    std::map<int, MatchTopology> outTopologies;
    std::map<int, CircuitConfig> outConfigs;
    std::map<int, std::string> outTexts;
    if (!outs.empty()) {
        // The port key is counted from 0 and kept within 0 to 99.
        const int k = std::clamp(m.activeOutputPort - 1, 0, 99);
        std::vector<double> lengths;
        for (const CircuitBlock& b : outs) lengths.push_back(physLen(b));
        const MatchTopology topo = lineTopology(outs, false);
        // Stored port side first like every result; the branch's order comes back by the same rule.
        const std::size_t count = lengths.size();
        outValues[k] = deviceFirst(topo, count, std::move(lengths));
        outTopologies[k] = topo;
        outConfigs[k] = CircuitConfig::transmissionLine;
        outTexts[k] = "Physical Dimensions Calculated";
    }
    return MatchingResult(CircuitConfig::transmissionLine, lineTopology(ins, true), outConfigs, outTopologies,
                          {}, v1, v2, v3, "Z2P_E MLIN",
                          dut.s2pFile ? dut.s2pFile->s2pData : std::vector<TouchstonePoint>{}, outTexts,
                          outValues, "Transmission Line");
}

PartDataByNumber libraryPartData(const LibraryManager& library, const ComponentLookup& lookup,
                                 std::function<void(const std::string&)> log) {
    // library and lookup are captured by reference and must outlive the returned function. An
    // unknown part gives null, and a load failure is logged when log is set and also gives null.
    return [&library, &lookup, log = std::move(log)](const std::string& pn) -> RFFilePtr {
        const auto part = library.findPart(pn);
        if (!part) return nullptr;
        try {
            return lookup.partData(*part);
        } catch (const std::exception& e) {
            if (log) log(std::string("Library part data not loaded: ") + e.what());
            return nullptr;
        }
    };
}

void updateFromMatch(SimulatorModel& m, const RFFilePtr& dutData, CircuitConfig defaultOutputFamily,
                     MatchTopology inputTopology, const std::map<int, MatchTopology>& outputTopologies,
                     const std::vector<double>& inputValues,
                     const std::map<int, std::vector<double>>& outputValues, CircuitConfig inputFamily,
                     const std::map<int, CircuitConfig>& outputFamilies, int inputPort, int outputPort,
                     const std::map<int, std::vector<std::string>>& partNumbers,
                     const PartDataByNumber& partData) {
    // The circuit is cleared but the match ports and set-up are kept.
    m._resetCircuit(true, ResetOptions{.keepMatchPorts = true, .keepSetup = true});

    auto partsOf = [&partNumbers](int port) {
        const auto it = partNumbers.find(port);
        return it == partNumbers.end() ? std::vector<std::string>{} : it->second;
    };
    // Lines are laid out as the ideal match placed them, then made physical as one circuit, so that
    // the junctions their stubs bring are allowed for.
    std::vector<CircuitBlock> input =
        _createBlocksWithRealData(m, _mapTopologyToBlockTypes(inputTopology, inputFamily, true), inputValues,
                                  true, partsOf(inputPort), partData);

    std::map<int, std::vector<CircuitBlock>> branches;
    for (const auto& [p, values] : outputValues) {
        const auto t = outputTopologies.find(p);
        // Ports with no topology default to l_sh_dut, and those with no family default to
        // defaultOutputFamily.
        const MatchTopology topo = t != outputTopologies.end() ? t->second : MatchTopology::l_sh_dut;
        const auto f = outputFamilies.find(p);
        const CircuitConfig family = f != outputFamilies.end() ? f->second : defaultOutputFamily;
        // Branches are keyed by port counted from 1, while result maps count from 0.
        branches[p + 1] = _createBlocksWithRealData(m, _mapTopologyToBlockTypes(topo, family, false),
                                                    deviceFirst(topo, values.size(), values), true,
                                                    deviceFirst(topo, values.size(), partsOf(p)), partData);
    }
    // The device is rebuilt from the given data, with its ports converted to count from 1.
    const CircuitBlock dut{.id = "DUT_SNP",
                           .type = BlockType::s2p,
                           .value = 0.0,
                           .value2 = 0.0,
                           .designFreq = 2.4,
                           .s2pFile = dutData,
                           .snpPortIn = inputPort + 1,
                           .snpPortOut = outputPort + 1};
    // The lines are made physical before the blocks are stored, so the model receives the adjusted
    // networks.
    makeLinesPhysical(m, dut, input, branches);

    m.inputBlocks = std::move(input);
    m.inputPortIndex = inputPort + 1;
    m.dutBlock = dut;
    m.outputBranches = std::move(branches);
    m.activeOutputPort = outputPort + 1;
    // Called after the branches are replaced, so the active output port has a chain.
    m.ensureOutputChain();
    m.isRealMode = true;
    m.clearSelection();
}

void _applyMatchResultToCircuit(SimulatorModel& m, const MatchingResult& r,
                                const PartDataByNumber& partData) {
    const auto dut = m._findMainDut();
    if (!dut) return;
    updateFromMatch(m, dut->s2pFile, r.config, r.topology, r.outTopologies, inputValues(r), r.outValues,
                    r.config, r.outConfigs, dut->snpPortIn - 1, dut->snpPortOut - 1, r.realPartNumbers,
                    partData);
}

void _applyZ2PEMlinRealToCircuit(SimulatorModel& m) {
    const auto dut = m._findMainDut();
    if (!dut) return;
    // Making the lines physical changes the circuit like any other edit: one Undo takes it back.
    m._saveState();
    // The ideal lines on the circuit are the network the closed-form run scored.
    std::vector<CircuitBlock> input = m.inputBlocks;
    std::map<int, std::vector<CircuitBlock>> branches = m.outputBranches;
    makeLinesPhysical(m, *dut, input, branches);
    m.inputBlocks = std::move(input);
    m.outputBranches = std::move(branches);
    m.isRealMode = true;
}

bool realMatchMakesLinesInPlace(const SimulatorModel& m) {
    const auto dut = m._findMainDut();
    return m.matchComponentType == "MLIN" && dut && isZ2PE(*dut);
}

DeviceComparison applyRealMatchResult(SimulatorModel& m, const MatchingResult& result,
                                      const PartDataByNumber& partData, const MatchBand& band) {
    // The work is done on a copy, so a refused result leaves m as it was.
    SimulatorModel next = m;
    if (realMatchMakesLinesInPlace(next))
        _applyZ2PEMlinRealToCircuit(next);
    else
        _applyMatchResultToCircuit(next, result, partData);
    // Cleared on the copy, so it reaches m only if the copy is committed.
    next.z2peMlinMatched = false;
    const auto placedDut = next._findMainDut();
    if (!placedDut) {
        // Without a placed device there is nothing to compare: the copy is committed and an empty
        // comparison is returned.
        m = std::move(next);
        return {};
    }
    SimCircuit trial = next;
    // The trial is judged from the placed device's input port.
    trial.inputPortIndex = placedDut->snpPortIn;
    DeviceComparison judged = placedLeavesDeviceWorse(
        trial, *placedDut, trial._simulateCircuitOnce(*placedDut, next.inputBlocks, next.outputBranches),
        band, portTargetsOf(next));
    // The copy is committed only when the device is not worse; otherwise the caller can report the
    // returned comparison through realMatchRefusalText.
    if (!judged.worse) m = std::move(next);
    return judged;
}

std::string realMatchRefusalText(const WorseThanDevice& worse) {
    return "Real match not applied: the real match found " + worseThanDeviceText(worse);
}

}  // namespace korvex

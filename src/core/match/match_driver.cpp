#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "match/match_internal.h"
#include "match/matching_calculator.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

using match_detail::kTwoPi;

// One network placed at one port.
struct PortNetwork {
    std::vector<double> values;
    CircuitConfig cfg = CircuitConfig::seriesL;
    MatchTopology topo = MatchTopology::l_sh_dut;
    std::string text;
};

const TouchstonePoint& nearestPoint(const std::vector<TouchstonePoint>& data, double freqGHz) {
    std::size_t best = 0;
    double bestDist = std::abs(data.front().freq - freqGHz);
    for (std::size_t i = 1; i < data.size(); ++i) {
        const double d = std::abs(data[i].freq - freqGHz);
        // Of two equally near points the later one.
        if (d <= bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return data[best];
}

void validate(const MatchRequest& r, int n) {
    const std::size_t expected = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    for (const TouchstonePoint& p : r.dutData)
        if (p.sParams.size() != expected)
            throw Error("device data points differ in their number of S-parameters");
    auto checkPort = [n](int port, const char* what) {
        if (port < 0 || port >= n)
            throw Error(std::string(what) + " port " + std::to_string(port + 1) + " does not exist on a " +
                        std::to_string(n) + "-port device");
    };
    checkPort(r.inputPort, "input");
    for (int p : r.outputPorts) checkPort(p, "output");
}

}  // namespace

std::vector<TouchstonePoint> MatchingCalculator::_downsampleData(std::vector<TouchstonePoint> points,
                                                                 std::size_t maxPoints) {
    const std::size_t n = points.size();
    if (maxPoints == 0 || n <= maxPoints) return points;
    const std::size_t step = (n + maxPoints - 1) / maxPoints;
    std::vector<TouchstonePoint> out;
    std::size_t last = 0;
    for (std::size_t i = 0; i < n; i += step) {
        out.push_back(points[i]);
        last = i;
    }
    if (last != n - 1) out.push_back(points[n - 1]);
    return out;
}

std::optional<MatchingResult> MatchingCalculator::calculateMatch(const MatchRequest& req) {
    const double hM = req.subHmm / 1000.0;
    const double wM = req.lineWidthMm / 1000.0;
    const double tM = req.subTmm / 1000.0;
    const double roughM = req.subRoughMm / 1000.0;
    const double rho = 1.0 / req.subCond;
    const bool isMlin = req.componentType == "MLIN";
    const bool applyTJunction = req.tJunctionOverride.value_or(isMlin);

    const double gammaIn = std::pow(10.0, req.inputTargetRL / 20.0);
    auto gammaOut = [&](int p) {
        const auto it = req.outputTargetRLMap.find(p);
        return std::pow(10.0, (it != req.outputTargetRLMap.end() ? it->second : req.inputTargetRL) / 20.0);
    };

    if (req.dutData.empty()) return std::nullopt;
    const std::vector<TouchstonePoint>& data = req.dutData;
    const int n = portCountOf(data.front().sParams.size());
    validate(req, n);

    MsMap msMap;
    for (const TouchstonePoint& p : data)
        msMap[p.freq] =
            MicrostripPhysics::analyze(req.subEr, p.freq * 1e9, hM, rho, tM, req.subTanD, wM, roughM);

    const int passes = (req.isZ2PE && n > 1) ? 1 : ((req.componentType == "L/C" || n > 1) ? 2 : 3);
    const int outSeedSets = req.isZ2PE ? 3 : 2;
    const std::size_t maxBandPoints = req.componentType == "L/C" ? 22 : 40;

    const std::vector<MatchTopology> topologyList =
        isMlin ? std::vector<MatchTopology>{MatchTopology::l_sh_port, MatchTopology::l_sh_dut,
                                            MatchTopology::double_stub, MatchTopology::pi_type,
                                            MatchTopology::t_type}
               : std::vector<MatchTopology>{MatchTopology::l_sh_port, MatchTopology::l_sh_dut,
                                            MatchTopology::pi_type, MatchTopology::t_type};
    auto familyList = [&](CircuitConfig given) {
        if (!req.autoCircuitCfg) return std::vector<CircuitConfig>{given};
        return isMlin ? std::vector<CircuitConfig>{CircuitConfig::transmissionLine}
                      : std::vector<CircuitConfig>{CircuitConfig::seriesL, CircuitConfig::seriesC};
    };
    const bool autoPrefix = req.autoTopo || req.autoCircuitCfg;
    auto valueText = [&](const std::vector<double>& v, CircuitConfig cfg, MatchTopology topo) {
        std::string text = _buildValStr(v, cfg, topo);
        if (autoPrefix) text = "[Auto:" + _getShortTopoName(topo) + "/" + _getShortCfgName(cfg) + "] " + text;
        return text;
    };

    auto embedOptionsAt = [&](double freqGHz) {
        EmbedOptions o;
        o.subEr = req.subEr;
        o.subH = hM;
        o.mainLineW = wM;
        o.applyTJunction = applyTJunction;
        const auto it = msMap.find(freqGHz);
        if (it != msMap.end()) {
            o.currentZ0 = it->second.z0;
            o.currentEeff = it->second.eeff;
            o.lineAlpha = it->second.alpha;
        }
        return o;
    };
    auto embedAll = [&](ComplexMatrix& z, double freqGHz,
                        const std::vector<std::pair<int, const PortNetwork*>>& nets) {
        const EmbedOptions o = embedOptionsAt(freqGHz);
        for (const auto& [port, net] : nets)
            embedMatchingToZ(z, port, net->values, net->cfg, net->topo, kTwoPi * freqGHz * 1e9, o);
    };
    // The points of a band with the other side's networks in place, thinned for the search.
    auto bandPoints = [&](double centre, double widthMHz, double fallbackFreq,
                          const std::vector<std::pair<int, const PortNetwork*>>& nets) {
        std::vector<TouchstonePoint> band;
        auto embedded = [&](const TouchstonePoint& p) {
            if (nets.empty()) return p;
            ComplexMatrix z = sToZMatrix(p.sParams, n);
            embedAll(z, p.freq, nets);
            return TouchstonePoint(p.freq, zToSMatrix(z, n));
        };
        const double half = widthMHz / 2000.0;
        for (const TouchstonePoint& p : data)
            if (p.freq >= centre - half && p.freq <= centre + half) band.push_back(embedded(p));
        if (band.empty()) band.push_back(embedded(nearestPoint(data, fallbackFreq)));
        return _downsampleData(std::move(band), maxBandPoints);
    };

    struct PortSearch {
        std::vector<TouchstonePoint> band;
        std::vector<MatchTopology> topologies;
        std::vector<CircuitConfig> families;
        int seedSets;
        Complex zDut;
        double omega0;
        std::optional<double> maxLength;
        Complex zTarget;
        double gammaTarget;
        int diagIndex;
        bool isInputMatch;
        double pathWeight;
        double windingWeight;
    };
    auto candidateSearch = [&](const PortSearch& s) {
        std::vector<MatchCandidate> candidates;
        for (int set = 0; set < s.seedSets; ++set) {
            for (MatchTopology topo : s.topologies) {
                for (CircuitConfig cfg : s.families) {
                    const bool line = cfg == CircuitConfig::transmissionLine;
                    std::vector<double> seed;
                    for (bool inductor : getComponentTypes(cfg, topo)) {
                        if (line) {
                            seed.push_back(set == 0 ? 0.005 : 0.012);
                        } else if (inductor) {
                            seed.push_back(set == 0 ? 5e-9 : set == 1 ? 25e-9 : 12e-9);
                        } else {
                            seed.push_back(set == 0 ? 1e-12 : set == 1 ? 12e-12 : 5e-12);
                        }
                    }
                    OptimizeInputs oi;
                    NetworkCostInputs& ci = oi.cost;
                    ci.bandPoints = s.band;
                    ci.family = cfg;
                    if (!line) {
                        ci.zDut = s.zDut;
                        ci.omega0 = s.omega0;
                    }
                    ci.maxLength = s.maxLength;
                    ci.tuneMode = req.tuneMode;
                    ci.seriesLWeight = line ? 0.0 : 1e8;
                    ci.pathWeight = line ? 0.0 : s.pathWeight;
                    ci.windingWeight = line ? 0.0 : 0.04;
                    ci.gammaTarget = s.gammaTarget;
                    ci.msMap = &msMap;
                    ci.targetMode = req.targetMode;
                    ci.diagIndex = s.diagIndex;
                    ci.zTarget = s.zTarget;
                    ci.topology = topo;
                    ci.lengthPenaltyPerMeter =
                        (line && req.targetMode == TargetMode::targetReturnLoss) ? 20.0 : 0.0;
                    oi.seed = seed;
                    ElementBounds& b = oi.bounds;
                    b.cMax = req.maxCpF * 1e-12;
                    b.lMax = req.maxLnH * 1e-9;
                    b.stubMax = req.maxStubmm / 1000.0;
                    b.lineMax = req.maxTLmm / 1000.0;
                    if (line && s.maxLength) {
                        b.stubMax = std::min(b.stubMax, *s.maxLength);
                        b.lineMax = std::min(b.lineMax, *s.maxLength);
                    }
                    b.cMin = req.minCpF * 1e-12;
                    b.lMin = req.minLnH * 1e-9;
                    b.stubMin = req.minStubmm / 1000.0;
                    b.lineMin = req.minTLmm / 1000.0;
                    oi.isInputMatch = s.isInputMatch;
                    oi.runs = (!line && req.componentType == "L/C") ? 3 : 2;
                    oi.random = req.random;
                    std::vector<double> values = _runRepeatedOptimization(oi);

                    NetworkCostInputs score = ci;
                    score.lengthPenaltyPerMeter = 0.0;
                    score.pathWeight = line ? 0.0 : 0.1;
                    score.windingWeight = line ? 0.0 : s.windingWeight;
                    const double cost = _calculateNetworkCost(score, values);
                    candidates.push_back({std::move(values), cfg, topo, cost});
                }
            }
            if (req.componentType == "L/C") {
                double lowest = std::numeric_limits<double>::infinity();
                for (const MatchCandidate& c : candidates) lowest = std::min(lowest, c.cost);
                if (lowest < 0.2) break;
            }
        }
        return candidates;
    };

    PortNetwork input;
    std::map<int, PortNetwork> outputs;

    for (int pass = 0; pass < passes; ++pass) {
        // Input stage.
        {
            double w = req.bandwidthMHz;
            if (req.tuneMode != TuneMode::targetZ) {
                if (w > 0.0) w += std::max(w / 2.0, 20.0);
            } else if (!(!req.outputBWs.empty() && req.bandwidthMHz > 5.0)) {
                w = req.targetMode == TargetMode::targetImpedance ? 20.0 : 1e-6;
            }
            std::vector<std::pair<int, const PortNetwork*>> nets;
            if (pass > 0)
                for (const auto& [port, net] : outputs) nets.emplace_back(port, &net);
            PortSearch s;
            s.band = bandPoints(req.centerFreqGHz, w, req.tuneFreqGHz, nets);
            const int diag = req.inputPort * n + req.inputPort;
            s.zDut = sToZ(nearestPoint(data, req.tuneFreqGHz).sParams[static_cast<std::size_t>(diag)]);
            s.omega0 = kTwoPi * req.tuneFreqGHz * 1e9;
            if (isMlin)
                s.maxLength = MicrostripPhysics::analyze(req.subEr, req.centerFreqGHz * 1e9, hM, rho, tM,
                                                         req.subTanD, wM, roughM)
                                  .lambdaG /
                              2.0;
            s.topologies = req.autoTopo ? topologyList : std::vector<MatchTopology>{req.forceInputTopo};
            s.families = familyList(req.inputConfig);
            s.seedSets = 2;
            s.zTarget = req.inputTargetZ;
            s.gammaTarget = gammaIn;
            s.diagIndex = diag;
            s.isInputMatch = true;
            s.pathWeight = 0.15;
            s.windingWeight = 0.08;
            const std::vector<MatchCandidate> candidates = candidateSearch(s);

            RankingContext ctx;
            ctx.bandPoints = s.band;
            ctx.zDut = s.zDut;
            ctx.omega0 = s.omega0;
            ctx.targetMode = req.targetMode;
            const MatchCandidate chosen = _selectInputCandidate(candidates, ctx);
            input.values = chosen.values;
            input.cfg = chosen.cfg;
            input.topo = chosen.topo;
            input.text = valueText(input.values, input.cfg, input.topo);
        }
        if (n <= 1) continue;

        // Output stage.
        for (std::size_t j = 0; j < req.outputPorts.size(); ++j) {
            const int p = req.outputPorts[j];
            const Complex zTarget = j < req.outputTargetZs.size() ? req.outputTargetZs[j]
                                    : req.outputTargetZs.empty()  ? Complex(50.0, 0.0)
                                                                  : req.outputTargetZs.front();
            const double fp = j < req.outputFreqs.size() ? req.outputFreqs[j] : req.tuneFreqGHz;
            double w = j < req.outputBWs.size() ? req.outputBWs[j]
                       : req.outputBWs.empty()  ? 50.0
                                                : req.outputBWs.front();
            if (req.tuneMode != TuneMode::targetZ) {
                if (w > 0.0) w += std::max(w / 2.0, 20.0);
            } else {
                w = req.targetMode == TargetMode::targetImpedance ? 20.0 : 1e-6;
            }
            const MatchTopology forced = [&] {
                const auto it = req.forceOutputTopos.find(p);
                return it != req.forceOutputTopos.end() ? it->second : MatchTopology::l_sh_dut;
            }();
            const std::vector<CircuitConfig> families = familyList(req.outputConfig);

            // A ready-made three-element network for the forced topology stands in for the search.
            if (req.outputSeeds && (forced == MatchTopology::pi_type || forced == MatchTopology::t_type ||
                                    forced == MatchTopology::double_stub)) {
                const auto it = req.outputSeeds->find(p);
                if (it != req.outputSeeds->end() && it->second.size() == 3) {
                    PortNetwork given{it->second, families.front(), forced, {}};
                    given.text = valueText(given.values, given.cfg, given.topo);
                    outputs[p] = std::move(given);
                    continue;
                }
            }

            std::vector<std::pair<int, const PortNetwork*>> nets;
            if (pass > 0) nets.emplace_back(req.inputPort, &input);
            PortSearch s;
            s.band = bandPoints(fp, w, fp, nets);
            const int diag = p * n + p;
            const TouchstonePoint& near = nearestPoint(s.band, fp);
            s.zDut = static_cast<std::size_t>(diag) < near.sParams.size()
                         ? sToZ(near.sParams[static_cast<std::size_t>(diag)])
                         : Complex(50.0, 0.0);
            s.omega0 = kTwoPi * fp * 1e9;
            if (isMlin)
                s.maxLength =
                    MicrostripPhysics::analyze(req.subEr, fp * 1e9, hM, rho, tM, req.subTanD, wM, roughM)
                        .lambdaG /
                    2.0;
            s.topologies = req.autoTopo ? topologyList : std::vector<MatchTopology>{forced};
            s.families = families;
            s.seedSets = outSeedSets;
            s.zTarget = zTarget;
            s.gammaTarget = gammaOut(p);
            s.diagIndex = diag;
            s.isInputMatch = false;
            s.pathWeight = 0.1;
            s.windingWeight = 0.04;
            const std::vector<MatchCandidate> candidates = candidateSearch(s);

            RankingContext ctx;
            ctx.bandPoints = s.band;
            ctx.zDut = s.zDut;
            ctx.omega0 = s.omega0;
            ctx.targetMode = req.targetMode;
            ctx.inputPort = req.inputPort;
            ctx.portCount = n;
            ctx.outputPort = p;
            ctx.msMap = &msMap;
            ctx.mainLineW = wM;
            ctx.subEr = req.subEr;
            ctx.subH = hM;
            ctx.applyTJunction = applyTJunction;
            const MatchCandidate chosen = _selectOutputCandidate(candidates, ctx);
            PortNetwork net{chosen.values, chosen.cfg, chosen.topo, {}};
            net.text = valueText(net.values, net.cfg, net.topo);
            outputs[p] = std::move(net);
        }
    }

    std::vector<std::pair<int, const PortNetwork*>> all{{req.inputPort, &input}};
    for (int p : req.outputPorts) {
        const auto it = outputs.find(p);
        const bool placed =
            std::any_of(all.begin() + 1, all.end(), [p](const auto& e) { return e.first == p; });
        // A port listed twice still carries one network.
        if (it != outputs.end() && !placed) all.emplace_back(p, &it->second);
    }
    std::vector<TouchstonePoint> simulated;
    simulated.reserve(data.size());
    for (const TouchstonePoint& p : data) {
        ComplexMatrix z = sToZMatrix(p.sParams, n);
        embedAll(z, p.freq, all);
        simulated.emplace_back(p.freq, zToSMatrix(z, n));
    }

    std::map<int, CircuitConfig> outConfigs;
    std::map<int, MatchTopology> outTopologies;
    std::map<int, std::string> outTexts;
    std::map<int, std::vector<double>> outValues;
    for (const auto& [p, net] : outputs) {
        outConfigs[p] = net.cfg;
        outTopologies[p] = net.topo;
        outTexts[p] = net.text;
        outValues[p] = net.values;
    }
    const auto& v = input.values;
    return MatchingResult(
        input.cfg, input.topo, std::move(outConfigs), std::move(outTopologies),
        getComponentTypes(input.cfg, input.topo), v.size() > 0 ? v[0] : 0.0, v.size() > 1 ? v[1] : 0.0,
        v.size() > 2 ? std::optional<double>(v[2]) : std::nullopt, input.text, std::move(simulated),
        std::move(outTexts), std::move(outValues), "Mixed", std::map<int, std::vector<std::string>>{});
}

}  // namespace korvex

/*
 * Finds matching networks for every matched port of a device from its S-parameter data.
 * calculateMatch validates the request, reads the port count from the first point and hands over
 * to IdealMatchRun. That run alternates over the input port and each output port for a fixed
 * number of passes. Each search scores candidate topologies and element families over band points
 * that already carry the other side's latest networks, then picks one network through the
 * calculator's selection functions. Line data per frequency is worked out once in msMap_ and
 * shared by searching, embedding and ranking; result finally embeds every chosen network into all
 * data points.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "match/match_internal.h"
#include "match/matching_calculator.h"
#include "rf/number_text.h"

namespace korvex {

namespace match_detail {

namespace {

// One network placed at one port.
struct PortNetwork {
    // Element values in SI units (henries, farads or metres), listed from the port toward the
    // device as matchingChain reads them.
    std::vector<double> values;
    CircuitConfig cfg = CircuitConfig::seriesL;
    MatchTopology topo = MatchTopology::l_sh_dut;
    // Display string, filled by valueText only after the network has been chosen.
    std::string text;
};

using PlacedNetworks = std::vector<std::pair<int, const PortNetwork*>>;

// What the candidate search of one port works with.
struct PortSearch {
    std::vector<TouchstonePoint> band;
    std::vector<MatchTopology> topologies;
    std::vector<CircuitConfig> families;
    // Number of seed sets searchPort loops over; each set reruns every topology and family pair.
    int seedSets = 2;
    Complex zDut;
    double omega0 = 0.0;
    std::optional<double> maxLength;
    Complex zTarget;
    // Linear reflection magnitude derived as 10^(RL/20), so a return loss of -20 gives 0.1.
    double gammaTarget = 0.1;
    // Position of the port's own reflection term in the row-major n by n list, p*n+p; port 1 of a
    // 3-port device gives 4.
    int diagIndex = 0;
    bool isInputMatch = true;
    double pathWeight = 0.0;     // in the search
    double windingWeight = 0.0;  // in the final score
};

// Linear scan that reads data.front(), so data must not be empty; for points at 1.0 and 2.0 GHz
// and a target of 1.5 GHz it returns the 2.0 GHz point.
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

// Band widths are widened for a broadband match; a match at the tune frequency uses a narrow
// window instead.
double widenedBand(double widthMHz, TuneMode mode) {
    // Adds half the width with at least 20 MHz: 100 MHz becomes 150 and 30 MHz becomes 50; a zero
    // width and every targetZ width stay unchanged.
    if (mode != TuneMode::targetZ && widthMHz > 0.0) return widthMHz + std::max(widthMHz / 2.0, 20.0);
    return widthMHz;
}

double narrowBand(TargetMode mode) {
    // The 1e-6 MHz window only admits a point lying at the centre itself; with none, bandPoints
    // falls back to the nearest point.
    return mode == TargetMode::targetImpedance ? 20.0 : 1e-6;
}

// A frequency without a line of its own reads as a lossless 50 ohm line in air.
EmbedOptions embedOptions(const MatchRequest& req, const std::optional<MsResult>& line) {
    // The request gives millimetres, the embedding works in metres.
    EmbedOptions o;
    o.subEr = req.subEr;
    o.subH = req.subHmm / 1000.0;
    o.mainLineW = req.lineWidthMm / 1000.0;
    o.applyTJunction = MatchingCalculator::appliesTJunction(req);
    if (line) {
        o.currentZ0 = line->z0;
        o.currentEeff = line->eeff;
        o.lineAlpha = line->alpha;
    }
    return o;
}

// Falls back to the list's first entry, and to whenEmpty only for an empty list; with outputBWs
// {80} and j of 2 it returns 80.
template <class T>
T entryOr(const std::vector<T>& list, std::size_t j, T whenEmpty) {
    if (j < list.size()) return list[j];
    return list.empty() ? whenEmpty : list.front();
}

}  // namespace

// One call of the ideal matcher: the passes over the input and output ports, and the result.
class IdealMatchRun {
  public:
    using M = MatchingCalculator;

    // Keeps references to req and its dutData, so both must outlive the run. msMap_ is keyed by
    // each data point's exact frequency, which is the only key embed can find. Only the MLIN
    // component type adds the double-stub topology to the list tried under autoTopo.
    IdealMatchRun(const MatchRequest& req, int n) : req_(req), data_(req.dutData), n_(n) {
        hM_ = req.subHmm / 1000.0;
        wM_ = req.lineWidthMm / 1000.0;
        isMlin_ = req.componentType == "MLIN";
        applyTJunction_ = M::appliesTJunction(req);
        for (const TouchstonePoint& p : data_) msMap_[p.freq] = M::lineAt(req, p.freq);
        topologies_ = isMlin_ ? std::vector<MatchTopology>{MatchTopology::l_sh_port, MatchTopology::l_sh_dut,
                                                           MatchTopology::double_stub, MatchTopology::pi_type,
                                                           MatchTopology::t_type}
                              : std::vector<MatchTopology>{MatchTopology::l_sh_port, MatchTopology::l_sh_dut,
                                                           MatchTopology::pi_type, MatchTopology::t_type};
    }

    MatchingResult run() {
        // An isZ2PE device with output ports gets one pass; L/C or any multi-port device gets two;
        // a single-port MLIN device gets three.
        const int passes = (req_.isZ2PE && n_ > 1) ? 1 : ((req_.componentType == "L/C" || n_ > 1) ? 2 : 3);
        // Nothing is compared across passes: each refines against the other side's latest networks.
        for (int pass = 0; pass < passes; ++pass) {
            matchInput(pass);
            // A single-port device has no outputs, and later input passes then place no networks
            // from outputs_.
            if (n_ <= 1) continue;
            for (std::size_t j = 0; j < req_.outputPorts.size(); ++j) matchOutput(pass, j);
        }
        return result();
    }

  private:
    // Half a guided wavelength at fGHz for MLIN; L/C elements get no length cap.
    std::optional<double> maxLengthAt(double fGHz) const {
        if (!isMlin_) return std::nullopt;
        return M::lineAt(req_, fGHz).lambdaG / 2.0;
    }

    // With autoCircuitCfg, MLIN tries only lines and L/C tries both series-L and series-C;
    // otherwise only the requested family.
    std::vector<CircuitConfig> families(CircuitConfig given) const {
        if (!req_.autoCircuitCfg) return {given};
        if (isMlin_) return {CircuitConfig::transmissionLine};
        return {CircuitConfig::seriesL, CircuitConfig::seriesC};
    }

    // Under either automatic choice the text is prefixed with the chosen short topology and family
    // names.
    std::string valueText(const PortNetwork& net) const {
        std::string text = M::_buildValStr(net.values, net.cfg, net.topo);
        if (req_.autoTopo || req_.autoCircuitCfg)
            text =
                "[Auto:" + M::_getShortTopoName(net.topo) + "/" + M::_getShortCfgName(net.cfg) + "] " + text;
        return text;
    }

    // A frequency missing from msMap_ uses the default line options; the networks are embedded one
    // after another, each at its own port.
    void embed(SParamList& s, double freqGHz, const PlacedNetworks& nets) const {
        const auto it = msMap_.find(freqGHz);
        const EmbedOptions o = it != msMap_.end() ? embedOptions(req_, it->second) : embedOptions(req_, {});
        for (const auto& [port, net] : nets)
            M::embedMatchingToS(s, n_, port, net->values, net->cfg, net->topo, kTwoPi * freqGHz * 1e9, o);
    }

    // The device's points in the band with the other side's networks in place, thinned for the
    // search; the point nearest to fallbackGHz when none lies in the band.
    std::vector<TouchstonePoint> bandPoints(double centreGHz, double widthMHz, double fallbackGHz,
                                            const PlacedNetworks& nets) const {
        // Works on a copy, so data_ itself is never altered by the embedding.
        auto embedded = [&](const TouchstonePoint& p) {
            TouchstonePoint q = p;
            if (!nets.empty()) embed(q.sParams, q.freq, nets);
            return q;
        };
        std::vector<TouchstonePoint> band;
        // Converts the full width in MHz to a half width in GHz: 100 MHz gives plus or minus 0.05
        // GHz.
        const double half = widthMHz / 2000.0;
        for (const TouchstonePoint& p : data_)
            if (p.freq >= centreGHz - half && p.freq <= centreGHz + half) band.push_back(embedded(p));
        if (band.empty()) band.push_back(embedded(nearestPoint(data_, fallbackGHz)));
        // Keeps at most 22 points for L/C and 40 for MLIN, which bounds the cost of each optimiser
        // evaluation.
        return M::_downsampleData(std::move(band), req_.componentType == "L/C" ? 22 : 40);
    }

    // One seed per element from getComponentTypes: lines start at 5 mm in set 0 and 12 mm in later
    // sets; lumped sets run small, large, then middle (5, 25 and 12 nH; 1, 12 and 5 pF).
    static std::vector<double> seedValues(int set, CircuitConfig cfg, MatchTopology topo) {
        std::vector<double> seed;
        for (bool inductor : M::getComponentTypes(cfg, topo)) {
            if (cfg == CircuitConfig::transmissionLine) {
                seed.push_back(set == 0 ? 0.005 : 0.012);
            } else if (inductor) {
                seed.push_back(set == 0 ? 5e-9 : set == 1 ? 25e-9 : 12e-9);
            } else {
                seed.push_back(set == 0 ? 1e-12 : set == 1 ? 12e-12 : 5e-12);
            }
        }
        return seed;
    }

    // Every topology and family of the port, optimised once per seed set and scored.
    std::vector<MatchCandidate> searchPort(const PortSearch& s) const {
        std::vector<MatchCandidate> candidates;
        for (int set = 0; set < s.seedSets; ++set) {
            for (MatchTopology topo : s.topologies) {
                for (CircuitConfig cfg : s.families) {
                    const bool line = cfg == CircuitConfig::transmissionLine;
                    OptimizeInputs oi;
                    NetworkCostInputs& ci = oi.cost;
                    ci.bandPoints = s.band;
                    ci.family = cfg;
                    // Line families get no device impedance or angular frequency, and their
                    // L/C-specific weights below are all zero.
                    if (!line) {
                        ci.zDut = s.zDut;
                        ci.omega0 = s.omega0;
                    }
                    ci.maxLength = s.maxLength;
                    ci.tuneMode = req_.tuneMode;
                    ci.seriesLWeight = line ? 0.0 : 1e8;
                    ci.pathWeight = line ? 0.0 : s.pathWeight;
                    ci.windingWeight = line ? 0.0 : 0.04;
                    ci.gammaTarget = s.gammaTarget;
                    ci.msMap = &msMap_;
                    ci.targetMode = req_.targetMode;
                    ci.diagIndex = s.diagIndex;
                    ci.zTarget = s.zTarget;
                    ci.topology = topo;
                    ci.lengthPenaltyPerMeter =
                        (line && req_.targetMode == TargetMode::targetReturnLoss) ? 20.0 : 0.0;
                    oi.seed = seedValues(set, cfg, topo);
                    ElementBounds& b = oi.bounds;
                    b.cMin = req_.minCpF * 1e-12;
                    b.cMax = req_.maxCpF * 1e-12;
                    b.lMin = req_.minLnH * 1e-9;
                    b.lMax = req_.maxLnH * 1e-9;
                    if (const auto& sh = req_.shuntRanges)
                        b.shunt = ShuntBounds{sh->minCpF * 1e-12, sh->maxCpF * 1e-12, sh->minLnH * 1e-9,
                                              sh->maxLnH * 1e-9};
                    b.stubMin = req_.minStubmm / 1000.0;
                    b.stubMax = req_.maxStubmm / 1000.0;
                    b.lineMin = req_.minTLmm / 1000.0;
                    b.lineMax = req_.maxTLmm / 1000.0;
                    // Caps only the line families' stub and line lengths; L/C bounds are left as
                    // requested.
                    if (line && s.maxLength) {
                        // Lines beyond half a guided wavelength only repeat shorter ones.
                        b.stubMax = std::min(b.stubMax, *s.maxLength);
                        b.lineMax = std::min(b.lineMax, *s.maxLength);
                    }
                    oi.isInputMatch = s.isInputMatch;
                    // L/C networks get three optimiser runs per seed; lines get two.
                    oi.runs = (!line && req_.componentType == "L/C") ? 3 : 2;
                    oi.random = req_.random;
                    oi.cancel = req_.cancel;
                    std::vector<double> values = M::_runRepeatedOptimization(oi);

                    NetworkCostInputs score = ci;
                    score.lengthPenaltyPerMeter = 0.0;
                    score.pathWeight = line ? 0.0 : 0.1;
                    score.windingWeight = line ? 0.0 : s.windingWeight;
                    const double cost = M::_calculateNetworkCost(score, values);
                    candidates.push_back({std::move(values), cfg, topo, cost});
                }
            }
            // For L/C, once a full seed set has produced any candidate costing below 0.2, the
            // remaining seed sets are skipped.
            if (req_.componentType == "L/C") {
                double lowest = std::numeric_limits<double>::infinity();
                for (const MatchCandidate& c : candidates) lowest = std::min(lowest, c.cost);
                if (lowest < 0.2) break;
            }
        }
        return candidates;
    }

    void matchInput(int pass) {
        double w = widenedBand(req_.bandwidthMHz, req_.tuneMode);
        // In targetZ mode a request without output bandwidths, or with an input bandwidth of at
        // most 5 MHz, narrows to the narrowBand window; otherwise widenedBand leaves the targetZ
        // width unchanged.
        if (req_.tuneMode == TuneMode::targetZ && (req_.outputBWs.empty() || req_.bandwidthMHz <= 5.0))
            w = narrowBand(req_.targetMode);
        PlacedNetworks nets;
        // From the second pass on the band includes the outputs chosen in the pass before.
        if (pass > 0)
            for (const auto& [port, net] : outputs_) nets.emplace_back(port, &net);

        PortSearch s;
        s.band = bandPoints(req_.centerFreqGHz, w, req_.tuneFreqGHz, nets);
        s.diagIndex = req_.inputPort * n_ + req_.inputPort;
        s.zDut =
            M::sToZ(nearestPoint(data_, req_.tuneFreqGHz).sParams[static_cast<std::size_t>(s.diagIndex)]);
        s.omega0 = kTwoPi * req_.tuneFreqGHz * 1e9;
        s.maxLength = maxLengthAt(req_.centerFreqGHz);
        s.topologies = req_.autoTopo ? topologies_ : std::vector<MatchTopology>{req_.forceInputTopo};
        s.families = families(req_.inputConfig);
        s.seedSets = 2;
        s.zTarget = req_.inputTargetZ;
        s.gammaTarget = std::pow(10.0, req_.inputTargetRL / 20.0);
        s.isInputMatch = true;
        s.pathWeight = 0.15;
        s.windingWeight = 0.08;

        RankingContext ctx;
        ctx.bandPoints = s.band;
        ctx.zDut = s.zDut;
        ctx.omega0 = s.omega0;
        ctx.targetMode = req_.targetMode;
        // The chosen candidate replaces any network kept from an earlier pass.
        const MatchCandidate chosen = M::_selectInputCandidate(searchPort(s), ctx);
        input_ = {chosen.values, chosen.cfg, chosen.topo, {}};
        input_.text = valueText(input_);
    }

    void matchOutput(int pass, std::size_t j) {
        const int p = req_.outputPorts[j];
        // An output without its own frequency is matched at the input's tune frequency.
        const double fp = j < req_.outputFreqs.size() ? req_.outputFreqs[j] : req_.tuneFreqGHz;
        double w = widenedBand(entryOr(req_.outputBWs, j, 50.0), req_.tuneMode);
        // Unlike the input, an output in targetZ mode always uses the narrow window.
        if (req_.tuneMode == TuneMode::targetZ) w = narrowBand(req_.targetMode);
        const auto forcedIt = req_.forceOutputTopos.find(p);
        const MatchTopology forced =
            forcedIt != req_.forceOutputTopos.end() ? forcedIt->second : MatchTopology::l_sh_dut;
        const std::vector<CircuitConfig> fams = families(req_.outputConfig);

        // A ready-made three-element network for the forced topology stands in for the search.
        if (req_.outputSeeds && (forced == MatchTopology::pi_type || forced == MatchTopology::t_type ||
                                 forced == MatchTopology::double_stub)) {
            const auto it = req_.outputSeeds->find(p);
            if (it != req_.outputSeeds->end() && it->second.size() == 3) {
                PortNetwork given{it->second, fams.front(), forced, {}};
                given.text = valueText(given);
                outputs_[p] = std::move(given);
                return;
            }
        }

        PlacedNetworks nets;
        // Later passes place the latest input network, so the output is matched as the device
        // looks through it.
        if (pass > 0) nets.emplace_back(req_.inputPort, &input_);
        PortSearch s;
        s.band = bandPoints(fp, w, fp, nets);
        s.diagIndex = p * n_ + p;
        const TouchstonePoint& near = nearestPoint(s.band, fp);
        const auto diag = static_cast<std::size_t>(s.diagIndex);
        // Unlike the input, the impedance comes from the band point nearest fp, which carries the
        // input network on later passes; a missing term reads as 50 ohm.
        s.zDut = diag < near.sParams.size() ? M::sToZ(near.sParams[diag]) : Complex(50.0, 0.0);
        s.omega0 = kTwoPi * fp * 1e9;
        s.maxLength = maxLengthAt(fp);
        s.topologies = req_.autoTopo ? topologies_ : std::vector<MatchTopology>{forced};
        s.families = fams;
        // isZ2PE outputs get a third, mid-range seed set.
        s.seedSets = req_.isZ2PE ? 3 : 2;
        s.zTarget = entryOr(req_.outputTargetZs, j, Complex(50.0, 0.0));
        const auto rl = req_.outputTargetRLMap.find(p);
        s.gammaTarget =
            std::pow(10.0, (rl != req_.outputTargetRLMap.end() ? rl->second : req_.inputTargetRL) / 20.0);
        s.isInputMatch = false;
        s.pathWeight = 0.1;
        s.windingWeight = 0.04;

        RankingContext ctx;
        ctx.bandPoints = s.band;
        ctx.zDut = s.zDut;
        ctx.omega0 = s.omega0;
        ctx.targetMode = req_.targetMode;
        // Output ranking receives the full embedding setup, unlike the input ranking.
        ctx.inputPort = req_.inputPort;
        ctx.portCount = n_;
        ctx.outputPort = p;
        ctx.msMap = &msMap_;
        ctx.mainLineW = wM_;
        ctx.subEr = req_.subEr;
        ctx.subH = hM_;
        ctx.applyTJunction = applyTJunction_;
        const MatchCandidate chosen = M::_selectOutputCandidate(searchPort(s), ctx);
        PortNetwork net{chosen.values, chosen.cfg, chosen.topo, {}};
        net.text = valueText(net);
        outputs_[p] = std::move(net);
    }

    // Embeds the input network and then every output into each unthinned data point, so the
    // returned curves span the whole data set.
    MatchingResult result() const {
        PlacedNetworks all{{req_.inputPort, &input_}};
        for (const auto& [port, net] : outputs_) all.emplace_back(port, &net);
        std::vector<TouchstonePoint> simulated;
        simulated.reserve(data_.size());
        for (const TouchstonePoint& p : data_) {
            simulated.push_back(p);
            embed(simulated.back().sParams, p.freq, all);
        }
        std::map<int, CircuitConfig> outConfigs;
        std::map<int, MatchTopology> outTopologies;
        std::map<int, std::string> outTexts;
        std::map<int, std::vector<double>> outValues;
        for (const auto& [p, net] : outputs_) {
            outConfigs[p] = net.cfg;
            outTopologies[p] = net.topo;
            outTexts[p] = net.text;
            outValues[p] = net.values;
        }
        const std::vector<double>& v = input_.values;
        // Only the first three input values are passed on; a missing first or second value reads
        // as 0 and a missing third as no value.
        return MatchingResult(input_.cfg, input_.topo, std::move(outConfigs), std::move(outTopologies),
                              M::getComponentTypes(input_.cfg, input_.topo), v.size() > 0 ? v[0] : 0.0,
                              v.size() > 1 ? v[1] : 0.0,
                              v.size() > 2 ? std::optional<double>(v[2]) : std::nullopt, input_.text,
                              std::move(simulated), std::move(outTexts), std::move(outValues), "Mixed",
                              std::map<int, std::vector<std::string>>{});
    }

    const MatchRequest& req_;
    const std::vector<TouchstonePoint>& data_;
    const int n_;
    double hM_, wM_;
    bool isMlin_, applyTJunction_;
    // Line data per exact data frequency, shared by reference with the cost inputs and the output
    // ranking.
    MsMap msMap_;
    std::vector<MatchTopology> topologies_;
    // Stays default-constructed until the first matchInput call.
    PortNetwork input_;
    // Keyed by port; each pass overwrites the entry for every output port.
    std::map<int, PortNetwork> outputs_;
};

}  // namespace match_detail

namespace {

// Throws Error for an unknown component type, a point whose S-parameter count is not n*n, a port
// outside 0 to n-1, an output equal to the input or an output listed twice.
void validate(const MatchRequest& r, int n) {
    if (r.componentType != "L/C" && r.componentType != "MLIN")
        throw Error("unknown matching component type \"" + r.componentType + "\"");
    const std::size_t expected = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    for (const TouchstonePoint& p : r.dutData)
        if (p.sParams.size() != expected)
            throw Error("device data points differ in their number of S-parameters");
    // Ports are zero-based in the request and one-based in messages.
    auto portText = [](int port) { return "port " + std::to_string(port + 1); };
    auto checkPort = [&](int port, const char* what) {
        if (port < 0 || port >= n)
            throw Error(std::string(what) + " " + portText(port) + " does not exist on a " +
                        std::to_string(n) + "-port device");
    };
    checkPort(r.inputPort, "input");
    for (std::size_t j = 0; j < r.outputPorts.size(); ++j) {
        const int p = r.outputPorts[j];
        checkPort(p, "output");
        // Two networks at one port would be embedded one behind the other.
        if (p == r.inputPort) throw Error(portText(p) + " is both the input and an output port");
        for (std::size_t k = 0; k < j; ++k)
            if (r.outputPorts[k] == p) throw Error("output " + portText(p) + " is listed twice");
    }
}

}  // namespace

// Takes every step-th point with step = ceil(n / maxPoints) and always keeps the last: 50 points
// with a maximum of 40 give step 2, indices 0 to 48 and then 49, 26 points; the result can hold
// fewer than maxPoints. A zero maximum or a short list is returned unchanged.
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

// Ideal lines get the placed impedance, zero loss and the permittivity matching their phase: 1200
// degrees per metre per GHz gives sqrt(eeff) = 1200/360 x 0.3 = 1.0. The last field is 360 over
// the degrees per metre, zero when the phase is not positive. Otherwise the microstrip model gets
// metres, hertz and the reciprocal of subCond.
MsResult MatchingCalculator::lineAt(const MatchRequest& req, double fGHz) {
    if (const auto& ideal = req.idealLines) {
        // The engine's line formulas take the speed of light as 3e8 m/s: the permittivity that gives
        // the placed line's phase with them.
        const double sqrtEeff = ideal->degreesPerMetreGHz / 360.0 * match_detail::kLightSpeed / 1e9;
        const double degreesPerMetre = ideal->degreesPerMetreGHz * fGHz;
        return {ideal->z0, sqrtEeff * sqrtEeff, 0.0, degreesPerMetre > 0.0 ? 360.0 / degreesPerMetre : 0.0};
    }
    return MicrostripPhysics::analyze(req.subEr, fGHz * 1e9, req.subHmm / 1000.0, 1.0 / req.subCond,
                                      req.subTmm / 1000.0, req.subTanD, req.lineWidthMm / 1000.0,
                                      req.subRoughMm / 1000.0);
}

bool MatchingCalculator::appliesTJunction(const MatchRequest& req) {
    // Placed ideal lines meet their stubs without a junction.
    if (req.idealLines) return false;
    // An explicit override wins; otherwise only MLIN applies the junction.
    return req.tJunctionOverride.value_or(req.componentType == "MLIN");
}

EmbedOptions MatchingCalculator::embedOptionsAt(const MatchRequest& req, double fGHz) {
    return match_detail::embedOptions(req, lineAt(req, fGHz));
}

// An empty device yields no result; the port count comes from the first point's S-parameter count,
// and validate then throws on any inconsistent request before the run starts.
std::optional<MatchingResult> MatchingCalculator::calculateMatch(const MatchRequest& req) {
    if (req.dutData.empty()) return std::nullopt;
    const int n = portCountOf(req.dutData.front().sParams.size());
    validate(req, n);
    return match_detail::IdealMatchRun(req, n).run();
}

}  // namespace korvex

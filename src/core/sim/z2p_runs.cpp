/*
 * Chooses and inserts an ideal inductor-capacitor L-section at the input and at the active output
 * port of the synthetic Z2P_E device. runZ2PLCStyleAutoMatching reads the Simulator's test data
 * and takes each port's impedance at the tune frequency. It keeps the engine's L-section solutions
 * that fall inside the set tuning ranges and scores each one with
 * _worstCaseGammaMagForZ2PNetworkLC over a 31-point sweep. Both sides are chosen before any block
 * is inserted, so a side without candidates leaves the model unchanged. The two winners then go in
 * through the call-backs as two blocks per side.
 */
#include "sim/z2p_runs.h"

#include <cmath>
#include <exception>

#include "match/matching_calculator.h"
#include "rf/rf_conversions.h"
#include "sim/z2p_callbacks.h"

namespace korvex {

namespace {

// The configuration names the series element: the series part is an inductor only for seriesL.
bool seriesIsL(CircuitConfig cfg) {
    return cfg == CircuitConfig::seriesL;
}
// True only for seriesC: with a series capacitor, the shunt part is the inductor.
bool shuntIsL(CircuitConfig cfg) {
    return cfg == CircuitConfig::seriesC;
}

}  // namespace

double Z2PRuns::_worstCaseGammaMagForZ2PNetworkLC(CircuitConfig cfg, const std::vector<double>& freqs,
                                                  int portIndex, MatchTopology topo,
                                                  const std::vector<double>& vals,
                                                  const std::vector<TouchstonePoint>& points) {
    double result = 0.0;
    // k is 0 for port 0 and 1 for any other index. So kk below is 0 (S11) or 3 (S22) in the
    // row-by-row 2x2 list.
    const int k = portIndex == 0 ? 0 : 1;
    for (double f : freqs) {
        const Complex zp = Z2PEngine::_z2pZiiAtFreqGHz(portIndex, points, f);
        // The port's impedance with the other port matched.
        SParamList s(4);
        const auto kk = static_cast<std::size_t>(k * 2 + k);
        // Only the port's own reflection is set here. The section is then embedded at the angular
        // frequency 2π·f·1e9 rad/s.
        s[kk] = gammaFromZ(zp, MatchingCalculator::Z0, {.value = Complex(1.0)});
        MatchingCalculator::embedMatchingToS(s, 2, k, vals, cfg, topo, f * 6.283185307179586 * 1e9);
        // Clamping makes 1 the worst value any frequency can contribute.
        const double g = std::min(s[kk].abs(), 1.0);
        // A value that is not finite (from data that is not) reads as a total mismatch.
        result = std::max(result, std::isfinite(g) ? g : 1.0);
        // Once the worst case reaches 0.99, the remaining frequencies can raise it by at most
        // 0.01, so the sweep stops early.
        if (result >= 0.99) return result;
    }
    return result;
}

// Each block takes a fresh id from CircuitBlock::nextId and a design frequency of 2.4, whatever
// the tune frequency is. The value is passed through unchanged.
CircuitBlock Z2PRuns::_makeSeriesLCBlock(bool isInductor, double value) {
    return CircuitBlock{.id = CircuitBlock::nextId(),
                        .type = isInductor ? BlockType::seriesL : BlockType::seriesC,
                        .value = value,
                        .designFreq = 2.4};
}

// Same as _makeSeriesLCBlock, with the shunt block types.
CircuitBlock Z2PRuns::_makeShuntLCBlock(bool isInductor, double value) {
    return CircuitBlock{.id = CircuitBlock::nextId(),
                        .type = isInductor ? BlockType::shuntL : BlockType::shuntC,
                        .value = value,
                        .designFreq = 2.4};
}

bool Z2PRuns::runZ2PLCStyleAutoMatching(SimulatorModel& m, const Progress& progress) {
    auto report = [&](const std::string& text, double value) {
        if (progress) progress(text, value);
    };
    try {
        Z2PTestData data;
        getZ2PTestData(m, data);
        // Only the device named Z2P_E is handled. Any other DUT, or a missing file, returns false
        // before anything is inserted.
        if (!data.dutBlock || !data.dutBlock->s2pFile || data.dutBlock->s2pFile->name != "Z2P_E")
            return false;
        const auto& points = data.dutBlock->s2pFile->s2pData;
        const double tune = data.tuneFreqGHz;
        // P is passed as-is to the output call-backs. The Z2P port index and the target map both
        // use P - 1.
        const int P = data.activeOutputPort;
        const LCTuningRanges ranges{data.minSeL, data.maxSeL, data.minShL, data.maxShL,
                                    data.minSeC, data.maxSeC, data.minShC, data.maxShC};
        const double inRL = data.inputTargetRLdB;
        // The output target falls back to the input target when the map is absent or has no entry
        // for P - 1.
        double outRL = inRL;
        if (data.outputTargetRLdBMap)
            if (const auto it = data.outputTargetRLdBMap->find(P - 1); it != data.outputTargetRLdBMap->end())
                outRL = it->second;

        report("Smith match (L/C): extracting Zsource/Zload...", 0.1);
        const Complex zS = Z2PEngine::_z2pZiiAtFreqGHz(0, points, tune);
        const Complex zL = Z2PEngine::_z2pZiiAtFreqGHz(1, points, tune);
        const std::vector<double> freqs = Z2PEngine::_buildSetupFreqs(31, data.startFreqGHz, data.endFreqGHz);
        // Targets in dB become reflection limits: -10 dB gives 10^(-0.5) ≈ 0.316, and -20 dB gives
        // 0.1.
        const double gIn = std::pow(10.0, inRL / 20.0), gOut = std::pow(10.0, outRL / 20.0);

        // Returns nothing when no enumerated solution fits the tuning ranges. Otherwise the lowest
        // score wins, and ties go to the lower lcPreferenceScore.
        auto choose = [&](const Complex& z, int port, double gTarget) -> std::optional<LSectionCandidate> {
            std::vector<LSectionCandidate> cands;
            for (const LSectionCandidate& c : Z2PEngine::_enumerateLCMatchesAtTune(z, tune))
                if (Z2PEngine::_lcCandidateInRange(c, ranges)) cands.push_back(c);
            if (cands.empty()) return std::nullopt;
            std::optional<std::size_t> best;
            double bestScore = 0.0;
            for (std::size_t i = 0; i < cands.size(); ++i) {
                const LSectionCandidate& c = cands[i];
                const double w =
                    _worstCaseGammaMagForZ2PNetworkLC(c.cfg, freqs, port, c.topo, c.vals, points);
                // Going over the target costs 50 times the excess on top of w. With w = 0.3 and a
                // target of 0.2, the score is 0.3 + 5.0 + 0.05·pathLen. A section under the target
                // pays only w plus its path-length term.
                const double score = w + (w > gTarget ? 50.0 * (w - gTarget) : 0.0) + 0.05 * c.pathLen;
                if (!std::isfinite(score)) continue;
                if (!best || score < bestScore ||
                    (score == bestScore && MatchingCalculator::lcPreferenceScore(c.vals, c.cfg, c.topo) <
                                               MatchingCalculator::lcPreferenceScore(
                                                   cands[*best].vals, cands[*best].cfg, cands[*best].topo))) {
                    best = i;
                    bestScore = score;
                }
            }
            // If every score was non-finite, no best was set, and the first in-range candidate is
            // returned.
            return cands[best.value_or(0)];
        };

        report("Smith match (L/C): input candidates...", 0.25);
        const auto in = choose(zS, 0, gIn);
        if (!in) return false;
        report("Smith match (L/C): output candidates...", 0.6);
        const auto out = choose(zL, P - 1, gOut);
        if (!out) return false;

        report("Applying L/C match blocks...", 0.85);
        auto series = [](const LSectionCandidate& c, double v) {
            return _makeSeriesLCBlock(seriesIsL(c.cfg), v);
        };
        auto shunt = [](const LSectionCandidate& c, double v) {
            return _makeShuntLCBlock(shuntIsL(c.cfg), v);
        };
        // For l_sh_port, the input starts with the shunt block of vals[0] and then the series
        // block of vals[1]. The other topology starts with the series block of vals[0]. Index 1
        // places the second block right after the first.
        if (in->topo == MatchTopology::l_sh_port) {
            addInputBlockAtStart(m, shunt(*in, in->vals[0]));
            insertInputBlock(m, 1, series(*in, in->vals[1]));
        } else {
            addInputBlockAtStart(m, series(*in, in->vals[0]));
            insertInputBlock(m, 1, shunt(*in, in->vals[1]));
        }
        // The output side lays out the values in the opposite order: vals[1] goes first and
        // vals[0] second, with the element kinds set by the topology.
        if (out->topo == MatchTopology::l_sh_port) {
            addOutputBlockAtStart(m, P, series(*out, out->vals[1]));
            insertOutputBlock(m, P, 1, shunt(*out, out->vals[0]));
        } else {
            addOutputBlockAtStart(m, P, shunt(*out, out->vals[1]));
            insertOutputBlock(m, P, 1, series(*out, out->vals[0]));
        }
        report("Done.", 1.0);
        return true;
    } catch (const std::exception& e) {
        // Any exception from reading the data, the engine or the call-backs is logged under the
        // run's name and turns into false.
        if (m.debugLog) m.debugLog(std::string("runZ2PLCStyleAutoMatching: ") + e.what());
        return false;
    }
}

}  // namespace korvex

/*
 * Chooses one matching network from the candidates found for the input or output port. _bestPerKey
 * first reduces the list to one candidate per circuit family and topology, in first-seen order,
 * and the two selectors rank those survivors. Under a return-loss target, candidates within a
 * threshold that grows with the number of band points are ordered by topology rank before cost.
 * Otherwise a cost weighted against three-element topologies decides. Output candidates also pay
 * for how much they raise the input reflection, found by embedding the network into the measured
 * S-parameters. Remaining ties fall to Smith-path length, series inductance, a preference score
 * and, for input candidates, the largest element Q.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "match/match_internal.h"
#include "match/matching_calculator.h"

namespace korvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Lower ranks win among passing candidates; any value not listed ranks 5, after all listed
// topologies.
int topologyRank(MatchTopology t) {
    switch (t) {
        case MatchTopology::l_sh_port:
            return 0;
        case MatchTopology::l_sh_dut:
            return 1;
        case MatchTopology::pi_type:
            return 2;
        case MatchTopology::t_type:
            return 3;
        case MatchTopology::double_stub:
            return 4;
    }
    return 5;
}

bool isLine(const MatchCandidate& c) {
    return c.cfg == CircuitConfig::transmissionLine;
}

// Sum of the first two values; a candidate with fewer than two values counts as length 0.
double lengthSum(const MatchCandidate& c) {
    return c.values.size() < 2 ? 0.0 : c.values[0] + c.values[1];
}

double topologyWeight(MatchTopology t) {
    // Three-element networks must be clearly better to beat an L-section.
    return (t == MatchTopology::pi_type || t == MatchTopology::t_type) ? 2.0 : 1.0;
}

// Only a return-loss target has a finite threshold; e.g. 11 band points give 0.5 + 0.88 = 1.38.
double acceptanceThreshold(const RankingContext& ctx) {
    if (ctx.targetMode != TargetMode::targetReturnLoss) return kInf;
    return 0.5 + 0.08 * static_cast<double>(ctx.bandPoints.size());
}

// The tie-break shared by every rule: shorter Smith path, then less series inductance, then the
// lower preference score. Negative when a comes first.
struct TieBreak {
    // Holds the context by reference, so a TieBreak must not outlive the RankingContext it was
    // built from.
    const RankingContext& ctx;
    double path(const MatchCandidate& c) const {
        // Recomputed on every call; nothing is cached between comparisons.
        return match_detail::smithPath(ctx.zDut, c.values, c.cfg, c.topo, ctx.omega0).length;
    }
    int compareLc(const MatchCandidate& a, const MatchCandidate& b) const {
        const double pa = path(a), pb = path(b);
        if (pa != pb) return pa < pb ? -1 : 1;
        const double sa = seriesL(a), sb = seriesL(b);
        if (sa != sb) return sa < sb ? -1 : 1;
        return comparePreference(a, b);
    }
    static int comparePreference(const MatchCandidate& a, const MatchCandidate& b) {
        const double fa = MatchingCalculator::lcPreferenceScore(a.values, a.cfg, a.topo);
        const double fb = MatchingCalculator::lcPreferenceScore(b.values, b.cfg, b.topo);
        if (fa != fb) return fa < fb ? -1 : 1;
        return 0;
    }
    // Sums the values at positions that are both series and inductor; line candidates always give
    // 0, and positions past either the values or the layout are ignored.
    static double seriesL(const MatchCandidate& c) {
        double sum = 0.0;
        if (isLine(c)) return sum;
        const match_detail::Layout l = match_detail::layoutOf(c.cfg, c.topo);
        const std::size_t n = std::min(c.values.size(), l.count);
        for (std::size_t i = 0; i < n; ++i)
            if (l.series[i] && l.inductor[i]) sum += c.values[i];
        return sum;
    }
};

// Midpoint of the lowest and highest frequency, whatever the point order; e.g. 2.4 and 2.5 give
// 2.45. An empty span gives 0.
double bandCentreGHz(std::span<const TouchstonePoint> points) {
    if (points.empty()) return 0.0;
    double lo = points.front().freq, hi = lo;
    for (const TouchstonePoint& p : points) {
        lo = std::min(lo, p.freq);
        hi = std::max(hi, p.freq);
    }
    return (lo + hi) / 2.0;
}

}  // namespace

// Largest ratio of an element's reactance to 50 ohms, or of 50 ohms to it; e.g. 5e-9 at 1 GHz
// gives 6.283e9 * 5e-9 / 50, about 0.63. Line networks and empty value lists return 0.
double MatchingCalculator::_effectiveQ(const std::vector<double>& values, CircuitConfig family,
                                       MatchTopology topology, double fGHz) {
    if (family == CircuitConfig::transmissionLine || values.empty()) return 0.0;
    const double omega = match_detail::kTwoPi * fGHz * 1e9;
    const std::vector<bool> inductor = getComponentTypes(family, topology);
    double q = 0.0;
    const std::size_t n = std::min(values.size(), inductor.size());
    for (std::size_t i = 0; i < n; ++i)
        q = std::max(q, inductor[i] ? omega * values[i] / 50.0 : omega * values[i] * 50.0);
    return q;
}

double MatchingCalculator::_computeInputRLDegradation(std::span<const TouchstonePoint> bandPoints,
                                                      CircuitConfig family, int inputPort, int n,
                                                      int outputPort, const MsMap* msMap, double mainLineW,
                                                      double subEr, double subH, MatchTopology topology,
                                                      bool applyTJunction,
                                                      const std::vector<double>& values) {
    // Single-port data and an empty band both give no degradation.
    if (n <= 1 || bandPoints.empty()) return 0.0;
    // Row-major index of the input's reflection term; with n = 2, input port 0 maps to 0 and port
    // 1 to 3. Points too short to hold it are skipped.
    const auto i = static_cast<std::size_t>(inputPort * n + inputPort);
    double sum = 0.0;
    for (const TouchstonePoint& p : bandPoints) {
        if (i >= p.sParams.size()) continue;
        const double g0 = p.sParams[i].abs();
        // The network is embedded into a copy of each point's S-parameters, so the band data
        // itself is left unchanged.
        SParamList s = p.sParams;
        EmbedOptions opt;
        opt.subEr = subEr;
        opt.subH = subH;
        opt.mainLineW = mainLineW;
        opt.applyTJunction = applyTJunction;
        // Line data is looked up by exact frequency; without a match, the options keep their
        // defaults.
        if (msMap != nullptr) {
            const auto it = msMap->find(p.freq);
            if (it != msMap->end()) {
                opt.currentZ0 = it->second.z0;
                opt.currentEeff = it->second.eeff;
                opt.lineAlpha = it->second.alpha;
            }
        }
        embedMatchingToS(s, n, outputPort, values, family, topology, match_detail::kTwoPi * p.freq * 1e9,
                         opt);
        const double g1 = s[i].abs();
        // Only increases in the reflection magnitude are summed, so an improvement at one
        // frequency never offsets a loss at another.
        if (g1 > g0) sum += g1 - g0;
    }
    return sum;
}

// Keeps one candidate per (cfg, topo) pair, at the position where the pair first appeared.
std::vector<MatchCandidate> MatchingCalculator::_bestPerKey(const std::vector<MatchCandidate>& candidates,
                                                            const RankingContext& ctx) {
    const double threshold = acceptanceThreshold(ctx);
    const TieBreak tie{ctx};
    std::vector<MatchCandidate> survivors;
    for (const MatchCandidate& c : candidates) {
        auto it = std::find_if(survivors.begin(), survivors.end(),
                               [&](const MatchCandidate& s) { return s.cfg == c.cfg && s.topo == c.topo; });
        if (it == survivors.end()) {
            survivors.push_back(c);
            continue;
        }
        const MatchCandidate& s = *it;
        bool replace = false;
        // Line candidates under a return-loss target: a passing candidate beats a failing one, and
        // two passing candidates compare by total length. Two failing ones compare by cost, and a
        // failing newcomer never displaces a passing one.
        if (ctx.targetMode == TargetMode::targetReturnLoss && isLine(c)) {
            const bool cPass = c.cost <= threshold, sPass = s.cost <= threshold;
            if (cPass && !sPass) {
                replace = true;
            } else if (cPass && sPass) {
                replace = lengthSum(c) < lengthSum(s);
            } else if (!cPass && !sPass) {
                replace = c.cost < s.cost;
            }
        } else if (c.cost < s.cost) {
            replace = true;
        } else if (c.cost == s.cost && !isLine(c)) {
            // Exact cost ties between lumped candidates go to the tie-break; otherwise the earlier
            // candidate stays.
            replace = tie.compareLc(c, s) < 0;
        }
        if (replace) *it = c;
    }
    return survivors;
}

MatchCandidate MatchingCalculator::_selectInputCandidate(const std::vector<MatchCandidate>& candidates,
                                                         const RankingContext& ctx) {
    // No candidates gives a default-constructed MatchCandidate.
    const std::vector<MatchCandidate> survivors = _bestPerKey(candidates, ctx);
    if (survivors.empty()) return {};
    const TieBreak tie{ctx};
    const double fQ = bandCentreGHz(ctx.bandPoints);
    auto effQ = [&](const MatchCandidate& c) { return _effectiveQ(c.values, c.cfg, c.topo, fQ); };

    // With at least one passing candidate, the passing set is ordered by topology rank, then line
    // length, then cost. Lumped pairs then compare by path and series inductance, and the last
    // ties fall to preference and lower Q; the weighted score below is not used.
    if (ctx.targetMode == TargetMode::targetReturnLoss) {
        const double threshold = acceptanceThreshold(ctx);
        std::vector<MatchCandidate> passing;
        for (const MatchCandidate& c : survivors)
            if (c.cost <= threshold) passing.push_back(c);
        if (!passing.empty()) {
            std::stable_sort(passing.begin(), passing.end(),
                             [&](const MatchCandidate& a, const MatchCandidate& b) {
                                 const int ra = topologyRank(a.topo), rb = topologyRank(b.topo);
                                 if (ra != rb) return ra < rb;
                                 if (isLine(a) && isLine(b) && lengthSum(a) != lengthSum(b))
                                     return lengthSum(a) < lengthSum(b);
                                 if (a.cost != b.cost) return a.cost < b.cost;
                                 if (!isLine(a) && !isLine(b)) {
                                     const double pa = tie.path(a), pb = tie.path(b);
                                     if (pa != pb) return pa < pb;
                                     const double sa = TieBreak::seriesL(a), sb = TieBreak::seriesL(b);
                                     if (sa != sb) return sa < sb;
                                 }
                                 const int pref = TieBreak::comparePreference(a, b);
                                 if (pref != 0) return pref < 0;
                                 return effQ(a) < effQ(b);
                             });
            return passing.front();
        }
    }

    // A later candidate less than 5 % worse wins when its largest element Q is lower.
    auto preferLowerQ = [&](const MatchCandidate& best, const MatchCandidate& c, double bestScore, double s) {
        // Matters only when the new score is worse, since a lower score is already taken; e.g. a
        // best of 0.10 and a new score of 0.104 give a ratio of 1.04, so the new candidate wins
        // only with a lower Q. A best score of 0 or below uses the plain comparison.
        if (bestScore > 0.0) {
            const double ratio = s / bestScore;
            if (ratio > 0.95 && ratio < 1.05) return effQ(c) < effQ(best);
        }
        return s < bestScore;
    };
    MatchCandidate best = survivors.front();
    // Starting at infinity lets the first survivor with a finite score replace the initial front
    // copy.
    double bestScore = kInf;
    for (const MatchCandidate& c : survivors) {
        // Pi and T candidates have their cost doubled before comparison.
        const double s = c.cost * topologyWeight(c.topo);
        bool take = s < bestScore || preferLowerQ(best, c, bestScore, s);
        if (!take && s == bestScore && !isLine(c)) take = tie.compareLc(c, best) < 0;
        if (take) {
            best = c;
            bestScore = s;
        }
    }
    return best;
}

MatchCandidate MatchingCalculator::_selectOutputCandidate(const std::vector<MatchCandidate>& candidates,
                                                          const RankingContext& ctx) {
    const std::vector<MatchCandidate> survivors = _bestPerKey(candidates, ctx);
    if (survivors.empty()) return {};
    const TieBreak tie{ctx};
    // An output network is also charged for what it does to the input's match.
    std::vector<double> scores;
    for (const MatchCandidate& c : survivors) {
        // Score: weighted cost plus twice the degradation; e.g. a pi network of cost 0.3 with
        // degradation 0.05 scores 0.6 + 0.1 = 0.7.
        const double degradation = _computeInputRLDegradation(
            ctx.bandPoints, c.cfg, ctx.inputPort, ctx.portCount, ctx.outputPort, ctx.msMap, ctx.mainLineW,
            ctx.subEr, ctx.subH, c.topo, ctx.applyTJunction, c.values);
        // A candidate whose degradation is not finite cannot be judged: it ranks last.
        scores.push_back(std::isfinite(degradation) ? c.cost * topologyWeight(c.topo) + 2.0 * degradation
                                                    : 1e12);
    }

    // Passing candidates are ordered as for the input side, but with the degradation-inclusive
    // score in place of raw cost and without a Q tie-break.
    if (ctx.targetMode == TargetMode::targetReturnLoss) {
        const double threshold = acceptanceThreshold(ctx);
        std::vector<std::size_t> passing;
        for (std::size_t i = 0; i < survivors.size(); ++i)
            if (survivors[i].cost <= threshold) passing.push_back(i);
        if (!passing.empty()) {
            std::stable_sort(passing.begin(), passing.end(), [&](std::size_t ia, std::size_t ib) {
                const MatchCandidate& a = survivors[ia];
                const MatchCandidate& b = survivors[ib];
                const int ra = topologyRank(a.topo), rb = topologyRank(b.topo);
                if (ra != rb) return ra < rb;
                if (isLine(a) && isLine(b) && lengthSum(a) != lengthSum(b))
                    return lengthSum(a) < lengthSum(b);
                if (scores[ia] != scores[ib]) return scores[ia] < scores[ib];
                if (!isLine(a) && !isLine(b)) {
                    const double pa = tie.path(a), pb = tie.path(b);
                    if (pa != pb) return pa < pb;
                    const double sa = TieBreak::seriesL(a), sb = TieBreak::seriesL(b);
                    if (sa != sb) return sa < sb;
                }
                return TieBreak::comparePreference(a, b) < 0;
            });
            return survivors[passing.front()];
        }
    }

    // Otherwise the lowest score wins, with exact ties between lumped candidates going to the
    // tie-break. Index 0 is returned if no score is below infinity.
    std::size_t best = 0;
    double bestScore = kInf;
    for (std::size_t i = 0; i < survivors.size(); ++i) {
        const double s = scores[i];
        bool take = s < bestScore;
        if (!take && s == bestScore && !isLine(survivors[i]))
            take = tie.compareLc(survivors[i], survivors[best]) < 0;
        if (take) {
            best = i;
            bestScore = s;
        }
    }
    return survivors[best];
}

}  // namespace korvex

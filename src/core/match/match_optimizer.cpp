/*
 * Searches for element values of a matching network that minimise a cost, then chooses among
 * repeated searches. MatchRandom supplies the integers and doubles the search draws; when the
 * caller passes no generator, _optimizeNetwork makes one for that call. _optimizeNetwork builds a
 * range for each element from the layout and bounds and runs a differential-evolution loop over a
 * population. For transmission-line networks under a return-loss target, it then refines the
 * result with a bounded Nelder-Mead search. Lumped values are rounded to a grid by _snapToGrid at
 * each step, and _runRepeatedOptimization repeats the search and keeps the simplest run among
 * those near the lowest cost.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "match/match_internal.h"
#include "match/matching_calculator.h"

namespace korvex {

// Seeds the engine once from std::random_device, so separately constructed instances give
// different sequences.
MatchRandom::MatchRandom() : engine_(std::random_device{}()) {}

// Returns a value in [0, bound - 1]; a bound of 1, 0 or below yields 0 without drawing, so picking
// an index out of n = 1 always gives 0.
int MatchRandom::nextInt(int bound) {
    if (bound <= 1) return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(engine_);
}

double MatchRandom::nextDouble() {
    // 53 random bits scaled into [0, 1): never 1, unlike some library distributions.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

// Rounds to hundredths of the scaled unit and clamps negatives to 0; e.g. an inductor value of
// 2.3456e-9 scales to 234.56, rounds to 235 and comes back as 2.35e-9.
double MatchingCalculator::_snapToGrid(double value, bool isInductor) {
    const double scale = isInductor ? 1e9 : 1e12;
    const double snapped = std::round(value * scale * 100.0) / 100.0 / scale;
    return snapped < 0.0 ? 0.0 : snapped;
}

namespace {

struct Bound {
    double lower;
    double upper;
};

using Values = std::vector<double>;

}  // namespace

// Returns one value per seed element, and an empty seed gives an empty result.
std::vector<double> MatchingCalculator::_optimizeNetwork(const OptimizeInputs& in) {
    const std::size_t n = in.seed.size();
    if (n == 0) return {};
    const CircuitConfig family = in.cost.family;
    const bool line = family == CircuitConfig::transmissionLine;
    const match_detail::Layout layout = match_detail::layoutOf(family, in.cost.topology);
    const ElementBounds& eb = in.bounds;

    // Each element gets its search range here: line networks use the line range for series
    // positions and the stub range elsewhere. Lumped shunt positions use the shunt ranges when
    // they exist, and other positions use the general L or C ranges. Indices past layout.count
    // count as non-inductor, non-series positions.
    std::vector<Bound> bounds(n);
    std::vector<bool> inductor(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const bool inLayout = i < layout.count;
        if (line) {
            const bool series = inLayout && layout.series[i];
            bounds[i] = series ? Bound{eb.lineMin, eb.lineMax} : Bound{eb.stubMin, eb.stubMax};
        } else {
            inductor[i] = inLayout && layout.inductor[i];
            if (inLayout && !layout.series[i] && eb.shunt)
                bounds[i] = inductor[i] ? Bound{eb.shunt->lMin, eb.shunt->lMax}
                                        : Bound{eb.shunt->cMin, eb.shunt->cMax};
            else
                bounds[i] = inductor[i] ? Bound{eb.lMin, eb.lMax} : Bound{eb.cMin, eb.cMax};
        }
    }
    // Line lengths are never rounded; only lumped values are put on the grid.
    auto snap = [&](Values& v) {
        if (line) return;
        for (std::size_t i = 0; i < n; ++i) v[i] = _snapToGrid(v[i], inductor[i]);
    };

    // A generator made here is owned by ownRandom and lives only for this call; a caller-supplied
    // one is borrowed.
    std::unique_ptr<MatchRandom> ownRandom;
    MatchRandom* rng = in.random;
    if (rng == nullptr) {
        ownRandom = std::make_unique<MatchRandom>();
        rng = ownRandom.get();
    }

    const match_detail::CostEvaluator evaluator(in.cost);
    // Fixed sizes: 40 members for line networks and 18 for lumped ones. A lumped input match runs
    // at most 55 generations and an output match 75; a line network runs 100, or 150 in the
    // targetZ tuning mode.
    const std::size_t popSize = line ? 40 : 18;
    const bool targetZ = in.cost.tuneMode == TuneMode::targetZ;
    const int generations = line ? (targetZ ? 150 : 100) : (in.isInputMatch ? 55 : 75);

    std::vector<Values> pop(popSize);
    std::vector<double> costs(popSize);
    // Member 0 starts from the seed; every other member is drawn uniformly inside each element's
    // range.
    pop[0] = in.seed;
    // A fixed start value may lie outside a narrow range; the search never leaves the ranges.
    if (!line)
        for (std::size_t i = 0; i < n; ++i)
            pop[0][i] = std::clamp(pop[0][i], bounds[i].lower, std::max(bounds[i].lower, bounds[i].upper));
    snap(pop[0]);
    for (std::size_t m = 1; m < popSize; ++m) {
        pop[m].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            pop[m][i] = bounds[i].lower + rng->nextDouble() * (bounds[i].upper - bounds[i].lower);
        snap(pop[m]);
    }
    // Picks the first member with the lowest cost; best and bestCost then follow any improvement
    // found during the generations.
    std::size_t bestIdx = 0;
    for (std::size_t m = 0; m < popSize; ++m) {
        costs[m] = evaluator.cost(pop[m]);
        if (costs[m] < costs[bestIdx]) bestIdx = m;
    }
    Values best = pop[bestIdx];
    double bestCost = costs[bestIdx];

    const int p = static_cast<int>(popSize);
    int stall = 0;
    Values trial(n);
    // Cancellation is polled once per generation here and once per Nelder-Mead iteration below, so
    // a stop request takes effect only between those steps.
    const auto cancelled = [&] { return in.cancel && in.cancel->load(std::memory_order_relaxed); };
    for (int gen = 0; gen < generations; ++gen) {
        if (cancelled()) break;
        const double startCost = bestCost;
        for (int j = 0; j < p; ++j) {
            // Three partners distinct from each other and from j; the rejection loops end because
            // the population has at least 18 members.
            int a, b, c;
            do a = rng->nextInt(p);
            while (a == j);
            do b = rng->nextInt(p);
            while (b == j || b == a);
            do c = rng->nextInt(p);
            while (c == j || c == a || c == b);
            const auto r = static_cast<std::size_t>(rng->nextInt(static_cast<int>(n)));
            const Values& target = pop[static_cast<std::size_t>(j)];
            const Values& va = pop[static_cast<std::size_t>(a)];
            const Values& vb = pop[static_cast<std::size_t>(b)];
            const Values& vc = pop[static_cast<std::size_t>(c)];
            for (std::size_t k = 0; k < n; ++k) {
                const double u = rng->nextDouble();
                // Binomial crossover with rate 0.7: each coordinate keeps the target's value with
                // probability 0.3. Index r always takes the mutant, so the trial differs from its
                // target in at least one coordinate.
                if (u >= 0.7 && k != r) {
                    trial[k] = target[k];
                } else {
                    // Mutant coordinate with scale factor 0.5, clamped into its range and then,
                    // for lumped networks, put on the grid.
                    double v = va[k] + 0.5 * (vb[k] - vc[k]);
                    if (v < bounds[k].lower) v = bounds[k].lower;
                    if (v > bounds[k].upper) v = bounds[k].upper;
                    trial[k] = line ? v : _snapToGrid(v, inductor[k]);
                }
            }
            const double tc = evaluator.cost(trial);
            // A trial replaces its target only on a strictly lower cost, so no member's cost ever
            // rises.
            if (tc < costs[static_cast<std::size_t>(j)]) {
                pop[static_cast<std::size_t>(j)] = trial;
                costs[static_cast<std::size_t>(j)] = tc;
                if (tc < bestCost) {
                    best = trial;
                    bestCost = tc;
                }
            }
        }
        const double delta = std::abs(bestCost - startCost);
        // stall lives outside the generation loop and is updated only when this lambda runs. It
        // resets whenever the best cost moved by 1e-12 or more during the generation.
        auto stalled = [&](int limit) {
            stall = delta >= 1e-12 ? 0 : stall + 1;
            return stall >= limit;
        };
        // Stopping rules: line networks outside targetZ always run every generation. Lumped ones
        // stop below a cost of 1e-6 or after 6 generations in a row without progress. In targetZ
        // mode the search stops once the target is met, or after 20 stalled generations.
        if (!targetZ) {
            if (line) continue;
            if (bestCost < 1e-6) break;
            if (stalled(6)) break;
        } else {
            if (in.cost.targetMode == TargetMode::targetImpedance) {
                if (bestCost < 1e-8) break;
            } else if (evaluator.maxGammaViolation(best) <= 1e-6) {
                break;
            }
            if (stalled(20)) break;
        }
    }

    // Lumped networks return here; line networks are refined further only under a return-loss
    // target.
    if (!line) {
        snap(best);
        return best;
    }
    if (in.cost.targetMode != TargetMode::targetReturnLoss) return best;

    // Bounded Nelder-Mead on the worst return-loss excess: drives a line network that nearly meets
    // the target the rest of the way.
    auto clamp = [&](Values v) {
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::clamp(v[i], bounds[i].lower, std::max(bounds[i].lower, bounds[i].upper));
        return v;
    };
    auto f = [&](const Values& v) { return evaluator.maxGammaViolation(v); };
    // Simplex of n + 1 vertices: best plus one copy per element moved by the larger of 5 % of its
    // range or 5 % of its value. E.g. a range of [0, 0.1] and a value of 0.02 give a step of
    // 0.005.
    std::vector<Values> simplex{best};
    for (std::size_t i = 0; i < n; ++i) {
        Values v = best;
        v[i] += std::max(0.05 * (bounds[i].upper - bounds[i].lower), 0.05 * std::abs(best[i]));
        simplex.push_back(clamp(v));
    }
    std::vector<double> fv(simplex.size());
    for (std::size_t i = 0; i < simplex.size(); ++i) fv[i] = f(simplex[i]);
    auto firstLowest = [&]() {
        std::size_t bi = 0;
        for (std::size_t i = 1; i < fv.size(); ++i)
            if (fv[i] < fv[bi]) bi = i;
        return bi;
    };
    // If a vertex already meets the target within 1e-6, no iteration runs.
    if (fv[firstLowest()] <= 1e-6) return simplex[firstLowest()];

    std::vector<std::size_t> order(simplex.size());
    for (int iter = 0; iter < 250 && !cancelled(); ++iter) {
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Vertices are reordered by excess each iteration; the stable sort keeps equal vertices in
        // their current order, so index 0 is the best and the last is the worst.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return fv[x] < fv[y]; });
        {
            std::vector<Values> s2;
            std::vector<double> f2;
            for (std::size_t i : order) {
                s2.push_back(simplex[i]);
                f2.push_back(fv[i]);
            }
            simplex.swap(s2);
            fv.swap(f2);
        }
        if (fv.front() <= 1e-6) return simplex.front();
        const std::size_t worst = simplex.size() - 1;
        // Centroid of every vertex except the worst.
        Values m(n, 0.0);
        for (std::size_t v = 0; v < worst; ++v)
            for (std::size_t i = 0; i < n; ++i) m[i] += simplex[v][i];
        for (std::size_t i = 0; i < n; ++i) m[i] /= static_cast<double>(worst);
        const Values& w = simplex[worst];
        const double fBest = fv.front(), fSecond = fv[worst - 1], fWorst = fv[worst];

        Values r(n);
        // Reflection of the worst vertex through the centroid, clamped back into the ranges.
        for (std::size_t i = 0; i < n; ++i) r[i] = m[i] + (m[i] - w[i]);
        r = clamp(r);
        const double fr = f(r);
        // If the reflection beats the best vertex, an expansion to twice the distance is tried and
        // the better of the two replaces the worst.
        if (fr < fBest) {
            Values e(n);
            for (std::size_t i = 0; i < n; ++i) e[i] = m[i] + 2.0 * (r[i] - m[i]);
            e = clamp(e);
            const double fe = f(e);
            if (fe < fr) {
                simplex[worst] = e;
                fv[worst] = fe;
            } else {
                simplex[worst] = r;
                fv[worst] = fr;
            }
        } else if (fr < fSecond) {
            simplex[worst] = r;
            fv[worst] = fr;
        } else {
            // Contraction halfway toward the worst vertex when the reflection is no better than
            // it, otherwise halfway toward the reflection.
            Values c(n);
            for (std::size_t i = 0; i < n; ++i)
                c[i] = fr >= fWorst ? m[i] - 0.5 * (m[i] - w[i]) : m[i] + 0.5 * (r[i] - m[i]);
            c = clamp(c);
            const double fc = f(c);
            // If contraction does not improve on the worst, every vertex but the best is pulled
            // halfway toward the best, which stays fixed.
            if (fc >= fWorst) {
                for (std::size_t v = 1; v < simplex.size(); ++v) {
                    Values s(n);
                    for (std::size_t i = 0; i < n; ++i)
                        s[i] = simplex[0][i] + 0.5 * (simplex[v][i] - simplex[0][i]);
                    simplex[v] = clamp(s);
                    fv[v] = f(simplex[v]);
                }
            } else {
                simplex[worst] = c;
                fv[worst] = fc;
            }
        }
    }
    // Reached after 250 iterations or on cancellation; returns the first vertex with the lowest
    // excess.
    return simplex[firstLowest()];
}

std::vector<double> MatchingCalculator::_runRepeatedOptimization(const OptimizeInputs& in) {
    struct Run {
        Values values;
        double cost;
    };
    std::vector<Run> results;
    // At least one run is made even when in.runs is zero or negative.
    const int runs = std::max(in.runs, 1);
    for (int i = 0; i < runs; ++i) {
        Values v = _optimizeNetwork(in);
        // Each run is rescored with _calculateNetworkCost, and that score, not the search's
        // internal best cost, is what ranks the runs.
        const double c = _calculateNetworkCost(in.cost, v);
        results.push_back({std::move(v), c});
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const Run& a, const Run& b) { return a.cost < b.cost; });
    // Runs within 10 % of the lowest cost, or within 1e-4 of it, stay in the running; e.g. with a
    // best of 0.02, costs up to 0.022 are kept. For a finite best cost, the best run always
    // qualifies, because its difference is zero.
    const double cStar = results.front().cost;
    std::vector<Run> near;
    for (const Run& r : results)
        if (r.cost <= 1.1 * cStar || std::abs(r.cost - cStar) < 1e-4) near.push_back(r);

    const CircuitConfig family = in.cost.family;
    const MatchTopology topo = in.cost.topology;
    // Among near-best runs, line networks with a length penalty prefer the smaller sum of the
    // first two values, and series-L networks prefer less series inductance. Series-C networks
    // prefer a shorter Smith path, then less series inductance. Stable sorts leave cost order in
    // place for ties.
    if (family == CircuitConfig::transmissionLine && in.cost.lengthPenaltyPerMeter > 0.0) {
        auto len = [](const Run& r) { return r.values.size() < 2 ? 0.0 : r.values[0] + r.values[1]; };
        std::stable_sort(near.begin(), near.end(),
                         [&](const Run& a, const Run& b) { return len(a) < len(b); });
    } else if (family == CircuitConfig::seriesL) {
        std::stable_sort(near.begin(), near.end(), [&](const Run& a, const Run& b) {
            return _seriesLSum(a.values, family, topo) < _seriesLSum(b.values, family, topo);
        });
    } else if (family == CircuitConfig::seriesC && in.cost.zDut && in.cost.omega0 && near.size() > 1) {
        const Complex zDut = *in.cost.zDut;
        const double w0 = *in.cost.omega0;
        std::stable_sort(near.begin(), near.end(), [&](const Run& a, const Run& b) {
            const double pa = _smithPathLength(zDut, a.values, family, topo, w0);
            const double pb = _smithPathLength(zDut, b.values, family, topo, w0);
            if (pa != pb) return pa < pb;
            return _seriesLSum(a.values, family, topo) < _seriesLSum(b.values, family, topo);
        });
    }
    return near.front().values;
}

}  // namespace korvex

/*
 * Gives tests a way into the matching engines' internal steps. `matchingNetworkAbcd` builds a
 * reference chain matrix from the calculator's per-element ABCD helpers, independent of how the
 * matcher embeds it. The two probe structs only forward: each static member passes its arguments
 * unchanged, or with some fixed, to a static member of `MatchingCalculator` or `Z2PEngine`. A test
 * can then check one step at a time without running a whole match.
 */
#pragma once

// Test access to the matching engines' internal steps.

#include "match/match_internal.h"
#include "match/matching_calculator.h"
#include "match/z2p_engine.h"

namespace korvex {

// The chain matrix of a matching network, its elements cascaded from the port to the device: the
// tests' reference for what the matcher embeds.
inline CMatrix matchingNetworkAbcd(CircuitConfig config, MatchTopology topology,
                                   const std::vector<double>& values, double alpha, double eeff, double z0,
                                   double omega) {
    using M = MatchingCalculator;
    // The loop runs to the shorter of the flags and the values, so extra values or extra flags are
    // ignored and never read out of range.
    const std::vector<bool> series = M::getTopologySeriesFlags(topology);
    // With a transmission line, series elements become lines and shunt elements open stubs.
    // Otherwise the lumped helpers take a flag that is true for series elements only under
    // `seriesL` and, for shunt elements, true only when the config is not `seriesL`.
    const bool line = config == CircuitConfig::transmissionLine;
    // Starting from identity means an empty topology or an empty value list gives the identity
    // matrix, a network that changes nothing.
    CMatrix m = CMatrix::identity();
    for (std::size_t i = 0; i < series.size() && i < values.size(); ++i) {
        const double v = values[i];
        // Each matrix multiplies on the right, so elements cascade in list order: the first value
        // sits at the port and the last next to the device.
        if (series[i])
            m = m * (line ? M::getTLineABCD(v, omega, z0, eeff, alpha)
                          : M::getSeriesABCD(config == CircuitConfig::seriesL, v, omega));
        else
            m = m * (line ? M::getOpenStubABCD(v, omega, z0, eeff, alpha)
                          : M::getShuntABCD(config != CircuitConfig::seriesL, v, omega));
    }
    return m;
}

// Each member forwards to the `MatchingCalculator` step of the same purpose, so tests stay
// unchanged when only the internal names move.
struct MatchingCalculatorProbe {
    using M = MatchingCalculator;
    static Complex cosh(const Complex& x) { return M::_complexCosh(x); }
    static Complex sinh(const Complex& x) { return M::_complexSinh(x); }
    static Complex tanh(const Complex& x) { return M::_complexTanh(x); }
    static double cost(const NetworkCostInputs& in, const std::vector<double>& v) {
        return M::_calculateNetworkCost(in, v);
    }
    static double pathLength(const Complex& z, const std::vector<double>& v, CircuitConfig f, MatchTopology t,
                             double w) {
        return M::_smithPathLength(z, v, f, t, w);
    }
    static double winding(const Complex& z, const std::vector<double>& v, CircuitConfig f, MatchTopology t,
                          double w) {
        // The winding is read straight from `match_detail::smithPath`, which returns more than the
        // path length the calculator exposes through `_smithPathLength`.
        return match_detail::smithPath(z, v, f, t, w).winding;
    }
    static double seriesLSum(const std::vector<double>& v, CircuitConfig f, MatchTopology t) {
        return M::_seriesLSum(v, f, t);
    }
    static double snap(double v, bool inductor) { return M::_snapToGrid(v, inductor); }
    static std::vector<double> optimize(const OptimizeInputs& in) { return M::_optimizeNetwork(in); }
    static std::vector<double> repeated(const OptimizeInputs& in) { return M::_runRepeatedOptimization(in); }
    static double effectiveQ(const std::vector<double>& v, CircuitConfig f, MatchTopology t, double fGHz) {
        return M::_effectiveQ(v, f, t, fGHz);
    }
    static double degradation(std::span<const TouchstonePoint> band, CircuitConfig f, int in, int n, int out,
                              MatchTopology t, const std::vector<double>& v) {
        // Only the band, the config, the three port indices, the topology and the values come from
        // the test. The null pointer, the three numbers and `false` are fixed, so every call
        // checks the degradation under the same settings.
        return M::_computeInputRLDegradation(band, f, in, n, out, nullptr, 0.001, 4.4, 0.001, t, false, v);
    }
    static std::vector<MatchCandidate> bestPerKey(const std::vector<MatchCandidate>& c,
                                                  const RankingContext& ctx) {
        return M::_bestPerKey(c, ctx);
    }
    static MatchCandidate selectInput(const std::vector<MatchCandidate>& c, const RankingContext& ctx) {
        return M::_selectInputCandidate(c, ctx);
    }
    static MatchCandidate selectOutput(const std::vector<MatchCandidate>& c, const RankingContext& ctx) {
        return M::_selectOutputCandidate(c, ctx);
    }
    static std::string topoName(MatchTopology t) { return M::_getShortTopoName(t); }
    static std::string cfgName(CircuitConfig c) { return M::_getShortCfgName(c); }
    static std::string valStr(const std::vector<double>& v, CircuitConfig c, MatchTopology t) {
        return M::_buildValStr(v, c, t);
    }
    static std::vector<TouchstonePoint> downsample(std::vector<TouchstonePoint> p, std::size_t m) {
        // The points are taken by value and moved in, so the caller's vector is left untouched.
        return M::_downsampleData(std::move(p), m);
    }
};

// Forwards to `Z2PEngine`'s internal steps, just as the calculator probe does for the calculator.
struct Z2PEngineProbe {
    using E = Z2PEngine;
    static std::vector<double> setupFreqs(int n, double a, double b) { return E::_buildSetupFreqs(n, a, b); }
    static TouchstonePoint interpolated(const std::vector<TouchstonePoint>& p, double f) {
        return E::_getInterpolatedPoint(p, f);
    }
    static Complex zii(int port, const std::vector<TouchstonePoint>& p, double f) {
        return E::_z2pZiiAtFreqGHz(port, p, f);
    }
    static std::vector<LSectionCandidate> lMatches(const Complex& z, double f) {
        return E::_enumerateLCMatchesAtTune(z, f);
    }
    static bool inRange(const LSectionCandidate& c, const LCTuningRanges& r) {
        return E::_lcCandidateInRange(c, r);
    }
    static double beta(double f, double eeff) { return E::_betaFromEeff(f, eeff); }
    static Complex zIn(const Complex& zl, double beta, double len, double z0) {
        return E::_zInThroughLosslessLine(zl, beta, len, z0);
    }
    static std::vector<SingleStubSolution> stubs(const Complex& zl, double eeff, double f, double maxSeries,
                                                 double maxStub, double minSeries, double minStub,
                                                 double z0) {
        // The argument before `z0` is fixed at 0.02 for every stub enumeration that the tests run.
        return E::_enumerateSingleStubSolutions(zl, eeff, f, maxSeries, maxStub, minSeries, minStub, 0.02,
                                                z0);
    }
};

}  // namespace korvex

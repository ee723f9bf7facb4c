#pragma once

#include <optional>
#include <vector>

#include "match/matching_types.h"
#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// One closed-form L-section that brings an impedance to 50 ohm. Values in henries and farads,
// port side first: [shunt, series] for l_sh_port, [series, shunt] for l_sh_dut.
struct LSectionCandidate {
    CircuitConfig cfg = CircuitConfig::seriesL;
    double pathLen = 0.0;
    MatchTopology topo = MatchTopology::l_sh_port;
    std::vector<double> vals;
};

// Tuning ranges of lumped elements: inductances in nH, capacitances in pF, bounds included.
struct LCTuningRanges {
    double minSeL = 0.6, maxSeL = 56.0;
    double minShL = 0.6, maxShL = 56.0;
    double minSeC = 0.5, maxSeC = 56.0;
    double minShC = 0.2, maxShC = 5.0;
};

// A microstrip line at one frequency.
struct LineParams {
    double alpha = 0.0;  // Np/m
    double eeff = 1.0;
    double z0 = 50.0;  // ohm
};

// Device port - series line - open shunt stub - 50-ohm port. Lengths in metres.
struct SingleStubSolution {
    double seriesLen_m = 0.0;
    double stubLen_m = 0.0;
    double tuneGammaMag = 0.0;  // against 50 ohm at the tune frequency, at most 1
};

struct SingleStubSeed {
    double seriesLen_m = 0.0;
    double stubLen_m = 0.0;
};

// Closed-form matching of the synthetic Z2P_E two-port: the frequency grid, its port impedances,
// the L-section solutions and the single-stub solutions, with the seeds they give the optimiser.
class Z2PEngine {
  public:
    // Three start values (port side first) of a Pi or T network built around the best L-section of
    // the family; none for another topology or when no L-section lies within the ranges.
    static std::optional<std::vector<double>> getZ2PLCMatchSeed(CircuitConfig config, MatchTopology topology,
                                                                const Complex& z, double tuneFreqGHz,
                                                                const LCTuningRanges& ranges);

    // The single-stub solution of least total length, or none. Lengths in m, substrate values as
    // for the microstrip model (conductivity in S/m, heights in m).
    static std::optional<SingleStubSeed> getZ2PSingleStubSeed(const Complex& zL, double freqGHz,
                                                              double maxSeries, double maxStub,
                                                              double minSeries, double minStub, double cond,
                                                              double er, double h, double t, double tanD,
                                                              double w);

  private:
    friend struct Z2PEngineProbe;
    friend struct Z2PRuns;
    friend struct Z2PMlinRuns;

    static std::vector<double> _buildSetupFreqs(int count, double startGHz, double endGHz);
    static TouchstonePoint _getInterpolatedPoint(const std::vector<TouchstonePoint>& points, double freqGHz);
    static Complex _z2pZiiAtFreqGHz(int portIndex, const std::vector<TouchstonePoint>& points,
                                    double freqGHz);

    static std::vector<LSectionCandidate> _enumerateLCMatchesAtTune(const Complex& z, double tuneFreqGHz);
    static bool _lcCandidateInRange(const LSectionCandidate& candidate, const LCTuningRanges& ranges);

    static LineParams _calcLineParamsAtFreqGHz(double freqGHz, double cond, double er, double h, double t,
                                               double tanD, double w);
    static double _betaFromEeff(double freqGHz, double eeff);
    static Complex _zInThroughLosslessLine(const Complex& zL, double beta, double len, double z0);
    static std::vector<SingleStubSolution> _enumerateSingleStubSolutions(const Complex& zL, double eeff,
                                                                         double freqGHz, double maxSeries,
                                                                         double maxStub, double minSeries,
                                                                         double minStub, double targetG,
                                                                         double z0);
};

}  // namespace korvex

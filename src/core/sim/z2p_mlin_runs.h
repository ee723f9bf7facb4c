#pragma once

#include <map>
#include <optional>
#include <vector>

#include "match/matching_types.h"
#include "match/z2p_engine.h"
#include "rf/microstrip_physics.h"
#include "sim/simulator_model.h"
#include "sim/z2p_runs.h"

namespace korvex {

// A single-stub solution whose lengths were rounded to 0.1 degree at the tune frequency.
struct MlinCandidate {
    double seriesLen_m = 0.0;
    double seriesTheta = 0.0;  // degrees at the tune frequency
    double stubLen_m = 0.0;
    double stubTheta = 0.0;
    double tuneGammaMag = 0.0;  // of the solution it came from, not recomputed
};

// Line data of the run's microstrip line per grid frequency (GHz key).
using MlinLineTable = std::map<double, MsResult>;

// The microstrip ("MLIN") closed-form runs for the synthetic Z2P_E device: one single-stub network
// per port on the line calculator's line, inserted through the Simulator's call-backs. Each returns
// true only when it placed every block; errors go to the model's debug log and give false.
struct Z2PMlinRuns {
    using Progress = Z2PRuns::Progress;

    // The topologies chosen in the set-up: the solution's two lengths laid out as each side's topology.
    static bool runZ2PStyleManualMatching(SimulatorModel& m, MatchTopology inputTopology,
                                          const std::map<int, MatchTopology>& outputTopologies,
                                          const Progress& progress);
    // Series line at the device, stub at the port, lengths quantised to 0.1 degree. The input side is
    // inserted before the output side is solved, so a failing output leaves the input blocks.
    static bool runZ2PStyleAutoMatching(SimulatorModel& m, const Progress& progress);

    static std::vector<MlinCandidate> _quantizeMlinCands(const std::vector<SingleStubSolution>& solutions,
                                                         double eeff, double freqGHz);

    // Worst reflection (at most 1) over the grid of a port of impedance z behind a series line and an
    // open stub at the port side. port is 0 or 1; er, h and w (m) serve the T-junction model.
    static double _worstCaseGammaMagForPort(const std::vector<double>& grid, bool applyTJunction,
                                            const MlinLineTable& table, int port, const Complex& z,
                                            double seriesLen, double stubLen, double er, double h, double w);

    // The choice of one port: the shortest candidate that meets the limit, else the best of the first
    // 60 by worst reflection over the grid plus a small electrical-length penalty. beta0 in rad/m.
    // Returns an index into `candidates`, which must not be empty.
    static std::size_t _chooseCandidate(const std::vector<SingleStubSolution>& candidates, double gammaLimit,
                                        const std::vector<double>& grid, bool applyTJunction,
                                        const MlinLineTable& table, int port, const Complex& z, double beta0,
                                        double er, double h, double w);

    static CircuitBlock _makeOpenStubBlockFromPhysical(bool hasTJunction, bool isReal, double eeff,
                                                       double freqGHz, double len, double w, double z0,
                                                       std::optional<double> thetaDegOverride = std::nullopt);
    static CircuitBlock _makeSeriesMLBlockFromPhysical(bool isReal, double eeff, double freqGHz, double len,
                                                       double w, double z0,
                                                       std::optional<double> thetaDegOverride = std::nullopt);

  private:
    struct Setup;
    static std::optional<Setup> readSetup(const SimulatorModel& m, const Complex& zSDefault,
                                          const Complex& zLDefault);
    static void buildLines(Setup& s);
    static std::vector<SingleStubSolution> solutionsFor(const Setup& s, const Complex& z);
    static std::size_t choose(const Setup& s, const std::vector<SingleStubSolution>& c, bool output);
};

}  // namespace korvex

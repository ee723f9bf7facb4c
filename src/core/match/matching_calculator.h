#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "match/matching_types.h"
#include "rf/complex.h"
#include "rf/microstrip_physics.h"
#include "rf/number_text.h"
#include "rf/rf_file.h"
#include "rf/sparam_list.h"

namespace korvex {

namespace match_detail {
class IdealMatchRun;
}

// Line data of the main microstrip line per band frequency (GHz key).
using MsMap = std::map<double, MsResult>;

// Uniform random source of the optimisers. A default-made source is seeded from the system so
// that successive searches differ; a seeded one makes a search repeatable.
class MatchRandom {
  public:
    MatchRandom();
    explicit MatchRandom(std::uint64_t seed) : engine_(seed) {}

    // Uniform integer in [0, bound); bound must be positive.
    int nextInt(int bound);
    // Uniform double in [0, 1).
    double nextDouble();

  private:
    std::mt19937_64 engine_;
};

// How a network is embedded at a device's port. The substrate values only serve the
// T-junction model; the line values describe every line section and stub at this frequency.
struct EmbedOptions {
    double subEr = 4.4;
    double subH = 0.001;       // m
    double mainLineW = 0.001;  // m
    bool applyTJunction = false;
    double currentZ0 = 50.0;
    double currentEeff = 1.0;
    double lineAlpha = 0.0;  // Np/m
};

// What the network cost reads besides the element values.
struct NetworkCostInputs {
    std::span<const TouchstonePoint> bandPoints;
    CircuitConfig family = CircuitConfig::seriesL;
    std::optional<Complex> zDut;
    std::optional<double> maxLength;  // m
    TuneMode tuneMode = TuneMode::minimizeLoss;
    double seriesLWeight = 0.0;
    double pathWeight = 0.0;
    double windingWeight = 0.0;
    double gammaTarget = 0.1;
    const MsMap* msMap = nullptr;  // none: every point reads as a lossless 50-ohm line in air
    TargetMode targetMode = TargetMode::targetReturnLoss;
    int diagIndex = 0;
    Complex zTarget{50.0, 0.0};
    MatchTopology topology = MatchTopology::l_sh_dut;
    std::optional<double> omega0;  // rad/s
    double lengthPenaltyPerMeter = 0.0;
};

// Bounds of shunt inductors and capacitors in SI units.
struct ShuntBounds {
    double cMin = 0.0, cMax = 0.0, lMin = 0.0, lMax = 0.0;
};

// Bounds of the element values in SI units. The L and C bounds hold for series elements, and for
// shunt elements too unless `shunt` gives them ranges of their own.
struct ElementBounds {
    double cMax = 0.0, lMax = 0.0, stubMax = 0.0, lineMax = 0.0;
    double cMin = 0.0, lMin = 0.0, stubMin = 0.0, lineMin = 0.0;
    std::optional<ShuntBounds> shunt;
};

// What the element-value search reads: the cost's inputs, the start values and the bounds.
struct OptimizeInputs {
    NetworkCostInputs cost;
    std::vector<double> seed;  // one start value per element, port side first
    ElementBounds bounds;
    bool isInputMatch = true;
    int runs = 1;
    // Source of the search's random draws; none makes a fresh system-seeded source per search.
    MatchRandom* random = nullptr;
    // Set from another thread to end the search early; its values are then meaningless.
    const std::atomic<bool>* cancel = nullptr;
};

// Everything one ideal match needs. Frequencies in GHz, band widths in MHz, lengths in mm,
// inductances in nH, capacitances in pF, return-loss targets in negative dB.
struct MatchRequest {
    std::optional<bool> tJunctionOverride;
    // The lines the caller places for a line network when it places ideal ones: lossless, of
    // impedance `z0`, `degreesPerMetreGHz` electrical degrees long per metre and GHz, and joined to
    // a stub without a junction. Every line and stub the search scores and embeds is then this
    // line, so the network it returns is the network placed, at any frequency; when absent, the
    // substrate's physical microstrip line.
    struct IdealLines {
        double z0 = 50.0;
        double degreesPerMetreGHz = 0.0;
    };
    std::optional<IdealLines> idealLines;
    std::vector<TouchstonePoint> dutData;
    bool isZ2PE = false;
    CircuitConfig inputConfig = CircuitConfig::seriesL;
    int inputPort = 0;
    Complex inputTargetZ{50.0, 0.0};
    double lineWidthMm = 1.13;
    double bandwidthMHz = 0.0;
    double centerFreqGHz = 1.0;
    double tuneFreqGHz = 1.0;
    double maxCpF = 56.0;
    double maxLnH = 56.0;
    TuneMode tuneMode = TuneMode::minimizeLoss;
    double inputTargetRL = -20.0;
    TargetMode targetMode = TargetMode::targetReturnLoss;
    std::vector<double> outputBWs;
    double subTanD = 0.0023;
    double subTmm = 0.0254;
    double subRoughMm = 0.0;
    double subHmm = 0.5;
    double subEr = 3.48;
    double subCond = 5.8e7;
    std::map<int, MatchTopology> forceOutputTopos;
    std::vector<Complex> outputTargetZs;
    std::map<int, double> outputTargetRLMap;
    std::vector<double> outputFreqs;
    std::optional<std::map<int, std::vector<double>>> outputSeeds;
    std::vector<int> outputPorts;
    CircuitConfig outputConfig = CircuitConfig::seriesL;
    double minTLmm = 0.0;
    double maxTLmm = 70.0;
    double minStubmm = 0.0;
    double maxStubmm = 70.0;
    double minLnH = 0.6;
    double minCpF = 0.2;
    // Ranges of shunt inductors (nH) and capacitors (pF); none gives shunt elements the ranges above.
    struct ShuntRanges {
        double minLnH, maxLnH, minCpF, maxCpF;
    };
    std::optional<ShuntRanges> shuntRanges;
    std::string componentType = "L/C";  // "L/C" or "MLIN"
    bool autoTopo = true;
    bool autoCircuitCfg = true;
    MatchTopology forceInputTopo = MatchTopology::l_sh_port;
    // Source of the optimisers' random draws; none gives every search a fresh system-seeded one.
    MatchRandom* random = nullptr;
    // Set from another thread to end the search early; the caller then discards the result.
    const std::atomic<bool>* cancel = nullptr;
};

// What the candidate ranking knows of the port being matched.
struct RankingContext {
    std::span<const TouchstonePoint> bandPoints;
    Complex zDut{50.0, 0.0};
    double omega0 = 0.0;
    TargetMode targetMode = TargetMode::targetReturnLoss;
    // Output ports only: the input's reflection is watched while the candidate sits at outputPort.
    int inputPort = 0;
    int portCount = 1;
    int outputPort = 0;
    const MsMap* msMap = nullptr;
    double mainLineW = 0.001;
    double subEr = 4.4;
    double subH = 0.001;
    bool applyTJunction = false;
};

// The ideal matcher: element networks, their cost, the value search and the candidate ranking.
// Numerical trouble never raises: guards substitute fixed values so a search always finishes.
class MatchingCalculator {
  public:
    static constexpr Complex Z0{50.0, 0.0};

    // Reflection coefficient to impedance; 5000 ohm for a reflection at 1 + j0.
    static Complex sToZ(const Complex& gamma);

    static CMatrix getSeriesABCD(bool isInductor, double value, double omega);
    static CMatrix getShuntABCD(bool isInductor, double value, double omega);
    static CMatrix getTLineABCD(double length, double omega, double z0, double eeff, double alpha);
    static CMatrix getOpenStubABCD(double length, double omega, double z0, double eeff, double alpha);

    static std::vector<bool> getTopologySeriesFlags(MatchTopology topology);
    static std::vector<bool> getComponentTypes(CircuitConfig config, MatchTopology topology);
    static double lcPreferenceScore(const std::vector<double>& elementValues, CircuitConfig config,
                                    MatchTopology topology);
    // The network's chain matrix, side 1 at the port, side 2 at the device; the identity when
    // the topology has more elements than values.
    static CMatrix matchingChain(const std::vector<double>& elementValues, CircuitConfig config,
                                 MatchTopology topology, double omega, const EmbedOptions& options = {});
    // Puts the network in front of `port` (0-based) of the N-port whose flat S list (entry N*i + j
    // is element (i, j), or its transpose) is s, in place. Unlike the impedance matrix, this
    // exists for every device: a series element, an open port, a half-wave line.
    static void embedMatchingToS(SParamList& s, int n, int port, const std::vector<double>& elementValues,
                                 CircuitConfig config, MatchTopology topology, double omega,
                                 const EmbedOptions& options = {});

    // The lines and stubs of the request's line networks at one frequency (GHz), and whether a stub
    // meets its line through the T-junction model: what the search scores and embeds with.
    static MsResult lineAt(const MatchRequest& request, double fGHz);
    static bool appliesTJunction(const MatchRequest& request);
    // How the request's networks are embedded at one frequency (GHz).
    static EmbedOptions embedOptionsAt(const MatchRequest& request, double fGHz);

    // The ideal match of a device's input and chosen output ports; none for a device without points.
    // Throws Error when the request names a port the device lacks or its points disagree in size.
    static std::optional<MatchingResult> calculateMatch(const MatchRequest& request);

    // The values part of a network's text ("SE 8.5nH - SH 2.1pF - DUT"), for a result whose
    // values changed after the search.
    static std::string valueTextOf(const std::vector<double>& values, CircuitConfig family,
                                   MatchTopology topology) {
        return _buildValStr(values, family, topology);
    }

  private:
    friend struct MatchingCalculatorProbe;
    friend class match_detail::IdealMatchRun;

    static Complex _complexCosh(const Complex& x);
    static Complex _complexSinh(const Complex& x);
    static Complex _complexTanh(const Complex& x);

    static double _calculateNetworkCost(const NetworkCostInputs& in,
                                        const std::vector<double>& elementValues);
    static double _smithPathLength(const Complex& zDut, const std::vector<double>& elementValues,
                                   CircuitConfig family, MatchTopology topology, double omega0);
    static double _seriesLSum(const std::vector<double>& elementValues, CircuitConfig family,
                              MatchTopology topology);

    static double _snapToGrid(double value, bool isInductor);
    static std::vector<double> _optimizeNetwork(const OptimizeInputs& in);
    static std::vector<double> _runRepeatedOptimization(const OptimizeInputs& in);

    static double _effectiveQ(const std::vector<double>& values, CircuitConfig family, MatchTopology topology,
                              double fGHz);
    static double _computeInputRLDegradation(std::span<const TouchstonePoint> bandPoints,
                                             CircuitConfig family, int inputPort, int n, int outputPort,
                                             const MsMap* msMap, double mainLineW, double subEr, double subH,
                                             MatchTopology topology, bool applyTJunction,
                                             const std::vector<double>& values);
    static std::vector<MatchCandidate> _bestPerKey(const std::vector<MatchCandidate>& candidates,
                                                   const RankingContext& ctx);
    static MatchCandidate _selectInputCandidate(const std::vector<MatchCandidate>& candidates,
                                                const RankingContext& ctx);
    static MatchCandidate _selectOutputCandidate(const std::vector<MatchCandidate>& candidates,
                                                 const RankingContext& ctx);

    static std::string _getShortTopoName(MatchTopology topology);
    static std::string _getShortCfgName(CircuitConfig family);
    static std::string _buildValStr(const std::vector<double>& values, CircuitConfig family,
                                    MatchTopology topology);
    static std::vector<TouchstonePoint> _downsampleData(std::vector<TouchstonePoint> points,
                                                        std::size_t maxPoints);
};

}  // namespace korvex

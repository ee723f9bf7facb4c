#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rf/circuit_block.h"
#include "rf/complex.h"
#include "rf/rf_file.h"
#include "sim/component_lookup.h"
#include "sim/point_interpolation.h"

namespace korvex {

// Where calculated blocks from another tab go.
enum class SimulatorInsertionMode { replace, addToPort1, addToPort2 };

// Propagation constant times length and characteristic impedance of a line block.
struct TLineParams {
    Complex gammaL;
    double z0 = 50.0;
};

// The simulator's microstrip analysis at one frequency; loss in dB per metre.
struct MicrostripAnalysis {
    double eeff = 0.0;
    double loss = 0.0;
    double z0 = 0.0;
};

// Dielectric and conductor values of a microstrip analysis, with the analysis defaults.
struct MicrostripOptions {
    double cond = 5.8e7;
    double tand = 0.0023;
    double dlm = 1.0;
    double freqForEpsrTanD = 1e9;
    double lowFreqForTanD = 1000.0;
    double highFreqForTanD = 1e12;
};

// One undo or redo snapshot: a deep copy of the circuit (blocks cloned, data sets shared).
struct CircuitState {
    std::vector<CircuitBlock> inputBlocks;
    std::map<int, std::vector<CircuitBlock>> outputBranches;
    std::optional<CircuitBlock> dutBlock;
    int activeOutputPort = 2;
    int inputPortIndex = 1;
};

// Smith chart paths at the tune frequency: the input side first, then the output side.
struct SmithTracePaths {
    std::vector<std::vector<Complex>> points;  // start value, then one value per block walked
    std::vector<std::vector<Complex>> paths;   // start value, then ten values per block walked
};

// What one simulation run hands to the chart: the points (empty removes the previous result),
// the comment lines for the result's header and whether only reflections are shown.
struct SimulationOutput {
    std::vector<TouchstonePoint> points;
    std::string headerComments;
    bool reflectionOnlyFor2Port = false;
    // How many of the points hold a data set's end values, for each set read beyond its band
    // (SimCircuit::_endValueNote); empty when every set covers the sweep.
    std::string endValueNote;
};

// Uniform draws in [0, 1) for the drift runs.
using UniformSource = std::function<double()>;
// The drift analysis's generator: seeded with the current time in milliseconds.
UniformSource makeDriftGenerator();
UniformSource makeDriftGenerator(std::uint64_t seed);

using DriftToleranceTable = std::map<std::string, double>;

struct DriftRun {
    std::string name;
    std::vector<TouchstonePoint> points;
};

// The simulation engine, free of the window toolkit: the circuit around its measured device, the
// sweep set-up, substrate and line calculator it computes from, the last run's results and the
// drift settings. Selection, undo and the matching settings belong to the editor's model
// (SimulatorModel), which builds on this. The engine reports no errors (every singular step has a
// fixed replacement).
class SimCircuit {
  public:
    // ---- Smith paths of the last run ----
    std::vector<std::vector<Complex>> smithTraces;
    std::vector<std::vector<Complex>> smithTracePoints;

    // ---- Line calculator and substrate ----
    double calcZ0 = 50;
    double calcEL = 0;
    double calcW = 1.13;
    std::string calcWUnit = "mm";
    double calcL = 10;
    std::string calcLUnit = "mm";
    double tuneFreq = 1;  // GHz
    double er = 3.48;
    double mur = 1;
    double h = 0.5;
    std::string hUnit = "mm";
    double t = 0.0254;
    std::string tUnit = "mm";
    double cond = 5.8e7;
    double tand = 0.0023;
    double rough = 0;
    std::string roughUnit = "mm";
    double dlm = 1;
    double freqForEpsrTanD = 1e9;
    double lowFreqForTanD = 1000;
    double highFreqForTanD = 1e12;

    // ---- Sweep set-up ----
    double startFreq = 0.4;  // GHz
    double endFreq = 8.0;    // GHz
    int numPoints = 801;
    double defaultR = 50, defaultL = 0.6, defaultC = 0.3;

    // ---- The circuit ----
    std::vector<CircuitBlock> inputBlocks;  // from the input port toward the device
    std::optional<CircuitBlock> dutBlock;   // id "DUT_SNP"
    std::map<int, std::vector<CircuitBlock>> outputBranches{{2, {}}};  // each from the device outward
    int activeOutputPort = 2;
    int inputPortIndex = 1;

    // ---- Last run ----
    std::vector<TouchstonePoint> simPoints;

    // ---- Drift analysis settings ----
    bool driftUseR = true, driftUseL = true, driftUseC = true, driftUseW = true, driftUseLen = true;
    double driftTolR = 10, driftTolL = 10, driftTolC = 10, driftTolW = 10, driftTolLen = 10;
    int driftRuns = 30;

    // The component library real parts come from; none means no real parts are found. The sweep
    // asks it why a real part it mounts has no data.
    const ComponentLookup* library = nullptr;

    // Called with the result of every _runSimulation; the tab hands it to its chart.
    std::function<void(const SimulationOutput&)> onSimulated;

    // ================= Simulation sweep =================
    // Sweeps the tab's circuit, stores simPoints and the Smith paths, and reports to onSimulated.
    SimulationOutput _runSimulation();
    // The sweep kernel on the given device (may be none), input chain and branches over the
    // tab's grid, input port and substrate. Changes nothing.
    std::vector<TouchstonePoint> _simulateCircuitOnce(
        const std::optional<CircuitBlock>& device, const std::vector<CircuitBlock>& inputChain,
        const std::map<int, std::vector<CircuitBlock>>& branches) const;
    static TouchstonePoint _getInterpolatedPoint(const std::vector<TouchstonePoint>& points, double f);
    // The sweep's frequencies (GHz): numPoints (at least 2) from startFreq to endFreq.
    std::vector<double> _sweepFrequencies() const;
    // The step between the sweep's frequencies: its i-th lies at i * step + startFreq.
    double _sweepStep() const;
    // One sentence for each data set the sweep reads (the device's, a measured or real part's) whose
    // band the sweep's frequencies leave: how many of them hold its end values, and its band; then one
    // for each part file whose reader warned, with the warnings; then one for each real part whose
    // file the library could not give, with why (it is swept with its ideal value).
    std::vector<std::string> _endValueNotes() const;
    // The same sentences joined by "; ", as the messages say them.
    std::string _endValueNote() const;
    std::optional<CircuitBlock> _findMainDut() const;
    bool _circuitHasZ2PE() const;
    static int _clampSimPoints(int count);

    // ================= Block embedding =================
    static Complex _getComponentZ(BlockType kind, double v, double omega);
    static Complex _getZForCompositePart(BlockType kind, bool first, double v, double omega);
    TLineParams _calcTLineParams(const CircuitBlock& block, double f) const;
    static Complex _cExp(const Complex& z);
    static Complex _cTanh(const Complex& z);

    // ================= Smith trace paths =================
    SmithTracePaths _calculateAllTracePaths() const;
    Complex _calculateNextZ(const CircuitBlock& block, const Complex& z, double omega, double f,
                            double fraction) const;
    static Complex _zToGamma(const Complex& z);
    static Complex _gammaToZ(const Complex& gamma);

    // ================= Result comment lines =================
    // The circuit's description, then a "! " line for each of _endValueNotes.
    std::string _buildSimResultSaveComments() const;

    // ================= Microstrip =================
    static MicrostripAnalysis _analyzeMicrostrip(double W, double h, double t, double er, double f,
                                                 const MicrostripOptions& options = {});
    // (length, width) in metres of a line of impedance z0 and electrical length (degrees) at f GHz.
    std::pair<double, double> _synthesizeMicrostrip(double z0, double electricalLength, double f) const;
    std::pair<double, double> _recalcMicrostripDimensions();
    void _calculatePhysical();
    static double _convertToMeters(double value, const std::string& unit);
    static double _convertFromMeters(const std::string& unit, double value);
    void _updateIdealTLineDesignFreqs(double f);
    void _updateRealTLineDimensions(double width, double length);
    // Returns whether the tune frequency was taken (and the circuit re-simulated).
    bool _onTuneFreqChanged(double f);
    void _updateAllCircuitBlocksFreq(double oldF, double newF);
    void _smartUpdateBlockFreq(CircuitBlock& block, double oldF, double newF) const;
    // The substrate's dielectric and conductor values as analysis options.
    MicrostripOptions substrateOptions() const;

    // ================= Drift analysis =================
    std::optional<std::string> _checkDriftCompatibility() const;
    DriftToleranceTable _driftToleranceTable() const;
    // Stores the dialog's texts: tolerances (10 when unreadable) and runs (30 when unreadable,
    // clamped to 1..100). A tolerance the circuit rule refuses stores nothing: the refusal, naming
    // its row, is returned.
    std::optional<std::string> _applyDriftDialogValues(const std::string& tolR, const std::string& tolL,
                                                       const std::string& tolC, const std::string& tolW,
                                                       const std::string& tolLen, const std::string& runs);
    std::vector<DriftRun> _runMonteCarloAnalysis(const UniformSource& generator) const;
    static CircuitBlock _cloneBlockWithRandomTolerance(const CircuitBlock& block,
                                                       const DriftToleranceTable& table,
                                                       const UniformSource& generator);
    // "Drift MC #07".
    static std::string driftRunName(int run);

    // ================= Circuit copies and set-up =================
    // A deep copy of the circuit: blocks cloned (same ids), data sets shared.
    CircuitState snapshot() const;
    void _resetSetup();

  private:
    struct PreparedBlock;
    // The chain matrix (side 1 outward) of a port's blocks, listed from the device outward, and
    // of one block, at f.
    CMatrix portChain(const std::vector<PreparedBlock>& blocks, double omega, double f) const;
    CMatrix blockChain(const PreparedBlock& pb, double omega, double f) const;
    Complex realOrIdealZ(const CircuitBlock& block, bool first, const PointInterpolator& data, double omega,
                         double f) const;
    CMatrix idealOrCompositeChain(const PreparedBlock& pb, double omega, double f) const;
    double metres(double value, const std::string& unit) const { return _convertToMeters(value, unit); }
    std::pair<double, double> synthesize(double z0, double theta, double fHz, int steps,
                                         const MicrostripOptions& options) const;
};

}  // namespace korvex

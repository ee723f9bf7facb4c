#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "chart/smith_math.h"
#include "chart/trace_math.h"
#include "rf/circuit_block.h"
#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// The board that physical lines and stubs of the circuit are etched on, in the units the
// simulator hands over.
struct SmithTraceSubstrate {
    double substrateEr = 4.4;
    double substrateHeightMm = 0.5;
    double conductorThicknessMm = 0.035;
    double conductivity = 5.8e7;  // S/m
    double lossTangent = 0.02;
    double lineWidthMm = 1.0;  // the main line, for the T-junction of a stub
};

// One side of the matching trace: the refined path on the chart and the reflection coefficients at
// its block boundaries, the device's first and the port's last.
struct SmithTraceBar {
    bool inputSide = true;
    std::vector<ChartPoint> path;
    std::vector<Complex> components;
};

// Walks the reflection coefficient of a device through the blocks of the simulator's strip at one
// frequency: the input side from the device toward the input port, the output side from the device
// toward the output port. Frequencies in GHz, impedances in ohms at 50 ohms.
class SmithTraceWalker {
  public:
    // `files` are the chart's data sets: when the device block has no data of its own, the first
    // visible one stands in for it.
    explicit SmithTraceWalker(SmithTraceSubstrate substrate = {}, std::span<const RFFilePtr> files = {});

    std::vector<SmithTraceBar> _buildSmithTraceBars(const std::vector<CircuitBlock>& blocks, bool wantInput,
                                                    bool wantOutput, double f) const;

    Complex _applyBlockLookingTowardSource(const Complex& z, const CircuitBlock& block, double f) const;
    Complex _applyBlockTowardLoad(const Complex& z, const CircuitBlock& block, double f) const;
    Complex _applySeriesLineTransform(const Complex& z, const CircuitBlock& block, double f) const;
    // Admittance of a shunt block in siemens; 0 for kinds that are not shunts.
    Complex _shuntAdmittance(const CircuitBlock& block, double f) const;
    // {series inductance in H, shunt capacitance in F} of the junction of a stub w metres wide.
    std::pair<double, double> _calcTJunctionParasitics(double w) const;
    // Impedance of a real part from its data set (series-mounted two-port or one value).
    static std::optional<Complex> _getRealZFromS2p(const CircuitBlock& block, double f);
    // (electrical length in radians, characteristic impedance) of a series line.
    std::optional<std::pair<double, double>> _seriesLineZ0AndBl(const CircuitBlock& block, double f) const;

    // The first visible data set, else the first one.
    RFFilePtr _getFirstVisibleFile() const;

  private:
    // Characteristic impedance and electrical length of a line or stub at f, physical or ideal.
    std::optional<std::pair<double, double>> lineZ0AndTheta(const CircuitBlock& block, double f) const;
    // Impedance a two-element block adds in series (parallel pair) or the admittance it puts in
    // shunt (series pair), each element ideal or from its own data set.
    Complex compositeSeriesZ(const CircuitBlock& block, double f) const;
    Complex compositeShuntY(const CircuitBlock& block, double f) const;

    SmithTraceSubstrate substrate_;
    std::span<const RFFilePtr> files_;
};

// 50 (1 + Γ) / (1 − Γ).
Complex _zFromGamma(const Complex& gamma);
// The points of Γ = (Z − 50)/(Z + 50) for each impedance, leaving out those that are not finite.
std::vector<ChartPoint> toSpots(const std::vector<Complex>& zList);
std::vector<Complex> toGammaList(const std::vector<Complex>& zList);

// The arc from p1 to p2 on the circle centred on the real axis through both, with n points between
// them (the shorter way round); [p1, p2] for equal points; none when no such circle exists.
std::optional<std::vector<ChartPoint>> _arcBetweenTwoPoints(ChartPoint p1, ChartPoint p2, int n);
// A path refined with n steps per segment: arcs where they exist, straight steps otherwise.
std::vector<ChartPoint> _smithTraceArcInterpolate(const std::vector<ChartPoint>& points, int n);

bool _hasNoDut(const std::vector<CircuitBlock>& blocks);
bool _isZ2PCircuit(const std::vector<CircuitBlock>& blocks);
// The point of a set at f; none outside its frequency range or without a set.
std::optional<TouchstonePoint> _ptAt(const RFFilePtr& set, double f);
// The frequency the trace is drawn at: the first marker, else the middle of the first data set,
// else 1 GHz.
double smithTraceFreqGhz(std::span<const double> markersGhz, std::span<const RFFilePtr> files);

// A boundary dot of the trace: a start square, an intermediate green dot or the black end dot.
struct SmithTraceDot {
    enum class Kind { start, intermediate, end };
    Complex gamma;
    Kind kind = Kind::intermediate;
};

// One drawn path of the trace with the boundary dots drawn right after it.
struct SmithTraceLayer {
    SmithSeries path;
    std::vector<SmithTraceDot> dots;
};

// Everything the trace is drawn from.
struct SmithMatchingTraceInput {
    const std::vector<CircuitBlock>* circuitBlocks = nullptr;  // absent when null
    const std::vector<std::vector<Complex>>* smithTraces = nullptr;
    const std::vector<std::vector<Complex>>* smithTracePoints = nullptr;
    std::span<const std::uint32_t> palette;
    const std::vector<bool>* paramVisible = nullptr;
    double freqGhz = 1.0;
    SmithTraceSubstrate substrate;
    std::span<const RFFilePtr> files;
};

// Whether the simulator's precomputed paths are drawn instead of a walk through the blocks.
bool usesPrecomputedSmithPaths(const SmithMatchingTraceInput& in);

// The boundary dots in drawing order: the intermediate ones, the end, then the start square.
std::vector<SmithTraceDot> smithTraceDots(const std::vector<Complex>& gammas);

// The layers of the matching trace in drawing order; the caller draws them only while the trace
// check box is set.
std::vector<SmithTraceLayer> buildSmithMatchingTrace(const SmithMatchingTraceInput& in);

}  // namespace korvex

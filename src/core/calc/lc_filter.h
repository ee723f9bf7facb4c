#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rf/circuit_block.h"

// Lumped LC ladder filters between equal terminations: low-pass, high-pass, band-pass, band-stop and
// notch, Butterworth or Chebyshev, starting with a series (T) or a shunt (Pi) element.
namespace korvex::calc {

// Element limits in nH and pF.
struct ComponentLimits {
    double seriesLMin = 0, seriesLMax = 2200;
    double shuntLMin = 0, shuntLMax = 2200;
    double seriesCMin = 0, seriesCMax = 1000;
    double shuntCMin = 0, shuntCMax = 1000;
};

struct FilterForm {
    std::string type = "LPF";                   // "LPF", "HPF", "BPF", "BSF", "Notch"
    std::string approximation = "Butterworth";  // or "Chebyshev"
    std::string topology = "T-type";            // or "Pi-type"
    std::string order = "3";
    std::string z0 = "50";
    std::string fc = "2.4";      // GHz
    std::string bw = "100";      // MHz
    std::string ripple = "0.2";  // dB
    ComponentLimits limits;
    // The blocks of the last successful synthesis.
    std::vector<CircuitBlock> output;
};

std::vector<double> butterworthG(int n);
std::vector<double> chebyshevG(int n, double rippleDb);

// The block list, or the message that refused it.
struct SynthOutcome {
    std::vector<CircuitBlock> blocks;
    std::string error;  // empty on success
    int adjusted = 0;   // band-pass and band-stop resonators moved to fit the limits
};

SynthOutcome synthLPF(const std::vector<double>& g, bool pi, double z0, double fcGHz,
                      const ComponentLimits& lim);
SynthOutcome synthHPF(const std::vector<double>& g, bool pi, double z0, double fcGHz,
                      const ComponentLimits& lim);
SynthOutcome synthBPF(const std::vector<double>& g, bool pi, double z0, double f0GHz, double bwMHz,
                      const ComponentLimits& lim);
SynthOutcome synthBSF(const std::vector<double>& g, bool pi, double z0, double f0GHz, double bwMHz,
                      const ComponentLimits& lim);

struct LC {
    double lNh = 0.0;
    double cPf = 0.0;
    bool adjusted = false;
};
// The resonator itself when both values fit; else the pair on the same resonance (L·C fixed) with L
// held to the range that keeps both inside their limits; none when no such pair exists.
std::optional<LC> adjustLC(double lNh, double cPf, double omega0, double lMin, double lMax, double cMin,
                           double cMax);

// The order field: a whole number held to 1..15, 3 when the text is not one.
int readOrder(const std::string& text);

struct FilterRun {
    bool ok = false;
    std::string message;  // the success line or the refusal
};
// Runs a synthesis from the form: the output is emptied first and holds the new blocks on success.
FilterRun calcFilter(FilterForm& form);

// "seriesL: 3.32n", one line per block, "—" for none.
std::string filterOutputText(const std::vector<CircuitBlock>& blocks);

// Copies of the output with fresh ids in list order, so that a second send never puts two blocks
// with one id into the simulator's circuit.
std::vector<CircuitBlock> freshCopies(const std::vector<CircuitBlock>& blocks);

// A limit as the limits dialog and the range messages write it: "2200.0", "0.5".
std::string limitText(double v);

}  // namespace korvex::calc

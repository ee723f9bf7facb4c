#pragma once

#include <map>
#include <optional>
#include <string>

#include "rf/circuit_block.h"

// The microstrip line calculator: width to impedance and back, electrical to physical length and
// back, on a substrate given as the screen's texts. The line analysis is the simulator's.
namespace korvex::calc {

// The substrate values sent with a line, keyed as the simulator reads them: "freq" (GHz), "er",
// "mur", "h", "t", "rough" (mm), "cond" (S/m), "tand", "dlm", "freqForEpsrTanD", "lowFreqForTanD",
// "highFreqForTanD" (Hz). A missing key means none.
using SubstrateData = std::map<std::string, double>;

// The calculator's texts and results. Lengths marked [u] are in mm, or in mils while `mils`.
struct MicrostripForm {
    std::string freq = "5.0";  // GHz
    std::string er = "9.6";
    std::string mur = "1.0";
    std::string h = "0.5";    // [u]
    std::string t = "0.035";  // [u]
    std::string cond = "5.80e7";
    std::string tand = "0.0023";
    std::string rough = "0.0";  // [u]
    std::string dlm = "1";
    std::string freqForEpsrTanD = "1.0e9";  // Hz
    std::string lowFreqForTanD = "1.0e3";
    std::string highFreqForTanD = "1.0e12";
    std::string z0 = "50.00";
    std::string width = "0.4636";   // [u]
    std::string elecLen = "90.00";  // degrees
    std::string length = "10.000";  // [u]

    bool mils = false;
    bool sendPhysical = false;

    // Results, absent until the first conversion; lengths in [u].
    std::optional<double> resZ0, resWidth, resElecLen, resLength, resEeff, resLambdaG, resDelayPs, resLossDb;
};

// One analysis of a line: impedance, effective permittivity and guided wavelength at the
// frequency, and the loss over the given length.
struct MsLine {
    double z0 = 0.0;
    double eeff = 0.0;
    double lossDb = 0.0;
    double lambdaG = 0.0;  // m
};

// The substrate as the analyses read it (fallbacks applied), in SI units.
struct Substrate {
    double fHz = 5e9;
    double er = 9.6;
    double h = 0.5e-3;
    double t = 0.035e-3;
    double cond = 5.8e7;
    double tand = 0.0023;
    double dlm = 1.0;
    double freqForEpsrTanD = 1e9;
    double lowFreqForTanD = 1e3;
    double highFreqForTanD = 1e12;
};

Substrate readSubstrate(const MicrostripForm& form);

// With the dielectric model on (dlm > 0) the analysis moves er and tanD to the frequency and
// takes the dispersion from the thickness-corrected width; the width search alone keeps the plain
// width, as the calculator has always done.
MsLine analyzeLine(const Substrate& s, double widthM, double lengthM, bool forWidthSearch = false);

struct WidthSearch {
    double widthM = 0.0;
    double z0 = 0.0;       // the analysed impedance at that width
    bool reached = false;  // within 0.001 ohm of the target
};

// Bisection on the width between 0.1 µm and 100 h, at most 100 analyses.
WidthSearch solveWidthForZ0(double targetZ0, const Substrate& s);

// The four conversions; each reads the form, writes the fields the screen shows and the results.
void calcWToZ0(MicrostripForm& form);
void calcLToEL(MicrostripForm& form);
void calcELToL(MicrostripForm& form);
// Returns a warning when the target impedance is out of reach of any width; the results then show
// the impedance that the nearest width gives.
std::optional<std::string> calcZ0ToW(MicrostripForm& form);

void toggleUnit(MicrostripForm& form);

std::string microstripResultText(const MicrostripForm& form);

struct LineSend {
    CircuitBlock block;
    SubstrateData substrate;
};
// Reads the fields as the send reads them, refreshes the results from width and length, and
// builds the line block (ideal Z0/EL, or physical W/L in metres) with its substrate in mm.
LineSend buildLineSend(MicrostripForm& form);

}  // namespace korvex::calc

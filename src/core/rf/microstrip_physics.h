#pragma once

#include <utility>

#include "rf/complex.h"

namespace korvex {

// Result of MicrostripPhysics::analyze at one frequency.
struct MsResult {
    double z0 = 0.0;       // ohms
    double eeff = 0.0;     // effective permittivity
    double alpha = 0.0;    // attenuation, nepers per metre (dielectric plus conductor)
    double lambdaG = 0.0;  // guided wavelength, metres
};

// Microstrip T-junction of an open stub (s) on a main line (m).
struct MteeResult {
    double susceptance = 0.0;    // siemens, added as j*B to the stub's input admittance
    double stubExtension = 0.0;  // metres the stub is lengthened by
    double mainShift1 = 0.0;     // metres of main line inserted after the stub (outer side)
    double mainShift2 = 0.0;     // metres of main line inserted before the stub (device side)
    double turnsRatioSq1 = 0.0;  // squared turns ratio, at least 1e-30
    double turnsRatioSq2 = 0.0;
};

// Shared microstrip models. Every operation is a pure function of its arguments and never fails:
// near-singular steps fall back to fixed values so that a sweep never stops on one bad point.
// Lengths in metres, frequencies in Hz, rho in ohm metres (1 / conductivity).
class MicrostripPhysics {
  public:
    // Hammerstad-Jensen static model with thickness correction, Kirschning-Jansen dispersion of
    // permittivity and impedance, dielectric and conductor loss with surface roughness (RMS, m).
    static MsResult analyze(double er, double f, double h, double rho, double t, double tand, double w,
                            double rough = 0.0);

    // Static effective permittivity of a strip of normalised width u = w/h (Hammerstad-Jensen).
    // Width-to-height ratios widened for a strip of finite thickness (Hammerstad-Jensen): the one
    // used for the impedance (u1) and the one used for the permittivity (ur).
    struct ThickStrip {
        double u1;
        double ur;
    };
    static ThickStrip thicknessCorrectedRatios(double u, double tOverH, double er);
    // The same in two steps: the impedance ratio's widening du1 depends on the strip alone, so a
    // sweep over frequency (where er moves) computes it once.
    static double thicknessWidening(double u, double tOverH);
    static ThickStrip thicknessCorrectedRatios(double u, double tOverH, double er, double du1);

    static double calcEeffStatic(double u, double er);

    static MteeResult calcHammerstadMTEE(double er, double eeffS, double eeffM, double f, double h, double wS,
                                         double wM, double zS, double zM);
};

// Wideband Debye dielectric model: moves (er, tand) given at freqForEpsrTanD to frequency f. The
// upper corner comes before the lower one. dlm <= 0 (or an invalid input) returns the inputs
// unchanged; a positive dlm scales tand first. Returns (er at f, tand at f).
std::pair<double, double> applyAdsWidebandDielectricModel(double dlm, double er, double f,
                                                          double freqForEpsrTanD, double highFreqForTanD,
                                                          double lowFreqForTanD, double tand);

}  // namespace korvex

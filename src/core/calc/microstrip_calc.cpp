/*
 * Converts between a microstrip line's width and impedance and between its electrical and physical
 * lengths, with one shared analysis. readSubstrate turns the form's texts into an SI substrate,
 * using fallbacks for texts that do not parse. analyzeLine gives impedance, effective
 * permittivity, guided wavelength and loss. Each conversion writes its computed fields back as
 * text and fills the results through setResults, in mm or mils as the form's flag chooses.
 * toggleUnit rescales every length, both texts and results, whenever that flag flips.
 * buildLineSend packs the line and its substrate into a block for the simulator.
 */
#include "calc/microstrip_calc.h"

#include <cmath>

#include "calc/calc_fields.h"
#include "rf/microstrip_physics.h"
#include "rf/number_text.h"
#include "sim/sim_circuit.h"

namespace korvex::calc {

namespace {

constexpr double kMilM = 2.54e-5;
constexpr double kMmM = 0.001;
constexpr double kC0 = 2.997925e8;  // wavelengths
// Guided wavelengths use kC0, and delays use this value.
constexpr double kCDelay = 3e8;     // the delay has always been computed with this rounder value

double unitM(const MicrostripForm& f) {
    return f.mils ? kMilM : kMmM;
}
double toMetres(const MicrostripForm& f, double v) {
    return v * unitM(f);
}
double fromMetres(const MicrostripForm& f, double m) {
    return f.mils ? m / kMilM : m * 1e3;
}

double delayPs(double lengthM, double eeff) {
    // Example: 10 mm at eeff 6.6 gives 0.01/(3e8/2.569) ≈ 85.6 ps.
    return lengthM / (kCDelay / std::sqrt(eeff)) * 1e12;
}

// The results of one conversion; width and length in the unit, the delay from delayEeff.
void setResults(MicrostripForm& f, double z0, double width, double length, double elecLen, const MsLine& r,
                double lengthM, double delayEeff) {
    f.resZ0 = z0;
    f.resWidth = width;
    f.resLength = length;
    f.resElecLen = elecLen;
    f.resEeff = r.eeff;
    // Only the wavelength comes in metres here. width and length arrive already in the form's
    // unit.
    f.resLambdaG = fromMetres(f, r.lambdaG);
    f.resDelayPs = delayPs(lengthM, delayEeff);
    f.resLossDb = r.lossDb;
}

}  // namespace

Substrate readSubstrate(const MicrostripForm& form) {
    Substrate s;
    s.fHz = readField(form.freq, 5.0) * 1e9;
    s.er = readField(form.er, 9.6);
    s.h = toMetres(form, readField(form.h, 0.5));
    s.t = toMetres(form, readField(form.t, 0.035));
    s.cond = readField(form.cond, 5.8e7);
    s.tand = readField(form.tand, 0.0023);
    s.dlm = readField(form.dlm, 1.0);
    s.freqForEpsrTanD = readField(form.freqForEpsrTanD, 1e9);
    s.lowFreqForTanD = readField(form.lowFreqForTanD, 1e3);
    s.highFreqForTanD = readField(form.highFreqForTanD, 1e12);
    return s;
}

MsLine analyzeLine(const Substrate& s, double widthM, double lengthM, bool forWidthSearch) {
    double er = s.er;
    MicrostripOptions o{s.cond, s.tand, s.dlm, s.freqForEpsrTanD, s.lowFreqForTanD, s.highFreqForTanD};
    // With dlm at zero or below, er and tanD go to the simulator as read.
    if (forWidthSearch && s.dlm > 0.0) {
        // Move the substrate to f here and switch the model off for the analysis, which then keeps
        // the plain width for the dispersion.
        const auto [erF, tandF] = applyAdsWidebandDielectricModel(
            s.dlm, s.er, s.fHz, s.freqForEpsrTanD, s.highFreqForTanD, s.lowFreqForTanD, s.tand);
        er = erF;
        o.tand = tandF;
        o.dlm = 0.0;
    }
    const MicrostripAnalysis a = SimCircuit::_analyzeMicrostrip(widthM, s.h, s.t, er, s.fHz / 1e9, o);
    // The loss is scaled by the given length. Example for lambdaG: 5 GHz at eeff 6.6 gives
    // 2.997925e8/(5e9·2.569) ≈ 23.3 mm.
    return {a.z0, a.eeff, a.loss * lengthM, kC0 / (s.fHz * std::sqrt(a.eeff))};
}

WidthSearch solveWidthForZ0(double targetZ0, const Substrate& s) {
    double lo = 1e-7;
    double hi = 100.0 * s.h;
    WidthSearch r;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        // Only the impedance is used, so the length of 1 m does not matter here.
        const double z = analyzeLine(s, mid, 1.0, true).z0;
        r.widthM = mid;
        r.z0 = z;
        if (std::fabs(z - targetZ0) < 0.001) {
            r.reached = true;
            break;
        }
        // A higher impedance than the target means the strip is too narrow, so the lower bound
        // moves up. This relies on the impedance falling as the width grows.
        if (z > targetZ0)
            lo = mid;
        else
            hi = mid;
    }
    // When the target is never reached, the width and impedance are those of the last midpoint
    // tried.
    return r;
}

void calcWToZ0(MicrostripForm& form) {
    const Substrate s = readSubstrate(form);
    const double w = readField(form.width, 1.0);
    const double len = readField(form.length, 10.0);
    const double lenM = toMetres(form, len);
    const MsLine r = analyzeLine(s, toMetres(form, w), lenM);
    // Example: 10 mm on a 23.3 mm guided wavelength gives about 154 degrees.
    const double el = lenM / r.lambdaG * 360.0;
    form.z0 = toFixed(r.z0, 2);
    form.elecLen = toFixed(el, 2);
    setResults(form, r.z0, w, len, el, r, lenM, r.eeff);
}

void calcLToEL(MicrostripForm& form) {
    // Length to electrical length is the same analysis as width to impedance, which writes both
    // fields.
    calcWToZ0(form);
}

void calcELToL(MicrostripForm& form) {
    const Substrate s = readSubstrate(form);
    const double w = readField(form.width, 1.0);
    const double wM = toMetres(form, w);
    const double el = readField(form.elecLen, 90.0);
    // The guided wavelength does not depend on the length, so a 1 m analysis finds it before the
    // length is known. Example: 90 degrees on 23.3 mm gives about 5.8 mm.
    const MsLine r1 = analyzeLine(s, wM, 1.0);
    const double lenM = el / 360.0 * r1.lambdaG;
    // A second analysis at the found length is needed for the loss. The delay keeps r1's
    // permittivity.
    const MsLine r2 = analyzeLine(s, wM, lenM);
    form.length = toFixed(fromMetres(form, lenM), 3);
    form.z0 = toFixed(r2.z0, 2);
    setResults(form, r2.z0, w, fromMetres(form, lenM), el, r2, lenM, r1.eeff);
}

std::optional<std::string> calcZ0ToW(MicrostripForm& form) {
    const Substrate s = readSubstrate(form);
    const double target = readField(form.z0, 50.0);
    const WidthSearch ws = solveWidthForZ0(target, s);
    const double len = readField(form.length, 10.0);
    const double lenM = toMetres(form, len);
    const MsLine r = analyzeLine(s, ws.widthM, lenM);
    const double el = lenM / r.lambdaG * 360.0;
    form.width = toFixed(fromMetres(form, ws.widthM), 4);
    form.elecLen = toFixed(el, 2);
    // The results show the requested impedance. The lines below replace it only when the search
    // failed.
    setResults(form, target, fromMetres(form, ws.widthM), len, el, r, lenM, r.eeff);
    if (ws.reached) return std::nullopt;
    // No width gives the target: show what the nearest width really gives rather than the target.
    form.resZ0 = r.z0;
    form.z0 = toFixed(r.z0, 2);
    return "Z0 " + toFixed(target, 2) +
           " \u03A9 is out of reach on this substrate; the nearest width gives " + toFixed(r.z0, 2) +
           " \u03A9.";
}

void toggleUnit(MicrostripForm& form) {
    // Example: 0.5 mm becomes 19.6850 mils, and 19.685 mils becomes 0.5 mm.
    const double x = form.mils ? 0.0254 : 39.37007874015748;
    // A text that does not parse is left as typed. The conversion runs before the flag flips,
    // while the factor still matches the old unit.
    for (std::string* field : {&form.h, &form.t, &form.rough, &form.width, &form.length})
        if (const auto v = parseDouble(trim(*field))) *field = toFixed(*v * x, 4);
    // Only the length results scale. Impedance, angle, permittivity, loss and delay are unitless
    // or not lengths.
    for (std::optional<double>* r : {&form.resWidth, &form.resLength, &form.resLambdaG})
        if (*r) **r *= x;
    form.mils = !form.mils;
}

std::string microstripResultText(const MicrostripForm& f) {
    // Until the first conversion the text is an em dash. A result that is missing afterwards shows
    // as 0.
    if (!f.resEeff) return "\u2014";
    const std::string unit = f.mils ? "mils" : "mm";
    auto v = [](const std::optional<double>& x, int digits) { return toFixed(x.value_or(0.0), digits); };
    return "Z0 \u2248 " + v(f.resZ0, 2) + " \u03A9\nWidth \u2248 " + v(f.resWidth, 4) + " " + unit +
           "\nElecLen \u2248 " + v(f.resElecLen, 2) + " deg\nLength \u2248 " + v(f.resLength, 3) + " " +
           unit + "\n\n\u03B5eff \u2248 " + v(f.resEeff, 4) + "\n\u03BBg \u2248 " + v(f.resLambdaG, 3) + " " +
           unit + "\nTotal Loss \u2248 " + v(f.resLossDb, 4) + " dB\nDelay \u2248 " + v(f.resDelayPs, 2) +
           " ps";
}

LineSend buildLineSend(MicrostripForm& form) {
    const double freq = readField(form.freq, 5.0);
    const double toMm = unitM(form) * 1e3;
    const double widthMm = readField(form.width, 0.0) * toMm;
    const double lengthMm = readField(form.length, 0.0) * toMm;
    const double z0 = readField(form.z0, 50.0);
    // z0 and el are read before calcWToZ0 below rewrites both texts. An ideal line is therefore
    // sent with the values as typed, not the refreshed ones.
    const double el = readField(form.elecLen, 90.0);

    SubstrateData sub{
        {"freq", freq},
        {"er", readField(form.er, 9.6)},
        {"mur", readField(form.mur, 1.0)},
        {"h", readField(form.h, 0.0) * toMm},
        {"t", readField(form.t, 0.0) * toMm},
        {"cond", readField(form.cond, 5.8e7)},
        {"tand", readField(form.tand, 0.0023)},
        {"rough", readField(form.rough, 0.0) * toMm},
        {"dlm", readField(form.dlm, 1.0)},
        {"freqForEpsrTanD", readField(form.freqForEpsrTanD, 1e9)},
        {"lowFreqForTanD", readField(form.lowFreqForTanD, 1e3)},
        {"highFreqForTanD", readField(form.highFreqForTanD, 1e12)},
    };

    calcWToZ0(form);

    // A physical line carries width and length in metres. An ideal line carries Z0 and electrical
    // length.
    CircuitBlock b = form.sendPhysical ? makeBlock(BlockType::seriesLine, widthMm * 0.001, lengthMm * 0.001)
                                       : makeBlock(BlockType::seriesLine, z0, el);
    b.designFreq = freq;
    b.isReal = form.sendPhysical;
    return {std::move(b), std::move(sub)};
}

}  // namespace korvex::calc

/*
 * Closed-form microstrip models. analyze turns a strip's width, substrate height and thickness,
 * permittivity, loss tangent, metal resistivity and roughness into impedance, effective
 * permittivity, total attenuation and guided wavelength at one frequency. It widens the strip for
 * its thickness, takes static values from the widened ratios, applies frequency dispersion, then
 * adds dielectric and conductor loss. applyAdsWidebandDielectricModel carries a permittivity and
 * loss tangent given at a reference frequency to another frequency, keeping the reference terms
 * per thread. calcHammerstadMTEE gives a tee junction's reference-plane shifts, turns ratios and
 * susceptance from its lines' impedances and permittivities.
 */
#include "rf/microstrip_physics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvex {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kC0 = 299792458.0;
constexpr double kMu0 = 1.2566370614359173e-6;
constexpr double kEta0 = 376.99111843077515;
// 20 / ln(10): dB per neper.
constexpr double kDbPerNeper = 8.685889638065035;

// Air impedance for width ratio x; analyze divides it by the square root of calcEeffStatic for the
// same ratio to get the substrate value.
double z01(double x) {
    const double f = 6.0 + 0.28318530717958623 * std::exp(-std::pow(30.666 / x, 0.7528));
    return 59.9585 * std::log(f / x + std::sqrt(1.0 + 4.0 / (x * x)));
}

// (R(w), I(w)) of the wideband Debye model between the angular corners w1 and w2.
std::pair<double, double> calcLnRatio(double w, double w1, double w2) {
    const double num = w2 * w2 + w * w;
    const double den = w1 * w1 + w * w;
    // With w2 > w1 > 0 both sums are positive; a non-positive or NaN sum gives (0, 0), which the
    // caller treats as having no phase term at the reference.
    if (!(num > 0.0) || !(den > 0.0)) return {0.0, 0.0};
    return {0.5 * std::log(num / den), std::atan2(w, w1) - std::atan2(w, w2)};
}

}  // namespace

// u is width over height. The result runs from (er+1)/2 for very narrow strips, where the power
// term goes to 0, toward er for wide ones, where it goes to 1.
double MicrostripPhysics::calcEeffStatic(double u, double er) {
    const double u4 = u * u * u * u;
    const double u52 = u / 52.0;
    const double u181 = u / 18.1;
    const double a =
        1.0 + std::log((u4 + u52 * u52) / (u4 + 0.432)) / 49.0 + std::log(1.0 + u181 * u181 * u181) / 18.7;
    const double b = 0.564 * std::pow((er - 0.9) / (er + 3.0), 0.053);
    return (er + 1.0) / 2.0 + (er - 1.0) / 2.0 * std::pow(1.0 + 10.0 / u, -a * b);
}

double MicrostripPhysics::thicknessWidening(double u, double th) {
    // th is thickness over height; zero thickness adds no width, and the added width comes back as
    // a ratio to h.
    if (th == 0.0) return 0.0;
    const double coth = 1.0 / std::tanh(std::sqrt(6.517 * u));
    return th / kPi * std::log(1.0 + 4.0 * std::numbers::e / (th * coth * coth));
}

MicrostripPhysics::ThickStrip MicrostripPhysics::thicknessCorrectedRatios(double u, double th, double er,
                                                                          double du1) {
    // Returns u + du1 for air and u + dur for the substrate. dur is du1 scaled by a factor that
    // falls from 1 at er = 1 toward 1/2 as er rises.
    if (th == 0.0) return {u, u};
    const double dur = 0.5 * (1.0 + 1.0 / std::cosh(std::sqrt(er - 1.0))) * du1;
    return {u + du1, u + dur};
}

MicrostripPhysics::ThickStrip MicrostripPhysics::thicknessCorrectedRatios(double u, double th, double er) {
    return thicknessCorrectedRatios(u, th, er, thicknessWidening(u, th));
}

MsResult MicrostripPhysics::analyze(double er, double f, double h, double rho, double t, double tand,
                                    double w, double rough) {
    const double u = w / h;
    // A zero or negative thickness is passed as 0, which leaves both ratios at u.
    const auto [u1, ur] = MicrostripPhysics::thicknessCorrectedRatios(u, t > 0.0 ? t / h : 0.0, er);

    const double ee = calcEeffStatic(ur, er);
    const double zr = z01(ur);
    // The ratio of air impedances at the two widened ratios corrects the static permittivity for
    // thickness.
    const double eeff0 = ee * std::pow(z01(u1) / zr, 2);
    const double z0s = zr / std::sqrt(ee);

    // f is in hertz and h in metres: f = 1e10 and h = 0.5e-3 give fn = 5, that is 10 GHz times 0.5
    // mm.
    const double fn = f * h * 1e-6;  // GHz * mm

    const double p1 =
        0.27488 + (0.6315 + 0.525 / std::pow(1.0 + 0.0157 * fn, 20)) * u - 0.065683 * std::exp(-8.7513 * u);
    const double p2 = 0.33622 * (1.0 - std::exp(-0.03442 * er));
    const double p3 = 0.0363 * std::exp(-4.6 * u) * (1.0 - std::exp(-std::pow(fn / 3.87, 4.97)));
    const double p4 = 1.0 + 2.751 * (1.0 - std::exp(-std::pow(er / 15.916, 8)));
    const double p = p1 * p2 * std::pow((0.1844 + p3 * p4) * fn, 1.5763);
    // p grows with fn, so eeff runs from eeff0 at low frequency toward er at high frequency.
    const double eeff = (er * p + eeff0) / (1.0 + p);

    const double r1 = 0.03891 * std::pow(er, 1.4);
    const double r2 = 0.267 * std::pow(u, 7);
    const double r3 = 4.766 * std::exp(-3.228 * std::pow(ur, 0.641));
    const double r4 = 0.016 + std::pow(0.0514 * er, 4.524);
    const double r5 = std::pow(fn / 28.843, 12);
    const double r6 = 22.2 * std::pow(ur, 1.92);
    const double r7 = 1.206 - 0.3144 * std::exp(-r1) * (1.0 - std::exp(-r2));
    const double r8 =
        1.0 + 1.275 * (1.0 - std::exp(-0.004625 * r3 * std::pow(er, 1.674) * std::pow(fn / 18.365, 2.745)));
    const double erm1_6 = std::pow(er - 1.0, 6);
    const double r9 = 5.086 * r4 * r5 / (0.3838 + 0.386 * r4) * std::exp(-r6) / (1.0 + 1.2992 * r5) * erm1_6 /
                      (1.0 + 10.0 * erm1_6);
    const double r10 = 0.00044 * std::pow(er, 2.136) + 0.0184;
    const double fr11 = std::pow(fn / 19.47, 6);
    const double r11 = fr11 / (1.0 + 0.0962 * fr11);
    const double r12 = 1.0 / (1.0 + 0.00245 * u * u);
    const double r13 = 0.9408 * std::pow(eeff, r8) - 0.9603;
    const double r14 = (0.9408 - r9) * std::pow(eeff0, r8) - 0.9603;
    const double r15 = 0.707 * r10 * std::pow(fn / 12.3, 1.097);
    const double r16 = 1.0 + 0.0503 * er * er * r11 * (1.0 - std::exp(-std::pow(u / 15.0, 6)));
    const double r17 = r7 * (1.0 - 1.1241 * r12 / r16 * std::exp(-0.026 * std::pow(fn, 1.15656) - r15));
    const double z0 = z0s * std::pow(r13 / r14, r17);

    double alphaD = 0.0;
    // Dielectric loss in nepers per metre; it stays zero when er or eeff is 1 or below, where the
    // filling factor (eeff-1)/(er-1) would divide by zero or turn negative.
    if (er > 1.0 && eeff > 1.0) {
        alphaD = kPi * f / kC0 * er / std::sqrt(eeff) * (eeff - 1.0) / (er - 1.0) * tand;
    }

    // Conductor loss after the published closed form, which gives dB per metre; the wide-strip
    // branch carries its factor 6.1e-5 * Z0^2 * eeff. Converted to nepers per metre at the end.
    double alphaC = 0.0;
    if (rho > 0.0 && w > 0.0) {
        const double omega = 2.0 * kPi * f;
        const double rs = std::sqrt(omega * kMu0 * rho / 2.0);
        const double q = rs / (h * z0);
        const double logTerm = t > 0.0 ? std::log(2.0 * h / t) : 0.0;
        double dbPerMetre = 0.0;
        // The branch is chosen by the uncorrected ratio u, while both branches compute with ur.
        if (u <= 1.0) {
            const double k = t > 0.0 ? 1.0 + (1.0 + logTerm / ur) / kPi : 1.0;
            dbPerMetre = k * 1.38 * q * (32.0 - ur * ur) / (32.0 + ur * ur);
        } else {
            const double k = t > 0.0 ? 1.0 + (1.0 + logTerm / kPi) / ur : 1.0;
            dbPerMetre = k * 6.1e-5 * z0 * z0 * eeff * q * (ur + 0.667 * ur / (1.444 + ur));
        }
        // 1 dB per metre becomes about 0.115 nepers per metre.
        alphaC = dbPerMetre / kDbPerNeper;
        if (rough > 0.0) {
            const double skin = std::sqrt(2.0 * rho / (omega * kMu0));
            // Roughness scales conductor loss by a factor between 1 and 3: (2/π)·atan runs from 0
            // to 1 as roughness grows against the skin depth.
            alphaC *= 1.0 + (2.0 / kPi) * std::atan(1.4 * std::pow(rough / skin, 2));
        }
    }

    // Attenuation is the sum of both losses in nepers per metre; the last value is the guided
    // wavelength in metres.
    return {z0, eeff, alphaD + alphaC, kC0 / (f * std::sqrt(eeff))};
}

std::pair<double, double> applyAdsWidebandDielectricModel(double dlm, double er, double f, double fref,
                                                          double f2, double f1, double tand) {
    const std::pair<double, double> unchanged{er, tand};
    // A non-finite or non-positive frequency or permittivity, a negative or non-finite loss
    // tangent, or a non-finite or non-positive dlm returns the inputs untouched.
    if (!std::isfinite(f) || !(f > 0.0) || !std::isfinite(er) || !(er > 0.0) || !std::isfinite(tand) ||
        tand < 0.0 || !std::isfinite(dlm)) {
        return unchanged;
    }
    if (dlm <= 0.0) return unchanged;

    // Corners spanning ten decades or more, or f1 at or below 10 kHz with f2 at or above 100 GHz,
    // are replaced by corners around fref: fref/10 (at least 1 kHz) to 5·fref (at most 1 THz). For
    // example, fref = 1 GHz gives 100 MHz to 5 GHz.
    const bool wideDefaults = (f1 <= 1e4 && f2 >= 1e11) || (f1 > 0.0 && f2 > 0.0 && f2 / f1 >= 1e10);
    if (wideDefaults && std::isfinite(fref) && fref > 0.0) {
        f1 = std::max(fref / 10.0, 1000.0);
        f2 = std::min(5.0 * fref, 1e12);
        // When the clamps cross, for example fref = 150 Hz giving f1 = 1000 and f2 = 750, f2 is
        // retried at 10·fref = 1500. A pair that still crosses is rejected below.
        if (f1 >= f2) f2 = std::min(10.0 * fref, 1e12);
    }
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(fref) || f1 <= 0.0 || f2 <= 0.0 ||
        fref <= 0.0 || f2 <= f1) {
        return unchanged;
    }
    const double w1 = 2.0 * kPi * f1;
    const double w2 = 2.0 * kPi * f2;
    const double l = std::log(w2 / w1);
    if (!std::isfinite(l) || std::fabs(l) < 1e-15) return unchanged;

    const double tandScaled = tand * dlm;
    // The reference terms depend on the corners and the reference frequency only; sweeps call
    // this once per point with the same settings, so the last ones are kept.
    struct RefTerms {
        double fref = 0.0, f1 = 0.0, f2 = 0.0, r = 0.0, i = 0.0;
    };
    // Each thread keeps its own last terms, keyed on the corners after any replacement. The
    // zero-filled start never matches, because fref is positive by now.
    thread_local RefTerms last;
    if (last.fref != fref || last.f1 != f1 || last.f2 != f2) {
        const auto [r, i] = calcLnRatio(2.0 * kPi * fref, w1, w2);
        last = {fref, f1, f2, r, i};
    }
    const double rRef = last.r;
    const double iRef = last.i;
    // A zero phase term at the reference would make k infinite, so er is returned as given with
    // the scaled loss tangent.
    if (!std::isfinite(iRef) || std::fabs(iRef) < 1e-15) return {er, tandScaled};

    // k makes the model reproduce the given values at the reference: at f = fref the real part is
    // er and the loss tangent is tandScaled.
    const double k = tandScaled * er / iRef;
    const auto [rF, iF] = calcLnRatio(2.0 * kPi * f, w1, w2);
    double epsReal = er - k * rRef + k * rF;
    if (!std::isfinite(epsReal)) epsReal = er;
    double epsImag = k * iF;
    if (!std::isfinite(epsImag)) epsImag = tandScaled * epsReal;
    // The real part is floored at 1e-9 so that the loss tangent stays a finite ratio.
    if (epsReal < 1e-9) epsReal = 1e-9;
    const double tandF = std::fabs(epsImag / epsReal);
    if (!std::isfinite(tandF)) return {epsReal, tandScaled};
    return {epsReal, tandF};
}

MteeResult MicrostripPhysics::calcHammerstadMTEE(double er, double eeffS, double eeffM, double f, double h,
                                                 double wS, double wM, double zS, double zM) {
    // At 1 Hz or below, the wavelength is taken as 1e9 m, so the susceptance goes to about zero
    // instead of dividing by a zero frequency.
    const double lambdaM = f > 1.0 ? kC0 / (std::sqrt(eeffM) * f) : 1e9;
    // r keeps zM's sign, while rAbs and its logarithm use the magnitude. A zS of 1e-9 or less
    // takes the ratio as 1, and a zero ratio takes its logarithm as 0.
    const double rAbs = zS > 1e-9 ? std::fabs(zM) / zS : 1.0;
    const double lnR = rAbs <= 1e-12 ? 0.0 : std::log(rAbs);
    const double r = zM / zS;

    const double dm = kEta0 * h / (std::sqrt(eeffM) * zM);
    const double ds = kEta0 * h / (std::sqrt(eeffS) * zS);
    const double fp = 4e5 * zM / h;
    const double phi = std::pow(f / fp, 2);

    const double d2 =
        std::fabs(dm) * (0.5 - rAbs * (0.05 + 0.7 * std::exp(-1.6 * rAbs) + 0.25 * rAbs * phi - 0.17 * lnR));
    const double d1 = 0.055 * ds * r * (1.0 - 2.0 * r * phi);
    // Only a positive d1 adds to the susceptance; the main-line shifts use d1 with its sign.
    const double d1Pos = d1 > 0.0 ? d1 : 0.0;

    MteeResult res;
    res.mainShift1 = wS / 2.0 - d1;
    // Both main-line ports get the same shift and the same turns ratio.
    res.mainShift2 = res.mainShift1;
    res.stubExtension = std::max(wS, wM) / 2.0 - d2;
    double n2 = 1.0 - kPi * phi * (r * r / 12.0 + std::pow(0.5 - d2 / dm, 2));
    // n2 is floored at 1e-30 so that it stays positive where the susceptance divides by it.
    if (n2 < 1e-30) n2 = 1e-30;
    res.turnsRatioSq1 = n2;
    res.turnsRatioSq2 = n2;
    res.susceptance =
        5.5 * (er + 2.0) / er * (std::fabs(dm) / lambdaM) / zS / n2 * d1Pos / ds *
        (1.0 + 0.9 * lnR + 4.5 * rAbs * phi - 4.4 * std::exp(-1.3 * rAbs) - 20.0 * std::pow(zS / kEta0, 2));
    return res;
}

}  // namespace korvex

#pragma once

#include <optional>
#include <string>

#include "rf/complex.h"

// Reflection coefficient and impedance against a real reference, both ways. Where the complex
// divisor vanishes the answer is a limit (an open, or an unbounded reflection), never the zero
// that Complex division gives.
namespace korvex::calc {

struct ImpedanceFromS11 {
    Complex gamma;
    // None for Γ = 1 exactly: an open, Z → ∞.
    std::optional<Complex> z;
};

struct S11FromImpedance {
    // None for Z = −Z0: |Γ| → ∞.
    std::optional<Complex> gamma;
    double s11Db = 0.0;  // −100 below |Γ| = 1e-9; +∞ while gamma is none
    double phaseDeg = 0.0;
};

// S11 in dB and degrees to Z. An unbounded |Γ| (+∞ dB) gives Z = −Z0, its limit at any phase.
ImpedanceFromS11 s11ToZ(double s11Db, double phaseDeg, double z0);

// Z to S11. An infinite R or X is an open (Γ = 1).
S11FromImpedance zToS11(const Complex& z, double z0);

// (1 + |Γ|) / max(1 − |Γ|, 1e-12).
double vswrOf(double gammaMag);

// "Γ = -0.2000 + j-0.4000\n|Γ| = 0.4472\nVSWR = 2.62".
std::string reflectionInfoText(const Complex& gamma);

inline constexpr const char* kOpenText = "open (Z \u2192 \u221E)";
inline constexpr const char* kUnboundedText = "|\u0393| \u2192 \u221E";

}  // namespace korvex::calc

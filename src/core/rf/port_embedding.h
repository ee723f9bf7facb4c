#pragma once

#include "rf/complex.h"

namespace korvex {

// Blocks in front of a device's ports are connected to the device's S-parameters directly. The
// impedance matrix Z = z0 (I + S)(I - S)^-1 does not exist for a series element, a port left
// open or shorted, or a half-wave line (I - S is singular there) and loses all precision near
// them, while a chain of passive parts can be connected to any S.

// Chain (ABCD) matrices of the elements a port's chain is made of, side 1 outward.
constexpr CMatrix seriesChain(const Complex& z) {
    return {Complex(1.0), z, Complex(), Complex(1.0)};
}
constexpr CMatrix shuntChain(const Complex& y) {
    return {Complex(1.0), Complex(), y, Complex(1.0)};
}
// A lossless line of impedance z0 and electrical length theta radians.
CMatrix losslessLineChain(double z0, double theta);

// S-parameters between z0 ports of a reciprocal two-port given by its chain matrix: side 1 is
// the outer port, side 2 faces the device. s12 equals s21.
struct ChainS {
    Complex s11, s21, s22;
};
ChainS chainToS(const CMatrix& chain, double z0 = 50.0);

// Connects the reciprocal two-port `chain` (side 1 outward, side 2 at the device) in front of
// port k (0-based) of the n-port whose S at z0 is read and written row by row in s (n*n values),
// in place. The connection treats S and its transpose alike, so a two-port in its stored order
// (S11, S21, S12, S22) is served as well, and an active device keeps its forward and reverse
// paths apart. A chain in resonance with a lossless port (1 - s22 S[k][k] = 0) takes the
// zero-divisor rule of Complex.
void embedChainAtPort(Complex* s, int n, int k, const CMatrix& chain, double z0 = 50.0);

}  // namespace korvex

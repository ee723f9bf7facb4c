/*
 * Computes the Smith chart traces at the tune frequency, with impedances converted to reflection
 * against 50 ohms. _calculateNextZ moves an impedance through a fraction x of one block.
 * _calculateAllTracePaths walks the input chain backwards from the device's input reflection, and
 * the output branch forwards from its output reflection. Each walk records ten intermediate points
 * per block for the curve and one end point per block. kOpen, 1e12 ohms, is returned wherever a
 * result would be infinite.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "rf/rf_conversions.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

constexpr double kOpen = 1e12;

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
bool isZero(const Complex& z) {
    return z.re == 0.0 && z.im == 0.0;
}
// A zero inverts to kOpen instead of dividing by zero, whether z is an impedance or an admittance.
Complex invOrOpen(const Complex& z) {
    return isZero(z) ? Complex(kOpen) : z.inverse();
}

// The device's reflection at port p (1-based) of one point; 0 when the point does not hold it.
Complex reflectionAt(const SParamList& values, int p) {
    const int n = portCountOf(values.size());
    if (p < 1 || p > n) return {};
    // The diagonal entry: for a two-port (4 values), port 2 gives 2 * 1 + 1 = 3, the S22 value.
    const auto idx =
        static_cast<std::size_t>(n) * static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(p - 1);
    return idx < values.size() ? values[idx] : Complex();
}

}  // namespace

Complex SimCircuit::_zToGamma(const Complex& z) {
    return gammaFromZ(z, Complex(50.0), {.value = Complex(1.0)});
}

Complex SimCircuit::_gammaToZ(const Complex& gamma) {
    return zFromGamma(gamma, 50.0, {.value = Complex(kOpen)});
}

Complex SimCircuit::_calculateNextZ(const CircuitBlock& block, const Complex& z, double omega, double f,
                                    double x) const {
    const std::string_view kind = name(block.type);
    // gammaL * x scales the line by the fraction. A series line uses the transform Z0 (Z + Z0
    // tanh) / (Z0 + Z tanh), and an open stub adds tanh / Z0 as shunt admittance.
    if (block.type == BlockType::seriesLine || block.type == BlockType::shuntStubOpen) {
        const TLineParams lp = _calcTLineParams(block, f);
        const Complex th = _cTanh(lp.gammaL * x);
        const Complex z0(lp.z0);
        if (block.type == BlockType::seriesLine) {
            const Complex den = z0 + z * th;
            if (den.abs() == 0.0) return Complex(kOpen);
            return z0 * (z + z0 * th) / den;
        }
        const Complex y = invOrOpen(z) + th / z0;
        return invOrOpen(y);
    }

    // A measured element, when its data set holds a value at f.
    if (block.s2pFile && !block.s2pFile->s2pData.empty() && block.type != BlockType::s2p &&
        !block.isComposite()) {
        const TouchstonePoint p = _getInterpolatedPoint(block.s2pFile->s2pData, f);
        if (!p.sParams.empty()) {
            // S21 is used when there are two or more values, else S11. The series case solves S21
            // = 100 / (100 + Zs), so S21 = 0.5 gives Zs = 100 ohms.
            const Complex s = p.sParams.size() >= 2 ? p.sParams[1] : p.sParams[0];
            const Complex one(1.0);
            if (startsWith(kind, "series")) {
                const Complex zs = isZero(s) ? Complex(kOpen) : (one - s) * 100.0 / s;
                return z + zs * x;
            }
            Complex ysh;
            if (p.sParams.size() == 1) {
                const Complex g = p.sParams[0];
                // A one-port set converts S11 to impedance against 50 ohms, Z = 50 (1 + g) / (1 -
                // g), and adds its inverse as shunt admittance.
                ysh = invOrOpen((one + g) * 50.0 / (one - g));
            } else {
                const Complex zt = isZero(s) ? Complex(kOpen) : (one - s) * 100.0 / s;
                ysh = invOrOpen(zt);
            }
            return invOrOpen(invOrOpen(z) + ysh * x);
        }
    }

    // Ideal elements; a composite is drawn as one element of its first letter.
    const double v = block.isComposite() && block.isReal2 ? block.value2 : block.value;
    const double w = omega * v;
    char letter = 0;
    if (kind.find('L') != std::string_view::npos) {
        letter = 'L';
    } else if (kind.find('C') != std::string_view::npos) {
        letter = 'C';
    } else if (kind.find('R') != std::string_view::npos) {
        letter = 'R';
    }
    // Series L adds j w x, series C subtracts j x / w and series R adds v x. As an example, 1 pF
    // at 1 GHz gives w about 6.28e-3 and a step of about 159 ohms per x = 1.
    if (startsWith(kind, "series")) {
        switch (letter) {
            case 'L':
                return z + Complex(0.0, w * x);
            case 'C':
                return v != 0.0 ? z - Complex(0.0, x / w) : z;
            case 'R':
                return z + Complex(v * x);
            default:
                return z;
        }
    }
    Complex adm;
    // The shunt admittance is -j / (wL) for L, j wC for C and 1 / R for R; a zero L or R adds
    // nothing.
    switch (letter) {
        case 'L':
            adm = v != 0.0 ? Complex(0.0, -1.0 / w) : Complex();
            break;
        case 'C':
            adm = Complex(0.0, w);
            break;
        case 'R':
            adm = v != 0.0 ? Complex(1.0 / v) : Complex();
            break;
        default:
            break;
    }
    return invOrOpen(invOrOpen(z) + adm * x);
}

SmithTracePaths SimCircuit::_calculateAllTracePaths() const {
    SmithTracePaths result;
    const std::optional<CircuitBlock> device = _findMainDut();
    const double fT = tuneFreq;
    SParamList deviceValues;
    const bool hasData = device && device->s2pFile;
    if (hasData) deviceValues = _getInterpolatedPoint(device->s2pFile->s2pData, fT).sParams;
    // The same input port as the sweep: one left over from a device with more ports is brought
    // into range.
    int pIn = inputPortIndex;
    if (!deviceValues.empty()) pIn = std::clamp(pIn, 1, std::max(1, portCountOf(deviceValues.size())));
    // Only one output branch is traced: port 1 when the input is port 2, otherwise port 2.
    const int pOut = pIn == 2 ? 1 : 2;
    static const std::vector<CircuitBlock> kEmpty;
    const auto branchIt = outputBranches.find(pOut);
    const std::vector<CircuitBlock>& outBranch = branchIt != outputBranches.end() ? branchIt->second : kEmpty;
    if (!device && inputBlocks.empty() && outBranch.empty()) return result;

    double omegaT = 2.0 * std::numbers::pi * fT * 1e9;
    // A zero tune frequency gets a tiny omega so ideal L and C terms never divide by zero.
    if (omegaT == 0.0) omegaT = 1e-9;

    auto walk = [&](Complex z, const std::vector<const CircuitBlock*>& blocks, std::vector<Complex>& path,
                    std::vector<Complex>& points) {
        path.push_back(_zToGamma(z));
        points.push_back(_zToGamma(z));
        for (const CircuitBlock* b : blocks) {
            if (b->isBypassed) continue;
            // Fractions 0.1 to 1.0 draw the curve, and the walk then continues from the full
            // element's result.
            for (int i = 1; i <= 10; ++i)
                path.push_back(_zToGamma(_calculateNextZ(*b, z, omegaT, fT, i / 10.0)));
            z = _calculateNextZ(*b, z, omegaT, fT, 1.0);
            points.push_back(_zToGamma(z));
        }
    };
    auto reversed = [](const std::vector<CircuitBlock>& chain, std::vector<const CircuitBlock*>& into) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) into.push_back(&*it);
    };
    auto forward = [](const std::vector<CircuitBlock>& chain, std::vector<const CircuitBlock*>& into) {
        for (const CircuitBlock& b : chain) into.push_back(&b);
    };

    // Input side.
    Complex zIn(50.0);
    // With data, the input trace starts at the device's reflection at pIn; an empty interpolation
    // gives reflection 0, which is 50 ohms.
    if (hasData) zIn = _gammaToZ(deviceValues.empty() ? Complex() : reflectionAt(deviceValues, pIn));
    std::vector<const CircuitBlock*> inWalk;
    // Without a device, both walks start at 50 ohms, with the output branch and input chain
    // chained in opposite orders.
    if (device) {
        reversed(inputBlocks, inWalk);
    } else {
        reversed(outBranch, inWalk);
        reversed(inputBlocks, inWalk);
    }
    // Output side.
    Complex zOut(50.0);
    // A device with fewer than four values holds no second-port reflection, so the output trace
    // starts at 50 ohms.
    if (hasData && deviceValues.size() >= 4) zOut = _gammaToZ(reflectionAt(deviceValues, pOut));
    std::vector<const CircuitBlock*> outWalk;
    if (device) {
        forward(outBranch, outWalk);
    } else {
        forward(inputBlocks, outWalk);
        forward(outBranch, outWalk);
    }

    // Index 0 holds the input side and index 1 the output side, and each points list holds the
    // start plus one entry per unbypassed block.
    result.paths.resize(2);
    result.points.resize(2);
    walk(zIn, inWalk, result.paths[0], result.points[0]);
    walk(zOut, outWalk, result.paths[1], result.points[1]);
    return result;
}

}  // namespace korvex

/*
 * Computes the simulated S-parameters of the Simulator's circuit across the sweep. It starts from
 * the device's data, or from a near-lossless through when there is no device. The input chain and
 * each output branch are then folded in at their ports as chain matrices. At every frequency each
 * block becomes a chain matrix: ideal elements from their values, measured parts from their data
 * read as impedances, pairs by combining two elements, and lines from their propagation constant.
 * _runSimulation is the entry point: it picks the device, sweeps, stores the points and Smith
 * traces, and reports them through onSimulated.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

#include "rf/microstrip_physics.h"
#include "rf/port_embedding.h"
#include "rf/rf_conversions.h"
#include "sim/sim_circuit.h"

namespace korvex {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kC = 299792458.0;
// A very large magnitude used where an impedance or admittance would be unbounded: a capacitor at
// zero frequency or zero value, an open series element, or the admittance of a zero impedance.
constexpr double kOpen = 1e12;
// Magnitude of both transmission terms when there is no device, so the port chains meet through an
// almost lossless connection.
constexpr double kThrough = 0.9999999;

bool contains(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}
// Exact comparison: only a value that is precisely zero counts, which is what the divisions
// guarded by it need.
bool isZero(const Complex& z) {
    return z.re == 0.0 && z.im == 0.0;
}

// A data set without points stands for a part whose data is not loaded (a placeholder read
// from a circuit file): the block then behaves as its nominal value.
bool hasPoints(const RFFilePtr& f) {
    return f && !f->s2pData.empty();
}

// Case-insensitive, so a measured one-port is taken as a shunt part when its data set's name holds
// "shunt" in any capitals.
bool nameContainsShunt(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("shunt") != std::string::npos;
}

// Transmission value of a real part's point: S21 of a two-port, else the only value.
Complex transmission(const SParamList& v) {
    // Needs at least one value; callers check for an empty list first. With four values in the
    // standard two-port order S11, S21, S12, S22, index 1 is S21.
    return v.size() >= 2 ? v[1] : v[0];
}

// Impedance of one ideal element from its letter: R is real, L is jωL, C is -j/(ωC). Example: 1 pF
// at 1 GHz (ω ≈ 6.283e9) gives about -159.2j ohm. An unknown letter gives zero impedance.
Complex elementZ(char letter, double v, double omega) {
    switch (letter) {
        case 'R':
            return {v, 0.0};
        case 'L':
            return {0.0, omega * v};
        case 'C':
            // At DC or for a zero capacitance the reactance is taken as -kOpen instead of dividing
            // by zero.
            if (omega == 0.0 || v == 0.0) return {0.0, -kOpen};
            return {0.0, -1.0 / (omega * v)};
        default:
            return {};
    }
}

// Turns a shunt element's impedance into its admittance. A zero impedance, a short to ground,
// becomes an admittance of kOpen.
Complex admittanceOrShort(const Complex& z) {
    return isZero(z) ? Complex(kOpen) : z.inverse();
}

// A measured element's chain: its S21 (or a shunt one-port's reflection) read as the part's
// impedance between 50-ohm ports.
CMatrix measuredChain(const SParamList& values, bool isSeries) {
    // No values gives the default matrix, the same one that inert blocks return.
    if (values.empty()) return {};
    const Complex one(1.0, 0.0);
    const Complex s = transmission(values);
    // Series part: Z = 100·(1−S21)/S21, the impedance that gives this S21 between two 50-ohm
    // ports. For example, S21 = 0.5 gives 100 ohm. An S21 of exactly zero is taken as an open.
    if (isSeries) return seriesChain(isZero(s) ? Complex(kOpen) : (one - s) * 100.0 / s);
    if (values.size() == 1) {
        Complex g = values[0];
        // A passive one-port cannot reflect more than it receives.
        if (g.abs() >= 1.0) g = Complex(0.99999, g.im);
        // One-port: Z = 50·(1+Γ)/(1−Γ). The clamp above keeps 1−Γ off zero: Γ = 1 becomes 0.99999
        // and gives about 1e7 ohm.
        return shuntChain(admittanceOrShort((one + g) * 50.0 / (one - g)));
    }
    return shuntChain(admittanceOrShort(isZero(s) ? Complex(kOpen) : (one - s) * 100.0 / s));
}

}  // namespace

// Pairs a block with interpolators over its first and second data sets, built once per sweep so
// each frequency only looks points up. It keeps a pointer to the block, so the list it was made
// from must outlive it.
struct SimCircuit::PreparedBlock {
    const CircuitBlock* block = nullptr;
    PointInterpolator first;
    PointInterpolator second;

    explicit PreparedBlock(const CircuitBlock& b)
        : block(&b),
          first(b.s2pFile ? &b.s2pFile->s2pData : nullptr),
          second(b.s2pFile2 ? &b.s2pFile2->s2pData : nullptr) {}
};

// ---------------------------------------------------------------------------------------------
// Complex functions

Complex SimCircuit::_cExp(const Complex& z) {
    // e^z = e^re·(cos im + j·sin im).
    const double m = std::exp(z.re);
    return {m * std::cos(z.im), m * std::sin(z.im)};
}
Complex SimCircuit::_cTanh(const Complex& z) {
    return complexTanh(z, {});
}

// ---------------------------------------------------------------------------------------------
// Conversions and look-ups

TouchstonePoint SimCircuit::_getInterpolatedPoint(const std::vector<TouchstonePoint>& points, double f) {
    return interpolatePoint(points, f);
}

// Keeps the sweep's point count between 2 and 1601; for example, 5000 becomes 1601 and 0 becomes
// 2.
int SimCircuit::_clampSimPoints(int count) {
    return std::clamp(count, 2, 1601);
}

// The device is the stored dutBlock when set. Otherwise it is the first S-parameter block with a
// data file in the input chain, then in the active output branch. Other branches are not searched.
std::optional<CircuitBlock> SimCircuit::_findMainDut() const {
    if (dutBlock) return dutBlock;
    auto isDevice = [](const CircuitBlock& b) { return b.type == BlockType::s2p && b.s2pFile; };
    for (const CircuitBlock& b : inputBlocks)
        if (isDevice(b)) return b;
    if (auto it = outputBranches.find(activeOutputPort); it != outputBranches.end()) {
        for (const CircuitBlock& b : it->second)
            if (isDevice(b)) return b;
    }
    return std::nullopt;
}

// True when a data set named Z2P_E sits on the device, in the input chain or in any output branch;
// _runSimulation reports it as reflectionOnlyFor2Port.
bool SimCircuit::_circuitHasZ2PE() const {
    auto isZ2pe = [](const CircuitBlock& b) { return b.s2pFile && b.s2pFile->name == "Z2P_E"; };
    if (const auto device = _findMainDut(); device && isZ2pe(*device)) return true;
    if (std::any_of(inputBlocks.begin(), inputBlocks.end(), isZ2pe)) return true;
    for (const auto& [port, branch] : outputBranches)
        if (std::any_of(branch.begin(), branch.end(), isZ2pe)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Element impedances

namespace {

// Element letters by kind, read once from the kinds' names: a single element by the capitals
// R, then L, then C in its name; the two elements of a pair by its last two letters.
struct KindLetters {
    // Each array is indexed by the kind's integer value; 0 means the kind has no such letter.
    char single[std::size(kAllBlockTypes)] = {};
    char first[std::size(kAllBlockTypes)] = {};
    char second[std::size(kAllBlockTypes)] = {};
    KindLetters() {
        for (BlockType t : kAllBlockTypes) {
            const std::string_view n = name(t);
            const auto i = static_cast<std::size_t>(t);
            // R is tested before L and C, so a name holding R yields R even if it also holds L or
            // C.
            single[i] = contains(n, 'R') ? 'R' : contains(n, 'L') ? 'L' : contains(n, 'C') ? 'C' : 0;
            const std::string_view pair = n.size() >= 2 ? n.substr(n.size() - 2) : n;
            // Only these three tails mark a pair; they give the first and second element's letters
            // in order.
            if (pair == "LC" || pair == "LR" || pair == "RC") {
                first[i] = pair[0];
                second[i] = pair[1];
            }
        }
    }
};
// Built once at static initialisation; the impedance functions below only index it.
const KindLetters kLetters;

}  // namespace

Complex SimCircuit::_getComponentZ(BlockType kind, double v, double omega) {
    return elementZ(kLetters.single[static_cast<std::size_t>(kind)], v, omega);
}

// A kind that is not a pair has 0 in these arrays, and so zero impedance.
Complex SimCircuit::_getZForCompositePart(BlockType kind, bool first, double v, double omega) {
    const auto i = static_cast<std::size_t>(kind);
    return elementZ(first ? kLetters.first[i] : kLetters.second[i], v, omega);
}

// An element marked real with loaded points takes its impedance from the interpolated transmission
// value, using the same series conversion as measuredChain. Otherwise, or when the point holds no
// values, it uses the ideal formula at its typed value.
Complex SimCircuit::realOrIdealZ(const CircuitBlock& b, bool first, const PointInterpolator& data,
                                 double omega, double f) const {
    const bool flag = first ? b.isReal : b.isReal2;
    const RFFilePtr& file = first ? b.s2pFile : b.s2pFile2;
    const double v = first ? b.value : b.value2;
    if (flag && hasPoints(file)) {
        const TouchstonePoint p = data.at(f);
        if (!p.sParams.empty()) {
            const Complex s = transmission(p.sParams);
            return isZero(s) ? Complex(kOpen) : (Complex(1.0) - s) * 100.0 / s;
        }
    }
    return b.isComposite() ? _getZForCompositePart(b.type, first, v, omega)
                           : _getComponentZ(b.type, v, omega);
}

// ---------------------------------------------------------------------------------------------
// Embedding

CMatrix SimCircuit::idealOrCompositeChain(const PreparedBlock& pb, double omega, double f) const {
    const CircuitBlock& b = *pb.block;
    // Ports and S-parameter blocks are inert inside a chain.
    if (b.type == BlockType::port || b.type == BlockType::s2p) return {};
    const Complex z1 = realOrIdealZ(b, true, pb.first, omega, f);
    // Only composite blocks have a second element; for other blocks z2 stays zero and is not used.
    const Complex z2 = b.isComposite() ? realOrIdealZ(b, false, pb.second, omega, f) : Complex();
    // Side and pairing by kind, as the kind's name says ("seriesPara...", "shuntSer...").
    switch (b.type) {
        case BlockType::seriesParaLC:
        case BlockType::seriesParaLR:
        case BlockType::seriesParaRC: {
            // A parallel pair in series: z1·z2/(z1+z2). A sum of exactly zero, such as equal and
            // opposite L and C reactances, is taken as an open series element.
            const Complex sum = z1 + z2;
            return seriesChain(isZero(sum) ? Complex(kOpen) : z1 * z2 / sum);
        }
        case BlockType::shuntSerLC:
        case BlockType::shuntSerLR:
        case BlockType::shuntSerRC:
            // A series pair to ground has admittance 1/(z1+z2). Example: 1 nH with 1 pF resonates
            // near 5.03 GHz; if the sum there is exactly zero, the branch becomes a short of
            // admittance kOpen.
            return shuntChain(admittanceOrShort(z1 + z2));
        default:
            break;
    }
    // A single element goes in series or to ground by the block's side; a block that is neither is
    // inert.
    if (b.isSeries()) return seriesChain(z1);
    if (b.isShunt()) return shuntChain(admittanceOrShort(z1));
    return {};
}

CMatrix SimCircuit::blockChain(const PreparedBlock& pb, double omega, double f) const {
    const CircuitBlock& b = *pb.block;
    // A bypassed block leaves the chain unchanged.
    if (b.isBypassed) return {};

    if (b.type == BlockType::seriesLine) {
        const TLineParams lp = _calcTLineParams(b, f);
        // cosh and sinh from one pair of exponentials.
        const Complex up = _cExp(lp.gammaL);
        const Complex down = _cExp(-lp.gammaL);
        const Complex ch = (up + down) * 0.5;
        const Complex sh = (up - down) * 0.5;
        // Line matrix [cosh γl, Z0·sinh γl; sinh γl / Z0, cosh γl], from the line's γl and Z0 at
        // this frequency.
        return {ch, sh * lp.z0, sh / Complex(lp.z0), ch};
    }
    if (b.type == BlockType::shuntStubOpen) {
        const TLineParams lp = _calcTLineParams(b, f);
        // Without a T-junction, or in ideal mode, the stub is only the shunt admittance
        // tanh(γl)/Z0.
        if (!(b.hasTJunction && b.isReal)) return shuntChain(_cTanh(lp.gammaL) / Complex(lp.z0));
        // Physical stub on the main line: the junction's susceptance, the stub's extension and
        // the main line's reference-plane offsets on both sides.
        const double fHz = f * 1e9;
        // The substrate sizes and the main line's width in metres, so the main line's own Z0 and
        // effective permittivity can be found at f.
        const double hM = metres(h, hUnit);
        const double tM = metres(t, tUnit);
        const double wMain = metres(calcW, calcWUnit);
        const MicrostripAnalysis main = _analyzeMicrostrip(wMain, hM, tM, er, f, substrateOptions());
        // The stub's physical length in metres.
        const double len = b.value2;
        double eeffStub = main.eeff;
        // The stub's effective permittivity comes from its phase constant: β = Im(γl)/l and εeff =
        // (β·c/ω)², at least 1. A length under 1 nm or a frequency under 1 Hz keeps the main
        // line's value.
        if (len > 1e-9 && fHz > 1.0) {
            const double beta = lp.gammaL.im / len;
            eeffStub = std::max(1.0, std::pow(beta * kC / omega, 2));
        }
        const MteeResult tee = MicrostripPhysics::calcHammerstadMTEE(er, eeffStub, main.eeff, fHz, hM,
                                                                     b.value, wMain, lp.z0, main.z0);
        const double betaMain = main.eeff > 0.0 ? std::sqrt(main.eeff) * omega / kC : 0.0;
        // The junction's stub extension lengthens the stub by scaling γl by (l + extension)/l.
        const Complex gl = len > 1e-9 ? lp.gammaL * ((len + tee.stubExtension) / len) : lp.gammaL;
        const Complex y = _cTanh(gl) / Complex(lp.z0) + Complex(0.0, tee.susceptance);
        // Cascade in this order: main-line offset, then the stub's admittance plus the junction's
        // susceptance to ground, then the second offset.
        return losslessLineChain(main.z0, betaMain * tee.mainShift1) * shuntChain(y) *
               losslessLineChain(main.z0, betaMain * tee.mainShift2);
    }
    // Blocks without loaded points, S-parameter blocks and composites are built from their values;
    // only a single element with data goes on.
    if (!hasPoints(b.s2pFile) || b.type == BlockType::s2p || b.isComposite())
        return idealOrCompositeChain(pb, omega, f);
    // A measured element: its data set stands for the part.
    const TouchstonePoint p = pb.first.at(f);
    // Fewer than two values is accepted only for a one-port whose data set's name says shunt;
    // anything else is inert.
    if (p.sParams.size() < 2 && !(p.sParams.size() == 1 && nameContainsShunt(b.s2pFile->name))) return {};
    return measuredChain(p.sParams, b.isSeries());
}

CMatrix SimCircuit::portChain(const std::vector<PreparedBlock>& blocks, double omega, double f) const {
    // Blocks run from the device outward; each one goes in front of those before it.
    CMatrix chain;
    // Multiplying on the left: for blocks A then B listed from the device, the result is B·A, so
    // the outermost block is leftmost.
    for (const PreparedBlock& pb : blocks) chain = blockChain(pb, omega, f) * chain;
    return chain;
}

// ---------------------------------------------------------------------------------------------
// The sweep

std::vector<TouchstonePoint> SimCircuit::_simulateCircuitOnce(
    const std::optional<CircuitBlock>& device, const std::vector<CircuitBlock>& inputChain,
    const std::map<int, std::vector<CircuitBlock>>& branches) const {
    // The grid frequencies are in GHz.
    const std::vector<double> grid = _sweepFrequencies();
    const RFFile* data = device && device->s2pFile ? device->s2pFile.get() : nullptr;
    int n = 2;
    // The port count follows the device's first point's value count; without device data the
    // circuit is a two-port.
    if (data && !data->s2pData.empty()) n = std::max(1, portCountOf(data->s2pData.front().sParams.size()));
    const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // A port number left over from a device with more ports is brought into range.
    const int inPort = std::clamp(inputPortIndex, 1, n);

    const PointInterpolator deviceData(data ? &data->s2pData : nullptr);
    std::vector<PreparedBlock> inPrepared;
    inPrepared.reserve(inputChain.size());
    // The input chain is stored from the input port toward the device, so it is reversed to run
    // from the device outward, as portChain expects.
    for (auto it = inputChain.rbegin(); it != inputChain.rend(); ++it) inPrepared.emplace_back(*it);
    std::vector<std::pair<int, std::vector<PreparedBlock>>> outPrepared;
    // Prepares the branches in port order, skipping the input port and any port without a branch.
    for (int port = 1; port <= n; ++port) {
        if (port == inPort) continue;
        const auto it = branches.find(port);
        if (it == branches.end()) continue;
        std::vector<PreparedBlock> chain;
        chain.reserve(it->second.size());
        for (const CircuitBlock& b : it->second) chain.emplace_back(b);
        outPrepared.emplace_back(port, std::move(chain));
    }

    std::vector<TouchstonePoint> out;
    out.reserve(grid.size());
    for (const double f : grid) {
        // ω in rad/s from f in GHz; for example, f = 2.4 gives about 1.508e10.
        const double omega = f * 2.0 * kPi * 1e9;
        TouchstonePoint result;
        result.freq = f;
        // n×n values in row-major order, all zero until filled.
        result.sParams = SParamList(nn);
        Complex* values = result.sParams.data();
        if (data) {
            const TouchstonePoint p = deviceData.at(f);
            // Copies at most n² values; a shorter point leaves the rest zero.
            const std::size_t have = std::min(nn, p.sParams.size());
            for (std::size_t v = 0; v < have; ++v) values[v] = p.sParams[v];
        } else if (n > 1) {
            // With no device, indices 1 and n are the off-diagonal terms that link ports 1 and 2
            // of the row-major n×n matrix, so those ports meet through kThrough.
            values[1] = Complex(kThrough);
            values[static_cast<std::size_t>(n)] = Complex(kThrough);
        }
        // The input chain is embedded first, then each output branch at its own port.
        embedChainAtPort(values, n, inPort - 1, portChain(inPrepared, omega, f));
        for (const auto& [port, chain] : outPrepared)
            embedChainAtPort(values, n, port - 1, portChain(chain, omega, f));
        out.push_back(std::move(result));
    }
    return out;
}

SimulationOutput SimCircuit::_runSimulation() {
    const std::optional<CircuitBlock> device = _findMainDut();
    const bool anyBranchBlock = std::any_of(outputBranches.begin(), outputBranches.end(),
                                            [](const auto& entry) { return !entry.second.empty(); });
    SimulationOutput output;
    // With nothing to simulate, the stored points and traces are cleared and onSimulated still
    // receives the empty output.
    if (!device && inputBlocks.empty() && !anyBranchBlock) {
        simPoints.clear();
        smithTraces.clear();
        if (onSimulated) onSimulated(output);
        return output;
    }
    // simPoints is assigned only after the trace paths are computed, and onSimulated runs after
    // every stored field is set.
    output.points = _simulateCircuitOnce(device, inputBlocks, outputBranches);
    SmithTracePaths paths = _calculateAllTracePaths();
    simPoints = output.points;
    smithTraces = std::move(paths.paths);
    smithTracePoints = std::move(paths.points);
    output.headerComments = _buildSimResultSaveComments();
    output.endValueNote = _endValueNote();
    output.reflectionOnlyFor2Port = _circuitHasZ2PE();
    if (onSimulated) onSimulated(output);
    return output;
}

}  // namespace korvex

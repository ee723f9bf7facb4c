/*
 * Two single-stub microstrip matching runs for a Z2P_E two-port device, one on the input side and
 * one on the output side. readSetup gathers the settings in metres and turns the return-loss
 * targets into reflection limits; buildLines must run next, because solutionsFor and choose read
 * the grid, line table, p0 and beta0 it fills. For the source or load impedance, solutionsFor
 * lists line-and-stub solutions and choose picks one. The manual run arranges the blocks by the
 * chosen topology. The auto run rounds candidates to 0.1 degree and uses a fixed layout. Failures
 * thrown inside a run go to debugLog and the run returns false.
 */
#include "sim/z2p_mlin_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <set>
#include <string>

#include "match/matching_calculator.h"
#include "rf/number_text.h"
#include "rf/rf_conversions.h"
#include "sim/z2p_callbacks.h"

namespace korvex {

namespace {

constexpr double kLightSpeed = 299792458.0;
constexpr double kPi = std::numbers::pi;

double guidedWavelength(double freqGHz, double eeff) {
    // λg = c / (f·√εeff): at 1 GHz with εeff 2.5 this is 299792458 / (1e9·1.581) ≈ 0.1896 m.
    return kLightSpeed / (freqGHz * 1e9 * std::sqrt(eeff));
}

// Degrees rounded to 0.1, halves away from zero.
double tenthDegree(double len, double lambdaG) {
    // 0.01 m on a 0.1896 m wavelength is 18.99°; times 10 and rounded gives 190, so the result is
    // 19.0°.
    return std::round(len / lambdaG * 360.0 * 10.0) / 10.0;
}

// Inserts `blocks` at the start of the input chain, in their order, before the blocks already there.
void insertAtInputStart(SimulatorModel& m, const std::vector<CircuitBlock>& blocks) {
    // The first block goes to index 0 and block k to index k, so the list keeps its order ahead of
    // the old blocks. Each insertion re-runs the sweep once.
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (k == 0)
            addInputBlockAtStart(m, blocks[k]);
        else
            insertInputBlock(m, static_cast<int>(k), blocks[k]);
    }
}

// The same next to the device on the branch of `port`.
void insertAtOutputStart(SimulatorModel& m, int port, const std::vector<CircuitBlock>& blocks) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (k == 0)
            addOutputBlockAtStart(m, port, blocks[k]);
        else
            insertOutputBlock(m, port, static_cast<int>(k), blocks[k]);
    }
}

void logFailure(const SimulatorModel& m, const char* run, const std::exception& e) {
    // Without a debugLog the failure is dropped silently.
    if (m.debugLog) m.debugLog(std::string(run) + ": " + e.what());
}

}  // namespace

// Everything one microstrip run reads of the Simulator, lengths in metres.
struct Z2PMlinRuns::Setup {
    CircuitBlock dut;
    bool isReal = false;
    double f0 = 1.0, startGHz = 0.4, endGHz = 8.0;
    double er = 3.48, h = 0.0, t = 0.0, cond = 0.0, tanD = 0.0, w = 0.0;
    double minTL = 0.0, maxTL = 0.0, minStub = 0.0, maxStub = 0.0;
    // Reflection-magnitude limits, derived from the return-loss targets.
    double gIn = 0.1, gOut = 0.1;
    int outputPort = 2;  // from 1
    // Source and load impedances the two sides are matched to.
    Complex zS, zL;
    // Filled by buildLines once the run has reported that it prepares them.
    std::vector<double> grid;
    MlinLineTable table;
    LineParams p0;
    double beta0 = 0.0;

    // Zero-based port index: port 2 gives 1, used as the key of the output maps and as the
    // S-parameter port.
    int outputIndex() const { return outputPort - 1; }
};

// The run's settings, or none when the device is not a Z2P_E data set. Throws Error for an output
// port the two-port cannot address, before anything is inserted.
std::optional<Z2PMlinRuns::Setup> Z2PMlinRuns::readSetup(const SimulatorModel& m, const Complex& zSDefault,
                                                         const Complex& zLDefault) {
    Z2PTestData d;
    getZ2PTestData(m, d);
    // Any other device, or none, means the run does nothing and reports false.
    if (!d.dutBlock || !d.dutBlock->s2pFile || d.dutBlock->s2pFile->name != "Z2P_E") return std::nullopt;
    Setup s;
    s.dut = *d.dutBlock;
    s.isReal = d.isRealMode;
    s.f0 = d.tuneFreqGHz;
    s.startGHz = d.startFreqGHz;
    s.endGHz = d.endFreqGHz;
    s.er = d.subEr;
    // The record holds mm and the run works in metres.
    s.h = d.subHmm * 0.001;
    s.t = d.subTmm * 0.001;
    s.cond = d.subCond;
    s.tanD = d.subTanD;
    s.w = d.calcWmm * 0.001;
    s.minTL = d.minTLmm * 0.001;
    s.maxTL = d.maxTLmm * 0.001;
    s.minStub = d.minStubmm * 0.001;
    s.maxStub = d.maxStubmm * 0.001;
    s.outputPort = d.activeOutputPort;
    const double inRL = d.inputTargetRLdB;
    double outRL = inRL;
    // The per-port targets are keyed by zero-based index, so port 2 looks up key 1; without an
    // entry the output side uses the input target.
    if (d.outputTargetRLdBMap)
        if (const auto it = d.outputTargetRLdBMap->find(s.outputIndex()); it != d.outputTargetRLdBMap->end())
            outRL = it->second;
    // |Γ| = 10^(RL/20): −20 dB gives 0.1.
    s.gIn = std::pow(10.0, inRL / 20.0);
    s.gOut = std::pow(10.0, outRL / 20.0);
    // Only the second port passes. The throw comes before anything is inserted, so the circuit
    // stays as it was.
    if (s.outputIndex() != 1)
        throw Error("output port " + std::to_string(s.outputPort) +
                    " is not the second port of the Z2P_E device");

    // The defaults remain where the data set has no points, or has too few S-parameters to give an
    // impedance.
    s.zS = zSDefault;
    s.zL = zLDefault;
    const auto& pts = s.dut.s2pFile->s2pData;
    if (!pts.empty()) {
        // The point is interpolated at the tune frequency. The first S-parameter gives zS and the
        // fourth, S22 of a two-port list, gives zL.
        const TouchstonePoint p = Z2PEngine::_getInterpolatedPoint(pts, s.f0);
        if (!p.sParams.empty()) s.zS = MatchingCalculator::sToZ(p.sParams[0]);
        if (p.sParams.size() >= 4) s.zL = MatchingCalculator::sToZ(p.sParams[3]);
    }
    return s;
}

// The frequency grid, the line model at each grid frequency and the line at the tune frequency.
void Z2PMlinRuns::buildLines(Setup& s) {
    s.grid = Z2PEngine::_buildSetupFreqs(21, s.startGHz, s.endGHz);
    // A conductivity of zero or less would make 1/cond useless, so a fixed resistivity is used
    // instead.
    const double rho = s.cond > 0.0 ? 1.0 / s.cond : 1.724137931034483e-8;
    for (double f : s.grid)
        s.table[f] = MicrostripPhysics::analyze(s.er, f * 1e9, s.h, rho, s.t, s.tanD, s.w, 0.0);
    s.p0 = Z2PEngine::_calcLineParamsAtFreqGHz(s.f0, s.cond, s.er, s.h, s.t, s.tanD, s.w);
    // Phase constant at the tune frequency, used by _chooseCandidate to fold candidate lengths.
    s.beta0 = 2.0 * kPi / guidedWavelength(s.f0, s.p0.eeff);
}

std::vector<SingleStubSolution> Z2PMlinRuns::solutionsFor(const Setup& s, const Complex& z) {
    // The maxima come before the minima in this call; 0.02 is passed through unchanged.
    return Z2PEngine::_enumerateSingleStubSolutions(z, s.p0.eeff, s.f0, s.maxTL, s.maxStub, s.minTL,
                                                    s.minStub, 0.02, s.p0.z0);
}

std::size_t Z2PMlinRuns::choose(const Setup& s, const std::vector<SingleStubSolution>& c, bool output) {
    // The output side uses gOut, the output port index and zL; the input side uses gIn, port 0 and
    // zS. T-junction effects are included only in Real mode.
    return _chooseCandidate(c, output ? s.gOut : s.gIn, s.grid, s.isReal, s.table,
                            output ? s.outputIndex() : 0, output ? s.zL : s.zS, s.beta0, s.er, s.h, s.w);
}

std::vector<MlinCandidate> Z2PMlinRuns::_quantizeMlinCands(const std::vector<SingleStubSolution>& solutions,
                                                           double eeff, double freqGHz) {
    const double lambdaG = guidedWavelength(freqGHz, eeff);
    std::vector<MlinCandidate> out;
    std::set<std::string> seen;
    // Solutions whose two rounded angles are both equal collapse into the first one met. For
    // example, 19.04° and 18.96° both become 19.0°, so the later solution is dropped.
    for (const SingleStubSolution& s : solutions) {
        const double ts = tenthDegree(s.seriesLen_m, lambdaG);
        const double tt = tenthDegree(s.stubLen_m, lambdaG);
        char key[96];
        std::snprintf(key, sizeof key, "%.9f_%.9f", ts, tt);
        if (!seen.insert(key).second) continue;
        // A length that rounds to 0 degrees keeps its own value rather than vanishing.
        out.push_back({ts > 0.0 ? ts / 360.0 * lambdaG : s.seriesLen_m, ts,
                       tt > 0.0 ? tt / 360.0 * lambdaG : s.stubLen_m, tt, s.tuneGammaMag});
    }
    // A stable sort keeps the enumeration order among equal tune reflections.
    std::stable_sort(out.begin(), out.end(), [](const MlinCandidate& a, const MlinCandidate& b) {
        return a.tuneGammaMag < b.tuneGammaMag;
    });
    return out;
}

double Z2PMlinRuns::_worstCaseGammaMagForPort(const std::vector<double>& grid, bool applyTJunction,
                                              const MlinLineTable& table, int port, const Complex& z,
                                              double seriesLen, double stubLen, double er, double h,
                                              double w) {
    if (port != 0 && port != 1)
        throw Error("port index " + std::to_string(port) + " lies outside the two-port");
    std::vector<double> freqs = grid;
    std::sort(freqs.begin(), freqs.end());
    double worst = 0.0;
    for (double f : freqs) {
        // The port's impedance with the other port matched.
        SParamList s(4);
        // kk is 0 or 3, the port's own reflection slot. The other entries stay zero, which is the
        // other port matched.
        const auto kk = static_cast<std::size_t>(3 * port);
        s[kk] = gammaFromZ(z, MatchingCalculator::Z0, {.value = Complex(1.0)});
        EmbedOptions o{.subEr = er, .subH = h, .mainLineW = w, .applyTJunction = applyTJunction};
        // A frequency missing from the table leaves the line defaults of EmbedOptions in place.
        if (const auto it = table.find(f); it != table.end()) {
            o.currentZ0 = it->second.z0;
            o.currentEeff = it->second.eeff;
            o.lineAlpha = it->second.alpha;
        }
        // The network is embedded as l_sh_port with {stub, series} values whatever topology the
        // caller later uses.
        MatchingCalculator::embedMatchingToS(s, 2, port, {stubLen, seriesLen},
                                             CircuitConfig::transmissionLine, MatchTopology::l_sh_port,
                                             2.0 * kPi * f * 1e9, o);
        const double g = s[kk].abs();
        // A value that is not finite is a total mismatch, never a good match.
        worst = std::max(worst, std::isfinite(g) ? std::min(g, 1.0) : 1.0);
        // Once a frequency reaches 0.99 the worst case cannot usefully get worse, so the remaining
        // frequencies are skipped.
        if (worst >= 0.99) return worst;
    }
    return worst;
}

std::size_t Z2PMlinRuns::_chooseCandidate(const std::vector<SingleStubSolution>& c, double gammaLimit,
                                          const std::vector<double>& grid, bool applyTJunction,
                                          const MlinLineTable& table, int port, const Complex& z,
                                          double beta0, double er, double h, double w) {
    std::optional<std::size_t> shortest;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Written as a negation so that a NaN tune reflection is skipped as failing.
        if (!(c[i].tuneGammaMag <= gammaLimit)) continue;
        // Among candidates within the limit, the shortest total of line plus stub wins, and the
        // first such candidate on a tie.
        if (!shortest ||
            c[i].seriesLen_m + c[i].stubLen_m < c[*shortest].seriesLen_m + c[*shortest].stubLen_m)
            shortest = i;
    }
    if (shortest) return *shortest;

    // Electrical length folded into [0, pi/2]: 0 at multiples of half a wave, which add nothing.
    auto folded = [beta0](double len) {
        // For example, βℓ = 0.75π gives φ = 0.75π, which folds to 0.25π.
        double phi = std::fmod(beta0 * len, kPi);
        if (phi < 0.0) phi += kPi;
        return phi > kPi / 2.0 ? kPi - phi : phi;
    };
    std::optional<std::size_t> best;
    double bestScore = 0.0;
    // Only the first 60 candidates are simulated across the grid.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.size(), 60); ++i) {
        const double worst = _worstCaseGammaMagForPort(grid, applyTJunction, table, port, z, c[i].seriesLen_m,
                                                       c[i].stubLen_m, er, h, w);
        // The length term is small beside the reflection: worst 0.30 with folded lengths summing
        // to 1.0 rad scores 0.32.
        const double score = worst + 0.02 * (folded(c[i].seriesLen_m) + folded(c[i].stubLen_m));
        if (std::isnan(score)) continue;
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // When every score is NaN the first candidate is taken. Callers never pass an empty list.
    return best.value_or(0);
}

CircuitBlock Z2PMlinRuns::_makeSeriesMLBlockFromPhysical(bool isReal, double eeff, double freqGHz, double len,
                                                         double w, double z0,
                                                         std::optional<double> thetaDegOverride) {
    const double theta = thetaDegOverride.value_or(tenthDegree(len, guidedWavelength(freqGHz, eeff)));
    // In Real mode a line holds width and physical length; otherwise it holds Z0 and electrical
    // length in degrees at designFreq.
    return CircuitBlock{.id = CircuitBlock::nextId(),
                        .type = BlockType::seriesLine,
                        .value = isReal ? w : z0,
                        .value2 = isReal ? len : theta,
                        .designFreq = freqGHz,
                        .isReal = isReal};
}

CircuitBlock Z2PMlinRuns::_makeOpenStubBlockFromPhysical(bool hasTJunction, bool isReal, double eeff,
                                                         double freqGHz, double len, double w, double z0,
                                                         std::optional<double> thetaDegOverride) {
    // A stub carries its values as a line does; only its kind and its junction differ.
    CircuitBlock b = _makeSeriesMLBlockFromPhysical(isReal, eeff, freqGHz, len, w, z0, thetaDegOverride);
    b.type = BlockType::shuntStubOpen;
    b.hasTJunction = hasTJunction;
    return b;
}

bool Z2PMlinRuns::runZ2PStyleManualMatching(SimulatorModel& m, MatchTopology inputTopology,
                                            const std::map<int, MatchTopology>& outputTopologies,
                                            const Progress& progress) {
    auto report = [&](const std::string& text, double value) {
        if (progress) progress(text, value);
    };
    try {
        std::optional<Setup> s = readSetup(m, Complex(50.0), Complex(50.0));
        if (!s) return false;
        report("Smith match (manual): preparing...", 0.1);
        buildLines(*s);

        report("Smith match (manual): input port...", 0.25);
        const std::vector<SingleStubSolution> lin = solutionsFor(*s, s->zS);
        if (lin.empty()) return false;
        const SingleStubSolution cin = lin[choose(*s, lin, false)];

        report("Smith match (manual): output port...", 0.55);
        const std::vector<SingleStubSolution> lout = solutionsFor(*s, s->zL);
        if (lout.empty()) return false;
        const SingleStubSolution cout = lout[choose(*s, lout, true)];

        const auto it = outputTopologies.find(s->outputIndex());
        // A port without a chosen topology gets l_sh_dut.
        const MatchTopology outputTopology =
            it != outputTopologies.end() ? it->second : MatchTopology::l_sh_dut;
        auto line = [&](double len) {
            return _makeSeriesMLBlockFromPhysical(s->isReal, s->p0.eeff, s->f0, len, s->w, s->p0.z0);
        };
        auto stub = [&](double len) {
            // Stubs get a T-junction exactly when the run is in Real mode.
            return _makeOpenStubBlockFromPhysical(s->isReal, s->isReal, s->p0.eeff, s->f0, len, s->w,
                                                  s->p0.z0);
        };
        // A side's blocks listed from its 50-ohm port towards the device.
        auto fromPort = [&](MatchTopology topology,
                            const SingleStubSolution& c) -> std::vector<CircuitBlock> {
            switch (topology) {
                case MatchTopology::l_sh_dut:
                    return {line(c.seriesLen_m), stub(c.stubLen_m)};
                case MatchTopology::l_sh_port:
                    return {stub(c.stubLen_m), line(c.seriesLen_m)};
                case MatchTopology::pi_type:
                case MatchTopology::double_stub:
                    // These topologies add a third element: a stub of the minimum stub length next
                    // to the device.
                    return {stub(c.stubLen_m), line(c.seriesLen_m), stub(s->minStub)};
                case MatchTopology::t_type:
                    // T-type adds a line of the minimum line length at the port side.
                    return {line(s->minTL), stub(c.stubLen_m), line(c.seriesLen_m)};
            }
            // Reached only for a topology value outside the listed cases, which places no blocks
            // on that side.
            return {};
        };
        // The input chain runs from the port towards the device, a branch from the device outwards.
        const std::vector<CircuitBlock> in = fromPort(inputTopology, cin);
        std::vector<CircuitBlock> out = fromPort(outputTopology, cout);
        // Reversed because a branch is listed from the device outwards.
        std::reverse(out.begin(), out.end());

        report("Applying blocks (manual topology)...", 0.85);
        // The input blocks go in first. A throw while inserting the output blocks leaves them in
        // place, and the run still returns false.
        insertAtInputStart(m, in);
        insertAtOutputStart(m, s->outputPort, out);
        report("Done.", 1.0);
        return true;
    } catch (const std::exception& e) {
        logFailure(m, "runZ2PStyleManualMatching", e);
        return false;
    }
}

bool Z2PMlinRuns::runZ2PStyleAutoMatching(SimulatorModel& m, const Progress& progress) {
    auto report = [&](const std::string& text, double value) {
        if (progress) progress(text, value);
    };
    // The candidates as plain solutions, for the shared choice.
    auto asSolutions = [](const std::vector<MlinCandidate>& q) {
        std::vector<SingleStubSolution> out;
        for (const MlinCandidate& c : q) out.push_back({c.seriesLen_m, c.stubLen_m, c.tuneGammaMag});
        return out;
    };
    try {
        std::optional<Setup> s = readSetup(m, Complex(3.0, -14.0), Complex(9.0, 11.0));
        if (!s) return false;
        report("Preparing frequency grid...", 0.1);
        buildLines(*s);
        auto line = [&](const MlinCandidate& c) {
            return _makeSeriesMLBlockFromPhysical(s->isReal, s->p0.eeff, s->f0, c.seriesLen_m, s->w, s->p0.z0,
                                                  s->isReal ? std::nullopt : std::optional(c.seriesTheta));
        };
        auto stub = [&](const MlinCandidate& c) {
            return _makeOpenStubBlockFromPhysical(s->isReal, s->isReal, s->p0.eeff, s->f0, c.stubLen_m, s->w,
                                                  s->p0.z0,
                                                  s->isReal ? std::nullopt : std::optional(c.stubTheta));
        };

        report("Smith match: input port (Zsource)...", 0.25);
        const std::vector<MlinCandidate> qin = _quantizeMlinCands(solutionsFor(*s, s->zS), s->p0.eeff, s->f0);
        if (qin.empty()) return false;
        const MlinCandidate cin = qin[choose(*s, asSolutions(qin), false)];
        // Seen from the port, the layout is stub then line.
        insertAtInputStart(m, {stub(cin), line(cin)});

        report("Smith match: output port (Zload)...", 0.65);
        const std::vector<MlinCandidate> qout =
            _quantizeMlinCands(solutionsFor(*s, s->zL), s->p0.eeff, s->f0);
        // Here the input blocks are already in the circuit when false is returned.
        if (qout.empty()) return false;
        const MlinCandidate cout = qout[choose(*s, asSolutions(qout), true)];
        // Listed outwards from the device as line then stub, this is the same layout as the input
        // side seen from its port.
        insertAtOutputStart(m, s->outputPort, {line(cout), stub(cout)});

        report("Done.", 1.0);
        return true;
    } catch (const std::exception& e) {
        logFailure(m, "runZ2PStyleAutoMatching", e);
        return false;
    }
}

}  // namespace korvex

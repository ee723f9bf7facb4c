/*
 * Runs the Simulator's ideal auto-match end to end. idealMatchRefusal first decides whether a
 * device can be matched at all. buildMatchBand then lays out the tuning band from the Tune markers
 * or the set-up, and prepareMatch resamples the device data and seeds Z2P_E searches.
 * buildMatchRequest turns these into a MatchRequest for MatchingCalculator. runIdealSearch tries
 * L-sections before a full search, fine-tunes the values and refuses any result that leaves a port
 * worse than the bare device and outside its target. The placing half writes results as
 * CircuitBlocks into the SimulatorModel's input chain and output branches, and makeLinesPhysical
 * re-solves the lengths of microstrip lines once their junctions are modelled.
 */
#include "sim/auto_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/frequency_text.h"
#include "match/z2p_engine.h"
#include "rf/end_values.h"
#include "rf/number_text.h"
#include "rf/sparam_names.h"

namespace korvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A device counts as Z2P_E only by its file's name; a device with no file never does.
bool isZ2PE(const CircuitBlock& dut) {
    return dut.s2pFile && dut.s2pFile->name == "Z2P_E";
}

// Converts mil to millimetres (1 mil = 0.0254 mm); any other unit passes through unchanged, and
// callers treat the result as millimetres.
double mm(double value, const std::string& unit) {
    return unit == "mil" ? value * 0.0254 : value;
}

// The input network's values in placing order: always value1 and value2, with value3 appended only
// when it is set.
std::vector<double> inputValues(const MatchingResult& r) {
    std::vector<double> v{r.value1, r.value2};
    if (r.value3) v.push_back(*r.value3);
    return v;
}

// The texts rewritten for the values the fine-tuning left, keeping the search's "[Auto:...] " tag.
MatchingResult withValueTexts(MatchingResult r) {
    // The tag is kept only when the text starts with "[Auto:" and contains "] "; for "[Auto:X]
    // old" the result is "[Auto:X] " followed by the new value text. Any other text is replaced
    // whole.
    auto rewrite = [](const std::string& old, const std::vector<double>& values, CircuitConfig family,
                      MatchTopology topo) {
        const auto tagEnd = old.find("] ");
        const std::string tag =
            old.rfind("[Auto:", 0) == 0 && tagEnd != std::string::npos ? old.substr(0, tagEnd + 2) : "";
        return tag + MatchingCalculator::valueTextOf(values, family, topo);
    };
    r.valueText = rewrite(r.valueText, inputValues(r), r.config, r.topology);
    // An output text is rewritten only when its port has values, a family and a topology;
    // otherwise it stays as the search wrote it.
    for (auto& [port, text] : r.outValueTexts) {
        const auto v = r.outValues.find(port);
        const auto f = r.outConfigs.find(port);
        const auto t = r.outTopologies.find(port);
        if (v != r.outValues.end() && f != r.outConfigs.end() && t != r.outTopologies.end())
            text = rewrite(text, v->second, f->second, t->second);
    }
    return r;
}

// Grows the band to cover f plus and minus half the bandwidth; dividing by 2000 both converts MHz
// to GHz and halves. For example, f = 2.4 GHz with 50 MHz widens the band to at least 2.375 to
// 2.425 GHz.
void widen(MatchBand& b, double f, double bwMHz) {
    b.lo = std::min(b.lo, f - bwMHz / 2000.0);
    b.hi = std::max(b.hi, f + bwMHz / 2000.0);
}

}  // namespace

// Tells whether an output network's values, which run from the port inwards, must be reversed to
// run from the device outwards. Only a full-length list is reversed: two values for an L-section,
// three for pi, T and double stub. Any other count is left in place.
bool reversesOutput(MatchTopology topo, std::size_t count) {
    switch (topo) {
        case MatchTopology::l_sh_dut:
        case MatchTopology::l_sh_port:
            return count == 2;
        case MatchTopology::pi_type:
        case MatchTopology::t_type:
        case MatchTopology::double_stub:
            return count == 3;
    }
    return false;
}

// A device with no data counts as one port; otherwise the count follows from the first point's
// number of S-parameters.
int devicePortCount(const RFFile& file) {
    if (file.s2pData.empty()) return 1;
    return portCountOf(file.s2pData.front().sParams.size());
}

// Gain means any transmission term (j ≠ k) with a magnitude above 1 at any point; reflections
// never count. Points whose S-parameter count differs from the first point's are skipped, so no
// index runs past a shorter point. Empty files and one-ports never have gain.
bool _snpFileHasGain(const RFFile& file) {
    if (file.s2pData.empty()) return false;
    const std::size_t m = file.s2pData.front().sParams.size();
    const int n = portCountOf(m);
    if (n <= 1) return false;
    for (const TouchstonePoint& p : file.s2pData) {
        if (p.sParams.size() != m) continue;
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                if (j != k && static_cast<std::size_t>(j * n + k) < m && p.sParams[j * n + k].abs() > 1.0)
                    return true;
    }
    return false;
}

// Returns the first reason the ideal match cannot run, in a fixed order: no device, gain, three or
// more ports, no marker, a stale output port, a marker port the device lacks, and finally a marker
// outside the data. Returns nullopt when the match may run.
std::optional<std::string> idealMatchRefusal(const SimulatorModel& m, const TuneMarkers* markers) {
    const auto dut = m._findMainDut();
    if (!dut || !dut->s2pFile) return "No S2P & S3P (DUT) block found in circuit.";
    if (_snpFileHasGain(*dut->s2pFile))
        return "Auto matching is not available for SNP files with gain. It is optimized for passive "
               "component "
               "matching.";
    const int n = devicePortCount(*dut->s2pFile);
    if (n >= 3) return "Ideal auto matching is only available for 2-port or less (S1P, S2P).";
    if (!markers || markers->freqsGHz.empty())
        return "Please add a Tune Freq marker and define BW/Port first.";
    // A port chosen for an earlier, larger device would be read out of range by the engine.
    for (int p : m.selectedMatchOutputPorts)
        if (p < 0 || p >= std::max(n, 1))
            return "Selected output port " + std::to_string(p + 1) + " does not exist on this " +
                   std::to_string(n) + "-port device. Open Config and choose the ports again.";
    // Marker ports are 1-based, while selectedMatchOutputPorts are 0-based. A one-port skips this
    // check because buildMatchRequest gives it no output networks.
    for (const auto& [k, port] : markers->outPorts)
        if (n > 1 && (port < 1 || port > n))
            return "Tune marker " + std::to_string(k + 1) + " names port " + std::to_string(port) +
                   ", which this " + std::to_string(n) + "-port device lacks.";
    // Beyond its data the device is only its edge point repeated: a match there would be reported
    // as found for a band that was never measured.
    const auto& pts = dut->s2pFile->s2pData;
    if (!pts.empty()) {
        // Front and back are taken in either order, so data stored from high to low still gives lo
        // <= hi.
        const double lo = std::min(pts.front().freq, pts.back().freq);
        const double hi = std::max(pts.front().freq, pts.back().freq);
        for (std::size_t k = 0; k < markers->freqsGHz.size(); ++k) {
            const double f = markers->freqsGHz[k];
            if (!withinBand(lo, hi, f)) {
                const double shown[] = {f, lo, hi};
                // The number of decimals comes from frequencyDecimals, applied to the marker, both
                // data edges and the data's finest step, so the three numbers in the message are
                // printed at a common precision.
                const int digits = frequencyDecimals(shown, finestFrequencyStep(pts), 3);
                return "Tune marker T" + std::to_string(k + 1) + " (" + toFixed(f, digits) +
                       " GHz) lies outside the device data (" + bandText(lo, hi) + ").";
            }
        }
    }
    return std::nullopt;
}

// The band's outputs come from the first of three sources that yields any: markers that name an
// output port; the selected output ports at f0; or the device's own output port at f0 with 50 MHz.
// f0 is the first marker's frequency, or mid-sweep when there are no markers.
MatchBand buildMatchBand(const SimulatorModel& m, const CircuitBlock& dut, const TuneMarkers* markers) {
    MatchBand b;
    const int n = dut.s2pFile ? devicePortCount(*dut.s2pFile) : 1;
    b.f0 = (m.startFreq + m.endFreq) / 2.0;
    if (markers && !markers->freqsGHz.empty()) b.f0 = markers->freqsGHz.front();
    // lo and hi start at +inf and -inf, so the first call to widen sets both ends.
    b.lo = kInf;
    b.hi = -kInf;
    if (markers) {
        for (const auto& [k, p] : markers->outPorts) {  // ascending marker index
            if (n > 1 && p == dut.snpPortIn) continue;
            // A marker index with no frequency falls back to f0. On a multi-port, a marker that
            // names the input port is skipped before this point, so it never becomes an output.
            const double f =
                k < static_cast<int>(markers->freqsGHz.size()) && k >= 0 ? markers->freqsGHz[k] : b.f0;
            const auto bw = markers->bwsGHz.find(k);
            // Marker bandwidths are stored in GHz and converted here to MHz; a marker with no
            // bandwidth gets 50 MHz.
            const double mhz = bw != markers->bwsGHz.end() ? bw->second * 1000.0 : 50.0;
            // Marker ports are 1-based, while the band stores 0-based ports.
            b.ports.push_back(p - 1);
            b.freqsGHz.push_back(f);
            b.bwsMHz.push_back(mhz);
            widen(b, f, mhz);
        }
    }
    // No marker named an output port. Per-port bandwidths are used only when targetBWs has exactly
    // one entry per selected port; otherwise each port gets 50 MHz. On a one-port the device's own
    // port is 0.
    if (b.ports.empty()) {
        if (!m.selectedMatchOutputPorts.empty()) {
            const bool perPort = m.targetBWs.size() == m.selectedMatchOutputPorts.size();
            for (std::size_t i = 0; i < m.selectedMatchOutputPorts.size(); ++i) {
                b.ports.push_back(m.selectedMatchOutputPorts[i]);
                b.freqsGHz.push_back(b.f0);
                b.bwsMHz.push_back(perPort ? m.targetBWs[i] : 50.0);
            }
        } else {
            b.ports.push_back(n <= 1 ? 0 : dut.snpPortOut - 1);
            b.freqsGHz.push_back(b.f0);
            b.bwsMHz.push_back(50.0);
        }
        // Every fallback entry sits at f0, so the band becomes f0 plus and minus half the widest
        // bandwidth.
        for (std::size_t i = 0; i < b.ports.size(); ++i) widen(b, b.freqsGHz[i], b.bwsMHz[i]);
    }
    // Guards against a band that widen left infinite; in that case the band is centred on f0 with
    // 50 MHz.
    if (std::isinf(b.lo) || std::isinf(b.hi)) {
        b.centreGHz = b.f0;
        b.widthMHz = 50.0;
    } else {
        // For example, markers at 2.40 and 2.45 GHz with 50 MHz each give lo 2.375, hi 2.475, a
        // centre of 2.425 GHz and a width of 100 MHz.
        b.centreGHz = (b.lo + b.hi) / 2.0;
        b.widthMHz = (b.hi - b.lo) * 1000.0;
    }
    // A one-port whose band came out empty, at or below 0 GHz, or unbounded is centred on its data
    // instead. The width is the data's span clamped to 20–2000 MHz; for example, data from 1 to 3
    // GHz gives a centre of 2 GHz and a width of 2000 MHz.
    if (n == 1 && dut.s2pFile && !dut.s2pFile->s2pData.empty() &&
        (b.widthMHz <= 0.0 || b.centreGHz <= 0.0 || std::isinf(b.lo))) {
        const auto& pts = dut.s2pFile->s2pData;
        const double fLo = pts.front().freq, fHi = pts.back().freq;
        b.centreGHz = (fLo + fHi) / 2.0;
        b.widthMHz = std::clamp((fHi - fLo) * 1000.0, 20.0, 2000.0);
    }
    return b;
}

namespace {

// The frequencies of the tuning band `lo`..`hi` on the sweep's grid, continued past the sweep's ends
// at its own step: a band is counted against the device's data whatever part of it the sweep
// reaches. The points are counted, never listed, so a band far wider than a fine sweep costs nothing.
// A sweep of one frequency (as loading a one-point device sets it) has no step to continue: the band
// is then laid out on the sweep's count of points from its own low end to its high end, so that its
// points beside that one frequency are counted against the data too.
EndValueFill tuningBandFill(const std::vector<TouchstonePoint>& data, const SimCircuit& sweep, double lo,
                            double hi) {
    const double start = sweep.startFreq, step = sweep._sweepStep();
    if (step == 0.0 && std::isfinite(lo) && std::isfinite(hi) && lo < hi) {
        // At least two points are used, so both band ends appear. The last point is set to hi
        // exactly rather than computed, so rounding cannot leave it just short. For example, lo
        // 2.0, hi 2.1 and 3 points give 2.0, 2.05 and 2.1.
        const int count = std::max(sweep.numPoints, 2);
        std::vector<double> band(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            band[static_cast<std::size_t>(i)] = i + 1 == count ? hi : lo + (hi - lo) * i / (count - 1);
        return endValueFill(data, band);
    }
    // A step or band that is negative, NaN, infinite or reversed falls back to listing the sweep's
    // own frequencies inside lo..hi. These never reach past the sweep, and a reversed band counts
    // nothing.
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi)) {
        std::vector<double> inBand;
        for (double f : sweep._sweepFrequencies())
            if (f >= lo && f <= hi) inBand.push_back(f);
        return endValueFill(data, inBand);
    }
    // Each grid point is computed as the sweep computes its own, so a band the sweep covers counts
    // exactly the sweep's points in it. Indices are bounded where neighbours stay apart, and the
    // estimate from a division is only ever a rounding step off.
    constexpr double kFarIndex = 1e12;
    constexpr int kRoundingSteps = 64;
    // Uses the same i*step+start the sweep uses, so the counted grid lands on the sweep's own
    // points.
    const auto at = [&](std::int64_t i) { return static_cast<double>(i) * step + start; };
    // The first grid index whose frequency is at least `f`.
    const auto firstAtOrAbove = [&](double f) {
        // The ceiling gives the estimate. The loops then step down while the previous point still
        // reaches f, and up while this point falls short. For example, start 1, step 0.5 and f
        // 1.75 give index 2 (2.0).
        auto i = static_cast<std::int64_t>(std::clamp(std::ceil((f - start) / step), -kFarIndex, kFarIndex));
        for (int k = 0; k < kRoundingSteps && at(i - 1) >= f; ++k) --i;
        for (int k = 0; k < kRoundingSteps && at(i) < f; ++k) ++i;
        return i;
    };
    // The first grid index whose frequency lies above `f`.
    const auto firstAbove = [&](double f) {
        // Floor, then correct, so that at(i) is the first point strictly above f; first..end is
        // therefore half-open. On the same grid, f 2.0 gives index 3 (2.5), and a band of
        // 1.75..2.0 reads one point.
        auto i = static_cast<std::int64_t>(std::clamp(std::floor((f - start) / step), -kFarIndex, kFarIndex));
        for (int k = 0; k < kRoundingSteps && at(i) > f; ++k) --i;
        for (int k = 0; k < kRoundingSteps && at(i) <= f; ++k) ++i;
        return i;
    };
    const std::int64_t first = firstAtOrAbove(lo), end = firstAbove(hi);
    EndValueFill fill = endValueFill(data, std::span<const double>());
    // A band holding no grid point counts nothing, and the data's ends are not read.
    if (end <= first) return fill;
    // The first index of first..end at which `holds` stops being true; it holds for a leading run.
    const auto runEnd = [&](auto holds) {
        std::int64_t from = first, to = end;
        while (from < to) {
            const std::int64_t mid = from + (to - from) / 2;
            if (holds(at(mid)))
                from = mid + 1;
            else
                to = mid;
        }
        return from;
    };
    const double dataLo = data.front().freq, dataHi = data.back().freq;
    const auto beyond = [&](double f) { return !withinBand(dataLo, dataHi, f); };
    // read counts every band point; below counts the leading points under the data and above
    // counts the trailing points over it. For example, data from 2 to 3 GHz and band points 1.5,
    // 2, 2.5, 3 and 3.5 give read 5, below 1 and above 1.
    fill.read = static_cast<std::size_t>(end - first);
    fill.below = static_cast<std::size_t>(runEnd([&](double f) { return beyond(f) && f < dataLo; }) - first);
    fill.above = static_cast<std::size_t>(end - runEnd([&](double f) { return !(beyond(f) && f > dataHi); }));
    return fill;
}

}  // namespace

std::string tuningBandBeyondData(const CircuitBlock& dut, const SimCircuit& sweep, double lo, double hi,
                                 const std::string& outcome) {
    // Returns empty when the device has no data or is Z2P_E, so neither case reports band points
    // beyond the data.
    if (!dut.s2pFile || dut.s2pFile->s2pData.empty() || isZ2PE(dut)) return {};
    return beyondBandText(tuningBandFill(dut.s2pFile->s2pData, sweep, lo, hi), "tuning band points",
                          "the band of " + dut.s2pFile->name, outcome);
}

// With no point cap, the data is returned unchanged when it has no more points than the sweep's
// clamped count; otherwise the clamped count of points is interpolated evenly over the sweep. With
// a cap, the range is the given band when both ends are set and ordered, else the data's own span.
std::vector<TouchstonePoint> _resampleDutDataForMatch(const SimCircuit& c,
                                                      const std::vector<TouchstonePoint>& points,
                                                      std::optional<int> maxPointsForMatching,
                                                      std::optional<double> rangeStartFreq,
                                                      std::optional<double> rangeEndFreq) {
    if (points.empty()) return {};
    const int size = static_cast<int>(points.size());
    int count = maxPointsForMatching ? *maxPointsForMatching : SimCircuit::_clampSimPoints(c.numPoints);
    // Never more points than the data holds and never fewer than one; for example, a cap of 60 on
    // 40 data points gives 40.
    count = std::clamp(count, 1, size);
    double start = c.startFreq, end = c.endFreq;
    if (maxPointsForMatching) {
        if (rangeStartFreq && rangeEndFreq && *rangeStartFreq < *rangeEndFreq) {
            start = *rangeStartFreq;
            end = *rangeEndFreq;
        } else {
            start = points.front().freq;
            end = points.back().freq;
        }
    }
    // The 1e-9 slack lets a range equal to the sweep's ends, up to rounding, still count as
    // inside.
    if (count >= size && start >= c.startFreq - 1e-9 && end <= c.endFreq + 1e-9) return points;
    std::vector<TouchstonePoint> out;
    out.reserve(count);
    const PointInterpolator interp(&points);
    for (int i = 0; i < count; ++i) {
        // A single point sits at start; otherwise points are spaced evenly, so 2 to 3 GHz with 3
        // points gives 2, 2.5 and 3.
        const double f = count == 1 ? start : start + i * (end - start) / (count - 1);
        TouchstonePoint p = interp.at(f);
        p.freq = f;
        out.push_back(std::move(p));
    }
    return out;
}

// An MLIN match on an ordinary device is resampled to at most 60 points over the band, with line
// and stub limits capped at 50 mm. Other matches use the sweep's grid and the set-up's limits.
// Only a Z2P_E device gets seeds, one per output port, from its reflection at the point nearest
// f0.
MatchPreparation prepareMatch(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band) {
    MatchPreparation prep;
    const bool z2pe = isZ2PE(dut);
    const bool mlin = m.matchComponentType == "MLIN";
    // Lets pts bind to an empty list when the device has no file, so the resampler returns no
    // points.
    const std::vector<TouchstonePoint> empty;
    const auto& pts = dut.s2pFile ? dut.s2pFile->s2pData : empty;
    if (mlin && !z2pe) {
        prep.points = _resampleDutDataForMatch(
            m, pts, 60, std::isfinite(band.lo) ? std::optional(band.lo) : std::nullopt,
            std::isfinite(band.hi) ? std::optional(band.hi) : std::nullopt);
        prep.maxStubMm = std::min(m.maxStub, 50.0);
        prep.maxTLMm = std::min(m.maxTL, 50.0);
    } else {
        prep.points = _resampleDutDataForMatch(m, pts);
        prep.maxStubMm = m.maxStub;
        prep.maxTLMm = m.maxTL;
    }
    // Seeds are made only for Z2P_E, and an empty resample leaves nothing to read.
    if (!z2pe || prep.points.empty()) return prep;

    const int n = portCountOf(prep.points.front().sParams.size());
    std::map<int, std::vector<double>> seeds;
    for (int p : band.ports) {
        const auto t = m.outputTopologies.find(p);
        const MatchTopology topo = t != m.outputTopologies.end() ? t->second : MatchTopology::l_sh_dut;
        // Finds the point nearest f0; because the test is <=, a later point at equal distance
        // wins.
        const TouchstonePoint* near = &prep.points.front();
        for (const TouchstonePoint& q : prep.points)
            if (std::abs(q.freq - band.f0) <= std::abs(near->freq - band.f0)) near = &q;
        // The diagonal index p*n+p picks the port's own reflection; a negative port, or one beyond
        // the data, gets no seed.
        const std::size_t idx = static_cast<std::size_t>(p) * n + p;
        if (p < 0 || idx >= near->sParams.size()) continue;
        const Complex z = MatchingCalculator::sToZ(near->sParams[idx]);
        const bool three = topo == MatchTopology::t_type || topo == MatchTopology::pi_type ||
                           topo == MatchTopology::double_stub;
        // A line match with a three-element topology is seeded from the single-stub solution, with
        // lengths in metres (mm divided by 1000). For T, the first element is the minimum line;
        // for pi and double stub, the last is the minimum stub.
        if (mlin && three) {
            const auto seed = Z2PEngine::getZ2PSingleStubSeed(
                z, band.f0, m.maxTL / 1000.0, m.maxStub / 1000.0, m.minTL / 1000.0, m.minStub / 1000.0,
                m.cond, m.er, mm(m.h, m.hUnit) / 1000.0, mm(m.t, m.tUnit) / 1000.0, m.tand,
                mm(m.calcW, m.calcWUnit) / 1000.0);
            if (!seed) continue;
            if (topo == MatchTopology::t_type)
                seeds[p] = {m.minTL / 1000.0, seed->stubLen_m, seed->seriesLen_m};
            else
                seeds[p] = {seed->stubLen_m, seed->seriesLen_m, m.minStub / 1000.0};
        } else if (!mlin && (topo == MatchTopology::t_type || topo == MatchTopology::pi_type)) {
            // An L/C T or pi match gets an LC seed with the series maxima raised to at least 120,
            // the same widening buildMatchRequest and tuneBoundsOf apply to an L/C Z2P_E match.
            LCTuningRanges r{m.minSeL, std::max(m.maxSeL, 120.0), m.minShL, m.maxShL,
                             m.minSeC, std::max(m.maxSeC, 120.0), m.minShC, m.maxShC};
            if (auto seed = Z2PEngine::getZ2PLCMatchSeed(m.outputCircuitCfg, topo, z, band.f0, r))
                seeds[p] = *seed;
        }
    }
    // prep.seeds stays unset, rather than empty, when no port got a seed.
    if (!seeds.empty()) prep.seeds = std::move(seeds);
    return prep;
}

// Throws an Error before building anything when the input port or any band port lies outside the
// resampled data's port count. A device with no points counts as one port.
MatchRequest buildMatchRequest(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band,
                               const MatchPreparation& prep, bool autoTopo, MatchTopology forceInputTopo,
                               const std::map<int, MatchTopology>& forceOutputTopos) {
    const bool z2pe = isZ2PE(dut);
    const int n = prep.points.empty() ? 1 : portCountOf(prep.points.front().sParams.size());
    if (dut.snpPortIn - 1 < 0 || dut.snpPortIn - 1 >= std::max(n, 1))
        throw Error("input port " + std::to_string(dut.snpPortIn) + " lies outside the device");
    for (int p : band.ports)
        if (p < 0 || p >= std::max(n, 1))
            throw Error("output port " + std::to_string(p + 1) + " lies outside the device");

    MatchRequest r;
    // tJunctionOverride is set, to false, only for Z2P_E; other devices keep the request's
    // default.
    if (z2pe) r.tJunctionOverride = false;
    // The networks are placed as ideal lines, and a microstrip match places every network as lines.
    r.idealLines = MatchRequest::IdealLines{50.0, idealLineDegreesPerMetreGHz(m)};
    const bool mlin = m.matchComponentType == "MLIN";
    r.dutData = prep.points;
    r.isZ2PE = z2pe;
    r.inputConfig = mlin ? CircuitConfig::transmissionLine : m.inputCircuitCfg;
    r.inputPort = dut.snpPortIn - 1;
    r.inputTargetZ = Complex(m.inputTargetZReal, m.inputTargetZImag);
    // Line width and substrate dimensions go to the engine in millimetres, with mil converted by
    // mm().
    r.lineWidthMm = mm(m.calcW, m.calcWUnit);
    r.bandwidthMHz = band.widthMHz;
    r.centerFreqGHz = band.centreGHz;
    r.tuneFreqGHz = band.f0;
    const bool lcZ2pe = z2pe && m.matchComponentType == "L/C";
    // For an L/C Z2P_E match the series maxima are raised to at least 120, matching the seed
    // ranges in prepareMatch and the bounds in tuneBoundsOf.
    r.maxCpF = lcZ2pe ? std::max(m.maxSeC, 120.0) : m.maxSeC;
    r.maxLnH = lcZ2pe ? std::max(m.maxSeL, 120.0) : m.maxSeL;
    r.tuneMode = m.tuneMode;
    r.inputTargetRL = m.inputTargetRL;
    r.targetMode = m.targetMode;
    // A one-port has only its input network; a port named by several markers is matched once, at
    // its first marker, since the engine would otherwise place two networks behind each other.
    std::vector<std::size_t> entries;
    // The find over ports[0..i) keeps only a port's first occurrence, and the input port is
    // dropped. For example, with input port 0, ports {1, 2, 1, 0} give entries {0, 1}.
    if (n > 1)
        for (std::size_t i = 0; i < band.ports.size(); ++i)
            if (std::find(band.ports.begin(), band.ports.begin() + i, band.ports[i]) ==
                    band.ports.begin() + i &&
                band.ports[i] != dut.snpPortIn - 1)
                entries.push_back(i);
    for (std::size_t i : entries) {
        r.outputBWs.push_back(band.bwsMHz[i]);
        r.outputFreqs.push_back(band.freqsGHz[i]);
        r.outputPorts.push_back(band.ports[i]);
    }
    r.subTanD = m.tand;
    r.subTmm = mm(m.t, m.tUnit);
    r.subRoughMm = mm(m.rough, m.roughUnit);
    r.subHmm = mm(m.h, m.hUnit);
    r.subEr = m.er;
    r.subCond = m.cond;
    r.forceOutputTopos = forceOutputTopos;
    // Target impedances follow outputPorts' order; a port missing from the maps gets 50 + j0 ohms.
    for (int p : r.outputPorts) {
        const auto re = m.outZRealMap.find(p);
        const auto im = m.outZImagMap.find(p);
        r.outputTargetZs.emplace_back(re != m.outZRealMap.end() ? re->second : 50.0,
                                      im != m.outZImagMap.end() ? im->second : 0.0);
    }
    r.outputTargetRLMap = m.outputTargetRLMap;
    r.outputSeeds = prep.seeds;
    // MLIN forces line networks on both sides, whatever families the set-up chose.
    r.outputConfig = mlin ? CircuitConfig::transmissionLine : m.outputCircuitCfg;
    r.minTLmm = m.minTL;
    r.minStubmm = m.minStub;
    r.minLnH = m.minSeL;
    r.minCpF = m.minSeC;
    r.shuntRanges = MatchRequest::ShuntRanges{m.minShL, m.maxShL, m.minShC, m.maxShC};
    r.maxTLmm = prep.maxTLMm;
    r.maxStubmm = prep.maxStubMm;
    r.componentType = m.matchComponentType;
    r.autoTopo = autoTopo;
    r.autoCircuitCfg = m.isAutoCircuitCfg;
    r.forceInputTopo = forceInputTopo;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Placing

std::vector<BlockType> _mapTopologyToBlockTypes(MatchTopology topology, CircuitConfig family, bool isInput) {
    // The family picks the series and shunt kinds: series L with shunt C by default, series C with
    // shunt L, or a series line with an open stub. The L-sections are mirrored between input and
    // output, so l_sh_port gives shunt then series on the input and series then shunt on an
    // output.
    BlockType se = BlockType::seriesL, sh = BlockType::shuntC;
    if (family == CircuitConfig::seriesC) {
        se = BlockType::seriesC;
        sh = BlockType::shuntL;
    } else if (family == CircuitConfig::transmissionLine) {
        se = BlockType::seriesLine;
        sh = BlockType::shuntStubOpen;
    }
    switch (topology) {
        case MatchTopology::l_sh_port:
            return isInput ? std::vector{sh, se} : std::vector{se, sh};
        case MatchTopology::l_sh_dut:
            return isInput ? std::vector{se, sh} : std::vector{sh, se};
        case MatchTopology::pi_type:
            return {sh, se, sh};
        case MatchTopology::t_type:
            return {se, sh, se};
        case MatchTopology::double_stub:
            // A double stub is stub, line, stub for lines; in an L/C family it becomes a
            // two-element series-then-shunt section.
            if (family == CircuitConfig::transmissionLine) return {sh, se, sh};
            return {se, sh};
    }
    return {};
}

// The phase per metre per GHz of a line of the set-up's width on its substrate, with eeff taken at
// the tune frequency. sqrt(eeff) over the speed of light gives seconds per metre, times 1e9 gives
// per GHz, and times 360 gives degrees. For example, an eeff of 4 gives about 2402 degrees per
// metre per GHz.
double idealLineDegreesPerMetreGHz(const SimCircuit& c) {
    const double hM = SimCircuit::_convertToMeters(c.h, c.hUnit);
    const double tM = SimCircuit::_convertToMeters(c.t, c.tUnit);
    const double wM = SimCircuit::_convertToMeters(c.calcW, c.calcWUnit);
    const double eeff =
        SimCircuit::_analyzeMicrostrip(wM, hM, tM, c.er, c.tuneFreq, c.substrateOptions()).eeff;
    return std::sqrt(eeff) / 2.997925e8 * 1e9 * 360.0;
}

// Makes one block for each kind paired with a value; surplus kinds or values are ignored. A zero
// non-line value changes kind: a series element becomes series R and a shunt element becomes shunt
// C. Lines become blocks of value 50 whose value2 is the electrical length in degrees at the tune
// frequency.
std::vector<CircuitBlock> _createBlocksWithRealData(const SimCircuit& c, const std::vector<BlockType>& kinds,
                                                    const std::vector<double>& values, bool isReal,
                                                    const std::vector<std::string>& partNumbers,
                                                    const PartDataByNumber& partData) {
    std::vector<CircuitBlock> blocks;
    const std::size_t count = std::min(kinds.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        BlockType kind = kinds[i];
        const double v = values[i];
        const std::string pn = isReal && i < partNumbers.size() ? partNumbers[i] : "";
        const bool line = kind == BlockType::seriesLine || kind == BlockType::shuntStubOpen;
        if (std::abs(v) < 1e-15 && !line) {
            const std::string_view nm = name(kind);
            if (nm.find("series") != std::string_view::npos)
                kind = BlockType::seriesR;
            else if (nm.find("shunt") != std::string_view::npos)
                kind = BlockType::shuntC;
        }
        RFFilePtr file;
        // Part data is fetched only for real, non-line blocks with a part number other than "OPEN"
        // or "0 Ohm", and only when a lookup is given.
        if (isReal && !pn.empty() && pn != "OPEN" && pn != "0 Ohm" && !line && partData) file = partData(pn);

        double value = v, value2 = 0.0;
        if (line) {
            // A line is laid out as the ideal match placed it; a real one is made physical with the
            // circuit it stands in (makeLinesPhysical), which its junctions depend on.
            const double fGHz = c.tuneFreq;
            // v is a length in metres; theta is in degrees at fGHz, or at 1 GHz when the tune
            // frequency is 0, and is rounded to 0.1°. For example, 0.01 m at 2402 degrees per
            // metre per GHz and 2 GHz gives 48.0°.
            const double theta = v * idealLineDegreesPerMetreGHz(c) * (fGHz == 0.0 ? 1.0 : fGHz);
            value = 50.0;
            value2 = std::round(theta * 10.0) / 10.0;
        } else if (!isReal) {
            // Ideal values are rounded to two decimals in nH or pF, so 3.456e-9 H becomes 3.46e-9
            // H.
            if (kind == BlockType::seriesL || kind == BlockType::shuntL)
                value = std::round(v * 1e9 * 100.0) / 100.0 * 1e-9;
            else if (kind == BlockType::seriesC || kind == BlockType::shuntC)
                value = std::round(v * 1e12 * 100.0) / 100.0 * 1e-12;
        }
        // Every block is a two-port from port 1 to port 2 at the tune frequency. Lines are never
        // marked real here, even in a real network; makeLinesPhysical does that.
        blocks.push_back(CircuitBlock{.id = CircuitBlock::nextId(),
                                      .type = kind,
                                      .value = value,
                                      .value2 = value2,

                                      .designFreq = c.tuneFreq,
                                      .s2pFile = file,
                                      .isBypassed = false,
                                      .snpPortIn = 1,
                                      .snpPortOut = 2,
                                      .isReal = isReal && !line,
                                      .isReal2 = false});
    }
    return blocks;
}

// A port without values gives an empty list. Otherwise the values are returned device-first,
// reversed only when reversesOutput says so; an l_sh_dut result {a, b} becomes {b, a}.
std::vector<double> outputValuesDeviceFirst(const MatchingResult& r, int port) {
    const auto it = r.outValues.find(port);
    if (it == r.outValues.end()) return {};
    std::vector<double> v = it->second;
    const auto t = r.outTopologies.find(port);
    const MatchTopology topo = t != r.outTopologies.end() ? t->second : MatchTopology::l_sh_dut;
    if (reversesOutput(topo, v.size())) std::reverse(v.begin(), v.end());
    return v;
}

// An input result replaces inputBlocks. An output result replaces the branch keyed port+1, since
// branches use 1-based keys, and is skipped when the result has no values for that port. Both
// paths place ideal blocks and clear the selection.
void _applySequentialMatch(SimulatorModel& m, const MatchingResult& r, bool isInput, int port) {
    const bool mlin = m.matchComponentType == "MLIN";
    if (isInput) {
        const CircuitConfig family = mlin ? CircuitConfig::transmissionLine : r.config;
        m.inputBlocks = _createBlocksWithRealData(m, _mapTopologyToBlockTypes(r.topology, family, true),
                                                  inputValues(r), false);
        m.clearSelection();
        return;
    }
    if (!r.outValues.count(port)) return;
    const auto t = r.outTopologies.find(port);
    const MatchTopology topo = t != r.outTopologies.end() ? t->second : MatchTopology::l_sh_dut;
    const auto c = r.outConfigs.find(port);
    CircuitConfig family = c != r.outConfigs.end() ? c->second : m.outputCircuitCfg;
    if (mlin) family = CircuitConfig::transmissionLine;
    m.outputBranches[port + 1] = _createBlocksWithRealData(m, _mapTopologyToBlockTypes(topo, family, false),
                                                           outputValuesDeviceFirst(r, port), false);
    m.clearSelection();
}

namespace {

// A line or stub made physical by makeLinesPhysical: its length is what the solve moves, in turns of
// half a guided wave at the tune frequency, which leave a lossless line or stub as it was.
struct SolvedLength {
    // Points into the input chain or a branch's vector, so those vectors must not be resized while
    // the solve runs.
    CircuitBlock* block = nullptr;
    // The solve's unit of length: the physical length of a 180° line of the block's impedance at
    // f0.
    double halfWave = 0.0;  // m
};

// x of a x = b for a small dense system (row-major a), by elimination with partial pivoting; none
// when it is singular.
std::optional<std::vector<double>> solveDense(std::vector<double> a, std::vector<double> b) {
    // Works on its own copies of a and b. A pivot whose size is not above 1e-300, NaN included,
    // counts as singular.
    const std::size_t n = b.size();
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
        if (!(std::abs(a[pivot * n + col]) > 1e-300)) return std::nullopt;
        if (pivot != col) {
            for (std::size_t k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
            std::swap(b[col], b[pivot]);
        }
        for (std::size_t r = col + 1; r < n; ++r) {
            const double f = a[r * n + col] / a[col * n + col];
            for (std::size_t k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row; the i-- > 0 form lets the unsigned index stop after row
    // 0.
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k) sum -= a[i * n + k] * x[k];
        x[i] = sum / a[i * n + i];
    }
    return x;
}

// Damped Gauss-Newton on `residual` from `start`; the point with the smallest squared residual seen.
template <class Residual>
std::pair<std::vector<double>, double> leastSquares(const Residual& residual, std::vector<double> x) {
    const auto norm = [](const std::vector<double>& r) {
        double sum = 0.0;
        for (double v : r) sum += v * v;
        // A NaN or overflowed sum becomes infinity, so it can never count as an improvement.
        return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
    };
    std::vector<double> r = residual(x);
    double cost = norm(r);
    double damping = 1e-3;
    constexpr double kStep = 1e-7;
    for (int iteration = 0; iteration < 200 && cost > 1e-24 && damping < 1e10; ++iteration) {
        const std::size_t n = x.size(), m = r.size();
        std::vector<double> jac(m * n);
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<double> moved = x;
            moved[j] += kStep;
            const std::vector<double> rj = residual(moved);
            for (std::size_t i = 0; i < m; ++i) jac[i * n + j] = (rj[i] - r[i]) / kStep;
        }
        std::vector<double> jtj(n * n), jtr(n);
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = 0; b < n; ++b)
                for (std::size_t i = 0; i < m; ++i) jtj[a * n + b] += jac[i * n + a] * jac[i * n + b];
            for (std::size_t i = 0; i < m; ++i) jtr[a] -= jac[i * n + a] * r[i];
        }
        for (std::size_t a = 0; a < n; ++a) jtj[a * n + a] += damping * (1.0 + jtj[a * n + a]);
        const auto step = solveDense(std::move(jtj), std::move(jtr));
        if (!step) {
            damping *= 10.0;
            continue;
        }
        std::vector<double> next = x;
        for (std::size_t j = 0; j < n; ++j) next[j] += (*step)[j];
        std::vector<double> rn = residual(next);
        const double nextCost = norm(rn);
        if (nextCost < cost) {
            x = std::move(next);
            r = std::move(rn);
            cost = nextCost;
            damping = std::max(damping / 4.0, 1e-12);
        } else {
            damping *= 5.0;
        }
    }
    return {x, cost};
}

bool isLine(BlockType t) {
    return t == BlockType::seriesLine || t == BlockType::shuntStubOpen;
}

}  // namespace

void makeLinesPhysical(const SimCircuit& c, const CircuitBlock& dut, std::vector<CircuitBlock>& input,
                       std::map<int, std::vector<CircuitBlock>>& branches) {
    // A tune frequency that is zero, negative or not finite is replaced by 1 GHz.
    const double f0 = c.tuneFreq > 0.0 && std::isfinite(c.tuneFreq) ? c.tuneFreq : 1.0;
    // The circuit at the tune frequency alone, fed where the device is fed.
    SimCircuit at = c;
    // The two points both sit at f0; atTune reads the first.
    at.startFreq = at.endFreq = f0;
    at.numPoints = 2;
    at.inputPortIndex = dut.snpPortIn;
    const int n = dut.s2pFile ? devicePortCount(*dut.s2pFile) : 2;
    // The input port is clamped into the device; a device without a file counts as two ports.
    const int in = std::clamp(dut.snpPortIn - 1, 0, std::max(n, 1) - 1);
    const auto atTune = [&] { return at._simulateCircuitOnce(dut, input, branches).front().sParams; };

    std::vector<SolvedLength> solved;
    std::vector<int> ports;
    // Made physical where the ideal line stood, its length first moved past the junctions beside it.
    const auto convert = [&](std::vector<CircuitBlock>& chain, int port) {
        const std::size_t first = solved.size();
        for (CircuitBlock& b : chain) {
            if (!isLine(b.type)) continue;
            // Every stub gets a T-junction, even one already real, whose length is left alone.
            if (b.type == BlockType::shuntStubOpen) b.hasTJunction = true;
            if (b.isReal) continue;
            // The electrical length is rescaled from the block's design frequency to f0; for
            // example, 90° designed at 1 GHz becomes 180° at 2 GHz.
            const double theta = b.designFreq > 0.0 ? b.value2 * f0 / b.designFreq : b.value2;
            const auto [length, width] = c._synthesizeMicrostrip(b.value, theta, f0);
            // The half-wave is synthesised before b.value is overwritten with the width, since
            // both syntheses read b.value as the impedance.
            solved.push_back({&b, c._synthesizeMicrostrip(b.value, 180.0, f0).first});
            b.value = width;
            b.value2 = length;
            b.isReal = true;
        }
        // A port joins the solve once, and only when its chain converted at least one line.
        if (solved.size() > first && port >= 0 && port < std::max(n, 1) &&
            std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    };
    // The target is the ideal circuit's S-parameters at f0, taken before any line is converted.
    const SParamList target = atTune();
    convert(input, in);
    for (auto& [port, chain] : branches)
        if (port - 1 != in) convert(chain, port - 1);
    // Nothing was ideal, so there is nothing to solve.
    if (solved.empty()) return;

    // The first estimate: each stub shortened by its junction's extension and each line beside a
    // junction by the main line's reference-plane shift there.
    const double hM = SimCircuit::_convertToMeters(c.h, c.hUnit),
                 tM = SimCircuit::_convertToMeters(c.t, c.tUnit),
                 wMain = SimCircuit::_convertToMeters(c.calcW, c.calcWUnit);
    const MicrostripOptions options = c.substrateOptions();
    const MicrostripAnalysis main = SimCircuit::_analyzeMicrostrip(wMain, hM, tM, c.er, f0, options);
    std::vector<double> plain, estimate;
    // plain holds each length, in half-waves, as synthesised, with no junction correction.
    for (const SolvedLength& s : solved) plain.push_back(s.block->value2 / s.halfWave);
    estimate = plain;
    const auto indexOf = [&](const CircuitBlock* b) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < solved.size(); ++i)
            if (solved[i].block == b) return i;
        return std::nullopt;
    };
    const auto shorten = [&](std::vector<CircuitBlock>& chain) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const CircuitBlock& stub = chain[k];
            if (stub.type != BlockType::shuntStubOpen || !stub.isReal) continue;
            const MicrostripAnalysis own =
                SimCircuit::_analyzeMicrostrip(stub.value, hM, tM, c.er, f0, options);
            const MteeResult tee = MicrostripPhysics::calcHammerstadMTEE(
                c.er, own.eeff, main.eeff, f0 * 1e9, hM, stub.value, wMain, own.z0, main.z0);
            // The stub is shortened by its junction's extension. The series lines directly beside
            // it are shortened by the main line's shift.
            if (const auto i = indexOf(&stub)) estimate[*i] -= tee.stubExtension / solved[*i].halfWave;
            // At k = 0, k - 1 wraps to a huge index, which the size check rejects.
            for (std::size_t side : {k - 1, k + 1})
                if (side < chain.size() && chain[side].type == BlockType::seriesLine)
                    if (const auto i = indexOf(&chain[side]))
                        estimate[*i] -= tee.mainShift1 / solved[*i].halfWave;
        }
    };
    shorten(input);
    for (auto& [port, chain] : branches) shorten(chain);

    // Turns of half a wave change nothing of a lossless line, so a length never goes below zero.
    const auto lengthOf = [](double turns) { return turns < 0.0 ? turns - std::floor(turns) : turns; };
    const auto place = [&](const std::vector<double>& turns) {
        for (std::size_t i = 0; i < solved.size(); ++i)
            solved[i].block->value2 = lengthOf(turns[i]) * solved[i].halfWave;
    };
    // What the search scored of a port is its reflection's size: each port's reflection is matched up
    // to a turn of its phase (the last unknowns), which a junction's main line at the port may take.
    const auto residual = [&](const std::vector<double>& x) {
        place(x);
        const SParamList s = atTune();
        std::vector<double> r;
        for (std::size_t j = 0; j < ports.size(); ++j) {
            const auto k = static_cast<std::size_t>(ports[j]) * std::max(n, 1) + ports[j];
            // An entry missing from either list is left out of the residual.
            if (k >= s.size() || k >= target.size()) continue;
            const double turn = x[solved.size() + j];
            const Complex d = s[k] - target[k] * Complex(std::cos(turn), std::sin(turn));
            r.push_back(d.re);
            r.push_back(d.im);
        }
        return r;
    };
    // Where no start reaches a finite residual (data without a number there), the lengths stay as
    // synthesised.
    std::vector<double> best = plain;
    double bestCost = std::numeric_limits<double>::infinity();
    // The first start is the junction-corrected estimate, the second the plain lengths, with the
    // phase unknowns starting at 0. The second start is skipped once a cost under 1e-20 is
    // reached.
    for (std::vector<double> start : {estimate, plain}) {
        start.resize(solved.size() + ports.size(), 0.0);
        auto [x, cost] = leastSquares(residual, start);
        if (cost < bestCost) {
            best = std::move(x);
            bestCost = cost;
        }
        if (bestCost < 1e-20) break;
    }
    place(best);
}

// ---------------------------------------------------------------------------------------------
// Fine-tuning and tests

namespace {

// The sweep of the device with the result's networks in place, as the fine-tuning builds them.
std::vector<TouchstonePoint> withNetworks(const SimCircuit& c, const MatchingResult& r,
                                          const CircuitBlock& dut) {
    // An output family missing from the result defaults to seriesL. Values are placed device-first
    // and lines stay ideal, so this sweep is of the ideal networks.
    const auto input = _createBlocksWithRealData(c, _mapTopologyToBlockTypes(r.topology, r.config, true),
                                                 inputValues(r), false);
    std::map<int, std::vector<CircuitBlock>> outputs;
    for (const auto& [port, values] : r.outValues) {
        const auto t = r.outTopologies.find(port);
        const MatchTopology topo = t != r.outTopologies.end() ? t->second : MatchTopology::l_sh_dut;
        const auto f = r.outConfigs.find(port);
        const CircuitConfig family = f != r.outConfigs.end() ? f->second : CircuitConfig::seriesL;
        outputs[port + 1] = _createBlocksWithRealData(c, _mapTopologyToBlockTypes(topo, family, false),
                                                      outputValuesDeviceFirst(r, port), false);
    }
    return c._simulateCircuitOnce(dut, input, outputs);
}

// The worst reflection in dB of entry `own` over the sweep's points in the band; of the point nearest
// to the band's centre when none lies in it. None without points.
std::optional<double> worstInBandDb(const std::vector<TouchstonePoint>& points, std::size_t own,
                                    double centreGHz, double widthGHz) {
    std::optional<double> worst;
    const TouchstonePoint* nearest = nullptr;
    for (const TouchstonePoint& p : points) {
        if (p.sParams.size() <= own) continue;
        if (!nearest || std::abs(p.freq - centreGHz) < std::abs(nearest->freq - centreGHz)) nearest = &p;
        if (p.freq < centreGHz - widthGHz / 2.0 || p.freq > centreGHz + widthGHz / 2.0) continue;
        // Magnitudes are floored at 1e-9, so a perfect match reads -180 dB rather than -inf.
        const double level = 20.0 * std::log10(std::max(p.sParams[own].abs(), 1e-9));
        worst = worst ? std::max(*worst, level) : level;
    }
    // The nearest point is chosen regardless of the band, so a band falling between two sweep
    // points still gets a value.
    if (!worst && nearest) worst = 20.0 * std::log10(std::max(nearest->sParams[own].abs(), 1e-9));
    return worst;
}

}  // namespace

// The input port uses the input target, and an output port without its own target also uses the
// input target.
double PortTargets::of(int port, int inputPort) const {
    if (port == inputPort) return inputDb;
    const auto it = outputDb.find(port);
    return it != outputDb.end() ? it->second : inputDb;
}

PortTargets portTargetsOf(const SimulatorModel& m) {
    return PortTargets{m.inputTargetRL, m.outputTargetRLMap};
}

// Compares each port's worst in-band reflection with and without the networks. A port worse by
// more than 1e-6 dB is recorded as given up when it is still within its target. Otherwise the
// first such port becomes worse. For example, alone -20, placed -12 and target -10 dB is given up;
// placed -8 dB would be worse.
DeviceComparison placedLeavesDeviceWorse(const SimCircuit& c, const CircuitBlock& dut,
                                         const std::vector<TouchstonePoint>& placed, const MatchBand& band,
                                         const PortTargets& targets) {
    // The device alone: the same sweep with empty input and output chains.
    const auto alone = c._simulateCircuitOnce(dut, {}, {});
    const int n = placed.empty() ? 1 : portCountOf(placed.front().sParams.size());
    // The input port is always checked, clamped into the placed data's port count; band ports are
    // checked only on a multi-port.
    const int input = std::clamp(dut.snpPortIn - 1, 0, n - 1);
    std::vector<int> ports{input};
    if (n > 1)
        for (int p : band.ports)
            if (p >= 0 && p < n && std::find(ports.begin(), ports.end(), p) == ports.end())
                ports.push_back(p);
    const double widthGHz = band.widthMHz / 1000.0;
    DeviceComparison out;
    for (int p : ports) {
        const auto own = static_cast<std::size_t>(p) * n + p;
        const auto placedDb = worstInBandDb(placed, own, band.centreGHz, widthGHz);
        const auto aloneDb = worstInBandDb(alone, own, band.centreGHz, widthGHz);
        // A network that changes nothing is no worse; rounding noise is not a change.
        if (!placedDb || !aloneDb || !(*placedDb > *aloneDb + 1e-6)) continue;
        const WorseThanDevice w{p, *placedDb, *aloneDb, targets.of(p, input)};
        // A port may give up what it had beyond its target so that another reaches its own.
        if (w.placedDb <= w.targetDb)
            out.gaveUp.push_back(w);
        else if (!out.worse)
            out.worse = w;
    }
    return out;
}

DeviceComparison matchLeavesDeviceWorse(const SimCircuit& c, const CircuitBlock& dut, const MatchingResult& r,
                                        const MatchBand& band, const PortTargets& targets) {
    return placedLeavesDeviceWorse(c, dut, withNetworks(c, r, dut), band, targets);
}

namespace {

// Names the port's own reflection with 1-based port numbers.
std::string reflectionName(int port) {
    return sParamName(port + 1, port + 1, port + 1);
}

}  // namespace

std::string worseThanDeviceText(const WorseThanDevice& w) {
    return "leaves " + reflectionName(w.port) + " at " + toFixed(w.placedDb, 2) +
           " dB in the tuning band, worse than the device alone (" + toFixed(w.aloneDb, 2) +
           " dB) and outside its target (" + toFixed(w.targetDb, 2) + " dB).";
}

// Each entry starts with a space so it can follow another sentence; the text is empty when nothing
// was given up.
std::string gaveUpText(const std::vector<WorseThanDevice>& gaveUp) {
    std::string text;
    for (const WorseThanDevice& w : gaveUp)
        text += " " + reflectionName(w.port) + " went from " + toFixed(w.aloneDb, 2) + " dB to " +
                toFixed(w.placedDb, 2) + " dB, within its target (" + toFixed(w.targetDb, 2) + " dB).";
    return text;
}

// The worst in-band reflection at the input in dB, where lower is better. It is 0 dB when no point
// lies in the band, which any real match beats. With snpPortIn 2 on a two-port, the index is 3
// (port 2's own reflection).
double _evaluateMatchPerformance(const SimCircuit& c, const MatchingResult& r, const CircuitBlock& dut,
                                 double centreGHz, double widthGHz) {
    const auto points = withNetworks(c, r, dut);
    // The input port's own reflection: S11 unless the set-up feeds the device at another port.
    const int n = points.empty() ? 1 : portCountOf(points.front().sParams.size());
    const int in = dut.snpPortIn - 1;
    const std::size_t own = in > 0 && in < n ? static_cast<std::size_t>(in) * n + in : 0;
    double worst = -999.0;
    bool any = false;
    for (const TouchstonePoint& p : points) {
        if (p.freq < centreGHz - widthGHz / 2.0 || p.freq > centreGHz + widthGHz / 2.0) continue;
        if (p.sParams.size() <= own) continue;
        any = true;
        worst = std::max(worst, 20.0 * std::log10(std::max(p.sParams[own].abs(), 1e-9)));
    }
    return any ? worst : 0.0;
}

// Missing values become 0, and value3 is cleared when there are fewer than three.
MatchingResult _updateResultInputVals(const MatchingResult& r, const std::vector<double>& values) {
    MatchingResult out = r;
    out.value1 = values.size() > 0 ? values[0] : 0.0;
    out.value2 = values.size() > 1 ? values[1] : 0.0;
    out.value3 = values.size() > 2 ? std::optional(values[2]) : std::nullopt;
    return out;
}

MatchingResult _updateResultOutputVals(const MatchingResult& r, int port, const std::vector<double>& values) {
    MatchingResult out = r;
    out.outValues[port] = values;
    return out;
}

// Gives one range per value, in the values' own units: set-up limits in nH and pF are multiplied
// by 1e-9 and 1e-12, and limits in mm by 1e-3 to give metres. Each range is ordered whatever order
// its limits were set in. The line limits come from prep, so MLIN's 50 mm caps apply.
TuneBounds tuneBoundsOf(const SimulatorModel& m, const CircuitBlock& dut, const MatchingResult& r,
                        const MatchPreparation& prep) {
    const bool mlin = m.matchComponentType == "MLIN";
    // The search's own widening of the series ranges for an L/C match of a Z2P_E device.
    const bool lcZ2pe = isZ2PE(dut) && !mlin;
    auto range = [&](BlockType kind) -> TuneBounds::Range {
        auto ordered = [](double lo, double hi, double unit) {
            return TuneBounds::Range{std::min(lo, hi) * unit, std::max(lo, hi) * unit};
        };
        switch (kind) {
            case BlockType::seriesL:
                return ordered(m.minSeL, lcZ2pe ? std::max(m.maxSeL, 120.0) : m.maxSeL, 1e-9);
            case BlockType::shuntL:
                return ordered(m.minShL, m.maxShL, 1e-9);
            case BlockType::seriesC:
                return ordered(m.minSeC, lcZ2pe ? std::max(m.maxSeC, 120.0) : m.maxSeC, 1e-12);
            case BlockType::shuntC:
                return ordered(m.minShC, m.maxShC, 1e-12);
            case BlockType::seriesLine:
                return ordered(m.minTL, prep.maxTLMm, 1e-3);
            case BlockType::shuntStubOpen:
                return ordered(m.minStub, prep.maxStubMm, 1e-3);
            default:
                // Also reached by range(BlockType::port) for values beyond the known kinds, which
                // leaves them unbounded above.
                return {0.0, std::numeric_limits<double>::infinity()};
        }
    };
    TuneBounds b;
    const auto inKinds =
        _mapTopologyToBlockTypes(r.topology, mlin ? CircuitConfig::transmissionLine : r.config, true);
    const std::vector<double> in = inputValues(r);
    for (std::size_t i = 0; i < in.size(); ++i)
        b.input.push_back(i < inKinds.size() ? range(inKinds[i]) : range(BlockType::port));
    for (const auto& [port, values] : r.outValues) {
        const auto t = r.outTopologies.find(port);
        const MatchTopology topo = t != r.outTopologies.end() ? t->second : MatchTopology::l_sh_dut;
        const auto f = r.outConfigs.find(port);
        const CircuitConfig family = mlin ? CircuitConfig::transmissionLine
                                          : (f != r.outConfigs.end() ? f->second : m.outputCircuitCfg);
        // The kinds run from the device outwards; the values from the port inwards.
        const auto kinds = _mapTopologyToBlockTypes(topo, family, false);
        const bool reversed = reversesOutput(topo, values.size());
        auto& out = b.outputs[port];
        for (std::size_t i = 0; i < values.size(); ++i) {
            // k maps value i to its kind; for a reversed l_sh_dut pair, value 0 takes kind 1.
            const std::size_t k = reversed ? values.size() - 1 - i : i;
            out.push_back(k < kinds.size() ? range(kinds[k]) : range(BlockType::port));
        }
    }
    return b;
}

// A coordinate search. Each value is tried at (1 ± step) times itself, clamped to its bounds, and
// the better trial is kept only when it lowers the worst input reflection. There are up to 6
// rounds, with the step starting at 0.05 and multiplied by 0.6 each round (0.05, 0.03, 0.018,
// ...). The search stops after a round without change once the step is under 0.01; a cancel stops
// it between trials.
MatchingResult _fineTuneMatchingResult(const SimCircuit& c, const CircuitBlock& dut, const MatchingResult& r,
                                       double widthGHz, double centreGHz, const std::atomic<bool>* cancel,
                                       const TuneBounds* bounds) {
    MatchingResult current = r;
    double best = _evaluateMatchPerformance(c, current, dut, centreGHz, widthGHz);
    double step = 0.05;
    auto stopped = [&] { return cancel && cancel->load(); };
    // One multiplicative trial per position; returns whether it took a change.
    auto tune = [&](std::vector<double>& list, const std::vector<TuneBounds::Range>* ranges,
                    const std::function<MatchingResult(const std::vector<double>&)>& make) {
        bool changed = false;
        for (std::size_t j = 0; j < list.size() && !stopped(); ++j) {
            const double v = list[j];
            // Zero, negative or NaN values are never moved; a multiplicative step could not move a
            // zero anyway.
            if (!(v > 1e-15)) continue;
            std::vector<double> up = list, down = list;
            up[j] = v * (1.0 + step);
            down[j] = v * (1.0 - step);
            if (ranges && j < ranges->size()) {
                const auto [lo, hi] = (*ranges)[j];
                up[j] = std::clamp(up[j], lo, hi);
                down[j] = std::clamp(down[j], lo, hi);
            }
            MatchingResult ru = make(up), rd = make(down);
            const double eUp = _evaluateMatchPerformance(c, ru, dut, centreGHz, widthGHz);
            const double eDown = _evaluateMatchPerformance(c, rd, dut, centreGHz, widthGHz);
            // The comparisons are strict, so a tie between up and down, or with the best so far,
            // keeps neither.
            if (eUp < best && eUp < eDown) {
                list = up;
                // current moves on at once, so make builds each later trial on the change just
                // accepted.
                current = std::move(ru);
                best = eUp;
                changed = true;
            } else if (eDown < best && eDown < eUp) {
                list = down;
                current = std::move(rd);
                best = eDown;
                changed = true;
            }
        }
        return changed;
    };
    for (int round = 0; round < 6 && !stopped(); ++round) {
        std::vector<double> in = inputValues(current);
        bool changed = tune(in, bounds ? &bounds->input : nullptr,
                            [&](const std::vector<double>& v) { return _updateResultInputVals(current, v); });
        // The ports are copied first because accepting a change replaces current, whose map the
        // loop would otherwise be walking.
        std::vector<int> ports;
        for (const auto& [p, v] : current.outValues) ports.push_back(p);
        for (int p : ports) {
            // A copy of the port's values; tune writes accepted changes both into this copy and
            // into current.
            std::vector<double> out = current.outValues[p];
            const std::vector<TuneBounds::Range>* ranges = nullptr;
            if (bounds)
                if (const auto it = bounds->outputs.find(p); it != bounds->outputs.end())
                    ranges = &it->second;
            changed |= tune(out, ranges, [&](const std::vector<double>& v) {
                return _updateResultOutputVals(current, p, v);
            });
        }
        if (!changed && step < 0.01) break;
        step *= 0.6;
    }
    return current;
}

// Magnitude limits come from dB targets; -10 dB gives 10^(-0.5), about 0.316. The input's worst
// in-band magnitude must be within its limit, and every output port within its own limit (the
// input's when unset). A result without in-band points fails. Points of another size, and
// one-ports, fall back to entries 0 and 3.
bool _matchingResultMeetsTargetRL(const MatchingResult& r, int inputPortIndex,
                                  const std::vector<int>& outputPorts, double centreGHz, double widthGHz,
                                  double inputTargetRL, const std::map<int, double>& outputTargetRL) {
    if (r.simulatedData.empty()) return false;
    const double inLimit = std::pow(10.0, inputTargetRL / 20.0);
    auto outLimit = [&](int p) {
        const auto it = outputTargetRL.find(p);
        return std::pow(10.0, (it != outputTargetRL.end() ? it->second : inputTargetRL) / 20.0);
    };
    const std::size_t m = r.simulatedData.front().sParams.size();
    // Fewer than two entries count as one port.
    const int n = m < 2 ? 1 : portCountOf(m);
    bool any = false;
    double worstIn = 0.0;
    bool outOk = true;
    for (const TouchstonePoint& p : r.simulatedData) {
        if (p.freq < centreGHz - widthGHz / 2.0 || p.freq > centreGHz + widthGHz / 2.0) continue;
        any = true;
        const std::size_t size = p.sParams.size();
        if (n > 1 && size == m) {
            const std::size_t ii = static_cast<std::size_t>(inputPortIndex) * n + inputPortIndex;
            if (inputPortIndex >= 0 && ii < size) worstIn = std::max(worstIn, p.sParams[ii].abs());
            for (int q : outputPorts) {
                const std::size_t k = static_cast<std::size_t>(q) * n + q;
                if (q >= 0 && k < size && p.sParams[k].abs() > outLimit(q)) outOk = false;
            }
        } else {
            if (size > 0) worstIn = std::max(worstIn, p.sParams[0].abs());
            const int q = outputPorts.empty() ? 1 : outputPorts.front();
            if (size >= 4 && p.sParams[3].abs() > outLimit(q)) outOk = false;
        }
    }
    return any && worstIn <= inLimit && outOk;
}

// Tells whether any placed line or stub reaches its maximum length; only MLIN matches are checked.
// A real block's value2 is its length in metres. An ideal block is synthesised at its design
// frequency, else at the tune frequency, else at 1 GHz.
bool _isMlinMatchAtTuningRangeMax(const SimulatorModel& m) {
    if (m.matchComponentType != "MLIN") return false;
    auto reaches = [&](const CircuitBlock& b) {
        if (b.type != BlockType::seriesLine && b.type != BlockType::shuntStubOpen) return false;
        double lengthMm;
        if (b.isReal) {
            lengthMm = b.value2 * 1000.0;
        } else {
            const double f = b.designFreq > 1e-9 ? b.designFreq : (m.tuneFreq > 0.0 ? m.tuneFreq : 1.0);
            lengthMm = m._synthesizeMicrostrip(b.value, b.value2, f).first * 1000.0;
        }
        return b.type == BlockType::seriesLine ? lengthMm >= m.maxTL : lengthMm >= m.maxStub;
    };
    for (const CircuitBlock& b : m.inputBlocks)
        if (reaches(b)) return true;
    for (const auto& [port, branch] : m.outputBranches)
        for (const CircuitBlock& b : branch)
            if (reaches(b)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The run

PlacedMatchNotice placedMatchNotice(const IdealSearchOutcome& outcome) {
    const std::string gaveUp = gaveUpText(outcome.gaveUp);
    if (outcome.beyondData.empty())
        return {StepOutcome::done,
                (outcome.fastL ? "Fast L-Match Found & Optimized!" : "Match Complete & Optimized!") + gaveUp};
    return {StepOutcome::partial,
            std::string(outcome.fastL ? "Fast L-Match" : "Ideal match") +
                " placed, judged in part on values no one measured: " + outcome.beyondData + "." + gaveUp};
}

std::string failedMatchText(const IdealSearchOutcome& outcome) {
    const std::string tail = "Try adjusting range or frequency.";
    if (!outcome.worse) return "Matching Failed. " + tail;
    return "Matching Failed: the best match found " + worseThanDeviceText(*outcome.worse) + " " + tail;
}

// With auto topology (except MLIN on Z2P_E), the search tries an L-section with its shunt at the
// port, then one at the device, each kept only if usable. MLIN on Z2P_E tries L at the port, L at
// the device, then a double stub, taking the first result. The full search runs only when nothing
// was found. A cancel at any stage returns with cancelled set and no result.
IdealSearchOutcome runIdealSearch(const SimulatorModel& m, const CircuitBlock& dut, const MatchBand& band,
                                  const IdealMatchProgress& progress) {
    IdealSearchOutcome out;
    auto report = [&](const std::string& text, double value) {
        if (progress.report) progress.report(text, value);
    };
    std::string text = "Ideal matching...";
    const bool mlin = m.matchComponentType == "MLIN";
    const bool z2pe = isZ2PE(dut);
    const MatchPreparation prep = prepareMatch(m, dut, band);
    // The match is judged, and shown, on the sweep's points in the band.
    out.beyondData = tuningBandBeyondData(dut, m, band.lo, band.hi, "hold its end values");

    auto tryMatch = [&](bool autoTopo, MatchTopology in, std::optional<MatchTopology> outAll) {
        std::map<int, MatchTopology> outs;
        for (int p : band.ports) {
            if (outAll) {
                outs[p] = *outAll;
            } else {
                const auto t = m.outputTopologies.find(p);
                outs[p] = t != m.outputTopologies.end() ? t->second : MatchTopology::l_sh_dut;
            }
        }
        MatchRequest req = buildMatchRequest(m, dut, band, prep, autoTopo, in, outs);
        req.cancel = progress.cancel;
        auto r = MatchingCalculator::calculateMatch(req);
        // A result that arrives after a cancel is dropped.
        if (progress.cancelled()) return std::optional<MatchingResult>();
        return r;
    };
    auto meets = [&](const MatchingResult& r) {
        return _matchingResultMeetsTargetRL(r, dut.snpPortIn - 1, band.ports, band.centreGHz,
                                            band.widthMHz / 1000.0, m.inputTargetRL, m.outputTargetRLMap);
    };
    // The trial circuits are fed where the placed one will be: at the device's input port.
    SimCircuit trial = m;
    trial.inputPortIndex = dut.snpPortIn;
    // Whatever the target, an L-section that leaves a port worse matched than no network at all and
    // outside its target is no match: the search goes on.
    const PortTargets targets = portTargetsOf(m);
    auto usable = [&](const MatchingResult& r) {
        // The return-loss target is enforced here only for L/C matches in target-return-loss mode;
        // every mode applies the worse-than-device test.
        if (!mlin && m.targetMode == TargetMode::targetReturnLoss && !meets(r)) return false;
        return !matchLeavesDeviceWorse(trial, dut, r, band, targets).worse;
    };

    std::optional<MatchingResult> result;
    if (m.isAutoTopology && !(mlin && z2pe)) {
        text = mlin ? "MLIN L-type match..." : "Searching for L-type match...";
        report(text, 0.3);
        result = tryMatch(false, MatchTopology::l_sh_port, MatchTopology::l_sh_port);
        // An L-section whose shunt sits at the port cannot reach a load above the port resistance;
        // when it misses the target, the mirrored section is tried before the full search.
        if (result && !usable(*result)) result.reset();
        if (!result && !progress.cancelled()) {
            report(text, 0.4);
            result = tryMatch(false, MatchTopology::l_sh_dut, MatchTopology::l_sh_dut);
            if (result && !usable(*result)) result.reset();
        }
        report(text, 0.5);
        // fastL is set only here, after the L-section attempts.
        out.fastL = result.has_value();
    }
    if (z2pe && mlin) {
        const struct {
            const char* text;
            double value;
            MatchTopology topo;
        } stages[] = {{"Z2P_E MLIN: trying L-type (SH@port)...", 0.32, MatchTopology::l_sh_port},
                      {"Z2P_E MLIN: trying L-type (SH@DUT)...", 0.38, MatchTopology::l_sh_dut},
                      {"Z2P_E MLIN: trying Double Stub...", 0.44, MatchTopology::double_stub}};
        for (const auto& s : stages) {
            if (result || progress.cancelled()) break;
            text = s.text;
            report(text, s.value);
            result = tryMatch(false, s.topo, s.topo);
            // The Z2P_E MLIN stages accept any result from the engine, without the usable test.
            if (result) report(text, 0.5);
        }
    }
    if (!result && !progress.cancelled()) {
        text = "Full topology search...";
        report(text, 0.3);
        // The full search uses auto topology only when the set-up asks for it, with the set-up's
        // input topology and each port's own output topology.
        result = tryMatch(m.isAutoTopology, m.inputTopology, std::nullopt);
        report(text, 0.5);
    }
    if (progress.cancelled()) {
        out.cancelled = true;
        return out;
    }
    if (!result) return out;

    report("Fine-tuning values...", 0.6);
    const TuneBounds bounds = tuneBoundsOf(m, dut, *result, prep);
    MatchingResult tuned = _fineTuneMatchingResult(trial, dut, *result, band.widthMHz / 1000.0,
                                                   band.centreGHz, progress.cancel, &bounds);
    if (progress.cancelled()) {
        out.cancelled = true;
        return out;
    }
    // A network that leaves a port worse over the tuning band than the device alone, and outside its
    // target, is never placed as a match.
    DeviceComparison judged = matchLeavesDeviceWorse(trial, dut, tuned, band, targets);
    out.worse = judged.worse;
    if (out.worse) return out;
    // Only a match that will be placed carries the given-up ports.
    out.gaveUp = std::move(judged.gaveUp);
    report("Applying match to circuit...", 0.8);
    // The texts are rewritten after fine-tuning so they show the tuned values.
    out.result = withValueTexts(std::move(tuned));
    return out;
}

// Resets the circuit while keeping the match ports and the set-up, puts the device back, and makes
// sure the active output port has a branch.
void resetForMatch(SimulatorModel& m, const CircuitBlock& dut, int activeOutputPort) {
    m._resetCircuit(true, ResetOptions{.keepMatchPorts = true, .keepSetup = true});
    m.dutBlock = dut;
    m.activeOutputPort = activeOutputPort;
    // The reset feeds the circuit at port 1; a device whose input the set-up moved to another port
    // must stay fed there, or the networks land on the wrong ports.
    m.inputPortIndex = dut.snpPortIn;
    // try_emplace adds an empty branch only when the port has none, leaving an existing one
    // untouched.
    m.outputBranches.try_emplace(activeOutputPort);
}

// The input network is always placed; output networks are placed only on a two-port, one per band
// port. The result and band are recorded, and a Z2P_E MLIN match is flagged.
void placeIdealMatch(SimulatorModel& m, const MatchBand& band, const MatchingResult& result) {
    _applySequentialMatch(m, result, true, -1);
    const int n = m.dutBlock && m.dutBlock->s2pFile ? devicePortCount(*m.dutBlock->s2pFile) : 1;
    if (n == 2)
        for (int p : band.ports) _applySequentialMatch(m, result, false, p);
    m.lastMatchResult = result;
    m.lastMatchCenterGHz = band.centreGHz;
    m.lastMatchBwMHz = band.widthMHz;
    if (m.dutBlock && isZ2PE(*m.dutBlock) && m.matchComponentType == "MLIN") m.z2peMlinMatched = true;
}

}  // namespace korvex

/*
 * Turns an ideal match into catalogue parts and simulates the result. runRealMatchPasses calls
 * runRealMatch once with narrow candidate spans and, when a return-loss target is given and
 * missed, once more with wider spans, merging the part lists the cache reports. runRealMatch
 * handles the input port first and then each output port in order. For each port, optimizePort
 * draws library candidates around every ideal value, scores every combination by the mean squared
 * reflection over the evaluation points, and simulates the winner with the full port embedding.
 * Each output port is matched on data that already carries the networks chosen before it, and an
 * atomic flag can end the walk through the Cancelled exception.
 */
#include "match/real_matching_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "match/matching_calculator.h"
#include "rf/number_text.h"
#include "rf/port_embedding.h"

namespace korvex {

namespace {

// Start value of the best cost and distance, so the first combination with a finite cost is always
// accepted.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Short and open of the part model when its data leave no finite impedance.
constexpr double kOpenZ = 1e12;
// How often the walk looks at the cancel flag, in combinations.
constexpr std::size_t kCancelStride = 4096;

// Comparisons at the edges of the special-part ranges: a value typed as 0.3 pF and converted to
// farads must still count as 0.3 pF.
bool atMost(double v, double limit) {
    // The relative tolerance of one part in 1e9 absorbs rounding from the unit conversion: 0.3 *
    // 1e-12 may land just above 3e-13 and still passes.
    return v <= limit * (1.0 + 1e-9);
}
bool atLeast(double v, double limit) {
    return v >= limit * (1.0 - 1e-9);
}

// Exact test against zero, made before the value is divided by or inverted.
bool nonZero(const Complex& c) {
    return c.re != 0.0 || c.im != 0.0;
}

// Port count of a flat N-by-N S list: 4 entries give 2 ports, 9 give 3.
int portCount(std::size_t values) {
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(values))));
}

// An index past the list's end reads as a default Complex instead of failing.
Complex entryOr0(const SParamList& s, std::size_t i) {
    return i < s.size() ? s[i] : Complex();
}

// The input network's two or three element values, in the ideal result's order.
std::vector<double> inputValues(const MatchingResult& r) {
    std::vector<double> v{r.value1, r.value2};
    if (r.value3) v.push_back(*r.value3);
    return v;
}

// A part's impedance from its S21, measured in series between 50-ohm ports.
Complex partImpedance(const Complex& s21) {
    // A series Z between two 50-ohm ports gives S21 = 100 / (100 + Z), solved here for Z, so S21 =
    // 0.5 gives 100 ohm. A zero S21 reads as the open impedance kOpenZ.
    return nonZero(s21) ? (Complex(1.0) - s21) * 100.0 / s21 : Complex(kOpenZ);
}

// A zero impedance, a short, becomes the large admittance kOpenZ instead of a division by zero.
Complex shuntAdmittance(const Complex& z) {
    return nonZero(z) ? z.inverse() : Complex(kOpenZ);
}

// One element at one evaluation point, as a map of the port reflection. With the other ports in
// 50 ohms, the reflection of a port behind an element depends on the port's own reflection alone
// and moves by the same bilinear step as a one-port's would: the walk needs no matrix per
// combination. The winner is still simulated with the full embedding.
struct ElementStep {
    // none leaves the reflection unchanged. It remains at points where a part's data gave fewer
    // than two S entries.
    enum Kind : unsigned char { none, series, shunt } kind = none;
    Complex k;  // z / 100 in series, 25 y in shunt

    // The steps follow from adding the element to the load's 50-ohm-normalised impedance or
    // admittance. Series 100 ohm on a matched port: k = 1, t = 1, result 0.5, the reflection of
    // 150 ohm. Shunt 50 ohm (y = 0.02) on a matched port: k = 0.5, t = 0.5, result -1/3, the
    // reflection of 25 ohm.
    Complex apply(const Complex& g) const {
        switch (kind) {
            case series: {
                const Complex t = k * (Complex(1.0) - g);
                return (g + t) / (Complex(1.0) + t);
            }
            case shunt: {
                const Complex t = k * (Complex(1.0) + g);
                return (g - t) / (Complex(1.0) + t);
            }
            case none:
                break;
        }
        return g;
    }
};

// One port's chosen realisation: its data with the network embedded, the part text, the reported
// values and the part numbers, all in element order.
struct PortSearch {
    std::vector<TouchstonePoint> simulatedData;
    std::string valueText;
    std::vector<double> values;
    std::vector<std::string> partNumbers;
};

// One port's search. data is the device data as this port sees it, spanL and spanC are the library
// spans for inductors and capacitors, and upper, lower and centre are the band edges and centre in
// GHz.
struct PortJob {
    const std::vector<TouchstonePoint>* data;
    std::vector<double> idealValues;
    RealMatchingEngine::ElementLayout layout;
    int spanL, spanC;
    double upper, lower, centre;
    int port;
    TuneMode mode;
    std::string what;  // "input" or "output port N", for errors
};

// Thrown from inside the combination walk to unwind to runRealMatch, which marks the outcome
// cancelled.
class Cancelled {};

// Returns none when there are no values, when an element has no candidate part, or when no
// combination is ever accepted. If there are fewer values than layout elements, only the leading,
// port-side elements are filled.
std::optional<PortSearch> optimizePort(const PortJob& job, const LibraryManager& library,
                                       LibraryPartCache& cache, const std::atomic<bool>* cancel) {
    const std::vector<TouchstonePoint>& data = *job.data;
    const std::size_t n = job.idealValues.size();
    // Throws when there are more values than the topology has elements; a double_stub layout has
    // none, so any value for it throws.
    if (n > job.layout.series.size())
        throw Error("the " + job.what + " network has more values than its topology has elements");

    const std::vector<TouchstonePoint> eval =
        RealMatchingEngine::_selectEvalData(data, job.mode, job.upper, job.lower, job.centre);

    // The ideal values are converted to SI before the library search, and an element without
    // candidates ends the search with no result.
    std::vector<double> idealSI(n);
    std::vector<std::vector<ComponentDef>> lists(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& type = job.layout.types[i];
        idealSI[i] = RealMatchingEngine::toSI(type, job.idealValues[i]);
        lists[i] = RealMatchingEngine::candidates(library, job.layout.series[i], type, idealSI[i],
                                                  type == "L" ? job.spanL : job.spanC);
        if (lists[i].empty()) return std::nullopt;
    }
    // Has to come before lists[n - 1] is read below, which would be out of range with no values.
    if (n == 0) return std::nullopt;

    // Each candidate's effect at every evaluation point, worked out once per port.
    std::vector<std::vector<std::vector<ElementStep>>> steps(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const ComponentDef& part : lists[i]) {
            std::vector<ElementStep> at(eval.size());
            // Each candidate's file is loaded once here, and only the first loaded entry is read.
            const std::vector<PartData> files = cache.loadComboFiles(data, {part});
            for (std::size_t p = 0; p < eval.size(); ++p) {
                const TouchstonePoint v = interpolatePartData(files.front()->s2pData, eval[p].freq);
                // Part data with fewer than two entries leave this point's step as none, so the
                // element counts as absent at that point.
                if (v.sParams.size() < 2) continue;
                const Complex z = partImpedance(v.sParams[1]);
                at[p] = job.layout.series[i] ? ElementStep{ElementStep::series, z / 100.0}
                                             : ElementStep{ElementStep::shunt, shuntAdmittance(z) * 25.0};
            }
            steps[i].push_back(std::move(at));
        }
    }

    // The device's reflection at the port, and with each candidate of the element next to the
    // device applied, which every later element starts from.
    std::vector<Complex> bare(eval.size());
    for (std::size_t p = 0; p < eval.size(); ++p) {
        // The port's own reflection is the diagonal entry port * N + port; for the second port of
        // a two-port that is entry 3.
        const int N = portCount(eval[p].sParams.size());
        bare[p] = entryOr0(eval[p].sParams, static_cast<std::size_t>(job.port * N + job.port));
    }
    // The device-side element is applied once per candidate here, so each combination below has
    // one element fewer to apply.
    std::vector<std::vector<Complex>> nextToDevice(lists[n - 1].size(), std::vector<Complex>(eval.size()));
    for (std::size_t j = 0; j < lists[n - 1].size(); ++j)
        for (std::size_t p = 0; p < eval.size(); ++p) nextToDevice[j][p] = steps[n - 1][j][p].apply(bare[p]);

    // The points the cost reads: all of them, or in target-Z mode the one nearest to the centre.
    std::size_t from = 0, to = eval.size();
    // In target-Z mode _selectEvalData already returns a single point. The nearest-point search
    // still keeps the cost to one point, and ties go to the later point.
    if (job.mode == TuneMode::targetZ && !eval.empty()) {
        std::size_t best = 0;
        for (std::size_t p = 1; p < eval.size(); ++p)
            if (std::abs(eval[p].freq - job.centre) <= std::abs(eval[best].freq - job.centre)) best = p;
        from = best;
        to = best + 1;
    }

    std::vector<std::size_t> idx(n, 0);
    std::vector<ComponentDef> combo(n);
    double bestCost = kInf, bestDistance = kInf;
    std::optional<std::vector<ComponentDef>> best;
    std::size_t walked = 0;
    while (true) {
        // walked++ checks the flag on the first combination and then on every kCancelStride-th
        // one, so a cancel takes effect within 4096 further combinations.
        if (cancel && walked++ % kCancelStride == 0 && cancel->load()) throw Cancelled();
        // With no evaluation points every combination costs 1e9, and only the distance to the
        // ideal values can choose between them.
        double cost = 1e9;
        if (from < to) {
            double sum = 0.0;
            for (std::size_t p = from; p < to; ++p) {
                Complex g = nextToDevice[idx[n - 1]][p];
                // The reflection moves outward from the device: element n - 2 first, element 0 at
                // the port last. With one element the loop is skipped.
                for (std::size_t i = n - 1; i-- > 0;) g = steps[i][idx[i]][p].apply(g);
                sum += g.re * g.re + g.im * g.im;
            }
            // Mean squared reflection: a magnitude of 0.1 at every point gives 0.01, a -20 dB
            // return loss.
            cost = sum / static_cast<double>(to - from);
        }
        for (std::size_t i = 0; i < n; ++i) combo[i] = lists[i][idx[i]];
        const double distance = RealMatchingEngine::_distanceToIdeal(combo, idealSI);
        // A combination replaces the best when it is cheaper, or nearly as cheap and closer to the
        // ideal values.
        if (RealMatchingEngine::_accepts(cost, distance, bestCost, bestDistance)) {
            bestCost = cost;
            bestDistance = distance;
            best = combo;
        }
        // Depth first: the element next to the device turns fastest.
        std::size_t i = n;
        while (i > 0 && ++idx[i - 1] == lists[i - 1].size()) idx[--i] = 0;
        if (i == 0) break;
    }
    // best stays unset only when no cost was ever accepted, for example when every cost is NaN.
    if (!best || best->empty()) return std::nullopt;

    PortSearch out;
    // The winner is simulated again with the full S-matrix embedding, so the returned data covers
    // every point of the port's data, not only the evaluation points.
    out.simulatedData = RealMatchingEngine::_simulateRealGeneric(data, cache.loadComboFiles(data, *best),
                                                                 job.layout.series, job.port);
    out.valueText = RealMatchingEngine::comboText(*best, job.layout.series);
    for (const ComponentDef& part : *best) {
        // The short and open placeholders report a value of 0.
        out.values.push_back(isSpecialPart(part) ? 0.0 : part.val);
        out.partNumbers.push_back(part.pn);
    }
    return out;
}

}  // namespace

// Element kinds per topology, port side first, with true for series; double_stub yields no
// elements.
RealMatchingEngine::ElementLayout RealMatchingEngine::_prepareConfig(CircuitConfig family,
                                                                     MatchTopology topology) {
    std::vector<bool> series;
    switch (topology) {
        case MatchTopology::l_sh_dut:
            series = {true, false};
            break;
        case MatchTopology::l_sh_port:
            series = {false, true};
            break;
        case MatchTopology::pi_type:
            series = {false, true, false};
            break;
        case MatchTopology::t_type:
            series = {true, false, true};
            break;
        case MatchTopology::double_stub:
            break;
    }
    // seriesL puts inductors in series and capacitors in shunt; every other family the reverse.
    const bool seriesL = family == CircuitConfig::seriesL;
    ElementLayout layout{series, {}};
    // Example: seriesC with t_type has the series flags true, false, true and therefore the types
    // C, L, C.
    for (bool s : series) layout.types.push_back(s == seriesL ? "L" : "C");
    return layout;
}

// A capacitor between 0.01 and 1e7 is read as pF and an inductor between 0.001 and 1e7 as nH;
// anything outside those ranges is taken as SI already. 2.2 for C gives 2.2e-12, while 2.2e-12
// passes through unchanged.
double RealMatchingEngine::toSI(const std::string& type, double value) {
    if (type == "C") return value >= 0.01 && value <= 1e7 ? value * 1e-12 : value;
    return value >= 0.001 && value <= 1e7 ? value * 1e-9 : value;
}

// The library's range around v comes first. A short ("0 Ohm") or open placeholder goes to the
// front when the ideal value lies where such a part can stand in. Series L of 0.05 to 0.6 nH takes
// the short, and so does series C from 56 pF, but the capacitor only when the library list is
// non-empty. Shunt C up to 0.3 pF and shunt L from 75 nH take the open.
std::vector<ComponentDef> RealMatchingEngine::candidates(const LibraryManager& library, bool series,
                                                         const std::string& type, double v, int span) {
    std::vector<ComponentDef> list = library.findRange(type, span, v);
    std::optional<ComponentDef> special;
    if (series && type == "C") {
        // A series capacitor of 1 nF to 100 nF is left to the library: a short would not do.
        if (atLeast(v, 56e-12) && atMost(v, 1e-6) && (atMost(v, 1e-9) || atLeast(v, 100e-9)) && !list.empty())
            special = ComponentDef("0 Ohm", 0.0, "C");
    } else if (series && type == "L") {
        if (atLeast(v, 0.05e-9) && atMost(v, 0.6e-9)) special = ComponentDef("0 Ohm", 0.0, "L");
    } else if (!series && type == "C") {
        if (atMost(v, 0.3e-12)) special = ComponentDef("OPEN", 0.0, "C");
    } else if (!series && type == "L") {
        if (atLeast(v, 75e-9)) special = ComponentDef("OPEN", 0.0, "L");
    }
    if (special) list.insert(list.begin(), *special);
    return list;
}

// Keeps every step-th point, with step = ceil(size / 60), and always the last point. 150 points
// give step 3, so indices 0 to 147 (50 points) plus point 149, 51 in all.
std::vector<TouchstonePoint> RealMatchingEngine::_downsampleData(const std::vector<TouchstonePoint>& points) {
    if (points.size() <= 60) return points;
    const std::size_t step = std::max<std::size_t>(1, (points.size() + 59) / 60);
    std::vector<TouchstonePoint> out;
    std::size_t last = 0;
    for (std::size_t i = 0; i < points.size(); i += step) {
        out.push_back(points[i]);
        last = i;
    }
    if (last != points.size() - 1) out.push_back(points.back());
    return out;
}

// Outside target-Z mode this returns the band's points, thinned to about 60. In target-Z mode, or
// when no point lies in the band, it returns one point interpolated at the centre. No data gives
// no points.
std::vector<TouchstonePoint> RealMatchingEngine::_selectEvalData(const std::vector<TouchstonePoint>& data,
                                                                 TuneMode mode, double upper, double lower,
                                                                 double centre) {
    if (data.empty()) return {};
    if (mode != TuneMode::targetZ) {
        std::vector<TouchstonePoint> band;
        for (const TouchstonePoint& p : data)
            if (p.freq >= lower && p.freq <= upper) band.push_back(p);
        if (!band.empty()) return _downsampleData(band);
    }
    return {interpolatePartData(data, centre)};
}

double RealMatchingEngine::_distanceToIdeal(const std::vector<ComponentDef>& combo,
                                            const std::vector<double>& idealSI) {
    if (idealSI.empty() || combo.size() != idealSI.size()) return 0.0;
    double d = 0.0;
    for (std::size_t i = 0; i < combo.size(); ++i) {
        if (isSpecialPart(combo[i]) || !(combo[i].val > 0.0) || !(idealSI[i] > 0.0)) continue;
        const double r = std::log(combo[i].val / idealSI[i]);
        d += r * r;
    }
    return d;
}

// A strictly lower cost always wins. A cost within 8% of the best wins only when it is closer to
// the ideal values: with a best of 0.010, 0.0105 replaces it if its distance is smaller. The
// accepted cost then becomes the reference for later comparisons. With a best cost of 0, only a
// lower cost counts.
bool RealMatchingEngine::_accepts(double cost, double distance, double bestCost, double bestDistance) {
    if (cost < bestCost) return true;
    return bestCost > 0.0 && cost <= 1.08 * bestCost && distance < bestDistance;
}

// The part's S21 gives its impedance, which then becomes a series or shunt chain matrix. With
// fewer than two entries a default-made matrix is returned.
CMatrix RealMatchingEngine::_componentChain(const SParamList& values, bool series) {
    if (values.size() < 2) return {};
    const Complex zPart = partImpedance(values[1]);
    return series ? seriesChain(zPart) : shuntChain(shuntAdmittance(zPart));
}

// At each point the parts' chain matrices are multiplied from the port toward the device. The
// chain is then embedded at the port of a copy of the point's S list, sized N by N from the first
// point and padded with default entries when it is short.
std::vector<TouchstonePoint> RealMatchingEngine::_simulateRealGeneric(
    const std::vector<TouchstonePoint>& points, const std::vector<PartData>& parts,
    const std::vector<bool>& series, int port) {
    std::vector<TouchstonePoint> out;
    if (points.empty()) return out;
    const int N = portCount(points.front().sParams.size());
    out.reserve(points.size());
    const auto nn = static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
    for (const TouchstonePoint& p : points) {
        // The parts run from the port toward the device.
        CMatrix chain;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const TouchstonePoint v = interpolatePartData(parts[i]->s2pData, p.freq);
            // Parts past the end of the series flags count as shunt.
            chain = chain * _componentChain(v.sParams, i < series.size() && series[i]);
        }
        SParamList s(nn);
        std::copy_n(p.sParams.begin(), std::min(nn, p.sParams.size()), s.begin());
        embedChainAtPort(s.data(), N, port, chain);
        out.emplace_back(p.freq, std::move(s));
    }
    return out;
}

std::string RealMatchingEngine::comboText(const std::vector<ComponentDef>& combo,
                                          const std::vector<bool>& series) {
    std::string text;
    for (std::size_t i = 0; i < combo.size(); ++i) {
        if (i) text += '\n';
        // One line per part: "SE " or "SH " followed by its part number.
        text += (i < series.size() && series[i] ? "SE " : "SH ") + combo[i].pn;
    }
    return text;
}

RealMatchOutcome RealMatchingEngine::runRealMatch(const RealMatchRequest& rq, const LibraryManager& library,
                                                  const std::atomic<bool>* cancel, const DiagnosticLog& log) {
    if (!rq.idealResult) throw Error("no ideal match to realise");
    const MatchingResult& ideal = *rq.idealResult;
    RealMatchOutcome outcome;

    // A line network needs no catalogue parts. The ideal values are kept, each element is labelled
    // "Microstrip/Stub", and output ports without ideal values are left out.
    if (rq.inputConfig == CircuitConfig::transmissionLine) {
        const std::vector<double> in = inputValues(ideal);
        std::map<int, std::vector<std::string>> parts;
        std::map<int, std::vector<double>> outValues;
        std::map<int, std::string> outTexts;
        parts[rq.inputPort] = std::vector<std::string>(in.size(), "Microstrip/Stub");
        for (int p : rq.outputPorts) {
            const auto it = ideal.outValues.find(p);
            if (it == ideal.outValues.end()) continue;
            outValues[p] = it->second;
            parts[p] = std::vector<std::string>(it->second.size(), "Microstrip/Stub");
            outTexts[p] = "Physical Dimensions Calculated";
        }
        outcome.result.emplace(ideal.config, ideal.topology, ideal.outConfigs, ideal.outTopologies,
                               ideal.componentTypes, ideal.value1, ideal.value2, ideal.value3,
                               "Physical Dimensions Calculated", ideal.simulatedData, outTexts, outValues,
                               "Real ML-TL", parts);
        return outcome;
    }

    // Throws when the library is absent, the device has no points, or the input port is out of
    // range. N comes from the first point only.
    if (!library.loaded()) throw Error("the component library is not installed");
    if (!rq.dutData || rq.dutData->empty()) throw Error("the device data has no points");
    const int N = portCount(rq.dutData->front().sParams.size());
    if (rq.inputPort < 0 || rq.inputPort >= N)
        throw Error("the device has no port " + std::to_string(rq.inputPort + 1));

    // Wider spans apply when either override is set or the ideal result is a Z2P_E one: 5 and 10
    // steps unless overridden, against 4 and 4 otherwise.
    const bool widened =
        rq.lcSweepStepsLOverride || rq.lcSweepStepsCOverride || ideal.valueText == "Z2P_E L/C";
    const int spanL = widened ? rq.lcSweepStepsLOverride.value_or(5) : 4;
    const int spanC = widened ? rq.lcSweepStepsCOverride.value_or(10) : 4;
    // Half the bandwidth in GHz: 200 MHz gives 0.1, so the input band runs from centre - 0.1 to
    // centre + 0.1 GHz.
    const double half = rq.bandwidthMHz / 1000.0 / 2.0;

    // One cache serves every port's search. finish copies the cache's missing, unread and warned
    // lists into the outcome; it runs on every return path, but not when an Error escapes.
    LibraryPartCache cache(library, log);
    auto finish = [&] {
        outcome.missingParts = cache.missingParts();
        outcome.unreadParts = cache.unreadParts();
        outcome.warnedParts = cache.warnedParts();
    };
    try {
        PortJob in{rq.dutData.get(),
                   inputValues(ideal),
                   _prepareConfig(ideal.config, ideal.topology),
                   spanL,
                   spanC,
                   rq.centerFreqGHz + half,
                   rq.centerFreqGHz - half,
                   rq.centerFreqGHz,
                   rq.inputPort,
                   rq.tuneMode,
                   "input"};
        // An input without a realisation ends the run with no result, though it still carries the
        // cache's part lists.
        const auto input = optimizePort(in, library, cache, cancel);
        if (!input) {
            finish();
            return outcome;
        }
        // Starts as the input-matched data. Each output network that is found replaces it, so
        // every later port is matched on the device with all earlier networks in place.
        std::vector<TouchstonePoint> current = input->simulatedData;
        std::map<int, std::vector<std::string>> parts{{rq.inputPort, input->partNumbers}};
        std::map<int, std::vector<double>> outValues;
        std::map<int, std::string> outTexts;

        for (std::size_t i = 0; i < rq.outputPorts.size(); ++i) {
            const int p = rq.outputPorts[i];
            const auto values = ideal.outValues.find(p);
            const auto topo = ideal.outTopologies.find(p);
            // Ports without ideal values or a topology are skipped before the range check, so such
            // a port is never reported as missing.
            if (values == ideal.outValues.end() || values->second.empty() ||
                topo == ideal.outTopologies.end())
                continue;
            if (p < 0 || p >= N || p == rq.inputPort)
                throw Error("the device has no output port " + std::to_string(p + 1));
            const auto family = ideal.outConfigs.find(p);
            // Output centres are taken by position in outputPorts, with the main centre as the
            // fallback.
            const double centre = i < rq.outputFreqs.size() ? rq.outputFreqs[i] : rq.centerFreqGHz;
            PortJob out{&current,
                        values->second,
                        _prepareConfig(family != ideal.outConfigs.end() ? family->second : rq.inputConfig,
                                       topo->second),
                        spanL,
                        spanC,
                        centre + half,
                        centre - half,
                        centre,
                        p,
                        rq.tuneMode,
                        "output port " + std::to_string(p + 1)};
            const auto found = optimizePort(out, library, cache, cancel);
            // A failed output keeps its ideal values, gets no parts and leaves current unchanged
            // for the next port.
            if (!found) {
                outTexts[p] = "Real Match Failed";
                outValues[p] = values->second;
                parts[p] = {};
                continue;
            }
            outTexts[p] = found->valueText;
            outValues[p] = found->values;
            parts[p] = found->partNumbers;
            current = found->simulatedData;
        }

        const std::vector<double>& v = input->values;
        // Missing input values read as 0, and there is no third value unless one was found.
        outcome.result.emplace(ideal.config, ideal.topology, ideal.outConfigs, ideal.outTopologies,
                               ideal.componentTypes, v.size() > 0 ? v[0] : 0.0, v.size() > 1 ? v[1] : 0.0,
                               v.size() > 2 ? std::optional<double>(v[2]) : std::nullopt, input->valueText,
                               std::move(current), std::move(outTexts), std::move(outValues), "Real Match",
                               std::move(parts));
    } catch (const Cancelled&) {
        // result stays empty, since it is set only after every port has finished.
        outcome.cancelled = true;
    }
    finish();
    return outcome;
}

// limit = 10^(-|RL| / 20), so -20 dB gives 0.1. The band is widened on each side by 0.1% of its
// width, held between 1e-9 and 0.001 GHz. Entry 0 is checked at every band point, and entry 3 (S22
// in a two-port's flat list) wherever there are at least four entries. A band with no points
// counts as a miss.
bool _resultMeetsTargetRL(const MatchingResult& result, double centreGHz, double bandwidthMHz,
                          double targetRL) {
    if (result.simulatedData.empty()) return false;
    const double limit = std::pow(10.0, -std::abs(targetRL) / 20.0);
    const double bw = bandwidthMHz / 1000.0;
    const double tol = std::clamp(0.001 * bw, 1e-9, 0.001);
    double worstIn = 0.0, worstOut = 0.0;
    bool any = false, twoPort = false;
    for (const TouchstonePoint& p : result.simulatedData) {
        if (p.freq < centreGHz - bw / 2.0 - tol || p.freq > centreGHz + bw / 2.0 + tol) continue;
        any = true;
        if (!p.sParams.empty()) worstIn = std::max(worstIn, p.sParams[0].abs());
        if (p.sParams.size() >= 4) {
            twoPort = true;
            worstOut = std::max(worstOut, p.sParams[3].abs());
        }
    }
    if (!any) return false;
    return worstIn <= limit && (!twoPort || worstOut <= limit);
}

RealMatchOutcome runRealMatchPasses(RealMatchRequest request, std::optional<double> targetRL,
                                    const LibraryManager& library,
                                    const std::function<void(const std::string&)>& onStatus,
                                    const std::atomic<bool>* cancel, const DiagnosticLog& log) {
    // The first pass clears the overrides, so it runs at the default spans. It is returned as it
    // stands when cancelled, when there is no target, or when its result meets the target.
    request.lcSweepStepsLOverride.reset();
    request.lcSweepStepsCOverride.reset();
    RealMatchOutcome first = RealMatchingEngine::runRealMatch(request, library, cancel, log);
    if (first.cancelled || !targetRL) return first;
    if (first.result &&
        _resultMeetsTargetRL(*first.result, request.centerFreqGHz, request.bandwidthMHz, *targetRL))
        return first;

    if (onStatus) onStatus("Additional matching (L 10 steps, C 30 steps)...");
    request.lcSweepStepsLOverride = 10;
    request.lcSweepStepsCOverride = 30;
    RealMatchOutcome second = RealMatchingEngine::runRealMatch(request, library, cancel, log);
    // The first pass's missing, unread and warned parts are added to the second pass's lists,
    // skipping any already there.
    for (auto [firstList, secondList] : {std::pair{&first.missingParts, &second.missingParts},
                                         std::pair{&first.unreadParts, &second.unreadParts},
                                         std::pair{&first.warnedParts, &second.warnedParts}})
        for (const std::string& item : *firstList)
            if (std::find(secondList->begin(), secondList->end(), item) == secondList->end())
                secondList->push_back(item);
    if (second.cancelled) return second;
    // The wider search replaces the first whenever it finds something, better or not.
    if (!second.result) second.result = std::move(first.result);
    // When the second pass found nothing, the first pass's result is kept, which may itself be
    // none.
    return second;
}

}  // namespace korvex

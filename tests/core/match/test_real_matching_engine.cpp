/*
 * Checks RealMatchingEngine, which takes an ideal MatchingResult and device S-parameter data and
 * picks library parts whose measured data best reproduce the match. The helpers build an ideal
 * result (ideal), flat one-port data (onePort), element lists from the fixture's part models
 * (network) and a RealMatchRequest (request), and returnLossCost restates the cost the part walk
 * uses. Most tests choose a load that exact library parts match at 1 GHz, start runRealMatch from
 * nearby ideal values, and check the chosen part numbers, value texts and simulated data. Other
 * tests drive the static steps directly: embedding, candidate lists, acceptance, distance,
 * evaluation points and the target check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "cascade_reference.h"
#include "match/real_matching_engine.h"
#include "part_library_fixture.h"
#include "rf/number_text.h"

using namespace korvex;
using parttest::Element;
using parttest::PartLibrary;

namespace {

// Used both as the request's centre frequency and as the frequency at which part impedances are
// evaluated.
constexpr double kF0 = 1.0;  // GHz

// Values in[0] and in[1] become value1 and value2, and a third value becomes value3. Fewer than
// two values make at() throw. Every port listed in out gets the same family and topology as the
// input, with the text "ideal out".
MatchingResult ideal(CircuitConfig cfg, MatchTopology topo, std::vector<double> in,
                     std::map<int, std::vector<double>> out = {}, std::string valueText = "ideal") {
    std::map<int, MatchTopology> outTopos;
    std::map<int, CircuitConfig> outCfgs;
    std::map<int, std::string> outTexts;
    for (const auto& [p, v] : out) {
        outTopos[p] = topo;
        outCfgs[p] = cfg;
        outTexts[p] = "ideal out";
    }
    return MatchingResult(cfg, topo, outCfgs, outTopos, {}, in.at(0), in.at(1),
                          in.size() > 2 ? std::optional(in[2]) : std::nullopt, std::move(valueText), {},
                          outTexts, std::move(out), "ideal");
}

// A one-port device with the same load at five points around 1 GHz.
std::vector<TouchstonePoint> onePort(const Complex& load) {
    std::vector<TouchstonePoint> pts;
    // A single entry per point makes a one-port list, so the load is constant across 0.9 to 1.1
    // GHz.
    for (double f : {0.9, 0.95, 1.0, 1.05, 1.1}) pts.emplace_back(f, SParamList{parttest::gammaOf(load)});
    return pts;
}

// The network of `pns` (port to device) on the layout of (family, topology) as the fixture's model
// sees it at 1 GHz.
std::vector<Element> network(const PartLibrary& lib, CircuitConfig cfg, MatchTopology topo,
                             const std::vector<std::string>& pns) {
    // layout.series[i] tells whether element i sits in series. pns must follow the layout order,
    // port side first, because index i selects both the series flag and the part.
    const auto layout = RealMatchingEngine::_prepareConfig(cfg, topo);
    std::vector<Element> out;
    for (std::size_t i = 0; i < pns.size(); ++i)
        out.push_back({static_cast<bool>(layout.series[i]), parttest::impedance(lib.part(pns[i]), kF0)});
    return out;
}

// The output ports are the keys of r.outValues, in ascending map order. inputPort is left at its
// default. The band is 50 MHz around kF0.
RealMatchRequest request(std::vector<TouchstonePoint> data, MatchingResult r,
                         TuneMode mode = TuneMode::targetZ) {
    RealMatchRequest rq;
    rq.dutData = std::make_shared<const std::vector<TouchstonePoint>>(std::move(data));
    rq.inputConfig = r.config;
    for (const auto& [p, v] : r.outValues) rq.outputPorts.push_back(p);
    rq.idealResult = std::move(r);
    rq.centerFreqGHz = kF0;
    rq.bandwidthMHz = 50.0;
    rq.tuneMode = mode;
    return rq;
}

// Returns the magnitude of S-parameter `entry` at the point whose frequency equals f within 1e-12,
// or −1 when no such point exists.
double gammaAt(const std::vector<TouchstonePoint>& pts, double f, std::size_t entry) {
    for (const auto& p : pts)
        if (std::abs(p.freq - f) < 1e-12) return p.sParams[entry].abs();
    return -1;
}

// The walk's cost of a simulated result, computed plainly: the mean of |S_kk|^2 over the points,
// or in target-Z mode |S_kk|^2 at the point nearest to the centre (the later one on a tie).
double returnLossCost(int port, const std::vector<TouchstonePoint>& points, TuneMode mode, double centre) {
    // Empty data costs 1e9, so any real result beats it.
    if (points.empty()) return 1e9;
    auto level = [port](const TouchstonePoint& p) {
        // The port count n is the square root of the number of entries, so 4 entries give n = 2. k
        // = port·n + port selects S_kk: port 1 of a two-port gives index 3. An index past the list
        // counts as zero reflection.
        const auto n =
            static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(p.sParams.size()))));
        const std::size_t k = static_cast<std::size_t>(port) * n + static_cast<std::size_t>(port);
        const Complex s = k < p.sParams.size() ? p.sParams[k] : Complex();
        return s.re * s.re + s.im * s.im;
    };
    if (mode == TuneMode::targetZ) {
        std::size_t best = 0;
        // Because of <=, the later point wins a tie. With points at 0.95 and 1.05 GHz and a centre
        // of 1.0, the 1.05 point is taken.
        for (std::size_t i = 1; i < points.size(); ++i)
            if (std::abs(points[i].freq - centre) <= std::abs(points[best].freq - centre)) best = i;
        return level(points[best]);
    }
    double sum = 0.0;
    for (const TouchstonePoint& p : points) sum += level(p);
    return sum / static_cast<double>(points.size());
}

// Parts measured in series, a series inductor before port 1 or a shunt capacitor after port 2, on
// devices with and without an impedance matrix.
TEST(RealMatchingEngine, EveryDeviceEmbedsItsPartsLikeTheCascade) {
    using cascadetest::cd;
    using cascadetest::Device;
    // The frequencies span 0.5 to 6 GHz, so a frequency-dependent error would show up at more than
    // one point.
    const std::vector<double> grid{0.5, 1.7, 2.45, 4.2, 6.0};
    auto seriesMeasured = [&](auto zAt) {
        std::vector<TouchstonePoint> pts;
        for (const double f : grid) {
            const cd z = zAt(f);
            // A series impedance Z between two 50 Ω ports has S21 = 100 / (100 + Z) and S11 = Z /
            // (100 + Z). For Z = 0 this gives S21 = 1 and S11 = 0.
            const cd s21 = 100.0 / (100.0 + z), s11 = z / (100.0 + z);
            pts.emplace_back(f, cascadetest::stored({s11, s21, s21, s11}));
        }
        return std::make_shared<const RFFile>("part.s2p", pts);
    };
    const cd j(0.0, 1.0);
    const PartData inductor =
        seriesMeasured([&](double f) { return j * cascadetest::omega(f) * cascadetest::kSeriesL; });
    const PartData capacitor =
        seriesMeasured([&](double f) { return 1.0 / (j * cascadetest::omega(f) * cascadetest::kShuntC); });
    for (const Device d : cascadetest::kDevices) {
        std::vector<TouchstonePoint> dev;
        for (const double f : grid) dev.emplace_back(f, cascadetest::stored(cascadetest::deviceS(d, f)));
        // The inductor is embedded as a series part (true) at port 0, and the capacitor as a shunt
        // part (false) at port 1. Each result must agree with the reference cascade within 1e-9 at
        // every frequency, for every device kind.
        const auto before = RealMatchingEngine::_simulateRealGeneric(dev, {inductor}, {true}, 0);
        const auto after = RealMatchingEngine::_simulateRealGeneric(dev, {capacitor}, {false}, 1);
        ASSERT_EQ(before.size(), grid.size());
        ASSERT_EQ(after.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            EXPECT_LT(
                cascadetest::maxDifference(before[i].sParams, cascadetest::cascade(d, grid[i], true, false)),
                1e-9)
                << cascadetest::name(d) << ", series L before, at " << grid[i] << " GHz";
            EXPECT_LT(
                cascadetest::maxDifference(after[i].sParams, cascadetest::cascade(d, grid[i], false, true)),
                1e-9)
                << cascadetest::name(d) << ", shunt C after, at " << grid[i] << " GHz";
        }
    }
}

}  // namespace

// The parts' parasitics move the best part away from the one nearest in value: the engine must
// judge the measured data, not the nominal values.
TEST(RealMatchingEngine, PicksThePartsWhoseDataMatchTheLoad) {
    // ok() checks that the fixture built its library and part files before any case uses them.
    PartLibrary lib(parttest::standardParts());
    ASSERT_TRUE(lib.ok());
    struct Case {
        CircuitConfig cfg;
        MatchTopology topo;
        std::vector<std::string> parts;   // the exact match, port side first
        std::vector<double> idealValues;  // what an ideal matcher would ask for
    };
    const Case cases[] = {
        // 3.6 nH with its winding capacitance acts as 3.76 nH, nearest in value to 3.8 nH.
        {CircuitConfig::seriesL, MatchTopology::l_sh_dut, {"TL03N6", "TC02P0"}, {3.76e-9, 2.0e-12}},
        {CircuitConfig::seriesC, MatchTopology::l_sh_port, {"TL05N0", "TC01P5"}, {5.31e-9, 1.52e-12}},
        // Values typed in nH and pF are read as such.
        {CircuitConfig::seriesL, MatchTopology::pi_type, {"TC01P0", "TL06N8", "TC03P3"}, {1.0, 7.1, 3.3}},
        {CircuitConfig::seriesC,
         MatchTopology::t_type,
         {"TC02P2", "TL04N0", "TC01P8"},
         {2.2e-12, 4.2e-9, 1.8e-12}},
    };
    for (const Case& c : cases) {
        // The load is the one the exact parts match at kF0. The run starts only from the ideal
        // values, so it must find these parts through their data.
        const Complex load = parttest::loadMatchedBy(network(lib, c.cfg, c.topo, c.parts));
        const auto out = RealMatchingEngine::runRealMatch(
            request(onePort(load), ideal(c.cfg, c.topo, c.idealValues)), lib.library);
        ASSERT_TRUE(out.result) << c.parts[0];
        // realPartNumbers is keyed by device port, so entry 0 holds the input network, in layout
        // order.
        EXPECT_EQ(out.result->realPartNumbers.at(0), c.parts);
        EXPECT_TRUE(out.missingParts.empty());
        EXPECT_EQ(out.result->modeText, "Real Match");
        // value1 holds the library value of the first chosen part, not the ideal value.
        EXPECT_NEAR(out.result->value1, lib.part(c.parts[0]).value, 1e-18);
        // The device simulated with the chosen parts at every point, matched at the centre.
        ASSERT_EQ(out.result->simulatedData.size(), 5u);
        EXPECT_LT(gammaAt(out.result->simulatedData, kF0, 0), 1e-9) << c.parts[0];
        // Being matched at kF0 but not at 0.9 GHz shows that every stored point was simulated, not
        // only the centre.
        EXPECT_GT(gammaAt(out.result->simulatedData, 0.9, 0), 1e-3) << "other points are simulated too";
    }
}

TEST(RealMatchingEngine, ValueTextNamesTheElements) {
    PartLibrary lib(parttest::standardParts());
    const std::vector<std::string> pns{"TL03N6", "TC02P0"};
    const Complex load =
        parttest::loadMatchedBy(network(lib, CircuitConfig::seriesL, MatchTopology::l_sh_dut, pns));
    const auto out = RealMatchingEngine::runRealMatch(
        request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3.76e-9, 2e-12})),
        lib.library);
    ASSERT_TRUE(out.result);
    // Each element appears as SE (series) or SH (shunt) followed by its part number, in layout
    // order and separated by newlines.
    EXPECT_EQ(out.result->valueText, "SE TL03N6\nSH TC02P0");
}

// The input network is realised at the device's own input port and its parts are stored under
// that port; the output network at the other port, on the data with the input's parts embedded.
TEST(RealMatchingEngine, InputIsRealisedAtTheDevicesInputPort) {
    PartLibrary lib(parttest::standardParts());
    const std::vector<std::string> a{"TL03N6", "TC02P0"}, b{"TL05N0", "TC01P5"};
    const auto cfg = CircuitConfig::seriesL;
    const auto topo = MatchTopology::l_sh_dut;
    // Two isolated ports: port 1 needs network a, port 2 network b.
    const Complex g1 = parttest::gammaOf(parttest::loadMatchedBy(network(lib, cfg, topo, a)));
    const Complex g2 = parttest::gammaOf(parttest::loadMatchedBy(network(lib, cfg, topo, b)));
    std::vector<TouchstonePoint> data;
    for (double f : {0.9, 1.0, 1.1}) data.emplace_back(f, SParamList{g1, Complex(), Complex(), g2});
    const std::vector<double> idealA{3.76e-9, 2e-12}, idealB{5.31e-9, 1.52e-12};

    for (int inputPort : {0, 1}) {
        const int outputPort = 1 - inputPort;
        const auto& inIdeal = inputPort == 0 ? idealA : idealB;
        const auto& outIdeal = inputPort == 0 ? idealB : idealA;
        // The output network is keyed by the port opposite the input. Parts are expected at the
        // device port they serve: a at port 0 and b at port 1, whichever is the input.
        RealMatchRequest rq = request(data, ideal(cfg, topo, inIdeal, {{outputPort, outIdeal}}));
        rq.inputPort = inputPort;
        const auto out = RealMatchingEngine::runRealMatch(rq, lib.library);
        ASSERT_TRUE(out.result) << inputPort;
        const auto& parts = out.result->realPartNumbers;
        EXPECT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts.at(0), a) << "input at port " << inputPort + 1;
        EXPECT_EQ(parts.at(1), b) << "input at port " << inputPort + 1;
        EXPECT_EQ(out.result->valueText, inputPort == 0 ? "SE TL03N6\nSH TC02P0" : "SE TL05N0\nSH TC01P5");
        EXPECT_EQ(out.result->outValueTexts.at(outputPort),
                  inputPort == 0 ? "SE TL05N0\nSH TC01P5" : "SE TL03N6\nSH TC02P0");
        // Entries 0 and 3 are S11 and S22, so both ports must be matched at kF0.
        EXPECT_LT(gammaAt(out.result->simulatedData, kF0, 0), 1e-9);
        EXPECT_LT(gammaAt(out.result->simulatedData, kF0, 3), 1e-9);
    }
}

// The walk judges combinations with a one-port shortcut of the embedding; it must choose exactly
// what the literal search (every combination embedded in the impedance matrix, costed and ranked
// by the acceptance rule) chooses, on coupled two-port data, in both cost modes.
TEST(RealMatchingEngine, WalkAgreesWithTheLiteralSearch) {
    PartLibrary lib(parttest::standardParts(), {"TL04N0", "TC01P2"});
    // A fixed seed keeps the random device data, and so the expected choice, the same on every
    // run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<TouchstonePoint> data;
    for (int i = 0; i <= 20; ++i) {
        SParamList s(4);
        for (int k = 0; k < 4; ++k) s[k] = Complex(0.35 * u(rng), 0.35 * u(rng));
        // S12 is copied from S21, making the 21 points from 0.9 to 1.1 GHz reciprocal but coupled.
        s[2] = s[1];
        data.emplace_back(0.9 + 0.01 * i, s);
    }
    struct Case {
        CircuitConfig cfg;
        MatchTopology topo;
        std::vector<double> values;
        int port;
        TuneMode mode;
    };
    const Case cases[] = {
        {CircuitConfig::seriesC, MatchTopology::pi_type, {4e-9, 1.2e-12, 3e-9}, 0, TuneMode::minimizeLoss},
        {CircuitConfig::seriesL, MatchTopology::t_type, {2e-9, 2.5e-12, 4e-9}, 1, TuneMode::minimizeTraj},
        {CircuitConfig::seriesL, MatchTopology::l_sh_port, {1.2e-12, 4e-9}, 0, TuneMode::targetZ},
    };
    for (const Case& c : cases) {
        RealMatchRequest rq = request(data, ideal(c.cfg, c.topo, c.values), c.mode);
        rq.inputPort = c.port;
        // A centre of 1.003 GHz and 100 MHz of bandwidth give the band 0.953 to 1.053 GHz that is
        // passed to _selectEvalData below as upper, lower and centre.
        rq.centerFreqGHz = 1.003;
        rq.bandwidthMHz = 100.0;
        const auto out = RealMatchingEngine::runRealMatch(rq, lib.library);
        ASSERT_TRUE(out.result);

        const auto layout = RealMatchingEngine::_prepareConfig(c.cfg, c.topo);
        std::vector<std::vector<ComponentDef>> lists;
        std::vector<double> si;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            si.push_back(c.values[i]);
            // A span of 4 either side matches the first pass the engine runs for an ideal result,
            // per the search-span test.
            lists.push_back(RealMatchingEngine::candidates(lib.library, layout.series[i], layout.types[i],
                                                           c.values[i], 4));
        }
        const auto eval = RealMatchingEngine::_selectEvalData(data, c.mode, 1.053, 0.953, 1.003);
        LibraryPartCache cache(lib.library, [](std::string_view) {});
        double bestCost = INFINITY, bestDist = INFINITY;
        std::vector<ComponentDef> best;
        std::vector<std::size_t> idx(lists.size(), 0);
        // The loop enumerates every combination like an odometer. It advances the last index, and
        // when a list wraps it resets that index and carries into the one before. For lists of
        // sizes 2 and 3 the order is 00, 01, 02, 10, 11, 12. The loop stops when the first index
        // wraps.
        for (bool more = true; more;) {
            std::vector<ComponentDef> combo;
            for (std::size_t i = 0; i < lists.size(); ++i) combo.push_back(lists[i][idx[i]]);
            const auto sim = RealMatchingEngine::_simulateRealGeneric(eval, cache.loadComboFiles(data, combo),
                                                                      layout.series, c.port);
            const double cost = returnLossCost(c.port, sim, c.mode, 1.003);
            const double dist = RealMatchingEngine::_distanceToIdeal(combo, si);
            // Combinations are offered to the acceptance rule in enumeration order. Because the
            // rule keeps the earlier of two combinations that tie, the order affects the winner.
            if (RealMatchingEngine::_accepts(cost, dist, bestCost, bestDist)) {
                bestCost = cost;
                bestDist = dist;
                best = combo;
            }
            std::size_t i = lists.size();
            while (i > 0 && ++idx[i - 1] == lists[i - 1].size()) idx[--i] = 0;
            more = i > 0;
        }
        std::vector<std::string> pns;
        for (const auto& p : best) pns.push_back(p.pn);
        EXPECT_EQ(out.result->realPartNumbers.at(c.port), pns) << static_cast<int>(c.topo);

        // The engine's reported data must equal the chosen parts embedded into all the data, not
        // only the evaluation points, to 1e-12 in all four entries.
        const auto full = RealMatchingEngine::_simulateRealGeneric(data, cache.loadComboFiles(data, best),
                                                                   layout.series, c.port);
        ASSERT_EQ(out.result->simulatedData.size(), full.size());
        for (std::size_t i = 0; i < full.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR((out.result->simulatedData[i].sParams[k] - full[i].sParams[k]).abs(), 0.0, 1e-12);
    }
}

// Without data for a part the run goes on with the part's ideal stand-in and names the part.
TEST(RealMatchingEngine, MissingPartFilesAreReportedNotFatal) {
    // TL03N6 and TL03N7 are given no files. Both lie within the candidate span and both are
    // reported, each with one log line.
    PartLibrary lib(parttest::standardParts(), {"TL03N6", "TL03N7"});
    const std::vector<std::string> pns{"TL03N6", "TC02P0"};
    const Complex load =
        parttest::loadMatchedBy(network(lib, CircuitConfig::seriesL, MatchTopology::l_sh_dut, pns));
    std::vector<std::string> log;
    const auto out = RealMatchingEngine::runRealMatch(
        request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3.76e-9, 2e-12})),
        lib.library, nullptr, [&log](std::string_view line) { log.emplace_back(line); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.missingParts, (std::vector<std::string>{"TL03N6", "TL03N7"}));
    EXPECT_EQ(log.size(), 2u);
    // The missing 3.6 nH part now acts as a plain 3.6 nH: it no longer gives the exact match.
    EXPECT_GT(gammaAt(out.result->simulatedData, kF0, 0), 1e-6);
}

// A part file without a record (comments and an option line, or no byte at all) is no data: the
// part is named missing and its ideal stand-in takes its place, never a part left out that matches
// a load a part of data would not.
TEST(RealMatchingEngine, PartFilesWithoutARecordAreMissingNotLeftOut) {
    for (const std::string text : {"! TC02P0 modelled\n# GHz S RI R 50\n", ""}) {
        PartLibrary lib(parttest::standardParts());
        // The capacitor's data file is overwritten, first with only a comment and an option line,
        // then with nothing.
        std::ofstream(lib.folder() / "capacitors/TC02P0_DC0V_25degC_series.s2p", std::ios::trunc) << text;
        // Matched by the inductor alone: a shunt part read as no part at all would match it exactly.
        const Complex load = parttest::loadMatchedBy({{true, parttest::impedance(lib.part("TL03N6"), kF0)}});
        std::vector<std::string> log;
        const auto out = RealMatchingEngine::runRealMatch(
            request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3.76e-9, 2e-12})),
            lib.library, nullptr, [&log](std::string_view line) { log.emplace_back(line); });
        ASSERT_TRUE(out.result);
        // A file that exists but holds no record is reported under unreadParts with its reason,
        // not under missingParts.
        EXPECT_TRUE(out.missingParts.empty()) << text.size();
        EXPECT_EQ(out.unreadParts, std::vector<std::string>{"TC02P0_DC0V_25degC_series.s2p (it holds no "
                                                            "complete S-parameter record)"})
            << text.size();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("no complete S-parameter record"), std::string::npos) << log[0];
        EXPECT_GT(gammaAt(out.result->simulatedData, kF0, 0), 1e-6) << out.result->valueText;
    }
}

// A part file read with a warning (here: no option line) is named with it in the outcome, which the
// real match dialog shows: its values, read as real and imaginary parts, decide the choice.
TEST(RealMatchingEngine, PartFilesReadWithWarningsAreNamed) {
    PartLibrary lib(parttest::standardParts());
    // Each line is a frequency followed by four real and imaginary pairs, and there is no option
    // line, so the file is read with kPartNoOptionLineWarning.
    std::ofstream(lib.folder() / "capacitors/TC02P0_DC0V_25degC_series.s2p", std::ios::trunc)
        << "1.5 0.02 -0.3 0.95 0.21 0.94 0.2 0.03 -0.31\n2.5 0.03 -0.4 0.9 0.3 0.89 0.29 0.04 -0.41\n";
    const Complex load = parttest::loadMatchedBy({{true, parttest::impedance(lib.part("TL03N6"), kF0)}});
    const auto out = RealMatchingEngine::runRealMatch(
        request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3.76e-9, 2e-12})),
        lib.library, nullptr, [](std::string_view) {});
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.warnedParts, std::vector<std::string>{"TC02P0_DC0V_25degC_series.s2p (" +
                                                        std::string(kPartNoOptionLineWarning) + ")"});
}

// The first pass looks 4 parts either side of the nearest value; a Z2P_E L/C result and the
// dialog's second pass look further.
TEST(RealMatchingEngine, SpansOfTheSearch) {
    PartLibrary lib(parttest::standardParts());
    const std::vector<std::string> pns{"TL03N6", "TC02P0"};
    const Complex load =
        parttest::loadMatchedBy(network(lib, CircuitConfig::seriesL, MatchTopology::l_sh_dut, pns));
    struct Case {
        std::string valueText;
        std::optional<int> spanL, spanC;
        bool reaches;  // 3.6 nH lies 5 parts below the nearest to 4.1 nH
    };
    const Case cases[] = {
        {"ideal", std::nullopt, std::nullopt, false},
        {"Z2P_E L/C", std::nullopt, std::nullopt, true},
        {"ideal", 10, 30, true},
        {"ideal", std::nullopt, 30, true},  // a capacitor override alone puts inductors at 5
    };
    // Output ports are empty, and only the value text and the span overrides vary between cases.
    for (const Case& c : cases) {
        RealMatchRequest rq = request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut,
                                                           {4.1e-9, 2e-12}, {}, c.valueText));
        // Leaving an override unset keeps that type's default span. The last case shows that
        // overriding C alone leaves L at 5.
        rq.lcSweepStepsLOverride = c.spanL;
        rq.lcSweepStepsCOverride = c.spanC;
        const auto out = RealMatchingEngine::runRealMatch(rq, lib.library);
        ASSERT_TRUE(out.result);
        EXPECT_EQ(out.result->realPartNumbers.at(0) == pns, c.reaches)
            << c.valueText << " " << c.spanL.value_or(0) << " " << out.result->valueText;
    }
}

TEST(RealMatchingEngine, CandidateListsAndSpecialParts) {
    PartLibrary lib(parttest::standardParts());
    struct Case {
        bool series;
        const char* type;
        double value;         // SI
        const char* special;  // "" for none
    };
    const Case cases[] = {
        {true, "C", 100e-12, "0 Ohm"},
        {true, "C", 56e-12, "0 Ohm"},
        {true, "C", 10e-9, ""},
        {true, "C", 200e-9, "0 Ohm"},
        {true, "C", 1.5e-6, ""},
        {true, "C", 50e-12, ""},
        {true, "L", 0.5e-9, "0 Ohm"},
        {true, "L", 0.05e-9, "0 Ohm"},
        {true, "L", 0.7e-9, ""},
        {false, "C", 0.3e-12, "OPEN"},
        {false, "C", 0.31e-12, ""},
        {false, "L", 75e-9, "OPEN"},
        {false, "L", 74e-9, ""},
        {true, "C", RealMatchingEngine::toSI("C", 100.0), "0 Ohm"},
        {false, "C", RealMatchingEngine::toSI("C", 0.3), "OPEN"},
    };
    for (const Case& c : cases) {
        const auto list = RealMatchingEngine::candidates(lib.library, c.series, c.type, c.value, 4);
        const std::string what = std::string(c.type) + " " + std::to_string(c.value);
        ASSERT_FALSE(list.empty()) << what;
        // The table fixes, value by value, when a special part leads the list: a "0 Ohm" short for
        // some series values and "OPEN" for some shunt values. Neighbouring values just past each
        // threshold get none.
        const bool special = isSpecialPart(list.front());
        EXPECT_EQ(special, *c.special != 0) << what;
        if (special) {
            EXPECT_EQ(list.front().pn, c.special) << what;
            EXPECT_EQ(list.front().type, c.type) << what;
        }
        // Library parts follow in ascending value, at most 4 either side of the nearest.
        EXPECT_LE(list.size() - special, 9u) << what;
        EXPECT_TRUE(std::is_sorted(list.begin() + special, list.end(),
                                   [](const auto& x, const auto& y) { return x.val < y.val; }));
    }
    // Around 4.0 nH the nine parts run from TL03N6 up to TL04N4.
    const auto mid = RealMatchingEngine::candidates(lib.library, true, "L", 4.0e-9, 4);
    ASSERT_EQ(mid.size(), 9u);
    EXPECT_EQ(mid.front().pn, "TL03N6");
    EXPECT_EQ(mid.back().pn, "TL04N4");
    // A library without capacitors gives a series capacitor no short either.
    PartLibrary inductorsOnly({{"L1", 'L', 1e-9, 0, 0}});
    // An inductor-only library gives a series capacitor an empty list, with no special part
    // either.
    EXPECT_TRUE(RealMatchingEngine::candidates(inductorsOnly.library, true, "C", 100e-12, 4).empty());

    // A capacitor value of 2.0 is read as pF and an inductor value of 3.3 as nH. Values already in
    // SI, such as 2e-12 and 0.0005, pass through unchanged.
    EXPECT_DOUBLE_EQ(RealMatchingEngine::toSI("C", 2.0), 2e-12);
    EXPECT_DOUBLE_EQ(RealMatchingEngine::toSI("C", 2e-12), 2e-12);
    EXPECT_DOUBLE_EQ(RealMatchingEngine::toSI("L", 3.3), 3.3e-9);
    EXPECT_DOUBLE_EQ(RealMatchingEngine::toSI("L", 0.0005), 0.0005);
}

TEST(RealMatchingEngine, AcceptanceRule) {
    const double inf = INFINITY;
    struct Case {
        double cost, dist, bestCost, bestDist;
        bool accepted;
        const char* what;
    };
    // A lower cost is accepted on its own. A cost up to 8 % above the best, with 0.108 against 0.1
    // still counting, is accepted only with a strictly smaller distance. A best cost of 0 leaves
    // no margin.
    const Case cases[] = {
        {0.5, 9.0, inf, inf, true, "the first combination"},
        {0.09, 5.0, 0.1, 1.0, true, "lower cost, farther"},
        {0.105, 0.5, 0.1, 1.0, true, "within 8 % and closer"},
        {0.108, 0.5, 0.1, 1.0, true, "exactly 8 % above and closer"},
        {0.109, 0.5, 0.1, 1.0, false, "more than 8 % above"},
        {0.105, 1.0, 0.1, 1.0, false, "within 8 % but not closer"},
        {0.1, 1.0, 0.1, 1.0, false, "equal cost and distance"},
        {0.0, 0.5, 0.0, 1.0, false, "a best cost of 0 gives way only to a lower one"},
        {0.1, 0.0, 0.1, 0.0, false, "a special part's zero distance is not beaten by another zero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealMatchingEngine::_accepts(c.cost, c.dist, c.bestCost, c.bestDist), c.accepted) << c.what;

    const ComponentDef l("L", 2e-9, "L"), c("C", 1e-12, "C"), open("OPEN", 0, "C");
    // The distance sums squared log ratios to the ideal values: ln(2e-9 / 1e-9)² + ln(1)² = (ln
    // 2)².
    EXPECT_NEAR(RealMatchingEngine::_distanceToIdeal({l, c}, {1e-9, 1e-12}), std::pow(std::log(2.0), 2),
                1e-12);
    // The expected results are zero distance for an OPEN part, for parts without an ideal value,
    // and for ideal values that are zero or negative.
    EXPECT_EQ(RealMatchingEngine::_distanceToIdeal({l, open}, {2e-9, 0.2e-12}), 0.0);
    EXPECT_EQ(RealMatchingEngine::_distanceToIdeal({l, c}, {2e-9}), 0.0);
    EXPECT_EQ(RealMatchingEngine::_distanceToIdeal({l, c}, {-2e-9, 0.0}), 0.0);
}

TEST(RealMatchingEngine, EvaluationPoints) {
    auto points = [](int n, double f0 = 1.0) {
        std::vector<TouchstonePoint> p;
        // S11's real part equals the point's offset from 1.0 GHz, so an interpolated value shows
        // directly where it was taken.
        for (int i = 0; i < n; ++i) p.emplace_back(f0 + 0.001 * i, SParamList{Complex(0.001 * i, 0.0)});
        return p;
    };
    struct Case {
        int n;
        std::size_t kept;
        double secondFreq;
    };
    // 60 points are kept whole. 61 points become every second point, 31 in all. For 100 points,
    // every second point gives 50 and the last point is added, making 51.
    for (const Case c : {Case{60, 60, 1.001}, Case{61, 31, 1.002}, Case{100, 51, 1.002}}) {
        const auto out = RealMatchingEngine::_downsampleData(points(c.n));
        ASSERT_EQ(out.size(), c.kept) << c.n;
        EXPECT_DOUBLE_EQ(out[1].freq, c.secondFreq);
        EXPECT_DOUBLE_EQ(out.back().freq, 1.0 + 0.001 * (c.n - 1)) << "the last point is kept";
    }

    const auto data = points(11);  // 1.000 ... 1.010 GHz
    // The band 1.0015 to 1.0045 GHz holds the stored points at 1.002, 1.003 and 1.004.
    EXPECT_EQ(RealMatchingEngine::_selectEvalData(data, TuneMode::minimizeLoss, 1.0045, 1.0015, 1.003).size(),
              3u);
    struct Single {
        TuneMode mode;
        double lower, upper, centre;
        double freq, re;  // the one point taken
    };
    const Single singles[] = {
        {TuneMode::targetZ, 0.9, 1.1, 1.0025, 1.0025, 0.0025},          // interpolated at the centre
        {TuneMode::minimizeLoss, 1.0101, 1.0109, 1.0105, 1.01, 0.010},  // no point in band: last as stored
        {TuneMode::targetZ, 0.8, 1.2, 0.5, 1.0, 0.0},                   // below the data: first as stored
    };
    for (const Single& s : singles) {
        const auto out = RealMatchingEngine::_selectEvalData(data, s.mode, s.upper, s.lower, s.centre);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].freq, s.freq, 1e-12);
        EXPECT_NEAR(out[0].sParams[0].re, s.re, 1e-12);
    }
    // No data gives no evaluation points.
    EXPECT_TRUE(RealMatchingEngine::_selectEvalData({}, TuneMode::targetZ, 1, 0, 0.5).empty());
}

TEST(RealMatchingEngine, TransmissionLinesPassThroughWithoutTheLibrary) {
    LibraryManager empty;  // never loaded: a pass-through must not need it
    MatchingResult r = ideal(CircuitConfig::transmissionLine, MatchTopology::double_stub, {0.01, 0.02, 0.003},
                             {{1, {0.004, 0.005, 0.006}}});
    // The pass-through takes its simulated data from the ideal result, since the request carries
    // no device data.
    r.simulatedData = onePort(Complex(30.0));
    RealMatchRequest rq = request({}, r);
    // Port 3 is requested but has no output values, so the result gets no entry for it.
    rq.outputPorts = {1, 3};
    const auto out = RealMatchingEngine::runRealMatch(rq, empty);
    ASSERT_TRUE(out.result);
    const MatchingResult& p = *out.result;
    EXPECT_EQ(p.modeText, "Real ML-TL");
    EXPECT_EQ(p.valueText, "Physical Dimensions Calculated");
    // The three transmission-line dimensions come back unchanged, and each element is named
    // Microstrip/Stub.
    EXPECT_EQ(p.value3, std::optional<double>(0.003));
    EXPECT_EQ(p.realPartNumbers.at(0), std::vector<std::string>(3, "Microstrip/Stub"));
    EXPECT_EQ(p.realPartNumbers.at(1), std::vector<std::string>(3, "Microstrip/Stub"));
    EXPECT_EQ(p.outValues.at(1), (std::vector<double>{0.004, 0.005, 0.006}));
    EXPECT_EQ(p.outValueTexts.at(1), "Physical Dimensions Calculated");
    EXPECT_FALSE(p.outValues.count(3));
    EXPECT_EQ(p.simulatedData.size(), 5u);
}

TEST(RealMatchingEngine, RefusalsAndCancel) {
    PartLibrary lib(parttest::standardParts());
    const auto r = ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3e-9, 2e-12});
    // Each of these throws Error: empty device data, a library that was never loaded, input port 1
    // on one-port data, and three values for a two-element L-section.
    EXPECT_THROW(RealMatchingEngine::runRealMatch(request({}, r), lib.library), Error);
    EXPECT_THROW(RealMatchingEngine::runRealMatch(request(onePort(Complex(20.0)), r), LibraryManager()),
                 Error);
    RealMatchRequest wrongPort = request(onePort(Complex(20.0)), r);
    wrongPort.inputPort = 1;
    EXPECT_THROW(RealMatchingEngine::runRealMatch(wrongPort, lib.library), Error);
    const auto threeValues = ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3e-9, 2e-12, 1e-12});
    EXPECT_THROW(RealMatchingEngine::runRealMatch(request(onePort(Complex(20.0)), threeValues), lib.library),
                 Error);

    // With cancel already set at the start, the run reports cancelled and gives no result.
    std::atomic<bool> cancel{true};
    const auto out =
        RealMatchingEngine::runRealMatch(request(onePort(Complex(20.0)), r), lib.library, &cancel);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.result);
}

TEST(RealMatchTarget, ResultMeetsTargetRL) {
    auto result = [](std::vector<TouchstonePoint> pts) {
        MatchingResult r = ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {1e-9, 1e-12});
        r.simulatedData = std::move(pts);
        return r;
    };
    auto one = [](double f, double s11) { return TouchstonePoint(f, SParamList{Complex(s11)}); };
    auto two = [](double f, double s11, double s22) {
        return TouchstonePoint(f, SParamList{Complex(s11), Complex(0.9), Complex(0.9), Complex(s22)});
    };
    struct Case {
        std::vector<TouchstonePoint> pts;
        double bwMHz, target;
        bool meets;
        const char* what;
    };
    // A −20 dB target means |S11| ≤ 10^(−20 / 20) = 0.1, whatever the target's sign. The band is
    // 1.0 ± 0.025 GHz. Points up to 5e-5 GHz beyond an edge still count at 50 MHz, while at 5000
    // MHz that margin stops at 0.001 GHz. A two-port must also meet the target on S22. No point in
    // the band, or no points at all, fails.
    const Case cases[] = {
        {{one(1.0, 0.1)}, 50, -20, true, "one-port at the limit"},
        {{one(1.0, 0.1)}, 50, 20, true, "the target's sign is ignored"},
        {{one(1.0, 0.1001)}, 50, -20, false, "one-port above the limit"},
        {{two(1.0, 0.05, 0.2)}, 50, -20, false, "a two-port needs S22 too"},
        {{two(1.0, 0.05, 0.09)}, 50, -20, true, "two-port within"},
        {{one(1.02504, 0.5), one(1.0, 0.05)}, 50, -20, false, "within the 5e-5 GHz tolerance counts"},
        {{one(1.02506, 0.5), one(1.0, 0.05)}, 50, -20, true, "beyond the tolerance is ignored"},
        {{one(3.5009, 0.5), one(1.0, 0.05)}, 5000, -20, false, "the tolerance is capped at 0.001 GHz"},
        {{one(3.5011, 0.5), one(1.0, 0.05)}, 5000, -20, true, "beyond the capped tolerance"},
        {{one(2.0, 0.01)}, 50, -20, false, "no point in band"},
        {{}, 50, -20, false, "no points"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_resultMeetsTargetRL(result(c.pts), 1.0, c.bwMHz, c.target), c.meets) << c.what;
}

// The dialog's two passes: the second runs only for a given target that the first missed.
TEST(RealMatchPasses, SecondPassOnlyWhenTheTargetIsMissed) {
    PartLibrary lib(parttest::standardParts());
    const std::vector<std::string> pns{"TL03N6", "TC02P0"};
    const Complex load =
        parttest::loadMatchedBy(network(lib, CircuitConfig::seriesL, MatchTopology::l_sh_dut, pns));
    // 4.2 nH puts the 3.6 nH part beyond the first pass's span, while 3.76 nH puts it within
    // reach.
    const RealMatchRequest far =
        request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {4.2e-9, 2e-12}));
    const RealMatchRequest near =
        request(onePort(load), ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {3.76e-9, 2e-12}));
    struct Case {
        const RealMatchRequest* rq;
        std::optional<double> target;
        bool secondPass;
        bool exact;
    };
    const Case cases[] = {
        {&far, -60.0, true, true},           // missed, the wider pass reaches the exact parts
        {&far, std::nullopt, false, false},  // no target, no second pass
        {&near, -60.0, false, true},         // met at once
        {&far, -400.0, true, true},          // the second pass's result is taken, target met or not
    };
    for (const Case& c : cases) {
        std::vector<std::string> statuses;
        const auto out = runRealMatchPasses(*c.rq, c.target, lib.library,
                                            [&](const std::string& s) { statuses.push_back(s); });
        ASSERT_TRUE(out.result);
        // A second pass reports exactly one status line, naming its spans of 10 L and 30 C steps.
        EXPECT_EQ(statuses.size(), c.secondPass ? 1u : 0u);
        if (c.secondPass) {
            EXPECT_EQ(statuses[0], "Additional matching (L 10 steps, C 30 steps)...");
        }
        // With a target of −400 dB nothing can succeed, yet the result still comes from the wider
        // second pass.
        EXPECT_EQ(out.result->realPartNumbers.at(0) == pns, c.exact);
    }
}

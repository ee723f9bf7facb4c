#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bands/band_lookups.h"
#include "bands/channel_numbers.h"

#include "band_test_support.h"

using namespace korvex;

namespace {

using test::band;
using test::segment;

using Named = std::vector<std::pair<std::string, std::string>>;

Named named(const std::vector<BandMatch>& matches) {
    Named out;
    for (const BandMatch& m : matches) {
        // Matches point into the shared table rows.
        EXPECT_GE(m.segment, m.band->segments.data());
        EXPECT_LT(m.segment, m.band->segments.data() + m.band->segments.size());
        out.emplace_back(m.band->name, m.segment->name);
    }
    return out;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(BandLookups, MatchBandsInRange) {
    struct Case {
        std::optional<RadioTechSet> techs;
        double low, high;
        Named want;
    } cases[] = {
        {std::nullopt,
         3450,
         3460,
         {{"n77", "TDD"}, {"n78", "TDD"}, {"B22", "UL"}, {"B42", "TDD"}, {"U22", "UL"}}},
        // The SDL segment goes last although it overlaps most.
        {std::nullopt, 660, 665, {{"n71", "UL"}, {"n105", "UL"}, {"B71", "UL"}, {"B108", "SDL"}}},
        // A segment that only touches the range (B85 DL from 728 MHz) still matches, with no overlap.
        {RadioTechSet{RadioTech::lte},
         717,
         728,
         {{"B28", "UL"}, {"B44", "TDD"}, {"B68", "UL"}, {"B85", "DL"}, {"B29", "SDL"}}},
        {RadioTechSet{RadioTech::wifi}, 5170, 5190, {{"WiFi-5G", "ch36"}, {"WiFi-5G", "ch40"}}},
        // Larger overlap before technology: U3's downlink ends at 1880 MHz and only touches.
        {RadioTechSet{RadioTech::gsm, RadioTech::umts},
         1880,
         1881,
         {{"U2", "UL"}, {"U25", "UL"}, {"U35", "TDD"}, {"U39", "TDD"}, {"PCS1900", "UL"}, {"U3", "DL"}}},
        {RadioTechSet{}, 3450, 3460, {}},
        {std::nullopt, 100000, 100010, {}},
        {std::nullopt, kNaN, 3460, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(named(matchBandsInRangeMHz(c.techs, c.low, c.high)), c.want) << c.low << "-" << c.high;
}

TEST(BandLookups, MatchBandsContainedInRegion) {
    // Equal fits keep the tables' order; SDL segments go after the others.
    EXPECT_EQ(
        named(matchBandsContainedInRegionMHz(std::nullopt, 1427, 1432)),
        (Named{
            {"n51", "TDD"}, {"n91", "DL"}, {"n93", "DL"}, {"B51", "TDD"}, {"n76", "SDL"}, {"B76", "SDL"}}));
    // The closer width wins over technology and direction.
    EXPECT_EQ(named(matchBandsContainedInRegionMHz(RadioTechSet{RadioTech::lte}, 1425, 1435)),
              (Named{{"B51", "TDD"}, {"B76", "SDL"}}));
    const auto wide = named(matchBandsContainedInRegionMHz(std::nullopt, 3300, 3800));
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(wide.front(), (std::pair<std::string, std::string>{"n78", "TDD"}));
    EXPECT_TRUE(matchBandsContainedInRegionMHz(RadioTechSet{}, 1427, 1432).empty());
    EXPECT_TRUE(matchBandsContainedInRegionMHz(std::nullopt, 1428, 1431).empty());
    EXPECT_TRUE(matchBandsContainedInRegionMHz(std::nullopt, kNaN, kNaN).empty());
}

// A region holding every segment: each comes back exactly once, in width order up to the tie tolerance.
TEST(BandLookups, ContainedRegionSortKeepsEverySegment) {
    std::size_t segments = 0;
    for (const BandDef* b : allBands()) segments += b->segments.size();
    const auto all = matchBandsContainedInRegionMHz(std::nullopt, 0, 200000);
    ASSERT_EQ(all.size(), segments);
    auto mismatch = [](const BandMatch& m) {
        return std::abs(200000.0 / (m.segment->range.high - m.segment->range.low) - 1.0);
    };
    std::set<const BandSegment*> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(seen.insert(all[i].segment).second);
        if (i > 0) {
            EXPECT_LE(mismatch(all[i - 1]), mismatch(all[i]) + 0.01) << i;
        }
    }
}

TEST(BandLookups, MatchBandContainingRegion) {
    struct Case {
        std::optional<RadioTechSet> techs;
        double low, high;
        std::optional<std::pair<std::string, std::string>> want;
    } cases[] = {
        {std::nullopt, 3400, 3500, {{"B42", "TDD"}}},  // 0.5 beats n78 (0.8) and n77 (0.889)
        {std::nullopt, 717, 728, {{"n29", "SDL"}}},    // exact fit; NR before B29
        {std::nullopt, 5170, 5190, {{"WiFi-5G", "ch36"}}},
        {std::nullopt, 10000, 10010, std::nullopt},
        {RadioTechSet{RadioTech::lte}, 717, 728, {{"B29", "SDL"}}},
        {RadioTechSet{RadioTech::umts}, 3400, 3500, std::nullopt},
        {RadioTechSet{}, 3400, 3500, std::nullopt},
        // B1, B10, U1 and U10 downlinks fit exactly: LTE first, then the tables' order.
        {RadioTechSet{RadioTech::lte, RadioTech::umts}, 2110, 2170, {{"B1", "DL"}}},
        {std::nullopt, kNaN, 3500, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = matchBandContainingRegionMHz(c.techs, c.low, c.high);
        ASSERT_EQ(m.has_value(), c.want.has_value()) << c.low << "-" << c.high;
        if (m) {
            EXPECT_EQ((std::pair{m->band->name, m->segment->name}), *c.want) << c.low << "-" << c.high;
        }
    }
}

// Low, mid and high channels against the standards' formulas: EARFCN F = F_low + 0.1 (N - N_Offs),
// NR-ARFCN on the global raster, UARFCN N = 5 (F - F_offset), GSM ARFCN on 0.2 MHz steps.
TEST(BandLookups, LowMidHighChannels) {
    struct Case {
        const char* band;
        const char* seg;
        std::optional<double> bw;
        ChannelResult low, mid, high;
    } cases[] = {
        {"B1", "UL", 10, {18050, 1925}, {18300, 1950}, {18550, 1975}},
        {"B1", "UL", 5, {18025, 1922.5}, {18300, 1950}, {18575, 1977.5}},
        {"B1", "DL", 5, {25, 2112.5}, {300, 2140}, {575, 2167.5}},
        // Without a bandwidth the ends lie on the edges; the top edge is the next band's first
        // channel, so the band's own last channel is named there.
        {"B1", "UL", 0, {18000, 1920}, {18300, 1950}, {18599, 1980}},
        {"B1", "DL", std::nullopt, {0, 2110}, {300, 2140}, {599, 2170}},
        {"B1", "DL", -5, {0, 2110}, {300, 2140}, {599, 2170}},
        {"n79", "TDD", 0, {693334, 4400}, {713333, 4700}, {733333, 5000}},
        {"B3", "DL", 20, {1300, 1815}, {1575, 1842.5}, {1850, 1870}},
        {"B7", "UL", 10, {20800, 2505}, {21100, 2535}, {21400, 2565}},
        {"B20", "DL", 10, {6200, 796}, {6300, 806}, {6400, 816}},
        {"B41", "TDD", 20, {39750, 2506}, {40620, 2593}, {41490, 2680}},
        {"B71", "UL", 5, {133147, 665.5}, {133297, 680.5}, {133447, 695.5}},
        {"B66", "DL", 20, {66536, 2120}, {66886, 2155}, {67236, 2190}},
        {"B6", "UL", 10, {20700, 835}, {20700, 835}, {20700, 835}},
        {"n78", "TDD", 100, {623333, 3350}, {636667, 3550}, {650000, 3750}},
        {"n1", "DL", 20, {424000, 2120}, {428000, 2140}, {432000, 2160}},
        {"n41", "TDD", 100, {509200, 2546}, {518600, 2593}, {528000, 2640}},
        {"n28", "UL", 10, {141600, 708}, {145100, 725.5}, {148600, 743}},
        {"n257", "TDD", 100, {2054999, 26550}, {2079166, 28000}, {2103332, 29450}},
        {"n77", "TDD", std::nullopt, {620000, 3300}, {650000, 3750}, {680000, 4200}},
        {"U1", "DL", std::nullopt, {10562, 2112.4}, {10700, 2140}, {10838, 2167.6}},
        {"U1", "UL", 5, {9612, 1922.4}, {9750, 1950}, {9888, 1977.6}},  // bandwidth ignored
        {"U2", "DL", std::nullopt, {9662, 1932.4}, {9800, 1960}, {9938, 1987.6}},
        {"U7", "DL", std::nullopt, {2237, 2622.4}, {2400, 2655}, {2563, 2687.6}},
        {"PCS1900", "UL", std::nullopt, {512, 1850.2}, {661, 1880}, {810, 1909.8}},
        {"WiFi-5G", "ch36", std::nullopt, {36, 5170}, {36, 5180}, {36, 5190}},
        {"WiFi-2.4G", "ch14", 40, {14, 2474}, {14, 2484}, {14, 2494}},
    };
    for (const Case& c : cases) {
        const auto r = calculateLowMidHighChannels(band(c.band), segment(c.band, c.seg), c.bw);
        ASSERT_TRUE(r.has_value()) << c.band << " " << c.seg;
        const std::pair<ChannelResult, ChannelResult> got[] = {
            {r->low, c.low}, {r->mid, c.mid}, {r->high, c.high}};
        for (const auto& [g, w] : got) {
            EXPECT_EQ(g.channel, w.channel) << c.band << " " << c.seg << " at " << w.freqMhz;
            EXPECT_NEAR(g.freqMhz, w.freqMhz, 1e-9) << c.band << " " << c.seg;
        }
    }
}

// Ends only where the middle falls on a half channel, which doubles may round either way.
TEST(BandLookups, LowAndHighChannelsOfTheStandardRasters) {
    struct Case {
        const char* band;
        const char* seg;
        int low, high;
        double fLow, fHigh;
    } cases[] = {
        {"U5", "DL", 4357, 4458, 871.4, 891.6},      {"U8", "DL", 2937, 3088, 927.4, 957.6},
        {"U4", "DL", 1537, 1738, 2112.4, 2152.6},    {"U3", "DL", 1162, 1513, 1807.4, 1877.6},
        {"DCS1800", "UL", 512, 885, 1710.2, 1784.8}, {"EGSM900", "UL", 975, 124, 880.2, 914.8},
        {"GSM850", "UL", 128, 251, 824.2, 848.8},    {"PGSM900", "DL", 1, 124, 935.2, 959.8},
        {"GSM450", "UL", 259, 293, 450.6, 457.4},    {"RGSM900", "DL", 955, 124, 921.2, 959.8},
        {"GSM750", "DL", 438, 511, 777.2, 791.8},
    };
    for (const Case& c : cases) {
        const auto r = calculateLowMidHighChannels(band(c.band), segment(c.band, c.seg), std::nullopt);
        ASSERT_TRUE(r.has_value()) << c.band;
        EXPECT_EQ(r->low.channel, c.low) << c.band;
        EXPECT_EQ(r->high.channel, c.high) << c.band;
        EXPECT_NEAR(r->low.freqMhz, c.fLow, 1e-9) << c.band;
        EXPECT_NEAR(r->high.freqMhz, c.fHigh, 1e-9) << c.band;
    }
}

TEST(BandLookups, LowMidHighGivesNothingWhereNoChannelFits) {
    EXPECT_FALSE(calculateLowMidHighChannels(band("B6"), segment("B6", "UL"), 20).has_value());
    EXPECT_FALSE(calculateLowMidHighChannels(band("n78"), segment("n78", "TDD"), 1000).has_value());
    EXPECT_FALSE(calculateLowMidHighChannels(band("n78"), segment("n78", "TDD"),
                                             std::numeric_limits<double>::infinity())
                     .has_value());
    const BandDef narrowUmts{RadioTech::umts,        "U99",        std::nullopt,
                             {{"UL", {1000, 1004}}}, std::nullopt, std::nullopt};
    EXPECT_FALSE(calculateLowMidHighChannels(narrowUmts, narrowUmts.segments[0], std::nullopt).has_value());
    // A segment whose top channel lies beyond the EARFCN range.
    const BandDef hugeLte{RadioTech::lte,       "B1",         std::nullopt,
                          {{"DL", {0, 30000}}}, std::nullopt, std::nullopt};
    EXPECT_FALSE(calculateLowMidHighChannels(hugeLte, hugeLte.segments[0], 10).has_value());
    // A WiFi segment always answers; an unreadable channel name reads as channel 0.
    const BandDef oddWifi{RadioTech::wifi,     "WiFi-x",     std::nullopt,
                          {{"chX", {10, 30}}}, std::nullopt, std::nullopt};
    const auto w = calculateLowMidHighChannels(oddWifi, oddWifi.segments[0], std::nullopt);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->mid.channel, 0);
    EXPECT_NEAR(w->mid.freqMhz, 20, 1e-12);
}

// A band whose channel numbers are not held keeps its channel frequencies, without numbers.
TEST(BandLookups, LowMidHighOfABandWithoutChannelNumbers) {
    struct Case {
        const char* band;
        const char* seg;
        std::optional<double> bw;
        double low, mid, high;
    } cases[] = {
        {"B107", "SDL", 1.4, 612.7, 632, 651.3},
        {"B255", "UL", 20, 1636.5, 1643.5, 1650.5},
        {"U32", "DL", std::nullopt, 1454.4, 1474, 1493.6},
    };
    for (const Case& c : cases) {
        const auto r = calculateLowMidHighChannels(band(c.band), segment(c.band, c.seg), c.bw);
        ASSERT_TRUE(r.has_value()) << c.band;
        const std::pair<ChannelResult, double> got[] = {{r->low, c.low}, {r->mid, c.mid}, {r->high, c.high}};
        for (const auto& [g, f] : got) {
            EXPECT_EQ(g.channel, std::nullopt) << c.band << " at " << f;
            EXPECT_NEAR(g.freqMhz, f, 1e-9) << c.band;
        }
    }
}

TEST(BandLookups, DownlinkChannelInOneBand) {
    struct Case {
        RadioTech tech;
        const char* band;
        int ch;
        std::optional<double> f;
        std::optional<int> ul;
    } cases[] = {
        {RadioTech::lte, "B1", 300, 2140, 18300},
        {RadioTech::lte, "B1", -1, 2109.9, std::nullopt},  // 1919.9 MHz lies outside the uplink
        {RadioTech::lte, "b1", 300, std::nullopt, std::nullopt},
        {RadioTech::nr, "B1", 300, std::nullopt, std::nullopt},
        {RadioTech::lte, "B38", 38000, 2595, std::nullopt},
        {RadioTech::lte, "B71", 68636, 622, 133172},  // downlink below uplink
        {RadioTech::lte, "B1", 601, 2170.1, std::nullopt},
        {RadioTech::lte, "B1", 602, std::nullopt, std::nullopt},
        {RadioTech::lte, "B1", 600, 2170, std::nullopt},  // 1980 MHz is B2's first uplink channel
        {RadioTech::gsm, "PGSM900", 1, 935.2, 1},
        {RadioTech::gsm, "EGSM900", 0, 935.0, 0},
        {RadioTech::gsm, "EGSM900", 1000, 930.2, 1000},
        {RadioTech::nr, "n78", 633333, 3499.995, std::nullopt},
        {RadioTech::nr, "n1", 428000, 2140, 390000},
        {RadioTech::umts, "U1", 10562, 2112.4, 9612},
        // Uplink and downlink of unequal widths pair at the standards' default distance, not centre
        // to centre, and a partner beyond the uplink band gives no uplink channel.
        {RadioTech::lte, "B66", 66536, 2120, 132072},
        {RadioTech::lte, "B66", 66436, 2110, 131972},
        {RadioTech::lte, "B66", 67135, 2179.9, 132671},
        {RadioTech::lte, "B66", 67136, 2180, std::nullopt},  // 1780 MHz: B68's first uplink channel
        {RadioTech::lte, "B70", 68485, 2009.9, 133121},
        {RadioTech::lte, "B70", 68486, 2010, std::nullopt},
        {RadioTech::nr, "n66", 436000, 2180, 356000},  // NR holds its top edge
        {RadioTech::nr, "n66", 436001, 2180.005, std::nullopt},
        {RadioTech::lte, "B66", 67236, 2190, std::nullopt},
        {RadioTech::lte, "B70", 68400, 2001.4, 133036},
        {RadioTech::lte, "B70", 68536, 2015, std::nullopt},
        {RadioTech::nr, "n66", 424000, 2120, 344000},
        {RadioTech::nr, "n70", 400000, 2000, 340000},
        // Bands whose channel numbers are not held answer no channel, rather than band 1's count.
        {RadioTech::umts, "U32", 7300, std::nullopt, std::nullopt},
        {RadioTech::lte, "B107", 300, std::nullopt, std::nullopt},
        {RadioTech::lte, "B54", 0, std::nullopt, std::nullopt},
        {RadioTech::lte, "B256", 300, std::nullopt, std::nullopt},
        {RadioTech::wifi, "WiFi-5G", 36, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = calculateDlChToFreq(c.tech, c.band, c.ch);
        ASSERT_EQ(r.has_value(), c.f.has_value()) << c.band << " " << c.ch;
        if (!r) continue;
        EXPECT_EQ(r->dlChannel, c.ch);
        EXPECT_EQ(r->tech, c.tech);
        EXPECT_EQ(r->bandName, c.band);
        EXPECT_NEAR(r->dlFreqMhz, *c.f, 1e-9) << c.band << " " << c.ch;
        EXPECT_EQ(r->ulChannel, c.ul) << c.band << " " << c.ch;
    }
}

TEST(BandLookups, DownlinkChannelAcrossTechnologies) {
    struct Want {
        RadioTech tech;
        const char* band;
        double f;
        std::optional<int> ul;
    };
    struct Case {
        int ch;
        std::vector<Want> want;
    } cases[] = {
        {633333,
         {{RadioTech::nr, "n77", 3499.995, std::nullopt}, {RadioTech::nr, "n78", 3499.995, std::nullopt}}},
        {10562, {{RadioTech::umts, "U1", 2112.4, 9612}}},
        {66536, {{RadioTech::lte, "B66", 2120, 132072}}},
        {424000,
         {{RadioTech::nr, "n1", 2120, 386000},
          {RadioTech::nr, "n65", 2120, 386000},
          {RadioTech::nr, "n66", 2120, 344000}}},
        {38000, {{RadioTech::lte, "B38", 2595, std::nullopt}}},
        // B1's top edge is no channel of B1's: 600 is B2's first.
        {600,
         {{RadioTech::lte, "B2", 1930, 18600},
          {RadioTech::gsm, "DCS1800", 1822.8, 600},
          {RadioTech::gsm, "PCS1900", 1947.8, 600}}},
        // The 0.1 MHz grace of the LTE conversion does not put 601 in B1.
        {601,
         {{RadioTech::lte, "B2", 1930.1, 18601},
          {RadioTech::gsm, "DCS1800", 1823.0, 601},
          {RadioTech::gsm, "PCS1900", 1948.0, 601}}},
        // GSM 750's last carrier is channel 511; 512 belongs only to the 1800 and 1900 bands.
        {511, {{RadioTech::lte, "B1", 2161.1, 18511}, {RadioTech::gsm, "GSM750", 791.8, 511}}},
        {512,
         {{RadioTech::lte, "B1", 2161.2, 18512},
          {RadioTech::gsm, "DCS1800", 1805.2, 512},
          {RadioTech::gsm, "PCS1900", 1930.2, 512}}},
        // Bands whose channel numbers are not held (B54, B103, B106 to B108, B111, B252 to B256,
        // U32) are never listed, as they were when they borrowed band 1's numbering.
        {300, {{RadioTech::lte, "B1", 2140, 18300}}},
        {0,
         {{RadioTech::lte, "B1", 2110, 18000},
          {RadioTech::gsm, "TGSM380", 390.2, 0},
          {RadioTech::gsm, "TGSM410", 420.2, 0},
          {RadioTech::gsm, "EGSM900", 935.0, 0},
          {RadioTech::gsm, "RGSM900", 935.0, 0},
          {RadioTech::gsm, "ERGSM900", 935.0, 0}}},
        {70656, {}},
        {60254, {{RadioTech::lte, "B53", 2494.9, std::nullopt}}},
        {60255, {}},  // the top edge of B53
        {6150, {{RadioTech::lte, "B20", 791, 24150}}},
        // The top edges of B11, B14 and B22 are none of their channels.
        {4950, {{RadioTech::umts, "U22", 3570, 4725}}},
        {5380, {{RadioTech::umts, "U25", 1986, 5155}}},
        {7400, {}},
        {6617, {{RadioTech::lte, "B22", 3511.7, 24617}}},
        {7300, {{RadioTech::lte, "B22", 3580, 25300}}},
        {-5, {}},
        {std::numeric_limits<int>::max(), {}},
    };
    for (const Case& c : cases) {
        const auto got = searchDlChAcrossAllTechs(c.ch);
        ASSERT_EQ(got.size(), c.want.size()) << c.ch;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].dlChannel, c.ch);
            EXPECT_EQ(got[i].tech, c.want[i].tech) << c.ch << " #" << i;
            EXPECT_EQ(got[i].bandName, c.want[i].band) << c.ch << " #" << i;
            EXPECT_NEAR(got[i].dlFreqMhz, c.want[i].f, 1e-9) << c.ch << " #" << i;
            EXPECT_EQ(got[i].ulChannel, c.want[i].ul) << c.ch << " #" << i;
        }
    }
}

// The standards' default duplex distances against the centre-to-centre distance of the band tables:
// equal wherever uplink and downlink are equally wide, so those bands pair as before; apart exactly in
// the bands of unequal widths whose default is held. The other bands of unequal widths keep the
// centre distance, the standards giving them no one default held here.
TEST(BandLookups, DuplexDistanceDiffersFromCentresOnlyInBandsOfUnequalWidths) {
    std::vector<std::string> differing, unequalKeptOnCentres;
    for (const BandDef* b : allBands()) {
        const BandSegment* ul = nullptr;
        const BandSegment* dl = nullptr;
        for (const BandSegment& s : b->segments) {
            if (!ul && isUplinkSegment(s)) ul = &s;
            if (!dl && isDownlinkSegment(s)) dl = &s;
        }
        const auto distance = duplexDistanceMhz(*b);
        ASSERT_EQ(distance.has_value(), ul && dl) << b->name;
        if (!distance) continue;
        const double centres = (dl->range.low + dl->range.high) / 2 - (ul->range.low + ul->range.high) / 2;
        const bool unequal =
            std::abs((dl->range.high - dl->range.low) - (ul->range.high - ul->range.low)) > 1e-9;
        const bool differs = std::abs(*distance - centres) > 1e-9;
        if (differs) differing.push_back(b->name);
        EXPECT_TRUE(!differs || unequal) << b->name << " " << *distance << " vs " << centres;
        if (unequal && !differs) unequalKeptOnCentres.push_back(b->name);
    }
    EXPECT_EQ(differing, (std::vector<std::string>{"n66", "n70", "B66", "B70"}));
    EXPECT_EQ(unequalKeptOnCentres,
              (std::vector<std::string>{"n91", "n92", "n93", "n94", "n109", "n110", "n512", "n511", "n510"}));
}

TEST(BandLookups, DuplexDistanceIsTheStandardsDefault) {
    struct Case {
        RadioTech tech;
        const char* band;
        std::optional<double> mhz;
    } cases[] = {
        {RadioTech::lte, "B1", 190},
        {RadioTech::lte, "B4", 400},
        {RadioTech::lte, "B13", -31},
        {RadioTech::lte, "B24", -101.5},
        {RadioTech::lte, "B66", 400},
        {RadioTech::lte, "B70", 300},
        {RadioTech::lte, "B71", -46},
        {RadioTech::nr, "n66", 400},
        {RadioTech::nr, "n70", 300},
        {RadioTech::nr, "n71", -46},
        {RadioTech::umts, "U4", 400},
        {RadioTech::gsm, "GSM850", 45},
        {RadioTech::lte, "B38", std::nullopt},   // TDD
        {RadioTech::umts, "U32", std::nullopt},  // downlink only
        {RadioTech::nr, "n86", std::nullopt},    // uplink only
    };
    for (const Case& c : cases) {
        const BandDef* band = nullptr;
        for (const BandDef* b : allBands())
            if (b->tech == c.tech && b->name == c.band) band = b;
        ASSERT_NE(band, nullptr) << c.band;
        const auto got = duplexDistanceMhz(*band);
        ASSERT_EQ(got.has_value(), c.mhz.has_value()) << c.band;
        if (got) {
            EXPECT_NEAR(*got, *c.mhz, 1e-9) << c.band;
        }
    }
}

// The matchers against a plain walk over every row, for ranges of every size and position,
// including edges that fall exactly on round frequencies, reversed and unbounded ranges.
TEST(BandLookups, MatchersAgreeWithAWalkOverEveryRow) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> pos(0.0, 52000.0);
    std::uniform_real_distribution<double> width(0.0, 3000.0);
    std::uniform_int_distribution<int> techBits(0, 31);
    for (int i = 0; i < 3000; ++i) {
        double lo = pos(rng);
        double hi = lo + width(rng) * (i % 3 == 0 ? 0.01 : 1.0);
        if (i % 4 == 0) {
            lo = std::round(lo / 100) * 100;
            hi = std::round(hi / 10) * 10;
        }
        if (i % 7 == 0) std::swap(lo, hi);  // given high edge first
        if (i % 50 == 0) lo = -std::numeric_limits<double>::infinity();
        std::optional<RadioTechSet> techs;
        if (i % 2 == 0) {
            RadioTechSet set;
            const int bits = techBits(rng);
            for (RadioTech t : kAllRadioTechs)
                if (bits & (1 << static_cast<int>(t))) set.insert(t);
            techs = set;
        }
        std::vector<BandMatch> overlapping;
        std::set<const BandSegment*> inside, enclosing;
        double bestMismatch = std::numeric_limits<double>::infinity();
        for (const BandDef* b : allBands()) {
            if (techs && !techs->contains(b->tech)) continue;
            for (const BandSegment& s : b->segments) {
                const FreqRange& r = s.range;
                if (r.low <= hi && r.high >= lo) overlapping.push_back({b, &s});
                if (lo <= r.low && r.high <= hi) inside.insert(&s);
                if (r.low <= lo && hi <= r.high) {
                    enclosing.insert(&s);
                    bestMismatch = std::min(bestMismatch, std::abs((hi - lo) / (r.high - r.low) - 1));
                }
            }
        }
        auto overlap = [&](const BandMatch& m) {
            return std::min(m.segment->range.high, hi) - std::max(m.segment->range.low, lo);
        };
        auto pri = [](RadioTech t) {
            return t == RadioTech::nr ? 0 : t == RadioTech::lte ? 1 : static_cast<int>(t);
        };
        std::stable_sort(overlapping.begin(), overlapping.end(), [&](const BandMatch& a, const BandMatch& b) {
            if (isSdlSegment(*a.segment) != isSdlSegment(*b.segment)) return !isSdlSegment(*a.segment);
            if (overlap(a) != overlap(b)) return overlap(a) > overlap(b);
            return pri(a.band->tech) < pri(b.band->tech);
        });

        const auto got = matchBandsInRangeMHz(techs, lo, hi);
        ASSERT_EQ(got.size(), overlapping.size()) << lo << "-" << hi;
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(got[k].segment, overlapping[k].segment) << lo << "-" << hi;

        std::set<const BandSegment*> gotInside;
        for (const BandMatch& m : matchBandsContainedInRegionMHz(techs, lo, hi)) gotInside.insert(m.segment);
        ASSERT_EQ(gotInside, inside) << lo << "-" << hi;

        const auto best = matchBandContainingRegionMHz(techs, lo, hi);
        ASSERT_EQ(best.has_value(), !enclosing.empty()) << lo << "-" << hi;
        if (best) {
            ASSERT_TRUE(enclosing.count(best->segment)) << lo << "-" << hi;
            const FreqRange& r = best->segment->range;
            EXPECT_LE(std::abs((hi - lo) / (r.high - r.low) - 1), bestMismatch + 0.01) << lo << "-" << hi;
        }
    }
}

namespace {

// The E-UTRA channel numbers of each band as the LTE standard's table lists them: first and last
// downlink channel, first and last uplink channel (none for a downlink-only band; TDD bands share
// one range). Written from the standard, not from the code's offsets and widths.
struct LteRange {
    const char* band;
    int dlFirst, dlLast;
    std::optional<int> ulFirst, ulLast;
};
const LteRange kLteRanges[] = {
    {"B1", 0, 599, 18000, 18599},          {"B2", 600, 1199, 18600, 19199},
    {"B3", 1200, 1949, 19200, 19949},      {"B4", 1950, 2399, 19950, 20399},
    {"B5", 2400, 2649, 20400, 20649},      {"B6", 2650, 2749, 20650, 20749},
    {"B7", 2750, 3449, 20750, 21449},      {"B8", 3450, 3799, 21450, 21799},
    {"B9", 3800, 4149, 21800, 22149},      {"B10", 4150, 4749, 22150, 22749},
    {"B11", 4750, 4949, 22750, 22949},     {"B12", 5010, 5179, 23010, 23179},
    {"B13", 5180, 5279, 23180, 23279},     {"B14", 5280, 5379, 23280, 23379},
    {"B17", 5730, 5849, 23730, 23849},     {"B18", 5850, 5999, 23850, 23999},
    {"B19", 6000, 6149, 24000, 24149},     {"B20", 6150, 6449, 24150, 24449},
    {"B21", 6450, 6599, 24450, 24599},     {"B22", 6600, 7399, 24600, 25399},
    {"B23", 7500, 7699, 25500, 25699},     {"B24", 7700, 8039, 25700, 26039},
    {"B25", 8040, 8689, 26040, 26689},     {"B26", 8690, 9039, 26690, 27039},
    {"B27", 9040, 9209, 27040, 27209},     {"B28", 9210, 9659, 27210, 27659},
    {"B29", 9660, 9769, {}, {}},           {"B30", 9770, 9869, 27660, 27759},
    {"B31", 9870, 9919, 27760, 27809},     {"B32", 9920, 10359, {}, {}},
    {"B33", 36000, 36199, {}, {}},         {"B34", 36200, 36349, {}, {}},
    {"B35", 36350, 36949, {}, {}},         {"B36", 36950, 37549, {}, {}},
    {"B37", 37550, 37749, {}, {}},         {"B38", 37750, 38249, {}, {}},
    {"B39", 38250, 38649, {}, {}},         {"B40", 38650, 39649, {}, {}},
    {"B41", 39650, 41589, {}, {}},         {"B42", 41590, 43589, {}, {}},
    {"B43", 43590, 45589, {}, {}},         {"B44", 45590, 46589, {}, {}},
    {"B45", 46590, 46789, {}, {}},         {"B46", 46790, 54539, {}, {}},
    {"B47", 54540, 55239, {}, {}},         {"B48", 55240, 56739, {}, {}},
    {"B49", 56740, 58239, {}, {}},         {"B50", 58240, 59089, {}, {}},
    {"B51", 59090, 59139, {}, {}},         {"B52", 59140, 60139, {}, {}},
    {"B53", 60140, 60254, {}, {}},         {"B65", 65536, 66435, 131072, 131971},
    {"B66", 66436, 67335, 131972, 132671}, {"B67", 67336, 67535, {}, {}},
    {"B68", 67536, 67835, 132672, 132971}, {"B69", 67836, 68335, {}, {}},
    {"B70", 68336, 68585, 132972, 133121}, {"B71", 68586, 68935, 133122, 133471},
    {"B72", 68936, 68985, 133472, 133521}, {"B73", 68986, 69035, 133522, 133571},
    {"B74", 69036, 69465, 133572, 134001}, {"B75", 69466, 70315, {}, {}},
    {"B76", 70316, 70365, {}, {}},         {"B85", 70366, 70545, 134002, 134181},
    {"B87", 70546, 70595, 134182, 134231}, {"B88", 70596, 70645, 134232, 134281},
};

const BandSegment* firstOf(const BandDef& b, bool (*test)(const BandSegment&)) {
    for (const BandSegment& s : b.segments)
        if (test(s)) return &s;
    return nullptr;
}

// First and last NR-ARFCN of the global raster within [low, high] MHz, counted in whole hertz so
// that no decimal step is rounded on the way.
std::pair<int, int> nrRasterSpan(const FreqRange& r) {
    struct Row {
        long long fromHz, refHz, nRef, stepHz;
    } const rows[] = {{0, 0, 0, 5000},
                      {3'000'000'000, 3'000'000'000, 600000, 15000},
                      {24'250'000'000, 24'250'080'000, 2016667, 60000}};
    auto arfcnAtOrAbove = [&](long long hz) {
        const Row* row = &rows[0];
        for (const Row& x : rows)
            if (hz >= x.fromHz) row = &x;
        const long long d = hz - row->refHz;
        const long long k = d >= 0 ? (d + row->stepHz - 1) / row->stepHz : -((-d) / row->stepHz);
        return row->nRef + k;
    };
    auto arfcnAtOrBelow = [&](long long hz) {
        const Row* row = &rows[0];
        for (const Row& x : rows)
            if (hz >= x.fromHz) row = &x;
        const long long d = hz - row->refHz;
        const long long k = d >= 0 ? d / row->stepHz : -((-d + row->stepHz - 1) / row->stepHz);
        return row->nRef + k;
    };
    const long long lowHz = std::llround(r.low * 1e6), highHz = std::llround(r.high * 1e6);
    return {static_cast<int>(arfcnAtOrAbove(lowHz)), static_cast<int>(arfcnAtOrBelow(highHz))};
}

// The frequency of an NR-ARFCN on the global raster and the raster's step there, in MHz.
std::pair<double, double> nrRasterFreqAndStep(int n) {
    if (n < 600000) return {n * 0.005, 0.005};
    if (n < 2016667) return {3000.0 + (n - 600000) * 0.015, 0.015};
    return {24250.08 + (n - 2016667) * 0.06, 0.06};
}

bool listed(const std::vector<DlChResult>& found, const std::string& band) {
    return std::any_of(found.begin(), found.end(), [&](const DlChResult& r) { return r.bandName == band; });
}

}  // namespace

// Every band's first and last channel, and the channels just beyond them, against the one rule of
// which band a channel lies in; the tables are the standards', not the code's sums.
TEST(BandLookups, EveryBandHoldsExactlyItsStandardChannels) {
    std::size_t lteHeld = 0;
    for (const BandDef* b : lteBands())
        if (channelNumbersHeld(*b)) ++lteHeld;
    ASSERT_EQ(std::size(kLteRanges), lteHeld);  // every LTE band with channel numbers is in the table
    for (const LteRange& c : kLteRanges) {
        const BandDef& b = band(c.band);
        const BandSegment* dl = firstOf(b, isDownlinkSegment);
        const BandSegment* ul = firstOf(b, isUplinkSegment);
        ASSERT_TRUE(dl) << c.band;
        ASSERT_EQ(ul != nullptr, c.ulFirst.has_value()) << c.band;
        std::vector<std::tuple<const BandSegment*, int, int>> sides{{dl, c.dlFirst, c.dlLast}};
        if (ul) sides.emplace_back(ul, *c.ulFirst, *c.ulLast);
        for (const auto& [seg, first, last] : sides) {
            EXPECT_TRUE(segmentHoldsChannel(b, *seg, first)) << c.band << " " << seg->name << " " << first;
            EXPECT_TRUE(segmentHoldsChannel(b, *seg, last)) << c.band << " " << seg->name << " " << last;
            EXPECT_FALSE(segmentHoldsChannel(b, *seg, first - 1)) << c.band << " " << seg->name;
            EXPECT_FALSE(segmentHoldsChannel(b, *seg, last + 1)) << c.band << " " << seg->name;
        }
    }
    for (const BandDef* b : nrBands()) {
        for (const BandSegment& s : b->segments) {
            const auto [first, last] = nrRasterSpan(s.range);
            EXPECT_TRUE(segmentHoldsChannel(*b, s, first)) << b->name << " " << s.name << " " << first;
            EXPECT_TRUE(segmentHoldsChannel(*b, s, last)) << b->name << " " << s.name << " " << last;
            EXPECT_FALSE(segmentHoldsChannel(*b, s, first - 1)) << b->name << " " << s.name;
            EXPECT_FALSE(segmentHoldsChannel(*b, s, last + 1)) << b->name << " " << s.name;
        }
    }
    // Spot checks against the NR standard's per-band ranges.
    const std::tuple<const char*, const char*, int, int> nr[] = {
        {"n1", "DL", 422000, 434000},   {"n1", "UL", 384000, 396000},   {"n66", "UL", 342000, 356000},
        {"n71", "DL", 123400, 130400},  {"n77", "TDD", 620000, 680000}, {"n78", "TDD", 620000, 653333},
        {"n79", "TDD", 693334, 733333}, {"n46", "TDD", 743334, 795000}, {"n48", "TDD", 636667, 646666},
    };
    for (const auto& [name, seg, first, last] : nr)
        EXPECT_EQ(nrRasterSpan(segment(name, seg).range), (std::pair{first, last})) << name << " " << seg;
}

// The roads that ask which band a channel lies in: the search over all bands (downlink), the uplink
// partner of "DL CH -> Freq", and the low and high channels of the calculator's cards.
TEST(BandLookups, EveryRoadKeepsChannelsInsideTheirBand) {
    for (const LteRange& c : kLteRanges) {
        EXPECT_TRUE(listed(searchDlChAcrossAllTechs(c.dlFirst), c.band)) << c.dlFirst;
        EXPECT_TRUE(listed(searchDlChAcrossAllTechs(c.dlLast), c.band)) << c.dlLast;
        EXPECT_FALSE(listed(searchDlChAcrossAllTechs(c.dlFirst - 1), c.band)) << c.dlFirst - 1;
        EXPECT_FALSE(listed(searchDlChAcrossAllTechs(c.dlLast + 1), c.band)) << c.dlLast + 1;
        // Every downlink channel's uplink partner, where one is given, is one of the band's own.
        for (int n = c.dlFirst; n <= c.dlLast; ++n) {
            const auto r = calculateDlChToFreq(RadioTech::lte, c.band, n);
            ASSERT_TRUE(r.has_value()) << c.band << " " << n;
            if (!r->ulChannel) continue;
            ASSERT_TRUE(c.ulFirst.has_value()) << c.band;
            EXPECT_GE(*r->ulChannel, *c.ulFirst) << c.band << " " << n;
            EXPECT_LE(*r->ulChannel, *c.ulLast) << c.band << " " << n;
        }
    }
    for (const BandDef* b : nrBands()) {
        const BandSegment* dl = firstOf(*b, isDownlinkSegment);
        if (!dl) continue;
        const auto [first, last] = nrRasterSpan(dl->range);
        EXPECT_TRUE(listed(searchDlChAcrossAllTechs(first), b->name)) << b->name;
        EXPECT_TRUE(listed(searchDlChAcrossAllTechs(last), b->name)) << b->name;
        EXPECT_FALSE(listed(searchDlChAcrossAllTechs(first - 1), b->name)) << b->name;
        EXPECT_FALSE(listed(searchDlChAcrossAllTechs(last + 1), b->name)) << b->name;
    }
    // With no bandwidth the ends sit on the segment's edges and name the band's outermost channels.
    for (const BandList* list : {&lteBands(), &nrBands()}) {
        for (const BandDef* b : *list) {
            if (!channelNumbersHeld(*b)) continue;
            for (const BandSegment& s : b->segments) {
                const auto r = calculateLowMidHighChannels(*b, s, std::nullopt);
                ASSERT_TRUE(r.has_value()) << b->name << " " << s.name;
                for (const ChannelResult* ch : {&r->low, &r->mid, &r->high}) {
                    ASSERT_TRUE(ch->channel.has_value()) << b->name;
                    EXPECT_TRUE(segmentHoldsChannel(*b, s, *ch->channel))
                        << b->name << " " << s.name << " " << *ch->channel;
                }
                EXPECT_NEAR(r->low.freqMhz, s.range.low, 1e-9);
                EXPECT_NEAR(r->high.freqMhz, s.range.high, 1e-9);
            }
        }
    }
}

// A list of channels (the calculator's cards) shows each channel beside the frequency it stands at:
// with no bandwidth, every band's own first and last channel at their own frequencies, the standards'
// tables giving both; with any bandwidth a channel lies within half a raster step of its frequency.
TEST(BandLookups, ListedChannelsStandAtTheirOwnFrequencies) {
    for (const LteRange& c : kLteRanges) {
        const BandDef& b = band(c.band);
        const BandSegment* dl = firstOf(b, isDownlinkSegment);
        const BandSegment* ul = firstOf(b, isUplinkSegment);
        std::vector<std::tuple<const BandSegment*, int, int>> sides{{dl, c.dlFirst, c.dlLast}};
        if (ul) sides.emplace_back(ul, *c.ulFirst, *c.ulLast);
        for (const auto& [seg, first, last] : sides) {
            const auto r = calculateLowMidHighChannels(b, *seg, std::nullopt);
            ASSERT_TRUE(r.has_value()) << c.band;
            const ChannelResult low = listedChannel(b, *seg, r->low), high = listedChannel(b, *seg, r->high);
            EXPECT_EQ(low.channel, first) << c.band << " " << seg->name;
            EXPECT_NEAR(low.freqMhz, seg->range.low, 1e-9) << c.band << " " << seg->name;
            EXPECT_EQ(high.channel, last) << c.band << " " << seg->name;
            EXPECT_NEAR(high.freqMhz, seg->range.low + 0.1 * (last - first), 1e-9)
                << c.band << " " << seg->name;
        }
    }
    for (const BandDef* b : nrBands()) {
        std::vector<std::optional<double>> widths{std::nullopt};
        if (b->nrBandwidthsByScs)
            for (const auto& [scs, list] : *b->nrBandwidthsByScs)
                widths.insert(widths.end(), list.begin(), list.end());
        for (const BandSegment& s : b->segments) {
            const auto [first, last] = nrRasterSpan(s.range);
            for (const auto& bw : widths) {
                const auto r = calculateLowMidHighChannels(*b, s, bw);
                if (!r) continue;
                for (const ChannelResult* ch : {&r->low, &r->mid, &r->high}) {
                    const ChannelResult shown = listedChannel(*b, s, *ch);
                    ASSERT_TRUE(shown.channel.has_value()) << b->name;
                    EXPECT_GE(*shown.channel, first) << b->name << " " << s.name;
                    EXPECT_LE(*shown.channel, last) << b->name << " " << s.name;
                    const auto [own, step] = nrRasterFreqAndStep(*shown.channel);
                    EXPECT_LE(std::abs(own - shown.freqMhz), step / 2 + 1e-9)
                        << b->name << " " << s.name << " " << *shown.channel << " at " << shown.freqMhz;
                }
            }
        }
    }
    // The frequency roads keep the edge; only the list moves it to the channel's own.
    const BandSegment& n258 = segment("n258", "TDD");
    const auto edge = calculateLowMidHighChannels(band("n258"), n258, std::nullopt);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(edge->low.freqMhz, 24250.1, 1e-9);
    const ChannelResult shown = listedChannel(band("n258"), n258, edge->low);
    EXPECT_EQ(shown.channel, 2016668);
    EXPECT_NEAR(shown.freqMhz, 24250.14, 1e-9);
}

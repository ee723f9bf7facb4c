/*
 * Checks the band tables: the master list from allBands() and the per-technology lists, which hold
 * the same row pointers in back-to-back blocks (NR, LTE, UMTS, GSM, WiFi). Further tests cover the
 * shape rules every row keeps, the lookup by mode, the bandwidth options, the NR bandwidths per
 * subcarrier spacing, the segment direction tests, published band edges and WiFi channel
 * placement. The band() and segment() helpers from band_test_support find rows by name, so the
 * tests rely on names being unique.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bands/band_tables.h"

#include "band_test_support.h"

using namespace korvex;

namespace {

using test::band;
using test::segment;

// Keeps the table order, so comparing against an expected vector checks order as well as content.
std::vector<std::string> segmentNames(const BandDef& b) {
    std::vector<std::string> out;
    for (const BandSegment& s : b.segments) out.push_back(s.name);
    return out;
}

}  // namespace

// The landmark indices are the block starts: 84 NR rows, then 84+77=161, 161+29=190, 190+14=204,
// and 209 is the last of the 6 WiFi rows.
TEST(BandTables, MasterListOrderAndLandmarkRows) {
    const BandList& all = allBands();
    ASSERT_EQ(all.size(), 210u);
    EXPECT_EQ(all[0]->name, "n1");
    EXPECT_EQ(all[84]->name, "B1");
    EXPECT_EQ(all[161]->name, "U1");
    EXPECT_EQ(all[190]->name, "TGSM380");
    EXPECT_EQ(all[204]->name, "WiFi-2.4G");
    EXPECT_EQ(all[209]->name, "WiFi-6G-160MHz");
}

TEST(BandTables, PerTechnologyListsHoldTheMasterRows) {
    // offset is where this technology's block starts in the master list; a reference member is
    // fine here because the lists outlive the array.
    struct Case {
        RadioTech tech;
        const BandList& list;
        std::size_t offset, size;
        const char* first;
    } cases[] = {
        {RadioTech::nr, nrBands(), 0, 84, "n1"},
        {RadioTech::lte, lteBands(), 84, 77, "B1"},
        {RadioTech::umts, umtsBands(), 161, 29, "U1"},
        {RadioTech::gsm, gsmBands(), 190, 14, "TGSM380"},
        {RadioTech::wifi, wifiBands(), 204, 6, "WiFi-2.4G"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.list.size(), c.size) << name(c.tech);
        EXPECT_EQ(c.list.front()->name, c.first);
        // Compares addresses, so getBandsForMode must hand back the stored list by reference.
        EXPECT_EQ(&getBandsForMode(c.tech), &c.list) << "the list itself, not a copy";
        std::set<std::string> names;
        for (std::size_t i = 0; i < c.size; ++i) {
            // Pointer equality: the technology list and the master list share the same BandDef
            // objects.
            EXPECT_EQ(c.list[i], allBands()[c.offset + i]) << "same row object";
            EXPECT_EQ(c.list[i]->tech, c.tech) << c.list[i]->name;
            // insert reports false for a name already seen, so names must be unique within each
            // technology.
            EXPECT_TRUE(names.insert(c.list[i]->name).second) << "duplicate " << c.list[i]->name;
        }
    }
}

TEST(BandTables, RowsAreWellFormed) {
    for (const BandDef* b : allBands()) {
        ASSERT_FALSE(b->segments.empty()) << b->name;
        for (const BandSegment& s : b->segments)
            EXPECT_LT(s.range.low, s.range.high) << b->name << " " << s.name;
        // label is present exactly on non-WiFi rows.
        EXPECT_EQ(b->label.has_value(), b->tech != RadioTech::wifi) << b->name;
        EXPECT_EQ(b->nrBandwidthsByScs.has_value(), b->tech == RadioTech::nr) << b->name;
        // Every LTE row carries its own bandwidth list except B103.
        EXPECT_EQ(b->lteBandwidthsMhz.has_value(), b->tech == RadioTech::lte && b->name != "B103") << b->name;
        if (b->tech == RadioTech::wifi) continue;
        const auto names = segmentNames(*b);
        // FDD rows must list UL before DL; a row with DL first fails both tests.
        const bool fdd = names == std::vector<std::string>{"UL", "DL"};
        const bool single = names.size() == 1 &&
                            (names[0] == "TDD" || names[0] == "SDL" || names[0] == "UL" || names[0] == "DL");
        EXPECT_TRUE(fdd || single) << b->name;
        if (b->nrBandwidthsByScs) {
            for (const auto& [scs, list] : *b->nrBandwidthsByScs) {
                EXPECT_FALSE(list.empty()) << b->name << " " << scs;
                // Each per-spacing bandwidth list must be non-empty and ascending.
                EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << b->name << " " << scs;
            }
        }
    }
}

TEST(BandTables, ModeLists) {
    // With no mode given, the result is an empty list rather than an error.
    EXPECT_TRUE(getBandsForMode(std::nullopt).empty());
    const BandList& wifi = getBandsForMode(RadioTech::wifi);
    ASSERT_EQ(wifi.size(), 6u);
    EXPECT_EQ(wifi[0]->name, "WiFi-2.4G");
    std::vector<std::string> want;
    for (int ch = 1; ch <= 14; ++ch) want.push_back("ch" + std::to_string(ch));
    EXPECT_EQ(segmentNames(*wifi[0]), want);

    // Returned by value as NR rows followed by LTE rows (84 + 77 = 161).
    BandList both = getBandsForModeNrWithLte();
    ASSERT_EQ(both.size(), 161u);
    EXPECT_EQ(both[0]->name, "n1");
    EXPECT_EQ(both[84]->name, "B1");
    // Growing the returned list and then rechecking the source sizes shows it is a separate copy.
    both.push_back(both[0]);
    EXPECT_EQ(nrBands().size(), 84u);
    EXPECT_EQ(lteBands().size(), 77u);
}

TEST(BandTables, BandwidthOptions) {
    // The rows named below, from every technology, all expect this same six-value list.
    const std::vector<double> fallback{1.4, 3, 5, 10, 15, 20};
    EXPECT_EQ(getBandwidthOptionsForBandDef(band("B1")), (std::vector<double>{5, 10, 15, 20}));
    EXPECT_EQ(getBandwidthOptionsForBandDef(band("B46")), (std::vector<double>{10, 20}));
    for (const char* name : {"B2", "n78", "B103", "U1", "GSM850", "WiFi-5G"})
        EXPECT_EQ(getBandwidthOptionsForBandDef(band(name)), fallback) << name;
}

TEST(BandTables, NrBandwidthsPerSubcarrierSpacing) {
    // Keys are subcarrier spacings in kHz; at() throws when a key is absent, so each key used must
    // exist.
    const auto& n77 = *band("n77").nrBandwidthsByScs;
    ASSERT_EQ(n77.size(), 3u);
    EXPECT_EQ(n77.at(15), (std::vector<double>{10, 15, 20, 25, 30, 40, 50}));
    const std::vector<double> wide{10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(n77.at(30), wide);
    EXPECT_EQ(n77.at(60), wide);

    const auto& n1 = *band("n1").nrBandwidthsByScs;
    EXPECT_EQ(n1.at(15), (std::vector<double>{5, 10, 15, 20, 25, 30, 40, 45, 50}));
    EXPECT_EQ(n1.at(30), (std::vector<double>{10, 15, 20, 25, 30, 40, 45, 50}));

    const auto& n5 = *band("n5").nrBandwidthsByScs;  // 30 kHz but no 60 kHz
    EXPECT_EQ(n5.size(), 2u);
    EXPECT_EQ(n5.count(60), 0u);

    const auto& n31 = *band("n31").nrBandwidthsByScs;
    ASSERT_EQ(n31.size(), 1u);
    EXPECT_EQ(n31.at(15), (std::vector<double>{3, 5}));

    const auto& n257 = *band("n257").nrBandwidthsByScs;
    ASSERT_EQ(n257.size(), 2u);
    EXPECT_EQ(n257.at(60), (std::vector<double>{50, 100, 200}));
    EXPECT_EQ(n257.at(120), (std::vector<double>{50, 100, 200, 400}));
    // The smallest key comes first, so the map iterates in ascending key order.
    EXPECT_EQ(n257.begin()->first, 60) << "keys walk in ascending order";
}

TEST(BandTables, SegmentTests) {
    EXPECT_TRUE(isDownlinkSegment(segment("B38", "TDD")));
    EXPECT_TRUE(isDownlinkSegment(segment("U32", "DL")));
    EXPECT_TRUE(isSdlSegment(segment("B29", "SDL")));
    EXPECT_FALSE(isSdlSegment(segment("U32", "DL")));
    EXPECT_TRUE(isUplinkSegment(segment("n80", "UL")));
    EXPECT_FALSE(isUplinkSegment(segment("B1", "DL")));
    EXPECT_FALSE(isDownlinkSegment(segment("B1", "UL")));
    // A segment built here from a name and a range, outside the tables.
    EXPECT_FALSE(isDownlinkSegment({"dl", {1, 2}})) << "names are case-sensitive";
}

// Operating-band edges of a few rows per technology, as the standards publish them.
TEST(BandTables, CellularBandEdges) {
    struct Case {
        const char* band;
        const char* seg;
        double low, high;
    } cases[] = {
        {"B1", "UL", 1920, 1980},        {"B1", "DL", 2110, 2170},          {"B7", "DL", 2620, 2690},
        {"B13", "DL", 746, 756},         {"B13", "UL", 777, 787},           {"B41", "TDD", 2496, 2690},
        {"B71", "DL", 617, 652},         {"B71", "UL", 663, 698},           {"B9", "DL", 1844.9, 1879.9},
        {"n78", "TDD", 3300, 3800},      {"n77", "TDD", 3300, 4200},        {"n258", "TDD", 24250.1, 27500},
        {"n257", "TDD", 26500, 29500},   {"n28", "DL", 758, 803},           {"n512", "DL", 17300, 20200},
        {"U1", "DL", 2110, 2170},        {"U9", "UL", 1750, 1784.8},        {"U11", "DL", 1476, 1495.8},
        {"U32", "DL", 1452, 1496},       {"GSM850", "UL", 824.2, 848.8},    {"PCS1900", "DL", 1930.2, 1989.8},
        {"EGSM900", "UL", 880.2, 914.8}, {"DCS1800", "DL", 1805.2, 1879.8}, {"GSM750", "UL", 747.2, 761.8},
        {"GSM750", "DL", 777.2, 791.8},
    };
    for (const Case& c : cases) {
        const BandSegment& s = segment(c.band, c.seg);
        EXPECT_DOUBLE_EQ(s.range.low, c.low) << c.band << " " << c.seg;
        EXPECT_DOUBLE_EQ(s.range.high, c.high) << c.band << " " << c.seg;
    }
    // In B13 the downlink sits below the uplink, the reverse of most FDD rows.
    EXPECT_LT(segment("B13", "DL").range.high, segment("B13", "UL").range.low);
    EXPECT_EQ(band("B6").label, "850 Japan");
    // Two rows may share one label.
    EXPECT_EQ(band("n90").label, band("n41").label);
}

// WiFi channel N is centred on 2407 + 5N (2.4 GHz; channel 14 at 2484), 5000 + 5N (5 GHz) or
// 5950 + 5N (6 GHz) MHz.
TEST(BandTables, WifiChannelsFollowTheChannelFormulas) {
    // base and width give each channel's span: centre = base + 5N, with the span running from
    // centre - width/2 to centre + width/2.
    struct Case {
        const char* band;
        double base, width;
        std::size_t count;
        int first, last;
    } cases[] = {
        {"WiFi-2.4G", 2407, 20, 14, 1, 14},      {"WiFi-5G", 5000, 20, 25, 36, 165},
        {"WiFi-6G-20MHz", 5950, 20, 59, 1, 233}, {"WiFi-6G-40MHz", 5950, 40, 29, 3, 227},
        {"WiFi-6G-80MHz", 5950, 80, 14, 7, 215}, {"WiFi-6G-160MHz", 5950, 160, 7, 15, 207},
    };
    for (const Case& c : cases) {
        const BandDef& b = band(c.band);
        ASSERT_EQ(b.segments.size(), c.count) << c.band;
        EXPECT_EQ(b.segments.front().name, "ch" + std::to_string(c.first));
        EXPECT_EQ(b.segments.back().name, "ch" + std::to_string(c.last));
        int previous = 0;
        for (const BandSegment& s : b.segments) {
            // substr(2) drops the "ch" prefix; stoi throws if the rest is not a number.
            const int ch = std::stoi(s.name.substr(2));
            // Channel numbers must rise strictly along the segment list.
            EXPECT_GT(ch, previous) << c.band;
            previous = ch;
            // For WiFi-5G ch36 this gives 5000 + 180 = 5180, so the span is 5170..5190; only
            // channel 14 breaks the formula.
            const double centre = ch == 14 ? 2484.0 : c.base + 5.0 * ch;
            EXPECT_NEAR(s.range.low, centre - c.width / 2, 1e-9) << c.band << " " << s.name;
            EXPECT_NEAR(s.range.high, centre + c.width / 2, 1e-9) << c.band << " " << s.name;
        }
        // rfind at position 0 is a prefix test.
        if (std::string(c.band).rfind("WiFi-6G", 0) == 0) {
            // All four 6 GHz widths start at 5945: ch1 5955-10, ch3 5965-20, ch7 5985-40, ch15
            // 6025-80.
            EXPECT_NEAR(b.segments.front().range.low, 5945, 1e-9);
        }
    }
    // 5 GHz has gaps between its sub-bands.
    const auto names5 = segmentNames(band("WiFi-5G"));
    EXPECT_NE(std::find(names5.begin(), names5.end(), "ch64"), names5.end());
    // ch64 present and ch68 absent marks the gap that follows ch64.
    EXPECT_EQ(std::find(names5.begin(), names5.end(), "ch68"), names5.end());
    EXPECT_EQ(std::find(names5.begin(), names5.end(), "ch148"), names5.end());
    // 5950 + 5·207 = 6985, and 6985 ± 80 gives 6905..7065.
    EXPECT_NEAR(segment("WiFi-6G-160MHz", "ch207").range.low, 6905, 1e-9);
    EXPECT_NEAR(segment("WiFi-6G-160MHz", "ch207").range.high, 7065, 1e-9);
}

// name() yields lowercase text.
TEST(BandTables, TechnologyText) {
    EXPECT_EQ(name(RadioTech::lte), "lte");
    EXPECT_EQ(name(RadioTech::wifi), "wifi");
    EXPECT_EQ(name(RadioTech::umts), "umts");
}

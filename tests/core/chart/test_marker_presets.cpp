/*
 * Checks the preset marker frequencies. These include the fixed Band 71 list,
 * applyStandardChoice's ordered refusals, the channels it returns for a band, link and edge
 * offset, the link options and downlink segment a band offers, and the parsing of typed frequency
 * strings. Bands are looked up by name through a small helper.
 */
#include <gtest/gtest.h>

#include "bands/band_tables.h"
#include "chart/marker_presets.h"

using namespace korvex;

namespace {

// Gives nullptr when no band has that name; the callers assert or use it directly.
const BandDef* band(const BandList& list, const std::string& name) {
    for (const auto* b : list)
        if (b->name == name) return b;
    return nullptr;
}

}  // namespace

TEST(MarkerPresets, Band71PlacesUplinkThenDownlinkChannels) {
    // Three channels per link, 12.5 MHz apart: 668, 680.5 and 693, then 622, 634.5 and 647.
    EXPECT_EQ(band71PresetMhz(), (std::vector<double>{668.0, 680.5, 693.0, 622.0, 634.5, 647.0}));
}

TEST(MarkerPresets, ApplyChecksInOrder) {
    const BandDef* b3 = band(lteBands(), "B3");
    const BandDef* u1 = band(umtsBands(), "U1");
    ASSERT_TRUE(b3 && u1);
    // Each refusal names the control still to be chosen by the label the dialog shows.
    MultiMarkerChoice c;
    // A default choice fails at the first missing control. The order is mode, band, link, edge
    // offset, UL channels, then DL channels.
    EXPECT_EQ(applyStandardChoice(c).message, "Select a Mode.");
    c.tech = RadioTech::lte;
    EXPECT_EQ(applyStandardChoice(c).message, "Select a Band.");
    c.band = b3;
    EXPECT_EQ(applyStandardChoice(c).message, "Select UL/DL.");
    c.link = "Both";
    EXPECT_EQ(applyStandardChoice(c).message, "LTE/NR requires Edge offset(BW/2) selection.");
    c.edgeBwMhz = 0.0;
    c.ul[0] = c.ul[1] = c.ul[2] = false;
    c.dl[0] = c.dl[1] = c.dl[2] = false;
    EXPECT_EQ(applyStandardChoice(c).message, "Select at least one UL CH.");  // UL asked before DL
    c.ul[1] = true;
    EXPECT_EQ(applyStandardChoice(c).message, "Select at least one DL CH.");
    c.link = "UL";
    // With link "UL" only the uplink pick counts, so ul[1] alone gives B3's uplink middle
    // (1710+1785)/2 = 1747.5 MHz.
    const auto one = applyStandardChoice(c);
    EXPECT_EQ(one.message, "");
    ASSERT_EQ(one.mhz.size(), 1u);
    EXPECT_DOUBLE_EQ(one.mhz[0], (1710.0 + 1785.0) / 2);

    // No mode is set here, yet the choice is not refused for it. "Both" yields six frequencies.
    MultiMarkerChoice umts;  // no bandwidth asked for UMTS
    umts.band = u1;
    umts.link = "Both";
    EXPECT_EQ(applyStandardChoice(umts).mhz.size(), 6u);
}

TEST(MarkerPresets, EdgeOffsetMovesLowAndHighChannelsInside) {
    MultiMarkerChoice c;
    c.band = band(lteBands(), "B3");
    c.link = "DL";
    c.edgeBwMhz = 0.0;
    EXPECT_EQ(applyStandardChoice(c).mhz, (std::vector<double>{1805.0, 1842.5, 1880.0}));
    c.edgeBwMhz = 20.0;
    // A 20 MHz edge bandwidth moves the low and high channels inward by 10 MHz (1805→1815,
    // 1880→1870), while the middle stays at 1842.5.
    EXPECT_EQ(applyStandardChoice(c).mhz, (std::vector<double>{1815.0, 1842.5, 1870.0}));
}

// GSM rows hold their first and last carriers: GSM 750's run ends at channel 511.
TEST(MarkerPresets, GsmPresetsTakeTheFirstAndLastCarriers) {
    MultiMarkerChoice c;
    c.band = band(gsmBands(), "GSM750");
    c.link = "Both";
    const std::vector<double> mhz = applyStandardChoice(c).mhz;
    ASSERT_EQ(mhz.size(), 6u);
    // Indices 0 and 2 are one link's low and high carriers, and 3 and 5 the other link's.
    for (const auto& [k, want] : {std::pair{0, 747.2}, {2, 761.8}, {3, 777.2}, {5, 791.8}})
        EXPECT_NEAR(mhz[static_cast<std::size_t>(k)], want, 1e-9) << k;
}

TEST(MarkerPresets, LinkOptionsFollowSegments) {
    EXPECT_EQ(multiMarkerLinkOptions(band(lteBands(), "B3")), (std::vector<std::string>{"Both", "UL", "DL"}));
    // n78 offers only "DL", and its downlink segment is named "TDD". A null band gives no options.
    EXPECT_EQ(multiMarkerLinkOptions(band(nrBands(), "n78")), (std::vector<std::string>{"DL"}));
    EXPECT_TRUE(multiMarkerLinkOptions(nullptr).empty());
    EXPECT_EQ(multiMarkerDlSegment(band(nrBands(), "n78"))->name, "TDD");
}

TEST(MarkerPresets, TypedFrequencies) {
    // Spaces are trimmed. Words, empty strings and NaN are dropped, and exponent forms are read
    // (1e-1 → 0.1).
    EXPECT_EQ(parseTypedFrequencies({" 2.4 ", "word", "", "NaN", "1e-1"}), (std::vector<double>{2.4, 0.1}));
    EXPECT_TRUE(parseTypedFrequencies({"", " "}).empty());
}

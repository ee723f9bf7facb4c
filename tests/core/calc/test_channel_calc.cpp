/*
 * Checks the channel calculator against fixed band data: low/mid/high channel cards for a band and
 * bandwidth, band lists and bandwidth choices, Wi-Fi channel tables, downlink channel look-ups
 * across bands, and the text a channel frequency is shown with. Each test finds its band through
 * the same lookup that the calculator's band lists use. Results are compared as strings where the
 * calculator formats them, so a change in rounding or wording fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/channel_calc.h"
#include "rf/number_text.h"

using namespace korvex;
using namespace korvex::calc;

namespace {

// Scans the technology's band list by exact name and throws on a miss, so a renamed or dropped
// band fails the test as an uncaught exception instead of reading through a bad reference.
const BandDef& band(RadioTech tech, const std::string& name) {
    for (const BandDef* b : getBandsForMode(tech))
        if (b->name == name) return *b;
    throw std::runtime_error("no band " + name);
}

// Flattens a card into one string, "low mid high @ f f f", so a whole card is compared in one
// EXPECT_EQ. A missing channel number prints as "-" and a missing card as "none". Frequencies take
// one decimal, so 1979.9 compares exactly.
std::string card(const std::optional<LowMidHighResult>& r) {
    if (!r) return "none";
    auto ch = [](const ChannelResult& c) {
        return c.channel ? std::to_string(*c.channel) : std::string("-");
    };
    return ch(r->low) + " " + ch(r->mid) + " " + ch(r->high) + " @ " + toFixed(r->low.freqMhz, 1) + " " +
           toFixed(r->mid.freqMhz, 1) + " " + toFixed(r->high.freqMhz, 1);
}

}  // namespace

// bw is optional: a number picks a channel bandwidth, 0.0 is the "Not apply" choice and nullopt is
// used for UMTS. With 5 MHz the B1 ends sit 2.5 MHz inside the edges that the 0.0 row shows:
// 1920.0 becomes 1922.5 and 1979.9 becomes 1977.5, while the middle stays at 1950.0.
TEST(ChannelCalc, LowMidHighCards) {
    struct Case {
        RadioTech tech;
        const char* band;
        std::optional<double> bw;
        const char *ul, *dl;
    } cases[] = {
        {RadioTech::lte, "B1", 5.0, "18025 18300 18575 @ 1922.5 1950.0 1977.5",
         "25 300 575 @ 2112.5 2140.0 2167.5"},
        // "Not apply": the ends on the edges; the top edge is the next band's first channel, so the
        // band's own last channel is shown, at its own frequency.
        {RadioTech::lte, "B1", 0.0, "18000 18300 18599 @ 1920.0 1950.0 1979.9",
         "0 300 599 @ 2110.0 2140.0 2169.9"},
        {RadioTech::umts, "U1", std::nullopt, "9612 9750 9888 @ 1922.4 1950.0 1977.6",
         "10562 10700 10838 @ 2112.4 2140.0 2167.6"},
        // Channel numbers not held: the frequencies without numbers.
        {RadioTech::lte, "B111", 5.0, "- - - @ 1802.5 1805.0 1807.5", "- - - @ 1822.5 1825.0 1827.5"},
    };
    for (const Case& c : cases) {
        const LowMidHighCards cards = lowMidHigh(band(c.tech, c.band), c.bw);
        EXPECT_EQ(card(cards.uplink), c.ul) << c.band;
        EXPECT_EQ(card(cards.downlink), c.dl) << c.band;
    }
    // GSM takes the table edges themselves as its low and high channels.
    const LowMidHighCards gsm = lowMidHigh(band(RadioTech::gsm, "GSM850"), std::nullopt);
    // Asserted before the dereferences below, which would be undefined on an empty optional.
    ASSERT_TRUE(gsm.uplink && gsm.downlink);
    EXPECT_EQ(gsm.uplink->low.channel, 128);
    EXPECT_EQ(gsm.uplink->high.channel, 251);
    EXPECT_DOUBLE_EQ(gsm.uplink->low.freqMhz, 824.2);
    EXPECT_DOUBLE_EQ(gsm.uplink->high.freqMhz, 848.8);
    EXPECT_DOUBLE_EQ(gsm.downlink->low.freqMhz, 869.2);
    // A TDD band has only its downlink card; a channel wider than the band has none.
    const LowMidHighCards tdd = lowMidHigh(band(RadioTech::nr, "n78"), 100.0);
    EXPECT_FALSE(tdd.uplink);
    EXPECT_TRUE(tdd.downlink);
    // B1's edges above span about 60 MHz, so a 100 MHz channel fits neither direction and both
    // cards are absent.
    const LowMidHighCards narrow = lowMidHigh(band(RadioTech::lte, "B1"), 100.0);
    EXPECT_FALSE(narrow.uplink || narrow.downlink);
}

TEST(ChannelCalc, BandListsAndBandwidthOptions) {
    std::vector<std::string> gsm;
    for (const BandDef* b : bandsForUi(RadioTech::gsm)) gsm.push_back(b->name);
    // Order matters here: the list is compared element by element, so both a reorder and a missing
    // band fail.
    EXPECT_EQ(gsm, (std::vector<std::string>{"GSM850", "EGSM900", "DCS1800", "PCS1900", "TGSM380", "TGSM410",
                                             "GSM450", "GSM480", "GSM710", "GSM750", "TGSM810", "PGSM900",
                                             "RGSM900", "ERGSM900"}));
    EXPECT_EQ(bandsForUi(RadioTech::lte).size(), 77u);
    EXPECT_TRUE(bandsForUi(std::nullopt).empty());
    // An LTE band's item carries a bracketed label after its name, but a Wi-Fi band's item is its
    // bare name.
    EXPECT_EQ(bandItemText(band(RadioTech::lte, "B1")), "B1 (2100)");
    EXPECT_EQ(bandItemText(band(RadioTech::wifi, "WiFi-5G")), "WiFi-5G");

    const BandDef& n1 = band(RadioTech::nr, "n1");
    // For NR the bandwidth list depends on the subcarrier spacing. Without a spacing the list is
    // empty, and each list starts with 0, the "Not apply" choice.
    EXPECT_EQ(firstScs(n1), 15);
    EXPECT_EQ(availableBandwidths(n1, 15), (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 40, 45, 50}));
    EXPECT_EQ(availableBandwidths(n1, 30).front(), 0.0);
    EXPECT_TRUE(availableBandwidths(n1, std::nullopt).empty());
    // LTE needs no spacing. UMTS and 2.4 GHz Wi-Fi offer no bandwidth choice, and a fixed-width 6
    // GHz Wi-Fi band offers only its own width.
    EXPECT_EQ(availableBandwidths(band(RadioTech::lte, "B1"), std::nullopt),
              (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_TRUE(availableBandwidths(band(RadioTech::umts, "U1"), std::nullopt).empty());
    EXPECT_EQ(availableBandwidths(band(RadioTech::wifi, "WiFi-6G-160MHz"), std::nullopt),
              (std::vector<double>{160}));
    EXPECT_TRUE(availableBandwidths(band(RadioTech::wifi, "WiFi-2.4G"), std::nullopt).empty());
    EXPECT_FALSE(firstScs(band(RadioTech::lte, "B1")));

    // 0 maps to the "Not apply" label, and any other width is shown with one decimal, so 5 reads
    // "5.0 MHz".
    EXPECT_EQ(bandwidthOptionText(0), "Not apply");
    EXPECT_EQ(bandwidthOptionText(1.4), "1.4 MHz");
    EXPECT_EQ(bandwidthOptionText(5), "5.0 MHz");
    EXPECT_EQ(bandwidthOptionText(20), "20.0 MHz");
}

// The 2.4 and 5 GHz tables give each channel's centre ±10 MHz under "F - 10" headers. The 6 GHz
// tables are titled by channel width with a "Low" column. Each footer counts the rows.
TEST(ChannelCalc, WifiTables) {
    struct Case {
        const char* band;
        size_t rows;
        const char* title;
        const char* lowHeader;
    } cases[] = {
        {"WiFi-2.4G", 14, "Frequency (MHz)", "F - 10"},
        {"WiFi-5G", 25, "Frequency (MHz)", "F - 10"},
        {"WiFi-6G-20MHz", 59, "Frequency (20 MHz)", "Low"},
        {"WiFi-6G-40MHz", 29, "Frequency (40 MHz)", "Low"},
        {"WiFi-6G-80MHz", 14, "Frequency (80 MHz)", "Low"},
        {"WiFi-6G-160MHz", 7, "Frequency (160 MHz)", "Low"},
    };
    for (const Case& c : cases) {
        const auto t = wifiChannelTable(band(RadioTech::wifi, c.band));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->rows.size(), c.rows) << c.band;
        EXPECT_EQ(t->title, c.title);
        EXPECT_EQ(t->header[1], c.lowHeader);
        EXPECT_EQ(t->footer, "Nb = " + std::to_string(c.rows));
    }
    const auto t24 = wifiChannelTable(band(RadioTech::wifi, "WiFi-2.4G"));
    // Channel 1's centre 2412 gives 2402 and 2422 in the ±10 columns. The Area cell is empty
    // except for channels limited to a region, such as 14.
    EXPECT_EQ(t24->header, (std::vector<std::string>{"Channel", "F - 10", "Center", "F + 10", "Area"}));
    EXPECT_EQ(t24->rows.back(), (std::vector<std::string>{"14", "2474", "2484", "2494", "Japan"}));
    EXPECT_EQ(t24->rows.front(), (std::vector<std::string>{"1", "2402", "2412", "2422", ""}));
    const auto t6 = wifiChannelTable(band(RadioTech::wifi, "WiFi-6G-160MHz"));
    // The 6 GHz rows have four cells, with no Area column.
    EXPECT_EQ(t6->rows.front(), (std::vector<std::string>{"15", "5945", "6025", "6105"}));
}

TEST(ChannelCalc, DownlinkChannelLookUps) {
    // Only whole numbers are accepted: letters, empty or blank text and decimals all give no
    // channel. A leading plus, surrounding spaces and a 0x hex prefix are allowed, and 0x258 =
    // 2·256 + 5·16 + 8 = 600.
    for (const char* bad : {"abc", "", "   ", "12.5"}) EXPECT_FALSE(readDlChannel(bad)) << bad;
    EXPECT_EQ(readDlChannel("+5"), 5);
    EXPECT_EQ(readDlChannel(" 0x258 "), 600);

    // With neither a technology nor a band, channel 600 is looked up in every band. The lambda
    // then checks for a hit by band name and by frequency within 1e-6 MHz.
    const auto all = dlChannelResults(std::nullopt, nullptr, 600);
    auto has = [&](const char* name, double mhz) {
        for (const DlChResult& r : all)
            if (r.bandName == name && std::abs(r.dlFreqMhz - mhz) < 1e-6) return true;
        return false;
    };
    EXPECT_FALSE(has("B1", 2170.0));  // B1's channels end at 599
    EXPECT_TRUE(has("B2", 1930.0));
    // A technology without a band still searches every technology.
    EXPECT_EQ(dlChannelResults(RadioTech::umts, nullptr, 600).size(), all.size());
    const BandDef& b1 = band(RadioTech::lte, "B1");
    // Naming a band narrows the search to it alone, leaving one result.
    const auto one = dlChannelResults(RadioTech::lte, &b1, 600);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].ulChannel, std::nullopt);  // 1980 MHz is B2's first uplink channel
    // A channel far beyond every raster matches no band and gives an empty list rather than an
    // error.
    EXPECT_TRUE(dlChannelResults(std::nullopt, nullptr, 5'000'000'000LL).empty());
    // What the calculator says of bands whose channel numbers are not held.
    EXPECT_EQ(channelsNotHeldText(band(RadioTech::lte, "B107")), "Channel numbers of B107 are not held.");
    EXPECT_EQ(channelsNotHeldText(band(RadioTech::umts, "U32")), "Channel numbers of U32 are not held.");
    EXPECT_EQ(channelsNotHeldText(b1), std::nullopt);
    EXPECT_EQ(unsearchedBandsText(),
              "Not searched (channel numbers not held): B54, B103, B106, B107, B108, "
              "B111, B252, B253, B254, B255, B256, U32");
    EXPECT_EQ(techLabel(RadioTech::wifi), "WiFi");
}

// Each case is looked up in its own band and must give exactly one hit before its text is
// compared. Digits follow the raster step. In n77, 620000 to 620003 step by 0.015 MHz and read
// 3300.0, 3300.015, 3300.03 and 3300.045. Trailing zeros are dropped but one decimal is always
// kept.
TEST(ChannelCalc, ChannelFrequencyKeepsTheDigitsOfItsRaster) {
    struct Case {
        RadioTech tech;
        const char* band;
        long long channel;
        const char* text;
    };
    // NR's 15 kHz raster above 3 GHz, its 5 kHz raster below and its 60 kHz raster above 24.25 GHz;
    // neighbouring channels read apart, and a 100 or 200 kHz raster keeps its one decimal.
    for (const Case& c :
         {Case{RadioTech::nr, "n77", 627264, "3408.96"}, Case{RadioTech::nr, "n77", 620000, "3300.0"},
          Case{RadioTech::nr, "n77", 620001, "3300.015"}, Case{RadioTech::nr, "n77", 620002, "3300.03"},
          Case{RadioTech::nr, "n77", 620003, "3300.045"}, Case{RadioTech::nr, "n1", 422001, "2110.005"},
          Case{RadioTech::nr, "n258", 2016668, "24250.14"}, Case{RadioTech::lte, "B1", 600, "2170.0"},
          Case{RadioTech::lte, "B1", 1, "2110.1"}, Case{RadioTech::umts, "U1", 10562, "2112.4"},
          Case{RadioTech::gsm, "EGSM900", 1, "935.2"}}) {
        const BandDef& b = band(c.tech, c.band);
        const auto r = dlChannelResults(c.tech, &b, c.channel);
        ASSERT_EQ(r.size(), 1u) << c.band << " " << c.channel;
        EXPECT_EQ(channelFreqText(r[0].tech, r[0].dlFreqMhz), c.text) << c.band << " " << c.channel;
    }
}

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "convert/summary_table.h"

using namespace korvex;

namespace {

struct Band {
    double lo, hi;  // MHz
};

// A three-port duplexer made of ideal blocks: S21 passes the Tx band, S31 the Rx band, the
// antenna is matched (S11 -20 dB) wherever either passes and reflects fully elsewhere. With
// `twoPort`, one path S21 passes both bands.
RFFile duplexer(Band tx, std::optional<Band> rx, double startMhz, double stopMhz, bool twoPort = false,
                double passDb = -1.5) {
    const double pass = std::pow(10.0, passDb / 20.0);
    std::vector<TouchstonePoint> pts;
    for (double f = startMhz; f <= stopMhz + 1e-9; f += 1.0) {
        const bool inTx = f >= tx.lo && f <= tx.hi;
        const bool inRx = rx && f >= rx->lo && f <= rx->hi;
        const Complex s11 = (inTx || inRx) ? Complex(0.1, 0) : Complex(0.99, 0);
        const Complex stop(0.001, 0);
        if (twoPort) {
            const Complex t = (inTx || inRx) ? Complex(pass, 0) : stop;
            pts.emplace_back(f / 1000.0, SParamList{s11, t, t, s11});
        } else {
            const Complex t = inTx ? Complex(pass, 0) : stop;
            const Complex r = inRx ? Complex(pass, 0) : stop;
            pts.emplace_back(f / 1000.0, SParamList{s11, t, r, t, s11, stop, r, stop, s11});
        }
    }
    return RFFile("dux.s3p", std::move(pts));
}

SummarySettings nrMode(std::string bands) {
    SummarySettings s;
    s.tech = RadioTech::nr;
    s.bandsText = std::move(bands);
    return s;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(SummaryTable, PathsNamesAndThresholdHelpers) {
    EXPECT_EQ(_ilPathIndicesForPorts(2), (std::vector<int>{2, 1}));
    EXPECT_EQ(_ilPathIndicesForPorts(3), (std::vector<int>{3, 6, 1, 7, 2, 5}));
    EXPECT_EQ(_ilPathIndicesForPorts(4), (std::vector<int>{4, 8, 12, 1, 9, 13, 2, 6, 14, 3, 7, 11}));
    EXPECT_EQ(_parseBandNamesSet(" n5,,n8\r\nB21 n5\tb21 "),
              (std::vector<std::string>{"n5", "n8", "B21", "b21"}));

    const RFFile f = duplexer({663, 698}, Band{617, 652}, 500, 900);
    EXPECT_TRUE(_pointSatisfiesRLOnly(f, 3, 0.680, -3));
    EXPECT_FALSE(_pointSatisfiesRLOnly(f, 3, 0.800, -3));
    EXPECT_TRUE(_pointHasTxOk(f, 3, 0.630, -4));
    EXPECT_FALSE(_pointHasTxOk(f, 3, 0.800, -4));
    EXPECT_NEAR(*bestInsertionDbAt(f, 3, 0.680), -1.5, 1e-9);
    // Zero values are skipped; a point of zeros has no insertion loss at all.
    RFFile zero("z.s2p", {TouchstonePoint(1.0, SParamList(4))});
    EXPECT_FALSE(bestInsertionDbAt(zero, 2, 1.0));
}

TEST(SummaryTable, RegionsOpenCloseAndKeepByWidth) {
    const RFFile f = duplexer({663, 698}, Band{617, 652}, 500, 900);
    EXPECT_EQ(_findIlPassbandRegions(f, 10, -4), (std::vector<Region>{{0.617, 0.652}, {0.663, 0.698}}));
    EXPECT_TRUE(_findIlPassbandRegions(f, 40, -4).empty());  // both are 35 MHz wide
    EXPECT_EQ(_findOperatingRegionsByIlRl(f, true, true, -3, 10, -4, -4).size(), 2u);
    // A transmission criterion that nothing meets removes the regions; switched off it is waived.
    EXPECT_TRUE(_findOperatingRegionsByIlRl(f, true, true, -3, 10, -4, 0).empty());
    EXPECT_EQ(_findOperatingRegionsByIlRl(f, true, false, -3, 10, -4, 0).size(), 2u);
    // A region running to the end of the data closes at the last point.
    const RFFile edge = duplexer({880, 950}, std::nullopt, 800, 900, true);
    EXPECT_EQ(_findIlPassbandRegions(edge, 10, -4), (std::vector<Region>{{0.880, 0.900}}));
    EXPECT_TRUE(_findIlPassbandRegions(RFFile(), 10, -4).empty());
}

TEST(SummaryTable, ListedBandsTable) {
    const RFFile b71 = duplexer({663, 698}, Band{617, 652}, 500, 900);
    struct Case {
        const char* what;
        RFFile file;
        SummarySettings s;
        std::vector<std::string> bands;
    };
    SummarySettings noLow = nrMode("n71");
    noLow.showLow = noLow.showMid = noLow.showHigh = false;
    SummarySettings tight = nrMode("n71");
    tight.rxIlDb = -1.0;  // the part loses 1.5 dB: every row falls below the Rx threshold
    const Case cases[] = {
        {"listed n71 gives one row", b71, nrMode("n5,n71,n12"), {"n71"}},
        {"lower-case name names nothing: detection", b71, nrMode("N71"), {"n71"}},
        {"band outside the span", duplexer({663, 698}, Band{617, 652}, 640, 900), nrMode("n71"), {}},
        {"all channels off", b71, noLow, {}},
        {"below the display threshold", b71, tight, {}},
    };
    for (const auto& c : cases) {
        const auto rows = summaryRowsForFile(c.file, "dux.s3p", c.s);
        std::vector<std::string> bands;
        for (const auto& r : rows) bands.push_back(r.band);
        EXPECT_EQ(bands, c.bands) << c.what;
    }
    const auto rows = summaryRowsForFile(b71, "dux.s3p", nrMode("n71"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(*rows[0].txLowGhz, 0.668, 1e-12);  // 10 MHz channels: 5 MHz in from each edge
    EXPECT_NEAR(*rows[0].rxHighGhz, 0.647, 1e-12);
    EXPECT_NEAR(*rows[0].txMidDb, -1.5, 1e-9);
    EXPECT_FALSE(rows[0].atSweepEnds);
}

TEST(SummaryTable, TwoPortDuplexGapRefusesAWideFilter) {
    // A two-port passing the whole of 600-720 MHz also passes band 71's duplex gap (652-663 MHz).
    const RFFile wide = duplexer({600, 720}, std::nullopt, 500, 900, true);
    EXPECT_TRUE(summaryRowsForFile(wide, "f.s2p", nrMode("n71")).empty());
    const RFFile gapped = duplexer({663, 698}, Band{617, 652}, 500, 900, true);
    EXPECT_EQ(summaryRowsForFile(gapped, "f.s2p", nrMode("n71")).size(), 1u);
}

TEST(SummaryTable, DetectedBandAndTxRxAssignment) {
    // Band 71: the lower passband is the downlink, so Rx comes from it and Tx from the upper one.
    const auto rows =
        summaryRowsForFile(duplexer({663, 698}, Band{617, 652}, 500, 900), "dux.s3p", SummarySettings{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].band, "n71");
    EXPECT_NEAR(*rows[0].txLowGhz, 0.663, 1e-12);
    EXPECT_NEAR(*rows[0].rxLowGhz, 0.617, 1e-12);
    // Band 7 has its uplink below: Tx from the lower passband.
    const auto b7 =
        summaryRowsForFile(duplexer({2500, 2570}, Band{2620, 2690}, 2300, 2900), "b7.s3p", SummarySettings{});
    ASSERT_EQ(b7.size(), 1u);
    EXPECT_NEAR(*b7[0].txMidGhz, 2.535, 1e-12);
    EXPECT_NEAR(*b7[0].rxMidGhz, 2.655, 1e-12);
    // A passband that no band explains: "Unknown" at its edges and centre, Tx and Rx alike.
    const auto odd = summaryRowsForFile(duplexer({5001, 5013}, std::nullopt, 4900, 5100, true), "x.s2p",
                                        SummarySettings{});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].band, "Unknown");
    EXPECT_NEAR(*odd[0].txLowGhz, 5.001, 1e-12);
    EXPECT_NEAR(*odd[0].rxMidGhz, 5.007, 1e-12);
}

TEST(SummaryTable, ListedBandWithoutChannelsIsMarkedAtTheSweepEnds) {
    // 40 MHz channels do not fit in band 71's 35 MHz segments: the band tables give no channels, the
    // sweep's first, centre and last frequency stand in, and the row says so.
    SummarySettings s = nrMode("B71");
    s.channelBwMhz = 40;
    s.tech = RadioTech::nr;
    const auto rows = summaryRowsForFile(duplexer({600, 720}, std::nullopt, 600, 720, true), "f.s2p", s);
    ASSERT_EQ(rows.size(), 0u);  // the duplex-gap test refuses a two-port passing 652-663 MHz
    const auto three = summaryRowsForFile(duplexer({600, 720}, Band{600, 720}, 600, 720), "f.s3p", s);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_TRUE(three[0].atSweepEnds);
    EXPECT_NEAR(*three[0].txLowGhz, 0.600, 1e-12);
    EXPECT_NE(_summaryTableToCsv(three).find(",sweep ends"), std::string::npos);
}

TEST(SummaryTable, CsvQuotingFormatsAndSorting) {
    SummaryRow a{"a,b.s3p", "n71", -0.534, {}, {}, {}, {}, {}, 2.535, {}, {}, {}, {}, {}};
    SummaryRow b{"q\"x.s3p", "B21", -1.0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    SummaryRow c{"line\nbreak", "n7", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    const std::string csv = _summaryTableToCsv({a, b, c});
    EXPECT_NE(csv.find("\n\"a,b.s3p\",n71,-0.53,-,-,-,-,-,2535.0,-,-,-,-,-,band"), std::string::npos);
    EXPECT_NE(csv.find("\n\"q\"\"x.s3p\",B21,-1.00,"), std::string::npos);
    EXPECT_NE(csv.find("\n\"line\nbreak\",n7,"), std::string::npos);
    EXPECT_EQ(_summaryTableToCsv({}).find('\n'), std::string::npos);
    // Names and bands are text cells: one that would start a formula is written as text, while a
    // negative number stays a number.
    SummaryRow f{"=cmd|'/c calc'!A1.s3p", "@n1", -3.2, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    EXPECT_NE(_summaryTableToCsv({f}).find("\n'=cmd|'/c calc'!A1.s3p,'@n1,-3.20,-,"), std::string::npos);

    const auto names = [](const std::vector<SummaryRow>& rows) {
        std::string s;
        for (const auto& r : rows) s += r.band + " ";
        return s;
    };
    EXPECT_EQ(names(sortSummaryRows({a, b, c}, "band", std::nullopt, true)), "B21 n7 n71 ");
    EXPECT_EQ(names(sortSummaryRows({a, b, c}, "fileName", std::nullopt, true)), "n71 n7 B21 ");
    EXPECT_EQ(names(sortSummaryRows({a, b, c}, "band", "txL", true)), "B21 n71 n7 ");
    EXPECT_EQ(names(sortSummaryRows({a, b, c}, "band", "txL", false)), "n7 n71 B21 ");
    EXPECT_EQ(names(sortSummaryRows({a, b, c}, "band", "band", false)), "n71 n7 B21 ");
}

TEST(SummaryTable, DuplexerExampleMatchesItsGoldenTable) {
    const std::string dir = std::string(KORVEX_TEST_DATA) + "/../../assets/examples/";
    std::vector<InputItem> inputs;
    std::vector<std::string> keys;
    for (const char* n : {"B71_Dux_P.s3p", "B71_Dux_B.S3P", "B7_Dux_um.s3p", "B21_Dux_A.S3P"}) {
        inputs.push_back({dir + n, n, nullptr, true});
        keys.push_back(dir + n);
    }
    // A one-port and a missing file are skipped without a row.
    const std::string onePort = std::string(KORVEX_TEST_DATA) + "/antenna_900m.s1p";
    inputs.push_back({onePort, "antenna_900m.s1p", nullptr, true});
    inputs.push_back({"/no/such.s2p", "such.s2p", nullptr, true});
    keys.push_back(onePort);
    keys.push_back("/no/such.s2p");
    SummarySettings s = nrMode(
        "n5,n8,n12,n13,n14,n20,B21,B32,n26,n28,n71\n"
        "n1,n2,n3,n4,n25,n66,n7,n34,n38,n39,n40,n41,n42,n43,n48,n49,n70,n77,n78,n79\nU1,U2,U4,U5,U8");
    const auto out = runSummaryTable(inputs, keys, s);
    EXPECT_EQ(out.analyzed, 4);
    EXPECT_EQ(out.csv, readText(std::string(KORVEX_TEST_DATA) + "/convert/duplexer_summary_golden.csv"));
}

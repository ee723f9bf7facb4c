/*
 * Tests the text and table views of loaded data sets. The text listing is built in stages.
 * textListingHeadings gives each visible set's heading for a frequency view, and
 * findTextListingRows finds the rows of points inside it; it can be cancelled. TextListing then
 * writes each line on request from the shared sets. sameTextListingSet decides when found rows can
 * be reused, and the on-demand lines must equal the whole text that test::listedText writes at
 * once. The table helpers format cells, name grid columns by data format and choose which set the
 * table shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "chart/data_views.h"
#include "rf/touchstone_reader.h"
#include "text_listing.h"

using namespace korvex;

namespace {

RFFilePtr twoPort(std::optional<std::string> format, std::string header = "") {
    // Points at 1, 2 and 3 GHz. The four values of each point are listed in the columns as S11,
    // S21, S12, S22.
    auto f = makeRFFile("amp.s2p", std::vector<TouchstonePoint>{
                                       TouchstonePoint(1.0, {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}}),
                                       TouchstonePoint(2.0, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}}),
                                       TouchstonePoint(3.0, {{0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}})});
    f->format = std::move(format);
    f->s2pHeader = std::move(header);
    return f;
}

}  // namespace

TEST(TextView, RiListingOfPointsInsideTheViewBothEndsIncluded) {
    // Both view ends are included: 1 and 2 are listed, 3 is not. A set with no format is written
    // as RI, and each set ends with an empty line.
    const std::string text = test::listedText({twoPort(std::nullopt)}, {1.0, 2.0});
    EXPECT_EQ(text,
              "--- amp.s2p ---\n"
              "Comments: (none)\n"
              "# GHz S RI R 50\n"
              "Freq(GHz)  S11_re   S11_im  S21_re   S21_im  S12_re   S12_im  S22_re   S22_im\n"
              "1.000000  0.100000 0.200000  0.300000 0.400000  0.500000 0.600000  0.700000 0.800000\n"
              "2.000000  0.000000 0.000000  1.000000 0.000000  0.000000 1.000000  -1.000000 0.000000\n"
              "\n");
}

TEST(TextView, DbFloorsZeroAndCommentsEndOnTheirOwnLine) {
    // A one-frequency view lists only the 2 GHz point. The trailing blank comment line is dropped
    // before the "#" line.
    const std::string text = test::listedText({twoPort("DB", "! sim\n! more\n\n")}, {2.0, 2.0});
    EXPECT_NE(text.find("Comments:\n! sim\n! more\n# GHz S DB R 50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Freq(GHz)  S11_dB  S11_phase  S21_dB  S21_phase"), std::string::npos);
    // At 2 GHz, S11 = 0 is held at −999 dB with phase 0. S12 = j is 0 dB at 90°, and S22 = −1 is 0
    // dB at 180°.
    EXPECT_NE(
        text.find("2.000000  -999.000000 0.0000  0.000000 0.0000  0.000000 90.0000  0.000000 180.0000\n"),
        std::string::npos)
        << text;
}

TEST(TextView, MaFormatHiddenAndSpreadsheetSetsAndEmptyView) {
    auto hidden = twoPort("MA");
    hidden->isVisible = false;
    auto table = makeRFFile("t.csv", std::vector<TouchstonePoint>{});
    table->tableHeaders = std::vector<std::string>{"a", "b"};
    // Hidden sets and sets with table headers are left out. Nothing remains, so the text is empty.
    EXPECT_EQ(test::listedText({hidden, table}, {0, 10}), "");

    // A visible set with no point in view still writes its heading block.
    const std::string text = test::listedText({twoPort("MA")}, {5, 6});
    EXPECT_EQ(
        text.substr(text.rfind("Freq(GHz)")),
        "Freq(GHz)  S11_mag  S11_phase  S21_mag  S21_phase  S12_mag  S12_phase  S22_mag  S22_phase\n\n");
    const std::string one = test::listedText({twoPort("MA")}, {3, 3});
    // The 3 GHz values are 0.5 + j0: magnitude 0.5, phase with four decimals.
    EXPECT_NE(one.find("3.000000  0.500000 0.0000"), std::string::npos);
}

TEST(TableView, NumberFormatOfSpreadsheetFields) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  1.23456 ", "1.23"}, {"abc", "abc"},    {"", ""},       {" x ", " x "},
                 {"-0.005", "-0.01"},    {"1e21", "1e+21"}, {"NaN", "NaN"}, {"12", "12.00"}};
    // Text that reads whole as a number, after trimming, gets two decimals. Anything else comes
    // back unchanged, padding included. Very large numbers and NaN keep a non-fixed form.
    for (const auto& c : cases) EXPECT_EQ(_tableNumFormat(c.in), c.out) << c.in;
}

TEST(TableView, CellTextsAndColumnsByFormat) {
    const Complex zero{0, 0}, j{0, 1};
    using Texts = std::pair<std::string, std::string>;
    // Cells have two decimals. DB and MA mark the phase with a degree sign, and zero is held at
    // −999 dB.
    EXPECT_EQ(tableValueTexts({0.125, -0.5}, "RI"), Texts("0.13", "-0.50"));
    EXPECT_EQ(tableValueTexts(zero, "DB"), Texts("-999.00", "0.00\u00B0"));
    EXPECT_EQ(tableValueTexts(j, "MA"), Texts("1.00", "90.00\u00B0"));
    // A count of 4 gives the frequency, then two columns per S-parameter. An empty format uses
    // Re/Im columns.
    EXPECT_EQ(tableGridColumns(4, "DB"),
              (std::vector<std::string>{"Freq(GHz)", "S11_dB", "S11_\u00B0", "S21_dB", "S21_\u00B0", "S12_dB",
                                        "S12_\u00B0", "S22_dB", "S22_\u00B0"}));
    EXPECT_EQ(tableGridColumns(1, ""), (std::vector<std::string>{"Freq(GHz)", "S11_Re", "S11_Im"}));
}

TEST(TableView, ChoosesFirstVisibleSetWithTableOrPoints) {
    auto table = makeRFFile("t.csv", std::vector<TouchstonePoint>{});
    table->tableHeaders = std::vector<std::string>{"a"};
    auto sparams = twoPort("RI");
    auto headerOnly = makeRFFile("h.csv", std::vector<TouchstonePoint>{});
    headerOnly->tableHeaders = std::vector<std::string>{};
    // The first visible set with table headers or points wins. An empty header list counts as no
    // table.
    EXPECT_EQ(tableViewSetIndex({headerOnly, sparams, table}), 1);
    sparams->isVisible = false;
    EXPECT_EQ(tableViewSetIndex({headerOnly, sparams, table}), 2);
    table->isVisible = false;
    // −1 when no visible set qualifies.
    EXPECT_EQ(tableViewSetIndex({headerOnly, sparams, table}), -1);
    EXPECT_TRUE(anyTableData({sparams, table}));
    // The table set counts here even though it is hidden. The empty header list still counts as no
    // data.
    EXPECT_FALSE(anyTableData({sparams, headerOnly}));
}

namespace {

std::string textViewFixtureText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the fixture's bytes as stored for the exact comparison.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a listing the way the view does: headings first, then the rows of each set, each set
// shared as const.
TextListing textListingOf(const std::vector<RFFilePtr>& files, ViewRange view) {
    std::vector<std::shared_ptr<const TextListingSet>> sets;
    for (auto& s : textListingHeadings(files, view)) {
        // Without a cancel flag, the row search must succeed.
        EXPECT_TRUE(findTextListingRows(s));
        sets.push_back(std::make_shared<const TextListingSet>(std::move(s)));
    }
    return TextListing(std::move(sets));
}

std::string listingLines(const TextListing& listing) {
    std::string out;
    // Each line gets a newline, so the result compares as one string with listedText.
    for (std::size_t i = 0; i < listing.lineCount(); ++i) out += listing.line(i) + '\n';
    return out;
}

}  // namespace

// The listing of three measured files as the builder wrote it when it made the whole text in one
// string: the rows written on demand must read exactly the same, line by line.
TEST(TextView, ListingOfMeasuredFilesIsUnchanged) {
    std::vector<RFFilePtr> files;
    for (const char* name : {"antenna_900m.s1p", "bpf_2g4.s2p", "hybrid_2g.s4p"})
        files.push_back(std::make_shared<RFFile>(
            readChartTouchstoneFile(std::string(KORVEX_TEST_DATA) + "/" + name).file));
    auto hidden = twoPort("RI");
    hidden->isVisible = false;
    // A hidden set between the measured files must leave the listing unchanged.
    files.insert(files.begin() + 1, hidden);
    const std::string expected =
        textViewFixtureText(std::string(KORVEX_TEST_DATA) + "/text_view/three_sets_1.15_to_1.85_ghz.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::listedText(files, {1.15, 1.85}), expected);
    const TextListing listing = textListingOf(files, {1.15, 1.85});
    EXPECT_EQ(listing.lineCount(),
              static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
    EXPECT_EQ(listingLines(listing), expected);
    // A line one past the end reads as empty.
    EXPECT_EQ(listing.line(listing.lineCount()), "");
}

// Points in view need not be one block: a noisy sweep stored out of order leaves gaps, and every
// row still names its own point.
TEST(TextView, RowsOfScatteredPointsAndTheirWidestLine) {
    auto f = makeRFFile("noisy.s1p", std::vector<TouchstonePoint>{});
    // In [1, 2] fall 1.0, 1.5, 1.6, 2.0 and 1.2: five rows in stored order, in four runs, since
    // only 1.5 and 1.6 are adjacent.
    const double freqs[] = {1.0, 5.0, 1.5, 1.6, 9.0, 2.0, 0.5, 1.2};
    // Each point gets S11 = fr − j·fr.
    for (double fr : freqs) f->s2pData.emplace_back(fr, SParamList{Complex{fr, -fr}});
    f->s2pData[3].sParams = SParamList{Complex{-123.5, 0}, Complex{1, 1}};  // more values than the first
    const TextListing listing = textListingOf({f}, {1.0, 2.0});
    const auto& set = *listing.sets().front();
    EXPECT_EQ(set.rowCount, 5u);
    EXPECT_EQ(set.runs.size(), 4u);
    std::string rows;
    std::size_t widest = 0;
    // Row lines follow the set's heading lines.
    for (std::size_t i = set.heading.size(); i < set.heading.size() + set.rowCount; ++i) {
        const std::string line = listing.line(i);
        widest = std::max(widest, line.size());
        rows += line.substr(0, line.find(' ')) + ';';
    }
    EXPECT_EQ(rows, "1.000000;1.500000;1.600000;2.000000;1.200000;");
    EXPECT_EQ(listing.line(6), "1.600000  -123.500000 0.000000  1.000000 1.000000");
    EXPECT_GE(set.widestRow, widest);
    EXPECT_LE(set.widestRow, widest + 1);  // the minus of another row's S11_im
    EXPECT_EQ(listingLines(listing), test::listedText({f}, {1.0, 2.0}));
}

TEST(TextView, SetRowsAreReusedOnlyForTheSameRecordPointsHeadingAndView) {
    auto f = twoPort("DB", "! a");
    auto done = textListingHeadings({f}, {1, 2}).front();
    ASSERT_TRUE(findTextListingRows(done));
    EXPECT_TRUE(sameTextListingSet(done, textListingHeadings({f}, {1, 2}).front()));
    EXPECT_FALSE(sameTextListingSet(done, textListingHeadings({f}, {1, 3}).front()));
    f->format = "MA";
    EXPECT_FALSE(sameTextListingSet(done, textListingHeadings({f}, {1, 2}).front()));
    f->format = "DB";
    f->name = "other.s2p";
    EXPECT_FALSE(sameTextListingSet(done, textListingHeadings({f}, {1, 2}).front()));
    f->name = "amp.s2p";
    f->s2pData.pop_back();
    EXPECT_FALSE(sameTextListingSet(done, textListingHeadings({f}, {1, 2}).front()));
}

// A record whose points were replaced after its rows were found: the old listing, still on screen
// until the new one is ready, writes no row from the new points.
TEST(TextView, ListingOfReplacedPointsWritesEmptyRows) {
    auto f = twoPort("RI");
    const TextListing listing = textListingOf({f}, {0, 10});
    f->s2pData = std::vector<TouchstonePoint>{TouchstonePoint(1.0, SParamList{Complex{1, 0}})};
    const auto& set = *listing.sets().front();
    ASSERT_GT(set.rowCount, 0u);
    // Every row line of the old listing is empty, while the heading lines still read.
    for (std::size_t i = set.heading.size(); i < set.heading.size() + set.rowCount; ++i)
        EXPECT_EQ(listing.line(i), "") << i;
    EXPECT_EQ(listing.line(0), "--- amp.s2p ---");
}

TEST(TextView, CancelledRowSearchStops) {
    auto set = textListingHeadings({twoPort("RI")}, {0, 10}).front();
    const std::atomic<bool> cancelled{true};
    // The flag is already set, so the search reports failure.
    EXPECT_FALSE(findTextListingRows(set, &cancelled));
}

// The width of the longest line is bounded without writing the lines; a bound short of a line
// would cut it off the scroll range. Values whose text grows by rounding, signs of zero, the -999
// floor, values not written in fixed point.
TEST(TextView, WidestRowBoundIsNeverShort) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Complex cases[] = {{9.9999996, 0},
                             {-1e-9, -0.0},
                             {0, 0},
                             {999.9999995, -99.99999996},
                             {1e21, -1e300},
                             {nan, 1},
                             {inf, -inf},
                             {1e-31, 0},
                             {-0.0000005, 1e-40},
                             {0.31622776, 0},
                             {3.1622776e10, 3e-7}};
    for (const char* format : {"RI", "DB", "MA"}) {
        for (const Complex& v : cases) {
            auto f = makeRFFile("one.s2p", std::vector<TouchstonePoint>{TouchstonePoint(
                                               9.9999999, SParamList{v, {0.5, 0.5}, v, {-1, 0}})});
            f->format = format;
            const TextListing listing = textListingOf({f}, {0, 100});
            const std::string row = listing.line(4);
            const std::size_t bound = listing.sets().front()->widestRow;
            EXPECT_GE(bound, row.size()) << format << " " << row;
            // The upper check covers only finite values written in fixed point, where the bound is
            // at most two characters over.
            if (std::isfinite(v.re) && std::isfinite(v.im) && std::fabs(v.re) < 1e20) {
                EXPECT_LE(bound, row.size() + 2) << format << " " << row;
            }
        }
    }
}

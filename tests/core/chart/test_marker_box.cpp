#include <gtest/gtest.h>

#include "chart/marker_box.h"
#include "chart/smith_math.h"

using namespace korvex;

namespace {

// A two-port whose S21 is `s21` at 1 GHz and `s21b` at 2 GHz; S11 is 0.5 throughout.
RFFilePtr twoPort(const std::string& name, Complex s21, Complex s21b, bool visible = true) {
    const Complex s11{0.5, 0.0};
    auto f = makeRFFile(name, std::vector<TouchstonePoint>{{1.0, SParamList({s11, s21, s21, s11})},
                                                           {2.0, SParamList({s11, s21b, s21b, s11})}});
    f->isVisible = visible;
    return f;
}

MarkerBoxInput inputFor(const std::vector<RFFilePtr>& files, const std::vector<bool>& visible, ChartType type,
                        std::vector<double> markers) {
    MarkerBoxInput in;
    in.files = &files;
    in.paramVisible = &visible;
    in.loadedPortCount = 2;
    in.chartType = type;
    in.markersGhz = std::move(markers);
    return in;
}

}  // namespace

TEST(MarkerBox, RowsAndLegendNameEachSetByItsPlaceInTheList) {
    const std::vector<RFFilePtr> files{twoPort("a.s2p", {0.1, 0}, {0.1, 0}),
                                       twoPort("b.s2p", {0.1, 0}, {0.1, 0}, false),
                                       twoPort("c.s2p", {0.1, 0}, {0.1, 0})};
    const std::vector<bool> vis{false, true, false, false};
    const auto t = buildMarkerBoxTable(inputFor(files, vis, ChartType::magnitudeDB, {1.0}));
    // A hidden set keeps its number, as in the file list, the strip, the table and the marker CSV.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].label, "D1");
    EXPECT_EQ(t.rows[1].label, "D3");
    EXPECT_EQ(t.rows[1].setIndex, 2u);
    const auto legend = legendEntries(files);
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0].text, "D1-a.s2p");
    EXPECT_EQ(legend[1].text, "D3-c.s2p");
    EXPECT_EQ(legend[1].setIndex, 2u);
}

TEST(MarkerBox, ValueTextsPerChartType) {
    // S21 = 0.5j at 1 GHz (-6.02 dB, 90°, VSWR 3) and 0.1 at 2 GHz (-20 dB, 0°, VSWR 1.22): between
    // the points the box reads the straight line the chart draws between its plotted values.
    const std::vector<RFFilePtr> files{twoPort("a.s2p", {0.0, 0.5}, {0.1, 0.0})};
    const std::vector<bool> s21{false, true, false, false};
    struct Case {
        ChartType type;
        double f;
        const char* text;
    };
    const Case cases[] = {
        {ChartType::vswr, 1.4, "2.29"},
        {ChartType::magnitudeDB, 1.6, "-14.41dB"},
        {ChartType::magnitudeDB, 1.4, "-11.61dB"},
        {ChartType::phase, 1.4, "54.00°"},
        {ChartType::groupDelay, 1.6, "-14.41dB"},  // the group delay chart's box reads dB
        {ChartType::magnitudeDB, 1.5, "-13.01dB"},
        {ChartType::magnitudeDB, 1.0, "-6.02dB"},
        {ChartType::magnitudeDB, 2.0, "-20.00dB"},
        // Outside the set's frequencies there is no value, on any chart, as in the strip and table.
        {ChartType::magnitudeDB, 5.0, "N/A"},
        {ChartType::vswr, 0.5, "N/A"},
        {ChartType::phase, 2.0001, "N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = buildMarkerBoxTable(inputFor(files, s21, c.type, {c.f}));
        ASSERT_EQ(t.rows.size(), 1u);
        EXPECT_EQ(t.rows[0].values[0], c.text);
    }
}

TEST(MarkerBox, SmithInterpolatesInsideTheSetOnly) {
    const std::vector<RFFilePtr> files{twoPort("a.s2p", {0.0, 1.0}, {0.0, 0.0})};
    const std::vector<bool> s21{false, true, false, false};
    auto in = inputFor(files, s21, ChartType::smithChart, {1.5, 0.5, 1.0, 2.5});
    in.smithFormat = SmithDataFormat::realImage;
    const auto t = buildMarkerBoxTable(in);
    EXPECT_EQ(t.rows[0].values[0], getFormattedSmithValue({0.0, 0.5}, SmithDataFormat::realImage, 50.0));
    EXPECT_EQ(t.rows[0].values[1], "N/A");
    EXPECT_EQ(t.rows[0].values[2], getFormattedSmithValue({0.0, 1.0}, SmithDataFormat::realImage, 50.0));
    EXPECT_EQ(t.rows[0].values[3], "N/A");
}

TEST(MarkerBox, EachSetReadsNAOutsideItsOwnRange) {
    // One set covers 1-2 GHz, the other 1.9-3 GHz: a marker at 1.5 GHz has a value in the first only.
    auto high = makeRFFile(
        "high.s2p",
        std::vector<TouchstonePoint>{
            {1.9, SParamList({Complex{0.5, 0}, Complex{0.5, 0}, Complex{0.5, 0}, Complex{0.5, 0}})},
            {3.0, SParamList({Complex{0.5, 0}, Complex{0.5, 0}, Complex{0.5, 0}, Complex{0.5, 0}})}});
    const std::vector<RFFilePtr> files{twoPort("low.s2p", {0.1, 0}, {0.1, 0}), high};
    const std::vector<bool> s21{false, true, false, false};
    const auto t = buildMarkerBoxTable(inputFor(files, s21, ChartType::magnitudeDB, {1.5, 2.5}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].values, (std::vector<std::string>{"-20.00dB", "N/A"}));
    EXPECT_EQ(t.rows[1].values, (std::vector<std::string>{"N/A", "-6.02dB"}));
}

TEST(MarkerBox, ParameterShownGoesByName) {
    // S11 = 0.5 (-6.02 dB), S21 = 0.1 (-20 dB).
    auto two = twoPort("two.s2p", {0.1, 0}, {0.1, 0});
    auto one = makeRFFile("one.s1p", std::vector<TouchstonePoint>{{1.0, SParamList({Complex{0.5, 0}})},
                                                                  {2.0, SParamList({Complex{0.5, 0}})}});
    {
        // Nothing visible on two-port data: S21; the one-port has no S21.
        const std::vector<RFFilePtr> files{two, one};
        const std::vector<bool> none(4, false);
        const auto t = buildMarkerBoxTable(inputFor(files, none, ChartType::magnitudeDB, {1.0}));
        EXPECT_EQ(t.rows[0].values[0], "-20.00dB");
        EXPECT_EQ(t.rows[1].values[0], "N/A");
    }
    {
        // Only one-port data: S11.
        const std::vector<RFFilePtr> files{one};
        const std::vector<bool> none(1, false);
        auto in = inputFor(files, none, ChartType::magnitudeDB, {1.0});
        in.loadedPortCount = 1;
        EXPECT_EQ(buildMarkerBoxTable(in).rows[0].values[0], "-6.02dB");
    }
}

TEST(MarkerBox, ReadsThePointsItIsGiven) {
    // The box reads de-embedded points where the chart gives them.
    const std::vector<RFFilePtr> files{twoPort("a.s2p", {0.1, 0}, {0.1, 0})};
    const std::vector<TouchstonePoint> deembedded{
        {1.0, SParamList({Complex{}, Complex{1.0, 0}, Complex{}, Complex{}})}};
    const std::vector<bool> s21{false, true, false, false};
    auto in = inputFor(files, s21, ChartType::magnitudeDB, {1.0});
    in.shownOf = [&](const RFFile&) { return ShownData{deembedded, {}}; };
    EXPECT_EQ(buildMarkerBoxTable(in).rows[0].values[0], "0.00dB");
}

TEST(MarkerBox, LabelsAndHeadings) {
    EXPECT_EQ(markerBoxFileLabel("filter.s2p"), "filter");
    EXPECT_EQ(markerBoxFileLabel("abcdefghijklmnopqrstuvwxyz1234.s2p"), "abcdefghijklmnopqr\u2026");
    EXPECT_EQ(markerBoxFileLabel("exactly_twenty_chars.s2p"), "exactly_twenty_chars");
    EXPECT_EQ(markerBoxFileLabel("no_extension"), "no_extension");
    // Characters, not bytes: a cut never splits one.
    EXPECT_EQ(
        markerBoxFileLabel("\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5"
                           "\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5.s2p"),
        "\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5"
        "\u00B5\u00B5\u2026");

    const std::vector<RFFilePtr> files{twoPort("filter.s2p", {0.1, 0}, {0.1, 0})};
    const std::vector<bool> s21{false, true, false, false};
    auto in = inputFor(files, s21, ChartType::magnitudeDB, {0.5, 1.0});
    in.useFileNames = true;
    const auto t = buildMarkerBoxTable(in);
    EXPECT_EQ(t.rows[0].label, "filter");
    EXPECT_EQ(t.freqTexts, (std::vector<std::string>{"500.0M", "1.000G"}));
}

TEST(MarkerBox, PlacementAndClamping) {
    EXPECT_FALSE(markerBoxPlaced({9999, 9999}));
    EXPECT_FALSE(markerBoxPlaced({10, 9000}));
    EXPECT_TRUE(markerBoxPlaced({10, 8999}));
    EXPECT_FALSE(legendPlaced({9999, 8}));
    EXPECT_TRUE(legendPlaced({10, 9999}));

    EXPECT_EQ(markerBoxHome(800, 400), (ChartPoint{300, 248}));
    EXPECT_EQ(legendHome(800, 400), (ChartPoint{340, 8}));
    // Past the right edge the box stops 40 px before it, the legend 20 px.
    EXPECT_EQ(clampMarkerBox({900, -5}, 800, 400), (ChartPoint{760, 0}));
    EXPECT_EQ(clampLegend({900, 500}, 800, 400), (ChartPoint{780, 380}));
    // An area smaller than the margin pins the panels to the top left instead of failing.
    EXPECT_EQ(markerBoxHome(30, 20), (ChartPoint{0, 0}));
    EXPECT_EQ(clampLegend({50, 50}, 10, 10), (ChartPoint{0, 0}));
}

TEST(MarkerBox, RowsMadeOnDemandOutliveTheCallersListsAndNeverKeepASetAlive) {
    std::vector<RFFilePtr> files{twoPort("a.s2p", {0.5, 0}, {0.1, 0}),
                                 twoPort("b.s2p", {0.1, 0}, {0.1, 0}, false),
                                 twoPort("c.s2p", {0.25, 0}, {0.1, 0})};
    std::vector<bool> s21{false, true, false, false};
    const MarkerBoxReadouts readouts(inputFor(files, s21, ChartType::magnitudeDB, {1.0, 3.0}));
    // The lists it was made from change, as the chart's do after a step; the rows stay those of
    // the sets shown when it was made.
    files.erase(files.begin());
    s21.assign(4, true);
    ASSERT_EQ(readouts.rowCount(), 2u);
    EXPECT_EQ(readouts.setIndex(1), 2u);
    const MarkerBoxRow c = readouts.row(1);
    EXPECT_EQ(c.label, "D3");
    EXPECT_EQ(c.values, (std::vector<std::string>{"-12.04dB", "N/A"}));
    // A set the chart let go of is freed and its row reads nothing.
    files.clear();
    const MarkerBoxRow gone = readouts.row(0);
    EXPECT_EQ(gone.label, "D1");
    EXPECT_EQ(gone.values, (std::vector<std::string>{"N/A", "N/A"}));
}

// The marker read-outs (box, hover, strip, dot labels, table and its CSV) read what the chart shows
// of a set: its points, with each port's own reference for the ohms of a reflection.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/data_views.h"
#include "chart/marker_box.h"
#include "chart/marker_readout.h"
#include "chart/marker_values.h"
#include "chart/smith_hover.h"
#include "chart/smith_math.h"
#include "marker_table_rows.h"
#include "reference_golden.h"
#include "rf/number_text.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

namespace {

RFFilePtr referenceSet(const std::string& file) {
    return makeRFFile(readChartTouchstoneFile(korvex::testing::referenceDataPath(file)).file);
}

}  // namespace

// scikit-rf's measured ntwk1 stated at 35 ohms (port 1) and 75 ohms (port 2), at 75 ohms and at 50
// on both, and its four-port analyser file stated at 20, 35, 50 and 75 ohms. The texts are
// scikit-rf's one-port impedances (Network.z of the value alone, with its port's z0): at 2 GHz ntwk1's
// S11 is 27.198-16.715j at 35 ohms, 58.282-35.818j at 75 and 38.855-23.879j at 50, its S22 at 75 ohms
// 62.507-29.432j; at 5.5 GHz S11 is 9.184-14.159j at 35 ohms, S22 27.442-22.876j. S21 is read against
// port 2, whose outgoing wave it measures: 101.001-390.037j at 2 GHz. At 2.235 GHz the four-port's S11
// is 81.026+32.517j (20 ohms), S22 1.494-7.598j (35), S44 14.209+81.658j (75), S21 34.970+0.066j (35).
TEST(MarkerShownData, EverySmithReadOutUsesThePortsOwnReference) {
    struct Case {
        const char* file;
        std::size_t position;  // as stored: S11, S21, S12, S22 for a two-port, else row by row
        double ghz;
        const char* boxText;    // box and dot labels
        const char* hoverText;  // hover and strip
    };
    const char* const four = "four_port_ref20_35_50_75.s4p";
    const Case cases[] = {
        {"ntwk1_ref35_75.s2p", 0, 2.0, "27.20-16.71j", "27.20-j16.715"},
        {"ntwk1_ref35_75.s2p", 3, 2.0, "62.51-29.43j", "62.51-j29.432"},
        {"ntwk1_ref35_75.s2p", 0, 5.5, "9.18-14.16j", "9.18-j14.159"},
        {"ntwk1_ref35_75.s2p", 3, 5.5, "27.44-22.88j", "27.44-j22.876"},
        {"ntwk1_ref35_75.s2p", 1, 2.0, "101.00-390.04j", "101.00-j390.037"},
        {"ntwk1_r75.s2p", 0, 2.0, "58.28-35.82j", "58.28-j35.818"},
        {"ntwk1_r50.s2p", 0, 2.0, "38.85-23.88j", "38.85-j23.879"},
        {four, 0, 2.235, "81.03+32.52j", "81.03+j32.517"},
        {four, 5, 2.235, "1.49-7.60j", "1.49-j7.598"},
        {four, 15, 2.235, "14.21+81.66j", "14.21+j81.658"},
        {four, 4, 2.235, "34.97+0.07j", "34.97+j0.066"},
    };
    for (const Case& c : cases) {
        const std::vector<RFFilePtr> files{referenceSet(c.file)};
        const int ports = files[0]->portCount();
        SCOPED_TRACE(std::string(c.file) + " " + sParamName(ports, c.position) + " " + std::to_string(c.ghz));
        // The stored frequency itself, so that a frequency view of that one point holds it.
        double f = c.ghz;
        for (const auto& p : files[0]->s2pData)
            if (std::abs(p.freq - c.ghz) < 1e-9) f = p.freq;
        std::vector<bool> visible(static_cast<std::size_t>(ports * ports), false);
        visible[c.position] = true;
        const std::vector<double> markers{f};

        MarkerBoxInput box;
        box.files = &files;
        box.paramVisible = &visible;
        box.loadedPortCount = ports;
        box.chartType = ChartType::smithChart;
        box.markersGhz = markers;
        EXPECT_EQ(buildMarkerBoxTable(box).rows.at(0).values.at(0), c.boxText);

        const std::vector<std::string> labels{"M1"};
        SmithMarkerDotInput dots{files, &visible, markers, labels, {}, true, SmithDataFormat::resistReact50,
                                 ports};
        const auto made = buildSmithMarkerDots(dots);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].label, std::string("M1 (") + c.boxText + ")");

        EXPECT_EQ(markerReading(ownShownData(*files[0]), c.position, f, ChartType::smithChart,
                                SmithDataFormat::resistReact50)
                      .text,
                  c.hoverText);

        // The pointer on the value itself, the frequency view holding that one point.
        const Complex g = markerValueAt(files[0]->s2pData, c.position, f, ChartType::smithChart).value();
        SmithHoverQuery q;
        q.width = q.height = 200;
        q.xView = q.yView = {-1, 1};
        q.freqView = {f, f};
        q.files = files;
        q.paramVisible = &visible;
        q.loadedPortCount = ports;
        q.px = (g.re + 1) * 100;
        q.py = (1 - g.im) * 100;
        const auto u = updateSmithHover(q);
        ASSERT_EQ(u.action, SmithHoverUpdate::Action::set);
        ASSERT_EQ(u.rows.size(), 1u);
        EXPECT_EQ(u.rows[0].value, c.hoverText);
    }
}

TEST(MarkerShownData, ValueReferenceIsThatOfTheRowPort) {
    const std::vector<double> three{20, 35, 75};
    struct Case {
        std::vector<double> refs;
        std::size_t valueCount, position;
        double z0;
    };
    const Case cases[] = {
        {{35, 75}, 4, 0, 35},  // S11
        {{35, 75}, 4, 1, 75},  // S21: a two-port holds S11, S21, S12, S22
        {{35, 75}, 4, 2, 35},  // S12
        {{35, 75}, 4, 3, 75},  // S22
        {three, 9, 3, 35},     // S21 of a three-port, row by row
        {three, 9, 8, 75},     // S33
        {three, 9, 2, 20},     // S13
        {{}, 4, 3, 50},        // no list: 50 ohms at every port
        {{35}, 4, 3, 50},      // a port beyond the list
        {{35}, 1, 0, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valueCount) + " " + std::to_string(c.position));
        EXPECT_EQ(valueReference(c.refs, c.valueCount, c.position), c.z0);
    }
}

TEST(MarkerShownData, FormattersGiveTheOhmsAtTheReferenceGiven) {
    // Γ = 0 is the reference itself; Γ = 1/3 is twice it.
    EXPECT_EQ(formatSmithValue({0, 0}, SmithDataFormat::resistReact50, 75.0), "75.00+j0.000");
    EXPECT_EQ(getFormattedSmithValue({0, 0}, SmithDataFormat::resistReact50, 35.0), "35.00+0.00j");
    EXPECT_EQ(formatSmithValue({1.0 / 3, 0}, SmithDataFormat::resistReact50, 35.0), "70.00+j0.000");
    EXPECT_EQ(getFormattedSmithValue({1.0 / 3, 0}, SmithDataFormat::resistReact50, 75.0), "150.00+0.00j");
    // The open stays named whatever the reference; the other formats do not depend on it.
    EXPECT_EQ(formatSmithValue({1, 0}, SmithDataFormat::resistReact50, 75.0), "INF");
    EXPECT_EQ(getFormattedSmithValue({1, 0}, SmithDataFormat::resistReact50, 75.0), "Open");
    EXPECT_EQ(getFormattedSmithValue({0.5, -0.25}, SmithDataFormat::realImage, 75.0),
              getFormattedSmithValue({0.5, -0.25}, SmithDataFormat::realImage, 50.0));
}

// What the chart shows replaces a set's own points in the table rows (and so in the marker CSV), in
// the box and in the dots, and carries its own references: de-embedded points are referred to 50
// ohms whatever the measured set's reference.
TEST(MarkerShownData, ReadOutsTakeTheShownPointsAndTheirReferences) {
    auto measured = makeRFFile(
        "amp.s2p",
        std::vector<TouchstonePoint>{
            {1.0, SParamList{Complex{0.2, 0}, Complex{5.0, 0}, Complex{0.03, 0}, Complex{0.4, 0}}},
            {2.0, SParamList{Complex{0.2, 0}, Complex{5.0, 0}, Complex{0.03, 0}, Complex{0.4, 0}}}});
    measured->referenceImpedances = {75, 75};
    const std::vector<TouchstonePoint> shownPoints{
        {1.0, SParamList{Complex{0.0, 0}, Complex{10.0, 0}, Complex{0.06, 0}, Complex{0.5, 0}}},
        {2.0, SParamList{Complex{0.0, 0}, Complex{10.0, 0}, Complex{0.06, 0}, Complex{0.5, 0}}}};
    const ShownDataOf shown = [&](const RFFile&) { return ShownData{shownPoints, {}}; };
    const std::vector<RFFilePtr> files{measured};
    const std::vector<double> markers{1.5};

    const auto rows = test::tableRows(test::markerTable(files, {{1, 2}, 2, markers, shown}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(*rows[0].values[0], 20.0, 1e-9);    // S21 of the shown points, not 13.98 dB
    EXPECT_NEAR(*rows[1].values[0], -24.44, 1e-2);  // S12

    const std::vector<bool> s11{true, false, false, false};
    MarkerBoxInput box;
    box.files = &files;
    box.shownOf = shown;
    box.paramVisible = &s11;
    box.loadedPortCount = 2;
    box.chartType = ChartType::smithChart;
    box.markersGhz = markers;
    EXPECT_EQ(buildMarkerBoxTable(box).rows.at(0).values.at(0), "50.00+0.00j");

    const std::vector<std::string> labels{"M1"};
    SmithMarkerDotInput dots{files, &s11, markers, labels, {}, true, SmithDataFormat::resistReact50,
                             2,     shown};
    const auto made = buildSmithMarkerDots(dots);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].label, "M1 (50.00+0.00j)");
    EXPECT_NEAR(made[0].gamma.abs(), 0.0, 1e-12);

    EXPECT_EQ(
        markerReading(shown(*measured), 3, 1.5, ChartType::smithChart, SmithDataFormat::resistReact50).text,
        "150.00+j0.000");
}

// With no chip on the box falls back to S21 of multi-port data, whatever the port count.
TEST(MarkerShownData, BoxFallsBackToS21ForEveryPortCount) {
    for (int ports : {1, 2, 3, 4}) {
        SCOPED_TRACE(ports);
        const std::size_t n = static_cast<std::size_t>(ports * ports);
        const std::size_t chip = markerBoxChip(std::vector<bool>(n, false), ports);
        EXPECT_EQ(sParamName(ports, chip), ports == 1 ? "S11" : "S21");

        // Value p has magnitude 0.01 (p + 1): the box's dB names which value it read.
        SParamList v(n, Complex{});
        for (std::size_t p = 0; p < n; ++p) v[p] = Complex{0.01 * static_cast<double>(p + 1), 0};
        const std::vector<RFFilePtr> files{makeRFFile("dut", std::vector<TouchstonePoint>{{1.0, v}})};
        const std::vector<bool> none(n, false);
        MarkerBoxInput in;
        in.files = &files;
        in.paramVisible = &none;
        in.loadedPortCount = ports;
        in.markersGhz = {1.0};
        std::size_t s21 = 0;
        while (ports > 1 && sParamName(ports, s21) != "S21") ++s21;
        const double db = 20 * std::log10(0.01 * static_cast<double>(s21 + 1));
        EXPECT_EQ(buildMarkerBoxTable(in).rows.at(0).values.at(0), toFixed(db, 2) + "dB");
    }
}

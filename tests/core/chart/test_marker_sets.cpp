#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "chart/data_views.h"
#include "chart/marker_box.h"
#include "chart/marker_files.h"
#include "chart/marker_readout.h"
#include "chart/smith_math.h"
#include "rf/number_text.h"

using namespace korvex;

// Every marker read-out (the box, the strip, the table and its CSV, the Smith box and dots) reads one
// value for one set, parameter and marker, whatever the port counts of the other sets.

namespace {

// Sij of a set of `ports` ports at f GHz: every port pair, every port count and every frequency
// gives another value, and no set is reciprocal.
Complex sij(int ports, int i, int j, double f) {
    const double mag = 0.05 + 0.07 * i + 0.013 * j + 0.02 * ports + 0.03 * f;
    const double rad = 0.4 * i - 0.9 * j + 0.3 * ports - 0.7 * f;
    const double gain = (ports == 2 && i == 2 && j == 1) ? 20.0 : 1.0;  // the amplifier's S21, about +15 dB
    return {gain * mag * std::cos(rad), gain * mag * std::sin(rad)};
}

RFFilePtr setOfPorts(const std::string& name, int ports, std::vector<double> freqs) {
    std::vector<TouchstonePoint> pts;
    for (double f : freqs) {
        std::vector<Complex> v(static_cast<std::size_t>(ports * ports));
        for (std::size_t p = 0; p < v.size(); ++p) {
            const auto [i, j] = portsOf(ports, p);
            v[p] = sij(ports, i, j, f);
        }
        pts.emplace_back(f, SParamList(v));
    }
    return makeRFFile(name, std::move(pts));
}

// What the chart draws of Sij at f: its plotted values at the points around f joined by a line.
double drawnAt(const RFFile& set, int i, int j, double f, ChartType type) {
    const auto& pts = set.s2pData;
    const int ports = portCountOf(pts.front().sParams.size());
    std::size_t p = 0;
    while (portsOf(ports, p) != std::pair{i, j}) ++p;
    const auto drawn = traceValues(pts, p, type, false);
    std::size_t hi = 0;
    while (pts[hi].freq < f) ++hi;
    if (pts[hi].freq == f) return drawn[hi];
    const double t = (f - pts[hi - 1].freq) / (pts[hi].freq - pts[hi - 1].freq);
    return drawn[hi - 1] + (drawn[hi] - drawn[hi - 1]) * t;
}

}  // namespace

TEST(MarkerSets, TableRowsNameAndReadEachSetByItsOwnPorts) {
    const auto amp = setOfPorts("amp.s2p", 2, {1.0, 2.0, 3.0, 4.0});
    const auto tri = setOfPorts("tri.s3p", 3, {1.0, 2.0, 3.0, 4.0});
    const std::vector<double> markers{1.5, 2.5, 3.5};
    const int chipPorts = 3;  // the chips follow the largest set
    const std::size_t s21Chip = 3;
    struct Case {
        const char* what;
        std::vector<RFFilePtr> files;
        bool onlyS21;
        std::vector<std::string> rows;  // "D<n> S<ij>"
    };
    const std::vector<Case> cases{
        {"two-port first, all chips",
         {amp, tri},
         false,
         {"D1 S11", "D1 S12", "D1 S21", "D1 S22", "D2 S11", "D2 S12", "D2 S13", "D2 S21", "D2 S22", "D2 S23",
          "D2 S31", "D2 S32", "D2 S33"}},
        {"three-port first, all chips",
         {tri, amp},
         false,
         {"D1 S11", "D1 S12", "D1 S13", "D1 S21", "D1 S22", "D1 S23", "D1 S31", "D1 S32", "D1 S33", "D2 S11",
          "D2 S12", "D2 S21", "D2 S22"}},
        {"two-port first, S21", {amp, tri}, true, {"D1 S21", "D2 S21"}},
        {"three-port first, S21", {tri, amp}, true, {"D1 S21", "D2 S21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> visible(9, !c.onlyS21);
        visible[s21Chip] = true;
        const auto rows =
            buildMarkerValueRows(c.files, selectedParamIndices(visible, chipPorts), chipPorts, markers, {});
        std::vector<std::string> got;
        for (const auto& r : rows) got.push_back("D" + std::to_string(r.setNumber) + " " + r.label);
        EXPECT_EQ(got, c.rows);

        const std::string csv = markerValuesCsvText(markers, rows, {});
        for (const auto& r : rows) {
            SCOPED_TRACE(got[&r - rows.data()]);
            const RFFile& set = *c.files[static_cast<std::size_t>(r.setNumber - 1)];
            const int i = r.label[1] - '0', j = r.label[2] - '0';
            // The box showing this parameter alone reads the same text for the same set.
            std::vector<bool> one(9, false);
            one[static_cast<std::size_t>(r.paramIndex)] = true;
            MarkerBoxInput box;
            box.files = &c.files;
            box.paramVisible = &one;
            box.loadedPortCount = chipPorts;
            box.markersGhz = markers;
            const auto boxRow = buildMarkerBoxTable(box).rows.at(static_cast<std::size_t>(r.setNumber - 1));
            std::string line = "D" + std::to_string(r.setNumber) + "," + set.name + "," + r.label;
            for (std::size_t m = 0; m < markers.size(); ++m) {
                ASSERT_TRUE(r.values[m]);
                EXPECT_NEAR(*r.values[m], drawnAt(set, i, j, markers[m], ChartType::magnitudeDB), 1e-9);
                EXPECT_EQ(toFixed(*r.values[m], 2) + "dB", boxRow.values[m]);
                EXPECT_EQ(chipMarkerReading(ownShownData(set), static_cast<std::size_t>(r.paramIndex),
                                            chipPorts, markers[m], ChartType::magnitudeDB, {})
                              .text,
                          boxRow.values[m]);
                line += "," + toFixed(*r.values[m], 2);
            }
            EXPECT_NE(csv.find(line + "\n"), std::string::npos) << csv;
        }
    }
}

TEST(MarkerSets, EveryReadOutGivesTheDrawnValueBetweenPoints) {
    // An amplifier with points every 0.5 GHz; the markers fall between its points.
    const auto amp = setOfPorts("amp.s2p", 2, {1.0, 1.5, 2.0, 2.5, 3.0, 3.5});
    const std::vector<RFFilePtr> files{amp};
    const std::vector<double> markers{2.505, 2.6, 2.685};
    const std::vector<bool> s21{false, true, false, false};
    const std::pair<ChartType, const char*> charts[] = {
        {ChartType::magnitudeDB, "dB"}, {ChartType::phase, "\u00B0"}, {ChartType::vswr, ""}};
    for (const auto& [type, unit] : charts) {
        MarkerBoxInput box;
        box.files = &files;
        box.paramVisible = &s21;
        box.loadedPortCount = 2;
        box.chartType = type;
        box.markersGhz = markers;
        const auto boxRow = buildMarkerBoxTable(box).rows.at(0);
        for (std::size_t m = 0; m < markers.size(); ++m) {
            SCOPED_TRACE(toFixed(markers[m], 3) + unit);
            const double drawn = drawnAt(*amp, 2, 1, markers[m], type);
            const std::string want = toFixed(drawn, 2) + unit;
            EXPECT_EQ(boxRow.values[m], want);
            const auto strip = markerReading(ownShownData(*amp), 1, markers[m], type, {});
            EXPECT_EQ(strip.text, want);
            EXPECT_NEAR(strip.value.value(), drawn, 1e-9);
        }
    }
    // The three markers lie between the same two points, yet read three values.
    const auto rows = buildMarkerValueRows(files, {1}, 2, markers, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(toFixed(*rows[0].values[0], 2), toFixed(*rows[0].values[2], 2));
    std::string line = "D1,amp.s2p,S21";
    for (std::size_t m = 0; m < markers.size(); ++m) {
        EXPECT_NEAR(*rows[0].values[m], drawnAt(*amp, 2, 1, markers[m], ChartType::magnitudeDB), 1e-9);
        line += "," + toFixed(drawnAt(*amp, 2, 1, markers[m], ChartType::magnitudeDB), 2);
    }
    EXPECT_NE(markerValuesCsvText(markers, rows, {}).find(line + "\n"), std::string::npos);

    // The Smith chart joins the reflection coefficients: its box, dots and strip read that line.
    const std::vector<bool> s11{true, false, false, false};
    MarkerBoxInput smith;
    smith.files = &files;
    smith.paramVisible = &s11;
    smith.loadedPortCount = 2;
    smith.chartType = ChartType::smithChart;
    smith.smithFormat = SmithDataFormat::realImage;
    smith.markersGhz = markers;
    const auto smithRow = buildMarkerBoxTable(smith).rows.at(0);
    const std::vector<std::string> labels{"M1", "M2", "M3"};
    SmithMarkerDotInput dots{files, &s11, markers, labels, {}, true, SmithDataFormat::realImage, 2};
    const auto made = buildSmithMarkerDots(dots);
    ASSERT_EQ(made.size(), markers.size());
    for (std::size_t m = 0; m < markers.size(); ++m) {
        const double t = (markers[m] - 2.5) / 0.5;
        const Complex a = sij(2, 1, 1, 2.5), b = sij(2, 1, 1, 3.0);
        const Complex g = a + (b - a) * t;
        EXPECT_EQ(smithRow.values[m], getFormattedSmithValue(g, SmithDataFormat::realImage, 50.0));
        EXPECT_EQ(made[m].label, labels[m] + " (" + smithRow.values[m] + ")");
        EXPECT_EQ(markerReading(ownShownData(*amp), 0, markers[m], ChartType::smithChart,
                                SmithDataFormat::realImage)
                      .text,
                  formatSmithValue(g, SmithDataFormat::realImage, 50.0));
    }
}

TEST(MarkerSets, AChipReadsTheSameNameInEverySet) {
    struct Case {
        std::size_t valueCount, chip;
        int chipPorts;
        std::optional<std::size_t> position;
    };
    const Case cases[] = {
        {4, 3, 3, 1},             // S21 of a two-port under three-port chips
        {4, 1, 3, 2},             // S12
        {4, 2, 3, std::nullopt},  // S13: none
        {9, 1, 2, 3},             // S21 of a three-port under two-port chips
        {9, 2, 2, 1},             // S12
        {1, 1, 2, std::nullopt},  // a one-port has no S21
        {9, 5, 3, 5},             // the same port count: the chip is the position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valueCount) + " " + std::to_string(c.chip));
        EXPECT_EQ(valuePositionOfChip(c.valueCount, c.chip, c.chipPorts), c.position);
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "chart/chart_pointer_math.h"
#include "chart/data_views.h"
#include "chart/marker_box.h"
#include "chart/marker_files.h"
#include "chart/marker_readout.h"
#include "chart/smith_math.h"
#include "chart/trace_series.h"
#include "marker_table_rows.h"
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
        const auto table =
            test::markerTable(c.files, {selectedParamIndices(visible, chipPorts), chipPorts, markers});
        const auto rows = test::tableRows(table);
        std::vector<std::string> got;
        for (const auto& r : rows) got.push_back("D" + std::to_string(r.setNumber) + " " + r.label);
        EXPECT_EQ(got, c.rows);

        const std::string csv = markerValuesCsvText(table, 0.0);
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
    const auto table = test::markerTable(files, {{1}, 2, markers});
    const auto rows = test::tableRows(table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(toFixed(*rows[0].values[0], 2), toFixed(*rows[0].values[2], 2));
    std::string line = "D1,amp.s2p,S21";
    for (std::size_t m = 0; m < markers.size(); ++m) {
        EXPECT_NEAR(*rows[0].values[m], drawnAt(*amp, 2, 1, markers[m], ChartType::magnitudeDB), 1e-9);
        line += "," + toFixed(drawnAt(*amp, 2, 1, markers[m], ChartType::magnitudeDB), 2);
    }
    EXPECT_NE(markerValuesCsvText(table, 0.0).find(line + "\n"), std::string::npos);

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

namespace {

// A coarse non-reciprocal two-port (S21 about +15 dB, S12 about -30 dB) whose phases cross ±180°
// between its points (S21 162° to -165°, S12 170° to -170°, S22 -90° to 175°) and whose S11 is an
// open at 2 GHz. Magnitudes (linear) and phases (degrees) at 1.5, 2.0, 2.5 and 3.0 GHz.
RFFilePtr coarseTwoPort() {
    const double mag[4][4] = {
        {0.3, 1.0, 0.6, 0.45}, {5.0, 5.6, 6.3, 4.8}, {0.03, 0.032, 0.035, 0.028}, {0.2, 0.25, 0.7, 0.5}};
    const double deg[4][4] = {
        {40, -60, 120, 10}, {100, 162, -165, -120}, {150, 170, -170, -100}, {-30, -90, 175, -175}};
    std::vector<TouchstonePoint> pts;
    for (int n = 0; n < 4; ++n) {
        std::vector<Complex> v;
        for (int p = 0; p < 4; ++p) {
            const double rad = deg[p][n] * M_PI / 180.0;
            v.push_back({mag[p][n] * std::cos(rad), mag[p][n] * std::sin(rad)});
        }
        pts.emplace_back(1.5 + 0.5 * n, SParamList(v));
    }
    return makeRFFile("coarse.s2p", std::move(pts));
}

// The drawn line's height at x: the first drawn segment over x (a NaN point breaks the line).
std::optional<double> drawnHeightAt(const std::vector<ChartPoint>& line, double x) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        const ChartPoint a = line[i - 1], b = line[i];
        if (!std::isfinite(a.y) || !std::isfinite(b.y) || !(a.x <= x && x <= b.x)) continue;
        return a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    return std::nullopt;
}

// Whether g lies on the drawn polyline (the Smith chart's reflection coefficients).
bool onDrawnPath(const std::vector<ChartPoint>& path, const Complex& g) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Complex a{path[i - 1].x, path[i - 1].y}, b{path[i].x, path[i].y};
        const Complex ab = b - a, ag = g - a;
        const double len2 = ab.re * ab.re + ab.im * ab.im;
        const double t = (ag.re * ab.re + ag.im * ab.im) / len2;
        const double cross = ag.re * ab.im - ag.im * ab.re;
        if (t >= -1e-9 && t <= 1 + 1e-9 && std::abs(cross) <= 1e-9 * len2) return true;
    }
    return false;
}

}  // namespace

TEST(MarkerSets, EveryReadOutOfAMarkerOnAChartIsOnePointOfTheDrawnTrace) {
    const auto set = coarseTwoPort();
    const std::vector<RFFilePtr> files{set};
    // Between points, on a point (S11's open), and across the phase wraps.
    const std::vector<double> markers{1.75, 2.0, 2.25, 2.75};
    const char* const names[] = {"S11", "S21", "S12", "S22"};
    for (const ChartType type :
         {ChartType::magnitudeDB, ChartType::phase, ChartType::vswr, ChartType::smithChart}) {
        for (std::size_t p = 0; p < 4; ++p) {
            SCOPED_TRACE(std::string(names[p]) + " on chart " + std::to_string(static_cast<int>(type)));
            std::vector<bool> one(4, false);
            one[p] = true;

            TraceSeriesInput draw;
            draw.files = &files;
            draw.paramVisible = &one;
            draw.pointsOf = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
            draw.freqView = {1.5, 3.0};
            draw.type = type;
            const auto traces = buildTraceSeries(draw);
            ASSERT_EQ(traces.size(), 1u);

            MarkerBoxInput box;
            box.files = &files;
            box.paramVisible = &one;
            box.loadedPortCount = 2;
            box.chartType = type;
            box.smithFormat = SmithDataFormat::realImage;
            box.markersGhz = markers;
            const auto boxRow = buildMarkerBoxTable(box).rows.at(0);
            const auto table = test::markerTable(files, {{static_cast<int>(p)}, 2, markers, {}, type});
            const auto rows = test::tableRows(table);
            ASSERT_EQ(rows.size(), 1u);
            std::string csvLine = std::string("D1,coarse.s2p,") + names[p];

            for (std::size_t m = 0; m < markers.size(); ++m) {
                SCOPED_TRACE(markers[m]);
                const double f = markers[m];
                const auto strip =
                    chipMarkerReading(ownShownData(*set), p, 2, f, type, SmithDataFormat::realImage);
                ASSERT_TRUE(rows[0].values[m]);
                const double tableDb = *rows[0].values[m];
                csvLine += "," + toFixed(tableDb, 2);
                if (type == ChartType::smithChart) {
                    // The box and the strip write the one value each in its own number of places.
                    const auto g = markerValueAt(set->s2pData, p, f, type).value();
                    EXPECT_TRUE(onDrawnPath(traces[0].points, g));
                    EXPECT_EQ(boxRow.values[m], getFormattedSmithValue(g, SmithDataFormat::realImage, 50.0));
                    EXPECT_EQ(strip.text, formatSmithValue(g, SmithDataFormat::realImage, 50.0));
                    EXPECT_NEAR(tableDb, magnitudeDb(g), 1e-9);
                    continue;
                }
                const auto drawn = drawnHeightAt(traces[0].points, f);
                ASSERT_TRUE(drawn);
                const char* unit = type == ChartType::magnitudeDB ? "dB"
                                   : type == ChartType::phase     ? "\u00B0"
                                                                  : "";
                // The box and the strip read the drawn height; a phase of 180° and -180° are one.
                const double read = strip.value.value();
                const double off =
                    type == ChartType::phase ? std::remainder(read - *drawn, 360.0) : read - *drawn;
                EXPECT_NEAR(off, 0.0, 1e-9 * std::max(1.0, std::abs(*drawn)));
                EXPECT_EQ(boxRow.values[m], toFixed(read, 2) + unit);
                EXPECT_EQ(strip.text, boxRow.values[m]);
                // The table's magnitude is the one the dB chart draws there, whatever the chart.
                EXPECT_NEAR(tableDb, traceValueAt(set->s2pData, p, f, ChartType::magnitudeDB).value(), 1e-9);
                // The hover reads the point under it, which a marker on a point reads too.
                if (f == 2.0) {
                    EXPECT_NEAR(hoverValueAt(set->s2pData, p, f, type).value(), read, 1e-9);
                }
            }
            EXPECT_NE(markerValuesCsvText(table, 0.0).find(csvLine + "\n"), std::string::npos);
        }
    }
}

TEST(MarkerSets, ReadOutsTakeTheShortWayRoundAndOneVswrCap) {
    const auto set = coarseTwoPort();
    const std::vector<RFFilePtr> files{set};
    struct Case {
        ChartType type;
        std::size_t p;
        double f;
        std::vector<const char*> texts;  // the box's; "180.00°" and "-180.00°" are one phase
    };
    const Case cases[] = {
        {ChartType::phase, 1, 2.25, {"178.50\u00B0"}},
        {ChartType::phase, 2, 2.25, {"180.00\u00B0", "-180.00\u00B0"}},
        {ChartType::phase, 3, 2.25, {"-137.50\u00B0"}},
        {ChartType::vswr, 0, 2.0, {"19999.00"}},
        {ChartType::vswr, 0, 2.25, {"10001.50"}},
        {ChartType::vswr, 1, 1.75, {"19999.00"}},  // an amplifier's gain has no VSWR: the cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.front());
        std::vector<bool> one(4, false);
        one[c.p] = true;
        MarkerBoxInput box;
        box.files = &files;
        box.paramVisible = &one;
        box.loadedPortCount = 2;
        box.chartType = c.type;
        box.markersGhz = {c.f};
        const std::string text = buildMarkerBoxTable(box).rows.at(0).values.at(0);
        EXPECT_NE(std::find_if(c.texts.begin(), c.texts.end(), [&](const char* t) { return text == t; }),
                  c.texts.end())
            << text;
    }
    // Every VSWR the chart, the hover and the read-outs show stays within the cap, so the axis
    // never runs to 1e12.
    std::vector<bool> s11{true, false, false, false};
    ValueExtent extent;
    accumulateYExtent(extent, ChartType::vswr, set->s2pData, s11);
    EXPECT_NEAR(extent.max, 19999.0, 1e-6);
}

TEST(MarkerSets, TheTableAndItsCsvShowTheDbLineOnEveryRectangularChart) {
    // An amplifier whose gain (S21 +15, +14, +13 dB) has no VSWR: the VSWR chart draws it flat at
    // its cap, so the VSWR line says nothing of the gain between the points.
    std::vector<TouchstonePoint> pts;
    const double gainDb[] = {15.0, 14.0, 13.0};
    for (int i = 0; i < 3; ++i) {
        const double f = 1.0 + i;
        const auto polar = [](double db, double deg) {
            return Complex::fromPolar(std::pow(10.0, db / 20.0), deg * std::numbers::pi / 180.0);
        };
        pts.emplace_back(f, SParamList(std::vector<Complex>{
                                polar(-12.0 - i, -40.0 + 7 * i), polar(gainDb[i], 120.0 - 60 * i),
                                polar(-30.0 - i, -70.0 + 5 * i), polar(-9.0 + i, 25.0 + 3 * i)}));
    }
    const std::vector<RFFilePtr> files{makeRFFile("amp.s2p", std::move(pts))};
    const std::vector<double> markers{1.5, 2.0, 2.75};
    const double s21Db[] = {14.5, 14.0, 13.25};
    for (const ChartType type : {ChartType::magnitudeDB, ChartType::vswr, ChartType::phase,
                                 ChartType::groupDelay, ChartType::smithChart}) {
        SCOPED_TRACE(static_cast<int>(type));
        const auto table = test::markerTable(files, {{1}, 2, markers, {}, type});
        const auto rows = test::tableRows(table);
        ASSERT_EQ(rows.size(), 1u);
        std::string line = "D1,amp.s2p,S21";
        for (std::size_t m = 0; m < markers.size(); ++m) {
            ASSERT_TRUE(rows[0].values[m]);
            double want = s21Db[m];
            if (type == ChartType::smithChart) {
                // The Smith chart's line joins the complex values: its point reads its own magnitude.
                want = magnitudeDb(markerValueAt(files[0]->s2pData, 1, markers[m], type).value());
                if (markers[m] != 2.0) {
                    EXPECT_GT(std::abs(want - s21Db[m]), 0.05);
                }
            }
            EXPECT_NEAR(*rows[0].values[m], want, 1e-9);
            line += "," + toFixed(want, 2);
        }
        EXPECT_NE(markerValuesCsvText(table, 0.0).find(line + "\n"), std::string::npos);
    }
}

// A magnitude is taken without squaring it out of a double: |S| of 1e-200 is -4000 dB and 1e200 is
// +4000 dB wherever a magnitude is shown or written, while 0 keeps its own floor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_pointer_math.h"
#include "chart/data_views.h"
#include "chart/marker_box.h"
#include "chart/marker_files.h"
#include "chart/marker_values.h"
#include "chart/smith_math.h"
#include "chart/trace_series.h"
#include "convert/preview.h"
#include "convert/sparam_csv.h"
#include "convert/summary_table.h"
#include "convert/touchstone_out.h"
#include "marker_table_rows.h"
#include "rf/number_text.h"
#include "rf/touchstone_reader.h"

namespace korvex::magnitude_range_test {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

Complex polarDb(double db, double deg) {
    return Complex::fromPolar(std::pow(10.0, db / 20.0), deg * kDeg);
}

// The amplifier (S21 +15, +14.5, +14 dB, S12 -30 dB, different references at each port) at 1, 2
// and 3 GHz, with S21 at 2 GHz replaced by `s21`.
RFFilePtr amplifierWith(Complex s21) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 3; ++i) {
        const double f = 1.0 + i;
        pts.emplace_back(
            f, SParamList(std::vector<Complex>{
                   polarDb(-12.0 - i, -40.0 + 7 * i), i == 1 ? s21 : polarDb(15.0 - 0.5 * i, 120.0 - 9 * i),
                   polarDb(-30.0 - i, -70.0 + 5 * i), polarDb(-9.0 + i, 25.0 + 3 * i)}));
    }
    auto f = makeRFFile("amp.s2p", std::move(pts));
    f->format = "DB";
    return f;
}

struct Extreme {
    const char* what;
    Complex s21;  // at 2 GHz
    double db;    // its dB
};

const Extreme kExtremes[] = {
    {"1e-200", polarDb(-4000.0, 30.0), -4000.0},
    {"3e-170", Complex{-3e-170, 4e-170}, 20.0 * std::log10(5e-170)},
    {"1e200", polarDb(4000.0, -60.0), 4000.0},
    {"4e300", Complex{2.4e300, -3.2e300}, 20.0 * std::log10(4e300)},
};

}  // namespace

TEST(MagnitudeRange, NoMagnitudeIsLostToItsSquare) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Complex z;
        double magnitude;
    };
    const Case cases[] = {
        {{3e-200, -4e-200}, 5e-200}, {{-4e-170, 3e-170}, 5e-170}, {{3e200, 4e200}, 5e200},
        {{-1.2e308, 1.6e308}, inf},  // beyond a double itself
        {{0.0, -0.0}, 0.0},          {{5e-324, 0.0}, 5e-324},     {{0.0, 1e308}, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toShortString(c.z.re) + " " + toShortString(c.z.im));
        if (std::isinf(c.magnitude))
            EXPECT_EQ(c.z.abs(), c.magnitude);
        else
            EXPECT_NEAR(c.z.abs(), c.magnitude, 1e-15 * c.magnitude);
        EXPECT_EQ(c.z.abs(), std::hypot(c.z.re, c.z.im));
    }
    EXPECT_TRUE(std::isnan(Complex(std::nan(""), 1.0).abs()));
    // Within a double's range the magnitude is the root of the squares' sum, to the last digit.
    for (const Complex z : {Complex{0.3, -0.4}, Complex{1e-150, 2e-150}, Complex{-7.77, 1e100}})
        EXPECT_EQ(z.abs(), std::sqrt(z.re * z.re + z.im * z.im));
    // dB of a zero keeps its floor.
    EXPECT_EQ(magnitudeDb(Complex{}), -100.0);
    EXPECT_EQ(dbOfMagnitude(Complex{}.abs()), -100.0);
}

TEST(MagnitudeRange, EveryChartReadOutShowsTheMagnitude) {
    for (const Extreme& e : kExtremes) {
        SCOPED_TRACE(e.what);
        const auto amp = amplifierWith(e.s21);
        const std::vector<RFFilePtr> files{amp};
        const std::vector<bool> s21{false, true, false, false};
        const auto& pts = amp->s2pData;
        EXPECT_NEAR(plottedValue(ChartType::magnitudeDB, e.s21), e.db, 1e-9);
        EXPECT_NEAR(vswrOf(e.s21), e.db < 0 ? 1.0 : 19999.0, 1e-6);

        // The trace passes through the point, with no gap.
        TraceSeriesInput draw;
        draw.files = &files;
        draw.paramVisible = &s21;
        draw.pointsOf = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
        draw.freqView = {0.5, 3.5};
        const auto traces = buildTraceSeries(draw);
        ASSERT_EQ(traces.size(), 1u);
        ASSERT_EQ(traces[0].points.size(), 3u);
        EXPECT_NEAR(traces[0].points[1].y, e.db, 1e-9);

        // On the point and half-way to the next one (the dB line).
        const double between = (e.db + 14.0) / 2;
        EXPECT_NEAR(traceValueAt(pts, 1, 2.0, ChartType::magnitudeDB).value(), e.db, 1e-9);
        EXPECT_NEAR(traceValueAt(pts, 1, 2.5, ChartType::magnitudeDB).value(), between, 1e-9);
        EXPECT_NEAR(hoverValueAt(pts, 1, 2.0, ChartType::magnitudeDB).value(), e.db, 1e-9);
        MarkerBoxInput box;
        box.files = &files;
        box.paramVisible = &s21;
        box.loadedPortCount = 2;
        box.markersGhz = {2.0, 2.5};
        const auto boxRow = buildMarkerBoxTable(box).rows.at(0);
        EXPECT_EQ(boxRow.values[0], toFixed(e.db, 2) + "dB");
        EXPECT_EQ(boxRow.values[1], toFixed(between, 2) + "dB");

        const auto table = test::markerTable(files, {{1}, 2, {2.0, 2.5}, {}, ChartType::vswr});
        const auto rows = test::tableRows(table);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].values[0].value(), e.db, 1e-9);
        EXPECT_NE(markerValuesCsvText(table, 0.0)
                      .find("D1,amp.s2p,S21," + toFixed(e.db, 2) + "," + toFixed(between, 2) + "\n"),
                  std::string::npos);

        // The Smith box and strip of a reflection that small or large.
        EXPECT_EQ(
            getFormattedSmithValue(e.s21, SmithDataFormat::logPhase, 50.0),
            toFixed(e.db, 1) + "dB\u2220" + toFixed(std::atan2(e.s21.im, e.s21.re) / kDeg, 1) + "\u00B0");
        EXPECT_EQ(
            formatSmithValue(e.s21, SmithDataFormat::logPhase, 50.0).substr(0, toFixed(e.db, 2).size() + 3),
            toFixed(e.db, 2) + " dB");

        // The Table and Text views floor what is not above 1e-30 (-600 dB) at -999.
        EXPECT_EQ(tableValueTexts(e.s21, "DB").first, e.db < -600 ? "-999.00" : toFixed(e.db, 2));
        EXPECT_EQ(tableValueTexts(e.s21, "MA").first, toFixed(e.s21.abs(), 2));
        std::string row;
        appendTextRow(row, pts[1], "DB");
        const std::string dbText = e.db < -600 ? "-999.000000" : toFixed(e.db, 6);
        EXPECT_NE(row.find("  " + dbText + " "), std::string::npos) << row;
        row.clear();
        appendTextRow(row, pts[1], "MA");
        EXPECT_NE(row.find("  " + toFixed(e.s21.abs(), 6) + " "), std::string::npos) << row;
        EXPECT_TRUE(std::isfinite(e.s21.abs()));
        // The listing's room for its longest line is that line's, a character or two more at most.
        for (const char* kind : {"DB", "MA"}) {
            amp->format = kind;
            auto set = textListingHeadings(files, {0.5, 3.5}).front();
            ASSERT_TRUE(findTextListingRows(set));
            std::size_t widest = 0;
            for (const auto& pt : pts) {
                row.clear();
                appendTextRow(row, pt, kind);
                widest = std::max(widest, row.size());
            }
            EXPECT_GE(set.widestRow, widest) << kind;
            // A magnitude of 1e21 or more is written in its short form, within a fixed room.
            if (std::string_view(kind) == "DB" || e.s21.abs() < 1e21) {
                EXPECT_LE(set.widestRow, widest + 2) << kind;
            }
        }
    }
}

TEST(MagnitudeRange, ALongTraceKeepsEveryColumnsExtremes) {
    // 4096 points whose S21 runs from -6000 dB up to +6000 dB and back: reduced to 64 columns, each
    // column's lowest and highest dB stay in the line, with no gap.
    std::vector<TouchstonePoint> pts;
    const int n = 4096;
    for (int i = 0; i < n; ++i) {
        const double db = 6000.0 * std::sin(2.0 * std::numbers::pi * i / n) + 0.37 * (i % 7);
        pts.emplace_back(1.0 + i * 1e-3,
                         SParamList(std::vector<Complex>{polarDb(-10.0, i * 0.1), polarDb(db, -i * 0.2),
                                                         polarDb(-30.0, 3.0), polarDb(-9.0, 4.0)}));
    }
    const std::vector<RFFilePtr> files{makeRFFile("sweep.s2p", std::move(pts))};
    const std::vector<bool> s21{false, true, false, false};
    TraceSummaryCache cache;
    for (TraceSummaryCache* summaries : {static_cast<TraceSummaryCache*>(nullptr), &cache}) {
        TraceSeriesInput draw;
        draw.files = &files;
        draw.paramVisible = &s21;
        draw.pointsOf = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
        draw.freqView = {1.0, 1.0 + (n - 1) * 1e-3};
        draw.columns = 64;
        draw.summaries = summaries;
        const auto traces = buildTraceSeries(draw);
        ASSERT_EQ(traces.size(), 1u);
        double lo = 0, hi = 0;
        for (const ChartPoint& p : traces[0].points) {
            ASSERT_TRUE(std::isfinite(p.y)) << p.x;
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        EXPECT_LT(traces[0].points.size(), 64u * 5);
        EXPECT_GT(hi, 6000.0);
        EXPECT_LT(lo, -5999.0);
        ValueExtent extent;
        if (summaries) {
            ASSERT_TRUE(accumulateYExtentFromSummaries(extent, ChartType::magnitudeDB, cache,
                                                       files[0]->s2pData, files[0]->s2pData, s21));
        } else {
            accumulateYExtent(extent, ChartType::magnitudeDB, files[0]->s2pData, s21);
        }
        EXPECT_NEAR(extent.max, hi, 1e-9);
        EXPECT_NEAR(extent.min, lo, 1e-9);
    }
}

TEST(MagnitudeRange, TheConverterWritesTheMagnitudeAndReadsItBack) {
    for (const Extreme& e : kExtremes) {
        SCOPED_TRACE(e.what);
        const auto amp = amplifierWith(e.s21);
        for (const auto format : {TouchstoneOutFormat::db, TouchstoneOutFormat::ma}) {
            const RFFile back = _parseContent("amp.s2p", _formatTouchstone(*amp, format, FreqUnit::ghz, 2));
            ASSERT_EQ(back.s2pData.size(), 3u);
            const Complex got = back.s2pData[1].sParams[1];
            EXPECT_NEAR(magnitudeDb(got), e.db, 1e-9);
            EXPECT_NEAR(phaseDeg(got), phaseDeg(e.s21), 1e-9);
        }
        // The CSV's dB and magnitude columns of S21 at 2 GHz, and the preview's.
        const auto cells = [](const std::string& text, std::size_t line) {
            std::size_t pos = 0;
            for (std::size_t l = 0; l < line; ++l) pos = text.find('\n', pos) + 1;
            const std::string row = text.substr(pos, text.find('\n', pos) - pos);
            std::vector<double> out;
            for (std::size_t a = 0; a <= row.size();) {
                const std::size_t b = std::min(row.find(',', a), row.size());
                out.push_back(
                    parseDouble(trim(std::string_view(row).substr(a, b - a))).value_or(std::nan("")));
                a = b + 1;
            }
            return out;
        };
        EXPECT_NEAR(cells(_csvWide(*amp, ValueFormat::dbPhase, FreqUnit::ghz), 2).at(3), e.db, 1e-9);
        EXPECT_NEAR(cells(_csvWide(*amp, ValueFormat::magPhase, FreqUnit::ghz), 2).at(3), e.s21.abs(),
                    1e-15 * e.s21.abs());
        EXPECT_NEAR(cells(_dbPhasePreview(*amp, 1, 2), 2).at(1), e.db, 1e-9);
    }
}

TEST(MagnitudeRange, TheSummaryTableTakesATinyTransmissionAsItsLevel) {
    // S21 and S12 both far below any level: the best insertion is the larger of the two, not none.
    auto amp = amplifierWith(polarDb(14.5, 111.0));
    amp->s2pData[2].sParams[1] = polarDb(-3900.0, 10.0);
    amp->s2pData[2].sParams[2] = polarDb(-4100.0, 20.0);
    EXPECT_NEAR(bestInsertionDbAt(*amp, 2, 3.0).value(), -3900.0, 1e-9);
    // No transmission at all has no level.
    amp->s2pData[2].sParams[1] = Complex{};
    amp->s2pData[2].sParams[2] = Complex{};
    EXPECT_FALSE(bestInsertionDbAt(*amp, 2, 3.0));
}

}  // namespace korvex::magnitude_range_test

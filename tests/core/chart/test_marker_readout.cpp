/*
 * Checks single marker read-outs: the text markerReading writes for each chart type, group delay
 * read at one frequency against the delay of the whole trace, and the value box width and link
 * text. The line helper builds a one-port of magnitude 0.5 whose phase falls linearly with
 * frequency, which is a pure delay.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chart/marker_readout.h"
#include "chart/trace_math.h"

using namespace korvex;

namespace {

std::vector<TouchstonePoint> line(int n, double f0, double f1, double delayNs) {
    std::vector<TouchstonePoint> pts;
    for (int k = 0; k < n; ++k) {
        // n points evenly spaced from f0 to f1; n must be at least 2 for the division.
        const double f = f0 + (f1 - f0) * k / (n - 1);
        // With f in GHz and the delay in ns, f·delay is in cycles, so the phase slope gives back
        // exactly the delay. For 1.7 the read-out is "1.700ns".
        const double ph = -2 * M_PI * f * delayNs;
        pts.emplace_back(f, SParamList({Complex{0.5 * std::cos(ph), 0.5 * std::sin(ph)}}));
    }
    return pts;
}

}  // namespace

TEST(MarkerReadout, TextsPerChartType) {
    // S11 is 0.5j: 20·log10(0.5) = -6.02 dB, phase 90°, and VSWR (1+0.5)/(1-0.5) = 3. S21 is zero
    // and reads at the -100 dB floor.
    const std::vector<TouchstonePoint> pts{{1.0, SParamList({Complex{0.0, 0.5}, Complex{0.0, 0.0}})},
                                           {2.0, SParamList({Complex{0.0, 0.5}, Complex{0.0, 0.0}})}};
    struct Case {
        ChartType type;
        std::size_t i;
        double f;
        const char* text;
    };
    // N/A comes from a frequency past the data (2.5), a parameter index past the values (2), or
    // the text chart.
    const Case cases[] = {
        {ChartType::magnitudeDB, 0, 1.5, "-6.02dB"},
        {ChartType::magnitudeDB, 1, 1.5, "-100.00dB"},
        {ChartType::phase, 0, 1.5, "90.00°"},
        {ChartType::vswr, 0, 1.5, "3.00"},
        {ChartType::magnitudeDB, 0, 2.5, "N/A"},
        {ChartType::magnitudeDB, 2, 1.5, "N/A"},
        {ChartType::text, 0, 1.5, "N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(markerReading({pts, {}}, c.i, c.f, c.type, SmithDataFormat::resistReact50).text, c.text);
    }
    EXPECT_EQ(markerReading({pts, {}}, 0, 1.5, ChartType::smithChart, SmithDataFormat::magPhase).text,
              formatSmithValue({0.0, 0.5}, SmithDataFormat::magPhase, 50.0));
}

TEST(MarkerReadout, LocalGroupDelayEqualsTheFullPass) {
    auto pts = line(1001, 1.0, 3.0, 1.7);
    // The kink makes delays differ near 2 GHz, so reading the local delay at and between points
    // must match the interpolated full pass there too.
    pts[500].sParams[0] = {0.3, 0.1};  // a kink so neighbouring delays differ
    const auto full = groupDelaysNs(pts, 0);
    for (double f : {1.0, 1.0011, 1.9990, 2.0, 2.0013, 2.9999, 3.0}) {
        SCOPED_TRACE(f);
        const auto local = groupDelayAtNs(pts, 0, f);
        ASSERT_TRUE(local);
        EXPECT_NEAR(*local, interpolatedGroupDelay(pts, full, f), 1e-9);
    }
    EXPECT_FALSE(groupDelayAtNs(pts, 0, 3.1));
    const auto delayed = line(11, 1.0, 2.0, 1.7);
    EXPECT_EQ(markerReading({delayed, {}}, 0, 1.55, ChartType::groupDelay, {}).text, "1.700ns");
}

TEST(MarkerReadout, WidthsAndLinks) {
    EXPECT_EQ(markerValueBoxWidth(ChartType::smithChart, 0), 74);
    EXPECT_EQ(markerValueBoxWidth(ChartType::smithChart, 8), 160);
    EXPECT_EQ(markerValueBoxWidth(ChartType::magnitudeDB, 2), 76);
    EXPECT_EQ(markerValueBoxWidth(ChartType::groupDelay, 9), 120);
    EXPECT_EQ(markerLinkText(2.45, false, 0.02, 2, 0.0), "2.450 GHz");
    // With the flag on, the 0.02 GHz bandwidth is written as "20M BW" and the port is added after
    // the frequency.
    EXPECT_EQ(markerLinkText(2.45, true, 0.02, 2, 0.0), "2.450 GHz, 20M BW, Port2");
}

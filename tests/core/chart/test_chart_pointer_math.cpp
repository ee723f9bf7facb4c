#include <gtest/gtest.h>

#include <cmath>

#include "chart/chart_pointer_math.h"

using namespace korvex;

namespace {

std::vector<TouchstonePoint> twoPoints(Complex a, Complex b) {
    TouchstonePoint p{1.0, {}}, q{2.0, {}};
    p.sParams.push_back(a);
    q.sParams.push_back(b);
    return {p, q};
}

}  // namespace

TEST(WheelZoomCartesian, ZoomsAboutThePointerAndStaysInsideTheData) {
    ViewRange f{1, 3}, y{-40, 0};
    // Pointer at the middle: 2 GHz and -20 dB stay put.
    wheelZoomCartesian(f, y, 50, 50, 1.1, 100, 100, {1, 3}, false);
    EXPECT_NEAR(f.start, 2 - 1 / 1.1, 1e-12);
    EXPECT_NEAR(f.end, 2 + 1 / 1.1, 1e-12);
    EXPECT_NEAR(y.start, -20 - 20 / 1.1, 1e-12);
    EXPECT_NEAR(y.end, -20 + 20 / 1.1, 1e-12);
    // Zooming out never passes the data's span.
    for (int i = 0; i < 60; ++i) wheelZoomCartesian(f, y, 90, 50, 0.9, 100, 100, {1, 3}, false);
    EXPECT_NEAR(f.start, 1, 1e-12);
    EXPECT_NEAR(f.end, 3, 1e-12);
    EXPECT_NEAR(y.span(), 500, 1e-9);
    // Zooming in stops only at the narrowest view, the floor of every other way of setting a view.
    for (int i = 0; i < 400; ++i) wheelZoomCartesian(f, y, 10, 50, 1.1, 100, 100, {1, 3}, false);
    // Its ends are doubles: each may lie a rounding step off.
    EXPECT_NEAR(f.span() / narrowestViewSpan(f.start), 1, 0.05);
    EXPECT_GE(f.start, 1);
}

TEST(WheelZoomCartesian, ANarrowBandSetZoomsAsAWideOneDoes) {
    // A 32.768 kHz crystal measured over 10 Hz, in GHz.
    const ViewRange data{32763e-9, 32773e-9};
    ViewRange f = data, y{-40, 0};
    for (int i = 0; i < 10; ++i) wheelZoomCartesian(f, y, 50, 50, 1.1, 100, 100, data, false);
    EXPECT_NEAR(f.span() / data.span(), std::pow(1.1, -10), 1e-9);
    // A typed 5 Hz view narrows at the next step, never widening back to the data.
    f = {32765e-9, 32770e-9};
    wheelZoomCartesian(f, y, 50, 50, 1.1, 100, 100, data, false);
    EXPECT_NEAR(f.span(), 5e-9 / 1.1, 1e-18);
}

TEST(WheelZoomCartesian, TheYViewReachesAScaleWiderThan500) {
    // A crystal's group delay: the automatic scale spans 2e8 ns. Zooming in narrows it by the
    // step; zooming out goes no wider than that scale.
    ViewRange f{1, 3}, y{-1e7, 1.9e8};
    wheelZoomCartesian(f, y, 50, 50, 1.1, 100, 100, {1, 3}, false, 2e8);
    EXPECT_NEAR(y.span(), 2e8 / 1.1, 1);
    for (int i = 0; i < 20; ++i) wheelZoomCartesian(f, y, 50, 50, 0.9, 100, 100, {1, 3}, false, 2e8);
    EXPECT_NEAR(y.span(), 2e8, 1);
    // A view already wider than the limit is not narrowed by zooming out.
    y = {0, 1e4};
    wheelZoomCartesian(f, y, 50, 50, 0.9, 100, 100, {1, 3}, false, 100);
    EXPECT_EQ(y.span(), 1e4);
}

TEST(WheelZoomCartesian, LockedFrequencyOnlyZoomsY) {
    ViewRange f{1, 3}, y{-40, 0};
    wheelZoomCartesian(f, y, 50, 50, 1.1, 100, 100, {1, 3}, true);
    EXPECT_EQ(f, (ViewRange{1, 3}));
    EXPECT_LT(y.span(), 40);
}

TEST(WheelZoomSmith, SpansStayWithinLimits) {
    ViewRange x{-1.03, 1.03}, y{-1.03, 1.03};
    for (int i = 0; i < 100; ++i) wheelZoomSmith(x, y, 100, 100, 1.1, 200, 200);
    EXPECT_NEAR(x.span(), 0.05, 1e-12);
    EXPECT_NEAR((x.start + x.end) / 2, 0, 1e-9);  // the centre was pointed at
    for (int i = 0; i < 100; ++i) wheelZoomSmith(x, y, 0, 0, 0.9, 200, 200);
    EXPECT_NEAR(y.span(), 2.5, 1e-12);
}

TEST(PinchZoom, SmithNeverWidensPastLimitsAndCentreStaysIn) {
    ViewRange x{-1, 1}, y{-1, 1};
    pinchZoomSmith(x, y, {.r = 0.1}, 200, 200);
    EXPECT_NEAR(x.span(), 2.5, 1e-12);
    pinchZoomSmith(x, y, {.r = 100, .dx = -100000, .dy = -100000}, 200, 200);
    EXPECT_NEAR(x.span(), 0.025, 1e-12);
    EXPECT_NEAR((x.start + x.end) / 2, 1.5, 1e-12);
    EXPECT_NEAR((y.start + y.end) / 2, -1.5, 1e-12);
}

TEST(PinchZoom, AxisChoiceAndPanLimits) {
    ViewRange f{1.5, 2.5}, y{-40, 0};
    // A horizontal pinch changes only the frequency view.
    pinchZoomCartesian(f, y, {.r = 1.4, .hScale = 1.4, .vScale = 1.0}, 100, 100, {1, 3}, false);
    EXPECT_NEAR(f.span(), 1 / 1.4, 1e-12);
    EXPECT_EQ(y, (ViewRange{-40, 0}));
    // A drag to the right pans both; the frequency view stops at the data's start, keeping its span.
    const double span = f.span();
    pinchZoomCartesian(f, y, {.r = 1, .dx = 1000, .dy = 10}, 100, 100, {1, 3}, false);
    EXPECT_NEAR(f.start, 1, 1e-12);
    EXPECT_NEAR(f.span(), span, 1e-12);
    EXPECT_NEAR(y.start, -36, 1e-12);
}

TEST(SeriesYAtFreq, InterpolatesPerChartType) {
    const auto pts = twoPoints({0.1, 0}, {0, 0.5});
    EXPECT_NEAR(*seriesYAtFreq(pts, 0, 1.5, ChartType::magnitudeDB), (-20 + 20 * std::log10(0.5)) / 2, 1e-12);
    EXPECT_NEAR(*seriesYAtFreq(pts, 0, 1.5, ChartType::phase), 45, 1e-12);
    EXPECT_NEAR(*seriesYAtFreq(pts, 0, 1.5, ChartType::vswr), (1.1 / 0.9 + 3.0) / 2, 1e-12);
    EXPECT_FALSE(seriesYAtFreq(pts, 0, 1.5, ChartType::groupDelay));
    EXPECT_FALSE(seriesYAtFreq(pts, 0, 2.0, ChartType::magnitudeDB));  // no point above the last
    EXPECT_FALSE(seriesYAtFreq(pts, 0, 0.5, ChartType::magnitudeDB));
    EXPECT_FALSE(seriesYAtFreq(pts, 1, 1.5, ChartType::magnitudeDB));
}

TEST(ParamNames, SoloNames) {
    EXPECT_EQ(soloParamName(0, 1), "S11");
    EXPECT_EQ(soloParamName(1, 4), "S21");
    EXPECT_EQ(soloParamName(2, 4), "S12");
    EXPECT_EQ(soloParamName(1, 9), "S12");
    EXPECT_EQ(soloParamName(3, std::nullopt), "S4");
    EXPECT_EQ(soloParamName(10, 100), "S_2_1");
}

TEST(HoverReadout, TextsValuesAndPlacement) {
    EXPECT_EQ(hoverUnit(ChartType::vswr), "");
    EXPECT_EQ(hoverUnit(ChartType::groupDelay), "dB");
    const auto pts = twoPoints({1, 0}, {0, 0});
    EXPECT_NEAR(*hoverValueAt(pts, 0, 1.2, ChartType::vswr), 19999, 1e-6);
    EXPECT_NEAR(*hoverValueAt(pts, 0, 1.6, ChartType::magnitudeDB), -100, 1e-12);
    EXPECT_NEAR(*hoverValueAt(pts, 0, 1.5, ChartType::magnitudeDB), 0, 1e-12);  // the earlier of equals
    EXPECT_FALSE(hoverValueAt(pts, 1, 1.5, ChartType::magnitudeDB));
    // Near the right edge the box flips left; near the top it goes below the pointer.
    EXPECT_NEAR(hoverBoxTopLeft(100, 200, 2, 600).x, 114, 1e-12);
    EXPECT_NEAR(hoverBoxTopLeft(500, 200, 2, 600).x, 500 - 185 - 10, 1e-12);
    EXPECT_NEAR(hoverBoxTopLeft(100, 20, 2, 600).y, 30, 1e-12);
    EXPECT_NEAR(hoverBoxMaxWidth(5), 210, 1e-12);
}

TEST(PixelMaps, FrequencyAndYRoundTripAndDegenerateViews) {
    const ViewRange f{1, 3}, y{-40, 0};
    for (double x : {40.0, 77.5, 120.0, 240.0}) {
        EXPECT_NEAR(pixelAtFrequency(frequencyAtPixel(x, 240, 40, f), 240, 40, f), x, 1e-9);
        EXPECT_NEAR(frequencyAtPixelUnclamped(x, 240, 40, f), frequencyAtPixel(x, 240, 40, f), 1e-12);
    }
    // Past the plot only the unclamped map leaves the view (a marker dragged off the edge).
    EXPECT_EQ(frequencyAtPixel(300, 240, 40, f), 3.0);
    EXPECT_NEAR(frequencyAtPixelUnclamped(300, 240, 40, f), 3.6, 1e-12);
    EXPECT_NEAR(pixelAtYValue(yValueAtPixel(30, 200, y), 200, y), 30, 1e-9);
    EXPECT_EQ(pixelAtFrequency(2, 40, 40, f), 40.0);
    EXPECT_EQ(pixelAtFrequency(2, 240, 40, {2, 2}), 40.0);
    EXPECT_EQ(pixelAtYValue(-3, 200, {-3, -3}), 0.0);
}

TEST(NearestIndex, FirstOfEqualsAndNoneWhenEmpty) {
    EXPECT_EQ(nearestValueIndex({}, 1.0), std::nullopt);
    EXPECT_EQ(nearestValueIndex({1.0, 3.0, 1.0}, 1.2), std::size_t(0));
    EXPECT_EQ(nearestValueIndex({1.0, 3.0, 2.0}, 2.4), std::size_t(2));
    EXPECT_EQ(nearestValueIndex({1.0, 3.0}, 2.0), std::size_t(0));  // a tie keeps the first
    const double nan = std::nan("");
    EXPECT_EQ(nearestIndex(2, [&](std::size_t) { return nan; }), std::nullopt);
}

TEST(NearestTraceIndex, SearchesThePointsGivenForEachSet) {
    // A two-port whose S11 sits at 0.5 and S22 at -0.5 in its own points; the points drawn
    // (de-embedded) swap them.
    auto raw = makeRFFile("dut.s2p",
                          std::vector<TouchstonePoint>{
                              {1.0, SParamList{Complex(0.5), Complex(0.1), Complex(0.1), Complex(-0.5)}},
                              {2.0, SParamList{Complex(0.5), Complex(0.1), Complex(0.1), Complex(-0.5)}}});
    std::vector<TouchstonePoint> shown = raw->s2pData;
    for (auto& p : shown) std::swap(p.sParams[0], p.sParams[3]);
    const PointsOf own = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
    const PointsOf drawn = [&](const RFFile&) -> const std::vector<TouchstonePoint>& { return shown; };
    const std::vector<bool> all(4, true), reflections{true, false, false, true};

    TracePick smith{.smith = true, .x = 0.45, .y = 0.0};
    EXPECT_EQ(nearestTraceIndex({raw}, reflections, own, smith), std::size_t(0));
    EXPECT_EQ(nearestTraceIndex({raw}, reflections, drawn, smith), std::size_t(3));
    // Hidden values, hidden sets and values past paramVisible are passed over.
    EXPECT_EQ(nearestTraceIndex({raw}, {false, false, false, true}, own, smith), std::size_t(3));
    EXPECT_EQ(nearestTraceIndex({raw}, {true}, own, {.smith = true, .x = -0.5}), std::size_t(0));
    raw->isVisible = false;
    EXPECT_EQ(nearestTraceIndex({raw}, all, own, smith), std::nullopt);
    raw->isVisible = true;

    // Rectangular: the interpolated value nearest to the pointed one; none outside the data.
    const double s11Db = 20 * std::log10(0.5), s21Db = 20 * std::log10(0.1);
    TracePick rect{.x = 1.5, .y = s21Db + 1, .type = ChartType::magnitudeDB};
    EXPECT_EQ(nearestTraceIndex({raw}, all, own, rect), std::size_t(1));
    rect.y = s11Db - 0.5;
    EXPECT_EQ(nearestTraceIndex({raw}, all, own, rect), std::size_t(0));
    rect.x = 5.0;
    EXPECT_EQ(nearestTraceIndex({raw}, all, own, rect), std::nullopt);
}

// A three-port loaded beside a two-port: chips laid out for two ports. The three-port's S22 (its
// value 4) is found under the S22 chip (3), and its S13 (no chip) is never picked.
TEST(NearestTraceIndex, SetsOfAnotherPortCountGoByName) {
    SParamList v(9, Complex(0.0));
    v[4] = Complex(-0.6);  // S22
    v[2] = Complex(0.6);   // S13
    auto three = makeRFFile("hyb.s3p", std::vector<TouchstonePoint>{{1.0, v}, {2.0, v}});
    const PointsOf own = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
    const std::vector<bool> all(4, true);
    EXPECT_EQ(nearestTraceIndex({three}, all, own, {.smith = true, .x = -0.6}, 2), std::size_t(3));
    const auto nearS13 = nearestTraceIndex({three}, all, own, {.smith = true, .x = 0.6}, 2);
    ASSERT_TRUE(nearS13);
    EXPECT_NE(*nearS13, std::size_t(2));  // S12's chip is not the three-port's S13
}

// The read-out's point is found by halving; it must be the point a scan of every point finds: the
// nearest frequency, the first of equal ones, with repeated frequencies, ties between neighbours
// and pointers beyond either end.
TEST(HoverReadout, NearestFrequencyByHalvingIsTheScansAnswer) {
    const std::vector<std::vector<double>> sweeps = {
        {1.0}, {1.0, 2.0}, {1.0, 1.0, 1.0}, {1.0, 2.0, 2.0, 2.0, 3.0}, {0.5, 1.0, 1.0, 1.5, 2.5, 2.5, 4.0},
    };
    for (const auto& freqs : sweeps) {
        std::vector<TouchstonePoint> pts;
        for (double f : freqs) pts.push_back({f, {}});
        for (double f = 0.0; f <= 4.5; f += 0.125) {
            const auto scan =
                nearestIndex(pts.size(), [&](std::size_t i) { return std::abs(pts[i].freq - f); });
            EXPECT_EQ(nearestFrequencyIndex(pts, f), scan)
                << "f = " << f << ", " << freqs.size() << " points";
        }
    }
    EXPECT_FALSE(nearestFrequencyIndex({}, 1.0));
}

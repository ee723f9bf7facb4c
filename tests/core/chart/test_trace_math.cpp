#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "chart/trace_math.h"

using namespace korvex;

namespace {

std::vector<TouchstonePoint> sweep(std::size_t n, double f0, double df, auto value) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(f0 + df * static_cast<double>(i), SParamList{value(i)});
    return pts;
}

Complex polarDeg(double mag, double deg) {
    return Complex::fromPolar(mag, deg * std::numbers::pi / 180.0);
}

}  // namespace

TEST(TraceMath, PlottedValuesAtTheEdges) {
    EXPECT_DOUBLE_EQ(plottedValue(ChartType::magnitudeDB, {0, 0}), -100.0);
    EXPECT_NEAR(plottedValue(ChartType::magnitudeDB, {0.1, 0}), -20.0, 1e-12);
    EXPECT_NEAR(plottedValue(ChartType::vswr, {0, 0}), 1.0, 1e-12);
    // An open or an active port reads the one cap every VSWR read-out shares.
    EXPECT_NEAR(plottedValue(ChartType::vswr, {1, 0}), 19999.0, 1e-6);
    EXPECT_NEAR(plottedValue(ChartType::vswr, {0, -1.5}), 19999.0, 1e-6);
    EXPECT_NEAR(plottedValue(ChartType::phase, {0, 1}), 90.0, 1e-12);
    EXPECT_NEAR(plottedValue(ChartType::phase, {-1, 0}), 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(plottedValue(ChartType::text, {0.3, 0.2}), 0.0);
}

TEST(TraceMath, GroupDelayOfAConstantPhaseSlope) {
    // Phase falls 36 degrees per 0.1 GHz: 1 ns everywhere, the first point included.
    auto pts = sweep(5, 1.0, 0.1, [](std::size_t i) { return polarDeg(1, -36.0 * static_cast<double>(i)); });
    auto gd = groupDelaysNs(pts, 0);
    ASSERT_EQ(gd.size(), 5u);
    for (double d : gd) EXPECT_NEAR(d, 1.0, 1e-9);

    // A fall of 324 degrees is wrapped into a rise of 36 degrees.
    auto wrap =
        sweep(3, 1.0, 0.1, [](std::size_t i) { return polarDeg(1, -324.0 * static_cast<double>(i)); });
    for (double d : groupDelaysNs(wrap, 0)) EXPECT_NEAR(d, -1.0, 1e-9);

    // Two points: the first delay equals the second; equal frequencies give 0.
    auto two = sweep(2, 1.0, 0.0, [](std::size_t i) { return polarDeg(1, -10.0 * static_cast<double>(i)); });
    EXPECT_EQ(groupDelaysNs(two, 0), (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(groupDelaysNs({}, 0).empty());
}

TEST(TraceMath, GroupDelayOfALongSweepIsTakenFromEveryPoint) {
    // A 5 ns line over 1..3 GHz with 20,001 points: the phase turns 10 times per GHz, which a
    // stride-25 thinning would alias into a wrong delay.
    const std::size_t n = 20001;
    auto pts = sweep(n, 1.0, 2.0 / (n - 1), [&](std::size_t i) {
        const double f = 1.0 + 2.0 * static_cast<double>(i) / (n - 1);
        return Complex::fromPolar(1.0, -2.0 * std::numbers::pi * f * 5.0);
    });
    std::vector<bool> visible{true};
    ValueExtent e;
    accumulateYExtent(e, ChartType::groupDelay, pts, visible);
    ASSERT_TRUE(e.found);
    EXPECT_NEAR(e.min, 5.0, 1e-6);
    EXPECT_NEAR(e.max, 5.0, 1e-6);
}

TEST(TraceMath, PointsInViewIncludeBothEnds) {
    auto pts = sweep(11, 0.0, 0.1, [](std::size_t) { return Complex{}; });
    std::vector<TouchstonePoint> storage;
    auto v = pointsInView(pts, {0.2, 0.5}, storage);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v.front().freq, 0.2, 1e-12);
    // Unsorted data is filtered in order.
    std::vector<TouchstonePoint> mixed{{3, {}}, {1, {}}, {2, {}}, {5, {}}};
    auto m = pointsInView(mixed, {1, 3}, storage);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].freq, 3);
    EXPECT_TRUE(pointsInView(pts, {2, 3}, storage).empty());
}

TEST(TraceMath, AutoYRange) {
    ValueExtent none;
    auto r = autoYRange(none, ChartType::magnitudeDB);
    EXPECT_NEAR(r.start, -1.2, 1e-12);
    EXPECT_NEAR(r.end, 1.2, 1e-12);
    ValueExtent flat;
    flat.add(-3);
    flat.add(std::numeric_limits<double>::quiet_NaN());
    r = autoYRange(flat, ChartType::magnitudeDB);
    EXPECT_NEAR(r.start, -4.2, 1e-12);
    EXPECT_NEAR(r.end, -1.8, 1e-12);
    ValueExtent vs;
    vs.add(1.5);
    vs.add(2.95);
    r = autoYRange(vs, ChartType::vswr);
    EXPECT_NEAR(r.start, 0.95 - 0.2, 1e-12);
    EXPECT_NEAR(r.end, 2.95 + 0.2, 1e-12);
}

// A view is never narrower than a few dozen rounding steps of its magnitude, whichever way it was
// asked for, so that its ticks can be told apart; narrow data wider than that keep their own range.
// One that is not finite is refused.
TEST(TraceMath, EveryViewKeepsRoomForItsTicks) {
    const auto steps = [](double magnitude) {
        return 64 * std::numeric_limits<double>::epsilon() * magnitude;
    };
    const struct {
        ViewRange asked;
        double middle, span;  // span 0: kept as asked
    } cases[] = {
        {{-10, 0}, -5, 0},
        {{1 - 1e-16, 1}, 1, steps(1)},
        {{1e20, 1e20 + 65536}, 1e20, steps(1e20)},
        {{1e14, 1e14 + 0.0625}, 1e14, steps(1e14)},
        {{1.0, 1.0}, 1.0, steps(1)},
        {{-1e-300, 1e-300}, 0, steps(1e-12)},
        {{-7.9588001734407530, -7.9588001734407521}, -7.958800173440752, steps(7.958800173440752)},
        {{2.4, 2.4 + 5e-6}, 0, 0},
        // A 32.768 kHz crystal over 10 Hz and a 10 MHz one over 100 Hz, in GHz.
        {{32.763e-6, 32.773e-6}, 0, 0},
        {{0.01 - 50e-9, 0.01 + 50e-9}, 0, 0},
        {{32.768e-6, 32.768e-6}, 32.768e-6, steps(32.768e-6)},
    };
    for (const auto& c : cases) {
        const auto v = boundedView(c.asked);
        ASSERT_TRUE(v) << c.asked.start;
        if (c.span == 0) {
            EXPECT_EQ(*v, c.asked);
            continue;
        }
        // The ends of a widened view are rounded to doubles a few dozen steps apart.
        EXPECT_NEAR(v->span(), c.span, c.span * 0.1) << c.asked.start;
        EXPECT_NEAR(v->start / 2 + v->end / 2, c.middle, c.span) << c.asked.start;
        // Ten ticks across it land on ten different doubles, and the rule keeps what it made.
        for (int k = 0; k < 10; ++k)
            EXPECT_LT(v->start + k * v->span() / 10, v->start + (k + 1) * v->span() / 10);
        EXPECT_EQ(boundedView(*v), v);
    }
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    for (const ViewRange bad :
         {ViewRange{-inf, 0}, ViewRange{0, nan}, ViewRange{2, 1}, ViewRange{-1.7e308, 1.7e308},
          ViewRange{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}})
        EXPECT_FALSE(boundedView(bad)) << bad.start << " " << bad.end;
}

// Traces flat up to rounding (|S| = 0.4 at every phase) scale as one flat value does.
TEST(TraceMath, AutoYRangeOfValuesSplitOnlyByRoundingIsFlat) {
    ValueExtent e;
    for (double deg : {-155.0, -170.0, -179.0, -150.0}) {
        const double rad = deg * std::numbers::pi / 180;
        e.add(magnitudeDb(Complex{0.4 * std::cos(rad), 0.4 * std::sin(rad)}));
    }
    ASSERT_TRUE(e.found);
    const ViewRange r = autoYRange(e, ChartType::magnitudeDB);
    EXPECT_NEAR(r.start, 20 * std::log10(0.4) - 1.2, 1e-9);
    EXPECT_NEAR(r.end, 20 * std::log10(0.4) + 1.2, 1e-9);
}

TEST(TraceMath, PeakSearchTakesTheFirstOfEqualMaxima) {
    auto a = sweep(5, 1.0, 0.1, [](std::size_t i) { return Complex{i == 2 ? 0.5 : 0.1, 0}; });
    auto b = sweep(5, 1.0, 0.1, [](std::size_t i) { return Complex{i == 4 ? 0.5 : 0.1, 0}; });
    std::vector<bool> vis{true};
    std::optional<PeakResult> best;
    scanPeak(best, true, ChartType::magnitudeDB, a, vis);
    scanPeak(best, true, ChartType::magnitudeDB, b, vis);
    ASSERT_TRUE(best);
    EXPECT_NEAR(best->freq, 1.2, 1e-12);
    std::optional<PeakResult> low;
    scanPeak(low, false, ChartType::magnitudeDB, a, vis);
    EXPECT_NEAR(low->value, -20.0, 1e-9);
    EXPECT_NEAR(low->freq, 1.0, 1e-12);
    std::optional<PeakResult> hidden;
    scanPeak(hidden, true, ChartType::magnitudeDB, a, {false});
    EXPECT_FALSE(hidden);
}

TEST(TraceMath, PeakSearchFindsASingleSampleSpikeOfAMillionPoints) {
    const std::size_t n = 1'000'000;
    auto pts = sweep(n, 1.0, 1e-6, [](std::size_t i) { return Complex{i == 123'457 ? 0.9 : 0.1, 0}; });
    std::optional<PeakResult> best;
    scanPeak(best, true, ChartType::magnitudeDB, pts, {true});
    ASSERT_TRUE(best);
    EXPECT_NEAR(best->freq, 1.0 + 123'457e-6, 1e-9);
}

TEST(TraceMath, Interpolation) {
    std::vector<TouchstonePoint> pts{{1.0, {Complex{0, 0}}}, {2.0, {Complex{1, -2}}}};
    EXPECT_NEAR(interpolatedSParam(pts, 0, 1.5).re, 0.5, 1e-12);
    EXPECT_EQ(interpolatedSParam({}, 0, 1.5), Complex{});
    std::vector<double> d{10, 20};
    EXPECT_NEAR(interpolatedGroupDelay(pts, d, 1.5), 15.0, 1e-12);
    EXPECT_EQ(interpolatedGroupDelay(pts, d, 9.0), 20.0);
    EXPECT_EQ(interpolatedGroupDelay({}, d, 1.5), 0.0);
}

TEST(TraceMath, SmithValueTexts) {
    EXPECT_EQ(formatSmithValue({1, 0}, SmithDataFormat::resistReact50, 50.0), "INF");
    EXPECT_EQ(formatSmithValue({0, 0}, SmithDataFormat::resistReact50, 50.0), "50.00+j0.000");
    EXPECT_EQ(formatSmithValue({0.5, -0.25}, SmithDataFormat::realImage, 50.0), "0.500-0.250j");
    EXPECT_EQ(formatSmithValue({0, 1}, SmithDataFormat::magPhase, 50.0), "1.000 < 90.00\u00B0");
    EXPECT_EQ(formatSmithValue({0, 0}, SmithDataFormat::logPhase, 50.0), "-100.00 dB < 0.00\u00B0");
    // R = 25, X = 12.5: gamma = (z - 1) / (z + 1) with z = 0.5 + 0.25j.
    Complex z{0.5, 0.25};
    EXPECT_EQ(formatSmithValue((z - 1) / (z + 1), SmithDataFormat::resistReact50, 50.0), "25.00+j12.500");
}

TEST(TraceMath, DataExtentAndViewFollowing) {
    std::vector<RFFilePtr> files{makeRFFile("a", std::vector<TouchstonePoint>{{2.0, {Complex{}}}})};
    auto e = dataExtentOf(files);
    EXPECT_TRUE(e.anyPoints);
    EXPECT_NEAR(e.hi, 2.1, 1e-12);
    files.push_back(
        makeRFFile("b", std::vector<TouchstonePoint>{{0.5, SParamList(4)}, {3.0, SParamList(4)}}));
    e = dataExtentOf(files);
    EXPECT_EQ(e.lo, 0.5);
    EXPECT_EQ(e.hi, 3.0);
    EXPECT_EQ(e.maxValues, 4u);

    struct Case {
        ViewRange view;
        bool locked, force, want;
    } cases[] = {
        {{1, 2}, true, true, false}, {{0, 1}, true, false, true},    {{1, 2}, false, false, false},
        {{1, 2}, false, true, true}, {{0.2, 2}, false, false, true}, {{0.5, 3}, false, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewFollowsData(c.view, 0.5, 3.0, c.locked, c.force), c.want)
            << c.view.start << ".." << c.view.end;
    // A crystal's 10 Hz of data: a view narrowed inside them stays; the whole range follows.
    const double lo = 32763e-9, hi = 32773e-9;
    EXPECT_FALSE(viewFollowsData({32765e-9, 32770e-9}, lo, hi, false, false));
    EXPECT_FALSE(viewFollowsData({lo, hi - 1e-12}, lo, hi, false, false));
    EXPECT_TRUE(viewFollowsData({lo, hi}, lo, hi, false, false));
}

TEST(TraceMath, TheDelayScaleLeavesOutSpikesButReachesATraceBeyondTheCut) {
    // A crystal's S21 (delays of milliseconds) beside its S11 (nanoseconds): the automatic scale
    // takes both in. A phase wrap's spike on an ordinary trace stays out.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i <= 200; ++i) {
        const double f = 32763e-9 + i * 0.05e-9;
        // S21 turns by 1 degree per point (a delay of about 5.6e7 ns); S11 by a hair.
        const double a = -static_cast<double>(i) * M_PI / 180, b = -1e-7 * i;
        pts.push_back({f, SParamList{{0.5 * std::cos(b), 0.5 * std::sin(b)}, {std::cos(a), std::sin(a)}}});
    }
    ValueExtent both;
    accumulateYExtent(both, ChartType::groupDelay, pts, {true, true});
    ASSERT_TRUE(both.found);
    EXPECT_NEAR(both.max, 1.0 / 360 / 0.05 * 1e9, 1e3);
    EXPECT_LT(both.min, 5000);
    std::optional<PeakResult> peak;
    scanPeak(peak, true, ChartType::groupDelay, pts, {false, true});
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->value, 1.0 / 360 / 0.05 * 1e9, 1e3);

    const std::vector<double> spiky{1.0, 2.0, 9e6, 1.5, -8e6, 1.2};
    EXPECT_EQ(groupDelayReach(spiky, kDelayScaleCutNs), kDelayScaleCutNs);
    EXPECT_EQ(groupDelayReach(std::vector<double>{6e6, 7e6, 1.0}, kDelayScaleCutNs),
              std::numeric_limits<double>::infinity());
}

TEST(TraceMath, AViewBetweenTwoPointsIsScaledToTheLineCrossingIt) {
    // Points every 0.1 GHz at -10, -20, -30 dB; the view 1.52..1.58 holds none of them.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 3; ++i)
        pts.push_back({1.4 + 0.1 * i, SParamList{{std::pow(10.0, -0.5 * (i + 1)), 0.0}}});
    const ViewCut cut{pts, {1.52, 1.58}};
    std::vector<TouchstonePoint> storage;
    ValueExtent extent;
    accumulateYExtent(extent, ChartType::magnitudeDB, pointsInView(pts, cut.view, storage), {true}, &cut);
    ASSERT_TRUE(extent.found);
    EXPECT_NEAR(extent.max, -22, 1e-9);
    EXPECT_NEAR(extent.min, -28, 1e-9);
}

TEST(TraceMath, APhaseTraceTurnsTheShortWayRoundAcrossTheEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<ChartPoint> in;
        std::vector<ChartPoint> drawn;  // NaN marks the break
    };
    const std::vector<Case> cases{
        {"up across 180",
         {{2.0, 162}, {2.5, -165}},
         {{2.0, 162}, {2.0 + 0.5 * 18 / 33, 180}, {0, nan}, {2.0 + 0.5 * 18 / 33, -180}, {2.5, -165}}},
        {"down across -180",
         {{0, -170}, {1, 170}, {2, 100}},
         {{0, -170}, {0.5, -180}, {0, nan}, {0.5, 180}, {1, 170}, {2, 100}}},
        {"a half turn down goes up, as the read-outs go",
         {{0, 90}, {1, -90}},
         {{0, 90}, {0.5, 180}, {0, nan}, {0.5, -180}, {1, -90}}},
        {"a half turn up stays", {{0, -90}, {1, 90}}, {{0, -90}, {1, 90}}},
        {"a gap stays a gap", {{0, 170}, {1, nan}, {2, -170}}, {{0, 170}, {1, nan}, {2, -170}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = breakPhaseWraps(c.in);
        ASSERT_EQ(got.size(), c.drawn.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(c.drawn[i].y)) {
                EXPECT_TRUE(std::isnan(got[i].y));
                continue;
            }
            EXPECT_NEAR(got[i].x, c.drawn[i].x, 1e-12);
            EXPECT_NEAR(got[i].y, c.drawn[i].y, 1e-12);
        }
    }
}

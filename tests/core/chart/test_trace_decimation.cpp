#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>

#include "chart/marker_values.h"
#include "chart/trace_decimation.h"
#include "chart/trace_series.h"
#include "chart/trace_summary.h"

using namespace korvex;

namespace {

std::vector<TouchstonePoint> freqs(std::size_t n, double f0, double f1) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(f0 + (f1 - f0) * static_cast<double>(i) / static_cast<double>(n - 1), SParamList{});
    return pts;
}

std::vector<double> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(-60.0, 10.0);
    std::vector<double> y(n);
    for (auto& v : y) v = d(rng);
    return y;
}

// The same points, a NaN matching a NaN.
void expectSamePoints(const std::vector<ChartPoint>& got, const std::vector<ChartPoint>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].x, expected[i].x) << i;
        if (std::isnan(expected[i].y))
            ASSERT_TRUE(std::isnan(got[i].y)) << i;
        else
            ASSERT_EQ(got[i].y, expected[i].y) << i;
    }
}

}  // namespace

TEST(TraceDecimation, EveryColumnKeepsItsExtremesAndTheEndsStay) {
    const std::size_t n = 200'000;
    const int cols = 317;
    const ViewRange view{1.0, 3.0};
    const auto pts = freqs(n, 1.0, 3.0);
    const auto y = noise(n, 7);
    const auto out = decimateToColumns(pts, y, view, cols);

    EXPECT_LE(out.size(), 4u * cols);
    EXPECT_GE(out.size(), 2u * cols);  // noise has distinct extremes in every column
    EXPECT_EQ(out.front(), (ChartPoint{pts.front().freq, y.front()}));
    EXPECT_EQ(out.back(), (ChartPoint{pts.back().freq, y.back()}));
    for (std::size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i - 1].x, out[i].x) << "order lost at " << i;

    // The full data's range per column against what was kept.
    auto columnOf = [&](double f) { return std::min(cols - 1, static_cast<int>((f - 1.0) / 2.0 * cols)); };
    std::vector<double> lo(cols, 1e300), hi(cols, -1e300), keptLo(cols, 1e300), keptHi(cols, -1e300);
    for (std::size_t i = 0; i < n; ++i) {
        const int c = columnOf(pts[i].freq);
        lo[c] = std::min(lo[c], y[i]);
        hi[c] = std::max(hi[c], y[i]);
    }
    for (const auto& p : out) {
        const int c = columnOf(p.x);
        keptLo[c] = std::min(keptLo[c], p.y);
        keptHi[c] = std::max(keptHi[c], p.y);
    }
    for (int c = 0; c < cols; ++c) {
        EXPECT_EQ(keptLo[c], lo[c]) << "column " << c;
        EXPECT_EQ(keptHi[c], hi[c]) << "column " << c;
    }
}

TEST(TraceDecimation, AGapStaysAndShortTracesPassUnchanged) {
    const std::size_t n = 10'000;
    const auto pts = freqs(n, 0.0, 1.0);
    auto y = noise(n, 3);
    y[5000] = std::numeric_limits<double>::quiet_NaN();
    const auto out = decimateToColumns(pts, y, {0.0, 1.0}, 50);
    ASSERT_LE(out.size(), 4u * 50 + 1);
    std::size_t gaps = 0;
    for (const auto& p : out)
        if (std::isnan(p.y)) {
            ++gaps;
            EXPECT_EQ(p.x, pts[5000].freq);
        }
    EXPECT_EQ(gaps, 1u);

    const auto few = decimateToColumns(std::span(pts).first(40), std::span(y).first(40), {0.0, 1.0}, 50);
    ASSERT_EQ(few.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(few[i], (ChartPoint{pts[i].freq, y[i]}));
}

TEST(TraceDecimation, ADegenerateViewStillBoundsTheTrace) {
    const auto pts = freqs(1000, 2.0, 2.0);  // a single frequency, as in a CW recording
    const auto y = noise(1000, 5);
    for (ViewRange v : {ViewRange{2.0, 2.0}, ViewRange{5.0, 6.0}}) {
        const auto out = decimateToColumns(pts, y, v, 100);
        EXPECT_LE(out.size(), 4u);
        EXPECT_EQ(out.front().y, y.front());
        EXPECT_EQ(out.back().y, y.back());
    }
}

namespace {

std::set<std::pair<double, double>> cellsOf(const std::vector<ChartPoint>& pts, const SmithViewport& vp) {
    std::set<std::pair<double, double>> cells;
    for (const auto& g : pts) cells.insert({std::floor(vp.toPixelX(g.x)), std::floor(vp.toPixelY(g.y))});
    return cells;
}

}  // namespace

TEST(TraceDecimation, ASmoothSmithPathKeepsEveryPixelItCrosses) {
    const SmithViewport vp{kSmithDefaultView, kSmithDefaultView, 600, 600};
    std::vector<ChartPoint> pts;
    const std::size_t n = 300'000;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.0 * 2 * 3.14159265358979 * static_cast<double>(i) / n;
        const double r = 0.9 - 0.5 * static_cast<double>(i) / n;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const auto out = decimateScreenPath(pts, vp, 100'000);
    EXPECT_LT(out.size(), n / 10);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    EXPECT_EQ(cellsOf(out, vp), cellsOf(pts, vp));
}

TEST(TraceDecimation, NoiseOnTheSmithChartIsHeldToTheBudgetWithItsEnvelope) {
    const SmithViewport vp{kSmithDefaultView, kSmithDefaultView, 600, 600};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-0.7, 0.7);
    std::vector<ChartPoint> pts(500'000);
    for (auto& g : pts) g = {u(rng), u(rng)};
    pts[1234] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    const std::size_t budget = 6000;
    const auto out = decimateScreenPath(pts, vp, budget);
    EXPECT_LE(out.size(), budget + 8);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    double minX = 1, maxX = -1, keptMinX = 1, keptMaxX = -1;
    std::size_t gaps = 0;
    for (const auto& g : pts)
        if (std::isfinite(g.x)) minX = std::min(minX, g.x), maxX = std::max(maxX, g.x);
    for (const auto& g : out) {
        if (!std::isfinite(g.x)) {
            ++gaps;
            continue;
        }
        keptMinX = std::min(keptMinX, g.x), keptMaxX = std::max(keptMaxX, g.x);
    }
    EXPECT_EQ(gaps, 1u);
    EXPECT_EQ(keptMinX, minX);
    EXPECT_EQ(keptMaxX, maxX);
}

TEST(TraceDecimation, ATraceGivesWhatItsPlottedValuesGive) {
    // Decimating a trace straight from its points, for every chart type, gives exactly what
    // decimating its plotted values gives; NaN and zero samples included.
    const std::size_t n = 50'000;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<TouchstonePoint> pts;
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(1.0 + 1e-5 * static_cast<double>(i),
                         SParamList{Complex{0.3 * u(rng), 0.3 * u(rng)}});
    pts[100].sParams[0] = {0.0, 0.0};  // reads as the dB floor, above the sample after it
    pts[101].sParams[0] = {1e-8, 0.0};
    pts[2000].sParams[0] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    const ViewRange view{1.0, 1.5};
    for (ChartType type :
         {ChartType::magnitudeDB, ChartType::vswr, ChartType::phase, ChartType::groupDelay}) {
        const auto y = traceValues(pts, 0, type, false);
        const auto expected = decimateToColumns(pts, y, view, 123);
        const auto got = decimateTrace(pts, 0, type, false, view, 123);
        ASSERT_EQ(got.size(), expected.size()) << static_cast<int>(type);
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x, expected[i].x) << static_cast<int>(type) << " at " << i;
            if (std::isnan(expected[i].y))
                ASSERT_TRUE(std::isnan(got[i].y));
            else
                ASSERT_EQ(got[i].y, expected[i].y) << static_cast<int>(type) << " at " << i;
        }
    }
}

TEST(TraceDecimation, TheSummaryGivesWhatReadingEveryPointGives) {
    // Reading each column's extremes from the summary of the whole sweep must give exactly the
    // points the scan of every point in view gives: on noise, on plateaus of equal values (the
    // first of equal extremes wins), across NaN gaps, on unevenly spaced and repeated frequencies,
    // for every view cut and every chart type with a column key.
    const std::size_t n = 200'000;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<TouchstonePoint> pts;
    double f = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        f += (i % 997 == 0) ? 0.0 : 1e-5 * (0.5 + 0.5 * (u(rng) + 1.0));
        Complex s{0.3 * u(rng), 0.3 * u(rng)};
        if ((i / 5000) % 3 == 1) s = {std::round(4 * s.re) / 8, std::round(4 * s.im) / 8};  // plateaus
        pts.emplace_back(f, SParamList{s, Complex{u(rng), 0.0}});
    }
    for (std::size_t i : {std::size_t{7}, std::size_t{40'001}, std::size_t{40'002}, std::size_t{150'000}})
        pts[i].sParams[0] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    pts[90'000].sParams[0] = {0.0, 0.0};

    const double end = pts.back().freq;
    struct Case {
        ChartType type;
        bool spreadsheet;
        std::size_t param;
    };
    for (const Case c : {Case{ChartType::magnitudeDB, false, 0}, Case{ChartType::vswr, false, 0},
                         Case{ChartType::phase, false, 0}, Case{ChartType::magnitudeDB, true, 1},
                         Case{ChartType::phase, false, 1}}) {
        const auto key = columnKeyFor(c.type, c.spreadsheet);
        ASSERT_TRUE(key);
        const TraceSummary summary(pts, c.param, *key);
        for (const ViewRange view : {ViewRange{1.0, end}, ViewRange{1.3, 2.1}, ViewRange{1.9, 1.95}}) {
            for (int columns : {97, 640}) {
                std::vector<TouchstonePoint> storage;
                const auto inView = pointsInView(pts, view, storage, true);
                const std::size_t offset = static_cast<std::size_t>(inView.data() - pts.data());
                const auto expected = decimateTrace(inView, c.param, c.type, c.spreadsheet, view, columns);
                const auto got =
                    decimateTrace(pts, offset, inView.size(), summary, c.type, c.spreadsheet, view, columns);
                SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + std::to_string(view.start));
                expectSamePoints(got, expected);
            }
        }
    }
}

TEST(TraceDecimation, TheSummaryCacheSeesAListThatChangedInPlaceOrIsNotASweep) {
    std::vector<TouchstonePoint> pts = freqs(100'000, 1.0, 2.0);
    for (auto& p : pts) p.sParams = SParamList{Complex{0.1, 0.0}};
    TraceSummaryCache cache;
    const TraceSummary* first = cache.summary(pts, 0, ColumnKey::dbMagnitude);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.summary(pts, 0, ColumnKey::dbMagnitude), first);  // kept between builds
    cache.forgetUnused();

    // New values in the same list, as a new simulation writes them: the extremes are read afresh.
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i].sParams[0] = Complex{i == 12'345 ? 0.9 : 0.2, 0.0};
    const TraceSummary* again = cache.summary(pts, 0, ColumnKey::dbMagnitude);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->extremes(0, pts.size()).hi, 12'345u);

    // A list out of order is filtered, never cut by halving, and has no summary.
    std::vector<TouchstonePoint> shuffled = pts;
    std::swap(shuffled[10].freq, shuffled[90'000].freq);
    std::vector<TouchstonePoint> storage;
    const auto inView = cache.pointsInView(shuffled, {1.0, 1.1}, storage);
    EXPECT_EQ(inView.data(), storage.data());
    EXPECT_EQ(inView.size(), 10'000u);
    EXPECT_EQ(cache.summary(shuffled, 0, ColumnKey::dbMagnitude), nullptr);
}

TEST(TraceDecimation, SummariesBuiltElsewhereAreTakenOverAndCheckedOnFirstUse) {
    std::vector<TouchstonePoint> pts = freqs(100'000, 1.0, 2.0);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i].sParams = SParamList{Complex{i == 777 ? 0.9 : 0.2, 0.0}};
    // Built as a worker builds them, then taken over: the same summary is found, not built again.
    TraceSummaryCache worker;
    const TraceSummary* built = worker.summary(pts, 0, ColumnKey::dbMagnitude);
    ASSERT_NE(built, nullptr);
    TraceSummaryCache chart;
    chart.adopt(std::move(worker));
    EXPECT_EQ(chart.summary(pts, 0, ColumnKey::dbMagnitude), built);
    EXPECT_EQ(built->extremes(0, pts.size()).hi, 777u);

    // A list whose values changed after its summary was built (or another list now at the same
    // address) is read afresh on its first use here.
    TraceSummaryCache stale;
    ASSERT_NE(stale.summary(pts, 0, ColumnKey::dbMagnitude), nullptr);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i].sParams[0] = Complex{i == 4'321 ? 0.9 : 0.3, 0.0};
    TraceSummaryCache other;
    other.adopt(std::move(stale));
    const TraceSummary* fresh = other.summary(pts, 0, ColumnKey::dbMagnitude);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->extremes(0, pts.size()).hi, 4'321u);
}

TEST(TraceDecimation, TheYExtentFromSummariesIsTheScansExtent) {
    // The automatic Y scale read from the summaries must equal the scan of every point in view, on
    // noise with a zero and NaN values (the -100 dB floor), in dB and phase, for the whole sweep and
    // cuts of it, with one parameter hidden.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<TouchstonePoint> pts = freqs(50'000, 1.0, 3.0);
    for (auto& p : pts) p.sParams = SParamList{Complex{0.4 * u(rng), 0.4 * u(rng)}, Complex{u(rng), u(rng)}};
    pts[123].sParams[0] = {0.0, 0.0};
    pts[4'567].sParams[0] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    TraceSummaryCache cache;
    for (const ChartType type : {ChartType::magnitudeDB, ChartType::phase}) {
        for (const ViewRange view : {ViewRange{1.0, 3.0}, ViewRange{1.2, 1.7}, ViewRange{2.99, 3.0}}) {
            for (const std::vector<bool>& visible :
                 {std::vector<bool>{true, true}, std::vector<bool>{false, true}}) {
                std::vector<TouchstonePoint> storage;
                const auto inView = cache.pointsInView(pts, view, storage);
                ValueExtent scan, read;
                accumulateYExtent(scan, type, inView, visible);
                ASSERT_TRUE(accumulateYExtentFromSummaries(read, type, cache, pts, inView, visible));
                ASSERT_EQ(read.found, scan.found);
                EXPECT_EQ(read.min, scan.min) << static_cast<int>(type) << " " << view.start;
                EXPECT_EQ(read.max, scan.max) << static_cast<int>(type) << " " << view.start;
            }
        }
    }
    // VSWR and a stretch copied out of the list are left to the scan.
    ValueExtent none;
    std::vector<TouchstonePoint> copy(pts.begin(), pts.begin() + 10);
    EXPECT_FALSE(accumulateYExtentFromSummaries(none, ChartType::vswr, cache, pts, pts, {true, true}));
    EXPECT_FALSE(
        accumulateYExtentFromSummaries(none, ChartType::magnitudeDB, cache, pts, copy, {true, true}));
    EXPECT_FALSE(none.found);
}

TEST(TraceDecimation, DelaysReadFromTheSweepsSummaryGiveWhatTheirCopyGives) {
    // A group delay trace reduced from the whole sweep's delays and their summary must give exactly
    // the points the copy of the delays in view gives, its first point repeating its second's: on a
    // cable with phase jumps and a NaN, on noise, on plateaus and on repeated frequencies, for view
    // cuts that fall inside a column, on a point and across the gap.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::size_t n = 120'000;
    std::vector<TouchstonePoint> cable = freqs(n, 1.0, 3.0), rough = freqs(n, 1.0, 3.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double turn = -0.02 * static_cast<double>(i) + (i % 997 == 0 ? 2.5 : 0.0) + 0.001 * u(rng);
        cable[i].sParams = SParamList{Complex::fromPolar(0.9, turn)};
        rough[i].sParams = SParamList{(i / 4000) % 3 == 1 ? Complex{0.5, 0.5} : Complex{u(rng), u(rng)}};
        if (i % 1009 == 0) rough[i].freq = rough[i - (i > 0)].freq;
    }
    cable[50'001].sParams[0] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    const double step = 2.0 / static_cast<double>(n - 1);
    for (const auto* pts : {&cable, &rough}) {
        const DelaySummary delays(*pts, 0);
        for (const ViewRange view :
             {ViewRange{1.0, 3.0}, ViewRange{1.2, 1.7}, ViewRange{1.0 + 0.3 * step, 1.5},
              ViewRange{1.8333, 1.8334 + 900 * step}, ViewRange{1.6, 2.1}}) {
            for (int columns : {97, 640}) {
                std::vector<TouchstonePoint> storage;
                const auto inView = pointsInView(*pts, view, storage, true);
                ASSERT_TRUE(storage.empty());
                const std::size_t offset = static_cast<std::size_t>(inView.data() - pts->data());
                const auto expected =
                    decimateToColumns(inView, delays.delaysOf(offset, offset + inView.size()), view, columns);
                const auto got = decimateDelays(*pts, offset, inView.size(), delays, view, columns);
                SCOPED_TRACE(std::to_string(view.start) + " " + std::to_string(columns));
                expectSamePoints(got, expected);
            }
        }
    }
}

TEST(TraceDecimation, TheGroupDelayExtentFromSummariesIsTheScansExtent) {
    // Delays read from the sweep's delays computed once must give the scan's extent of the points in
    // view with the line's values at the view's ends: on a cable whose delays hold a few phase jumps
    // beyond the scale's cut, on noise whose delays mostly lie beyond it (read whole), and with a NaN.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<TouchstonePoint> cable = freqs(40'000, 1.0, 3.0), noise = freqs(40'000, 1.0, 3.0);
    for (std::size_t i = 0; i < cable.size(); ++i) {
        const double turn = -0.02 * static_cast<double>(i) + (i % 997 == 0 ? 2.5 : 0.0) + 0.001 * u(rng);
        cable[i].sParams = SParamList{Complex::fromPolar(0.3, 0.5 * turn), Complex::fromPolar(0.9, turn)};
        noise[i].sParams = SParamList{Complex{u(rng), u(rng)}, Complex{u(rng), u(rng)}};
    }
    cable[777].sParams[1] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    TraceSummaryCache cache;
    const double step = 2.0 / 39'999;
    for (const auto* pts : {&cable, &noise}) {
        for (const ViewRange view :
             {ViewRange{1.0, 3.0}, ViewRange{1.2, 1.7}, ViewRange{1.0 + 0.3 * step, 1.5},
              ViewRange{2.0 - 0.5 * step, 2.0 + 0.5 * step}, ViewRange{2.0 + 0.6 * step, 2.0 + 0.9 * step}}) {
            for (const std::vector<bool>& visible :
                 {std::vector<bool>{true, true}, std::vector<bool>{false, true}}) {
                std::vector<TouchstonePoint> storage;
                const auto inView = cache.pointsInView(*pts, view, storage);
                const ViewCut cut{*pts, view};
                ValueExtent scan, read;
                accumulateYExtent(scan, ChartType::groupDelay, inView, visible, &cut);
                ASSERT_TRUE(accumulateYExtentFromSummaries(read, ChartType::groupDelay, cache, *pts, inView,
                                                           visible, &cut));
                ASSERT_EQ(read.found, scan.found);
                EXPECT_EQ(read.min, scan.min) << view.start << " " << inView.size();
                EXPECT_EQ(read.max, scan.max) << view.start << " " << inView.size();
            }
        }
    }
}

TEST(TraceDecimation, TracesReducedAtOnceAreTheTracesReducedInTurn) {
    // Three two-port sets, one of them out of order (reduced from a copy of its points in view),
    // all four values shown: their traces reduced on threads of their own, in any order, with the
    // summaries built on those threads, are the traces reduced one after another.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    std::vector<RFFilePtr> files;
    for (int k = 0; k < 3; ++k) {
        std::vector<TouchstonePoint> pts = freqs(120'000, 1.0, 3.0);
        for (auto& p : pts)
            p.sParams = SParamList{{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
        if (k == 2) std::swap(pts[10].freq, pts[20].freq);
        files.push_back(makeRFFile("set" + std::to_string(k) + ".s2p", std::move(pts)));
    }
    const std::vector<bool> visible(4, true);
    auto build = [&](TraceSummaryCache& cache, bool atOnce) {
        TraceSeriesInput in;
        in.files = &files;
        in.paramVisible = &visible;
        in.pointsOf = [](const RFFile& f) -> const std::vector<TouchstonePoint>& { return f.s2pData; };
        in.freqView = {1.2, 2.9};
        in.columns = 700;
        in.summaries = &cache;
        if (atOnce) {
            in.runAll = [](std::size_t n, const std::function<void(std::size_t)>& job) {
                std::vector<std::thread> threads;
                for (std::size_t i = n; i-- > 0;) threads.emplace_back(job, i);
                for (auto& t : threads) t.join();
            };
        }
        return buildTraceSeries(in);
    };
    TraceSummaryCache inTurnCache, atOnceCache;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the summaries kept by the first
        const auto inTurn = build(inTurnCache, false), atOnce = build(atOnceCache, true);
        ASSERT_EQ(atOnce.size(), 12u);
        ASSERT_EQ(atOnce.size(), inTurn.size());
        for (std::size_t i = 0; i < inTurn.size(); ++i) {
            EXPECT_EQ(atOnce[i].points, inTurn[i].points) << i;
            EXPECT_EQ(atOnce[i].argb, inTurn[i].argb) << i;
            EXPECT_EQ(atOnce[i].dash, inTurn[i].dash) << i;
        }
    }
}

TEST(TraceDecimation, ATraceReachesTheViewsEndsWithTheValuesTheMarkersRead) {
    // A two-port with a point every 0.1 GHz, its values all different. A view between two points
    // (1.52 to 1.58 GHz) holds none of them: every chart still draws the line crossing it, from end
    // to end of the view, at the values a marker reads there; so does a view with points inside.
    std::vector<TouchstonePoint> pts = freqs(11, 1.0, 2.0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double t = static_cast<double>(i);
        const auto polar = [](double mag, double deg) {
            return Complex{mag * std::cos(deg * M_PI / 180), mag * std::sin(deg * M_PI / 180)};
        };
        pts[i].sParams = SParamList{polar(0.2 + 0.05 * t, -30 * t), polar(5.6 - 0.3 * t, 170 - 47 * t),
                                    polar(0.03 + 0.001 * t * t, 10 * t), polar(0.9 - 0.07 * t, -80 + 13 * t)};
    }
    const std::vector<RFFilePtr> files{makeRFFile("amp.s2p", pts)};
    const std::vector<bool> visible(4, true);
    for (const ViewRange view : {ViewRange{1.52, 1.58}, ViewRange{1.23, 1.77}}) {
        for (const ChartType type : {ChartType::magnitudeDB, ChartType::phase, ChartType::vswr,
                                     ChartType::groupDelay, ChartType::smithChart}) {
            for (const bool cached : {false, true}) {
                TraceSummaryCache cache;
                TraceSeriesInput in;
                in.files = &files;
                in.paramVisible = &visible;
                in.pointsOf = [](const RFFile& f) -> const std::vector<TouchstonePoint>& {
                    return f.s2pData;
                };
                in.freqView = view;
                in.type = type;
                if (cached) in.summaries = &cache;
                const auto traces = buildTraceSeries(in);
                ASSERT_EQ(traces.size(), 4u);
                for (std::size_t k = 0; k < 4; ++k) {
                    const auto& drawn = traces[k].points;
                    const std::string at = std::to_string(static_cast<int>(type)) + " S" + std::to_string(k) +
                                           " from " + std::to_string(view.start);
                    ASSERT_GE(drawn.size(), 2u) << at;
                    if (type == ChartType::smithChart) {
                        for (const auto& [point, f] :
                             {std::pair{drawn.front(), view.start}, {drawn.back(), view.end}}) {
                            const Complex want = *markerValueAt(pts, k, f, type);
                            EXPECT_NEAR(point.x, want.re, 1e-12) << at;
                            EXPECT_NEAR(point.y, want.im, 1e-12) << at;
                        }
                        continue;
                    }
                    EXPECT_EQ(drawn.front().x, view.start) << at;
                    EXPECT_EQ(drawn.back().x, view.end) << at;
                    for (const auto& p : drawn) EXPECT_TRUE(p.x >= view.start && p.x <= view.end) << at;
                    const double lo = *traceValueAt(pts, k, view.start, type);
                    const double hi = *traceValueAt(pts, k, view.end, type);
                    EXPECT_NEAR(drawn.front().y, lo, 1e-9 * (1 + std::abs(lo))) << at;
                    EXPECT_NEAR(drawn.back().y, hi, 1e-9 * (1 + std::abs(hi))) << at;
                }
            }
        }
    }
}

TEST(TraceDecimation, AViewBesideTheDataOrPastAGapDrawsNoInventedSegment) {
    std::vector<TouchstonePoint> pts = freqs(5, 1.0, 2.0);
    std::vector<TouchstonePoint> storage;
    // Wholly beside the data: nothing.
    EXPECT_TRUE(pointsDrawnInView(pts, {2.1, 2.2}, storage, true).empty());
    EXPECT_TRUE(pointsDrawnInView(pts, {0.1, 0.9}, storage, true).empty());
    // A gap (a non-finite value) next to a view's end leaves no segment there to cut.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto cut = cutAtViewEnds({{1.0, -6.0}, {1.25, nan}, {1.5, -6.0}, {1.75, -7.0}}, {1.3, 1.6});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], (ChartPoint{1.5, -6.0}));
    EXPECT_EQ(cut[1].x, 1.6);
    EXPECT_NEAR(cut[1].y, -6.4, 1e-12);
}

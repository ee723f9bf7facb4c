#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "chart/smith_hover.h"
#include "chart/smith_math.h"

using namespace korvex;

namespace {

double radius2(const ChartPoint& p) {
    return p.x * p.x + p.y * p.y;
}

// A two-port set whose S11 takes the given values at the given frequencies; S21, S12 and S22
// are S11 scaled by 0.1, 0.2 and 0.3 so that every value is told apart.
RFFilePtr twoPort(const std::string& name, std::vector<double> freqs, std::vector<Complex> s11) {
    std::vector<TouchstonePoint> pts;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        const Complex s = s11[i];
        pts.emplace_back(freqs[i],
                         SParamList{s, s * Complex{0.1, 0}, s * Complex{0.2, 0}, s * Complex{0.3, 0}});
    }
    return makeRFFile(name, std::move(pts));
}

}  // namespace

TEST(SmithMath, ViewportMapsGammaToPixels) {
    const SmithViewport v{{-1, 1}, {-1, 1}, 200, 200};
    const ChartPoint centre = v.toPixel(Complex{0, 0});
    EXPECT_NEAR(centre.x, 100, 1e-12);
    EXPECT_NEAR(centre.y, 100, 1e-12);
    const ChartPoint up = v.toPixel(Complex{0, 1});  // +j is at the top
    EXPECT_NEAR(up.x, 100, 1e-12);
    EXPECT_NEAR(up.y, 0, 1e-12);

    // The default view leaves 0.03 of margin round the unit circle: 412 px put Γ = 1 at 406.
    const SmithViewport d{kSmithDefaultView, kSmithDefaultView, 412, 412};
    EXPECT_NEAR(d.toPixelX(1.0), 406, 1e-9);
    EXPECT_NEAR(d.toPixelY(-1.0), 406, 1e-9);

    // A zoomed, non-square view scales each axis on its own.
    const SmithViewport z{{0, 0.5}, {-0.25, 0.25}, 100, 50};
    EXPECT_NEAR(z.toPixelX(0.25), 50, 1e-12);
    EXPECT_NEAR(z.toPixelY(0.25), 0, 1e-12);
    EXPECT_NEAR(z.toPixelY(-0.25), 50, 1e-12);
}

TEST(SmithMath, BackgroundHoldsThe32GridSeriesInOrder) {
    const auto& grid = buildSmithBackground();
    ASSERT_EQ(grid.size(), 32u);
    // Resistance circles: r = 1 is centred on 0.5 with radius 0.5 and drawn strongly.
    const auto& r1 = grid[2];
    ASSERT_EQ(r1.points.size(), 181u);
    EXPECT_NEAR(r1.points[0].x, 1.0, 1e-12);
    EXPECT_NEAR(r1.points[90].x, 0.0, 1e-12);  // theta = 180 degrees
    EXPECT_NEAR(r1.points[90].y, 0.0, 1e-12);
    EXPECT_EQ(r1.color, 0x73000000u);
    EXPECT_EQ(grid[0].color, 0x1F000000u);
    EXPECT_NEAR(grid[0].points[90].x, 1.0 / 6 - 5.0 / 6, 1e-12);  // r = 0.2 reaches Re = -2/3

    // Reactance arc x = 1, positive: the quarter from +j to the open point, theta 180 ... 270.
    const auto& x1 = grid[5 + 4];
    ASSERT_EQ(x1.points.size(), 91u);
    EXPECT_NEAR(x1.points.front().x, 0.0, 1e-12);
    EXPECT_NEAR(x1.points.front().y, 1.0, 1e-12);
    EXPECT_NEAR(x1.points.back().x, 1.0, 1e-12);
    EXPECT_NEAR(x1.points.back().y, 0.0, 1e-12);
    EXPECT_EQ(x1.color, 0x73000000u);

    // Conductance circles: orange at 30 %, dashed 2/2, 91 points; g = 1 spans Re -1 ... 0.
    const auto& g1 = grid[15 + 2];
    ASSERT_EQ(g1.points.size(), 91u);
    EXPECT_EQ(g1.color, 0x4DFF9800u);
    EXPECT_EQ(g1.dash, (std::vector<double>{2, 2}));
    EXPECT_NEAR(g1.points[0].x, 0.0, 1e-12);
    EXPECT_NEAR(g1.points[45].x, -1.0, 1e-12);

    // Susceptance arc b = 1 with positive susceptance lies below the real axis: (-1, 0) to (0, -j).
    const auto& b1 = grid[20 + 4];
    EXPECT_NEAR(b1.points.front().x, -1.0, 1e-12);
    EXPECT_NEAR(b1.points.front().y, 0.0, 1e-12);
    EXPECT_NEAR(b1.points.back().x, 0.0, 1e-12);
    EXPECT_NEAR(b1.points.back().y, -1.0, 1e-12);

    EXPECT_EQ(grid[30].points.size(), 181u);  // unit circle
    EXPECT_DOUBLE_EQ(grid[30].width, 1.0);
    EXPECT_EQ(grid[31].points.size(), 2u);  // real axis
    EXPECT_EQ(grid[31].dash, (std::vector<double>{4, 4}));

    // Every arc stays inside the chart and is one continuous line, with no chord across it.
    for (std::size_t s = 5; s < 30; ++s) {
        if (s >= 15 && s < 20) continue;
        for (std::size_t i = 0; i < grid[s].points.size(); ++i) {
            EXPECT_LE(radius2(grid[s].points[i]), 1.001) << "series " << s;
            if (i == 0) continue;
            const double dx = grid[s].points[i].x - grid[s].points[i - 1].x;
            const double dy = grid[s].points[i].y - grid[s].points[i - 1].y;
            EXPECT_LT(std::hypot(dx, dy), 0.1) << "series " << s << " point " << i;
        }
    }
}

TEST(SmithMath, QCircleOfOneCrossesTheImaginaryAxisAtRootTwoMinusOne) {
    const auto bars = buildSmithQCircleBars(1.0);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].color, 0xE6FFA000u);
    EXPECT_DOUBLE_EQ(bars[0].width, 1.2);
    EXPECT_EQ(bars[0].dash, (std::vector<double>{6, 4}));
    for (int half = 0; half < 2; ++half) {
        const auto& pts = bars[half].points;
        ASSERT_EQ(pts.size(), 600u);
        EXPECT_NEAR(pts.front().x, -1.0, 1e-3);  // r = 1e-4 lies next to the short
        EXPECT_NEAR(pts.back().x, 1.0, 1e-3);    // r = 1e4 next to the open
        bool crossed = false;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (pts[i - 1].x < 0 && pts[i].x >= 0) {
                const double t = -pts[i - 1].x / (pts[i].x - pts[i - 1].x);
                const double y = pts[i - 1].y + t * (pts[i].y - pts[i - 1].y);
                EXPECT_NEAR(y, (half == 0 ? 1 : -1) * (std::sqrt(2.0) - 1), 1e-3);
                crossed = true;
            }
        }
        EXPECT_TRUE(crossed);
    }
    // Every spot of the Q = 2 circle is an impedance whose reactance is twice its resistance.
    const auto spots = buildSmithQCircleSpots(-1, 2.0);
    ASSERT_FALSE(spots.empty());
    for (const auto& p : spots) {
        const Complex g{p.x, p.y};
        const Complex z = (Complex{1, 0} + g) / (Complex{1, 0} - g);
        EXPECT_LT(z.im, 0);
        EXPECT_NEAR(-z.im / z.re, 2.0, 1e-6 * (1 + std::abs(z.im)));
    }

    EXPECT_TRUE(buildSmithQCircleBars(0.09).empty());
    EXPECT_EQ(buildSmithQCircleBars(0.1).size(), 2u);
    EXPECT_TRUE(buildSmithQCircleBars(std::nan("")).empty());
}

TEST(SmithMath, FormattedValuesOfEveryFormat) {
    // Γ of 25 - 12.5j ohms: z = 0.5 - 0.25j, Γ = (z - 1)/(z + 1) = (-0.6875 - 0.5j)/2.3125.
    const Complex rc{-0.6875 / 2.3125, -0.5 / 2.3125};
    struct Case {
        Complex g;
        SmithDataFormat f;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0}, SmithDataFormat::resistReact50, "50.00+0.00j"},
        {{1, 0}, SmithDataFormat::resistReact50, "Open"},
        {{1 + 5e-10, 0}, SmithDataFormat::resistReact50, "Open"},
        {rc, SmithDataFormat::resistReact50, "25.00-12.50j"},
        {{0, 1}, SmithDataFormat::resistReact50, "0.00+50.00j"},
        {{0.5, 0}, SmithDataFormat::resistReact50, "150.00+0.00j"},
        {{0.5, -0.25}, SmithDataFormat::realImage, "0.50-0.25j"},
        {{0.125, 0.375}, SmithDataFormat::realImage, "0.13+0.38j"},  // exact ties round away from zero
        {{0, 0}, SmithDataFormat::realImage, "0.00+0.00j"},
        {{0, 1}, SmithDataFormat::magPhase, "1.000\u222090.0\u00B0"},
        {{0.3, -0.4}, SmithDataFormat::magPhase, "0.500\u2220-53.1\u00B0"},
        {{-0.5, 0}, SmithDataFormat::magPhase, "0.500\u2220180.0\u00B0"},
        {{0, 0}, SmithDataFormat::logPhase, "-100.0dB\u22200.0\u00B0"},
        {{0, 0.5}, SmithDataFormat::logPhase, "-6.0dB\u222090.0\u00B0"},
        {{-0.1, 0}, SmithDataFormat::logPhase, "-20.0dB\u2220180.0\u00B0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFormattedSmithValue(c.g, c.f, 50.0), c.text) << c.g.re << " " << c.g.im;
    }
}

TEST(SmithMath, FrequencyTextsOfTheFrame) {
    EXPECT_EQ(smithFreqRangeText({0.8, 2.4}, 0.0), "800.0 MHz  ~  2.400 GHz");
    EXPECT_EQ(smithFreqRangeText({1.0, 1.25}, 0.0), "1.000 GHz  ~  1.250 GHz");
}

TEST(SmithMath, MarkerDotsOrderColoursAndRange) {
    std::vector<RFFilePtr> files;
    for (int i = 0; i < 5; ++i) {
        std::string name = "D";
        name += std::to_string(i);
        files.push_back(twoPort(name, {1.0, 2.0}, {{0.1 * i, 0}, {0.1 * i, 0.4}}));
    }
    const std::vector<bool> visible{true, false, false, false};
    const std::vector<double> markers{1.5};
    const std::vector<std::string> labels{"M1"};
    SmithMarkerDotInput in{files, &visible, markers, labels, {}, false, SmithDataFormat::resistReact50};
    auto dots = buildSmithMarkerDots(in);
    ASSERT_EQ(dots.size(), 5u);
    // The last set comes first so that the first set's dot is drawn on top.
    EXPECT_EQ(dots[0].textColor, 0xFF000000u);
    EXPECT_EQ(dots[1].textColor, 0xFFFF9800u);
    EXPECT_EQ(dots[4].textColor, 0xFF2196F3u);
    EXPECT_EQ(dots[4].dotColor, 0xFF9E9E9Eu);
    EXPECT_EQ(dots[4].label, "M1");
    EXPECT_NEAR(dots[0].gamma.re, 0.4, 1e-12);
    EXPECT_NEAR(dots[0].gamma.im, 0.2, 1e-12);  // halfway between 1 and 2 GHz

    // At exactly the first and last frequency a set has a dot; outside it has none.
    for (double f : {1.0, 2.0}) {
        const std::vector<double> m{f};
        in.markers = m;
        EXPECT_EQ(buildSmithMarkerDots(in).size(), 5u) << f;
    }
    for (double f : {0.999, 2.001}) {
        const std::vector<double> m{f};
        in.markers = m;
        EXPECT_TRUE(buildSmithMarkerDots(in).empty()) << f;
    }

    // A hidden set gives no dot.
    files[0]->isVisible = false;
    in.markers = markers;
    EXPECT_EQ(buildSmithMarkerDots(in).size(), 4u);

    // A three-port beside the two-ports, chips laid out for two ports: with only S22 on, its dot is
    // its own S22 (value 4), not the value at S22's position among two-port values.
    SParamList v(9, Complex(0.0));
    v[3] = Complex(0.7);   // S21 of the three-port, where a two-port keeps S22
    v[4] = Complex(-0.7);  // S22
    files = {makeRFFile("hyb.s3p", std::vector<TouchstonePoint>{{1.0, v}, {2.0, v}})};
    in.files = files;
    in.chipPorts = 2;
    const std::vector<bool> s22Only{false, false, false, true};
    in.paramVisible = &s22Only;
    dots = buildSmithMarkerDots(in);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0].gamma.re, -0.7, 1e-12);
}

TEST(SmithMath, StartDotsOnlyForTheFirstMarker) {
    std::vector<RFFilePtr> files{twoPort("A", {1.0, 2.0}, {{0, 0}, {0, 0}})};
    const std::vector<bool> visible{true, false, false, true};
    const std::vector<double> markers{1.0, 1.5};
    const std::vector<std::string> labels{"T1", "M1"};
    SmithMarkerDotInput in{files,
                           &visible,
                           markers,
                           labels,
                           {Complex{1, 0}, Complex{0.5, 0}},
                           true,
                           SmithDataFormat::resistReact50};
    auto dots = buildSmithMarkerDots(in);
    ASSERT_EQ(dots.size(), 6u);
    EXPECT_EQ(dots[0].dotColor, 0xFF000000u);  // start of the input side, on S11
    EXPECT_EQ(dots[0].label, "T1 (Open)");
    EXPECT_EQ(dots[1].dotColor, 0xFF9E9E9Eu);
    EXPECT_EQ(dots[1].label, "T1 (50.00+0.00j)");
    EXPECT_EQ(dots[2].dotColor, 0xFF000000u);  // start of the output side, on S22
    EXPECT_EQ(dots[2].label, "T1 (150.00+0.00j)");
    EXPECT_EQ(dots[3].dotColor, 0xFF9E9E9Eu);
    EXPECT_EQ(dots[4].label, "M1 (50.00+0.00j)");
    EXPECT_EQ(dots[5].dotColor, 0xFF9E9E9Eu);

    // Without an output value only S11 gets its start dot.
    in.start.output.reset();
    EXPECT_EQ(buildSmithMarkerDots(in).size(), 5u);
}

TEST(SmithMath, MarkerDotsAreReadAgainOnlyWhenWhatTheyShowChanges) {
    std::vector<RFFilePtr> files{twoPort("A", {1.0, 2.0}, {{0.1, 0}, {0.3, 0.2}}),
                                 twoPort("B", {1.0, 2.0}, {{-0.2, 0}, {0.4, -0.1}})};
    std::vector<bool> visible{true, false, false, true};
    std::vector<double> markers{1.5};
    std::vector<std::string> labels{"M1"};
    std::vector<TouchstonePoint> measured{{1.0, {Complex(0.6), {}, {}, {}}},
                                          {2.0, {Complex(0.7), {}, {}, {}}}};
    bool deembedded = false;
    SmithMarkerDotInput in{files, &visible, markers, labels, {}, false, SmithDataFormat::resistReact50};
    in.shownOf = [&](const RFFile& f) {
        return deembedded && &f == files[1].get() ? ShownData{measured, {}} : ownShownData(f);
    };
    SmithMarkerDotCache cache;
    auto last = cache.dots(in);
    // A wheel step or a pan asks again with nothing changed: the same dots, not read again.
    EXPECT_EQ(cache.dots(in).get(), last.get());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"marker moved", [&] { markers[0] = 1.25; }},
        {"marker renamed", [&] { labels[0] = "T1"; }},
        {"parameter hidden", [&] { visible[3] = false; }},
        {"set hidden", [&] { files[0]->isVisible = false; }},
        {"values shown", [&] { in.showValues = true; }},
        {"format", [&] { in.format = SmithDataFormat::realImage; }},
        {"points replaced",
         [&] {
             files[1]->s2pData = {{1.0, {Complex(0.05), {}, {}, {}}}, {2.0, {Complex(0.15), {}, {}, {}}}};
         }},
        {"de-embedded", [&] { deembedded = true; }},
        {"set removed",
         [&] {
             files.pop_back();
             in.files = files;
         }},
    };
    for (const auto& [name, change] : changes) {
        change();
        const auto now = cache.dots(in);
        EXPECT_NE(now.get(), last.get()) << name;
        const auto fresh = buildSmithMarkerDots(in);
        ASSERT_EQ(now->size(), fresh.size()) << name;
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ((*now)[i].label, fresh[i].label) << name;
            EXPECT_EQ((*now)[i].gamma.re, fresh[i].gamma.re) << name;
            EXPECT_EQ((*now)[i].gamma.im, fresh[i].gamma.im) << name;
        }
        last = now;
    }
}

TEST(SmithHover, SetsTheNearestPointWithinTheCatchRadius) {
    std::vector<RFFilePtr> files{twoPort("A", {1, 2, 3}, {{0, 0}, {0.5, 0}, {0, 0.5}})};
    const std::vector<bool> visible{true, false, false, false};
    const std::uint32_t palette[] = {0xFF2196F3, 0xFFF44336};
    SmithHoverQuery q;
    q.width = q.height = 200;  // 1 px = 0.01, catch radius 0.2
    q.xView = q.yView = {-1, 1};
    q.freqView = {0, 10};
    q.files = files;
    q.paramVisible = &visible;
    q.palette = palette;
    q.px = 145;  // Γ = 0.45 + 0.02j
    q.py = 98;
    auto u = updateSmithHover(q);
    ASSERT_EQ(u.action, SmithHoverUpdate::Action::set);
    EXPECT_NEAR(u.freqGhz, 2.0, 1e-12);
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0], (SmithHoverRow{0xFF2196F3, "S11 [D1]", "150.00+j0.000"}));
    ASSERT_EQ(u.dots.size(), 1u);
    EXPECT_NEAR(u.dots[0].gamma.re, 0.5, 1e-12);

    // The square plot's side replaces the chart's width and height.
    q.width = 400;
    q.height = 300;
    q.plotSize = 200;
    EXPECT_EQ(updateSmithHover(q).action, SmithHoverUpdate::Action::set);

    // 0.25 away from every point: beyond the catch radius, the read-out goes.
    q.px = 175;
    q.py = 175;  // Γ = 0.75 - 0.75j
    EXPECT_EQ(updateSmithHover(q).action, SmithHoverUpdate::Action::cleared);

    // No point in the frequency view: nothing changes.
    q.freqView = {5, 6};
    EXPECT_EQ(updateSmithHover(q).action, SmithHoverUpdate::Action::unchanged);
    q.freqView = {0, 10};
    q.files = {};
    EXPECT_EQ(updateSmithHover(q).action, SmithHoverUpdate::Action::unchanged);
}

TEST(SmithHover, TwoTracesShareTheNearestFrequency) {
    std::vector<RFFilePtr> files{twoPort("A", {1, 2, 3}, {{0, 0}, {0.5, 0}, {0, 0.5}}),
                                 twoPort("B", {1.1, 2.1, 2.9}, {{-0.5, 0}, {0, -0.5}, {0.45, 0}})};
    const std::vector<bool> visible{true, false, false, false};
    const std::uint32_t palette[] = {0xFF2196F3, 0xFFF44336};
    SmithHoverQuery q;
    q.width = q.height = 200;
    q.xView = q.yView = {-1, 1};
    q.freqView = {0, 10};
    q.files = files;
    q.paramVisible = &visible;
    q.palette = palette;
    q.format = SmithDataFormat::realImage;
    q.px = 150;  // Γ = 0.5 exactly on A at 2 GHz
    q.py = 100;
    auto u = updateSmithHover(q);
    ASSERT_EQ(u.action, SmithHoverUpdate::Action::set);
    EXPECT_NEAR(u.freqGhz, 2.0, 1e-12);
    ASSERT_EQ(u.rows.size(), 2u);
    EXPECT_EQ(u.rows[1].label, "S11 [D2]");
    EXPECT_EQ(u.rows[1].value, "0.450+0.000j");  // B's own nearest value (at 2.9 GHz)
    EXPECT_EQ(u.rows[1].color, 0xFFF44336u);
    ASSERT_EQ(u.dots.size(), 2u);
    EXPECT_NEAR(u.dots[1].gamma.im, -0.5, 1e-12);  // B's point nearest to 2 GHz is 2.1 GHz

    // De-embedded points replace a set's own.
    const auto deembedded = twoPort("B", {2.0}, {{0.5, 0.01}})->s2pData;
    q.shownOf = [&](const RFFile& set) {
        return set.name == "B" ? ShownData{deembedded, {}} : ownShownData(set);
    };
    u = updateSmithHover(q);
    EXPECT_EQ(u.rows[1].value, "0.500+0.010j");
}

// A box with room for fewer rows than there are traces reads only those, yet the nearest point
// is sought on every trace and every trace keeps its dot.
TEST(SmithHover, RowsBeyondTheBoxAreNotReadButEveryTraceIsSought) {
    std::vector<RFFilePtr> files{twoPort("A", {1, 2, 3}, {{0, 0}, {0.5, 0}, {0, 0.5}}),
                                 twoPort("B", {1.1, 2.1, 2.9}, {{-0.5, 0}, {0, -0.5}, {0.45, 0.2}})};
    const std::vector<bool> visible{true, false, false, false};
    const std::uint32_t palette[] = {0xFF2196F3, 0xFFF44336};
    SmithHoverQuery q;
    q.width = q.height = 200;
    q.xView = q.yView = {-1, 1};
    q.freqView = {0, 10};
    q.files = files;
    q.paramVisible = &visible;
    q.palette = palette;
    q.format = SmithDataFormat::realImage;
    q.px = 145;  // Γ = 0.45 + 0.2j, on B at 2.9 GHz
    q.py = 80;
    q.maxRows = 1;
    const auto u = updateSmithHover(q);
    ASSERT_EQ(u.action, SmithHoverUpdate::Action::set);
    EXPECT_NEAR(u.freqGhz, 2.9, 1e-12);
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].color, 0xFF2196F3u);
    EXPECT_EQ(u.dots.size(), 2u);
}

// A one-port beside a two-port: the hover reads the one-port's S11 under the S11 chip and its own
// name, and shows nothing of it while only the two-port's S22 is on.
TEST(SmithHover, SetsOfAnotherPortCountGoByName) {
    std::vector<RFFilePtr> files{
        twoPort("A", {1, 2}, {{0.5, 0}, {0.5, 0}}),
        makeRFFile("B", std::vector<TouchstonePoint>{{1.0, SParamList{{0.5, 0.05}}},
                                                     {2.0, SParamList{{0.5, 0.05}}}})};
    std::vector<bool> visible{true, false, false, true};
    SmithHoverQuery q;
    q.width = q.height = 200;
    q.xView = q.yView = {-1, 1};
    q.freqView = {0, 10};
    q.files = files;
    q.paramVisible = &visible;
    q.loadedPortCount = 2;
    q.format = SmithDataFormat::realImage;
    q.px = 150;
    q.py = 100;
    auto u = updateSmithHover(q);
    ASSERT_EQ(u.action, SmithHoverUpdate::Action::set);
    std::vector<std::string> labels;
    for (const auto& r : u.rows) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"S11 [D1]", "S22 [D1]", "S11 [D2]"}));

    visible = {false, false, false, true};
    q.px = 115;  // A's S22 is 0.15
    u = updateSmithHover(q);
    labels.clear();
    for (const auto& r : u.rows) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"S22 [D1]"}));
}

TEST(SmithHover, NamesValuesAndPlacesTheBox) {
    EXPECT_EQ(smithParamName(1, 4, 2), "S21");
    EXPECT_EQ(smithParamName(2, 4, 2), "S12");
    EXPECT_EQ(smithParamName(4, 9, 3), "S22");
    EXPECT_EQ(smithParamName(5, 9, 3), "S23");
    EXPECT_EQ(smithParamName(2, 3, 0), "S31");  // port count held at 1 or more
    EXPECT_EQ(smithParamName(10, 100, 10), "S_2_1");
    EXPECT_EQ(smithParamName(17 * 16 + 16, 289, 17), "S_17_17");

    struct Case {
        double x0, y0;
        std::size_t rows;
        double w, h, x, y;
    };
    const Case cases[] = {
        {100, 100, 2, 400, 400, 112, 104},  // right of and below the pointer
        {300, 100, 2, 400, 400, 74, 104},   // 300 + 232 > 400: to the left
        {100, 350, 2, 400, 400, 112, 280},  // 350 + 66 + 4 > 400: above
        {10, 5, 9, 400, 150, 22, 0},        // above would leave the top: held at 0
        {50, 50, 1, 100, 100, 0, 54},       // narrower than the box: at the left edge
    };
    for (const auto& c : cases) {
        const ChartPoint p = smithHoverBoxTopLeft(c.x0, c.y0, c.rows, c.w, c.h);
        EXPECT_NEAR(p.x, c.x, 1e-12) << c.x0 << "," << c.y0;
        EXPECT_NEAR(p.y, c.y, 1e-12) << c.x0 << "," << c.y0;
    }
}

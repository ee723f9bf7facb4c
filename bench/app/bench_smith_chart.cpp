/*
 * Builds a synthetic Smith chart of four reflection sweeps with Q circles and four labelled marker
 * dots, then times full renders of a 600 by 600 view into an offscreen image. main picks the
 * offscreen platform when none is set, creates the QApplication, then hands the remaining
 * arguments to the benchmark library.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "chart/smith_chart_view.h"

using namespace korvex;

namespace {

// A reflection sweep as a long cable and a resonance make it: the phase turns `turns` times over
// the sweep while the magnitude dips at the resonance, with a little measurement noise.
SmithTrace sweepTrace(std::size_t n, double turns, double phase0, QColor color) {
    SmithTrace t;
    t.color = color;
    t.points.reserve(n);
    // Each trace starts from the same seed, so all four carry the same noise sequence.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        // At u = 0.5 the dip is 0.2, giving a magnitude near 0.18; at u = 0.52 it is 0.6.
        const double dip = 1.0 - 0.8 / (1.0 + std::pow((u - 0.5) / 0.02, 2));
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give [0, 1), so the noise lies in [-1e-4, 1e-4).
        const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2e-4;
        const double mag = 0.9 * dip + noise;
        // Trace i turns 3 + i times and starts at 0.5·i rad.
        const double a = phase0 - 2 * std::numbers::pi * turns * u;
        t.points.push_back({mag * std::cos(a), mag * std::sin(a)});
    }
    return t;
}

SmithChartData benchData(std::size_t pointsPerTrace) {
    SmithChartData d;
    d.showQCircles = true;
    d.qCircleValue = 2.0;
    const QColor colors[] = {QColor(0x21, 0x96, 0xF3), QColor(0xF4, 0x43, 0x36), QColor(0x4C, 0xAF, 0x50),
                             QColor(0xFF, 0x98, 0x00)};
    for (int i = 0; i < 4; ++i) {
        SmithTrace t = sweepTrace(pointsPerTrace, 3.0 + i, 0.5 * i, colors[i]);
        // The second and fourth traces are drawn dashed.
        if (i % 2 == 1) t.dash = {4, 4};
        d.traces.push_back(std::move(t));
    }
    std::vector<SmithMarkerDot> dots;
    for (int m = 0; m < 4; ++m) {
        std::string label = "M";
        label += std::to_string(m + 1);
        label += " (50.00+0.00j)";
        dots.push_back({Complex{0.2 * m - 0.3, 0.1 * m}, label, kSmithMarkerDotColor,
                        smithMarkerTextColor(static_cast<std::size_t>(m))});
    }
    d.markerDots = std::make_shared<const std::vector<SmithMarkerDot>>(std::move(dots));
    return d;
}

// One full repaint of a 600 by 600 Smith chart with four traces into an offscreen image.
void BM_SmithChartRepaint(benchmark::State& state) {
    SmithChartView view;
    view.resize(600, 600);
    view.setData(benchData(static_cast<std::size_t>(state.range(0))));
    // The image matches the view's size, so render fills it exactly.
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SmithChartRepaint)->Arg(800)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication strips the Qt options from argv first, so only the rest reach the benchmark
    // parser, which rejects leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

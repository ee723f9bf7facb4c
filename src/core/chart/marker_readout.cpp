#include "chart/marker_readout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/marker_values.h"
#include "chart/trace_math.h"
#include "rf/number_text.h"

namespace korvex {

std::optional<double> groupDelayAtNs(std::span<const TouchstonePoint> points, std::size_t i, double f) {
    if (points.size() < 2 || !(f >= points.front().freq && f <= points.back().freq)) return std::nullopt;
    if (points.front().sParams.size() <= i) return std::nullopt;
    const auto hi = std::lower_bound(points.begin(), points.end(), f,
                                     [](const TouchstonePoint& p, double x) { return p.freq < x; });
    const std::size_t k = static_cast<std::size_t>(hi - points.begin());  // first point at or above f
    // Delays at k-1 and k need the points from k-2 on; the first point repeats the second's delay.
    const std::size_t lo = k >= 2 ? k - 2 : 0;
    const std::size_t last = std::min(points.size() - 1, std::max<std::size_t>(k, 1));
    const auto window = points.subspan(lo, last - lo + 1);
    const auto delays = groupDelaysNs(window, i);
    return interpolatedGroupDelay(window, delays, f);
}

MarkerReading markerReading(const ShownData& shown, std::size_t i, double f, ChartType type,
                            SmithDataFormat smithFormat) {
    const auto points = shown.points;
    const auto v = markerValueAt(points, i, f);
    if (!v) return {"N/A", std::nullopt};
    const double mag = std::sqrt(v->re * v->re + v->im * v->im);
    switch (type) {
        case ChartType::magnitudeDB: {
            const double db = magnitudeDbOrFloor(*v);
            return {toFixed(db, 2) + "dB", db};
        }
        case ChartType::phase: {
            const double deg = std::atan2(v->im, v->re) * 180.0 / std::numbers::pi;
            return {toFixed(deg, 2) + "°", deg};
        }
        case ChartType::vswr: {
            const double d = std::clamp(1.0 - mag, 1e-12, 2.0);
            const double vswr = (1.0 + mag) / d;
            return {toFixed(vswr, 2), vswr};
        }
        case ChartType::smithChart:
            return {formatSmithValue(*v, smithFormat,
                                     valueReference(shown.references, points.front().sParams.size(), i)),
                    mag};
        case ChartType::groupDelay: {
            const auto gd = groupDelayAtNs(points, i, f);
            if (!gd) return {"N/A", std::nullopt};
            return {toFixed(*gd, 3) + "ns", *gd};
        }
        case ChartType::text:
        case ChartType::table:
            break;
    }
    return {"N/A", std::nullopt};
}

int markerValueBoxWidth(ChartType type, int n) {
    switch (type) {
        case ChartType::smithChart:
            return std::clamp(n * 14 + 60, 74, 160);
        case ChartType::phase:
            return std::clamp(n * 14 + 52, 66, 130);
        case ChartType::groupDelay:
            return std::clamp(n * 14 + 52, 66, 120);
        default:
            return std::clamp(n * 14 + 48, 62, 120);
    }
}

std::string stripParamName(int index, int paramCount) {
    static const char* const twoPort[] = {"S11", "S21", "S12", "S22"};
    if (paramCount == 4 && index >= 0 && index < 4) return twoPort[index];
    const int n =
        std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(paramCount, 1))))));
    return "S" + std::to_string(index / n + 1) + std::to_string(index % n + 1);
}

std::string markerLinkText(double ghz, bool tuning, double bwGhz, int outPort) {
    std::string s = toFixed(ghz, 3) + " GHz";
    if (tuning) s += ", " + toFixed(bwGhz * 1000.0, 0) + "M BW, Port" + std::to_string(outPort);
    return s;
}

}  // namespace korvex

#include "chart/marker_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "chart/data_views.h"
#include "chart/trace_math.h"

namespace korvex {

std::vector<int> selectedParamIndices(const std::vector<bool>& paramVisible, int portCount) {
    std::vector<int> out;
    const std::size_t limit = std::min(
        static_cast<std::size_t>(std::max(portCount, 0)) * std::max(portCount, 0), paramVisible.size());
    for (std::size_t j = 0; j < limit; ++j)
        if (paramVisible[j]) out.push_back(static_cast<int>(j));
    return out;
}

namespace {

// The first point at or above f of points spanning f.
std::span<const TouchstonePoint>::iterator firstAtOrAbove(std::span<const TouchstonePoint> points, double f) {
    return std::lower_bound(points.begin(), points.end(), f,
                            [](const TouchstonePoint& p, double x) { return p.freq < x; });
}

bool spans(std::span<const TouchstonePoint> points, double f) {
    return !points.empty() && f >= points.front().freq && f <= points.back().freq;
}

// The two points around f of points spanning f with f's share t of the way from the first to the
// second, or the point at f alone (`b` null); none where a point holds no value k.
struct Bracket {
    const Complex* a = nullptr;
    const Complex* b = nullptr;
    double t = 0.0;
};

std::optional<Bracket> bracketAt(std::span<const TouchstonePoint> points, std::size_t k, double f) {
    if (!spans(points, f)) return std::nullopt;
    const auto hi = firstAtOrAbove(points, f);
    if (hi == points.begin() || hi->freq == f) {
        if (hi->sParams.size() <= k) return std::nullopt;
        return Bracket{&hi->sParams[k], nullptr, 0.0};
    }
    const auto lo = hi - 1;
    if (lo->sParams.size() <= k || hi->sParams.size() <= k) return std::nullopt;
    return Bracket{&lo->sParams[k], &hi->sParams[k], (f - lo->freq) / (hi->freq - lo->freq)};
}

// Where a marker sits on the trace of a chart of `type` between the bracket's points, in the one
// quantity a read-out needs. The Smith chart draws a straight line between the reflection
// coefficients; the rectangular charts draw straight lines between their plotted values (a dB
// trace between -10 and -30 dB passes -20 dB half-way, where the complex values joined would read
// about -16 dB): the magnitude follows the chart's own line (VSWR on the VSWR chart, dB on the
// others) and the phase the phase chart's, which turns the short way round. Each quantity is
// worked out alone, as cheaply as the read-out allows, but all of them describe the same point.
Complex joined(const Bracket& br) {
    return *br.a + (*br.b - *br.a) * br.t;
}

// The VSWR chart's line.
double vswrOnTrace(const Bracket& br) {
    if (!br.b) return vswrOf(*br.a);
    const double va = vswrOf(*br.a), vb = vswrOf(*br.b);
    return va + (vb - va) * br.t;
}

// The dB chart's line, or on the Smith chart the dB of the point on its line.
double dbOnTrace(const Bracket& br, ChartType type) {
    if (!br.b) return magnitudeDb(*br.a);
    if (type == ChartType::smithChart) return magnitudeDb(joined(br));
    const double da = magnitudeDb(*br.a), db = magnitudeDb(*br.b);
    return da + (db - da) * br.t;
}

double phaseOnTrace(const Bracket& br, ChartType type) {
    if (!br.b) return phaseDeg(*br.a);
    if (type == ChartType::smithChart) return phaseDeg(joined(br));
    const double pa = phaseDeg(*br.a);
    const double p = pa + shortPhaseStep(pa, phaseDeg(*br.b)) * br.t;
    // Kept within -180..180 as the chart's axis and a point's own phase are.
    return p > 180.0 ? p - 360.0 : p <= -180.0 ? p + 360.0 : p;
}

Complex valueOnTrace(const Bracket& br, ChartType type) {
    if (!br.b) return *br.a;
    if (type == ChartType::smithChart) return joined(br);
    const double mag = type == ChartType::vswr ? reflectionOfVswr(vswrOnTrace(br))
                                               : std::pow(10.0, dbOnTrace(br, type) / 20.0);
    const double rad = phaseOnTrace(br, type) * std::numbers::pi / 180.0;
    return Complex{mag * std::cos(rad), mag * std::sin(rad)};
}

}  // namespace

std::optional<Complex> markerValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                     ChartType type) {
    const auto br = bracketAt(points, k, f);
    if (!br) return std::nullopt;
    return valueOnTrace(*br, type);
}

std::optional<double> markerDbAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                 ChartType type) {
    const auto br = bracketAt(points, k, f);
    if (!br) return std::nullopt;
    return dbOnTrace(*br, type);
}

std::optional<double> groupDelayAtNs(std::span<const TouchstonePoint> points, std::size_t i, double f) {
    if (points.size() < 2 || !spans(points, f)) return std::nullopt;
    if (points.front().sParams.size() <= i) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(firstAtOrAbove(points, f) - points.begin());
    // Delays at k-1 and k need the points from k-2 on; the first point repeats the second's delay.
    const std::size_t lo = k >= 2 ? k - 2 : 0;
    const std::size_t last = std::min(points.size() - 1, std::max<std::size_t>(k, 1));
    const auto window = points.subspan(lo, last - lo + 1);
    const auto delays = groupDelaysNs(window, i);
    return interpolatedGroupDelay(window, delays, f);
}

std::optional<double> traceValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f,
                                   ChartType type) {
    if (type == ChartType::groupDelay) return groupDelayAtNs(points, k, f);
    if (type != ChartType::magnitudeDB && type != ChartType::phase && type != ChartType::vswr)
        return std::nullopt;
    const auto br = bracketAt(points, k, f);
    if (!br) return std::nullopt;
    if (type == ChartType::phase) return phaseOnTrace(*br, type);
    if (type == ChartType::vswr) return vswrOnTrace(*br);
    return dbOnTrace(*br, type);
}

MarkerValueRow markerValueRowOf(std::size_t setIndex, const std::string& setName,
                                std::span<const TouchstonePoint> points, int chip, std::size_t position,
                                const std::vector<double>& markersGhz, ChartType chartType) {
    const int ports = points.empty() ? 1 : std::max(1, portCountOf(points.front().sParams.size()));
    MarkerValueRow row{static_cast<int>(setIndex) + 1, setName, chip, sParamName(ports, position), {}};
    row.values.reserve(markersGhz.size());
    for (double f : markersGhz) row.values.push_back(markerDbAt(points, position, f, chartType));
    return row;
}

double sortableMarkerValue(const std::optional<double>& v) {
    return v && !std::isnan(*v) ? *v : -std::numeric_limits<double>::infinity();
}

bool markerRowBefore(const MarkerRowKeys& a, const MarkerRowKeys& b, int column) {
    switch (column) {
        case 0:
            return std::tie(a.setNumber, a.paramIndex) < std::tie(b.setNumber, b.paramIndex);
        case 1:
            if (a.setName != b.setName) return a.setName < b.setName;
            return a.paramIndex < b.paramIndex;
        case 2:
            if (a.label != b.label) return a.label < b.label;
            return a.setNumber < b.setNumber;
        default:
            return a.value < b.value;
    }
}

MarkerDeltaRow markerDeltaRowOf(const MarkerValueRow& reference, const MarkerValueRow& row) {
    MarkerDeltaRow d{row.setNumber, row.label, {}};
    d.values.reserve(row.values.size());
    for (std::size_t j = 0; j < row.values.size(); ++j) {
        const auto& a = j < reference.values.size() ? reference.values[j] : std::nullopt;
        const auto& b = row.values[j];
        d.values.push_back(a && b ? std::optional<double>(*a - *b) : std::nullopt);
    }
    return d;
}

}  // namespace korvex

#include "convert/resample.h"

#include "sim/point_interpolation.h"

namespace korvex {

namespace {

// The values of a data set at `x`, carried at `x` itself: beyond the band, the end point's values
// at the grid's own frequency.
TouchstonePoint valuesAt(const PointInterpolator& data, double x) {
    TouchstonePoint p = data.at(x);
    p.freq = x;
    return p;
}

}  // namespace

std::optional<TouchstonePoint> _interpolateAt(const RFFile& file, double x) {
    if (file.s2pData.empty() || file.portCount() < 1) return std::nullopt;
    return valuesAt(PointInterpolator(&file.s2pData), x);
}

RFFile _resampleToGrid(const RFFile& file, const std::vector<double>& grid, EndValueFill* filled) {
    if (filled) *filled = endValueFill(file.s2pData, grid);
    RFFile out;
    out.name = file.name;
    out.s2pHeader = file.s2pHeader;
    if (file.s2pData.empty() || file.portCount() < 1) return out;
    // One interpolator for the whole grid: each frequency is found by bisection, so a grid of
    // millions of points costs a few seconds, not the hours of a scan from the first point for each.
    const PointInterpolator data(&file.s2pData);
    out.s2pData.reserve(grid.size());
    for (double f : grid) out.s2pData.push_back(valuesAt(data, f));
    return out;
}

std::vector<double> gridByPoints(double start, double stop, int n) {
    std::vector<double> g;
    if (n < 1) return g;
    g.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) g.push_back(n == 1 ? start : i * (stop - start) / (n - 1) + start);
    return g;
}

std::optional<std::vector<double>> gridByStep(double start, double stop, double step, std::size_t maxPoints) {
    std::vector<double> g;
    if (!(step > 0.0)) return g;
    if ((stop - start) / step > static_cast<double>(maxPoints)) return std::nullopt;
    for (double f = start; f <= stop; f = f + step) {
        g.push_back(f);
        if (g.size() > maxPoints) return std::nullopt;
        // A step too small to move f would loop for ever.
        if (f + step == f) return std::nullopt;
    }
    return g;
}

}  // namespace korvex

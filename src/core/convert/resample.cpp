#include "convert/resample.h"

namespace korvex {

std::optional<TouchstonePoint> _interpolateAt(const RFFile& file, double x) {
    const auto& pts = file.s2pData;
    if (pts.empty() || file.portCount() < 1) return std::nullopt;
    if (x <= pts.front().freq) return TouchstonePoint(x, pts.front().sParams);
    if (x >= pts.back().freq) return TouchstonePoint(x, pts.back().sParams);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[i + 1];
        if (x > b.freq) continue;
        const double df = b.freq - a.freq;
        const double t = df > 0.0 ? (x - a.freq) / df : 0.0;
        SParamList values(a.sParams.size());
        for (std::size_t k = 0; k < a.sParams.size(); ++k) {
            const Complex& va = a.sParams[k];
            // A shorter neighbour is held at the left point's value rather than read past its end.
            const Complex& vb = k < b.sParams.size() ? b.sParams[k] : va;
            values[k] = Complex(va.re + (vb.re - va.re) * t, va.im + (vb.im - va.im) * t);
        }
        return TouchstonePoint(x, std::move(values));
    }
    return TouchstonePoint(x, pts.back().sParams);
}

RFFile _resampleToGrid(const RFFile& file, const std::vector<double>& grid, EndValueFill* filled) {
    if (filled) *filled = endValueFill(file.s2pData, grid);
    RFFile out;
    out.name = file.name;
    out.s2pHeader = file.s2pHeader;
    out.s2pData.reserve(grid.size());
    for (double f : grid)
        if (auto p = _interpolateAt(file, f)) out.s2pData.push_back(std::move(*p));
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

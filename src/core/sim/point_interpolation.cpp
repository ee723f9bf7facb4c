#include "sim/point_interpolation.h"

#include <algorithm>

namespace korvex {

namespace {

TouchstonePoint blend(const TouchstonePoint& lo, const TouchstonePoint& hi, double f) {
    // At a frequency the data hold, their own point stands: a + (b - a)·1 rounds b away, and a small
    // value beside a large one (a transmission of 1e-9 next to 0.5) would be lost or made zero.
    if (f == lo.freq) {
        TouchstonePoint own = lo;
        own.freq = f;
        return own;
    }
    if (f == hi.freq) {
        TouchstonePoint own = hi;
        own.freq = f;
        for (std::size_t k = hi.sParams.size(); k < lo.sParams.size(); ++k)
            own.sParams.push_back(lo.sParams[k]);
        own.sParams.resize(lo.sParams.size());
        return own;
    }
    const double span = hi.freq - lo.freq;
    const double t = span != 0.0 ? (f - lo.freq) / span : 0.0;
    TouchstonePoint out;
    out.freq = f;
    const std::size_t n = lo.sParams.size();
    out.sParams.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Complex a = lo.sParams[k];
        if (k >= hi.sParams.size()) {
            out.sParams[k] = a;
            continue;
        }
        const Complex b = hi.sParams[k];
        out.sParams[k] = Complex(a.re + (b.re - a.re) * t, a.im + (b.im - a.im) * t);
    }
    return out;
}

}  // namespace

PointInterpolator::PointInterpolator(const std::vector<TouchstonePoint>* points) : points_(points) {
    if (!points) return;
    // A frequency that is not a number orders with nothing: such data take the linear scan.
    sorted_ = std::adjacent_find(points->begin(), points->end(),
                                 [](const TouchstonePoint& a, const TouchstonePoint& b) {
                                     return !(a.freq <= b.freq);
                                 }) == points->end();
}

TouchstonePoint PointInterpolator::at(double f) const {
    if (!points_ || points_->empty()) return TouchstonePoint(f, SParamList(4));
    const auto& pts = *points_;
    if (f <= pts.front().freq) return pts.front();
    if (f >= pts.back().freq) return pts.back();
    if (sorted_) {
        // First index whose frequency is at or above f; the interval before it is the first one
        // that encloses f, exactly as the linear scan would find it.
        const auto it = std::lower_bound(pts.begin(), pts.end(), f,
                                         [](const TouchstonePoint& p, double x) { return p.freq < x; });
        const auto j = static_cast<std::size_t>(it - pts.begin());
        if (j > 0 && j < pts.size()) return blend(pts[j - 1], pts[j], f);
    }
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        if (pts[i].freq <= f && f <= pts[i + 1].freq) return blend(pts[i], pts[i + 1], f);
    }
    return pts.back();
}

TouchstonePoint interpolatePoint(const std::vector<TouchstonePoint>& points, double f) {
    return PointInterpolator(&points).at(f);
}

}  // namespace korvex

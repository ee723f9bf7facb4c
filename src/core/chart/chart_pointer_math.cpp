/*
 * Turns pointer gestures on the rectangular and Smith charts into new view ranges, maps between
 * pixels and frequencies or plotted values, and finds the trace or data point nearest to the
 * pointer. The zoom functions change the views passed by reference in place, anchored at the point
 * under the pointer or at the view's centre plus a pan shift. The rectangular ones keep the
 * frequency view inside the data's range through keepInside. The nearest-frequency search halves
 * the point list, so it relies on frequencies that never fall. The hover functions size and place
 * the read-out box.
 */
#include "chart/chart_pointer_math.h"

#include "chart/data_views.h"
#include "chart/marker_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rf/number_text.h"
#include "rf/sparam_names.h"

namespace korvex {

namespace {

// Moves (s, e) inside [lo, hi] keeping its span where it fits.
void keepInside(double& s, double& e, double lo, double hi) {
    // Shifting rather than clipping keeps the span: s = −1, e = 2 in [0, 10] becomes 0..3. A span
    // wider than [lo, hi] ends with e = hi and s below lo, so callers clamp afterwards.
    if (s < lo) {
        e += lo - s;
        s = lo;
    }
    if (e > hi) {
        s -= e - hi;
        e = hi;
    }
}

}  // namespace

void wheelZoomCartesian(ViewRange& freqView, ViewRange& yView, double x, double y, double k, double w,
                        double h, ViewRange dataRange, bool freqLocked, double yWidest) {
    // These are the pointer's fractions across the area, measured from the left and from the top;
    // the value under the pointer stays at that fraction.
    const double px = std::clamp(x / w, 0.0, 1.0);
    const double py = std::clamp(y / h, 0.0, 1.0);
    if (!freqLocked) {
        const double span = freqView.span();
        // a is the frequency under the pointer, and the new span n is placed so that a keeps the
        // fraction px. For example, view 1..3 GHz, px = 0.25 and k = 2 give a = 1.5, n = 1 and a
        // new view of 1.25..2.25.
        const double a = freqView.start + span * px;
        // The same floor as every other way of setting the view; the data's range is at least that
        // wide, as it is held to it too.
        const double least = narrowestViewSpan(a);
        // The upper bound is the data's span, so zooming out stops at the whole data range.
        const double n = std::clamp(span / k, least, std::max(least, dataRange.span()));
        double s = a - px * n;
        double e = a + (1 - px) * n;
        keepInside(s, e, dataRange.start, dataRange.end);
        // When n exceeds the data span, the start can still lie below the data's start after
        // keepInside. These clamps pull it back and keep e at least `least` above s where the
        // data's end allows.
        s = std::clamp(s, dataRange.start, std::max(dataRange.start, dataRange.end));
        e = std::clamp(e, std::min(s + least, dataRange.end), dataRange.end);
        // An empty or reversed result is dropped and the old view kept.
        if (s < e) freqView = {s, e};
    }
    // Zooming out stops at the wider of 500 and `yWidest`, never narrowing a view already wider;
    // zooming in is held only by the view's floor, which the caller applies.
    const double span = yView.span();
    // For k < 1 (zooming out), span / k is capped at the widest of 500, yWidest and the current
    // span. For example, span 600, k = 0.5 and a yWidest below 600 give min(1200, 600) = 600, so
    // the view does not grow.
    const double n = k < 1 ? std::min(span / k, std::max({500.0, yWidest, span})) : span / k;
    // Pixel y grows downward while values grow upward, so the anchor is read from the view's end:
    // py = 0 (the top) anchors at yView.end.
    const double a = yView.end - span * py;
    yView = {a - (1 - py) * n, a + py * n};
}

void wheelZoomSmith(ViewRange& xView, ViewRange& yView, double x, double y, double k, double w, double h) {
    // The two spans are clamped separately, so one can stop at a bound while the other keeps
    // changing.
    const double nx = std::clamp(xView.span() / k, 0.05, 2.5);
    const double ny = std::clamp(yView.span() / k, 0.05, 2.5);
    const double px = std::clamp(x / w, 0.0, 1.0);
    const double py = std::clamp(y / h, 0.0, 1.0);
    // a and b are the real and imaginary parts of Γ under the pointer, and they keep their place
    // on screen. b is read from the top, so the imaginary axis runs upward.
    const double a = xView.start + xView.span() * px;
    const double b = yView.end - yView.span() * py;
    xView = {a - px * nx, a + (1 - px) * nx};
    yView = {b - (1 - py) * ny, b + py * ny};
}

void pinchZoomSmith(ViewRange& xView, ViewRange& yView, const PinchStep& step, double w, double h) {
    const double p = xView.span(), q = yView.span();
    // Only widening is capped here; pinching in has no lower bound on the span.
    const double np = std::min(p / step.r, 2.5);
    const double nq = std::min(q / step.r, 2.5);
    // The centre moves against the focal point, scaled by view units per pixel, so dragging right
    // by w pixels shifts the x centre left by one whole span. The y term is added because screen y
    // runs down while Im Γ runs up.
    const double cx = std::clamp((xView.start + xView.end) / 2 - step.dx * p / w, -1.5, 1.5);
    const double cy = std::clamp((yView.start + yView.end) / 2 + step.dy * q / h, -1.5, 1.5);
    xView = {cx - np / 2, cx + np / 2};
    yView = {cy - nq / 2, cy + nq / 2};
}

void pinchZoomCartesian(ViewRange& freqView, ViewRange& yView, const PinchStep& step, double w, double h,
                        ViewRange dataRange, bool freqLocked) {
    // a and b measure how far each axis's scale is from 1. One axis changes alone only when its
    // change exceeds the other's by more than 0.15. For example, hScale 1.3 and vScale 1.05 change
    // only the frequency view.
    const double a = std::abs(step.hScale - 1), b = std::abs(step.vScale - 1);
    const bool changeX = !(b > a + 0.15);
    const bool changeY = !(a > b + 0.15);
    if (changeX && !freqLocked) {
        const double span = freqView.span();
        const double c = (freqView.start + freqView.end) / 2;
        // The zoom is about the view's centre, with the pan shift added on top.
        const double half = span / step.r / 2;
        const double shift = -step.dx * span / w;
        double s = c - half + shift, e = c + half + shift;
        // A result as wide as the data's range or wider snaps to the whole range. Otherwise it is
        // shifted inside and its start floored at the data's start.
        if (e - s >= dataRange.span()) {
            s = dataRange.start;
            e = dataRange.end;
        } else {
            keepInside(s, e, dataRange.start, dataRange.end);
            s = std::max(s, dataRange.start);
        }
        if (s < e) freqView = {s, e};
    }
    if (changeY) {
        const double span = yView.span();
        const double c = (yView.start + yView.end) / 2;
        const double half = span / step.r / 2;
        // Dragging down (dy > 0) raises the Y view, so the trace follows the finger down.
        const double shift = step.dy * span / h;
        const double s = c - half + shift, e = c + half + shift;
        if (s < e) yView = {s, e};
    }
}

std::optional<std::size_t> nearestValueIndex(const std::vector<double>& values, double x) {
    return nearestIndex(values.size(), [&](std::size_t i) { return std::abs(values[i] - x); });
}

std::optional<std::size_t> nearestTraceIndex(const std::vector<RFFilePtr>& files,
                                             const std::vector<bool>& paramVisible, const PointsOf& pointsOf,
                                             const TracePick& pick, int chipPorts) {
    std::optional<std::size_t> found;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& set : files) {
        // The value count is read from a set's first point.
        if (!set || !set->isVisible || set->s2pData.empty()) continue;
        const auto& points = pointsOf(*set);
        const std::size_t n = set->s2pData.front().sParams.size();
        // Without chip ports, the visibility list is read position by position and cut to the
        // set's value count. With them, visibleValuesOf maps each position of this set into the
        // chip's layout.
        const std::vector<bool> shown =
            chipPorts > 0 ? visibleValuesOf(n, paramVisible, chipPorts)
                          : std::vector<bool>(paramVisible.begin(),
                                              paramVisible.begin() + std::min(n, paramVisible.size()));
        for (std::size_t j = 0; j < n && j < shown.size(); ++j) {
            if (!shown[j]) continue;
            double d = std::numeric_limits<double>::infinity();
            // On the Smith chart the distance is the squared distance to the trace's closest
            // point. Points with no value j are passed over.
            if (pick.smith) {
                for (const auto& pt : points) {
                    if (pt.sParams.size() <= j) continue;
                    const double dx = pt.sParams[j].re - pick.x, dy = pt.sParams[j].im - pick.y;
                    d = std::min(d, dx * dx + dy * dy);
                }
            } else if (const auto y = seriesYAtFreq(points, j, pick.x, pick.type)) {
                d = std::abs(*y - pick.y);
            }
            // Strict < keeps the first of equal distances across sets and values.
            if (d < best) {
                best = d;
                // A position with no chip index falls back to j itself.
                found = chipPorts > 0 ? chipIndexOf(n, j, chipPorts).value_or(j) : j;
            }
        }
    }
    return found;
}

double frequencyAtPixel(double x, double w, double left, ViewRange freqView) {
    const double plot = w - left;
    // Written as !(plot > 0) so that a NaN width also returns the view's start.
    if (!(plot > 0)) return freqView.start;
    // For example, w = 500, left = 100, x = 300 and a view of 1..5 GHz give t = 200 of 400, which
    // is 3 GHz.
    const double t = std::clamp(x - left, 0.0, plot);
    return freqView.start + t / plot * freqView.span();
}

double frequencyAtPixelUnclamped(double x, double w, double left, ViewRange freqView) {
    return freqView.start + (x - left) / (w - left) * freqView.span();
}

double yValueAtPixel(double y, double h, ViewRange yView) {
    if (!(h > 0)) return yView.start;
    const double u = std::clamp(y / h, 0.0, 1.0);
    // Pixel 0 is the top, so u = 0 gives the view's end.
    return yView.end - u * yView.span();
}

double pixelAtFrequency(double ghz, double w, double left, ViewRange freqView) {
    // A plot or view with no width would divide by zero, so the plot's left edge is returned
    // instead.
    if (!(w - left > 0) || freqView.span() == 0) return left;
    return left + (ghz - freqView.start) / freqView.span() * (w - left);
}

double pixelAtYValue(double y, double h, ViewRange yView) {
    // The view's start maps to h (the bottom) and its end to 0 (the top).
    return yView.span() == 0 ? 0.0 : h * (1 - (y - yView.start) / yView.span());
}

std::optional<double> seriesYAtFreq(const std::vector<TouchstonePoint>& points, std::size_t j, double f,
                                    ChartType type) {
    if (points.empty() || f < points.front().freq || f > points.back().freq) return std::nullopt;
    // The last point at or below f, then the one after it.
    auto above = std::upper_bound(points.begin(), points.end(), f,
                                  [](double v, const TouchstonePoint& p) { return v < p.freq; });
    // When f equals the last frequency, upper_bound returns end and the result is none.
    if (above == points.end() || above == points.begin()) return std::nullopt;
    if (type != ChartType::magnitudeDB && type != ChartType::phase && type != ChartType::vswr)
        return std::nullopt;
    // The trace as drawn, which the marker read-outs also read.
    return traceValueAt(points, j, f, type);
}

std::string soloParamName(std::size_t i, std::optional<std::size_t> valueCount) {
    // Without a value count the name is S followed by i + 1.
    if (!valueCount) return "S" + std::to_string(i + 1);
    const int c =
        *valueCount <= 1 ? 1 : static_cast<int>(std::llround(std::sqrt(static_cast<double>(*valueCount))));
    return sParamName(c, c <= 1 ? 0 : i);
}

std::string hoverUnit(ChartType type) {
    if (type == ChartType::vswr) return "";
    if (type == ChartType::phase) return "\u00B0";
    return "dB";
}

std::optional<std::size_t> nearestFrequencyIndex(std::span<const TouchstonePoint> points, double f) {
    if (points.empty()) return std::nullopt;
    const auto below = [](const TouchstonePoint& p, double v) { return p.freq < v; };
    const auto above = std::lower_bound(points.begin(), points.end(), f, below);
    // An f at or below the first frequency gives the first point.
    if (above == points.begin()) return 0;
    auto best = std::prev(above);
    // The upper point wins only when strictly nearer, so ties go to the lower one. For example,
    // frequencies 1, 2, 3 and f = 2.5 give index 1.
    if (above != points.end() && above->freq - f < f - best->freq)
        return static_cast<std::size_t>(above - points.begin());
    // Equal frequencies before the one below f are as near: the first of them counts.
    best = std::lower_bound(points.begin(), best, best->freq, below);
    return static_cast<std::size_t>(best - points.begin());
}

std::optional<double> hoverValueAt(const std::vector<TouchstonePoint>& points, std::size_t k, double f,
                                   ChartType type) {
    if (points.empty()) return std::nullopt;
    // The index is present because the list is not empty.
    const TouchstonePoint* best = &points[*nearestFrequencyIndex(points, f)];
    if (k >= best->sParams.size()) return std::nullopt;
    const Complex s = best->sParams[k];
    // Any chart type other than VSWR or phase is read as magnitude in dB.
    return plottedValue(type == ChartType::vswr || type == ChartType::phase ? type : ChartType::magnitudeDB,
                        s);
}

double hoverBoxMaxWidth(std::size_t rowCount) {
    return rowCount < 5 ? 185.0 : 210.0;
}

ChartPoint hoverBoxTopLeft(double x, double y, std::size_t rowCount, double chartWidth) {
    const double maxW = hoverBoxMaxWidth(rowCount);
    double left = x + 14;
    // The box flips to the left of the pointer when it would pass the chart's right edge.
    if (left + maxW > chartWidth) left = x - maxW - 10;
    // The box's height is taken as 17 px per row plus 30, with a 6 px gap. For example, 3 rows at
    // y = 100 put the top at 100 − 81 − 6 = 13, while at y = 50 the box goes below the pointer, at
    // 60.
    double top = y - (static_cast<double>(rowCount) * 17 + 22 + 8) - 6;
    if (top < 0) top = y + 10;
    return {left, top};
}

}  // namespace korvex

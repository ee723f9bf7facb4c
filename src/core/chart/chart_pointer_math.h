#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/trace_math.h"
#include "rf/rf_file.h"

namespace korvex {

// ---- zoom and pan of the chart views

// Wheel zoom of the rectangular chart by `k` (> 1 zooms in) about the pointer at (x, y) of a
// w by h area. The frequency view stays inside the data's range (unless `freqLocked`) and no
// narrower than narrowestViewSpan; zooming out widens the Y span up to 500 or `yWidest` (the
// automatic scale's span), whichever is wider.
void wheelZoomCartesian(ViewRange& freqView, ViewRange& yView, double x, double y, double k, double w,
                        double h, ViewRange dataRange, bool freqLocked, double yWidest = 0.0);

// Wheel zoom of the Smith chart: both spans within [0.05, 2.5], the pointed Γ stays put.
void wheelZoomSmith(ViewRange& xView, ViewRange& yView, double x, double y, double k, double w, double h);

// One update of a drag or pinch: `r` is the scale relative to the previous update, (dx, dy) the
// focal point's movement in pixels, `hScale` and `vScale` the scales along each axis.
struct PinchStep {
    double r = 1.0;
    double dx = 0.0, dy = 0.0;
    double hScale = 1.0, vScale = 1.0;
};

// Pinch and pan of the Smith chart: the spans never widen past 2.5 and the centres stay in [-1.5, 1.5].
void pinchZoomSmith(ViewRange& xView, ViewRange& yView, const PinchStep& step, double w, double h);

// Pinch and pan of the rectangular chart. A mostly horizontal pinch changes only the frequency
// view, a mostly vertical one only the Y view, anything else (a drag) both. The frequency view
// keeps inside the data's range.
void pinchZoomCartesian(ViewRange& freqView, ViewRange& yView, const PinchStep& step, double w, double h,
                        ViewRange dataRange, bool freqLocked);

// ---- nearest-point search

// The index of the element with the smallest distance, the first of equal ones; none when there
// are no elements or no distance is below infinity.
template <class Distance>
std::optional<std::size_t> nearestIndex(std::size_t count, Distance&& distance) {
    std::optional<std::size_t> best;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = distance(i);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// The index of the value nearest to x.
std::optional<std::size_t> nearestValueIndex(const std::vector<double>& values, double x);

// The index of the point whose frequency is nearest to f, the first of equal ones, found by
// halving: the frequencies of a data set never fall (the readers refuse falling ones, the CSV
// import sorts them). None without points.
std::optional<std::size_t> nearestFrequencyIndex(std::span<const TouchstonePoint> points, double f);

// Where a long press points into a chart: a reflection coefficient (x + jy) on the Smith chart,
// otherwise a frequency x in GHz and a plotted value y of the chart type.
struct TracePick {
    bool smith = false;
    double x = 0.0, y = 0.0;
    ChartType type = ChartType::magnitudeDB;
};

// The value index of the visible trace nearest to the pick, over the visible sets with points and
// the visible values: on the Smith chart the trace with a point nearest to the pointed reflection
// coefficient, otherwise the trace whose interpolated value at the frequency is nearest. `pointsOf`
// gives the points a set is drawn from. With `chipPorts` > 0 the visibility list is laid out for that
// port count: a set of another port count shows the values whose names are on, and the index
// returned is the chip's, so that a solo keeps the picked S-parameter whatever set it came from.
using PointsOf = std::function<const std::vector<TouchstonePoint>&(const RFFile&)>;
std::optional<std::size_t> nearestTraceIndex(const std::vector<RFFilePtr>& files,
                                             const std::vector<bool>& paramVisible, const PointsOf& pointsOf,
                                             const TracePick& pick, int chipPorts = 0);

// ---- values under the pointer

// The frequency under pixel x of a chart of width w whose plot starts at `left`, clamped to the
// plot (the view's start when the plot has no width).
double frequencyAtPixel(double x, double w, double left, ViewRange freqView);
// The same map without the clamp, for a marker dragged past the plot's edge; w must exceed left.
double frequencyAtPixelUnclamped(double x, double w, double left, ViewRange freqView);
// The Y value under pixel y of an area of height h, clamped to the area.
double yValueAtPixel(double y, double h, ViewRange yView);
// The other way: the pixel of a frequency (the plot's left edge when the plot or the view has no
// width) and the pixel of a Y value (the top when the view has no height); neither is clamped.
double pixelAtFrequency(double ghz, double w, double left, ViewRange freqView);
double pixelAtYValue(double y, double h, ViewRange yView);

// The plotted value of value j at f on the trace as drawn (traceValueAt), for the magnitude, phase
// and VSWR charts; none outside the data, at the last point, or for any other chart type.
std::optional<double> seriesYAtFreq(const std::vector<TouchstonePoint>& points, std::size_t j, double f,
                                    ChartType type);

// The name a trace is announced by after a long press: S11 for a one-port, the stored two-port
// order S11, S21, S12, S22, row-major for more ports, as sParamName names them. `valueCount` is the number of
// values of the first visible set's first point, none without such a set.
std::string soloParamName(std::size_t i, std::optional<std::size_t> valueCount);

// ---- hover read-out of the rectangular chart

// The unit of the read-out's values: "" for VSWR, "°" for phase, "dB" otherwise.
std::string hoverUnit(ChartType type);
// The value of value k at the point nearest to f (no interpolation): VSWR as vswrOf caps it, phase
// in degrees, otherwise the magnitude in dB.
std::optional<double> hoverValueAt(const std::vector<TouchstonePoint>& points, std::size_t k, double f,
                                   ChartType type);

struct HoverRow {
    std::string label;
    std::uint32_t color = 0;
    std::string value;
};

// Top-left corner of the read-out box for a pointer at (x, y): right of and above it unless that
// leaves the chart of width `chartWidth` or goes above the top.
ChartPoint hoverBoxTopLeft(double x, double y, std::size_t rowCount, double chartWidth);
// The read-out box's maximum width for a number of rows.
double hoverBoxMaxWidth(std::size_t rowCount);

}  // namespace korvex

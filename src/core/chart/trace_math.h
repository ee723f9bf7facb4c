#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// A point of a chart: x is the frequency in GHz (or re on the Smith chart), y the plotted value.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ChartPoint&) const = default;
};

// A pair (start, end) of doubles: a frequency view in GHz or a Y view.
struct ViewRange {
    double start = 0.0;
    double end = 1.0;
    bool operator==(const ViewRange&) const = default;
    double span() const { return end - start; }
};

// The narrowest span a view about `middle` may have: a few dozen rounding steps of its magnitude
// (kViewRoundingSteps), a magnitude below 1e-12 counting as 1e-12. A tenth of it still moves a tick
// by several representable doubles, while data sampled over a few hertz of a low frequency (a
// crystal measured over 10 Hz at 32.768 kHz) fill the view rather than a sliver of a wider floor.
// Values that differ by less than this are one value that rounding split (autoYRange).
inline constexpr double kViewRoundingSteps = 64;
double narrowestViewSpan(double middle);

// The one rule every view of a chart is set through: `v` widened about its middle to the narrowest
// span where it is narrower. None for a view whose ends or span are not finite or whose end lies
// below its start; the caller then keeps the view it has.
std::optional<ViewRange> boundedView(ViewRange v);

double magnitudeDb(const Complex& s);
double phaseDeg(const Complex& s);

// The step in degrees from phase `from` to phase `to` the short way round, in -180..180: 170° to
// -170° is +20°. A half turn goes up.
double shortPhaseStep(double from, double to);

// A phase trace as the phase chart draws it: where two neighbouring points lie more than half a
// turn apart, the line leaves by one edge of -180..180 and comes back by the other (a NaN point
// breaks it between), so that it turns the short way round as the marker read-outs do, never
// sweeping across the chart through 0.
std::vector<ChartPoint> breakPhaseWraps(std::vector<ChartPoint> points);

// The largest |S| a VSWR is worked out for, and so the largest VSWR anything shows (19999): the
// chart, its axis, the marker read-outs and the hover all read VSWR through vswrOf. An open or an
// active port (|S| >= 1) has no finite VSWR; without a cap its trace ran to 1e12 and took the axis,
// its tick labels and every read-out with it.
constexpr double kVswrMaxReflection = 0.9999;
double vswrOf(const Complex& s);
// The |S| whose VSWR is v (v >= 1), the inverse of vswrOf below the cap.
double reflectionOfVswr(double v);

// The plotted value of one S-parameter for a chart type with a value of its own (dB, phase, VSWR);
// 0 for the others. Group delay needs neighbouring points: see groupDelaysNs.
double plottedValue(ChartType type, const Complex& s);

// The points with start <= freq <= end, in order. A sorted sweep (the usual case) is cut without a
// copy; an unsorted one is filtered into `storage`.
std::span<const TouchstonePoint> pointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                              std::vector<TouchstonePoint>& storage);
// The same for a list whose order is already known (`sorted` as std::is_sorted by frequency says).
std::span<const TouchstonePoint> pointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                              std::vector<TouchstonePoint>& storage, bool sorted);

// The points a trace is drawn from for `view`, `sorted` as for pointsInView: those in view and, of a
// sorted list, one beyond the end and two before the start (the second gives the first its group
// delay), so that the segments crossing the view's ends are drawn, also where the view lies between
// two points. Of an unsorted list, every end of a segment that crosses the view, in `storage`.
// Nothing where no segment reaches into the view.
std::span<const TouchstonePoint> pointsDrawnInView(std::span<const TouchstonePoint> points, ViewRange view,
                                                   std::vector<TouchstonePoint>& storage, bool sorted);

// A drawn trace (x rising) cut where its first and last segments cross the view's ends, in the
// plotted values, so that it reaches the plot's edges with the values the markers read there; the
// points beyond the ends go.
std::vector<ChartPoint> cutAtViewEnds(std::vector<ChartPoint> trace, ViewRange view);

// Group delay in ns of parameter `param` at every point, from the phase step to the previous point
// (wrapped into -pi..pi). The first entry repeats the second.
std::vector<double> groupDelaysNs(std::span<const TouchstonePoint> points, std::size_t param);

// The plotted values of parameter `param` over `points` for a rectangular chart type; group delay
// is computed from these same points. Spreadsheet sets plot the real part.
std::vector<double> traceValues(std::span<const TouchstonePoint> points, std::size_t param, ChartType type,
                                bool spreadsheet);

// Running minimum and maximum of plotted values; NaN changes neither.
struct ValueExtent {
    double min = 0.0;
    double max = 0.0;
    bool found = false;
    void add(double v);
};

// Group delays beyond these magnitudes (ns) are left out of the automatic Y scale and of the peak
// search where groupDelayReach says so: the spikes of phase wraps would take the axis.
inline constexpr double kDelayScaleCutNs = 5000.0;
inline constexpr double kDelayPeakCutNs = 10000.0;
// The largest delay magnitude of one trace that counts: `cut` while at most half of its finite
// delays lie beyond it (spikes), else infinity, so that a trace whose delays lie beyond the cut
// throughout is scaled to and searched as a whole.
double groupDelayReach(std::span<const double> delays, double cut);

// Adds the visible parameters of one set's points in view to `extent`, as the automatic Y scale
// takes them: group delays beyond the reach of kDelayScaleCutNs are left out, a table chart counts 0.
// A list and the view that cuts it: the line's values at the view's ends, as drawn and as the
// markers read them, count towards the Y scale.
struct ViewCut {
    std::span<const TouchstonePoint> points;
    ViewRange view;
};
// The values of parameter `param`'s line at the view's ends, where the list reaches them.
std::vector<double> viewEndValues(ChartType type, const ViewCut& cut, std::size_t param);

void accumulateYExtent(ValueExtent& extent, ChartType type, std::span<const TouchstonePoint> inView,
                       const std::vector<bool>& paramVisible, const ViewCut* cut = nullptr);

// The Y view that the automatic scaling derives from an extent: -1..1 when nothing was found, a
// constant widened by 1 each way, VSWR starting at 0.95 at most, then 10 % of margin each way.
// Values that differ by a few dozen rounding steps at most are a constant that rounding split; the
// view is held to the narrowest span boundedView allows.
ViewRange autoYRange(const ValueExtent& extent, ChartType type);

struct PeakResult {
    double freq = 0.0;
    double value = 0.0;
};

// Scans one set for the strict maximum (or minimum) of its visible parameters, continuing from
// `best`; the first point reached with the extreme value wins ties. Group delays beyond the reach
// of kDelayPeakCutNs are left out.
void scanPeak(std::optional<PeakResult>& best, bool findMax, ChartType type,
              std::span<const TouchstonePoint> inView, const std::vector<bool>& paramVisible);

// Value k of a point list at f GHz, linear in the real and imaginary parts, held at the ends.
Complex interpolatedSParam(std::span<const TouchstonePoint> points, std::size_t k, double f);
double interpolatedGroupDelay(std::span<const TouchstonePoint> points, std::span<const double> delays,
                              double f);

// The text of a reflection coefficient in one of the Smith read-out formats; the resistance and
// reactance are those of z0 (1 + Γ)/(1 − Γ), z0 being the reference of the port Γ was measured at.
std::string formatSmithValue(const Complex& gamma, SmithDataFormat format, double z0);

// The frequency span of the loaded sets and the largest value count of a first point.
struct DataExtent {
    bool anyPoints = false;
    double lo = 0.0;
    double hi = 1.0;
    std::size_t maxValues = 0;
};
DataExtent dataExtentOf(const std::vector<RFFilePtr>& files);

// Whether the frequency view follows the data range (lo..hi) after the data changed.
bool viewFollowsData(ViewRange view, double lo, double hi, bool locked, bool forceFullRange);

}  // namespace korvex

/*
 * Builds what the Smith chart draws besides the data traces: the grid, the constant-Q circles, the
 * value text of a marker label and the marker dots. Marker dots take two steps:
 * gatherSmithMarkerDots reads each visible set's shown points and value visibility once, then
 * buildSmithMarkerDots interpolates every value that is on at every marker. SmithMarkerDotCache
 * skips both steps while smithMarkerDotsKey gives back the key it holds. The grid is built on the
 * first call and then shared by reference.
 */
#include "chart/smith_math.h"

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/shown_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "rf/number_text.h"
#include "rf/renormalize.h"
#include "rf/rf_conversions.h"

namespace korvex {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

constexpr std::uint32_t kGridStrong = 0x73000000;      // black at 45 %
constexpr std::uint32_t kGridWeak = 0x1F000000;        // black at 12 %
constexpr std::uint32_t kAdmittanceGrid = 0x4DFF9800;  // orange at 30 %
constexpr std::uint32_t kQCircleColor = 0xE6FFA000;    // amber at 90 %

// Arcs of circles that reach outside the unit circle keep only their inside part (with a little
// slack so that the end on the rim stays).
bool insideChart(double x, double y) {
    // The squared radius is compared with 1.001, so a point may lie about 0.0005 outside the rim
    // and still be kept.
    return x * x + y * y <= 1.001;
}

SmithSeries circle(double cx, double cy, double radius, int stepDeg, std::uint32_t color, double width,
                   std::vector<double> dash) {
    SmithSeries s{{}, color, width, std::move(dash)};
    // With stepDeg 2 this gives 181 points. The callers pass 2 or 4, both of which divide 360, so
    // the last point lands on the first and the circle closes.
    s.points.reserve(360 / stepDeg + 1);
    for (int deg = 0; deg <= 360; deg += stepDeg) {
        const double t = deg * kDegToRad;
        s.points.push_back({cx + std::cos(t) * radius, cy + std::sin(t) * radius});
    }
    return s;
}

// The inside part of a reactance (mirror = false) or susceptance (mirror = true) circle.
SmithSeries arc(double value, int sign, bool mirror, std::uint32_t color, std::vector<double> dash) {
    SmithSeries s{{}, color, 0.5, std::move(dash)};
    for (int deg = 0; deg <= 360; ++deg) {
        const double t = deg * kDegToRad;
        // A reactance circle for x has its centre at (1, sign/x) and radius 1/x. The mirrored one
        // is centred at (−1, −sign/value). For value 1 and sign +1, t = 180° gives (0, 1), which
        // is on the rim.
        const double x = mirror ? -1.0 - std::cos(t) / value : 1.0 + std::cos(t) / value;
        const double y = mirror ? -sign / value + std::sin(t) / value : sign / value + std::sin(t) / value;
        // Only whole-degree steps inside the chart are kept, so an arc can end up with no points;
        // the callers drop empty arcs.
        if (insideChart(x, y)) s.points.push_back({x, y});
    }
    return s;
}

std::vector<SmithSeries> makeBackground() {
    std::vector<SmithSeries> out;
    const std::vector<double> admittanceDash{2, 2};
    // Resistance r gives centre r/(r+1) and radius 1/(r+1). For r = 1 that is centre 0.5 and
    // radius 0.5, running through Γ = 0 and Γ = 1, drawn in the strong colour.
    for (double r : kSmithGridValues) {
        out.push_back(
            circle(r / (r + 1), 0.0, 1.0 / (r + 1), 2, r == 1.0 ? kGridStrong : kGridWeak, 0.5, {}));
    }
    for (double x : kSmithGridValues) {
        for (int sign : {1, -1}) {
            auto s = arc(x, sign, false, x == 1.0 ? kGridStrong : kGridWeak, {});
            if (!s.points.empty()) out.push_back(std::move(s));
        }
    }
    for (double g : kSmithGridValues) {
        // Conductance circles mirror the resistance circles through the origin, with centre
        // −g/(g+1) and the same radius.
        out.push_back(circle(-g / (g + 1), 0.0, 1.0 / (g + 1), 4, kAdmittanceGrid, 0.5, admittanceDash));
    }
    for (double b : kSmithGridValues) {
        for (int sign : {1, -1}) {
            auto s = arc(b, sign, true, kAdmittanceGrid, admittanceDash);
            if (!s.points.empty()) out.push_back(std::move(s));
        }
    }
    // The unit circle and the dashed real axis are pushed last, so they are drawn over the rest of
    // the grid.
    out.push_back(circle(0.0, 0.0, 1.0, 2, kGridStrong, 1.0, {}));
    out.push_back(SmithSeries{{{-1.0, 0.0}, {1.0, 0.0}}, kGridStrong, 0.5, {4, 4}});
    return out;
}

double degreesOf(const Complex& g) {
    // atan2 gives the angle from −180° to 180°, with the real axis at 0°.
    return std::atan2(g.im, g.re) / kDegToRad;
}

}  // namespace

const std::vector<SmithSeries>& buildSmithBackground() {
    // The static is built on the first call only; C++ makes that initialisation run once, even
    // with concurrent callers.
    static const std::vector<SmithSeries> background = makeBackground();
    return background;
}

std::vector<ChartPoint> buildSmithQCircleSpots(int sign, double q) {
    constexpr int kSteps = 600;
    std::vector<ChartPoint> out;
    out.reserve(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        // The exponent runs from −4 at i = 0 to +4 at i = 599, so r steps logarithmically from
        // 1e-4 to 1e4.
        const double r = std::pow(10.0, 8.0 * i / (kSteps - 1) - 4.0);
        // Taking x = ±q·r keeps |x|/r equal to q. Γ = (z − 1)/(z + 1) is then expanded for z = r +
        // jx. For q = 1 and r = 1: den = 5, re = 0.2, im = 0.4.
        const double x = sign * q * r;
        const double den = (r + 1) * (r + 1) + x * x;
        const double re = (r * r - 1 + x * x) / den;
        const double im = 2 * x / den;
        // 1.1025 is 1.05 squared. Non-finite points, which arise at extreme r, are dropped.
        if (std::isfinite(re) && std::isfinite(im) && re * re + im * im <= 1.1025) out.push_back({re, im});
    }
    return out;
}

std::vector<SmithSeries> buildSmithQCircleBars(double q) {
    std::vector<SmithSeries> out;
    // Written as a negated comparison so that a NaN q draws nothing as well.
    if (!(q >= kSmithMinQ)) return out;
    for (int sign : {1, -1}) {
        auto points = buildSmithQCircleSpots(sign, q);
        // A half with fewer than two points cannot form a line, so it is left out.
        if (points.size() >= 2) out.push_back(SmithSeries{std::move(points), kQCircleColor, 1.2, {6, 4}});
    }
    return out;
}

std::string getFormattedSmithValue(const Complex& g, SmithDataFormat format, double z0) {
    switch (format) {
        case SmithDataFormat::resistReact50: {
            // When Γ is within 1e-9 of 1, the impedance divides by almost zero, so the text "Open"
            // takes its place.
            if ((Complex{1.0, 0.0} - g).abs() < 1e-9) return "Open";
            const Complex z = zFromGamma(g, z0, {});
            // toFixed already writes the minus sign of a negative part, so only "+" is added.
            return toFixed(z.re, 2) + (z.im >= 0.0 ? "+" : "") + toFixed(z.im, 2) + "j";
        }
        case SmithDataFormat::realImage:
            return toFixed(g.re, 2) + (g.im >= 0.0 ? "+" : "") + toFixed(g.im, 2) + "j";
        case SmithDataFormat::magPhase:
            return toFixed(g.abs(), 3) + "\u2220" + toFixed(degreesOf(g), 1) + "\u00B0";
        case SmithDataFormat::logPhase: {
            const double mag = g.abs();
            // A zero magnitude would give −∞ dB; −100 dB is shown instead.
            const double db = mag == 0.0 ? -100.0 : 20.0 * std::log10(mag);
            return toFixed(db, 1) + "dB\u2220" + toFixed(degreesOf(g), 1) + "\u00B0";
        }
    }
    return {};
}

std::uint32_t smithMarkerTextColor(std::size_t setIndex) {
    static constexpr std::uint32_t kColors[] = {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800};
    // Position 4 and every later one fall back to black.
    return setIndex < std::size(kColors) ? kColors[setIndex] : 0xFF000000;
}

SmithMarkerDotSets gatherSmithMarkerDots(const SmithMarkerDotInput& in) {
    SmithMarkerDotSets out;
    // Without markers or sets nothing is gathered, so `sets` stays empty and buildSmithMarkerDots
    // returns no dots.
    if (in.markers.empty() || in.files.empty()) return out;
    out.markers.assign(in.markers.begin(), in.markers.end());
    out.markerLabels.assign(in.markerLabels.begin(), in.markerLabels.end());
    out.start = in.start;
    out.showValues = in.showValues;
    out.format = in.format;
    // What each shown set draws and which of its values are on, read once for all the markers:
    // thousands of sets under a few markers read them once per marker otherwise.
    for (std::size_t j = in.files.size(); j-- > 0;) {
        const RFFile* set = in.files[j].get();
        if (!set || !set->isVisible) continue;
        ShownData shown = shownDataOf(in.shownOf, *set);
        if (shown.points.empty()) continue;
        const std::size_t n = shown.points.front().sParams.size();
        // Without a visibility list, `values` is empty and no value of the set counts as on. With
        // chipPorts > 0 the values are matched by name through visibleValuesOf. Otherwise they are
        // matched by position, cut to the set's n values.
        std::vector<bool> values =
            !in.paramVisible ? std::vector<bool>{}
            : in.chipPorts > 0
                ? visibleValuesOf(n, *in.paramVisible, in.chipPorts)
                : std::vector<bool>(in.paramVisible->begin(),
                                    in.paramVisible->begin() + std::min(n, in.paramVisible->size()));
        // This count of values that are on, times the markers, sizes the reserve in
        // buildSmithMarkerDots.
        out.dots +=
            static_cast<std::size_t>(std::count(values.begin(), values.end(), true)) * out.markers.size();
        out.sets.push_back({j, shown, std::move(values)});
    }
    return out;
}

std::vector<SmithMarkerDot> buildSmithMarkerDots(const SmithMarkerDotSets& in) {
    std::vector<SmithMarkerDot> out;
    if (in.sets.empty()) return out;
    const auto labelOf = [&](const std::string& label, const Complex& g, double z0) {
        return in.showValues ? label + " (" + getFormattedSmithValue(g, in.format, z0) + ")" : label;
    };
    // Thousands of sets give hundreds of thousands of dots: grown a push at a time, they were
    // copied again at every doubling.
    out.reserve(in.dots + 2);
    for (std::size_t i = 0; i < in.markers.size(); ++i) {
        const double f = in.markers[i];
        const std::string label = i < in.markerLabels.size() ? in.markerLabels[i] : std::string();
        for (const SmithMarkerDotSets::Shown& set : in.sets) {
            const auto& points = set.data.points;
            // A marker outside the set's frequency range gives that set no dots; the negated test
            // also skips a NaN marker. gatherSmithMarkerDots keeps only sets with points, so
            // front() and back() exist.
            if (!(f >= points.front().freq && f <= points.back().freq)) continue;
            const std::uint32_t textColor = smithMarkerTextColor(set.index);
            const std::size_t n = points.front().sParams.size();
            for (std::size_t k = 0; k < n; ++k) {
                if (k >= set.values.size() || !set.values[k]) continue;
                const Complex g = interpolatedSParam(points, k, f);
                // Start dots are added only at the first marker, and only when an input start is
                // present, even for the output dot. Index 0 takes the input. Index 3, or index 4
                // when the set has at least 9 values, takes the output. Each start dot goes into
                // the list just before that value's own dot.
                if (i == 0 && in.start.input) {
                    std::optional<Complex> start;
                    if (k == 0) start = in.start.input;
                    if (k == 3 || (k == 4 && n >= 9)) start = in.start.output;
                    // The matching trace starts from the simulator's device, which is at 50 ohms.
                    if (start)
                        out.push_back({*start, labelOf(label, *start, kSystemReference), kSmithStartDotColor,
                                       textColor});
                }
                // The impedance in the label uses the reference of the port this value was
                // measured at.
                out.push_back({g, labelOf(label, g, valueReference(set.data.references, n, k)),
                               kSmithMarkerDotColor, textColor});
            }
        }
    }
    return out;
}

std::vector<SmithMarkerDot> buildSmithMarkerDots(const SmithMarkerDotInput& in) {
    return buildSmithMarkerDots(gatherSmithMarkerDots(in));
}

KeyDigest smithMarkerDotsKey(const SmithMarkerDotInput& in) {
    KeyDigest k;
    // The count is added before the values, so different splits of the key's fields cannot give
    // the same sequence.
    k.add(in.markers.size());
    for (double f : in.markers) k.add(f);
    for (const std::string& label : in.markerLabels) k.add(std::hash<std::string>{}(label));
    for (const auto& g : {in.start.input, in.start.output}) {
        k.add(g.has_value());
        if (g) k.add(g->re), k.add(g->im);
    }
    k.add(in.showValues);
    k.add(static_cast<double>(in.format));
    k.add(in.chipPorts);
    k.add(in.paramVisible != nullptr);
    if (in.paramVisible)
        for (bool v : *in.paramVisible) k.add(v);
    // A separator between the visibility flags and the file part of the key.
    k.add(-1);
    for (const RFFilePtr& f : in.files) {
        // The address is added even for a null or hidden set, so removing or reordering sets
        // changes the key.
        k.add(static_cast<const void*>(f.get()));
        if (!f || !f->isVisible) {
            k.add(0);
            continue;
        }
        const ShownData shown = shownDataOf(in.shownOf, *f);
        k.add(static_cast<const void*>(shown.points.data()));
        k.add(shown.points.size());
        k.add(static_cast<const void*>(shown.references.data()));
        k.add(shown.references.size());
        for (double z : shown.references) k.add(z);
        // Memory a freed list leaves may hold a new list of the same length: a few of its values
        // go into the key with its address.
        if (shown.points.empty()) continue;
        // For a single point, all three indices are 0. The empty case is skipped above, so size()
        // − 1 cannot wrap.
        for (std::size_t i : {std::size_t{0}, shown.points.size() / 2, shown.points.size() - 1}) {
            k.add(shown.points[i].freq);
            for (const Complex& v : shown.points[i].sParams) k.add(v.re), k.add(v.im);
        }
    }
    return k;
}

std::shared_ptr<const std::vector<SmithMarkerDot>> SmithMarkerDotCache::dots(const SmithMarkerDotInput& in) {
    // The key reads every visible set's shown data on each call; only the interpolation of the
    // dots is saved.
    const KeyDigest key = smithMarkerDotsKey(in);
    if (auto dots = held(key)) return dots;
    hold(key, std::make_shared<const std::vector<SmithMarkerDot>>(buildSmithMarkerDots(in)));
    // dots_ is the vector just held.
    return dots_;
}

std::shared_ptr<const std::vector<SmithMarkerDot>> SmithMarkerDotCache::held(const KeyDigest& key) const {
    // Nothing is returned while no dots are held, even when the key matches.
    return dots_ && key == key_ ? dots_ : nullptr;
}

void SmithMarkerDotCache::hold(const KeyDigest& key,
                               std::shared_ptr<const std::vector<SmithMarkerDot>> dots) {
    // Replacing dots_ does not free a vector a caller still shares; it lives on through that
    // caller's shared_ptr.
    key_ = key;
    dots_ = std::move(dots);
}

std::string smithFreqRangeText(ViewRange v, double stepGhz) {
    // The two texts come back as start and end and are joined with a tilde between double spaces.
    const auto ends = frequencyRangeTexts(v.start, v.end, kViewFrequency, stepGhz);
    return ends[0] + "  ~  " + ends[1];
}

}  // namespace korvex

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/key_digest.h"
#include "chart/shown_data.h"
#include "chart/trace_math.h"
#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// One line of the Smith chart in reflection-coefficient coordinates (x = Re Γ, y = Im Γ).
struct SmithSeries {
    std::vector<ChartPoint> points;
    std::uint32_t color = 0xFF000000;  // 0xAARRGGBB
    double width = 0.5;
    std::vector<double> dash;  // drawn and skipped lengths in logical pixels; empty is solid
};

// Both axes of a fresh Smith chart show Γ from -1.03 to 1.03.
inline constexpr ViewRange kSmithDefaultView{-1.03, 1.03};

// The normalised resistances, reactances, conductances and susceptances of the grid.
inline constexpr double kSmithGridValues[] = {0.2, 0.5, 1.0, 2.0, 5.0};

// Q circles are drawn from this Q upwards.
inline constexpr double kSmithMinQ = 0.1;

// The grid, in drawing order: resistance circles, reactance arcs, conductance circles, susceptance
// arcs, the unit circle and the real axis (32 series). It depends on nothing, so it is built once.
const std::vector<SmithSeries>& buildSmithBackground();

// One half of the constant-Q circle for Q = q: sign +1 runs through positive reactance, -1 through
// negative, from r = 1e-4 to 1e4 (600 log-spaced steps), keeping points with |Γ| <= 1.05.
std::vector<ChartPoint> buildSmithQCircleSpots(int sign, double q);

// The dashed amber series of both halves (positive first); nothing for q below kSmithMinQ.
std::vector<SmithSeries> buildSmithQCircleBars(double q);

// The mapping between Γ and the pixels of a plot of width by height showing xView by yView.
struct SmithViewport {
    ViewRange xView = kSmithDefaultView;
    ViewRange yView = kSmithDefaultView;
    double width = 1.0;
    double height = 1.0;

    double toPixelX(double re) const { return (re - xView.start) / xView.span() * width; }
    double toPixelY(double im) const { return (yView.end - im) / yView.span() * height; }
    ChartPoint toPixel(const Complex& g) const { return {toPixelX(g.re), toPixelY(g.im)}; }
    ChartPoint toPixel(const ChartPoint& g) const { return {toPixelX(g.x), toPixelY(g.y)}; }
};

// The value text of a marker label: "25.00-12.50j" (the ohms of z0 (1 + Γ)/(1 − Γ), z0 being the
// reference of the port Γ was measured at; "Open" at Γ = 1), "0.50+0.25j", "1.000∠90.0°" or
// "-6.0dB∠45.0°".
std::string getFormattedSmithValue(const Complex& gamma, SmithDataFormat format, double z0);

// Label text colour of the marker dots of the data set at position `setIndex`: the first four
// positions have fixed colours whatever their traces look like, later ones are black.
std::uint32_t smithMarkerTextColor(std::size_t setIndex);

inline constexpr std::uint32_t kSmithMarkerDotColor = 0xFF9E9E9E;
inline constexpr std::uint32_t kSmithStartDotColor = 0xFF000000;

// The reflection coefficients where the matching trace starts at the first marker: device input
// and device output.
struct SmithStartPair {
    std::optional<Complex> input;
    std::optional<Complex> output;
};

// A labelled dot on the Smith chart.
struct SmithMarkerDot {
    Complex gamma;
    std::string label;
    std::uint32_t dotColor = kSmithMarkerDotColor;
    std::uint32_t textColor = 0xFF000000;
};

struct SmithMarkerDotInput {
    std::span<const RFFilePtr> files;
    const std::vector<bool>* paramVisible = nullptr;
    std::span<const double> markers;            // GHz
    std::span<const std::string> markerLabels;  // parallel to markers: "M1", "T1", ...
    SmithStartPair start;
    bool showValues = false;  // the value text is appended to every label
    SmithDataFormat format = SmithDataFormat::resistReact50;
    // The port count the visibility list is laid out for; a set of another port count shows the
    // values whose S-parameter names are on. 0: by position.
    int chipPorts = 0;
    ShownDataOf shownOf = {};  // what the chart shows of a set; empty: its own points
};

// What the marker dots are read from: each shown set's place in the list, what it shows and which
// of its values are on, with the markers and how their labels are written. It refers to the points
// the sets show, which must outlive it unchanged.
struct SmithMarkerDotSets {
    struct Shown {
        std::size_t index = 0;
        ShownData data;
        std::vector<bool> values;
    };
    std::vector<Shown> sets;  // from the last set to the first
    std::vector<double> markers;
    std::vector<std::string> markerLabels;
    SmithStartPair start;
    bool showValues = false;
    SmithDataFormat format = SmithDataFormat::resistReact50;
    std::size_t dots = 0;  // the dots of the sets' values on at every marker, the start dots aside
};
SmithMarkerDotSets gatherSmithMarkerDots(const SmithMarkerDotInput& in);

// The marker dots in drawing order: marker by marker, the data sets from the last to the first so
// that the first set's dots lie on top; each on the points its traces are drawn from.
std::vector<SmithMarkerDot> buildSmithMarkerDots(const SmithMarkerDotSets& sets);
std::vector<SmithMarkerDot> buildSmithMarkerDots(const SmithMarkerDotInput& in);

// What the dots of `in` are built from: equal keys give equal dots. The sets are known by their
// addresses and the shown points' addresses, lengths and a few of their values.
KeyDigest smithMarkerDotsKey(const SmithMarkerDotInput& in);

// The marker dots of the last input, built again only when what they are read from changes: a
// wheel step or a pan of the Smith chart moves the dots without reading thousands of sets again.
class SmithMarkerDotCache {
  public:
    std::shared_ptr<const std::vector<SmithMarkerDot>> dots(const SmithMarkerDotInput& in);
    // The dots held for `key`, or none; and the dots built elsewhere for `key`, held in their place.
    std::shared_ptr<const std::vector<SmithMarkerDot>> held(const KeyDigest& key) const;
    void hold(const KeyDigest& key, std::shared_ptr<const std::vector<SmithMarkerDot>> dots);

  private:
    KeyDigest key_;
    std::shared_ptr<const std::vector<SmithMarkerDot>> dots_;
};

// "800.0 MHz  ~  2.400 GHz": the frequency view under the Smith chart, its ends written apart from
// values `stepGhz` (the data's finest spacing) away (chart/frequency_text.h).
std::string smithFreqRangeText(ViewRange freqViewGhz, double stepGhz);

}  // namespace korvex

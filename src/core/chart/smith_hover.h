#pragma once

#include <functional>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/shown_data.h"
#include "chart/trace_math.h"
#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// One line of the Smith hover read-out: "S11 [D1]" and its value text in the trace's colour.
struct SmithHoverRow {
    std::uint32_t color = 0;
    std::string label;
    std::string value;
    bool operator==(const SmithHoverRow&) const = default;
};

// A dot on a trace at the hovered frequency.
struct SmithHoverDot {
    std::uint32_t color = 0;
    Complex gamma;
};

struct SmithHoverQuery {
    double px = 0.0, py = 0.0;         // pointer in the chart's logical pixels
    double width = 0.0, height = 0.0;  // the chart's size
    double plotSize = 0.0;             // side of the square plot; when > 0 it replaces both
    ViewRange xView, yView, freqView;
    std::span<const RFFilePtr> files;
    const std::vector<bool>* paramVisible = nullptr;
    // What the chart shows of a set (its de-embedded points while they apply); empty: its own.
    ShownDataOf shownOf;
    std::span<const std::uint32_t> palette;
    int loadedPortCount = 2;
    SmithDataFormat format = SmithDataFormat::resistReact50;
    // The rows the box has room for; those after them are not read.
    std::size_t maxRows = std::numeric_limits<std::size_t>::max();
};

struct SmithHoverUpdate {
    enum class Action {
        unchanged,  // nothing to hover: the previous read-out stays
        set,        // the read-out shows `freqGhz`, `rows` and `dots`
        cleared,    // the pointer is too far from every trace: the read-out goes
    };
    Action action = Action::unchanged;
    double freqGhz = 0.0;
    std::vector<SmithHoverRow> rows;
    std::vector<SmithHoverDot> dots;
};

// The read-out for a pointer over the Smith chart. Every visible trace contributes its point
// nearest to the pointer among those in the frequency view; the header frequency is that of the
// nearest of them all, and the dots sit at each trace's point nearest to that frequency. The
// read-out shows only within about 20 pixels of a trace.
SmithHoverUpdate updateSmithHover(const SmithHoverQuery& q);

// The name of value j: a two-port's for the four entries of a two-port, else that of value j of a
// set of `portCount` ports (at least one), as sParamName names them.
std::string smithParamName(std::size_t j, std::size_t paramVisibleCount, int portCount);

// Top-left corner of the read-out box (220 wide, 22 per line with the header) for a pointer at
// (x0, y0) in a plot of w by h: right of and below the pointer unless it would leave the plot.
ChartPoint smithHoverBoxTopLeft(double x0, double y0, std::size_t rowCount, double w, double h);

inline constexpr double kSmithHoverBoxWidth = 220.0;

}  // namespace korvex

#include "rf/end_values.h"

#include "rf/number_text.h"

namespace korvex {

EndValueFill& EndValueFill::operator+=(const EndValueFill& more) {
    below += more.below;
    above += more.above;
    read += more.read;
    return *this;
}

namespace {

template <class Frequencies>
EndValueFill fillOf(const std::vector<TouchstonePoint>& points, const Frequencies& at, auto freqOf) {
    EndValueFill out;
    if (points.empty()) return out;
    out.bandStartGhz = points.front().freq;
    out.bandStopGhz = points.back().freq;
    out.read = at.size();
    for (const auto& a : at) {
        const double f = freqOf(a);
        // The same comparisons as the interpolations' end-value rule: a frequency on an end point
        // takes that point's own values, which are data.
        if (f < out.bandStartGhz)
            ++out.below;
        else if (f > out.bandStopGhz)
            ++out.above;
    }
    return out;
}

}  // namespace

EndValueFill endValueFill(const std::vector<TouchstonePoint>& points, std::span<const double> ghz) {
    return fillOf(points, ghz, [](double f) { return f; });
}

EndValueFill endValueFill(const std::vector<TouchstonePoint>& points,
                          const std::vector<TouchstonePoint>& at) {
    return fillOf(points, at, [](const TouchstonePoint& p) { return p.freq; });
}

namespace {

// To the hertz, without trailing zeros: a band read from a file in MHz shows as the file gives it,
// not with the rounding of its conversion to GHz.
std::string ghzText(double ghz) {
    std::string t = toFixed(ghz, 9);
    if (t.find('.') == std::string::npos || t.find_first_of("eE") != std::string::npos) return t;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

std::string bandText(double startGhz, double stopGhz) {
    return ghzText(startGhz) + " to " + ghzText(stopGhz) + " GHz";
}

std::string endValueText(const EndValueFill& fill, const std::string& sourceName) {
    if (fill.filled() == 0) return {};
    std::string sides;
    if (fill.below > 0) sides = std::to_string(fill.below) + " below";
    if (fill.above > 0) sides += (sides.empty() ? "" : ", ") + std::to_string(fill.above) + " above";
    return std::to_string(fill.filled()) + " of " + std::to_string(fill.read) +
           " points lie beyond the band of " + sourceName + " (" +
           bandText(fill.bandStartGhz, fill.bandStopGhz) + ") and hold its end values (" + sides + ")";
}

}  // namespace korvex

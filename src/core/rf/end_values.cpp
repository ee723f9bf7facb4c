#include "rf/end_values.h"

#include <algorithm>
#include <cmath>

#include "chart/frequency_text.h"
#include "rf/number_text.h"

namespace korvex {

EndValueFill& EndValueFill::operator+=(const EndValueFill& more) {
    below += more.below;
    above += more.above;
    read += more.read;
    return *this;
}

namespace {

// A frequency on an end point takes that point's own values, which are data. A grid computed to
// end on the band's end may miss it by a rounding step, and what it reads there is the same data: a
// band ends this far beyond its end points (a thousandth of a hertz at 1 GHz).
double bandSlack(double bandStartGhz, double bandStopGhz) {
    return 1e-12 * std::max(std::abs(bandStartGhz), std::abs(bandStopGhz));
}

template <class Frequencies>
EndValueFill fillOf(double bandStartGhz, double bandStopGhz, const Frequencies& at, auto freqOf) {
    EndValueFill out;
    out.bandStartGhz = bandStartGhz;
    out.bandStopGhz = bandStopGhz;
    out.read = at.size();
    for (const auto& a : at) {
        const double f = freqOf(a);
        if (withinBand(bandStartGhz, bandStopGhz, f)) continue;
        if (f < bandStartGhz)
            ++out.below;
        else
            ++out.above;
    }
    return out;
}

}  // namespace

bool withinBand(double bandStartGhz, double bandStopGhz, double ghz) {
    const double slack = bandSlack(bandStartGhz, bandStopGhz);
    return ghz >= bandStartGhz - slack && ghz <= bandStopGhz + slack;
}

EndValueFill endValueFill(double bandStartGhz, double bandStopGhz, std::span<const double> ghz) {
    return fillOf(bandStartGhz, bandStopGhz, ghz, [](double f) { return f; });
}

EndValueFill endValueFill(const std::vector<TouchstonePoint>& points, std::span<const double> ghz) {
    if (points.empty()) return {};
    return endValueFill(points.front().freq, points.back().freq, ghz);
}

EndValueFill endValueFill(const std::vector<TouchstonePoint>& points,
                          const std::vector<TouchstonePoint>& at) {
    if (points.empty()) return {};
    return fillOf(points.front().freq, points.back().freq, at,
                  [](const TouchstonePoint& p) { return p.freq; });
}

namespace {

// To the hertz, or finer where the hertz would write both ends alike, without trailing zeros: a band
// read from a file in MHz shows as the file gives it, not with the rounding of its conversion to GHz.
std::string ghzText(double ghz, int digits) {
    std::string t = toFixed(ghz, digits);
    if (t.find('.') == std::string::npos || t.find_first_of("eE") != std::string::npos) return t;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

std::string bandText(double startGhz, double stopGhz) {
    const double ends[] = {startGhz, stopGhz};
    const int digits = frequencyDecimals(ends, 0.0, 9);
    return ghzText(startGhz, digits) + " to " + ghzText(stopGhz, digits) + " GHz";
}

std::string beyondBandText(const EndValueFill& fill, const std::string& things, const std::string& bandOwner,
                           const std::string& outcome) {
    if (fill.filled() == 0) return {};
    std::string sides;
    if (fill.below > 0) sides = std::to_string(fill.below) + " below";
    if (fill.above > 0) sides += (sides.empty() ? "" : ", ") + std::to_string(fill.above) + " above";
    return std::to_string(fill.filled()) + " of " + std::to_string(fill.read) + " " + things +
           " lie beyond " + bandOwner + " (" + bandText(fill.bandStartGhz, fill.bandStopGhz) + ") and " +
           outcome + " (" + sides + ")";
}

std::string endValueText(const EndValueFill& fill, const std::string& sourceName) {
    return beyondBandText(fill, "points", "the band of " + sourceName, "hold its end values");
}

}  // namespace korvex

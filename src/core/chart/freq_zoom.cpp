/*
 * Turns the ticked marker indices into a zoomed frequency view and a spacing read-out, and checks
 * a typed start or end of the view against the other end. All values are in GHz. stepGhz is passed
 * to the decimal choice so that values one data spacing apart write apart.
 */
#include "chart/freq_zoom.h"

#include <algorithm>
#include <cmath>

#include "chart/frequency_text.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// A std::set yields the indices in order, but their frequencies need not be, so they are sorted.
std::vector<double> tickedFrequencies(const std::vector<double>& markers, const std::set<int>& ticked) {
    std::vector<double> f;
    for (int i : ticked)
        if (i >= 0 && static_cast<std::size_t>(i) < markers.size())
            f.push_back(markers[static_cast<std::size_t>(i)]);
    std::sort(f.begin(), f.end());
    return f;
}

}  // namespace

std::optional<ViewRange> markerZoomView(const std::vector<double>& markers, const std::set<int>& ticked,
                                        double dataMinGhz, double dataMaxGhz) {
    const auto f = tickedFrequencies(markers, ticked);
    if (f.empty()) return std::nullopt;
    ViewRange v;
    // Markers at one frequency zoom as one marker would, so that the view keeps a width.
    if (f.size() == 1 || !(f.back() > f.front())) {
        // With data from 1 to 11 GHz and one marker at 3, m is 0.5 and the view is 2.5 to 3.5.
        const double m = 0.05 * (dataMaxGhz - dataMinGhz);
        v = {std::max(f.front() - m, dataMinGhz), std::min(f.front() + m, dataMaxGhz)};
    } else {
        // With markers at 2 and 4, m is 0.02 and the view is 1.98 to 4.02 before clamping.
        const double m = 0.01 * (f.back() - f.front());
        v = {std::max(f.front() - m, dataMinGhz), std::min(f.back() + m, dataMaxGhz)};
    }
    // Clamping gives no width when the markers lie outside the data range or that range is empty.
    if (!(v.end > v.start)) return std::nullopt;
    return v;
}

std::string markerSpacingText(const std::vector<double>& markers, const std::set<int>& ticked, double stepGhz) {
    if (ticked.size() != 2) return {};
    const int a = *ticked.begin(), b = *ticked.rbegin();
    // a is the smallest index and b the largest, so these two checks cover both.
    if (a < 0 || static_cast<std::size_t>(b) >= markers.size()) return {};
    double d = std::abs(markers[static_cast<std::size_t>(b)] - markers[static_cast<std::size_t>(a)]);
    return "\u0394 " + frequencyText(d, stepGhz, 4) + " ";
}

FreqEntryResult freqRangeEntry(std::string_view text, bool isStart, ViewRange current, double stepGhz) {
    const auto v = parseDouble(trim(text));
    if (!v || !std::isfinite(*v)) return {};
    const double ends[] = {current.start, current.end};
    // Three decimals at least, more where the two current ends would otherwise be written alike.
    const int digits = frequencyDecimals(ends, stepGhz, 3);
    if (isStart) {
        // A start equal to the end is refused as well.
        if (!(*v < current.end))
            return {std::nullopt, "Start must be below the end (" + toFixed(current.end, digits) + " GHz)."};
        return {ViewRange{*v, current.end}, {}};
    }
    if (!(*v > current.start))
        return {std::nullopt, "End must be above the start (" + toFixed(current.start, digits) + " GHz)."};
    return {ViewRange{current.start, *v}, {}};
}

}  // namespace korvex

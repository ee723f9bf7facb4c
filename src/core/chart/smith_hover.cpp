#include "chart/smith_hover.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart_pointer_math.h"
#include "chart/data_views.h"
#include "chart/shown_data.h"

namespace korvex {

namespace {

// The visible value indices of a set whose first point has `valueCount` values. Sets of another port count
// than the chips' go by S-parameter name, as their traces do, never by position.
std::vector<std::size_t> hoverIndices(const std::vector<bool>& visible, std::size_t valueCount,
                                      int chipPorts) {
    std::vector<std::size_t> out;
    const std::vector<bool> shown = visibleValuesOf(valueCount, visible, chipPorts);
    for (std::size_t j = 0; j < shown.size() && j < valueCount; ++j) {
        if (shown[j]) out.push_back(j);
    }
    // Index 0 stands in only while no chip at all is on; a set none of whose own names is on shows
    // nothing, as its traces do.
    const bool anyOn = std::find(visible.begin(), visible.end(), true) != visible.end();
    if (out.empty() && !anyOn && valueCount > 0) out.push_back(0);
    return out;
}

// The name of value j of a set with `valueCount` values: its own port count's name when the count
// is a square, so that a one-port beside a two-port reads S11, not the two-port's name.
std::string hoverParamName(std::size_t j, std::size_t valueCount, const SmithHoverQuery& q) {
    const auto ports = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(valueCount))));
    if (ports * ports == valueCount && ports != static_cast<std::size_t>(q.loadedPortCount))
        return sParamName(static_cast<int>(ports), j);
    return smithParamName(j, q.paramVisible->size(), q.loadedPortCount);
}

Complex valueAt(const TouchstonePoint& p, std::size_t j) {
    return j < p.sParams.size() ? p.sParams[j] : Complex{};
}

std::uint32_t paletteAt(std::span<const std::uint32_t> palette, std::size_t i) {
    return palette.empty() ? 0xFF000000 : palette[i % palette.size()];
}

}  // namespace

std::string smithParamName(std::size_t j, std::size_t paramVisibleCount, int portCount) {
    if (paramVisibleCount == 4 && j < 4) return sParamName(2, j);
    return sParamName(std::max(portCount, 1), j);
}

SmithHoverUpdate updateSmithHover(const SmithHoverQuery& q) {
    SmithHoverUpdate out;
    if (q.files.empty() || !q.paramVisible) return out;
    double width = q.width, height = q.height;
    if (q.plotSize > 0) width = height = q.plotSize;

    const double gx = q.xView.start + q.px / width * q.xView.span();
    const double gy = q.yView.end - q.py / height * q.yView.span();

    double best = std::numeric_limits<double>::infinity();
    std::optional<double> bestFreq;
    std::vector<SmithHoverRow> rows;
    for (std::size_t i = 0; i < q.files.size(); ++i) {
        const RFFile* set = q.files[i].get();
        if (!set || !set->isVisible) continue;
        const ShownData shown = shownDataOf(q.shownOf, *set);
        const auto& points = shown.points;
        if (points.empty()) continue;
        const std::size_t valueCount = points.front().sParams.size();
        const std::vector<std::size_t> indices = hoverIndices(*q.paramVisible, valueCount, q.loadedPortCount);
        // One pass over the set for all its shown values: a long sweep is read once per pointer
        // move, not once per value. Points outside the frequency view are never the nearest; of
        // equal distances the first point wins.
        std::vector<std::size_t> nearestK(indices.size(), points.size());
        std::vector<double> nearestD2(indices.size(), std::numeric_limits<double>::infinity());
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto& p = points[k];
            if (!(p.freq >= q.freqView.start && p.freq <= q.freqView.end)) continue;
            for (std::size_t m = 0; m < indices.size(); ++m) {
                const Complex v = valueAt(p, indices[m]);
                const double d2 = (v.re - gx) * (v.re - gx) + (v.im - gy) * (v.im - gy);
                if (d2 < nearestD2[m]) {
                    nearestD2[m] = d2;
                    nearestK[m] = k;
                }
            }
        }
        for (std::size_t m = 0; m < indices.size(); ++m) {
            if (nearestK[m] == points.size()) continue;
            const std::size_t j = indices[m];
            const TouchstonePoint* nearest = &points[nearestK[m]];
            if (nearestD2[m] < best) {
                best = nearestD2[m];
                bestFreq = nearest->freq;
            }
            if (rows.size() < q.maxRows)
                rows.push_back({paletteAt(q.palette, i),
                                hoverParamName(j, valueCount, q) + " [D" + std::to_string(i + 1) + "]",
                                formatSmithValue(valueAt(*nearest, j), q.format,
                                                 valueReference(shown.references, valueCount, j))});
        }
    }
    if (!bestFreq) return out;

    const double catchRadius = (q.xView.span() / width + q.yView.span() / height) * 20.0 / 2.0;
    if (!(best <= catchRadius * catchRadius)) {
        out.action = SmithHoverUpdate::Action::cleared;
        return out;
    }
    out.action = SmithHoverUpdate::Action::set;
    out.freqGhz = *bestFreq;
    out.rows = std::move(rows);
    for (std::size_t i = 0; i < q.files.size(); ++i) {
        const RFFile* set = q.files[i].get();
        if (!set || !set->isVisible) continue;
        const auto points = shownDataOf(q.shownOf, *set).points;
        if (points.empty()) continue;
        for (std::size_t j :
             hoverIndices(*q.paramVisible, points.front().sParams.size(), q.loadedPortCount)) {
            const std::size_t nearest = nearestFrequencyIndex(points, *bestFreq).value_or(0);
            out.dots.push_back({paletteAt(q.palette, i), valueAt(points[nearest], j)});
        }
    }
    return out;
}

ChartPoint smithHoverBoxTopLeft(double x0, double y0, std::size_t rowCount, double w, double h) {
    const double boxHeight = static_cast<double>(rowCount + 1) * 22.0;
    double x = x0 + 12.0;
    if (x0 + 12.0 + kSmithHoverBoxWidth > w) x = x0 - kSmithHoverBoxWidth - 6.0;
    double y = y0 + 4.0;
    if (y0 + boxHeight + 4.0 > h) y = y0 - boxHeight - 4.0;
    // A plot narrower than the box (or lower than 10) pins it to the left (or top) edge.
    x = std::max(0.0, std::min(x, w - kSmithHoverBoxWidth));
    y = std::max(0.0, std::min(y, h - 10.0));
    return {x, y};
}

}  // namespace korvex

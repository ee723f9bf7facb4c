#include "chart/marker_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rf/number_text.h"

namespace korvex {

std::vector<int> selectedParamIndices(const std::vector<bool>& paramVisible, int portCount) {
    std::vector<int> out;
    const std::size_t limit = std::min(
        static_cast<std::size_t>(std::max(portCount, 0)) * std::max(portCount, 0), paramVisible.size());
    for (std::size_t j = 0; j < limit; ++j)
        if (paramVisible[j]) out.push_back(static_cast<int>(j));
    return out;
}

std::string markerParamLabel(int index, int valueCount) {
    static const char* const twoPort[] = {"S11", "S21", "S12", "S22"};
    if (valueCount == 4 && index >= 0 && index < 4) return twoPort[index];
    const int c = std::max(1, portCountOf(static_cast<std::size_t>(std::max(valueCount, 0))));
    return "S" + std::to_string(index / c + 1) + std::to_string(index % c + 1);
}

std::optional<Complex> markerValueAt(std::span<const TouchstonePoint> points, std::size_t k, double f) {
    if (points.empty() || !(f >= points.front().freq && f <= points.back().freq)) return std::nullopt;
    // First point at or above f; f is inside the range, so one exists.
    const auto hi = std::lower_bound(points.begin(), points.end(), f,
                                     [](const TouchstonePoint& p, double x) { return p.freq < x; });
    if (hi == points.begin() || hi->freq == f) {
        if (hi->sParams.size() <= k) return std::nullopt;
        return hi->sParams[k];
    }
    const auto lo = hi - 1;
    if (lo->sParams.size() <= k || hi->sParams.size() <= k) return std::nullopt;
    const double t = (f - lo->freq) / (hi->freq - lo->freq);
    const Complex a = lo->sParams[k], b = hi->sParams[k];
    return Complex{a.re + (b.re - a.re) * t, a.im + (b.im - a.im) * t};
}

double magnitudeDbOrFloor(const Complex& v) {
    const double mag = std::sqrt(v.re * v.re + v.im * v.im);
    return mag == 0.0 ? -100.0 : 20.0 * std::log10(mag);
}

std::vector<MarkerValueRow> buildMarkerValueRows(const std::vector<RFFilePtr>& files,
                                                 const std::vector<int>& selected,
                                                 const std::vector<double>& markersGhz,
                                                 const ShownDataOf& shownOf) {
    std::vector<MarkerValueRow> rows;
    if (files.empty() || selected.empty()) return rows;
    const auto firstPoints =
        files.front() ? shownDataOf(shownOf, *files.front()).points : std::span<const TouchstonePoint>{};
    if (firstPoints.empty()) throw Error("the first data set has no points");
    const int valueCount = static_cast<int>(firstPoints.front().sParams.size());
    for (std::size_t n = 0; n < files.size(); ++n) {
        const RFFile* set = files[n].get();
        if (!set || !set->isVisible) continue;
        for (int e : selected) {
            if (e >= valueCount) continue;
            MarkerValueRow row{static_cast<int>(n) + 1, set->name, e, markerParamLabel(e, valueCount), {}};
            row.values.reserve(markersGhz.size());
            const auto points = shownDataOf(shownOf, *set).points;
            for (double f : markersGhz) {
                const auto v = markerValueAt(points, static_cast<std::size_t>(e), f);
                row.values.push_back(v ? std::optional<double>(magnitudeDbOrFloor(*v)) : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

namespace {

double sortableValue(const MarkerValueRow& r, std::size_t k) {
    const auto& v = r.values[k];
    return v && !std::isnan(*v) ? *v : -std::numeric_limits<double>::infinity();
}

}  // namespace

void sortMarkerValueRows(std::vector<MarkerValueRow>& rows, std::optional<int> column, bool ascending) {
    if (!column || *column < 0 || rows.empty()) return;
    const int col = *column;
    auto compare = [&](const MarkerValueRow& a, const MarkerValueRow& b) -> bool {
        switch (col) {
            case 0:
                return std::tie(a.setNumber, a.paramIndex) < std::tie(b.setNumber, b.paramIndex);
            case 1:
                if (a.setName != b.setName) return a.setName < b.setName;
                return a.paramIndex < b.paramIndex;
            case 2:
                if (a.label != b.label) return a.label < b.label;
                return a.setNumber < b.setNumber;
            default: {
                const auto k = static_cast<std::size_t>(col - 3);
                return sortableValue(a, k) < sortableValue(b, k);
            }
        }
    };
    if (col >= 3 && static_cast<std::size_t>(col - 3) >= rows.front().values.size()) return;
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), compare);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const MarkerValueRow& a, const MarkerValueRow& b) { return compare(b, a); });
}

std::vector<MarkerDeltaRow> markerDeltaRows(const std::vector<MarkerValueRow>& rows, bool deltaMode,
                                            std::size_t selectedCount) {
    std::vector<MarkerDeltaRow> out;
    if (!deltaMode || selectedCount != 1 || rows.size() < 2) return out;
    const auto ref = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.setNumber == 1; });
    if (ref == rows.end()) return out;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it == ref) continue;
        MarkerDeltaRow d{it->setNumber, it->label, {}};
        for (std::size_t j = 0; j < it->values.size(); ++j) {
            const auto& a = j < ref->values.size() ? ref->values[j] : std::nullopt;
            const auto& b = it->values[j];
            d.values.push_back(a && b ? std::optional<double>(*a - *b) : std::nullopt);
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace korvex

#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chart/trace_math.h"

namespace korvex {

// The frequency view that zooms to the ticked markers (indices into `markers`; those without a
// marker are skipped): one marker gets 5 % of the data range on each side, several get 1 % of
// their spread, both kept inside the data range. Nothing when no ticked marker exists or the zoom
// would have no width; the caller then keeps its view.
std::optional<ViewRange> markerZoomView(const std::vector<double>& markers, const std::set<int>& ticked,
                                        double dataMinGhz, double dataMaxGhz);

// "Δ 1.0000 " for exactly two ticked markers, else empty; with more decimals where four would write
// values `stepGhz` (the data's finest spacing) apart alike.
std::string markerSpacingText(const std::vector<double>& markers, const std::set<int>& ticked, double stepGhz);

// The result of typing one end of the frequency view.
struct FreqEntryResult {
    std::optional<ViewRange> view;  // the new view, when the text is accepted
    std::string refusal;            // why a number was refused; empty for text that is no number
};

// Parses `text` as the start (`isStart`) or end of `current` in GHz. Text that is not a number gives
// neither a view nor a refusal; a start not below the end, or an end not above the start, is refused,
// naming the other end written apart from values `stepGhz` (the data's finest spacing) away.
FreqEntryResult freqRangeEntry(std::string_view text, bool isStart, ViewRange current, double stepGhz);

}  // namespace korvex

#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korvex {

// The font of one chart text role. Immutable by convention: a change makes a new value.
struct ChartFontStyle {
    std::string family = "Arial";
    double size = 11.0;
    bool bold = false;
    bool italic = false;

    bool operator==(const ChartFontStyle&) const = default;

    // "Arial · 16pt Bold".
    std::string toString() const;
    nlohmann::ordered_json toJson() const;
    // Missing keys give Arial, 11, regular; a value of the wrong type throws nlohmann's type error.
    static ChartFontStyle fromJson(const nlohmann::json& j);
};

// The nine fonts of the chart's texts.
struct ChartTextStyles {
    ChartFontStyle graphTitle{"Arial", 16, true, false};
    ChartFontStyle xAxisTitle{"Arial", 14, true, false};
    ChartFontStyle yAxisTitle{"Arial", 13, true, false};
    ChartFontStyle xAxisTicks{"Arial", 12, false, false};
    ChartFontStyle yAxisTicks{"Arial", 12, false, false};
    ChartFontStyle legend{"Arial", 13, false, false};
    ChartFontStyle markerLabel{"Arial", 8, false, false};
    ChartFontStyle markerBoxText{"Arial", 13, false, false};
    ChartFontStyle smithFreqRange{"Arial", 13, false, false};

    bool operator==(const ChartTextStyles&) const = default;

    // One slot replaced; markerLabel is never replaced.
    struct Changes {
        std::optional<ChartFontStyle> graphTitle{};
        std::optional<ChartFontStyle> xAxisTitle{};
        std::optional<ChartFontStyle> yAxisTitle{};
        std::optional<ChartFontStyle> xAxisTicks{};
        std::optional<ChartFontStyle> yAxisTicks{};
        std::optional<ChartFontStyle> legend{};
        std::optional<ChartFontStyle> markerBoxText{};
        std::optional<ChartFontStyle> smithFreqRange{};
    };
    ChartTextStyles copyWith(const Changes& c) const;

    nlohmann::ordered_json toJson() const;
    // Absent or null slots take their defaults; the tick slots fall back to the older shared key
    // "axisTicks". A present slot that is not an object throws a type error.
    static ChartTextStyles fromJson(const nlohmann::json& j);
};

}  // namespace korvex

#include "rf/rf_file.h"

namespace korvex {

namespace {
constexpr std::string_view kChartTypeNames[] = {"magnitudeDB", "phase", "smithChart", "vswr",
                                                "groupDelay",  "text",  "table"};
constexpr std::string_view kSmithNames[] = {"resistReact50", "realImage", "magPhase", "logPhase"};
}  // namespace

std::string_view name(ChartType t) { return kChartTypeNames[static_cast<int>(t)]; }
std::string_view name(SmithDataFormat f) { return kSmithNames[static_cast<int>(f)]; }

std::optional<ChartType> chartTypeFromName(std::string_view n) {
    for (auto t : kAllChartTypes)
        if (name(t) == n) return t;
    return std::nullopt;
}

std::optional<SmithDataFormat> smithDataFormatFromName(std::string_view n) {
    for (auto f : kAllSmithDataFormats)
        if (name(f) == n) return f;
    return std::nullopt;
}

}  // namespace korvex

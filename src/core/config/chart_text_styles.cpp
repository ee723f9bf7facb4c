/*
 * Chart font styles go to and from JSON, are shown as one line of text, and are copied with some
 * slots replaced. ChartFontStyle handles one font. ChartTextStyles reads and writes its slots
 * through it, and slotFrom decides whether a slot is present in the map.
 */
#include "config/chart_text_styles.h"

#include "rf/number_text.h"

namespace korvex {

namespace {

// A slot's style when the map holds one under `key`; an absent key or null gives none.
std::optional<ChartFontStyle> slotFrom(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    // A present slot of another type throws the library's own type error, the same kind fromJson
    // raises for a member of the wrong type.
    if (!it->is_object())
        throw nlohmann::json::type_error::create(
            302, std::string("font style '") + key + "' is not an object", nullptr);
    return ChartFontStyle::fromJson(*it);
}

}  // namespace

std::string ChartFontStyle::toString() const {
    // The size is written with no decimal places.
    std::string s = family + " \u00B7 " + toFixed(size, 0) + "pt";
    if (bold) s += " Bold";
    if (italic) s += " Italic";
    return s;
}

nlohmann::ordered_json ChartFontStyle::toJson() const {
    // ordered_json keeps insertion order, so the keys are always written as family, size, bold,
    // italic.
    nlohmann::ordered_json j;
    j["family"] = family;
    j["size"] = size;
    j["bold"] = bold;
    j["italic"] = italic;
    return j;
}

ChartFontStyle ChartFontStyle::fromJson(const nlohmann::json& j) {
    ChartFontStyle s{"Arial", 11.0, false, false};
    if (auto it = j.find("family"); it != j.end() && !it->is_null()) s.family = it->get<std::string>();
    // Only the size is checked by hand. For family, bold and italic, the library's get throws its
    // type error when the type is wrong.
    if (auto it = j.find("size"); it != j.end() && !it->is_null()) {
        if (!it->is_number())
            throw nlohmann::json::type_error::create(302, "font size is not a number", nullptr);
        s.size = it->get<double>();
    }
    if (auto it = j.find("bold"); it != j.end() && !it->is_null()) s.bold = it->get<bool>();
    if (auto it = j.find("italic"); it != j.end() && !it->is_null()) s.italic = it->get<bool>();
    return s;
}

ChartTextStyles ChartTextStyles::copyWith(const Changes& c) const {
    // The styles are copied first and each given change is laid over the copy. markerLabel keeps
    // its value because Changes has no field for it.
    ChartTextStyles r = *this;
    if (c.graphTitle) r.graphTitle = *c.graphTitle;
    if (c.xAxisTitle) r.xAxisTitle = *c.xAxisTitle;
    if (c.yAxisTitle) r.yAxisTitle = *c.yAxisTitle;
    if (c.xAxisTicks) r.xAxisTicks = *c.xAxisTicks;
    if (c.yAxisTicks) r.yAxisTicks = *c.yAxisTicks;
    if (c.legend) r.legend = *c.legend;
    if (c.markerBoxText) r.markerBoxText = *c.markerBoxText;
    if (c.smithFreqRange) r.smithFreqRange = *c.smithFreqRange;
    return r;
}

nlohmann::ordered_json ChartTextStyles::toJson() const {
    nlohmann::ordered_json j;
    j["graphTitle"] = graphTitle.toJson();
    j["xAxisTitle"] = xAxisTitle.toJson();
    j["yAxisTitle"] = yAxisTitle.toJson();
    j["xAxisTicks"] = xAxisTicks.toJson();
    j["yAxisTicks"] = yAxisTicks.toJson();
    j["legend"] = legend.toJson();
    // markerLabel is saved even though copyWith never changes it. Ticks are always saved under
    // their two keys, never as "axisTicks".
    j["markerLabel"] = markerLabel.toJson();
    j["markerBoxText"] = markerBoxText.toJson();
    j["smithFreqRange"] = smithFreqRange.toJson();
    return j;
}

ChartTextStyles ChartTextStyles::fromJson(const nlohmann::json& j) {
    ChartTextStyles r;
    // A document that is not an object gives every default instead of throwing.
    if (!j.is_object()) return r;
    // "axisTicks" is read once. For example, with
    // {"axisTicks":{"size":10},"yAxisTicks":{"size":9}} x ticks get size 10 and y ticks size 9. A
    // non-object "axisTicks" throws even when both tick keys are present.
    const auto shared = slotFrom(j, "axisTicks");
    if (auto s = slotFrom(j, "graphTitle")) r.graphTitle = *s;
    if (auto s = slotFrom(j, "xAxisTitle")) r.xAxisTitle = *s;
    if (auto s = slotFrom(j, "yAxisTitle")) r.yAxisTitle = *s;
    if (auto s = slotFrom(j, "xAxisTicks"))
        r.xAxisTicks = *s;
    else if (shared)
        r.xAxisTicks = *shared;
    if (auto s = slotFrom(j, "yAxisTicks"))
        r.yAxisTicks = *s;
    else if (shared)
        r.yAxisTicks = *shared;
    if (auto s = slotFrom(j, "legend")) r.legend = *s;
    if (auto s = slotFrom(j, "markerLabel")) r.markerLabel = *s;
    if (auto s = slotFrom(j, "markerBoxText")) r.markerBoxText = *s;
    if (auto s = slotFrom(j, "smithFreqRange")) r.smithFreqRange = *s;
    return r;
}

}  // namespace korvex

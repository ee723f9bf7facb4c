/*
 * Checks that ChartTextStyles has the expected defaults and display text, and that fromJson fills
 * absent keys from those defaults. It also checks that fromJson falls back to an older shared
 * "axisTicks" key, rejects values of the wrong JSON type, and that copyWith and a toJson/fromJson
 * round trip keep every slot.
 */
#include <gtest/gtest.h>

#include "config/chart_text_styles.h"

using namespace korvex;
using nlohmann::json;

TEST(ChartTextStyles, DefaultsAndText) {
    ChartTextStyles s;
    // The default graph title reads as family, a middle dot, size in points and weight; an empty
    // object must read back as exactly these defaults.
    EXPECT_EQ(s.graphTitle.toString(), "Arial \u00B7 16pt Bold");
    EXPECT_EQ(ChartTextStyles::fromJson(json::object()), s);
}

// The older shared "axisTicks" slot fills only a tick slot that has no key of its own. x has its
// own slot, so it takes Tahoma with defaults for the missing keys. y has none, so it takes Verdana
// at 9.
TEST(ChartTextStyles, OlderSharedTickKey) {
    auto j =
        json::parse(R"({"axisTicks": {"family": "Verdana", "size": 9}, "xAxisTicks": {"family": "Tahoma"}})");
    auto s = ChartTextStyles::fromJson(j);
    EXPECT_EQ(s.xAxisTicks.family, "Tahoma");
    EXPECT_DOUBLE_EQ(s.xAxisTicks.size, 11.0);  // absent keys inside a slot: Arial 11 regular
    EXPECT_EQ(s.yAxisTicks.family, "Verdana");
    EXPECT_DOUBLE_EQ(s.yAxisTicks.size, 9.0);
    auto empty = ChartTextStyles::fromJson(json::parse(R"({"legend": {}})"));
    EXPECT_EQ(empty.legend, (ChartFontStyle{"Arial", 11, false, false}));
}

// A slot that is not an object, or a key of the wrong JSON type (string size, integer bold),
// throws nlohmann's type_error rather than falling back to a default.
TEST(ChartTextStyles, WrongTypesThrow) {
    EXPECT_THROW(ChartTextStyles::fromJson(json::parse(R"({"legend": 3})")), json::type_error);
    EXPECT_THROW(ChartTextStyles::fromJson(json::parse(R"({"legend": {"size": "big"}})")), json::type_error);
    EXPECT_THROW(ChartTextStyles::fromJson(json::parse(R"({"legend": {"bold": 1}})")), json::type_error);
}

TEST(ChartTextStyles, CopyWithAndRoundTrip) {
    ChartTextStyles s;
    s.markerLabel = {"Consolas", 7, false, true};
    ChartFontStyle legend{"Georgia", 15.5, true, true};
    auto c = s.copyWith({.legend = legend});
    EXPECT_EQ(c.legend, legend);
    EXPECT_EQ(c.markerLabel, s.markerLabel);
    EXPECT_EQ(c.graphTitle, s.graphTitle);
    // Dumping to text and parsing it again must give an equal object, so every field survives the
    // JSON form.
    auto back = ChartTextStyles::fromJson(json::parse(c.toJson().dump()));
    EXPECT_EQ(back, c);
    // With nlohmann's default std::map-backed object, begin() is the alphabetically first key, so
    // graphTitle must sort ahead of every other slot name written.
    EXPECT_EQ(c.toJson().begin().key(), "graphTitle");
}

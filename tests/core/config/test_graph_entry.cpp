/*
 * Tests GraphEntry against a RecordingChart that logs each chart call as text and queues
 * afterNextFrame callbacks until frame() is called. Each frame runs only what was queued before
 * it, so steps that wait for one or two frames can be told apart. The tests cover fresh ids and
 * derived names, marker text parsing and formatting, applyEntryToChart's order, storeChartState's
 * read-back, and copySyncedSettings per sync group.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "config/graph_entry.h"
#include "config/graph_list.h"
#include "config/korvex_config.h"

using namespace korvex;

namespace {

// A chart that records every call in order; post-frame steps wait until the test draws a frame.
class RecordingChart : public EntryChart {
  public:
    std::vector<std::string> calls;
    // Callbacks passed to afterNextFrame; only frame() runs them.
    std::deque<std::function<void()>> nextFrame;
    std::vector<double> markers;
    // A view of 0.7 to 2.7 GHz, which storeChartState must write back as 700 and 2700 MHz.
    std::pair<double, double> view{0.7, 2.7};
    // Equal to the legend offset an entry with no position applies (9999, 8), so storeChartState
    // treats it as unmoved. The box value differs from its default and is stored.
    std::pair<double, double> legend{9999, 8};
    std::pair<double, double> box{120, 40};
    ChartTextStyles styles;

    // Takes the queue before running it, so a callback queued during this frame waits for the next
    // one. The y step shows only at the second frame for this reason: it is queued from inside the
    // first frame's step.
    void frame() {
        auto due = std::move(nextFrame);
        nextFrame.clear();
        calls.push_back("-- frame");
        for (auto& f : due) f();
    }
    // Scales by 1000 and rounds to an integer, so GHz markers read as MHz (1.92 becomes 1920) and
    // other values as thousandths (-10 becomes -10000, 9999 becomes 9999000).
    static std::string n(double v) { return std::to_string(static_cast<long long>(std::llround(v * 1000))); }

    void setChartTypeByName(const std::string& s) override { calls.push_back("type " + s); }
    // Output and input ports run together: an entry created with 1, 2 logs "param 21".
    void showSingleParam(int o, int i) override {
        calls.push_back("param " + std::to_string(o) + std::to_string(i));
    }
    void setShowGraphTitle(bool b) override { calls.push_back(std::string("showTitle ") + (b ? "1" : "0")); }
    void setGraphTitle(const std::string& s) override { calls.push_back("title " + s); }
    void setShowLegend(bool b) override { calls.push_back(std::string("legend ") + (b ? "1" : "0")); }
    void setShowFreqRangeLabel(bool b) override {
        calls.push_back(std::string("rangeLabel ") + (b ? "1" : "0"));
    }
    void setSmithFormatByName(const std::string& s) override { calls.push_back("smith " + s); }
    void replaceMarkersGhz(const std::vector<double>& g) override {
        std::string s = "markers";
        for (double v : g) s += " " + n(v);
        calls.push_back(s);
    }
    void setTextStyles(const ChartTextStyles& s) override { calls.push_back("styles " + s.legend.family); }
    void setLegendOffset(double x, double y) override { calls.push_back("legendAt " + n(x) + "," + n(y)); }
    void setMarkerBoxOffset(double x, double y) override { calls.push_back("boxAt " + n(x) + "," + n(y)); }
    void setFreqRangeGhz(double a, double b, bool lock) override {
        calls.push_back("freq " + n(a) + ".." + n(b) + (lock ? " locked" : ""));
    }
    void unlockFreqRange() override { calls.push_back("unlock"); }
    void setYFromRefSpan(double r, double s) override { calls.push_back("y " + n(r) + "/" + n(s)); }
    void autoScaleYAxis() override { calls.push_back("autoY"); }
    void afterNextFrame(std::function<void()> f) override { nextFrame.push_back(std::move(f)); }
    std::vector<double> markersGhz() const override { return markers; }
    std::pair<double, double> freqViewGhz() const override { return view; }
    ChartTextStyles textStyles() const override { return styles; }
    std::pair<double, double> legendOffset() const override { return legend; }
    std::pair<double, double> markerBoxOffset() const override { return box; }
};

}  // namespace

// Each copyWith gets a new id of 36 characters, while entryToMap of the copy equals the original's
// although the ids differ.
TEST(GraphEntry, FreshIdsAndDerivedNames) {
    GraphEntry a = GraphEntry::create("smithChart", 1, 2);
    EXPECT_EQ(a.graphTitle, "S21");
    EXPECT_EQ(a.sParamName(), "S21");
    EXPECT_EQ(a.displayName(), "Smith Chart (S21)");
    GraphEntry b = a.copyWith();
    GraphEntry c = a.copyWith();
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(b.id, c.id);
    EXPECT_TRUE(KorvexConfig::entryToMap(b) == KorvexConfig::entryToMap(a));
    EXPECT_EQ(a.id.size(), 36u);

    // vswr and unknown type names fall back to the magnitude label.
    const std::pair<const char*, const char*> labels[] = {{"phase", "Phase Graph (S11)"},
                                                          {"groupDelay", "Group Delay (S11)"},
                                                          {"vswr", "Magnitude Graph (S11)"},
                                                          {"nonsense", "Magnitude Graph (S11)"}};
    for (auto [type, name] : labels) EXPECT_EQ(GraphEntry::create(type, 1, 1).displayName(), name) << type;
    // Named as the loaded device names it; a port of ten or more is set apart whatever is loaded.
    EXPECT_EQ(GraphEntry::create("phase", 3, 10).sParamName(), "S_10_3");
    EXPECT_EQ(GraphEntry::create("phase", 1, 2, 10).graphTitle, "S_2_1");
    EXPECT_EQ(a.displayName(12), "Smith Chart (S_2_1)");
}

TEST(GraphEntry, MarkerTextBothWays) {
    // Tokens are split on commas and trimmed. Empty tokens, partial numbers like "7x", NaN and
    // Infinity are dropped, "1e3" becomes 1000, and negatives pass, since range rules are not
    // applied here.
    EXPECT_EQ(parseMarkerFreqsMhz("1920, abc, 1980"), (std::vector<double>{1920, 1980}));
    EXPECT_EQ(parseMarkerFreqsMhz(" 1e3 ,,-5, 7x, NaN, Infinity"), (std::vector<double>{1000, -5}));
    EXPECT_TRUE(parseMarkerFreqsMhz("").empty());
    // GHz are multiplied by 1000 and printed with two decimals, so 0.0001234 GHz is 0.1234 MHz and
    // shows as "0.12".
    EXPECT_EQ(markerTextFromGhz({1.92, 1.98, 0.0001234}, 0.0), "1920.00, 1980.00, 0.12");
    EXPECT_EQ(markerTextFromGhz({}, 0.0), "");
}

TEST(GraphEntry, ApplyOrderIncludingPostFrameSteps) {
    struct Case {
        const char* what;
        GraphEntry entry;
        std::vector<std::string> now, frame1, frame2;
    };
    GraphEntry full = GraphEntry::create("smithChart", 1, 2);
    full.graphTitle = "Filter";
    full.showFreqRange = true;
    full.markerFreqsMhz = "1920, abc, 1980";
    full.smithDisplayFormat = "magPhase";
    full.textStyles.legend.family = "Georgia";
    full.startFreqMhz = 1000;
    full.stopFreqMhz = 2000;
    full.refLevel = -10;
    full.ySpan = 50;
    full.legendX = 30;
    full.legendY = 12;
    full.markerBoxX = 40;
    full.markerBoxY = 60;
    // No positions are set, so the defaults case shows the offsets an unset entry applies.
    GraphEntry bare = GraphEntry::create("magnitudeDB", 2, 2);
    bare.startFreqMhz = 2000;  // start not below stop: the hold is released
    bare.stopFreqMhz = 1000;
    bare.refLevel = 0;
    bare.ySpan = 0;  // no span: automatic Y
    // now holds calls made at once, frame1 those after the first frame, and frame2 those after the
    // second. In the full case, "abc" is dropped from the markers, 1000..2000 MHz becomes a locked
    // 1..2 GHz range, and the y axis uses ref -10 with span 50.
    const Case cases[] = {
        {"every field set",
         full,
         {"type smithChart", "param 21", "showTitle 1", "title Filter", "legend 1", "rangeLabel 1",
          "smith magPhase", "markers 1920 1980", "styles Georgia", "legendAt 30000,12000",
          "boxAt 40000,60000"},
         {"freq 1000..2000 locked"},
         {"y -10000/50000"}},
        {"defaults",
         bare,
         {"type magnitudeDB", "param 22", "showTitle 1", "title S22", "legend 1", "rangeLabel 0",
          "smith resistReact50", "markers", "styles Arial", "legendAt 9999000,8000", "boxAt 9999000,9999000"},
         {"unlock"},
         {"autoY"}},
    };
    for (const Case& c : cases) {
        RecordingChart chart;
        applyEntryToChart(c.entry, chart);
        EXPECT_EQ(chart.calls, c.now) << c.what;
        chart.calls.clear();
        chart.frame();
        std::vector<std::string> f1{"-- frame"};
        f1.insert(f1.end(), c.frame1.begin(), c.frame1.end());
        EXPECT_EQ(chart.calls, f1) << c.what;
        chart.calls.clear();
        chart.frame();
        std::vector<std::string> f2{"-- frame"};
        f2.insert(f2.end(), c.frame2.begin(), c.frame2.end());
        EXPECT_EQ(chart.calls, f2) << c.what;
        // Two frames must drain every queued step, leaving nothing for a later frame.
        EXPECT_TRUE(chart.nextFrame.empty());
    }
}

// With no markers on the chart the entry keeps its marker text "900"; once markers exist they
// overwrite it as two-decimal MHz.
TEST(GraphEntry, StoreChartStateKeepsTextWithoutMarkersAndSkipsUnmovedPositions) {
    RecordingChart chart;
    chart.styles.graphTitle.size = 22;
    GraphEntry e = GraphEntry::create("magnitudeDB", 1, 2);
    e.markerFreqsMhz = "900";
    storeChartState(e, chart);
    EXPECT_EQ(e.markerFreqsMhz, "900");
    EXPECT_DOUBLE_EQ(*e.startFreqMhz, 700);
    EXPECT_DOUBLE_EQ(*e.stopFreqMhz, 2700);
    EXPECT_EQ(e.textStyles, chart.styles);
    EXPECT_FALSE(e.legendX.has_value());
    EXPECT_DOUBLE_EQ(*e.markerBoxX, 120);
    EXPECT_DOUBLE_EQ(*e.markerBoxY, 40);
    chart.markers = {1.92, 1.98};
    storeChartState(e, chart);
    EXPECT_EQ(e.markerFreqsMhz, "1920.00, 1980.00");
}

// src differs from blank in every group's fields and also in positions. Positions belong to no
// group and so never reach the expected entry.
TEST(GraphEntry, SyncCopiesOnlyTheChosenGroups) {
    GraphEntry src = GraphEntry::create("smithChart", 1, 2);
    src.showTitle = false;
    src.graphTitle = "Source";
    src.showLegend = false;
    src.showMarkers = false;
    src.markerFreqsMhz = "100";
    src.showFreqRange = false;
    src.startFreqMhz = 1;
    src.stopFreqMhz = 2;
    src.refLevel = 5;
    src.ySpan = 6;
    src.smithDisplayFormat = "logPhase";
    src.textStyles.legend.size = 30;
    src.legendX = src.legendY = src.markerBoxX = src.markerBoxY = 3;
    const GraphEntry blank = GraphEntry::create("phase", 3, 4);

    // Every group alone changes exactly its own fields.
    for (const SyncGroup& g : syncGroups()) {
        GraphEntry t = blank;
        copySyncedSettings(src, t, {{g.key, true}});
        GraphEntry expected = blank;
        const std::string k = g.key;
        // Comma expressions set both fields of a group under one if.
        if (k == "title") expected.showTitle = false, expected.graphTitle = "Source";
        if (k == "legend") expected.showLegend = false;
        if (k == "markers") expected.showMarkers = false;
        if (k == "markerFreqs") expected.markerFreqsMhz = "100";
        if (k == "freqRange")
            expected.showFreqRange = false, expected.startFreqMhz = 1, expected.stopFreqMhz = 2;
        if (k == "yAxis") expected.refLevel = 5, expected.ySpan = 6;
        if (k == "smithFmt") expected.smithDisplayFormat = "logPhase";
        if (k == "textStyles") expected.textStyles = src.textStyles;
        EXPECT_TRUE(KorvexConfig::entryToMap(t) == KorvexConfig::entryToMap(expected)) << k;
        EXPECT_FALSE(KorvexConfig::entryToMap(t) == KorvexConfig::entryToMap(blank)) << k;
    }
    GraphEntry t = blank;
    // A group present in the map but set to false copies nothing.
    copySyncedSettings(src, t, {{"title", false}, {"yAxis", false}});
    EXPECT_TRUE(KorvexConfig::entryToMap(t) == KorvexConfig::entryToMap(blank));
    EXPECT_EQ(syncGroups().size(), 8u);
}

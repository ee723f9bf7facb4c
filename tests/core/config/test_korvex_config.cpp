/*
 * Tests the configuration format: GraphEntry to and from JSON maps through KorvexConfig,
 * ChartStateRecord, and the whole ConfigSnapshot document written by encodeConfigDocument and read
 * by decodeConfigText. Entries are compared through their entryToMap output, because every read
 * gives a fresh id. The file also covers window size parsing and path recall through a
 * KeyValueStore, which the in-memory MapStore stands in for so that store writes can be counted.
 */
#include <gtest/gtest.h>

#include "config/korvex_config.h"
#include "config/remembered_path.h"
#include "rf/json_budget.h"
#include "rf/number_text.h"

using namespace korvex;
using nlohmann::json;

namespace {

// Moves every field away from what create gives, so a round trip that dropped or altered any field
// would fail the comparison.
GraphEntry fullEntry() {
    GraphEntry e = GraphEntry::create("groupDelay", 3, 2);
    e.graphTitle = "Delay \u00B5s";
    e.showTitle = false;
    e.showMarkers = false;
    e.showLegend = false;
    e.markerFreqsMhz = "1920.00, 1980.00";
    e.smithDisplayFormat = "realImage";
    e.showFreqRange = false;
    e.startFreqMhz = 0.1;  // not exact in binary: must still read back equal
    e.stopFreqMhz = 6000;
    e.refLevel = -12.5;
    e.ySpan = 60;
    e.legendX = 10.25;
    e.legendY = 8;
    e.markerBoxX = 300;
    // A value this small checks that the writer keeps it and does not round it to 0.
    e.markerBoxY = 1e-7;
    e.textStyles.legend = {"Verdana", 9.5, true, true};
    return e;
}

}  // namespace

TEST(KorvexConfig, WriteThenReadGivesEqualEntriesWithFreshIds) {
    ConfigSnapshot s;
    s.graphs = {fullEntry(), GraphEntry::create("smithChart", 1, 1)};
    s.selectedIndex = 1;
    const json doc = decodeConfigText(encodeConfigDocument(s));
    ASSERT_EQ(doc["graphs"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const GraphEntry back = KorvexConfig::entryFromMap(doc["graphs"][i]);
        // The maps hold no id, so equal maps mean every field came back while the ids may differ.
        EXPECT_TRUE(KorvexConfig::entryToMap(back) == KorvexConfig::entryToMap(s.graphs[i])) << i;
        EXPECT_NE(back.id, s.graphs[i].id);
        // Reading the same map twice yields two different ids.
        EXPECT_NE(KorvexConfig::entryFromMap(doc["graphs"][i]).id, back.id);
    }
    EXPECT_EQ(doc["selectedIndex"], 1);
    // The second entry's optional fields are written as nulls, its ports as integers.
    const std::string text = encodeConfigDocument(s);
    // The ports come out as integers, not as 1.0, and the whole document is written on one line.
    EXPECT_NE(text.find(R"("inputPort":1,"outputPort":1,)"), std::string::npos);
    EXPECT_NE(text.find(R"("startFreqMhz":null)"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

// Pins both the set of keys and their order, so a key added, renamed or moved fails this test.
TEST(KorvexConfig, EntryObjectHasExactlyTheNineteenKeysInOrder) {
    const auto j = KorvexConfig::entryToMap(GraphEntry::create("phase", 1, 2));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"chartType", "inputPort", "outputPort", "graphTitle", "showTitle",
                                        "showMarkers", "showLegend", "markerFreqsMhz", "smithDisplayFormat",
                                        "showFreqRange", "startFreqMhz", "stopFreqMhz", "refLevel", "ySpan",
                                        "legendX", "legendY", "markerBoxX", "markerBoxY", "textStyles"}));
}

TEST(KorvexConfig, MissingAndNullKeysTakeDefaults) {
    const GraphEntry e = KorvexConfig::entryFromMap(json::parse(
        R"({"inputPort": 1, "outputPort": 2, "graphTitle": null, "textStyles": {"axisTicks": {"size": 9}}})"));
    GraphEntry expected = GraphEntry::create("magnitudeDB", 1, 2);
    // One "axisTicks" object sets both the x and y tick styles, and its missing fields take Arial
    // and false.
    expected.textStyles.xAxisTicks = expected.textStyles.yAxisTicks = {"Arial", 9, false, false};
    EXPECT_TRUE(KorvexConfig::entryToMap(e) == KorvexConfig::entryToMap(expected));
    EXPECT_EQ(e.graphTitle, "S21");
    EXPECT_TRUE(
        KorvexConfig::entryToMap(KorvexConfig::entryFromMap(json::object())) == KorvexConfig::entryToMap(GraphEntry::create("magnitudeDB", 1, 1)));
}

TEST(KorvexConfig, ValuesOfTheWrongTypeFail) {
    // Each text breaks one type rule. Ports must be JSON integers (1.0 is refused) and must fit
    // the port type, so 4294967296 fails. Flags must be booleans, chartType must be a string, and
    // textStyles and its sizes must have the right kinds.
    const char* bad[] = {
        R"({"inputPort": 1.0})",
        R"({"outputPort": "2"})",
        R"({"showTitle": 1})",
        R"({"chartType": 5})",
        R"({"startFreqMhz": "1"})",
        R"({"textStyles": 3})",
        R"({"textStyles": {"legend": {"size": "big"}}})",
        R"({"inputPort": 4294967296})",
    };
    for (const char* text : bad) EXPECT_ANY_THROW(KorvexConfig::entryFromMap(json::parse(text))) << text;
    EXPECT_ANY_THROW(KorvexConfig::entryFromMap(json::array()));
    EXPECT_THROW(ChartStateRecord::fromJson(json::parse(R"({"markers": [1, "x"]})")), Error);
    EXPECT_THROW(ChartStateRecord::fromJson(json::parse(R"({"loadedFiles": "a.s2p"})")), Error);
    // The top level must be an object, and text cut off mid-value is refused as an Error.
    EXPECT_THROW(decodeConfigText("[1, 2]"), Error);
    EXPECT_THROW(decodeConfigText("{\"graphs\": "), Error);
    // A number beyond a double is no syntax error to the JSON library, but the file is refused alike.
    EXPECT_THROW(decodeConfigText(R"({"graphs": [{"stopFreqMhz": 30e333}]})"), Error);
}

// Positions 9999 and 9000 count as unmoved here, and each coordinate is dropped on its own, so
// legendY and markerBoxX stay while their partners go.
TEST(KorvexConfig, UnmovedPositionsAreLeftOutOneCoordinateAtATime) {
    ChartStateRecord cs;
    cs.legendX = 9999;
    cs.legendY = 8;
    cs.markerBoxX = 100;
    cs.markerBoxY = 9000;
    cs.markers = {1.92};
    cs.loadedFiles = {"/data/a.s2p"};
    const auto j = cs.toJson();
    EXPECT_FALSE(j.contains("legendX"));
    EXPECT_EQ(j["legendY"], 8.0);
    EXPECT_EQ(j["markerBoxX"], 100.0);
    EXPECT_FALSE(j.contains("markerBoxY"));
    const ChartStateRecord back = ChartStateRecord::fromJson(json::parse(j.dump()));
    // A key that was left out reads back as an empty optional, not as a number.
    EXPECT_FALSE(back.legendX.has_value());
    EXPECT_EQ(back.markers, cs.markers);
    EXPECT_EQ(back.loadedFiles, cs.loadedFiles);
}

TEST(KorvexConfig, DocumentKeysAndEmptyList) {
    ConfigSnapshot s;
    std::string text = encodeConfigDocument(s);
    // An empty snapshot still writes "window" as an empty object, while the unset optional parts
    // are not written at all.
    EXPECT_EQ(text, R"({"version":2,"selectedIndex":-1,"graphs":[],"window":{}})");
    s.chartState = ChartStateRecord{};
    s.deembed = DeembedRecord{};
    s.window = WindowSize{1200, 800};
    // simState is a callable that is run when the document is built, not a stored value.
    s.simState = [] { return json{{"startFreq", 0.4}}; };
    const auto j = configDocument(s);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "selectedIndex", "graphs", "chartState", "deembed",
                                              "window", "simState"}));
    EXPECT_EQ(
        j["deembed"].dump(),
        R"({"enabled":false,"inputPath":"","outputPath":"","flipInput":true,"flipOutput":true,"applied":false})");
}

// What a configuration's writer writes its reader reads: a configuration beyond the 64 MiB a
// markers file may hold (a Simulator configuration of a 400,000-point device is 77 MB) loads again;
// one beyond the reader's rule is refused before anything is written, naming the limit.
TEST(KorvexConfig, WhatItsWriterWritesItsReaderReads) {
    ConfigSnapshot s;
    // 65 MiB is 68,157,440 bytes, just past the 64 MiB a markers file may hold, so the
    // configuration must use its own larger limit.
    const std::size_t large = std::size_t{65} << 20;
    s.simState = [large] { return json{{"note", std::string(large, 'x')}}; };
    EXPECT_EQ(
        decodeConfigText(encodeConfigDocument(s))["simState"]["note"].get_ref<const std::string&>().size(),
        large);

    ConfigSnapshot over;
    // The note alone is the limit's size, so the keys and quotes around it push the encoded text
    // over, and encoding throws.
    over.simState = [] { return json{{"note", std::string(kMaxJsonFileBytes, 'x')}}; };
    try {
        (void)encodeConfigDocument(over);
        // Reaching this line means the encoder returned a document over the limit.
        ADD_FAILURE() << "written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "the file would be 129 MB, more than the 128 MB a configuration file may have; nothing "
                     "was written");
    }
    // The reader holds a text to the same rule.
    EXPECT_THROW((void)decodeConfigText(std::string(kMaxJsonFileBytes + 1, ' ')), Error);
}

TEST(KorvexConfig, WindowSizeRules) {
    const std::pair<const char*, bool> measured[] = {
        {" 1280,720\r\n", true}, {"150,900", false}, {"201,201", true}, {"1280", false},
        {"1,2,3", false},        {"", false},        {"a,b", false}};
    // A "width,height" pair parses even with surrounding whitespace and CRLF. One number, three
    // numbers, letters or empty text fail, and so does a width of 150, while 201 by 201 passes.
    for (auto [text, ok] : measured) EXPECT_EQ(parseMeasuredWindowSize(text).has_value(), ok) << text;
    EXPECT_DOUBLE_EQ(parseMeasuredWindowSize("1280,720")->height, 720);
    // 400 by 300 can be restored, while 380 wide or 299 high cannot.
    EXPECT_FALSE(isRestorableWindowSize(380, 700));
    EXPECT_FALSE(isRestorableWindowSize(800, 299));
    EXPECT_TRUE(isRestorableWindowSize(400, 300));
}

namespace {

// Counts every write, so the tests can tell whether loading a path also stored it back.
class MapStore : public KeyValueStore {
  public:
    std::map<std::string, std::string> values;
    int writes = 0;
    std::optional<std::string> getString(const std::string& k) const override {
        auto it = values.find(k);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    void setString(const std::string& k, const std::string& v) override {
        values[k] = v;
        ++writes;
    }
};

}  // namespace

TEST(RememberedPath, OlderJsonPathIsConvertedOnceForThePlotRow) {
    struct Case {
        const char* stored;
        const char* extension;
        std::optional<std::string> expected;
        int writes;
    } cases[] = {
        {"/home/u/cfg/PLOT.JsOn", ".pcf", "/home/u/cfg/PLOT.pcf", 1},
        {"/home/u/cfg/PLOT.pcf", ".pcf", "/home/u/cfg/PLOT.pcf", 0},
        {"/home/u/cfg/SIM.json", ".pcfs", "/home/u/cfg/SIM.json", 0},
        {"", ".pcf", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        MapStore store;
        store.values["key"] = c.stored;
        EXPECT_EQ(loadRememberedPath(store, "key", c.extension), c.expected) << c.stored;
        EXPECT_EQ(store.writes, c.writes) << c.stored;
        if (c.writes) {
            EXPECT_EQ(store.values["key"], *c.expected);
            // The second load finds the converted path already stored, so the count stays at one.
            EXPECT_EQ(loadRememberedPath(store, "key", c.extension), c.expected);
            EXPECT_EQ(store.writes, 1);  // converted once
        }
    }
    MapStore none;
    EXPECT_EQ(loadRememberedPath(none, "korvex_cfg_last_path", ".pcf"), std::nullopt);
    // Each extension has its own default file name.
    EXPECT_EQ(defaultConfigFileName(".pcf"), "PLOT.pcf");
    EXPECT_EQ(defaultConfigFileName(".pcfs"), "SIM_Plot.pcfs");
}

TEST(KorvexConfig, DeeplyNestedTextIsRefusedWithoutCrashing) {
    // A few megabytes of brackets would exhaust the stack of any recursive walk over the document.
    const std::string deep = "{\"graphs\":" + std::string(2000000, '[') + std::string(2000000, ']') + "}";
    EXPECT_THROW(decodeConfigText(deep), Error);
    // Brackets inside texts, behind an escaped quote too, are no nesting.
    const std::string inText = "{\"graphs\":[],\"graphTitle\":\"\\\"" + std::string(1000, '[') + "\"}";
    // A bracket inside a string, even after an escaped quote, does not count as nesting, so this
    // text decodes.
    EXPECT_NO_THROW(decodeConfigText(inText));
}

/*
 * Drives applyConfigDocument with each ConfigReader against a RecordingTarget, which logs every
 * call as a short string and holds each wait's continuation in a queue. The read helper applies a
 * parsed document and then runs the queued waits, so the finished result and the exact order of
 * calls can be checked. A parameterised table pins how the readers row, plotLoader and simLoader
 * differ. The other tests cover apply order, de-embedding, marker range rules, failures that
 * change nothing, listed files that cannot be read, and simulator snapshots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "chart/marker_model.h"
#include "config/config_reader.h"

using namespace korvex;
using nlohmann::json;
using Outcome = ConfigReadResult::Outcome;

namespace {

// Records what a reader does to the tab, in order; waits hold their continuation until run.
class RecordingTarget : public ConfigTarget {
  public:
    // Returned by hasChart and hasSimulator; read() sets them per run to simulate a tab without a
    // ready chart or without a simulator.
    bool chart = true;
    bool simulator = true;
    // Every target call as text, in the order made; tests match whole entries or prefixes via
    // called().
    std::vector<std::string> calls;
    // Continuations handed to wait(); they run only in runWaits, and clearing the deque drops them
    // unrun.
    std::deque<std::function<void()>> waits;
    std::vector<GraphEntry> entries;

    // Loops until the deque is empty, because a continuation may call wait() again and queue more
    // work. The front is moved out and popped before it runs, so a push made inside f cannot
    // disturb the callable being run.
    void runWaits() {
        while (!waits.empty()) {
            auto f = std::move(waits.front());
            waits.pop_front();
            f();
        }
    }
    // Formats a double without trailing zeros. For example, 1.5 gives "1.500000" and is trimmed to
    // "1.5"; 900 gives "900." and loses the dot; 0 becomes "0.", then "0". This keeps logged
    // ranges like "y -40..0" short.
    static std::string n(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // rfind from position 0 only matches at the start, so this is a starts-with test. For example,
    // "sim " matches "sim 0 blocks".
    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // Logs the entry count and the selected index, then keeps the entries so tests can inspect
    // their fields.
    void applyEntries(std::vector<GraphEntry> e, int sel) override {
        calls.push_back("entries " + std::to_string(e.size()) + " @" + std::to_string(sel));
        entries = std::move(e);
    }
    bool hasChart() const override { return chart; }
    void restoreDeembedState(const DeembedRecord& d) override {
        calls.push_back(std::string("deembed ") + (d.enabled ? "on " : "off ") + d.inputPath);
    }
    void clearFiles() override { calls.push_back("clearFiles"); }
    // Paths the fake chart cannot read, and what it says of those it reads with warnings.
    std::vector<std::string> unreadable;
    std::vector<std::string> warned;
    // Logs all paths in one call. Each path listed in unreadable gets a notLoaded record whose
    // cause is numbered by its position among the failures, so the first is "cause 1". The warned
    // list is passed whole, whatever paths were asked for. done runs before this returns, so no
    // wait sits between the load and what follows.
    void loadFiles(const std::vector<std::string>& p,
                   std::function<void(const ListedFilesLoad&)> done) override {
        std::string s = "load";
        ListedFilesLoad load;
        for (const auto& x : p) {
            s += " " + x;
            if (std::find(unreadable.begin(), unreadable.end(), x) != unreadable.end())
                load.notLoaded.push_back({x, "cause " + std::to_string(load.notLoaded.size() + 1)});
        }
        load.warned = warned;
        calls.push_back(s);
        done(load);
    }
    // First argument is the output port, second the input: an entry with input 1 and output 2 logs
    // "param 2,1".
    void showSingleParam(int o, int i) override {
        calls.push_back("param " + std::to_string(o) + "," + std::to_string(i));
    }
    void setChartTypeByName(const std::string& s) override { calls.push_back("type " + s); }
    void setFreqRangeGhz(double a, double b) override { calls.push_back("freq " + n(a) + ".." + n(b)); }
    void setYRange(double a, double b) override { calls.push_back("y " + n(a) + ".." + n(b)); }
    void setSmithFormatByName(const std::string& s) override { calls.push_back("smith " + s); }
    void setShowLegend(bool b) override { calls.push_back(std::string("legend ") + (b ? "1" : "0")); }
    void setShowMarkerBox(bool b) override { calls.push_back(std::string("box ") + (b ? "1" : "0")); }
    void setShowHoverInfo(bool b) override { calls.push_back(std::string("hover ") + (b ? "1" : "0")); }
    void setShowMarkerTable(bool b) override { calls.push_back(std::string("table ") + (b ? "1" : "0")); }
    void setLegendOffset(double x, double y) override { calls.push_back("legendAt " + n(x) + "," + n(y)); }
    void setMarkerBoxOffset(double x, double y) override { calls.push_back("boxAt " + n(x) + "," + n(y)); }
    void replaceMarkersGhz(const std::vector<double>& g) override {
        std::string s = "markers";
        for (double v : g) s += " " + n(v);
        calls.push_back(s);
    }
    void reapplyDeembedLater() override { calls.push_back("reapplyDeembedLater"); }
    bool hasSimulator() const override { return simulator; }
    void applySimSnapshot(SimulatorSnapshot s) override {
        calls.push_back("sim " + std::to_string(s.inputBlocks.size()) + " blocks");
    }
    void restoreWindowSizeLater(double w, double h) override {
        calls.push_back("window " + n(w) + "x" + n(h));
    }
    // Only records the delay and queues the continuation; nothing after the wait happens until
    // runWaits.
    void wait(int ms, std::function<void()> then) override {
        calls.push_back("wait " + std::to_string(ms));
        waits.push_back(std::move(then));
    }
};

// One read's target, the last result handed to done, and how often done ran; tests require exactly
// one call.
struct Run {
    RecordingTarget target;
    std::optional<ConfigReadResult> result;
    int doneCalls = 0;
};

// Returns the Run on the heap so its address stays fixed: the done callback holds a raw pointer to
// it, and moving the unique_ptr out does not move the Run. Waits are drained before returning, so
// a read that waits is finished when the caller looks.
std::unique_ptr<Run> read(ConfigReader reader, const std::string& text, bool chart = true,
                          std::vector<std::string> unreadable = {}, std::vector<std::string> warned = {},
                          bool simulator = true) {
    auto run = std::make_unique<Run>();
    run->target.chart = chart;
    run->target.simulator = simulator;
    run->target.unreadable = std::move(unreadable);
    run->target.warned = std::move(warned);
    Run* r = run.get();
    applyConfigDocument(reader, json::parse(text), run->target, [r](const ConfigReadResult& res) {
        r->result = res;
        ++r->doneCalls;
    });
    run->target.runWaits();
    return run;
}

// One row per reader of the readers' difference table.
struct ReaderRow {
    ConfigReader reader;
    const char* name;
    bool takesPcf, takesPcfsUpper, takesJson;
    Outcome withoutGraphs;
    int waitMs;
    bool simWithoutChartState, simWithChartState;
    bool windowWithoutChartState;
    Outcome withoutChart;
    const char* pathKey;
    const char* success;
    const char* failure;
};

class ReaderDifferences : public ::testing::TestWithParam<ReaderRow> {};

}  // namespace

// Every check runs against a fresh Run, so one document's calls never leak into another's
// expectations.
TEST_P(ReaderDifferences, FollowTheTable) {
    const ReaderRow& row = GetParam();
    const ConfigReaderRules& rules = rulesFor(row.reader);

    // The .PCFS path is upper case, so a reader marked as taking it must match the extension
    // regardless of case.
    EXPECT_EQ(acceptsConfigPath(row.reader, "/cfg/PLOT.pcf"), row.takesPcf);
    EXPECT_EQ(acceptsConfigPath(row.reader, "/cfg/SIM_Plot.PCFS"), row.takesPcfsUpper);
    EXPECT_EQ(acceptsConfigPath(row.reader, "/cfg/old.json"), row.takesJson);

    // Missing "graphs": refused with nothing applied, or read as no entries.
    auto noGraphs = read(row.reader, R"({"selectedIndex": 0, "window": {"width": 900, "height": 700}})");
    ASSERT_EQ(noGraphs->doneCalls, 1);
    EXPECT_EQ(noGraphs->result->outcome, row.withoutGraphs);
    // A read that accepts a document without "graphs" still applies an empty list with selection
    // 0.
    EXPECT_EQ(noGraphs->target.called("entries 0 @0"), row.withoutGraphs == Outcome::applied);
    if (row.withoutGraphs == Outcome::refused) {
        EXPECT_TRUE(noGraphs->target.calls.empty());
    }

    // The pause between clearing and loading the listed files.
    auto files = read(row.reader, R"({"graphs": [], "chartState": {"loadedFiles": ["/d/a.s2p"]}})");
    // The document lists one file, so the reader must clear, wait its own delay and then load;
    // only the delay differs between rows.
    EXPECT_TRUE(files->target.called("wait " + std::to_string(row.waitMs)));

    // The simulator snapshot and the window, with and without a chart state.
    const char* withoutCs =
        R"({"graphs": [], "simState": {"n": 1}, "window": {"width": 900, "height": 700}})";
    const char* withCs =
        R"({"graphs": [], "chartState": {}, "simState": {"n": 1}, "window": {"width": 900, "height": 700}})";
    // Both documents carry a snapshot and a window; they differ only in having an empty
    // chartState.
    auto a = read(row.reader, withoutCs);
    auto b = read(row.reader, withCs);
    EXPECT_EQ(a->result->outcome, Outcome::applied);
    EXPECT_EQ(a->target.called("sim "), row.simWithoutChartState);
    EXPECT_EQ(b->target.called("sim "), row.simWithChartState);
    EXPECT_EQ(a->target.called("window 900x700"), row.windowWithoutChartState);
    // With a chart state present, every reader restores the window size.
    EXPECT_TRUE(b->target.called("window 900x700"));

    // A tab whose chart is not ready.
    auto noChart = read(row.reader, withCs, false);
    EXPECT_EQ(noChart->result->outcome, row.withoutChart);
    if (row.withoutChart == Outcome::failed) {
        EXPECT_TRUE(noChart->target.calls.empty());
    }

    EXPECT_EQ(rules.pathKey, row.pathKey);
    EXPECT_EQ(rules.successPrefix, row.success);
    EXPECT_EQ(rules.failurePrefix, row.failure);
}

// Row "row" accepts all three extensions, reads missing graphs as none, waits 100 ms, applies the
// snapshot and window only with a chart state, still applies with no chart, and has no path key.
// plotLoader takes .pcf only, refuses missing graphs, waits 80 ms, never applies the snapshot, and
// fails without a chart. simLoader takes .PCFS only and applies the snapshot either way.
INSTANTIATE_TEST_SUITE_P(
    ConfigReaders, ReaderDifferences,
    ::testing::Values(ReaderRow{ConfigReader::row, "row", true, true, true, Outcome::applied, 100, false,
                                true, false, Outcome::applied, "", "Loaded: ", "Load failed: "},
                      ReaderRow{ConfigReader::plotLoader, "plot", true, false, false, Outcome::refused, 80,
                                false, false, true, Outcome::failed, "korvex_cfg_last_path",
                                "Config loaded: ", "Config load failed: "},
                      ReaderRow{ConfigReader::simLoader, "sim", false, true, false, Outcome::refused, 80,
                                true, true, true, Outcome::failed, "korvex_sim_cfg_last_path",
                                "Sim config loaded: ", "Sim config load failed: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected order shows the selected entry applied first, then clear, de-embed restore, wait
// and load. Only after loading do the port, chart state views, markers, de-embed re-run and window
// follow. markerBoxY alone, without markerBoxX, gives no "boxAt" call, so the box offset needs
// both ends.
TEST(ConfigReader, ChartStateIsAppliedAfterTheListedFilesAreLoaded) {
    auto run = read(ConfigReader::plotLoader, R"({
        "version": 2, "selectedIndex": 0,
        "graphs": [{"chartType": "smithChart", "inputPort": 1, "outputPort": 2}],
        "chartState": {"chartType": "table", "freqStartGhz": 1, "freqEndGhz": 2, "yMin": -40, "yMax": 0,
                       "smithFormat": "logPhase", "showLegend": false, "showMarkerBox": true,
                       "showHoverInfo": false, "showMarkerTable": true, "legendX": 20, "legendY": 8,
                       "markerBoxY": 40, "markers": [1.5, 1.75], "loadedFiles": ["/d/a.s2p", "/d/b.s2p"]},
        "deembed": {"enabled": true, "inputPath": "/d/fix.s2p", "outputPath": "", "applied": true},
        "window": {"width": 1200, "height": 800}})");
    ASSERT_EQ(run->result->outcome, Outcome::applied);
    EXPECT_EQ(run->target.calls,
              (std::vector<std::string>{"entries 1 @0", "clearFiles", "deembed on /d/fix.s2p", "wait 80",
                                        "load /d/a.s2p /d/b.s2p", "param 2,1", "type table", "freq 1..2",
                                        "y -40..0", "smith logPhase", "legend 0", "box 1", "hover 0",
                                        "table 1", "legendAt 20,8", "markers 1.5 1.75", "reapplyDeembedLater",
                                        "window 1200x800"}));
    // The chart state's "table" type reaches the chart, but the stored entry keeps its own type.
    EXPECT_EQ(run->target.entries[0].chartType, "smithChart");
}

// De-embedding comes back as the chart showed it: re-run only when it was applied at the save, and
// never with a fixture whose name the fixture rows refuse, which is named and left out.
TEST(ConfigReader, DeEmbeddingIsReRunOnlyAsSaved) {
    // restored is the exact logged de-embed call, rerun whether reapplyDeembedLater is called,
    // note the text the result must carry.
    struct Case {
        const char* deembed;
        const char* restored;
        bool rerun;
        std::string note;
    } cases[] = {
        {R"({"enabled": true, "inputPath": "/d/fix.s2p", "applied": true})", "deembed on /d/fix.s2p", true,
         ""},
        {R"({"enabled": true, "inputPath": "/d/fix.s2p", "applied": false})", "deembed on /d/fix.s2p", false,
         ""},
        {R"({"enabled": false, "inputPath": "/d/fix.s2p", "applied": true})", "deembed off /d/fix.s2p", false,
         ""},
        // Written before "applied" was read: taken as applied while enabled.
        {R"({"enabled": true, "inputPath": "/d/fix.s2p"})", "deembed on /d/fix.s2p", true, ""},
        {R"({"enabled": true, "inputPath": "/d/thru.txt", "outputPath": "/d/out.s2p", "applied": true})",
         "deembed on ", false,
         "not loaded: de-embedding fixture thru.txt (a fixture row takes .s2p and .snp files only)"},
    };
    // Each case sits in a plotLoader document with no graphs and an empty chart state, so only
    // de-embedding varies.
    for (const Case& c : cases) {
        auto run = read(ConfigReader::plotLoader,
                        std::string(R"({"graphs": [], "chartState": {}, "deembed": )") + c.deembed + "}");
        ASSERT_TRUE(run->result) << c.deembed;
        EXPECT_EQ(run->result->outcome, Outcome::applied) << c.deembed;
        const auto& calls = run->target.calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.restored), calls.end()) << c.deembed;
        EXPECT_EQ(run->target.called("reapplyDeembedLater"), c.rerun) << c.deembed;
        EXPECT_EQ(run->result->note, c.note) << c.deembed;
    }
}

// The wait's continuation is never run; the test expects that destroying it unrun calls done once
// with a failed outcome, rather than leaving the caller waiting forever.
TEST(ConfigReader, AReadWhoseWaitIsDroppedReportsNotDone) {
    RecordingTarget t;
    int done = 0;
    ConfigReadResult res;
    applyConfigDocument(ConfigReader::plotLoader,
                        json::parse(R"({"graphs": [], "chartState": {"loadedFiles": ["/a.s2p"]}})"), t,
                        [&](const ConfigReadResult& r) {
                            res = r;
                            ++done;
                        });
    EXPECT_EQ(done, 0);
    t.waits.clear();  // the tab went away while the read waited
    EXPECT_EQ(done, 1);
    EXPECT_EQ(res.outcome, Outcome::failed);
}

// A range is set only when both ends are present and start is strictly below end. For example,
// 2..1 and 0..0 are skipped, and 0.5..3 with -1..3 are set.
TEST(ConfigReader, ViewsAreSetOnlyWhenBothEndsAreInOrder) {
    struct Case {
        const char* chartState;
        bool freq, y;
    } cases[] = {{R"({"freqStartGhz": 2, "freqEndGhz": 1, "yMin": 0, "yMax": 0})", false, false},
                 {R"({"freqStartGhz": 2, "yMax": 3})", false, false},
                 {R"({"freqStartGhz": 0.5, "freqEndGhz": 3, "yMin": -1, "yMax": 3})", true, true}};
    for (const Case& c : cases) {
        // The row reader accepts a document without "graphs", so the chart state alone is under
        // test.
        auto run = read(ConfigReader::row, std::string(R"({"chartState": )") + c.chartState + "}");
        EXPECT_EQ(run->target.called("freq "), c.freq) << c.chartState;
        EXPECT_EQ(run->target.called("y "), c.y) << c.chartState;
        // No listed files: the data sets stay; missing markers clear them; no de-embedding re-run.
        EXPECT_FALSE(run->target.called("clearFiles"));
        // A chart state without "markers" still replaces markers with an empty list, clearing
        // those already placed.
        EXPECT_TRUE(run->target.called("markers"));
        EXPECT_FALSE(run->target.called("reapplyDeembedLater"));
        // A chart state with no chartType sets the chart to magnitudeDB.
        EXPECT_TRUE(run->target.called("type magnitudeDB"));
    }
}

// A graph entry's markers pass the rule of the marker field that typed them, so that what the
// program writes from them always opens again. A stored marker the rule refuses (earlier versions
// wrote some below 0 MHz) is left out and named; the rest of the file loads.
TEST(ConfigReader, AGraphEntrysMarkersOutsideTheMarkerFieldsRuleAreLeftOutAndNamed) {
    // Refused values are quoted with one decimal in some cases and as written in others (-500.0
    // for "-500.00" but -0.01 for "-0.01"); the expectations pin both.
    const std::string below = "graph 2's 'markerFreqsMhz': a marker must be at least 0 MHz, not ";
    const std::string above =
        "graph 2's 'markerFreqsMhz': a marker is 99999999999.0 MHz, more than the 10000000.0 MHz a sweep "
        "may reach";
    struct Case {
        std::string markers;
        std::string kept;
        std::string note;
    };
    // Tokens the rule refuses are dropped and the rest are rejoined with ", ". Unparseable text
    // such as "abc" is kept, so " -500.00 , abc,1980.00" becomes "abc, 1980.00". The ends 0 and
    // 10000000 MHz are both kept.
    const Case cases[] = {
        {"-500.00, 99999999999.00", "", "markers left out: " + below + "-500.0; " + above},
        {"1920, -0.01", "1920", "markers left out: " + below + "-0.01"},
        {" -500.00 , abc,1980.00", "abc, 1980.00", "markers left out: " + below + "-500.0"},
        {"0.00, 10000000.00", "0.00, 10000000.00", ""},
        {"1920, abc, 1980", "1920, abc, 1980", ""},
    };
    for (const Case& c : cases) {
        // A second entry with good markers, and a window, around the one under test.
        const json doc = {{"graphs", {{{"markerFreqsMhz", "2400.00"}}, {{"markerFreqsMhz", c.markers}}}},
                          {"selectedIndex", 1},
                          {"window", {{"width", 900}, {"height", 700}}}};
        // Going through dump() and read() runs the same parse path that text from disk takes.
        auto run = read(ConfigReader::plotLoader, doc.dump());
        ASSERT_TRUE(run->result) << c.markers;
        EXPECT_EQ(run->result->outcome, Outcome::applied) << run->result->error;
        EXPECT_EQ(run->result->note, c.note) << c.markers;
        ASSERT_EQ(run->target.entries.size(), 2u);
        EXPECT_EQ(run->target.entries[0].markerFreqsMhz, "2400.00");
        EXPECT_EQ(run->target.entries[1].markerFreqsMhz, c.kept);
        EXPECT_TRUE(run->target.called("window 900x700")) << c.markers;
    }
}

// The chart state's markers follow the same rule: those it refuses are left out and named after the
// listed files the read could not load, and the others are placed.
TEST(ConfigReader, AChartStatesMarkersOutsideTheRuleAreLeftOutAndNamed) {
    for (const ConfigReader reader : {ConfigReader::row, ConfigReader::plotLoader, ConfigReader::simLoader}) {
        auto run = read(reader,
                        R"({"graphs": [], "chartState": {"markers": [1.5, -0.5, 10000.5, 2.25],
                            "loadedFiles": ["gone.s2p"]}})",
                        true, {"gone.s2p"});
        ASSERT_TRUE(run->result);
        EXPECT_EQ(run->result->outcome, Outcome::applied) << run->result->error;
        EXPECT_TRUE(run->target.called("markers 1.5 2.25"));
        EXPECT_EQ(
            run->result->note,
            "not loaded: gone.s2p (cause 1); markers left out: 'markers': a marker must be at least 0 MHz, "
            "not -500.0; 'markers': a marker is 10000500.0 MHz, more than the 10000000.0 MHz a sweep may "
            "reach");
    }
}

TEST(ConfigReader, AFailureStopsWhereItHappened) {
    // A bad entry: nothing changes at all.
    auto badEntry = read(
        ConfigReader::plotLoader,
        R"({"graphs": [{"inputPort": 1}, {"inputPort": 1.0}], "window": {"width": 900, "height": 700}})");
    EXPECT_EQ(badEntry->result->outcome, Outcome::failed);
    EXPECT_NE(badEntry->result->error.find("inputPort"), std::string::npos);
    EXPECT_TRUE(badEntry->target.calls.empty());

    // More markers than a chart takes, in the chart state or an entry: refused before anything changes.
    std::string ones = "1";
    // The starting "1" plus one more per pass gives kMaxChartMarkers + 1 values, exactly one over
    // the limit.
    for (std::size_t i = 1; i <= kMaxChartMarkers; ++i) ones += ",1";
    for (const std::string& text :
         {R"({"graphs": [{"inputPort": 1}], "chartState": {"markers": [)" + ones + "]}}",
          R"({"graphs": [{"markerFreqsMhz": ")" + ones + R"("}]})"}) {
        auto run = read(ConfigReader::plotLoader, text);
        EXPECT_EQ(run->result->outcome, Outcome::failed);
        EXPECT_NE(
            run->result->error.find(" holds " + std::to_string(kMaxChartMarkers + 1) + " markers, more than"),
            std::string::npos);
        EXPECT_TRUE(run->target.calls.empty());
    }

    // A simulator snapshot the tab would refuse: nothing changes, the cause names the field.
    for (const char* sim : {R"({"inputPortIndex": 0})", R"({"outputBranches": {"0": []}})"}) {
        auto run =
            read(ConfigReader::simLoader,
                 std::string(R"({"graphs": [{"inputPort": 1}], "chartState": {}, "simState": )") + sim + "}");
        EXPECT_EQ(run->result->outcome, Outcome::failed) << sim;
        EXPECT_NE(run->result->error.find("port numbers start at 1"), std::string::npos)
            << run->result->error;
        EXPECT_TRUE(run->target.calls.empty()) << sim;
    }

    // A failing simulator snapshot ends the read before the window; done is called once.
    class Throwing : public RecordingTarget {
        void applySimSnapshot(SimulatorSnapshot) override {
            throw std::runtime_error("'numPoints' is not a number");
        }
    } t;
    int done = 0;
    ConfigReadResult res;
    applyConfigDocument(
        ConfigReader::simLoader,
        json::parse(R"({"graphs": [], "simState": {}, "window": {"width": 900, "height": 700}})"), t,
        [&](const ConfigReadResult& r) {
            res = r;
            ++done;
        });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(res.outcome, Outcome::failed);
    EXPECT_EQ(res.error, "'numPoints' is not a number");
    EXPECT_FALSE(t.called("window"));
}

// Each document holds valid graphs, files, de-embedding and a window around one malformed field.
// The read must fail, name the field, and make no call at all, so the whole document is checked
// before any record is applied.
TEST(ConfigReader, ADocumentWithABrokenRecordChangesNothingAndNamesTheCause) {
    // Records that would each apply (graphs, files, de-embedding, window) around the broken one.
    const std::string graphs = R"("graphs": [{"inputPort": 2, "outputPort": 1}], "selectedIndex": 0, )";
    const std::string window = R"(, "window": {"width": 900, "height": 700})";
    const std::string files = R"("loadedFiles": ["amp.s2p"])";
    const std::string deembed = R"("deembed": {"enabled": true, "inputPath": "fix.s2p"})";
    struct Case {
        ConfigReader reader;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {ConfigReader::row, R"("chartState": {"markers": ["x"], )" + files + "}, " + deembed,
         "'markers' is not a list of numbers"},
        {ConfigReader::plotLoader, R"("chartState": {"markers": [2.4], "loadedFiles": [1]}, )" + deembed,
         "'loadedFiles' is not a list of texts"},
        {ConfigReader::plotLoader, R"("chartState": {)" + files + R"(}, "deembed": {"enabled": "yes"})",
         "'enabled' is not a bool"},
        {ConfigReader::simLoader,
         R"("chartState": {"markers": [2.4], )" + files + R"(}, "simState": {"inputPortIndex": 0})",
         "port numbers start at 1"},
        {ConfigReader::row, R"("chartState": {"chartType": 1, )" + files + "}",
         "'chartType' is not a string"},
    };
    for (const Case& c : cases) {
        const std::string text = "{" + graphs + c.body + window + "}";
        auto run = read(c.reader, text);
        ASSERT_TRUE(run->result) << text;
        EXPECT_EQ(run->result->outcome, Outcome::failed) << text;
        EXPECT_NE(run->result->error.find(c.error), std::string::npos) << run->result->error;
        // On failure the first stray call is printed to show how far the read got.
        EXPECT_TRUE(run->target.calls.empty())
            << text << "\n"
            << (run->target.calls.empty() ? "" : run->target.calls.front());
    }
    // graphs given as an object, a graph that is not an object, and a text selectedIndex each fail
    // even for the lenient row reader.
    for (const char* text :
         {R"({"graphs": {}})", R"({"graphs": [3]})", R"({"graphs": [], "selectedIndex": "1"})"})
        EXPECT_EQ(read(ConfigReader::row, text)->result->outcome, Outcome::failed) << text;
}

// A simulator snapshot gives back the sets its chart shows from the data it holds: the files an
// older save listed for them are neither cleared nor read, so a file gone or read with warnings
// since is not named. Without a snapshot applied, the listed files are read as ever.
TEST(ConfigReader, ASimulatorSnapshotGivesBackTheSetsWithoutReadingTheListedFiles) {
    const std::string files =
        R"("chartState": {"markers": [2.4], "loadedFiles": ["/d/gone.s2p", "/d/amp75.s2p"]})";
    // The snapshot has no input blocks, so it logs "sim 0 blocks" yet still replaces reading the
    // listed files.
    const std::string withSim = R"({"graphs": [], )" + files + R"(, "simState": {"inputBlocks": []}})";
    const std::string withoutSim = R"({"graphs": [], )" + files + "}";
    struct Case {
        const char* what;
        ConfigReader reader;
        // A reference to withSim or withoutSim, which outlive the loop.
        const std::string& text;
        bool simulator;
        bool readsFiles;
    } cases[] = {
        {"dropped", ConfigReader::simLoader, withSim, true, false},
        {"Cfg. Load", ConfigReader::row, withSim, true, false},
        {"no snapshot", ConfigReader::simLoader, withoutSim, true, true},
        {"a tab without a simulator", ConfigReader::row, withSim, false, true},
    };
    for (const Case& c : cases) {
        // Every run makes /d/gone.s2p unreadable and reports a warning for amp75.s2p. These show
        // up in the note only when files are actually read.
        auto run =
            read(c.reader, c.text, true, {"/d/gone.s2p"}, {"amp75.s2p (referred to 75 ohms)"}, c.simulator);
        const std::string what = c.what;
        ASSERT_EQ(run->doneCalls, 1) << what;
        EXPECT_EQ(run->result->outcome, Outcome::applied) << what;
        EXPECT_EQ(run->target.called("sim "), !c.readsFiles) << what;
        EXPECT_TRUE(run->target.called("markers 2.4")) << what;
        // Clearing, waiting and loading happen together or not at all, depending on whether a
        // snapshot was applied.
        for (const char* step : {"clearFiles", "wait ", "load "})
            EXPECT_EQ(run->target.called(step), c.readsFiles) << what << ": " << step;
        EXPECT_EQ(run->result->note,
                  c.readsFiles
                      ? "not loaded: gone.s2p (cause 1); read with warnings: amp75.s2p (referred to 75 ohms)"
                      : "")
            << what;
    }
}

// All listed files go to one load call in order. Only the unreadable ones are named, by file name
// alone: the backslash path C:\old\c.s2p is shown as c.s2p. The markers and window still apply.
TEST(ConfigReader, ListedFilesThatCannotBeReadAreNamedAndTheRestIsApplied) {
    const char* text = R"({"graphs": [], "chartState": {"markers": [2.4],
                           "loadedFiles": ["/d/gone.s2p", "/d/b.s2p", "C:\\old\\c.s2p"]},
                           "window": {"width": 900, "height": 700}})";
    for (ConfigReader reader : {ConfigReader::row, ConfigReader::plotLoader}) {
        auto run = read(reader, text, true, {"/d/gone.s2p", "C:\\old\\c.s2p"});
        // called() matches a prefix, so this holds although the third path follows.
        EXPECT_TRUE(run->target.called("load /d/gone.s2p /d/b.s2p"));
        EXPECT_TRUE(run->target.called("markers 2.4"));
        EXPECT_TRUE(run->target.called("window 900x700"));
        ASSERT_EQ(run->result->outcome, Outcome::applied);
        EXPECT_EQ(run->result->note, "not loaded: gone.s2p (cause 1); c.s2p (cause 2)");
    }
    // Files read with warnings are named after those not loaded, and alone when all loaded.
    auto warned = read(ConfigReader::row, text, true, {"/d/gone.s2p"}, {"b.s2p (cut short)"});
    EXPECT_EQ(warned->result->note, "not loaded: gone.s2p (cause 1); read with warnings: b.s2p (cut short)");
    warned = read(ConfigReader::row, text, true, {}, {"b.s2p (cut short)"});
    EXPECT_EQ(warned->result->note, "read with warnings: b.s2p (cut short)");
}

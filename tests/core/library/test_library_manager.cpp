#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/library_manager.h"

using namespace korvex;

namespace {

// Values in nH and pF; the index lists them out of order on purpose.
const char* const kIndex = R"([
  {"pn": "L-3N3", "val": 3.3e-9, "type": "L"},
  {"pn": "C-1R0", "val": 1.0e-12, "type": "C", "vendor": "Modelled", "series": "TC"},
  {"pn": "L-1N0", "val": 1.0e-9, "type": "L", "vendor": "Modelled", "series": "TL"},
  {"pn": "L-1N1", "val": 1.1e-9, "type": "L"},
  {"pn": "L-2N2", "val": 2.2e-9, "type": "L"},
  {"pn": "L-1N5", "val": 1.5e-9, "type": "L"},
  {"pn": "C-0R5", "val": 0.5e-12, "type": "C", "extra": [1, 2]},
  {"pn": "L-4N7", "val": 4.7e-9, "type": "L"},
  {"pn": "L-6N8", "val": 6.8e-9, "type": "L"},
  {"pn": "L-10N", "val": 10e-9, "type": "L"},
  {"pn": "L-12N", "val": 12e-9, "type": "L"}
])";

std::vector<std::string> pns(const std::vector<ComponentDef>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.pn);
    return out;
}

LibraryManager loadedLibrary(const char* text = kIndex, const std::string& folder = "/lib") {
    LibraryManager lib;
    EXPECT_TRUE(lib.loadIndexText(text, folder)) << lib.lastError();
    return lib;
}

}  // namespace

TEST(LibraryManager, SortsByValueAndKeepsLabels) {
    const LibraryManager lib = loadedLibrary();
    ASSERT_TRUE(lib.loaded());
    EXPECT_EQ(pns(lib.components()),
              (std::vector<std::string>{"C-0R5", "C-1R0", "L-1N0", "L-1N1", "L-1N5", "L-2N2", "L-3N3",
                                        "L-4N7", "L-6N8", "L-10N", "L-12N"}));
    EXPECT_EQ(lib.vendorLabel(), "Modelled");
    const LibrarySummary l = lib.summary("L");
    EXPECT_EQ(l.count, 9u);
    EXPECT_DOUBLE_EQ(l.minVal, 1.0e-9);
    EXPECT_DOUBLE_EQ(l.maxVal, 12e-9);
    EXPECT_EQ(l.series, "TL");
    EXPECT_EQ(lib.summary("C").vendor, "");  // the first capacitor in value order has no label
    EXPECT_EQ(lib.summary("R").count, 0u);
}

TEST(LibraryManager, NearestValueTiesGoToTheLowerPart) {
    const LibraryManager lib = loadedLibrary();
    struct Case {
        const char* type;
        double value;
        double nearest;
    };
    const Case cases[] = {
        {"L", 1.05e-9, 1.0e-9},  // halfway: the lower one, though 1.05 - 1.0 and 1.1 - 1.05 differ in binary
        {"L", 1.3e-9, 1.1e-9},   // halfway between 1.1 and 1.5
        {"L", 5.75e-9, 4.7e-9},  // halfway between 4.7 and 6.8
        {"L", 1.31e-9, 1.5e-9},  // just past halfway
        {"L", 0.0, 1.0e-9},      // below the list
        {"L", 1.0, 12e-9},       // far above it
        {"C", 0.75e-12, 0.5e-12},                     // halfway between the two capacitors
        {"C", 0.9e-12, 1.0e-12},  {"R", 47.0, 47.0},  // no part of the letter: the value itself
    };
    for (const Case& c : cases) {
        const auto part = lib.stepFrom(c.type, c.value, 0);
        EXPECT_DOUBLE_EQ(part ? part->val : c.value, c.nearest) << c.type << " " << c.value;
    }
    EXPECT_EQ(lib.nearestIndex("L", 5.75e-9), 5u);
    EXPECT_EQ(lib.nearestIndex("C", 0.75e-12), 0u);
    EXPECT_FALSE(lib.nearestIndex("R", 1.0));
}

TEST(LibraryManager, FindRangeClampsToTheTypesParts) {
    const LibraryManager lib = loadedLibrary();
    struct Case {
        const char* type;
        int span;
        double value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // nearest is the second inductor: the first six
        {"L", 4, 1.1e-9, {"L-1N0", "L-1N1", "L-1N5", "L-2N2", "L-3N3", "L-4N7"}},
        // in the middle: nine parts
        {"L", 4, 3.3e-9, {"L-1N0", "L-1N1", "L-1N5", "L-2N2", "L-3N3", "L-4N7", "L-6N8", "L-10N", "L-12N"}},
        // near the top: fewer than nine
        {"L", 4, 12e-9, {"L-3N3", "L-4N7", "L-6N8", "L-10N", "L-12N"}},
        {"L", 4, 11e-9, {"L-2N2", "L-3N3", "L-4N7", "L-6N8", "L-10N", "L-12N"}},  // tie: 10 nH is the centre
        {"L", 1, 1.3e-9, {"L-1N0", "L-1N1", "L-1N5"}},  // the tie takes 1.1 as the centre
        {"L", 0, 2.0e-9, {"L-2N2"}},
        {"L", -3, 2.0e-9, {"L-2N2"}},  // a negative span counts as 0
        {"C", 4, 3e-12, {"C-0R5", "C-1R0"}},
        {"R", 4, 1.0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pns(lib.findRange(c.type, c.span, c.value)), c.expected) << c.type << " " << c.value;
    }

    const LibraryManager single = loadedLibrary(R"([{"pn": "only", "val": 2e-9, "type": "L"}])");
    EXPECT_EQ(pns(single.findRange("L", 4, 50e-9)), std::vector<std::string>{"only"});
}

TEST(LibraryManager, ExactAndSteppedParts) {
    const LibraryManager lib = loadedLibrary();
    ASSERT_TRUE(lib.findExact("L", 2.2e-9));
    EXPECT_EQ(lib.findExact("L", 2.2e-9)->pn, "L-2N2");
    EXPECT_EQ(lib.findExact("L", 2.2e-9 + 5e-16)->pn, "L-2N2");
    EXPECT_FALSE(lib.findExact("L", 2.2e-9 + 2e-15));
    EXPECT_FALSE(lib.findExact("C", 2.2e-9));  // the letter must match too

    struct Step {
        double from;
        int steps;
        const char* expected;
    };
    const Step steps[] = {
        {2.2e-9, 1, "L-3N3"}, {2.2e-9, -1, "L-1N5"},
        {2.0e-9, 3, "L-6N8"}, {1.0e-9, -1, "L-1N0"},  // clamped at the bottom
        {10e-9, 20, "L-12N"},                         // clamped at the top
        {1.3e-9, 1, "L-1N5"},                         // from a halfway value: the lower part is the start
    };
    for (const Step& s : steps) {
        const auto part = lib.stepFrom("L", s.from, s.steps);
        ASSERT_TRUE(part) << s.from;
        EXPECT_EQ(part->pn, s.expected) << s.from << " " << s.steps;
    }
    EXPECT_FALSE(lib.stepFrom("R", 50.0, 1));
}

TEST(LibraryManager, BadIndexLeavesTheLibraryEmptyAndRetries) {
    const char* const bad[] = {
        "",
        "not json",
        R"({"pn": "L-1N0", "val": 1e-9, "type": "L"})",                              // not a list
        R"([{"pn": "L-1N0", "val": 1e-9, "type": "L"}, 5])",                         // an entry not an object
        R"([{"pn": "L-1N0", "val": "1e-9", "type": "L"}])",                          // value as text
        R"([{"pn": 7, "val": 1e-9, "type": "L"}])",                                  // part number as number
        R"([{"pn": "L-1N0", "val": 1e-9}])",                                         // no type
        R"([{"pn": "L-1N0", "val": 1e-9, "type": "L"}, {"pn": "x", "type": "C"}])",  // second entry broken
        "[{\"pn\": \"L-1N0\", \"val\": 1e-9, \"type\": \"L\"}",                      // truncated
    };
    for (const char* text : bad) {
        LibraryManager lib;
        EXPECT_FALSE(lib.loadIndexText(text, "/lib")) << text;
        EXPECT_FALSE(lib.loaded()) << text;
        EXPECT_TRUE(lib.components().empty()) << text;
        EXPECT_FALSE(lib.lastError().empty()) << text;
        EXPECT_FALSE(lib.stepFrom("L", 3e-9, 0)) << text;
        EXPECT_TRUE(lib.loadIndexText(kIndex, "/lib")) << text;  // the next call tries again
        EXPECT_EQ(lib.components().size(), 11u);
    }

    LibraryManager lib;
    EXPECT_FALSE(lib.loadIndex("/nonexistent/korvex/index.json"));
    EXPECT_FALSE(lib.loaded());
    EXPECT_NE(lib.lastError().find("index.json"), std::string::npos);
}

TEST(LibraryManager, LoadedIndexIsReadOnce) {
    LibraryManager lib = loadedLibrary();
    EXPECT_TRUE(lib.loadIndexText(R"([{"pn": "other", "val": 1e-9, "type": "L"}])", "/elsewhere"));
    EXPECT_EQ(lib.components().size(), 11u);
    EXPECT_EQ(lib.partFilePath("L-1N0"), "/lib/inductors/L-1N0_series.s2p");
}

TEST(LibraryManager, OnlyIndexedSafePartNumbersBecomePaths) {
    const LibraryManager lib = loadedLibrary(R"([
      {"pn": "L-1N0", "val": 1e-9, "type": "L"},
      {"pn": "C-1R0", "val": 1e-12, "type": "C"},
      {"pn": "../../etc/passwd", "val": 2e-9, "type": "L"},
      {"pn": "..", "val": 3e-9, "type": "L"},
      {"pn": "sub/part", "val": 4e-9, "type": "L"},
      {"pn": "sub\\part", "val": 5e-9, "type": "L"},
      {"pn": "C:part", "val": 6e-9, "type": "L"},
      {"pn": "", "val": 7e-9, "type": "L"}
    ])");
    EXPECT_EQ(lib.partFilePath("L-1N0"), "/lib/inductors/L-1N0_series.s2p");
    EXPECT_EQ(lib.partFilePath("C-1R0"), "/lib/capacitors/C-1R0_DC0V_25degC_series.s2p");
    for (const char* pn :
         {"../../etc/passwd", "..", "sub/part", "sub\\part", "C:part", "", "L-9N9", "l-1n0"}) {
        EXPECT_FALSE(lib.partFilePath(pn)) << pn;
    }
    // Unsafe entries still take part in value look-ups: only their files are out of reach.
    EXPECT_EQ(lib.findExact("L", 2e-9)->pn, "../../etc/passwd");
}

TEST(LibraryManager, LoadIndexFindsPartFilesBesideIt) {
    const auto dir = std::filesystem::temp_directory_path() / ("korvex_lib_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "index.json") << kIndex; }
    LibraryManager lib;
    EXPECT_TRUE(lib.loadIndex((dir / "index.json").string())) << lib.lastError();
    EXPECT_EQ(lib.partFilePath("C-0R5"), (dir / "capacitors" / "C-0R5_DC0V_25degC_series.s2p").string());
    std::filesystem::remove_all(dir);
}

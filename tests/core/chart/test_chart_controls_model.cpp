/*
 * Tests the pure model functions behind the chart controls. These cover suggested and checked
 * names for saved Touchstone files, grouping of drift runs in the file list, trace dash patterns,
 * zooms of the frequency axis from markers or typed ends, and the circuit comment block. Each
 * function takes plain names, indices or ranges and returns a value, so no widget is needed.
 * named() builds data records that carry only a name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "chart/file_list_model.h"
#include "chart/freq_zoom.h"
#include "rf/circuit_comment_block.h"
#include "rf/snp_save_names.h"
#include "rf/ways_in.h"

using namespace korvex;

namespace {

std::vector<RFFilePtr> named(std::initializer_list<const char*> names) {
    std::vector<RFFilePtr> out;
    // The point lists are empty because only the names matter here.
    for (const char* n : names) out.push_back(makeRFFile(n, std::vector<TouchstonePoint>{}));
    return out;
}

}  // namespace

TEST(SnpSaveNames, SuggestedNames) {
    struct Case {
        const char* set;
        const char* ext;
        const char* out;
    } cases[] = {{"Sim_Result_3", ".s2p", "Sim_result.s2p"},
                 {"Matched_Sim_2", ".s2p", "Matched_result.s2p"},
                 {"Tools_Sim", ".s1p", "Sim_result.s1p"},
                 {"filter.s2p", ".s2p", "filter.s2p"},
                 {"", ".s2p", "Saved_Result.s2p"},
                 {"AMP.S2P.txt", ".s2p", "AMP.S2P.s2p"},
                 {"run.snp", ".s4p", "run.s4p"},
                 {"../../etc/x.s2p", ".s2p", "....etcx.s2p"},
                 {"a\\b.s2p", ".s2p", "ab.s2p"},
                 {"/", ".s2p", "Saved_Result.s2p"},
                 // Every data file's name gives up its extension, whatever its port count or kind;
                 // any other dot is part of the name.
                 {"q8.s8p", ".s8p", "q8.s8p"},
                 {"amp.ts", ".s2p", "amp.s2p"},
                 {"amp_mhz.csv", ".s2p", "amp_mhz.s2p"},
                 {"filter_v1.5", ".s2p", "filter_v1.5.s2p"}};
    // Sim and Matched sets become "<word>_result", and separators are removed while dots stay. An
    // empty name, or one made only of separators, falls back to Saved_Result.
    for (const auto& c : cases) EXPECT_EQ(suggestedSnpFileName(c.set, c.ext), c.out) << c.set;
}

// A Touchstone file goes only under a name the readers take back at its port count.
TEST(SnpSaveNames, ATypedNameMustStateTheDatasPortCount) {
    struct Case {
        const char* path;
        int ports;
        const char* refusal;
    } cases[] = {
        {"/d/div_result.s2p", 3,
         "div_result.s2p would be read as 2-port data, and the data are 3-port: name it .s3p"},
        {"/d/div_result.S3P", 3, ""},
        {"/d/q8.s8p", 8, ""},
        {"/d/run.snp", 4, ""},
        {"/d/run.TXT", 1, ""},
        {"/d/a.s3p/amp.ts", 2, "amp.ts is not a name a Touchstone file is read by: name it .s2p"},
        {"/d/amp", 1, "amp is not a name a Touchstone file is read by: name it .s1p"},
        {"/d/amp.csv", 2, "amp.csv is not a name a Touchstone file is read by: name it .s2p"},
    };
    // Only the last path part is judged, so the a.s3p directory is ignored. The sNp digit must
    // match the port count, in either letter case. .snp and .txt carry no digit and pass.
    for (const auto& c : cases) EXPECT_EQ(touchstoneNameRefusal(c.path, c.ports), c.refusal) << c.path;
}

// A name the save allows is one the program's own Open SNP takes: the two read one table.
TEST(SnpSaveNames, EveryNameASaveAllowsOpenSnpTakes) {
    const std::pair<const char*, bool> cases[] = {
        {"r.snp", true},  {"r.SNP", true},  {"r.txt", true},      {"r.s1p", true},
        {"r.s6p", true},  {"r.zip", false}, {"r.csv", false},     {"r.ts", false},
        {"r.pcf", false}, {"r", false},     {"r.snp.bak", false},
    };
    for (const auto& [name, allowed] : cases) {
        // A name with no port digit is checked as one port, so only its extension decides.
        const int ports = std::max(1, numberedPortCount(name));
        EXPECT_EQ(touchstoneNameRefusal(name, ports).empty(), allowed) << name;
        if (allowed) {
            // Only allowed names are checked against Open. A name the save refuses may still open.
            EXPECT_TRUE(takesName(Intake::plotOpen, name)) << name;
        }
    }
}

TEST(SnpSaveNames, RepeatsWithinOneSaveAreNumbered) {
    const auto names =
        folderSaveFileNames({"filter.s2p", "filter.s2p", "FILTER.S2P", "filter_2", "amp.s2p", "filter"},
                            {".s2p", ".s2p", ".s2p", ".s2p", ".s1p", ".s3p"});
    // Collisions compare the final names without regard to case. FILTER.S2P is the third repeat
    // and takes _3. filter_2 collides with the already given filter_2.s2p and becomes filter_2_2.
    // Other extensions do not collide.
    EXPECT_EQ(names, (std::vector<std::string>{"filter.s2p", "filter_2.s2p", "FILTER_3.s2p", "filter_2_2.s2p",
                                               "amp.s1p", "filter.s3p"}));
}

TEST(FileListModel, DriftRunsFoldIntoOneGroupRowAfterTheSimResult) {
    auto files = named({"a.s2p", "Drift MC #01", "Sim_Result", "Drift MC #02", "b.s2p"});
    // Rows hold indices into files. Both drift runs leave their places and become one group row
    // right after Sim_Result.
    auto rows = fileListRows(files);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].index, 0);
    EXPECT_EQ(rows[1].index, 2);
    EXPECT_TRUE(rows[2].group);
    EXPECT_EQ(rows[2].members, (std::vector<int>{1, 3}));
    EXPECT_EQ(rows[3].index, 4);

    // With no Sim_Result, the group row comes after the plain file.
    rows = fileListRows(named({"Drift MC (\u00B15%) #01", "a"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1].group);
    files = named({"Drift MC (\u00B15%) #01", "Drift MC #02"});
    // The label keeps the name before "#NN", then members/total runs. With no total, or with a
    // total equal to the member count, only the count is shown.
    EXPECT_EQ(driftGroupLabel(files, {0, 1}, 20), "Drift MC (\u00B15%)  (2/20 runs)");
    EXPECT_EQ(driftGroupLabel(named({"Drift MC #01"}), {0}, std::nullopt), "Drift MC  (1 runs)");
    EXPECT_EQ(driftGroupLabel(named({"Drift MC (5%)"}), {0}, 1), "Drift MC  (1 runs)");
}

TEST(FileListModel, DashRuleAndEquality) {
    EXPECT_TRUE(defaultDashPattern(0, {true, true}).empty());
    EXPECT_EQ(defaultDashPattern(1, {true, true}), (std::vector<int>{4, 4}));
    EXPECT_TRUE(defaultDashPattern(1, {false, true, false}).empty());
    EXPECT_TRUE(_dashEqual(std::nullopt, std::nullopt));
    // An empty pattern is not equal to no pattern.
    EXPECT_FALSE(_dashEqual(std::vector<int>{}, std::nullopt));
    EXPECT_TRUE(_dashEqual(std::vector<int>{8, 4}, std::vector<int>{8, 4}));
    EXPECT_FALSE(_dashEqual(std::vector<int>{8, 4}, std::vector<int>{8, 4, 8}));

    using Seg = std::vector<std::pair<double, double>>;
    // Lengths alternate on and off: 8 on (0–8), 3 off, 2 on (11–13), 3 off, then 8 on again from
    // 16, cut at 20.
    EXPECT_EQ(dashSegments(0, 20, {8, 3, 2, 3}), (Seg{{0, 8}, {11, 13}, {16, 20}}));
    EXPECT_EQ(dashSegments(2, 26, {}), (Seg{{2, 26}}));
    // A pattern of only zeros draws a solid segment.
    EXPECT_EQ(dashSegments(0, 10, {0, 0}), (Seg{{0, 10}}));
    // With an odd count the alternation carries on through the repeat: 2 on, 3 off, 1 on, then 2
    // off, so 6–7 stays blank.
    EXPECT_EQ(dashSegments(0, 7, {2, 3, 1}), (Seg{{0, 2}, {5, 6}}));
}

TEST(FreqZoom, MarkerZoomViews) {
    // A lone marker at 2.4 opens a view 0.1 wide on each side.
    auto v = markerZoomView({2.4}, {0}, 1, 3);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->start, 2.3, 1e-12);
    EXPECT_NEAR(v->end, 2.5, 1e-12);
    // Markers at 1 and 2 (the 5 is not ticked) are padded by 0.01 each side of their span of 1.
    v = markerZoomView({1, 5, 2}, {0, 2}, 0.5, 3);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->start, 0.99, 1e-12);
    EXPECT_NEAR(v->end, 2.01, 1e-12);
    // Markers at one frequency keep a width; a ticked index without a marker is skipped.
    v = markerZoomView({2, 2}, {0, 1, 7}, 1, 3);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->start, 1.9, 1e-12);
    EXPECT_NEAR(v->end, 2.1, 1e-12);
    // Index 3 has no marker, so nothing is ticked and no view is given.
    EXPECT_FALSE(markerZoomView({2}, {3}, 1, 3));
    EXPECT_FALSE(markerZoomView({2}, {0}, 2, 2));  // a one-point data range has no width to show

    // Two ticked markers give their spacing with four decimals. Three give no text.
    EXPECT_EQ(markerSpacingText({1, 2}, {0, 1}, 0.0), "\u0394 1.0000 ");
    EXPECT_EQ(markerSpacingText({1, 2, 3}, {0, 1, 2}, 0.0), "");
}

TEST(FreqZoom, TypedEndsAreCheckedAgainstTheOtherEnd) {
    // The text is trimmed, and the typed start keeps the current end of 3.
    auto r = freqRangeEntry(" 1.5 ", true, {1, 3}, 0.0);
    ASSERT_TRUE(r.view);
    EXPECT_NEAR(r.view->start, 1.5, 1e-12);
    EXPECT_NEAR(r.view->end, 3, 1e-12);
    // A start equal to the end, or an end below the start, is refused with a message.
    r = freqRangeEntry("3", true, {1, 3}, 0.0);
    EXPECT_FALSE(r.view);
    EXPECT_FALSE(r.refusal.empty());
    r = freqRangeEntry("0.5", false, {1, 3}, 0.0);
    EXPECT_FALSE(r.view);
    EXPECT_FALSE(r.refusal.empty());
    // Unreadable text gives neither a view nor a message.
    r = freqRangeEntry("abc", false, {1, 3}, 0.0);
    EXPECT_FALSE(r.view);
    EXPECT_TRUE(r.refusal.empty());
    // An end beyond the current range is accepted.
    r = freqRangeEntry("4", false, {1, 3}, 0.0);
    ASSERT_TRUE(r.view);
    EXPECT_NEAR(r.view->end, 4, 1e-12);
}

TEST(CircuitCommentBlock, NumbersOnlyBlocksThatAreNotBypassed) {
    std::vector<CircuitBlock> blocks{
        CircuitBlock{.id = "P1_in", .type = BlockType::port},
        CircuitBlock{.type = BlockType::seriesL, .value = 2.2, .isBypassed = true},
        CircuitBlock{.type = BlockType::s2p},
        CircuitBlock{.id = "x", .type = BlockType::port},
        CircuitBlock{.id = "outP23", .type = BlockType::port},
    };
    // Ports take the digits of their id: P1_in → Port1, outP23 → Port23, and "x" → Port1. The
    // bypassed block is skipped and not numbered, and the s2p block shows as DUT.
    EXPECT_EQ(_buildCircuitMatchingCommentBlock(blocks),
              "! Circuit:\n!  [1] [Port1]\n!  [2] [DUT]\n!  [3] [Port1]\n!  [4] [Port23]\n");
    EXPECT_EQ(_buildCircuitMatchingCommentBlock({}), "");
    const CircuitBlock c{.type = BlockType::shuntC, .value = 1.5};
    const std::string text = _buildCircuitMatchingCommentBlock({c});
    EXPECT_EQ(text.rfind("! Circuit:\n!  [1] shuntC: ", 0), 0u) << text;
    // The heading "! Circuit:\n" is eleven characters, so the only later newline must end the one
    // block line.
    EXPECT_EQ(text.find('\n', 11), text.size() - 1);
}

#include <gtest/gtest.h>

#include <algorithm>

#include "rf/read_warnings.h"
#include "rf/step_outcome.h"
#include "rf/text_bytes.h"

namespace korvex {
namespace {

std::vector<std::string> fileNames(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back("f" + std::to_string(i) + ".s2p");
    return out;
}

TEST(StepOutcome, DoneWhenNothingIsLeftRefusedWhenNothingIsDone) {
    EXPECT_EQ(outcomeOf(3, 0), StepOutcome::done);
    EXPECT_EQ(outcomeOf(0, 0), StepOutcome::done);
    EXPECT_EQ(outcomeOf(2, 1), StepOutcome::partial);
    EXPECT_EQ(outcomeOf(0, 4), StepOutcome::refused);
}

TEST(StepOutcome, CountsAreGroupedByThousands) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0"},        {999, "999"},           {1000, "1,000"},
        {9990, "9,990"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(countText(n), text) << n;
}

TEST(StepOutcome, AListOfThousandsNamesTheFirstAndCountsTheRest) {
    const std::string text = boundedNames(fileNames(10'000));
    EXPECT_EQ(text,
              "f0.s2p, f1.s2p, f2.s2p, f3.s2p, f4.s2p, f5.s2p, f6.s2p, f7.s2p, f8.s2p, f9.s2p \u2026 and "
              "9,990 more");
    EXPECT_EQ(text.find("f10.s2p"), std::string::npos);
}

TEST(StepOutcome, AShortListIsNamedWhole) {
    EXPECT_EQ(boundedNames(fileNames(10), "; "),
              "f0.s2p; f1.s2p; f2.s2p; f3.s2p; f4.s2p; f5.s2p; f6.s2p; f7.s2p; f8.s2p; f9.s2p");
    EXPECT_EQ(boundedNames(fileNames(11), "; ", 2), "f0.s2p; f1.s2p \u2026 and 9 more");
    EXPECT_EQ(boundedNames({}), "");
}

TEST(StepOutcome, NamesAddedOneAtATimeReadAsTheListDoes) {
    BoundedNames list("; ");
    for (const std::string& n : fileNames(12)) list.add(n);
    EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ(list.text(), boundedNames(fileNames(12), "; "));
}

// A long text is cut to its length between characters, never inside one.
TEST(StepOutcome, ATextIsCutToItsLengthBetweenCharacters) {
    const std::string longest(kNameChars, 'x');
    // Two-byte characters placed so that the cut falls where one begins.
    const std::string wide = std::string(kNameChars - 2, 'a') + "\u00e9\u00e9\u00e9";
    // A four-byte character standing where the cut falls.
    const std::string clef = std::string(kNameChars - 1, 'b') + "\U0001D11E\U0001D11E";
    const std::pair<std::string, std::string> cases[] = {
        {"f.s2p", "f.s2p"},
        {longest, longest},
        {longest + "y", std::string(kNameChars - 1, 'x') + "\u2026"},
        {wide, std::string(kNameChars - 2, 'a') + "\u00e9\u2026"},
        {clef, std::string(kNameChars - 1, 'b') + "\u2026"},
    };
    for (const auto& [name, cut] : cases) {
        EXPECT_EQ(boundedName(name), cut) << name;
        EXPECT_LE(utf8CharCount(boundedName(name)), kNameChars) << name;
    }
    EXPECT_EQ(utf8CharCount("\u00e9t\U0001D11E"), 3u);
    EXPECT_EQ(boundedText("abc", 0), "");
}

// What is said of a name is kept when the name is cut: a long name never takes its cause's place.
TEST(StepOutcome, ALongNameIsCutItsCauseKept) {
    const std::string name = std::string(300, 'n') + ".s2p";
    const std::string cause = "line 3: the option line names no format";
    const std::string entry = namedCause(name, ": ", cause);
    EXPECT_EQ(entry, std::string(kNameChars - 1, 'n') + "\u2026: " + cause);
    EXPECT_EQ(notLoadedFileText(name, "no such file"),
              std::string(kNameChars - 1, 'n') + "\u2026 (no such file)");
    // A cause that opens with the file's name keeps the rest of its words.
    EXPECT_EQ(notLoadedFileText(name, name + " is a named pipe"),
              std::string(kNameChars - 1, 'n') + "\u2026 is a named pipe");
    // Listed, the entry is kept whole.
    EXPECT_EQ(boundedNames({entry, "g.s2p"}, "; "), entry + "; g.s2p");
    // A cause quoting thousands of characters is cut too, after its own bound.
    const std::string heading = "the heading \"" + std::string(4000, 'h') + "\" names no value";
    EXPECT_LE(utf8CharCount(namedCause("csv.csv", " (", heading, ")")), kNameChars + kCauseChars + 3);
}

// However long its names, a list takes a few lines: it names the first that fit its length (the first
// always) and counts the rest.
TEST(StepOutcome, AListOfLongNamesNamesWhatFitsAndCountsTheRest) {
    std::vector<std::string> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(
            namedCause("measurement_campaign_lot_" + std::to_string(i) + std::string(80, '_') + ".s2p", ": ",
                       "line 1: no option line"));
    const std::string text = boundedNames(entries, "; ");
    EXPECT_LE(utf8CharCount(text), kListChars + std::string(" \u2026 and 12 more").size());
    EXPECT_TRUE(text.starts_with(entries[0] + "; ")) << text;
    const std::size_t shown = std::count(text.begin(), text.end(), ';') + 1;
    EXPECT_LT(shown, entries.size());
    EXPECT_TRUE(text.ends_with(" \u2026 and " + std::to_string(entries.size() - shown) + " more")) << text;
    // One entry longer than a list's length is still named.
    const std::string one = boundedNames({std::string(kEntryChars + 50, 'z')});
    EXPECT_EQ(utf8CharCount(one), kEntryChars);
}

// A list short of room cuts what is said of its names before it leaves a name out: every name it
// shows is whole, whatever the length of the causes (a path in one of them, as long as the folder
// the files stand in); only names that do not fit even with their causes cut are counted.
TEST(StepOutcome, CausesAreCutBeforeANameIsLeftOut) {
    const std::string folder = "/tmp/" + std::string(180, 'f');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // name, cause
        std::size_t shown;
        std::size_t cut;  // of the causes shown
    };
    const auto many = [](std::size_t n, std::size_t causeChars) {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t i = 0; i < n; ++i)
            out.emplace_back("file_" + std::to_string(i) + ".s2p", "line 1: " + std::string(causeChars, 'c'));
        return out;
    };
    const Case cases[] = {
        {"a drop with one cause naming a long path",
         {{"photo.png", "the Plot tab opens .s1p \u2026 .s99p, .snp, .txt and .zip files only"},
          {"readme.txt", "line 1: \"Calibrated\" is not a number"},
          {"empty.s2p", "it holds no complete S-parameter record"},
          {"gone.s1p", "cannot open " + folder + "/gone.s1p: No such file or directory"}},
         4,
         1},
        {"short names and causes", many(3, 10), 3, 0},
        {"every cause long", many(6, 300), 3, 3},
        {"one name with a huge cause", many(1, 5000), 1, 1},
        {"thousands of names with long causes", many(10'000, 200), 3, 3},
        {"thousands of short names", many(10'000, 0), kNamesShown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoundedNames list("; ");
        for (const auto& [name, cause] : c.entries)
            list.add(list.full() ? std::string() : notLoadedFileText(name, cause));
        const std::string text = list.text();
        const std::string more = moreNamesText(c.entries.size() - c.shown);
        ASSERT_TRUE(text.ends_with(more)) << text;
        const std::string listed = text.substr(0, text.size() - more.size());
        EXPECT_LE(utf8CharCount(listed), c.shown == 1 ? kEntryChars : kListChars) << text;
        std::size_t at = 0, cut = 0;
        for (std::size_t i = 0; i < c.shown; ++i) {
            const auto& [name, cause] = c.entries[i];
            const std::string whole = name + " (" + cause + ")";
            // Each name whole and in its place, its cause whole or cut with "…" inside its bracket.
            ASSERT_EQ(listed.compare(at, name.size() + 2, name + " ("), 0) << listed.substr(at);
            const std::size_t end =
                i + 1 < c.shown ? listed.find("; " + c.entries[i + 1].first + " (", at) : listed.size();
            const std::string shown = listed.substr(at, end - at);
            if (shown != whole) {
                ++cut;
                EXPECT_TRUE(shown.ends_with("\u2026)")) << shown;
                EXPECT_GE(utf8CharCount(shown), kEntryHeadChars) << shown;
                EXPECT_TRUE(whole.starts_with(shown.substr(0, shown.size() - std::string("\u2026)").size())));
            }
            at = end + 2;
        }
        EXPECT_EQ(cut, c.cut) << text;
    }
}

// Ten archives of twelve bad entries each with long names: each archive's list is bounded, and the
// list of them is bounded in turn, so that the whole stays a few lines; every count is kept.
TEST(StepOutcome, AListOfListsStaysAFewLines) {
    BoundedNames archives("; ");
    for (int a = 0; a < 10; ++a) {
        BoundedNames entries("; ");
        for (int e = 0; e < 12; ++e)
            entries.add(namedCause("lot_" + std::to_string(a) + "/wafer_" + std::to_string(e) + "_" +
                                       std::string(120, 'w') + "_sweep.s2p",
                                   ": ", "line 1: no option line"));
        archives.addList(notLoadedFileText("archive_" + std::to_string(a) + std::string(100, 'a') + ".zip",
                                           entries.text()));
    }
    const std::string text = archives.text();
    EXPECT_LE(utf8CharCount(text), kEntryChars + 20) << text;
    EXPECT_NE(text.find("line 1: no option line"), std::string::npos) << text;
    // The first archive's own count, kept whole inside the list of archives.
    EXPECT_NE(text.find(" more)"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" \u2026 and 9 more")) << text;
}

// An entry made of names already bounded is kept whole, so that its own count is never cut off;
// it still counts as one name of the list.
TEST(StepOutcome, AListAddedAsOneEntryKeepsItsOwnCount) {
    const std::string archive = boundedNames(fileNames(40)) + " of the_bench_lot_of_2026_december.zip";
    ASSERT_GT(archive.size(), kNameChars);
    BoundedNames list("; ", 1);
    list.addList(archive);
    list.add("gone.s2p (no such file)");
    EXPECT_EQ(list.text(), archive + " \u2026 and 1 more");
}

}  // namespace
}  // namespace korvex

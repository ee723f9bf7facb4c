#include <gtest/gtest.h>

#include "rf/step_outcome.h"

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

// A cause quoting a long heading is cut, each name on its own, so that ten of them still fit the
// window; the cut falls between characters, never inside one.
TEST(StepOutcome, EachNameIsCutToItsLengthBetweenCharacters) {
    const std::string longest(kNameChars, 'x');
    const std::string heading =
        "csv.csv (line 1: the heading \"" + std::string(160, 'h') + "\" names no value)";
    // Two-byte characters placed so that the cut falls where one begins.
    const std::string wide = std::string(kNameChars - 2, 'a') + "\u00e9\u00e9\u00e9";
    const std::pair<std::string, std::string> cases[] = {
        {"f.s2p (no such file)", "f.s2p (no such file)"},
        {longest, longest},
        {longest + "y", std::string(kNameChars - 1, 'x') + "\u2026"},
        {heading, heading.substr(0, kNameChars - 1) + "\u2026"},
        {wide, std::string(kNameChars - 2, 'a') + "\u00e9\u2026"},
    };
    for (const auto& [name, cut] : cases) {
        EXPECT_EQ(boundedName(name), cut) << name;
        EXPECT_EQ(boundedNames({name, "g.s2p"}, "; "), cut + "; g.s2p") << name;
    }
    // Ten such causes take a few lines, not the window.
    EXPECT_LE(boundedNames(std::vector<std::string>(10, heading), "; ").size(), 10 * (kNameChars + 4));
}

// An entry made of names bounded already is kept whole, so that its own count is never cut off;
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

// Which file names each way in takes: one table, which the README's table must match, and whose
// filters and checks agree.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rf/touchstone_reader.h"
#include "rf/ways_in.h"

namespace korvex {
namespace {

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The rows of the README's table under "Which files each way in accepts": (way in, accepts).
std::vector<std::pair<std::string, std::string>> readmeRows() {
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/../../README.md");
    std::string line;
    bool inSection = false, inTable = false;
    std::vector<std::pair<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.starts_with("## ")) {
            if (inSection) break;
            inSection = line == "## Which files each way in accepts";
            continue;
        }
        if (!inSection) continue;
        if (line.starts_with("| way in | accepts |")) {
            inTable = true;
            continue;
        }
        if (!inTable || line.starts_with("|---")) continue;
        if (!line.starts_with("|")) break;
        // "| label | accepts |": the label holds no "|".
        const auto second = line.find('|', 1);
        rows.emplace_back(trimmed(line.substr(1, second - 1)),
                          trimmed(line.substr(second + 1, line.rfind('|') - second - 1)));
    }
    return rows;
}

// The README names only what a user can do: the ways in the window shows.
TEST(WaysIn, TheReadmesTableIsTheCodesTable) {
    const auto rows = readmeRows();
    std::vector<IntakeNames> table;
    for (const IntakeNames& w : wayInTable())
        if (w.shown) table.push_back(w);
    ASSERT_EQ(rows.size(), table.size()) << "one README row per way in shown";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, table[i].label);
        const std::string names = markdownNames(table[i].way);
        // The names first, then what the README adds of where the files go.
        EXPECT_TRUE(rows[i].second.starts_with(names) &&
                    (rows[i].second.size() == names.size() || rows[i].second[names.size()] == ' ' ||
                     rows[i].second[names.size()] == ':' || rows[i].second[names.size()] == ','))
            << rows[i].first << ": README says \"" << rows[i].second << "\", the code takes " << names;
    }
}

TEST(WaysIn, NamesTakenByEachWayIn) {
    struct Case {
        Intake way;
        const char* path;
        bool taken;
    } cases[] = {
        {Intake::desktopDrop, "/d/A.S10P", true},
        {Intake::desktopDrop, "/d/a.s11p", true},
        {Intake::desktopDrop, "/d/a.S99P", true},
        {Intake::desktopDrop, "/d/a.s100p", false},
        {Intake::desktopDrop, "/d/a.s0p", false},
        {Intake::desktopDrop, "/d/a.s02p", false},
        {Intake::desktopDrop, "/d/notes.TXT", true},
        {Intake::desktopDrop, "/d/amp.ts", false},
        {Intake::desktopDrop, "/d/amp", false},
        {Intake::desktopDrop, "C:\\my.dir\\readme", false},
        {Intake::desktopDrop, "/d/amp.s2p.bak", false},
        {Intake::desktopDropSimulator, "/d/notes.txt", false},
        {Intake::explorerDrag, "/d/notes.txt", false},
        {Intake::explorerDrag, "/d/a.Zip", true},
        {Intake::explorerOpen, "/d/a.s5p", true},
        {Intake::explorerOpen, "/d/a.S99P", true},
        {Intake::explorerOpen, "/d/a.zip", false},
        {Intake::explorerOpen, "/d/notes.txt", false},
        {Intake::plotOpen, "/d/a.s6p", true},
        {Intake::plotOpen, "/d/a.s7p", true},
        {Intake::plotOpen, "/d/a.s100p", false},
        {Intake::plotOpen, "/d/a.SNP", true},
        {Intake::simulatorPick, "/d/a.S7P", true},
        {Intake::simulatorPick, "/d/a.snp", false},
        {Intake::converterPick, "/d/a.s12p", true},
        {Intake::plotOpen, "/d/amp.ts", false},
        {Intake::plotOpenCsv, "/d/a.CSV", true},
        {Intake::fixture, "/d/f.S2P", true},
        {Intake::fixture, "/d/f.snp", true},
        {Intake::fixture, "/d/f.s3p", false},
        {Intake::fixture, "/d/f.s1p", false},
        {Intake::converterFolder, "/d/x.s5p", true},
        {Intake::converterFolder, "/d/x.s4p", true},
        {Intake::configuration, "/d/x.PCFS", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(takesName(c.way, c.path), c.taken) << namesOf(c.way).label << ": " << c.path;
}

// What a way in of the Plot reads, a saved configuration lists, and Cfg. Load must read it again.
TEST(WaysIn, CfgLoadReadsEveryNameAPlotWayInReads) {
    for (Intake way : {Intake::plotOpen, Intake::plotOpenCsv, Intake::desktopDrop, Intake::explorerDrag,
                       Intake::explorerOpen})
        for (const std::string& ext : extensionsOf(way))
            EXPECT_TRUE(takesName(Intake::listedFiles, "/d/a" + ext)) << namesOf(way).label << ": " << ext;
}

// The names a dialog's patterns are tried on: every extension a way in takes, and names beside them.
std::vector<std::string> triedNames() {
    std::vector<std::string> names;
    for (int n = 0; n <= 120; ++n) names.push_back("a.s" + std::to_string(n) + "p");
    for (const char* other : {"a.s02p", "a.s1", "a.s1p.bak", "a.ts", "a.snp", "a.txt", "a.zip", "a.csv",
                              "a.pcf", "a.pcfs", "a.s2p1p"})
        names.push_back(other);
    return names;
}

// What a dialog's filter lists: the patterns between its parentheses.
std::vector<std::string> patternsOf(const std::string& filter) {
    const auto open = filter.rfind('(');
    std::istringstream in(filter.substr(open + 1, filter.size() - open - 2));
    std::vector<std::string> out;
    for (std::string p; in >> p;) out.push_back(p);
    return out;
}

bool listed(const std::vector<std::string>& patterns, const std::string& name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return fnmatch(p.c_str(), name.c_str(), 0) == 0; });
}

std::string capitals(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A dialog lists, in either letter case, every name its check takes and no other; each of its
// filters after the first lists a part of them.
TEST(WaysIn, EachDialogOffersWhatItsCheckTakes) {
    for (const IntakeNames& w : wayInTable()) {
        const std::vector<std::string> filters = dialogFilters(w.way, "Files");
        ASSERT_TRUE(filters.front().starts_with("Files (") && filters.front().ends_with(")"))
            << filters.front();
        EXPECT_EQ(dialogFilter(w.way, "Files"), filters.front());
        const std::vector<std::string> every = patternsOf(filters.front());
        for (const std::string& name : triedNames()) {
            const bool taken = takesName(w.way, "/d/" + name);
            EXPECT_EQ(listed(every, name), taken) << w.label << ": " << name;
            EXPECT_EQ(listed(every, capitals(name)), taken) << w.label << ": " << capitals(name);
            for (std::size_t f = 1; f < filters.size(); ++f)
                EXPECT_TRUE(!listed(patternsOf(filters[f]), name) || taken) << filters[f] << ": " << name;
        }
    }
    EXPECT_EQ(
        dialogFilters(Intake::converterPick, "S-parameter files"),
        (std::vector<std::string>{
            "S-parameter files (*.s[1-9]p *.s[1-9][0-9]p *.snp *.zip *.S[1-9]P *.S[1-9][0-9]P *.SNP *.ZIP)",
            "s1p \u2026 s99p (*.s[1-9]p *.s[1-9][0-9]p *.S[1-9]P *.S[1-9][0-9]P)", "snp (*.snp *.SNP)",
            "zip (*.zip *.ZIP)"}));
}

// Save SNP, the Simulator and the Converter write ".s<n>p" for every count from 1 to the largest the
// readers take: every way in that takes a numbered name takes each of them, the fixture rows (two-ports
// only) their one.
TEST(WaysIn, EveryWayInOfNumberedNamesTakesEveryNameTheProgramWrites) {
    for (const IntakeNames& w : wayInTable()) {
        if (w.way == Intake::fixture) continue;
        const bool numbered = takesName(w.way, "/d/a.s1p");
        for (int n = 1; n <= kMaxTouchstonePorts; ++n) {
            const std::string name = "/d/a.s" + std::to_string(n) + "p";
            EXPECT_EQ(takesName(w.way, name), numbered) << w.label << ": " << name;
        }
    }
    EXPECT_TRUE(takesName(Intake::fixture, "/d/a.s2p"));
}

TEST(WaysIn, ARefusalNamesWhatTheWayInTakes) {
    EXPECT_EQ(notTakenCause(Intake::plotOpen),
              "Open SNP opens .s1p \u2026 .s99p, .snp, .txt and .zip files only");
    EXPECT_EQ(notTakenCause(Intake::explorerOpen),
              "the explorer opens .s1p \u2026 .s99p and .snp files only");
    EXPECT_EQ(notTakenCause(Intake::fixture), "a fixture row takes .s2p and .snp files only");
    EXPECT_EQ(markdownNames(Intake::desktopDrop), "`.s1p` \u2026 `.s99p`, `.snp`, `.txt`, `.zip`");
}

}  // namespace
}  // namespace korvex

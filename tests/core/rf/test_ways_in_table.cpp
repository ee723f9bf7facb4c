// Which file names each way in takes: one table, which the README's table must match, and whose
// filters and checks agree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
        {Intake::explorerOpen, "/d/a.s5p", false},
        {Intake::explorerOpen, "/d/a.zip", false},
        {Intake::plotOpen, "/d/a.s6p", true},
        {Intake::plotOpen, "/d/a.s7p", false},
        {Intake::plotOpen, "/d/a.SNP", true},
        {Intake::plotOpen, "/d/amp.ts", false},
        {Intake::plotOpenCsv, "/d/a.CSV", true},
        {Intake::fixture, "/d/f.S2P", true},
        {Intake::fixture, "/d/f.snp", true},
        {Intake::fixture, "/d/f.s3p", false},
        {Intake::fixture, "/d/f.s1p", false},
        {Intake::converterFolder, "/d/x.s5p", false},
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

// Every pattern a dialog offers names a file its check takes, in either letter case.
TEST(WaysIn, EachDialogOffersWhatItsCheckTakes) {
    for (const IntakeNames& w : wayInTable()) {
        const std::string filter = dialogFilter(w.way, "Files");
        ASSERT_TRUE(filter.starts_with("Files (") && filter.ends_with(")")) << filter;
        std::istringstream patterns(filter.substr(7, filter.size() - 8));
        std::string pattern;
        std::size_t count = 0;
        while (patterns >> pattern) {
            ++count;
            ASSERT_TRUE(pattern.starts_with("*.")) << pattern;
            EXPECT_TRUE(takesName(w.way, "/d/a" + pattern.substr(1))) << w.label << ": " << pattern;
        }
        EXPECT_EQ(count, 2 * extensionsOf(w.way).size()) << w.label;
    }
}

TEST(WaysIn, ARefusalNamesWhatTheWayInTakes) {
    EXPECT_EQ(notTakenCause(Intake::plotOpen),
              "Open SNP opens .s1p \u2026 .s6p, .snp, .txt and .zip files only");
    EXPECT_EQ(notTakenCause(Intake::fixture), "a fixture row takes .s2p and .snp files only");
    EXPECT_EQ(markdownNames(Intake::desktopDrop), "`.s1p` \u2026 `.s99p`, `.snp`, `.txt`, `.zip`");
}

}  // namespace
}  // namespace korvex

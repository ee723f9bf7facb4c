#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "chart/data_views.h"
#include "chart/marker_box.h"
#include "chart/marker_files.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"

using namespace korvex;

// A device of ten ports and more names each S-parameter once wherever its names are written: the
// marker table and its CSV, the text listing and the table view.

namespace {

constexpr int kPorts = 10;

// A ten-port whose every value differs: |S(i,j)| = 0.01·i + 0.0005·j, so S(1,11)-like neighbours
// never share a magnitude.
RFFilePtr tenPort() {
    std::vector<TouchstonePoint> pts;
    for (double f : {1.0, 2.0}) {
        std::vector<Complex> v(kPorts * kPorts);
        for (std::size_t p = 0; p < v.size(); ++p) {
            const auto [i, j] = portsOf(kPorts, p);
            v[p] = {(0.01 * i + 0.0005 * j) * f, 0.0};
        }
        pts.emplace_back(f, SParamList(v));
    }
    return makeRFFile("dut10.s10p", std::move(pts));
}

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, ',');) cells.push_back(c);
    return cells;
}

}  // namespace

TEST(ManyPortNames, MarkerCsvNamesEveryRowOnceWithItsOwnValue) {
    const std::vector<RFFilePtr> files{tenPort()};
    const std::vector<bool> visible(kPorts * kPorts, true);
    MarkerBoxInput in;
    in.files = &files;
    in.paramVisible = &visible;
    in.loadedPortCount = kPorts;
    in.markersGhz = {1.0, 2.0};
    for (int chip = 0; chip < kPorts * kPorts; ++chip) in.tableChips.push_back(chip);
    for (const std::optional<int> sortColumn : {std::optional<int>{}, std::optional<int>{2}}) {
        in.tableSortColumn = sortColumn;
        const std::string csv = markerValuesCsvText(MarkerBoxReadouts(in), 0.0);
        std::istringstream lines(csv);
        std::string line;
        std::getline(lines, line);
        std::getline(lines, line);
        std::set<std::string> names;
        while (std::getline(lines, line)) {
            const auto cells = cellsOf(line);
            ASSERT_EQ(cells.size(), 5u) << line;
            names.insert(cells[2]);
            // The row's name is the S-parameter whose values it holds.
            int i = 0, j = 0;
            ASSERT_EQ(std::sscanf(cells[2].c_str(), "S_%d_%d", &i, &j), 2) << line;
            for (std::size_t m = 0; m < 2; ++m)
                EXPECT_EQ(cells[3 + m], toFixed(20 * std::log10((0.01 * i + 0.0005 * j) * (m + 1.0)), 2))
                    << line;
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kPorts * kPorts));
    }
}

TEST(ManyPortNames, TextListingAndTableViewHeadEachColumnOnce) {
    const auto set = tenPort();
    set->format = "RI";
    const std::vector<std::string> heading = textListingHeadings({set}, {1.0, 2.0}).front().heading;
    std::istringstream words(heading.back());
    std::vector<std::string> listed;
    for (std::string w; words >> w;)
        if (w.ends_with("_re")) listed.push_back(w);
    std::vector<std::string> table;
    for (const std::string& c : tableGridColumns(kPorts * kPorts, "RI"))
        if (c.ends_with("_Re")) table.push_back(c);
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kPorts * kPorts));
    ASSERT_EQ(table.size(), listed.size());
    for (std::size_t p = 0; p < listed.size(); ++p) {
        EXPECT_EQ(listed[p], sParamName(kPorts, p) + "_re");
        EXPECT_EQ(table[p], sParamName(kPorts, p) + "_Re");
    }
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_EQ(listed[10], "S_2_1_re");
}

// A value a ten-port CSV does not give is named as the rest of the program names it, so the warning
// tells S(1,10) from S(11,0)-like run-together digits.
TEST(ManyPortNames, ACsvValueLeftOutIsNamedOneWay) {
    std::string longText = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    for (int f = 1; f <= 2; ++f)
        for (int from = 1; from <= kPorts; ++from)
            for (int to = 1; to <= kPorts; ++to)
                if (!(f == 1 && from == 10 && to == 1))
                    longText += std::to_string(f) + "," + std::to_string(from) + "," + std::to_string(to) +
                                ",0.1,0\n";
    const auto read = _parseCsvToRfFile(longText, "dut10.csv");
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->readWarnings.empty());
    bool named = false;
    for (const std::string& w : read->readWarnings) {
        EXPECT_EQ(w.find("S110"), std::string::npos) << w;
        named = named || w.find("S_1_10") != std::string::npos;
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(read->readWarnings);
}

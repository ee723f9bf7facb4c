#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "convert/sparam_csv.h"
#include "reference_golden.h"
#include "rf/number_text.h"

using namespace korvex;

namespace {

RFFile nPort(int n, int points) {
    std::vector<TouchstonePoint> data;
    for (int i = 0; i < points; ++i) {
        SParamList v(static_cast<std::size_t>(n * n));
        for (int k = 0; k < n * n; ++k)
            v[static_cast<std::size_t>(k)] = Complex(0.01 * (k + 1) + 0.1 * i, -0.02 * (k + 1));
        data.emplace_back(1.0 + 0.5 * i, v);
    }
    return RFFile("dut.s" + std::to_string(n) + "p", std::move(data));
}

// The text with the column pairs after the frequency in reverse order, as a spreadsheet user may
// leave them: only names that read one way put each value back where it belongs.
std::string pairsReversed(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        out += cells.front();
        for (std::size_t k = cells.size() - 1; k >= 2; k -= 2) out += "," + cells[k - 1] + "," + cells[k];
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(SParamCsv, WideAndLongTextsByteExact) {
    RFFile two("d.s2p", {TouchstonePoint(2.4, SParamList{{0.5, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.25, 0.0}})});
    EXPECT_EQ(_csvWide(two, ValueFormat::reIm, FreqUnit::mhz),
              "Freq(MHz),S11_Re,S11_Im,S21_Re,S21_Im,S12_Re,S12_Im,S22_Re,S22_Im\n"
              "2400.0,0.5,0.0,0.0,1.0,-1.0,0.0,0.25,0.0\n");
    // Long: PortTo outer, PortFrom inner; the second line (from 2, to 1) is S12 at position 2.
    EXPECT_EQ(_csvLong(two, ValueFormat::magPhase, FreqUnit::ghz),
              "Freq(GHz),PortFrom,PortTo,Mag,PhaseDeg\n"
              "2.4,1,1,0.5,0.0\n2.4,2,1,1.0,180.0\n2.4,1,2,1.0,90.0\n2.4,2,2,0.25,0.0\n");
    RFFile one("o.s1p", {TouchstonePoint(1.0, SParamList{{0.0, 0.0}})});
    EXPECT_EQ(_csvWide(one, ValueFormat::dbPhase, FreqUnit::ghz),
              "Freq(GHz),S11_dB,S11_PhaseDeg\n1.0,-100.0,0.0\n");
    EXPECT_EQ(_csvHeaderWide(3, ValueFormat::dbPhase, FreqUnit::hz).substr(0, 40),
              "Freq(Hz),S11_dB,S11_PhaseDeg,S12_dB,S12_");
    EXPECT_NE(_csvHeaderWide(12, ValueFormat::reIm, FreqUnit::ghz).find(",S_10_12_Re,S_10_12_Im,"),
              std::string::npos);
    EXPECT_EQ(_csvWide(RFFile(), ValueFormat::reIm, FreqUnit::ghz), "");
}

TEST(SParamCsv, RoundTripsEveryLayoutPairAndUnit) {
    for (int n : {1, 2, 3, 4}) {
        const RFFile src = nPort(n, 3);
        for (auto layout : {CsvLayout::wide, CsvLayout::long_}) {
            for (auto f : {ValueFormat::reIm, ValueFormat::dbPhase, ValueFormat::magPhase}) {
                for (auto u : {FreqUnit::ghz, FreqUnit::mhz, FreqUnit::hz}) {
                    const std::string text =
                        layout == CsvLayout::wide ? _csvWide(src, f, u) : _csvLong(src, f, u);
                    const auto back = _parseCsvToRfFileForPlot(text, "x.csv");
                    ASSERT_TRUE(back) << n;
                    ASSERT_EQ(back->s2pData.size(), src.s2pData.size());
                    ASSERT_EQ(back->portCount(), n);
                    const bool exact = f == ValueFormat::reIm && u == FreqUnit::ghz;
                    for (std::size_t i = 0; i < src.s2pData.size(); ++i) {
                        const auto& a = src.s2pData[i];
                        const auto& b = back->s2pData[i];
                        if (exact) {
                            EXPECT_EQ(a.freq, b.freq);
                        }
                        EXPECT_NEAR(a.freq, b.freq, 1e-12);
                        for (std::size_t k = 0; k < a.sParams.size(); ++k) {
                            if (exact) {
                                EXPECT_EQ(a.sParams[k], b.sParams[k]);
                            } else {
                                EXPECT_NEAR(a.sParams[k].re, b.sParams[k].re, 1e-12);
                                EXPECT_NEAR(a.sParams[k].im, b.sParams[k].im, 1e-12);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(SParamCsv, ReaderCases) {
    // Three-port long: PortFrom 1, PortTo 3 is S31 at position 6.
    std::string three = "Freq(GHz),PortFrom,PortTo,Re,Im\r\n";
    for (int to = 1; to <= 3; ++to)
        for (int from = 1; from <= 3; ++from)
            three += "1," + std::to_string(from) + "," + std::to_string(to) + "," +
                     std::to_string(from * 10 + to) + ",0\r\n";
    auto r = _parseCsvToRfFileForPlot(three, "t.csv");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->s2pData[0].sParams[6].re, 13.0);
    EXPECT_EQ(r->s2pHeader, "! Opened from CSV (Long)\n");
    EXPECT_EQ(r->format, "RI");

    // Units: MHz and kHz divide, in any letter case; a header that names no frequency gives nothing.
    EXPECT_DOUBLE_EQ(_parseCsvToRfFileForPlot("Freq(MHz),S11_Re,S11_Im\n2400,1,0\n", "a")->s2pData[0].freq,
                     2.4);
    EXPECT_DOUBLE_EQ(_parseCsvToRfFileForPlot("Freq(kHz),S11_Re,S11_Im\n2400,1,0\n", "a")->s2pData[0].freq,
                     2.4e-3);
    EXPECT_DOUBLE_EQ(_parseCsvToRfFileForPlot("freq(GHz),S11_Re,S11_Im\n1,1,0\n", "a")->s2pData[0].freq, 1.0);
    EXPECT_FALSE(_parseCsvToRfFileForPlot("Index,S11_Re,S11_Im\n1,1,0\n", "a"));

    // Long rows come back sorted, only port 1 gives a one-port, an empty dB field is a value missing:
    // 0, said.
    auto l = _parseCsvToRfFileForPlot("Freq(GHz),PortFrom,PortTo,dB,PhaseDeg\n2,1,1,0,0\n1,1,1,,0\n", "l");
    ASSERT_TRUE(l);
    ASSERT_EQ(l->s2pData.size(), 2u);
    EXPECT_EQ(l->s2pData[0].freq, 1.0);
    EXPECT_EQ(l->s2pData[0].sParams[0], Complex());
    EXPECT_EQ(l->readWarnings, std::vector<std::string>{"S11 at 1 GHz is missing: read as 0"});
    EXPECT_EQ(l->portCount(), 1);
    // Wide rows stay in file order, and a frequency below the one before is refused as Open CSV refuses it.
    auto w = _parseCsvToRfFileForPlot("Freq(GHz),S11_dB,S11_PhaseDeg\n1,,0\n2,-20,0\n", "w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->s2pData[0].freq, 1.0);
    EXPECT_EQ(w->s2pData[0].sParams[0], Complex());
    EXPECT_THROW(_parseCsvToRfFileForPlot("Freq(GHz),S11_dB,S11_PhaseDeg\n2,-20,0\n1,-20,0\n", "w"), Error);
}

TEST(SParamCsv, LongTextNamingTooManyPortsIsRefused) {
    EXPECT_THROW(_parseCsvToRfFileForPlot("Freq(GHz),PortFrom,PortTo,Re,Im\n1,100,1,0,0\n", "big"), Error);
    // Port 60 named by two rows would make 3600 values per frequency out of two lines.
    EXPECT_THROW(_parseCsvToRfFileForPlot("Freq(GHz),PortFrom,PortTo,Re,Im\n1,60,1,0,0\n1,1,1,0,0\n", "big"),
                 Error);
}

TEST(SParamCsv, LargeTextsWrittenInSlicesKeepPointOrder) {
    // 2001 points of a ten-port make 200,100 lines: enough to be written in slices on several cores.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 2001; ++i) {
        SParamList v(100);
        for (int k = 0; k < 100; ++k) v[static_cast<std::size_t>(k)] = Complex(i * 1e-4, k * 1e-3);
        pts.emplace_back(1.0 + i * 0.001, v);
    }
    const RFFile ten("ten.s10p", std::move(pts));
    const std::string text = _csvLong(ten, ValueFormat::reIm, FreqUnit::ghz);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200'101);
    const auto back = _parseCsvToRfFileForPlot(text, "ten.csv");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->s2pData.size(), 2001u);
    for (std::size_t i = 0; i < 2001; i += 250)
        for (std::size_t k = 0; k < 100; k += 7)
            EXPECT_EQ(back->s2pData[i].sParams[k], ten.s2pData[i].sParams[k]);
}

// scikit-rf's ten- and twelve-port files (tests/data/many_ports) as the converter's wide CSV: every
// column has a name of its own, and the program's CSV reader puts each value back at its S-parameter,
// the columns in their written order or reversed.
TEST(SParamCsv, WideTextsOfTenPortsAndMoreReadBackByName) {
    const auto golden = korvex::testing::goldenNetworks(std::string(KORVEX_TEST_DATA) + "/many_ports/expected.txt");
    for (const char* key : {"dut10_ma read", "dut12_ri read"}) {
        const korvex::testing::GoldenNetwork& net = golden.at(key);
        std::vector<TouchstonePoint> points;
        for (std::size_t k = 0; k < net.hz.size(); ++k)
            points.emplace_back(net.hz[k] / 1e9, SParamList(net.s[k]));
        const RFFile file("dut.s" + std::to_string(net.ports) + "p", std::move(points));
        for (auto f : {ValueFormat::reIm, ValueFormat::dbPhase, ValueFormat::magPhase}) {
            SCOPED_TRACE(std::string(key) + " " + std::string(name(f)));
            const std::string text = _csvWide(file, f, FreqUnit::ghz);
            std::istringstream head(text.substr(0, text.find('\n')));
            std::set<std::string> columns;
            for (std::string cell; std::getline(head, cell, ',');) columns.insert(cell);
            EXPECT_EQ(columns.size(), 1u + 2u * static_cast<std::size_t>(net.ports * net.ports));
            for (const std::string& written : {text, pairsReversed(text)}) {
                const auto back = _parseCsvToRfFileForPlot(written, "dut.csv");
                ASSERT_TRUE(back);
                ASSERT_EQ(back->portCount(), net.ports);
                ASSERT_EQ(back->s2pData.size(), net.hz.size());
                for (std::size_t k = 0; k < net.hz.size(); ++k) {
                    EXPECT_NEAR(back->s2pData[k].freq, net.hz[k] / 1e9, 1e-12);
                    // scikit-rf's matrix row by row: S(i,j) of 10 ports and more stands at (i-1)·n + (j-1).
                    for (std::size_t p = 0; p < net.s[k].size(); ++p) {
                        EXPECT_NEAR(back->s2pData[k].sParams[p].re, net.s[k][p].re, 1e-12) << p;
                        EXPECT_NEAR(back->s2pData[k].sParams[p].im, net.s[k][p].im, 1e-12) << p;
                    }
                }
            }
        }
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "scratch_folder.h"
#include "touchstone_reads.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_touchstone_reader {

namespace {

constexpr double kTol = 1e-12;

void expectComplex(const Complex& got, double re, double im, const std::string& where) {
    EXPECT_NEAR(got.re, re, kTol) << where;
    EXPECT_NEAR(got.im, im, kTol) << where;
}

// The chart reader through the same shape as the shared one; a refused text reads as a set without points.
RFFile chartRead(std::string_view name, std::string_view text) {
    auto f = test::chartRead(name, text);
    return f ? *f : RFFile{};
}

const char* const kMaTwoPort =
    "# GHz S MA R 50\n"
    "1 0.5 90 0.1 0 0.2 0 0.5 -90\n";

}  // namespace

TEST(TouchstoneReader, TwoPortMagnitudeAngleBothReaders) {
    for (const bool chart : {true, false}) {
        const RFFile f = chart ? chartRead("amp.s2p", kMaTwoPort) : _parseContent("amp.s2p", kMaTwoPort);
        ASSERT_EQ(f.s2pData.size(), 1u) << chart;
        const auto& p = f.s2pData[0];
        EXPECT_NEAR(p.freq, 1.0, kTol);
        ASSERT_EQ(p.sParams.size(), 4u);
        expectComplex(p.sParams[0], 0.0, 0.5, "S11");
        expectComplex(p.sParams[1], 0.1, 0.0, "S21");
        expectComplex(p.sParams[2], 0.2, 0.0, "S12");
        expectComplex(p.sParams[3], 0.0, -0.5, "S22");
        EXPECT_EQ(f.format, "MA");
        EXPECT_EQ(f.name, "amp.s2p");
        EXPECT_TRUE(f.isVisible);
        EXPECT_FALSE(f.isSpreadsheet);
    }
}

TEST(TouchstoneReader, MarkerSwapsTheMiddleTwoPortValuesInBothReaders) {
    const std::string text = std::string("! by Korvex App\n") + kMaTwoPort;
    for (const bool chart : {true, false}) {
        const RFFile f = chart ? chartRead("amp.s2p", text) : _parseContent("amp.s2p", text);
        ASSERT_EQ(f.s2pData.size(), 1u);
        expectComplex(f.s2pData[0].sParams[1], 0.2, 0.0, "S21 from the file's third pair");
        expectComplex(f.s2pData[0].sParams[2], 0.1, 0.0, "S12 from the file's second pair");
    }
    // Other port counts are never reordered.
    const RFFile one = _parseContent("x.s1p", "! by Korvex App\n# GHz S RI\n1 0.1 0.2\n2 0.3 0.4\n");
    ASSERT_EQ(one.s2pData.size(), 2u);
    expectComplex(one.s2pData[1].sParams[0], 0.3, 0.4, "one-port");
}

TEST(TouchstoneReader, RecordsIgnoreLineBreaks) {
    std::string oneLine = "# GHz S RI R 50\n";
    std::string split = oneLine;
    for (int r = 0; r < 2; ++r) {
        std::string vals[3];
        for (int row = 0; row < 3; ++row) {
            for (int k = 0; k < 3; ++k) vals[row] += " " + std::to_string(r * 100 + row * 10 + k) + " -1";
        }
        oneLine += std::to_string(r + 1) + vals[0] + vals[1] + vals[2] + "\n";
        split += std::to_string(r + 1) + vals[0] + "\n" + vals[1] + "\n" + vals[2] + "\n";
    }
    for (const bool chart : {true, false}) {
        const RFFile a = chart ? chartRead("m.s3p", oneLine) : _parseContent("m.s3p", oneLine);
        const RFFile b = chart ? chartRead("m.s3p", split) : _parseContent("m.s3p", split);
        ASSERT_EQ(a.s2pData.size(), 2u);
        ASSERT_EQ(b.s2pData.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(a.s2pData[i].sParams, b.s2pData[i].sParams);
            ASSERT_EQ(b.s2pData[i].sParams.size(), 9u);
        }
        // Row by row: S23 of the second record is row 1, column 2.
        expectComplex(b.s2pData[1].sParams[5], 112, -1, "S23");
    }
    // Several records on one line, and leftovers after the last complete record.
    const RFFile packed = _parseContent("p.s1p", "# GHz S RI\n1 0.1 0.2 2 0.3 0.4 3 0.5\n");
    EXPECT_EQ(packed.s2pData.size(), 2u);
    EXPECT_EQ(_parseContent("p.s2p", "# GHz S RI\n1 1 2 3 4 5 6 7 8 2 1 2 3 4 5\n").s2pData.size(), 1u);
}

TEST(TouchstoneReader, FrequencyUnits) {
    // Both readers take the unit as a word, whatever blanks stand around it; the chart reader took
    // "#MHZ" and "#<TAB>kHz" as GHz.
    const std::pair<const char*, double> cases[] = {
        {"# HZ S RI R 50", 2e-9},  {"# Hz S RI R 50", 2e-9},       {"# kHz S RI R 50", 2e-6},
        {"# MHz S RI R 50", 2e-3}, {"# GHz S RI R 50", 2.0},       {"#MHZ S RI", 2e-3},
        {"# S RI R 50", 2.0},      {"#  mhz   s  ri", 2e-3},       {"#\tkHz S RI R 50", 2e-6},
        {"#\tHz\tS\tRI", 2e-9},    {"#\tMHz\tS\tRI\tR\t50", 2e-3},
    };
    for (const auto& [option, ghz] : cases) {
        const std::string text = std::string(option) + "\n2 0.5 0.25\n";
        for (const bool chart : {true, false}) {
            const RFFile f = chart ? chartRead("a.s1p", text) : _parseContent("a.s1p", text);
            ASSERT_EQ(f.s2pData.size(), 1u) << option;
            EXPECT_NEAR(f.s2pData[0].freq, ghz, ghz * 1e-12) << option << (chart ? " chart" : " shared");
            EXPECT_EQ(f.format, "RI") << option;
        }
    }
}

TEST(TouchstoneReader, ValueFormats) {
    const double kDeg = 3.141592653589793 / 180.0;
    struct Case {
        const char* option;
        double p, q;
        double re, im;
        const char* format;
    } cases[] = {
        {"# GHz S RI R 50", 0.3, -0.4, 0.3, -0.4, "RI"},
        {"# GHz S MA R 50", 2.0, 30.0, 2.0 * std::cos(30 * kDeg), 2.0 * std::sin(30 * kDeg), "MA"},
        {"# GHz S DB R 50", -6.0, 45.0, std::pow(10.0, -0.3) * std::cos(45 * kDeg),
         std::pow(10.0, -0.3) * std::sin(45 * kDeg), "DB"},
        {"# GHz S dB R 50", 20.0, 180.0, -10.0, 0.0, "DB"},
        // An option line that names no format means MA; text after "!" is a comment.
        {"# GHz S R 50", 2.0, 90.0, 0.0, 2.0, "MA"},
        {"# GHz S R 50 ! RI values", 2.0, 90.0, 0.0, 2.0, "MA"},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string(c.option) + "\n1 " + toShortString(c.p) + " " + toShortString(c.q) + "\n";
        for (const bool chart : {true, false}) {
            const RFFile f = chart ? chartRead("v.s1p", text) : _parseContent("v.s1p", text);
            ASSERT_EQ(f.s2pData.size(), 1u) << c.option;
            EXPECT_NEAR(f.s2pData[0].sParams[0].re, c.re, 1e-12) << c.option;
            EXPECT_NEAR(f.s2pData[0].sParams[0].im, c.im, 1e-12) << c.option;
            EXPECT_EQ(f.format, c.format) << c.option;
        }
    }
}

TEST(TouchstoneReader, LaterOptionLinesChangeOnlyWhatTheyName) {
    const std::string text = "# MHz S RI\n100 0.5 0.5\n# GHz\n";
    for (const bool chart : {true, false}) {
        const RFFile f = chart ? chartRead("o.s1p", text) : _parseContent("o.s1p", text);
        ASSERT_EQ(f.s2pData.size(), 1u);
        EXPECT_NEAR(f.s2pData[0].freq, 100.0, 1e-9);  // the last unit applies to the whole file
        EXPECT_EQ(f.format, "RI");
    }
}

TEST(TouchstoneReader, DefaultsWithoutOptionLine) {
    // Without an option line both readers take the format's defaults, GHz and MA, whatever the size
    // of a frequency: the chart reader took RI, the shared reader DB with a unit guessed by size.
    for (const bool chart : {true, false}) {
        const std::string text = "500 1 0\n1000 2 0\n1000000 0.5 90\n";
        const RFFile f = chart ? chartRead("n.s1p", text) : _parseContent("n.s1p", text);
        ASSERT_EQ(f.s2pData.size(), 3u) << chart;
        EXPECT_EQ(f.format, "MA");
        EXPECT_NEAR(f.s2pData[0].freq, 500.0, 1e-9);
        EXPECT_NEAR(f.s2pData[1].freq, 1000.0, 1e-9);
        EXPECT_NEAR(f.s2pData[2].freq, 1e6, 1e-6);
        expectComplex(f.s2pData[1].sParams[0], 2, 0, "magnitude and angle");
        EXPECT_NEAR(f.s2pData[2].sParams[0].im, 0.5, 1e-12);
        EXPECT_EQ(f.referenceImpedances, std::vector<double>{50.0});
    }
}

TEST(TouchstoneReader, WordsAmongNumbersAreRefusedByBothReaders) {
    // Read as 0 the word would stand for a value nobody measured; dropped, it would move every later
    // value one place. A word in place of a frequency is refused the same way.
    const std::pair<const char*, const char*> cases[] = {
        {"# GHz S RI\n1 0.1 abc 2 0.3 0.4\n", "line 2: \"abc\" is not a number"},
        {"# GHz S RI\nfreq 0.1 0.2\n2 0.3 0.4\n", "line 2: \"freq\" is not a number"},
        {"# GHz S RI\n1 0.1 0.2\n2 0.3 0.4\n3 x y\n", "line 4: \"x\" is not a number"},
    };
    for (const auto& [text, cause] : cases) {
        for (const bool chart : {true, false}) {
            try {
                (void)(chart ? readChartTouchstone("w.s1p", text) : readSharedTouchstone("w.s1p", text));
                ADD_FAILURE() << "a word among the numbers was accepted: " << text;
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), cause) << chart;
            }
        }
    }
    EXPECT_FALSE(
        test::chartRead("notes.txt", "This is a note about the measurement of the\nfilter we made\n"));
    EXPECT_THROW(_parseContent("w.s1p", "# GHz S RI\nNaN 0.1 0.2\n2 0.3 0.4\n"), Error);
    // Words after the data, where no value is awaited, are no fault of the data.
    EXPECT_EQ(chartRead("w.s1p", "# GHz S RI\n1 0.1 0.2\n2 0.3 0.4\n[End]\nEND\n").s2pData.size(), 2u);
}

TEST(TouchstoneReader, CommentHeader) {
    const std::string text = "! first  \n  ! second\n# GHz S RI\n1 0 0 ! trailing comment 5 5\n";
    const RFFile chart = chartRead("h.s1p", text);
    const RFFile shared = _parseContent("h.s1p", text);
    EXPECT_EQ(chart.s2pHeader, "! first\n! second");
    EXPECT_EQ(shared.s2pHeader, "! first\n! second\n");
    EXPECT_EQ(shared.s2pData.size(), 1u);
    // A byte-order mark does not hide the first comment line.
    EXPECT_EQ(_parseContent("h.s1p", "\xEF\xBB\xBF! bom\n1 0 0\n").s2pHeader, "! bom\n");
}

TEST(TouchstoneReader, PortCountFromName) {
    std::string eight = "# GHz S RI\n1";
    for (int i = 0; i < 64; ++i) eight += " 1.5 1.5";
    eight += "\n";
    EXPECT_EQ(_parseContent("big.S8P", eight).portCount(), 8);
    EXPECT_EQ(chartRead("big.S8P", eight).portCount(), 8);
    // One rule for both: the extension, never a ".s<N>p" inside the name.
    EXPECT_EQ(chartRead("dut.s8p.backup", eight).portCount(), 2);
    EXPECT_EQ(_parseContent("dut.s8p.backup", eight).portCount(), 2);
    EXPECT_THROW(readChartTouchstone("dut.s8p.s2p", eight), PortCountMismatch);
    EXPECT_THROW(_parseContent("dut.s8p.s2p", eight), PortCountMismatch);
}

TEST(TouchstoneReader, PortCountsAboveLimitAreRefused) {
    for (const char* name : {"a.s100p", "a.s0p", "a.s99999999999999999999999p"}) {
        EXPECT_THROW(_parseContent(name, "1 0 0\n"), Error) << name;
        EXPECT_THROW(readChartTouchstone(name, "1 0 0\n"), Error) << name;
    }
    EXPECT_NO_THROW(_parseContent("a.s99p", "! no data\n"));
    // The refusal of a count past the limit names the limit, by the name and by the keyword.
    const auto refusal = [](const char* name, const char* text) -> std::string {
        try {
            readSharedTouchstone(name, text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "read";
    };
    EXPECT_NE(refusal("a.s100p", "1 0 0\n").find("limit of 99"), std::string::npos);
    EXPECT_NE(refusal("a.ts", "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 100\n").find("limit of 99"),
              std::string::npos);
}

TEST(TouchstoneReader, InferenceOnSnpAndTxtNames) {
    // Three and four ports in a ".snp" read as the port counts they are, by every reader; the
    // chart reader took such a file as a two-port and refused it for a "negative frequency".
    for (const int ports : {3, 4}) {
        std::string text = "# GHz S RI R 50\n";
        for (int k = 0; k < 3; ++k) {
            text += std::to_string(1 + k);
            for (int v = 0; v < 2 * ports * ports; ++v) text += " -0." + std::to_string(175 + v + 7 * k);
            text += "\n";
        }
        EXPECT_EQ(chartRead("dut.snp", text).portCount(), ports);
        EXPECT_EQ(chartRead("dut.snp", text).s2pData.size(), 3u);
        EXPECT_EQ(_parseContent("dut.snp", text).portCount(), ports);
    }

    // A two-port sweep: 18 values fit one port (6 records) and two ports (2 records); only two ports
    // give rising frequencies.
    const std::string two =
        "# GHz S RI\n1 0.9 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n2 0.9 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n";
    EXPECT_EQ(_parseContent("data.snp", two).portCount(), 2);
    EXPECT_EQ(_parseContent("data.snp", two).s2pData.size(), 2u);
    EXPECT_EQ(chartRead("data.txt", two).portCount(), 2);
    EXPECT_EQ(chartRead("trace.s2p.txt", two).portCount(), 2);

    const std::string one = "# GHz S RI\n1 0.9 0.1\n2 0.9 0.1\n3 0.9 0.1\n";
    EXPECT_EQ(_parseContent("data.SNP", one).portCount(), 1);
    EXPECT_EQ(chartRead("data.TXT", one).portCount(), 1);
    EXPECT_EQ(chartRead("data.snp", one).portCount(), 1);
    EXPECT_EQ(chartRead("trace.s2p.txt", one).portCount(), 1);
    // ".txt" stands for any port count in both readers.
    EXPECT_EQ(_parseContent("data.txt", one).portCount(), 1);

    // One frequency of a two-port: nine values also make three one-port records whose frequencies
    // (1, 15, 160) happen not to fall. A name that gives two ports, or a line of nine values, makes
    // it the two-port it is.
    const std::string single = "# GHz S DB R 50\n1.0 -10 30 15 120 -30 160 -12 45\n";
    EXPECT_EQ(chartRead("trace.s2p.txt", single).portCount(), 2);
    EXPECT_EQ(chartRead("trace.txt", single).portCount(), 2);
    EXPECT_EQ(chartRead("trace.snp", single).portCount(), 2);
    EXPECT_EQ(_parseContent("trace.snp", single).portCount(), 2);
    const std::string threeLines = "# GHz S DB R 50\n1.0 -10 30\n15 120 -30\n160 -12 45\n";
    EXPECT_EQ(chartRead("trace.snp", threeLines).portCount(), 1);
    EXPECT_EQ(_parseContent("trace.snp", threeLines).portCount(), 1);
}

TEST(TouchstoneReader, SnpPortCountFromTheCountOfItsValues) {
    // One record of `values` values: the frequency 1 and the rest falling from 0.9.
    const auto record = [](int values) {
        std::string text = "# GHz S RI\n1";
        for (int v = 1; v < values; ++v) text += " " + std::to_string(0.9 - 1e-5 * v);
        return text + "\n";
    };
    const std::pair<int, int> cases[] = {{19, 3}, {33, 4}, {51, 5}, {73, 6}, {99, 7}, {129, 8}, {19603, 99}};
    for (const auto& [values, ports] : cases) {
        EXPECT_EQ(_parseContent("r.snp", record(values)).portCount(), ports) << values;
        EXPECT_EQ(chartRead("r.snp", record(values)).portCount(), ports) << values;
    }
    // No port count takes up seven values: no record, and what is left over is said.
    const TouchstoneRead seven = readSharedTouchstone("r.snp", record(7));
    EXPECT_TRUE(seven.file.s2pData.empty());
    EXPECT_EQ(seven.warnings.size(), 1u);
}

TEST(TouchstoneReader, ParseFromPath) {
    const test::ScratchFolder folder("korvex_touchstone_path_test");
    const auto& dir = folder.path();
    const auto file = dir / "latin.s1p";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(
            "! Temp 23 \xB0"
            "C, 5 \xB5m\n# MHz S RI\n100 0.5 0.25\n",
            f);
        std::fclose(f);
    }
    const auto read = test::sharedPathRead(file.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "latin.s1p");
    EXPECT_EQ(read->s2pHeader,
              "! Temp 23 \xC2\xB0"
              "C, 5 \xC2\xB5m\n");
    ASSERT_EQ(read->s2pData.size(), 1u);
    EXPECT_NEAR(read->s2pData[0].freq, 0.1, kTol);

    EXPECT_THROW(readSharedTouchstonePath((dir / "missing.s2p").string()), FileReadError);
    EXPECT_THROW(readSharedTouchstonePath(dir.string()), FileReadError);  // a folder cannot be read
    std::filesystem::remove_all(dir);
}

TEST(TextBytes, Utf8OrLatin1) {
    EXPECT_TRUE(isValidUtf8("plain \xC2\xB0 \xE2\x82\xAC \xF0\x9F\x93\xA1"));
    for (const char* bad : {"\xB0", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"}) {
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    }
    EXPECT_EQ(textFromFileBytes("a\xB5"
                                "b"),
              "a\xC2\xB5"
              "b");
    EXPECT_EQ(textFromFileBytes("\xEF\xBB\xBFok"), "ok");
    // A long ASCII run followed by a bad byte is still caught.
    EXPECT_FALSE(isValidUtf8(std::string(200, 'x') + "\x80"));
}

TEST(TouchstoneReader, PointListIsSizedOnceFromTheText) {
    // The point list is reserved from a sample of the lines, so a large sweep never doubles it.
    struct Case {
        int ports;
        int points;
        int pairsPerLine;
    } cases[] = {{2, 5000, 4}, {3, 2000, 3}, {10, 300, 4}, {1, 3000, 1}};
    for (const auto& c : cases) {
        std::string text = "! sweep\n# GHz S RI R 50\n";
        for (int i = 0; i < c.points; ++i) {
            text += std::to_string(1 + i);
            for (int k = 0; k < c.ports * c.ports; ++k) {
                if (k > 0 && k % c.pairsPerLine == 0) text += "\n";
                text += " 0.125 -0.5";
            }
            text += "\n";
        }
        const std::string name = "s.s" + std::to_string(c.ports) + "p";
        const RFFile f = _parseContent(name, text);
        ASSERT_EQ(f.s2pData.size(), static_cast<std::size_t>(c.points)) << c.ports;
        EXPECT_LE(f.s2pData.capacity(), f.s2pData.size() * 105 / 100 + 32) << c.ports;
    }
}

}  // namespace test_touchstone_reader

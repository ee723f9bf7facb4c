/*
 * Exercises two CSV readers. _parseCsvToRfFile turns an S-parameter table into an RFFile of
 * frequency points, either in the long layout (one line per S-parameter) or the wide layout (one
 * line per frequency); it returns nothing or throws korvex::Error when it cannot.
 * _parseSpreadSheetCsvToRfFile keeps any CSV as text headers and rows. The helpers build
 * long-layout text from a distinct value per parameter and map S(i, j) to its slot in a point, so
 * each test can check that every value lands where the file holds it. The final test feeds
 * truncated, random and binary input to both readers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rf/csv_import.h"
#include "rf/number_text.h"

using korvex::_parseCsvToRfFile;
using korvex::_parseSpreadSheetCsvToRfFile;
using korvex::Complex;
using korvex::RFFile;

namespace {

// Absolute tolerance, suited to values and frequencies near 1; the unit test below scales its own
// tolerance instead.
constexpr double kTol = 1e-12;

// Compares real and imaginary parts separately; `what` labels the failure so a loop can show which
// case broke.
void expectValue(const Complex& got, const Complex& want, const std::string& what = {}) {
    EXPECT_NEAR(got.re, want.re, kTol) << what;
    EXPECT_NEAR(got.im, want.im, kTol) << what;
}

// Position of S(i, j) in a point: S11, S21, S12, S22 for a two-port, row by row otherwise.
std::size_t heldPosition(int n, int i, int j) {
    // Example: a two-port S12 (i=1, j=2) gives (2-1)*2+0 = 2, the slot the first test reads S12
    // from; a three-port S22 gives (2-1)*3+(2-1) = 4.
    return n == 2 ? static_cast<std::size_t>((j - 1) * 2 + (i - 1))
                  : static_cast<std::size_t>((i - 1) * n + (j - 1));
}

// A distinct value per frequency and S-parameter, so a misplaced value cannot go unnoticed.
Complex sample(int point, int i, int j) {
    // Example: point 0, S21 gives {0.2+0.01, -0.04+0.003} = {0.21, -0.037}; adding `point` shifts
    // both parts, so two frequencies never share a value.
    return {0.1 * i + 0.01 * j + point, -0.02 * i + 0.003 * j - point};
}

// Long layout as the converter writes it: PortTo outer, PortFrom inner, the line carrying S(to, from).
std::string longCsvRi(int n, int points) {
    // GHz and Re/Im columns, so the reader should report format RI and frequencies of exactly 1+p.
    std::string s = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    for (int p = 0; p < points; ++p)
        for (int to = 1; to <= n; ++to)
            for (int from = 1; from <= n; ++from) {
                const Complex v = sample(p, to, from);
                // `from` goes in the PortFrom column and `to` in PortTo, matching the header
                // order, with the value sample(p, to, from).
                s += korvex::toShortString(1.0 + p) + "," + std::to_string(from) + "," + std::to_string(to) +
                     "," + korvex::toShortString(v.re) + "," + korvex::toShortString(v.im) + "\n";
            }
    return s;
}

}  // namespace

// Frequencies in MHz scale to GHz: 1000 becomes 1. dB/phase pairs become complex values: -20 dB at
// 0° gives 0.1, and -40 dB at 180° gives -0.01.
TEST(CsvLong, TwoPortDbLinesLandAtTheirHeldPlaces) {
    const std::string text =
        "Freq(MHz),PortFrom,PortTo,dB,PhaseDeg\n"
        "1000,1,1,-20,0\n"
        "1000,2,1,0,90\n"    // S12
        "1000,1,2,-6,-45\n"  // S21
        "1000,2,2,-40,180\n";
    const auto f = _parseCsvToRfFile(text, "amp.csv");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "amp.csv");
    // The header text records that the long layout was recognised; the wide test expects "(Wide)".
    EXPECT_EQ(f->s2pHeader, "! Opened from CSV (Long)\n");
    EXPECT_EQ(f->format, "DB");
    EXPECT_TRUE(f->isVisible);
    EXPECT_FALSE(f->isSpreadsheet);
    ASSERT_EQ(f->s2pData.size(), 1u);
    EXPECT_NEAR(f->s2pData[0].freq, 1.0, kTol);
    const auto& s = f->s2pData[0].sParams;
    ASSERT_EQ(s.size(), 4u);
    expectValue(s[0], {0.1, 0.0}, "S11");
    // -6 dB is 10^(-0.3), about 0.501, at -45°. The line with PortFrom 1 and PortTo 2 must land in
    // slot 1.
    const double m21 = std::pow(10.0, -6.0 / 20.0);
    expectValue(s[1], {m21 * std::cos(-M_PI / 4), m21 * std::sin(-M_PI / 4)}, "S21");
    expectValue(s[2], {0.0, 1.0}, "S12");
    expectValue(s[3], {-0.01, 0.0}, "S22");
}

TEST(CsvLong, ConverterOutputReadsBackInPlace) {
    // n=1 and n=2 cover the single slot and the two-port column order; n=3 and n=4 cover the
    // row-by-row order.
    for (int n : {1, 2, 3, 4}) {
        const auto f = _parseCsvToRfFile(longCsvRi(n, 3), "x.csv");
        ASSERT_TRUE(f) << n;
        EXPECT_EQ(f->format, "RI");
        ASSERT_EQ(f->s2pData.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            const auto& pt = f->s2pData[static_cast<std::size_t>(p)];
            EXPECT_NEAR(pt.freq, 1.0 + p, kTol);
            ASSERT_EQ(pt.sParams.size(), static_cast<std::size_t>(n * n));
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    expectValue(pt.sParams[heldPosition(n, i, j)], sample(p, i, j),
                                "n=" + std::to_string(n) + " S" + std::to_string(i) + std::to_string(j));
        }
    }
}

// Points come out sorted by frequency value. The three lines at 1 GHz keep their file order
// (values 1, 3, 5) as separate points, since a one-port point takes just one line.
TEST(CsvLong, GroupsByFrequencyValueAndSortsByValue) {
    const std::string text =
        "Freq(GHz),PortFrom,PortTo,Re,Im\n"
        "2,1,1,2,0\n"
        "1.0,1,1,1,0\n"
        "1.00,1,1,3,0\n"  // the same frequency as 1.0, passed again: a point of its own
        "0.5,1,1,4,0\n"
        "1,1,1,5,0\n";  // and a third time
    const auto f = _parseCsvToRfFile(text, "g.csv");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->s2pData.size(), 5u);
    const double freqs[] = {0.5, 1.0, 1.0, 1.0, 2.0};
    const double values[] = {4, 1, 3, 5, 2};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(f->s2pData[i].freq, freqs[i], kTol);
        ASSERT_EQ(f->s2pData[i].sParams.size(), 1u);
        expectValue(f->s2pData[i].sParams[0], {values[i], 0});
    }
}

// The first point names only S11, the second only S22, and the third fills a full three-port.
// Every point must grow to 3*3 = 9 slots, with unnamed slots left at zero.
TEST(CsvLong, PointsArePaddedToTheFinalPortCount) {
    const std::string text =
        "Freq(GHz),PortFrom,PortTo,Re,Im\n"
        "1,1,1,0.5,0\n"
        "2,2,2,0.7,0\n";
    std::string full = text;
    for (int to = 1; to <= 3; ++to)
        for (int from = 1; from <= 3; ++from)
            full += "3," + std::to_string(from) + "," + std::to_string(to) + "," +
                    std::to_string(to * 10 + from) + ",0\n";
    const auto f = _parseCsvToRfFile(full, "p.csv");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->s2pData.size(), 3u);
    for (const auto& pt : f->s2pData) ASSERT_EQ(pt.sParams.size(), 9u);
    expectValue(f->s2pData[0].sParams[0], {0.5, 0});
    // Slot 4 of a three-port is S22, which the first frequency never named, so padding leaves it
    // at 0.
    expectValue(f->s2pData[0].sParams[4], {0, 0});
    expectValue(f->s2pData[1].sParams[4], {0.7, 0});
    expectValue(f->s2pData[2].sParams[2], {13, 0});  // S31 held row by row

    // A port count that no frequency has the lines to fill is refused.
    try {
        (void)_parseCsvToRfFile(text, "p.csv");
        ADD_FAILURE() << "two lines cannot fill a two-port";
    } catch (const korvex::Error& e) {
        EXPECT_STREQ(e.what(), "CSV names port 2, but no frequency has the 4 lines that 2 ports need");
    }
}

// Header names match in any letter case. A port cell must be a whole positive number, with a
// leading + allowed. Lines with a bad port, a non-numeric frequency or too few cells are dropped
// without an error.
TEST(CsvLong, SkipsLinesThatCannotBeUsed) {
    const std::string text =
        "freq(ghz),portfrom,PORTTO,re,IM\n"  // any letter case
        "1,1.0,1,9,9\n"                      // not a whole port number
        "1,,1,9,9\n"
        "1,1,-1,9,9\n"
        "1,1,x,9,9\n"
        "f,1,1,9,9\n"  // frequency not a number
        "1,1,1,9\n"    // too few cells
        "1,+1,1,0.25,-0.5\n";
    const auto f = _parseCsvToRfFile(text, "s.csv");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->s2pData.size(), 1u);
    ASSERT_EQ(f->s2pData[0].sParams.size(), 1u);
    expectValue(f->s2pData[0].sParams[0], {0.25, -0.5});
}

TEST(CsvLong, AValueThatIsNotANumberIsAnErrorForItsLine) {
    // Read as 0 it would pass for a measured reflection of nothing. (An empty cell is a value not
    // given: it reads as 0 with a warning.)
    for (const char* cell : {"abc", "1.5.2", "N/A"}) {
        const std::string text = "Freq(GHz),PortFrom,PortTo,Re,Im\n\n1,1,1,0.25," + std::string(cell) + "\n";
        try {
            (void)_parseCsvToRfFile(text, "s.csv");
            ADD_FAILURE() << cell;
        } catch (const korvex::Error& e) {
            EXPECT_EQ(std::string(e.what()), "line 3: \"" + std::string(cell) + "\" is not a number");
        }
    }
}

// Column names choose the format whatever their order: Mag or Magnitude with PhaseDeg gives MA, dB
// gives DB, and Re with Im gives RI. Example: 20 dB at 90° is magnitude 10, so {0, 10}; magnitude
// 2 at 180° is {-2, 0}.
TEST(CsvLong, ValueColumnsByHeader) {
    struct Case {
        const char* header;
        const char* line;
        const char* format;
        Complex want;
    } cases[] = {
        {"Freq(GHz),PortFrom,PortTo,Mag,PhaseDeg", "1,1,1,0.5,90", "MA", {0, 0.5}},
        {"Freq(GHz),PortFrom,PortTo,Magnitude,PhaseDeg", "1,1,1,2,180", "MA", {-2, 0}},
        {"Freq(GHz),PortFrom,PortTo,PhaseDeg,dB", "1,1,1,90,20", "DB", {0, 10}},
        {"Freq(GHz),PortFrom,PortTo,Im,Re", "1,1,1,3,4", "RI", {4, 3}},
        // Neither pair named: the last two columns are the real and imaginary parts.
        {"Freq(GHz),PortFrom,PortTo,Note,A,B", "1,1,1,x,0.3,-0.4", "RI", {0.3, -0.4}},
        {"Freq(GHz),PortFrom,PortTo,dB,Phase", "1,1,1,20,90", "DB", {0, 10}},
    };
    for (const auto& c : cases) {
        const auto f = _parseCsvToRfFile(std::string(c.header) + "\n" + c.line + "\n", "v.csv");
        ASSERT_TRUE(f) << c.header;
        EXPECT_EQ(f->format, c.format) << c.header;
        expectValue(f->s2pData[0].sParams[0], c.want, c.header);
    }
}

// The unit is read from parentheses in the first header cell, ignoring case and spaces; with no
// unit the value stays as GHz. 2400 MHz is 2.4 GHz, and 2400 Hz is 2.4e-6 GHz.
TEST(CsvLayouts, FrequencyUnitFromTheFirstHeaderCell) {
    struct Case {
        const char* first;
        double ghz;  // of the value 2400
    } cases[] = {
        {"Freq(MHz)", 2.4},  {"Freq(Hz)", 2.4e-6}, {"Freq ( kHz )", 2.4e-3},
        {"FREQ(GHZ)", 2400}, {"Frequency", 2400},  {"MyFreq(mhz)", 2.4},
    };
    for (const auto& c : cases) {
        const auto f =
            _parseCsvToRfFile(std::string(c.first) + ",PortFrom,PortTo,Re,Im\n2400,1,1,1,0\n", "u.csv");
        ASSERT_TRUE(f) << c.first;
        // The tolerance is relative because the expected values span 2.4e-6 to 2400.
        EXPECT_NEAR(f->s2pData[0].freq, c.ghz, 1e-12 * c.ghz) << c.first;
    }
    // The wide layout takes its unit from the same first cell.
    const auto w = _parseCsvToRfFile("Freq(MHz),S11_Re,S11_Im\n2400,1,0\n", "w.csv");
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->s2pData[0].freq, 2.4, kTol);
}

TEST(CsvLong, TheFrequencyColumnIsFoundByNameWhereverItStands) {
    // A one-port whose first column holds the real parts: taken as frequencies they gave 0.1 to 0.3 GHz.
    const auto one = _parseCsvToRfFile(
        "Re,Im,Freq(GHz),PortFrom,PortTo\n"
        "0.1,-0.4,1,1,1\n0.2,-0.5,2,1,1\n0.3,-0.6,3,1,1\n",
        "r.csv");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->s2pData.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        // An exact comparison is possible because the frequencies are the whole numbers 1, 2 and
        // 3.
        EXPECT_EQ(one->s2pData[p].freq, 1.0 + p);
        expectValue(one->s2pData[p].sParams[0], {0.1 * (p + 1), -0.1 * (p + 4)},
                    "point " + std::to_string(p));
    }
    // A two-port, every column moved, its unit in the frequency's own cell: each S(to, from) in place.
    std::string text = "PortTo,dB,Freq(MHz),PhaseDeg,PortFrom\n";
    for (int p = 0; p < 2; ++p)
        for (int to = 1; to <= 2; ++to)
            for (int from = 1; from <= 2; ++from)
                text += std::to_string(to) + "," + std::to_string(-3 * to - from - p) + "," +
                        std::to_string(1500 + 500 * p) + "," + std::to_string(10 * to + from + p) + "," +
                        std::to_string(from) + "\n";
    const auto two = _parseCsvToRfFile(text, "amp.csv");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->format, "DB");
    ASSERT_EQ(two->s2pData.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        const auto& point = two->s2pData[static_cast<std::size_t>(p)];
        EXPECT_NEAR(point.freq, 1.5 + 0.5 * p, kTol);
        ASSERT_EQ(point.sParams.size(), 4u);
        for (int to = 1; to <= 2; ++to)
            for (int from = 1; from <= 2; ++from)
                expectValue(point.sParams[heldPosition(2, to, from)],
                            Complex::fromPolar(std::pow(10.0, (-3 * to - from - p) / 20.0),
                                               (10 * to + from + p) * 3.141592653589793 / 180.0),
                            "S" + std::to_string(to) + std::to_string(from) + " point " + std::to_string(p));
    }
}

TEST(CsvLong, Refusals) {
    // A line without its first value column is cut short: left out, said.
    const auto cut =
        _parseCsvToRfFile("Freq(GHz),PortFrom,PortTo,PhaseDeg,dB\n1,1,1,45\n2,1,1,45,-3\n", "e.csv");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->s2pData.size(), 1u);
    EXPECT_EQ(cut->readWarnings,
              std::vector<std::string>{"line 2 at 1 GHz (4 of 5 cells) is cut short: left out"});
    // Port numbers above the limit, however they are written.
    EXPECT_THROW(_parseCsvToRfFile("Freq(GHz),PortFrom,PortTo,Re,Im\n1,100,1,0,0\n", "e.csv"), korvex::Error);
    // A port number too large for any integer type must still end in an error, not a wrapped
    // value.
    EXPECT_THROW(
        _parseCsvToRfFile("Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,99999999999999999999,0,0\n", "e.csv"),
        korvex::Error);
    // A line left out for one port is not refused for the other.
    EXPECT_FALSE(_parseCsvToRfFile("Freq(GHz),PortFrom,PortTo,Re,Im\n1,500,x,0,0\n", "e.csv"));
    // Few lines, each naming port 99 at its own frequency, would pad to gigabytes.
    std::string sparse = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    // 7000 frequencies, each padded to 99*99 = 9801 values, would need about 69 million values.
    // None of them has 9801 lines, so the count rule refuses the file.
    for (int i = 0; i < 7000; ++i) sparse += std::to_string(i) + ",99,99,1,0\n";
    EXPECT_THROW(_parseCsvToRfFile(sparse, "e.csv"), korvex::Error);
    // Port 99 itself is allowed when a frequency has its lines.
    std::string full = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    // All 9801 lines at one frequency make port 99 legitimate.
    for (int to = 1; to <= 99; ++to)
        for (int from = 1; from <= 99; ++from)
            full += "1," + std::to_string(from) + "," + std::to_string(to) + ",1,0\n";
    const auto f = _parseCsvToRfFile(full, "ok.csv");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->s2pData[0].sParams.size(), 99u * 99u);
    // A long header with no usable line gives nothing.
    EXPECT_FALSE(_parseCsvToRfFile("Freq(GHz),PortFrom,PortTo,Re,Im\nx,1,1,0,0\n", "n.csv"));
}

TEST(CsvWide, PairsInColumnOrder) {
    const auto one =
        _parseCsvToRfFile("Freq(GHz),S11_Re,S11_Im\n1,0.1,0.2\n2,0.3,-0.4\nbad,1,1\n3,1\n", "o.csv");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->s2pHeader, "! Opened from CSV (Wide)\n");
    EXPECT_EQ(one->format, "RI");
    ASSERT_EQ(one->s2pData.size(), 2u);  // short and non-numeric lines skipped
    EXPECT_NEAR(one->s2pData[0].freq, 1.0, kTol);
    expectValue(one->s2pData[0].sParams[0], {0.1, 0.2});
    expectValue(one->s2pData[1].sParams[0], {0.3, -0.4});

    const std::string two =
        "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg\n"
        "1,-20,0,0,90,0,0,-40,180,extra\n";
    const auto t = _parseCsvToRfFile(two, "t.csv");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->format, "DB");
    const auto& s = t->s2pData[0].sParams;
    ASSERT_EQ(s.size(), 4u);
    expectValue(s[0], {0.1, 0});
    expectValue(s[1], {0, 1});
    expectValue(s[2], {1, 0});
    expectValue(s[3], {-0.01, 0});

    // A magnitude of 2 at -90° gives {0, -2}, with format MA.
    const auto ma = _parseCsvToRfFile("Freq(GHz),S11_Mag,S11_PhaseDeg\n1,2,-90\n", "m.csv");
    ASSERT_TRUE(ma);
    EXPECT_EQ(ma->format, "MA");
    expectValue(ma->s2pData[0].sParams[0], {0, -2});
}

TEST(CsvWide, HeadersThatAreNotWide) {
    // Columns that name no S-parameter: a table of something else.
    for (const char* text : {
             "Freq(GHz),a,b,c,d,e,f\n1,1,2,3,4,5,6\n",
             "Freq(GHz),Gain,NF\n1,15,2\n",
             "",
         }) {
        // The S-parameter reader declines headers that name no S-parameter. The table reader
        // accepts any non-empty text, but the empty string gives nothing.
        EXPECT_FALSE(_parseCsvToRfFile(text, "n.csv")) << text;
        const auto table = _parseSpreadSheetCsvToRfFile(text, "n.csv");
        EXPECT_EQ(table.has_value(), std::string(text).size() > 0) << text;
    }
}

TEST(CsvLayouts, LineEndsBlankLinesAndByteOrderMark) {
    const std::string lf = "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0.5,0\n2,1,1,0.25,0\n";
    for (const std::string& text : {
             // These cover a UTF-8 byte order mark, CRLF endings with a blank line, and bare CR
             // endings with leading spaces, a whitespace-only line and no final newline.
             std::string("\xEF\xBB\xBF") + lf,
             std::string("Freq(GHz),PortFrom,PortTo,Re,Im\r\n1,1,1,0.5,0\r\n\r\n2,1,1,0.25,0\r\n"),
             std::string("  Freq(GHz),PortFrom,PortTo,Re,Im\r1,1,1,0.5,0\r  \r2,1,1,0.25,0"),
         }) {
        const auto f = _parseCsvToRfFile(text, "l.csv");
        ASSERT_TRUE(f);
        ASSERT_EQ(f->s2pData.size(), 2u);
        expectValue(f->s2pData[1].sParams[0], {0.25, 0});
    }
}

TEST(CsvLine, FieldSplitting) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V want;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {R"(name,"1,5 GHz",x)", {"name", "1,5 GHz", "x"}},
        {R"("say ""hi""",b)", {R"(say "hi")", "b"}},
        {"a, b ,  c", {"a", "b", "c"}},
        {",,,", {"", "", "", ""}},
        {"a,", {"a", ""}},
        {R"(ab"c,d"e,f)", {"abc,de", "f"}},  // quotes may open and close mid-field
        {R"("unterminated, still one)", {"unterminated, still one"}},
        {R"("" ,x)", {"", "x"}},
    };
    // As a table's row: the fields each cell of the Table view shows.
    for (const auto& c : cases) {
        // A "head" line is prepended so each case becomes the single data row. The cases cover
        // quoted commas, doubled quotes, trimmed spaces, empty fields and an unterminated quote
        // running to the end.
        const auto table = _parseSpreadSheetCsvToRfFile(std::string("head\n") + c.line + "\n", "t.csv");
        ASSERT_TRUE(table && table->tableRows && table->tableRows->size() == 1u) << c.line;
        EXPECT_EQ(table->tableRows->front(), c.want) << c.line;
    }
}

TEST(CsvSpreadsheet, Table) {
    const auto t =
        _parseSpreadSheetCsvToRfFile("\xEF\xBB\xBFPart,Value\r\n\r\nR1,\"1,5 k\"\nC2\n", "bom.csv");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "bom.csv");
    EXPECT_EQ(t->s2pHeader, "! Opened from Spreadsheet CSV\n");
    EXPECT_TRUE(t->isSpreadsheet);
    EXPECT_TRUE(t->isVisible);
    // A table has no S-parameter format and no points, only headers and rows.
    EXPECT_FALSE(t->format);
    EXPECT_TRUE(t->s2pData.empty());
    ASSERT_TRUE(t->tableHeaders && t->tableRows);
    EXPECT_EQ(*t->tableHeaders, (std::vector<std::string>{"Part", "Value"}));
    // The C2 row is not padded to the two header cells.
    ASSERT_EQ(t->tableRows->size(), 2u);  // rows keep their own length
    EXPECT_EQ((*t->tableRows)[0], (std::vector<std::string>{"R1", "1,5 k"}));
    EXPECT_EQ((*t->tableRows)[1], (std::vector<std::string>{"C2"}));

    // A header line with only blank or whitespace lines after it yields no table.
    EXPECT_FALSE(_parseSpreadSheetCsvToRfFile("only,one,line\n\n  \n", "one.csv"));
}

// Truncated, random and binary input: every reader returns or refuses with the core's error.
TEST(CsvImport, SurvivesDamagedInput) {
    std::vector<std::string> inputs;
    const std::string seeds[] = {
        longCsvRi(2, 4),
        longCsvRi(3, 2),
        "Freq(MHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg\n"
        "1,-20,0,0,90,,0,-40,180\n2,-21,1,1,91,3,0,-41,181\n",
        "Part,\"Value, with comma\",Note\nR1,\"1 \"\"k\"\"\",x\n",
    };
    for (const auto& s : seeds)
        for (std::size_t cut = 0; cut <= s.size(); ++cut) inputs.push_back(s.substr(0, cut));

    // A fixed seed makes any failing input reproducible.
    std::mt19937 rng(20261214);
    // The alphabet is made of CSV punctuation and header fragments, so random text often passes
    // the header checks and reaches the value parsing.
    const std::string alphabet = "0123456789.,-+eE\"\r\n PortFromTo()FREQdBReImMagPhaseDeg_S";
    for (int k = 0; k < 300; ++k) {
        std::string csvish, binary;
        const auto len = std::uniform_int_distribution<int>(0, 400)(rng);
        for (int i = 0; i < len; ++i) {
            csvish += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
            binary += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        // Each random string is tried behind a long header, behind a wide header, alone, and as
        // raw bytes.
        inputs.push_back("Freq(GHz),PortFrom,PortTo,Re,Im\n" + csvish);
        inputs.push_back("Freq(GHz),S11_Re,S11_Im\n" + csvish);
        inputs.push_back(csvish);
        inputs.push_back(binary);
    }
    for (const auto& in : inputs) {
        try {
            if (const auto f = _parseCsvToRfFile(in, "r.csv")) {
                // Every point must have the same number of values as the first, which is the
                // padding invariant shown above.
                for (const auto& p : f->s2pData) ASSERT_EQ(p.sParams.size(), f->s2pData[0].sParams.size());
            }
        } catch (const korvex::Error&) {
        }
        // Any table the reader returns must carry its headers.
        if (const auto t = _parseSpreadSheetCsvToRfFile(in, "r.csv")) {
            EXPECT_TRUE(t->tableHeaders.has_value());
        }
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "convert/sparam_csv.h"
#include "convert/touchstone_out.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "rf/ways_in.h"
#include "touchstone_reads.h"

using namespace korvex;

namespace {

const LocalDateTime kWhen{2024, 3, 5, 14, 7, 9, 123, 0};

RFFile twoPortAt2400MHz() {
    RFFile f("amp.s2p", {TouchstonePoint(2.4, {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}})});
    return f;
}

// The chart's save, as Save SNP writes it, at a fixed time.
std::string savedText(const RFFile& f) {
    return _buildSnPContent(f, "", kWhen).first;
}

const std::string kDateLine = "! Date: 2024-03-05 14:07:09.123\n";

// Held order, S11, S21, S12, S22, is the Touchstone order: written as held.
const std::string kTwoPortLine = "2400000000.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 \n";

}  // namespace

TEST(TouchstoneWriter, TwoPortIsListedInTouchstoneOrderAndReadsBackInPlace) {
    const RFFile f = twoPortAt2400MHz();
    const std::string text = savedText(f);
    EXPECT_EQ(text, "! Korvex export\n" + kDateLine + "# Hz S RI R 50\n" + kTwoPortLine);

    const RFFile shared = _parseContent("amp.s2p", text);
    const auto chart = test::chartRead("amp.s2p", text);
    ASSERT_TRUE(chart);
    for (const RFFile* back : {&shared, &*chart}) {
        ASSERT_EQ(back->s2pData.size(), 1u);
        EXPECT_NEAR(back->s2pData[0].freq, 2.4, 1e-12);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(back->s2pData[0].sParams[k].re, f.s2pData[0].sParams[k].re, 1e-12) << k;
            EXPECT_NEAR(back->s2pData[0].sParams[k].im, f.s2pData[0].sParams[k].im, 1e-12) << k;
        }
    }
}

TEST(TouchstoneWriter, ChartTextWithDateAndNoDescription) {
    const auto [text, ext] = _buildSnPContent(twoPortAt2400MHz(), "", kWhen);
    EXPECT_EQ(text, "! Korvex export\n! Date: 2024-03-05 14:07:09.123\n# Hz S RI R 50\n" + kTwoPortLine);
    EXPECT_EQ(ext, ".s2p");
}

TEST(TouchstoneWriter, DateLine) {
    EXPECT_EQ(dateLineText({2024, 12, 31, 23, 59, 58, 7, 0}), "2024-12-31 23:59:58.007");
    EXPECT_EQ(dateLineText({987, 1, 2, 3, 4, 5, 0, 40}), "0987-01-02 03:04:05.000040");
    const LocalDateTime now = LocalDateTime::now();
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(now.microsecond, 1000);
    EXPECT_LT(now.millisecond, 1000);
}

TEST(TouchstoneWriter, FramedDescriptionAndHeader) {
    RFFile f = twoPortAt2400MHz();
    f.s2pHeader =
        "! measured\n! at 25 \xC2\xB0"
        "C";  // no final line feed
    const std::string dashes = "! ------------------------------------------\n";
    const auto [text, ext] = _buildSnPContent(f, "! Circuit:\n!  [1] [Port1]\n", kWhen);
    EXPECT_EQ(text, "! Korvex export\n! Date: 2024-03-05 14:07:09.123\n" + dashes +
                        "! Circuit:\n!  [1] [Port1]\n" + dashes + dashes +
                        "! measured\n! at 25 \xC2\xB0"
                        "C\n" +
                        dashes + "# Hz S RI R 50\n" + kTwoPortLine);
    EXPECT_EQ(savedText(f), "! Korvex export\n" + kDateLine + dashes +
                                "! measured\n! at 25 \xC2\xB0"
                                "C\n" +
                                dashes + "# Hz S RI R 50\n" + kTwoPortLine);
    // The header reads back as it was written, framing included.
    EXPECT_EQ(_parseContent("a.s2p", savedText(f)).s2pHeader, "! Korvex export\n" + kDateLine + dashes +
                                                                  "! measured\n! at 25 \xC2\xB0"
                                                                  "C\n" +
                                                                  dashes);
}

TEST(TouchstoneWriter, OtherPortCountsInStoredOrder) {
    RFFile one("x", {TouchstonePoint(1e-3, {{0.25, -0.5}})});
    EXPECT_EQ(savedText(one), "! Korvex export\n" + kDateLine + "# Hz S RI R 50\n1000000.0 0.25 -0.5 \n");
    EXPECT_EQ(_buildSnPContent(one, "", kWhen).second, ".s1p");

    SParamList nine;
    for (int k = 0; k < 9; ++k) nine.push_back({k * 0.125, 0.0});
    RFFile three("x", {TouchstonePoint(1.0, nine)});
    const auto [text, ext] = _buildSnPContent(three, "", kWhen);
    EXPECT_EQ(ext, ".s3p");
    EXPECT_NE(text.find("1000000000.0 0.0 0.0 0.125 0.0 0.25"), std::string::npos);

    // A set whose points hold two values: a one-port extension with both values on each line.
    RFFile two("x", {TouchstonePoint(1.0, {{1, 2}, {3, 4}})});
    EXPECT_EQ(_buildSnPContent(two, "", kWhen).second, ".s1p");
    EXPECT_NE(savedText(two).find("1000000000.0 1.0 2.0 3.0 4.0 \n"), std::string::npos);
}

TEST(TouchstoneWriter, EdgeValuesAndShortPoints) {
    RFFile f("x",
             {TouchstonePoint(1.0, {{0.25, -0.5}, {-1e300, 2e21}, {0.0000000005, -0.0000000005}, {1, 1}}),
              TouchstonePoint(2.0, {{1, 1}})});
    const std::string text = savedText(f);
    EXPECT_NE(text.find("1000000000.0 0.25 -0.5 -1e+300 2e+21 5e-10 -5e-10 1.0 1.0 \n"), std::string::npos)
        << text;
    // A later point without the first point's positions writes only what it has.
    EXPECT_NE(text.find("2000000000.0 1.0 1.0 \n"), std::string::npos);
    EXPECT_THROW(_buildSnPContent(RFFile("empty", {}), "", kWhen), Error);
}

// Every value comes back to the last bit, from 1e-300 to 1e300, and every frequency read from a
// file (fractions of a hertz apart) too.
TEST(TouchstoneWriter, RoundTripKeepsEveryValue) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0), exponent(-300.0, 300.0);
    const auto value = [&] { return mantissa(rng) * std::pow(10.0, exponent(rng)); };
    // Past six ports too: a name's count and the data's go to 99.
    for (const int ports : {1, 2, 3, 4, 6, 7, 11, 99}) {
        RFFile f("rt", {});
        double hz = 1e9 + 0.017;
        for (int i = 0; i < 40; ++i) {
            SParamList s;
            for (int k = 0; k < ports * ports; ++k) s.push_back({value(), value()});
            hz += 12'345.678901;
            f.s2pData.emplace_back(hz / 1e9, s);  // as the readers hold a frequency given in hertz
        }
        const auto [saved, extension] = _buildSnPContent(f, "! circuit\n", kWhen);
        const std::string name = "rt" + extension;
        // The name Save SNP writes is one the drops and a configuration's list take again.
        for (const Intake way :
             {Intake::desktopDrop, Intake::desktopDropSimulator, Intake::explorerDrag, Intake::listedFiles})
            EXPECT_TRUE(takesName(way, "/d/" + name)) << namesOf(way).label << ": " << name;
        const RFFile shared = _parseContent(name, savedText(f));
        const RFFile chart = *test::chartRead(name, saved);
        // Under a name that leaves the count to the data, the same set.
        const RFFile unnamed = _parseContent("rt.snp", saved);
        for (const RFFile* back : {&shared, &chart, &unnamed}) {
            ASSERT_EQ(back->s2pData.size(), f.s2pData.size());
            for (std::size_t i = 0; i < f.s2pData.size(); ++i) {
                const auto& want = f.s2pData[i];
                const auto& got = back->s2pData[i];
                EXPECT_EQ(got.freq, want.freq) << ports << " ports, point " << i;
                ASSERT_EQ(got.sParams.size(), want.sParams.size());
                for (std::size_t k = 0; k < want.sParams.size(); ++k) {
                    EXPECT_EQ(got.sParams[k].re, want.sParams[k].re);
                    EXPECT_EQ(got.sParams[k].im, want.sParams[k].im);
                }
            }
        }
    }
}

namespace {

// A 32.768 kHz crystal measured over 10 Hz, 0.05 Hz a step, with values that all differ.
std::string crystalText() {
    std::string text = "! crystal\n# Hz S RI R 50\n";
    for (int i = 0; i <= 200; ++i) {
        char line[200];
        std::snprintf(line, sizeof line, "%.2f %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                      32763.0 + 0.05 * i, 0.9 - 1e-3 * i, -0.01 * i, 1e-3 * (i + 1), 0.5 - 2e-3 * i,
                      0.5 - 2e-3 * i, 1e-3 * (i + 1), -0.9 + 1e-3 * i, 0.013 * i);
        text += line;
    }
    return text;
}

// A two-port whose isolation runs from -150 to -260 dB, the last S12 at 1e-200.
std::string isolationText() {
    std::string text = "# GHz S DB R 50\n";
    for (int i = 0; i <= 22; ++i) {
        const double isolation = -150.0 - 5.0 * i;
        char line[240];
        std::snprintf(line, sizeof line, "%.3f -0.%03d %d %.3f %d %.3f %d -1.%03d %d\n", 0.5 + 0.25 * i,
                      i + 1, -3 * i, isolation + 1.3, -60 + i, isolation, 17 + 2 * i, i, 45 - i);
        text += line;
    }
    text += "6.25 -0.5 10 -3999.9 20 -4000 -30 -0.25 40\n";  // |S12| = 1e-200
    return text;
}

void expectSameSet(const RFFile& got, const RFFile& want, const std::string& what) {
    ASSERT_EQ(got.s2pData.size(), want.s2pData.size()) << what;
    for (std::size_t i = 0; i < want.s2pData.size(); ++i) {
        EXPECT_EQ(got.s2pData[i].freq, want.s2pData[i].freq) << what << ", point " << i;
        ASSERT_EQ(got.s2pData[i].sParams.size(), want.s2pData[i].sParams.size());
        for (std::size_t k = 0; k < want.s2pData[i].sParams.size(); ++k) {
            EXPECT_EQ(got.s2pData[i].sParams[k].re, want.s2pData[i].sParams[k].re)
                << what << " " << i << "," << k;
            EXPECT_EQ(got.s2pData[i].sParams[k].im, want.s2pData[i].sParams[k].im)
                << what << " " << i << "," << k;
        }
    }
}

}  // namespace

// Open SNP, then Save SNP, then open again: the same 201 distinct frequencies in order and the
// same values, down to an isolation of 1e-200.
TEST(TouchstoneWriter, SavedCrystalAndIsolationReadBackAsOpened) {
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"crystal.s2p", crystalText()},
                                     {"isolation.s2p", isolationText()}}) {
        const auto opened = test::chartRead(name, text);
        ASSERT_TRUE(opened) << name;
        const auto again = test::chartRead(name, savedText(*opened));
        ASSERT_TRUE(again) << name;
        expectSameSet(*again, *opened, name);
    }
    const auto crystal = test::chartRead("crystal.s2p", crystalText());
    ASSERT_EQ(crystal->s2pData.size(), 201u);
    // The frequencies are written as the file gave them, not one rounding step beside.
    const std::string saved = savedText(*crystal);
    EXPECT_NE(saved.find("\n32763.0 0.9 -0.0 0.001 0.5 "), std::string::npos) << saved.substr(0, 300);
    EXPECT_NE(saved.find("\n32763.05 "), std::string::npos);
    EXPECT_NE(saved.find("\n32773.0 "), std::string::npos);
    for (std::size_t i = 1; i < crystal->s2pData.size(); ++i)
        EXPECT_LT(crystal->s2pData[i - 1].freq, crystal->s2pData[i].freq);
    const auto isolation = test::chartRead("isolation.s2p", isolationText());
    EXPECT_NEAR(isolation->s2pData.back().sParams[2].abs(), 1e-200, 1e-212);
}

// The program reads again whatever it writes: a sweep made from its higher end down is refused
// before any text is made, naming the point, by the chart's writer and the Converter's alike.
TEST(TouchstoneWriter, FrequenciesOutOfOrderAreNotWritten) {
    RFFile down("down.s2p", {TouchstonePoint(3.0, {{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}}),
                             TouchstonePoint(2.8, {{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}})});
    try {
        savedText(down);
        FAIL() << "written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "the frequency 2.8 GHz of point 2 is below that of point 1: a file holding it could not "
                     "be read again");
    }
    down.s2pData[1].freq = -1.0;
    EXPECT_THROW(savedText(down), Error);
    // Equal neighbours read as they stand.
    down.s2pData[1].freq = 3.0;
    EXPECT_TRUE(test::chartRead("down.s2p", savedText(down)));
}

// The Converter writes numbers by the same rule: real and imaginary parts come back to the last bit,
// magnitudes, decibels and angles as the doubles it computed, in every unit of frequency.
TEST(TouchstoneWriter, ConverterFormatsKeepEveryDigit) {
    const auto opened = test::chartRead("isolation.s2p", isolationText());
    ASSERT_TRUE(opened);
    for (const FreqUnit unit : {FreqUnit::hz, FreqUnit::mhz, FreqUnit::ghz}) {
        for (const TouchstoneOutFormat format :
             {TouchstoneOutFormat::ri, TouchstoneOutFormat::ma, TouchstoneOutFormat::db}) {
            const std::string what = std::string(name(format)) + " in " + std::string(name(unit));
            const auto back = test::chartRead("out.s2p", _formatTouchstone(*opened, format, unit, 2));
            ASSERT_TRUE(back) << what;
            if (format == TouchstoneOutFormat::ri) {
                expectSameSet(*back, *opened, what);
                continue;
            }
            ASSERT_EQ(back->s2pData.size(), opened->s2pData.size());
            for (std::size_t i = 0; i < opened->s2pData.size(); ++i) {
                EXPECT_EQ(back->s2pData[i].freq, opened->s2pData[i].freq) << what;
                for (std::size_t k = 0; k < 4; ++k) {
                    const Complex want = opened->s2pData[i].sParams[k], got = back->s2pData[i].sParams[k];
                    EXPECT_NEAR(got.abs(), want.abs(), want.abs() * 1e-12) << what << " " << i << "," << k;
                    EXPECT_NEAR(angleDeg(got), angleDeg(want), 1e-12) << what << " " << i << "," << k;
                }
            }
        }
    }
}

// A frequency read in a unit is its text with the exponent shifted, read once: never one rounding
// step beside it, as the product with the unit's factor often is ("32763.05" Hz is 32763.05e-9 GHz).
TEST(FrequencyUnits, AFrequencyIsItsTextShiftedToGhz) {
    std::mt19937_64 random(7);
    std::vector<std::string> texts = {"32763.05",   "32763",       "1000.1",
                                      "0.3",        "2400.000001", "123456789.123",
                                      "6000000000", "1e-7",        "9.99999999999999e20",
                                      "0.05"};
    // Random decimals of 1 to 15 significant digits, from a millionth to a billion.
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string t = std::to_string(1 + random() % 9);
        for (int d = 1; d < digits; ++d) t += static_cast<char>('0' + random() % 10);
        texts.push_back(t + "e" + std::to_string(static_cast<int>(random() % 16) - 6 - digits + 1));
    }
    const auto parse = [](const std::string& t) {
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    };
    for (const auto& [hzPerUnit, shift] : {std::pair{1.0, 9}, {1e3, 6}, {1e6, 3}, {1e9, 0}}) {
        int off = 0;
        for (const std::string& t : texts) {
            const std::size_t e = t.find('e');
            const std::string mantissa = t.substr(0, e);
            const int exponent = e == std::string::npos ? 0 : std::stoi(t.substr(e + 1));
            const double exact = parse(mantissa + "e" + std::to_string(exponent - shift));
            if (frequencyInGhz(parse(t), hzPerUnit) != exact && ++off <= 5)
                ADD_FAILURE() << t << " in a unit of " << hzPerUnit << " Hz";
        }
        EXPECT_EQ(off, 0) << hzPerUnit;
    }
}

// A text of more digits than a double names, up to 25 and beyond, or a 16-digit whole number from
// 2^53 up, is read through every digit it has, by a Touchstone file's reader and by a CSV cell's:
// correctly rounded, never the double read first and shifted after.
TEST(FrequencyUnits, ALongTextIsReadThroughEveryDigit) {
    std::mt19937_64 random(23);
    std::vector<std::string> texts = {"7417870150.8203048706",
                                      "1000227794200813568.0",
                                      "1000227794200813600.0",
                                      "9007199254740993",
                                      "9999999999999999",
                                      "1234567890.123456789012345",
                                      "32763.0500000000000000000001",
                                      "0.00000000000000000012345678901234567890123",
                                      "+2400000000.00000000000000000000000000000000000000000000000000000001",
                                      "5.0000000000000000000000000000000000000000000000001e-7"};
    for (int i = 0; i < 4000; ++i) {
        // 16 to 30 significant digits with the point anywhere among them, or a whole number from 2^53.
        if (i % 4 == 0) {
            texts.push_back(std::to_string(9007199254740992ULL + random() % 990000000000000ULL));
            continue;
        }
        const int digits = 16 + static_cast<int>(random() % 15);
        std::string t = std::to_string(1 + random() % 9);
        for (int d = 1; d < digits; ++d) t += static_cast<char>('0' + random() % 10);
        t.insert(1 + random() % static_cast<unsigned>(digits - 1), ".");
        texts.push_back(i % 3 == 0 ? t + "e" + std::to_string(static_cast<int>(random() % 9) - 4) : t);
    }
    const auto parse = [](std::string t) {
        if (t.front() == '+') t.erase(0, 1);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    };
    for (const auto& [unit, shift] : {std::pair{"Hz", 9}, {"kHz", 6}, {"MHz", 3}, {"GHz", 0}}) {
        const double hzPerUnit = std::pow(10.0, 9 - shift);
        std::vector<std::pair<double, std::string>> exact;
        for (const std::string& t : texts) {
            const std::size_t e = t.find('e');
            const int exponent = e == std::string::npos ? 0 : std::stoi(t.substr(e + 1));
            exact.emplace_back(parse(t.substr(0, e) + "e" + std::to_string(exponent - shift)), t);
        }
        std::sort(exact.begin(), exact.end());
        std::string file = std::string("# ") + unit + " S RI R 50\n";
        int off = 0;
        for (const auto& [ghz, t] : exact) {
            file += t + " 0.5 0.1\n";
            if (frequencyInGhz(t, parse(t), hzPerUnit) != ghz && ++off <= 5)
                ADD_FAILURE() << "the cell " << t << " in " << unit;
        }
        EXPECT_EQ(off, 0) << unit;
        const auto back = test::chartRead("long.s1p", file);
        ASSERT_TRUE(back) << unit;
        ASSERT_EQ(back->s2pData.size(), exact.size()) << unit;
        off = 0;
        for (std::size_t i = 0; i < exact.size(); ++i)
            if (back->s2pData[i].freq != exact[i].first && ++off <= 5)
                ADD_FAILURE() << "the file's " << exact[i].second << " in " << unit;
        EXPECT_EQ(off, 0) << unit;
    }
}

namespace {

// A sweep whose frequencies all differ and need every digit: a crystal's 201 points 0.05 Hz apart,
// then random frequencies from 100 kHz to 100 GHz, and a few from 1e9 GHz up, whose text in hertz
// has 19 digits and more before the point, some of them one rounding step from the next.
RFFile frequencySweep() {
    RFFile crystal = *test::chartRead("crystal.s2p", crystalText());
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> decade(-4.0, 2.0), far(9.0, 13.0);
    std::vector<double> freqs;
    for (int i = 0; i < 3300; ++i) {
        const double f = std::pow(10.0, i < 3000 ? decade(random) : far(random));
        freqs.push_back(f);
        if (i % 10 == 0) freqs.push_back(std::nextafter(f, 1e300));
    }
    std::sort(freqs.begin(), freqs.end());
    for (std::size_t i = 0; i < freqs.size(); ++i)
        crystal.s2pData.emplace_back(freqs[i], SParamList{{0.1, 0.2}, {0.3, -0.4}, {1e-3, 0.5}, {0.7, 0.8}});
    return crystal;
}

}  // namespace

// Every writer of a file and every unit it offers: what it writes reads back as the frequencies held.
TEST(FrequencyWriters, EveryWriterAndUnitBringsBackEveryFrequency) {
    const RFFile sweep = frequencySweep();
    using Write = std::function<std::string(const RFFile&)>;
    using Read = std::function<std::optional<RFFile>(std::string_view)>;
    const Read touchstone = [](std::string_view t) { return test::chartRead("back.s2p", t); };
    const Read plotCsv = [](std::string_view t) { return _parseCsvToRfFile(t, "back.csv"); };
    const Read converterCsv = [](std::string_view t) { return _parseCsvToRfFileForPlot(t, "back.csv"); };
    struct Case {
        std::string what;
        Write write;
        std::vector<Read> readers;
    };
    std::vector<Case> cases = {{"Save SNP", [](const RFFile& f) { return savedText(f); }, {touchstone}}};
    for (const FreqUnit unit : {FreqUnit::hz, FreqUnit::mhz, FreqUnit::ghz}) {
        const std::string in = " in " + std::string(name(unit));
        cases.push_back(
            {"Converter Touchstone" + in,
             [unit](const RFFile& f) { return _formatTouchstone(f, TouchstoneOutFormat::ri, unit, 2); },
             {touchstone}});
        cases.push_back({"Converter wide CSV" + in,
                         [unit](const RFFile& f) { return _csvWide(f, ValueFormat::reIm, unit); },
                         {plotCsv, converterCsv}});
        cases.push_back({"Converter long CSV" + in,
                         [unit](const RFFile& f) { return _csvLong(f, ValueFormat::reIm, unit); },
                         {plotCsv, converterCsv}});
    }
    for (const Case& c : cases) {
        const std::string text = c.write(sweep);
        for (std::size_t r = 0; r < c.readers.size(); ++r) {
            const auto back = c.readers[r](text);
            ASSERT_TRUE(back) << c.what << ", reader " << r;
            ASSERT_EQ(back->s2pData.size(), sweep.s2pData.size()) << c.what << ", reader " << r;
            int off = 0;
            for (std::size_t i = 0; i < sweep.s2pData.size(); ++i)
                if (back->s2pData[i].freq != sweep.s2pData[i].freq && ++off <= 3)
                    ADD_FAILURE() << c.what << ", reader " << r << ": "
                                  << toShortString(sweep.s2pData[i].freq) << " GHz came back "
                                  << toShortString(back->s2pData[i].freq);
            EXPECT_EQ(off, 0) << c.what << ", reader " << r;
        }
    }
    // The crystal's frequencies are written as its file gave them.
    const RFFile crystal = *test::chartRead("crystal.s2p", crystalText());
    const std::string csv = _csvWide(crystal, ValueFormat::reIm, FreqUnit::hz);
    EXPECT_NE(csv.find("\n32763.0,"), std::string::npos) << csv.substr(0, 200);
    EXPECT_NE(csv.find("\n32763.05,"), std::string::npos);
    EXPECT_NE(_csvLong(crystal, ValueFormat::reIm, FreqUnit::mhz).find("\n0.03276305,"), std::string::npos);
    EXPECT_NE(_formatTouchstone(crystal, TouchstoneOutFormat::ri, FreqUnit::mhz, 2).find("\n0.03277 "),
              std::string::npos);
}

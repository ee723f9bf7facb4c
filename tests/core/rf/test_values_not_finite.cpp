// A value that is not a finite number stands for nothing measured. The S-parameter CSV readers refuse
// it naming its line and word, as the Touchstone readers do, at every way a CSV becomes a data set
// ("NA" and "NaN", as R, numpy and pandas write a missing number, read as missing, said); and no
// writer makes a file holding one, which every reader would then refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "convert/converter_engines.h"
#include "convert/sparam_csv.h"
#include "convert/touchstone_out.h"
#include "rf/csv_import.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "scratch_folder.h"

namespace korvex::values_not_finite_test {

namespace {

namespace fs = std::filesystem;

constexpr double kDeg = 3.141592653589793 / 180.0;

Complex dbAngle(double db, double deg) {
    return Complex::fromPolar(std::pow(10.0, db / 20.0), deg * kDeg);
}

// The amplifier (S21 +15 dB, S12 -30 dB) at 1, 2 and 3 GHz, |S21| in dB and its phase at 2 GHz given
// as text. Wide: that value stands on line 3; long: on line 7.
std::string wideText(const std::string& db, const std::string& deg) {
    return "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg\n"
           "1,-12,-40,15,120,-30,-70,-9,25\n"
           "2,-13,-33," +
           db + "," + deg +
           ",-31,-65,-8,28\n"
           "3,-14,-26,14.5,102,-32,-60,-7,31\n";
}

std::string longText(const std::string& db, const std::string& deg) {
    // PortFrom 1, PortTo 2 carries S21.
    return "Freq(GHz),PortFrom,PortTo,dB,PhaseDeg\n"
           "1,1,1,-12,-40\n1,1,2,15,120\n1,2,1,-30,-70\n1,2,2,-9,25\n"
           "2,1,1,-13,-33\n2,1,2," +
           db + "," + deg +
           "\n2,2,1,-31,-65\n2,2,2,-8,28\n"
           "3,1,1,-14,-26\n3,1,2,14.5,102\n3,2,1,-32,-60\n3,2,2,-7,31\n";
}

// The chart's Open CSV of a text, as a file of its own.
RFFile openCsv(const std::string& text) {
    const test::ScratchFolder folder("korvex_not_finite");
    const fs::path path = folder / "values.csv";
    std::ofstream(path, std::ios::binary) << text;
    return readCsvFile(path.string()).set;
}

struct WayIn {
    const char* label;
    std::function<RFFile(const std::string&)> read;
};

const WayIn kWaysIn[] = {
    {"Plot, Open CSV", openCsv},
    {"Converter, a CSV output sent to the Plot",
     [](const std::string& text) {
         auto set = _rfFromPendingExport({"amp_wide_dbPhase.csv", text});
         if (!set) throw Error("no data set");
         return *set;
     }},
};

std::string refusalOf(const WayIn& way, const std::string& text) {
    try {
        way.read(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

// The amplifier with S21 at 2 GHz replaced by `s21`, points at 1, 2 and 3 GHz.
RFFile amplifierWith(Complex s21) {
    return RFFile(
        "amp.s2p",
        {TouchstonePoint(1.0, {dbAngle(-12, -40), dbAngle(15, 120), dbAngle(-30, -70), dbAngle(-9, 25)}),
         TouchstonePoint(2.0, {dbAngle(-13, -33), s21, dbAngle(-31, -65), dbAngle(-8, 28)}),
         TouchstonePoint(3.0, {dbAngle(-14, -26), dbAngle(14.5, 102), dbAngle(-32, -60), dbAngle(-7, 31)})});
}

}  // namespace

TEST(CsvValuesNotFinite, RefusedNamingLineAndWordAtEveryWayIn) {
    struct Case {
        std::string db;
        std::string deg;
        std::string word;
    };
    const Case cases[] = {
        {"-nan", "111", "-nan"},         {"inf", "111", "inf"},     {"-inf", "111", "-inf"},
        {"Infinity", "111", "Infinity"}, {"1e400", "111", "1e400"}, {"14.75", "-1e400", "-1e400"},
        {"14.75", "-INF", "-INF"},
    };
    for (const Case& c : cases) {
        for (const auto& [layout, text, line] :
             {std::tuple{"wide", wideText(c.db, c.deg), 3}, std::tuple{"long", longText(c.db, c.deg), 7}}) {
            const std::string want =
                "line " + std::to_string(line) + ": \"" + c.word + "\" is not a finite number";
            // The Touchstone readers' own words for the same value.
            ASSERT_EQ(want, notANumberCause(static_cast<std::uint64_t>(line), c.word));
            for (const WayIn& way : kWaysIn)
                EXPECT_EQ(refusalOf(way, text), want) << way.label << ", " << layout;
        }
    }
    // A finite dB whose magnitude no double holds, in the Touchstone readers' words.
    for (const auto& [layout, text, line] :
         {std::tuple{"wide", wideText("7000", "111"), 3}, std::tuple{"long", longText("7000", "111"), 7}})
        for (const WayIn& way : kWaysIn)
            EXPECT_EQ(refusalOf(way, text), overflowingDbCause(static_cast<std::uint64_t>(line), "7000"))
                << way.label << ", " << layout;
}

TEST(CsvValuesNotFinite, AFiniteCsvReadsAsBefore) {
    const SParamList want = amplifierWith(dbAngle(14.75, 111)).s2pData[1].sParams;
    for (const std::string& text : {wideText("14.75", "111"), longText("14.75", "111")}) {
        for (const WayIn& way : kWaysIn) {
            const RFFile set = way.read(text);
            ASSERT_EQ(set.s2pData.size(), 3u) << way.label;
            EXPECT_EQ(set.s2pData[1].freq, 2.0) << way.label;
            ASSERT_EQ(set.s2pData[1].sParams.size(), 4u) << way.label;
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(set.s2pData[1].sParams[k].re, want[k].re, 1e-12) << way.label << " " << k;
                EXPECT_NEAR(set.s2pData[1].sParams[k].im, want[k].im, 1e-12) << way.label << " " << k;
            }
        }
    }
    // A value cell holding no number at all stays as each reader takes it: the chart's refuses it, the
    // converter's reads its own outputs and takes it as the format's empty value.
    EXPECT_EQ(refusalOf(kWaysIn[0], wideText("gain", "111")), "line 3: \"gain\" is not a number");
    EXPECT_EQ(refusalOf(kWaysIn[1], wideText("", "111")), "read");
}

TEST(CsvValuesNotFinite, FrequenciesThatAreNotFiniteAreRefusedByBothReaders) {
    std::string text = wideText("14.75", "111");
    text.replace(text.find("\n2,") + 1, 1, "inf");
    for (const WayIn& way : kWaysIn)
        EXPECT_EQ(refusalOf(way, text), "line 3: the frequency \"inf\" is not a finite number") << way.label;
}

TEST(CsvValuesNotFinite, ATableThatIsNotSParametersKeepsItsCellsAsText) {
    const RFFile table = openCsv("Part,Gain,Noise\namp,nan,inf\nfilter,-1e400,1.2\n");
    ASSERT_TRUE(table.isSpreadsheet);
    ASSERT_TRUE(table.tableRows);
    ASSERT_EQ(table.tableRows->size(), 2u);
    EXPECT_EQ((*table.tableRows)[0], (std::vector<std::string>{"amp", "nan", "inf"}));
    EXPECT_EQ((*table.tableRows)[1][1], "-1e400");
}

TEST(WritersOfValuesNotFinite, RefuseNamingTheValueAndItsFrequency) {
    const double inf = std::numeric_limits<double>::infinity();
    const LocalDateTime when{2024, 3, 5, 14, 7, 9, 123, 0};
    struct Writer {
        const char* label;
        std::function<std::string(const RFFile&)> write;
        bool polar;  // magnitude (or dB) and angle: a magnitude beyond a double cannot be written
    };
    const Writer writers[] = {
        {"chart Save SNP", [&](const RFFile& f) { return _buildSnPContent(f, "", when).first; }, false},
        {"converter RI",
         [](const RFFile& f) { return _formatTouchstone(f, TouchstoneOutFormat::ri, FreqUnit::mhz, 2); },
         false},
        {"converter MA",
         [](const RFFile& f) { return _formatTouchstone(f, TouchstoneOutFormat::ma, FreqUnit::ghz, 2); },
         true},
        {"converter DB",
         [](const RFFile& f) { return _formatTouchstone(f, TouchstoneOutFormat::db, FreqUnit::hz, 2); },
         true},
        {"CSV wide dB", [](const RFFile& f) { return _csvWide(f, ValueFormat::dbPhase, FreqUnit::ghz); },
         true},
        {"CSV long Re/Im", [](const RFFile& f) { return _csvLong(f, ValueFormat::reIm, FreqUnit::ghz); },
         false},
        {"CSV long Mag", [](const RFFile& f) { return _csvLong(f, ValueFormat::magPhase, FreqUnit::mhz); },
         true},
    };
    const std::string notFinite =
        "S21 at 2.0 GHz is not a finite number: a file holding it could not be read again";
    const std::string tooLarge =
        "S21 at 2.0 GHz is too large to write as magnitude and angle: a file holding it could not be read "
        "again";
    for (const Writer& w : writers) {
        for (const Complex s21 : {Complex{std::nan(""), 0.5}, Complex{0.5, -inf}, Complex{inf, inf}}) {
            try {
                w.write(amplifierWith(s21));
                ADD_FAILURE() << w.label << " wrote " << s21.re << ", " << s21.im;
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), notFinite) << w.label;
            }
        }
        // A magnitude whose square is beyond a double is written in every format.
        EXPECT_FALSE(w.write(amplifierWith({1e200, -1e200})).empty()) << w.label;
        // Two finite parts whose magnitude is beyond a double: written as parts they read back.
        const RFFile huge = amplifierWith({1.5e308, -1.5e308});
        if (w.polar) {
            try {
                w.write(huge);
                ADD_FAILURE() << w.label;
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), tooLarge) << w.label;
            }
        } else {
            EXPECT_FALSE(w.write(huge).empty()) << w.label;
        }
    }
    const RFFile back = _parseContent("huge.s2p", _buildSnPContent(amplifierWith({1e200, -1e200}), {}).first);
    EXPECT_EQ(back.s2pData[1].sParams[1].re, 1e200);
}

TEST(WritersOfValuesNotFinite, AConverterRunFailsTheInputItCannotWriteAndWritesTheRest) {
    // A value no reader takes, as a computation (a renormalisation, a de-embedding) can make one:
    // written, it would make a file no reader takes back.
    RFFile hot = amplifierWith(Complex(std::numeric_limits<double>::infinity(), 0));
    hot.name = "hot.s2p";
    const RFFile good = amplifierWith(dbAngle(14.75, 111));
    const std::vector<InputItem> items{{"hot", "hot.s2p", std::make_shared<RFFile>(hot), true},
                                       {"amp", "amp.s2p", std::make_shared<RFFile>(good), true}};
    const std::string status =
        "Converted 1 of 2 file(s); not converted: hot.s2p: S21 at 2.0 GHz is not a finite number: a file "
        "holding it could not be read again";
    const EngineOutcome touchstone = _runFormatConvert(items, TouchstoneOutFormat::db, FreqUnit::ghz);
    EXPECT_EQ(touchstone.status, status);
    ASSERT_EQ(touchstone.exports.size(), 1u);
    EXPECT_EQ(touchstone.exports[0].name, "amp_db.s2p");
    const EngineOutcome csv = _runSnpToCsv(items, CsvLayout::long_, ValueFormat::reIm, FreqUnit::ghz);
    EXPECT_EQ(csv.status, status);
    ASSERT_EQ(csv.exports.size(), 1u);
    EXPECT_EQ(csv.exports[0].name, "amp_long_reIm.csv");
}

}  // namespace korvex::values_not_finite_test

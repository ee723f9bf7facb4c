#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "library/library_lookup.h"
#include "library/library_part_data.h"

using namespace korvex;

namespace {

constexpr double kTol = 1e-12;

double distance(const Complex& a, const Complex& b) {
    return std::hypot(a.re - b.re, a.im - b.im);
}

Complex polar(double mag, double deg) {
    const double rad = deg * std::numbers::pi / 180.0;
    return {mag * std::cos(rad), mag * std::sin(rad)};
}

// A part file's text read as the search reads it: from a file of that name.
std::optional<RFFile> readPart(const std::string& name, const std::string& text) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvex_part_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    auto file = loadAndParseAsset(path, [](std::string_view) {});
    std::filesystem::remove_all(dir);
    return file;
}

}  // namespace

TEST(LibraryPartParser, UnitsAndFormats) {
    struct Case {
        const char* what;
        const char* text;
        double freqGHz;
        Complex s21;
    };
    const Case cases[] = {
        // A measured part written without an option line: read as magnitude and angle, its S21
        // became 0.9 at -10 degrees.
        {"no option line: GHz, real/imaginary", "0.5 0.1 0.2 0.9 -10 0.8 -0.2 0.3 0.4\n", 0.5, {0.9, -10}},
        {"an option line that names no format: real/imaginary",
         "# MHz S R 50\n500 0 0 0.6 -0.3 0.2 0 0 0\n",
         0.5,
         {0.6, -0.3}},
        {"MHz and dB/angle", "# mhz s db r 50\n500 -20 0 -1 -90 -2 -45 -30 0\n", 0.5,
         polar(std::pow(10, -1 / 20.0), -90)},
        {"Hz and magnitude/angle", "# HZ S MA R 50\n5e8 0.1 0 0.9 30 0.8 0 0.1 0\n", 0.5, polar(0.9, 30)},
        {"kHz", "# KHz S RI R 50\n500000 0 0 0.7 0.1 0 0 0 0\n", 0.5, {0.7, 0.1}},
        {"GHz named", "# GHz S RI R 50\n0.5 0 0 0.6 0.2 0 0 0 0\n", 0.5, {0.6, 0.2}},
        {"the last option line holds for every record",
         "# GHz S RI R 50\n500 0 0 -1 -90 0 0 0 0\n# MHZ S DB R 50\n", 0.5,
         polar(std::pow(10, -1 / 20.0), -90)},
        {"an option line without a unit keeps the earlier one", "# MHz\n# S MA\n500 0 0 0.5 90 0 0 0 0\n",
         0.5, polar(0.5, 90)},
    };
    for (const Case& c : cases) {
        const auto read = readPart("part_series.s2p", c.text);
        ASSERT_TRUE(read) << c.what;
        const RFFile& f = *read;
        ASSERT_EQ(f.s2pData.size(), 1u) << c.what;
        EXPECT_NEAR(f.s2pData[0].freq, c.freqGHz, kTol) << c.what;
        ASSERT_EQ(f.s2pData[0].sParams.size(), 4u) << c.what;
        EXPECT_LT(distance(f.s2pData[0].sParams[1], c.s21), kTol) << c.what;
    }
}

TEST(LibraryPartParser, TolerantRecordReading) {
    // A record split over lines, a comment line, an inline comment, a CR line end and three tokens
    // left over at the end.
    const char* const text =
        "! KML0201-1N0  modelled part\n"
        "   # GHz S RI R 50   \n"
        "\n"
        "1.0 0.1 0.0 0.9 0.0\n"
        "    0.8 0.0 0.2 0.0 ! S12 differs from S21: the order is kept\n"
        "2.0 0 0.5 0.7 0.1 0.6 0.2 0.3 0.4\r\n"
        "3.0 0.1 0.2\n";
    const auto read = readPart("KML0201-1N0_series.s2p", text);
    ASSERT_TRUE(read);
    const RFFile& f = *read;
    EXPECT_EQ(f.name, "KML0201-1N0_series.s2p");
    EXPECT_TRUE(f.s2pHeader.empty());
    ASSERT_EQ(f.s2pData.size(), 2u);
    EXPECT_DOUBLE_EQ(f.s2pData[0].freq, 1.0);
    EXPECT_LT(distance(f.s2pData[0].sParams[1], Complex(0.9, 0.0)), kTol) << "S21";
    EXPECT_LT(distance(f.s2pData[0].sParams[2], Complex(0.8, 0.0)), kTol) << "S12";
    EXPECT_LT(distance(f.s2pData[0].sParams[3], Complex(0.2, 0.0)), kTol) << "S22";
    EXPECT_LT(distance(f.s2pData[1].sParams[0], Complex(0.0, 0.5)), kTol) << "S11";
    EXPECT_LT(distance(f.s2pData[1].sParams[3], Complex(0.3, 0.4)), kTol) << "CR line end";

    EXPECT_FALSE(readPart("x.s2p", "# GHz S RI R 50\n1 2 3\n"));                // a one-port record
    // A word among the numbers gives no part (the ideal stand-in takes its place), naming the word.
    std::string cause;
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvex_part_word_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "w.s2p").string(), std::ios::binary)
        << "# GHz S RI R 50\n1 0.1 0 abc 0 0.8 0 0.2 0\n";
    EXPECT_FALSE(loadAndParseAsset((dir / "w.s2p").string(), [&](std::string_view l) { cause = l; }));
    EXPECT_EQ(cause, "Library part file not read: w.s2p: line 2: \"abc\" is not a number");
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(readPart("x.s2p", std::string("\0\xff\xfe\x01garbage", 12)));  // binary data

    // The keyword lines of the later layout are never data, and its two-port order holds.
    const auto v2 = readPart("v2_series.s2p",
                             "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n"
                             "[Two-Port Data Order] 12_21\n[Number of Frequencies] 1\n[Network Data]\n"
                             "1 0.1 0 0.01 0 0.9 0 0.2 0\n[End]\n");
    ASSERT_TRUE(v2);
    ASSERT_EQ(v2->s2pData.size(), 1u);
    EXPECT_LT(distance(v2->s2pData[0].sParams[1], Complex(0.9, 0.0)), kTol) << "S21";
    EXPECT_LT(distance(v2->s2pData[0].sParams[2], Complex(0.01, 0.0)), kTol) << "S12";
    // A file of another port count is no part the search can mount.
    EXPECT_FALSE(readPart("p_series.s1p", "1 0.5 0\n"));
}

TEST(LibraryPartData, IdealStandInAndInterpolation) {
    const std::vector<TouchstonePoint> port = {TouchstonePoint(0.0, SParamList(1)),
                                               TouchstonePoint(1.0, SParamList(1))};
    struct Case {
        ComponentDef part;
        double xAt1GHz;  // reactance at 1 GHz
        double xAtDc;
    };
    const double w = 2 * std::numbers::pi * 1e9;
    const Case cases[] = {
        {{"L", 10e-9, "L"}, w * 10e-9, 0.0},
        {{"C", 1e-12, "C"}, -1 / (w * 1e-12), -1e12},
        {{"C0", 0.0, "C"}, -1e12, -1e12},
    };
    for (const Case& c : cases) {
        const RFFile f = generateIdealS2P(c.part, port);
        EXPECT_EQ(f.name, c.part.pn + "_series");
        ASSERT_EQ(f.s2pData.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const double x = i == 0 ? c.xAtDc : c.xAt1GHz;
            const Complex s21 = Complex(100, 0) / Complex(100, x);
            const auto& s = f.s2pData[i].sParams;
            ASSERT_EQ(s.size(), 4u);
            EXPECT_LT(distance(s[0], Complex(0, 0)), kTol) << c.part.pn + " S11";
            EXPECT_LT(distance(s[1], s21), kTol) << c.part.pn + " S21";
            EXPECT_LT(distance(s[2], s21), kTol) << c.part.pn + " S12";
            EXPECT_LT(distance(s[3], Complex(0, 0)), kTol) << c.part.pn + " S22";
            EXPECT_TRUE(std::isfinite(s[1].re) && std::isfinite(s[1].im)) << c.part.pn;
        }
    }

    const RFFile data = *readPart("p.s2p", "# GHz S RI R 50\n1 0 0 0.8 0 0 0 0 0\n2 0 0 0.4 0.2 0 0 0 0\n");
    const TouchstonePoint below = interpolatePartData(data.s2pData, 0.5);
    EXPECT_DOUBLE_EQ(below.freq, 1.0);  // the first point as stored
    const TouchstonePoint above = interpolatePartData(data.s2pData, 9.0);
    EXPECT_DOUBLE_EQ(above.freq, 2.0);
    const TouchstonePoint mid = interpolatePartData(data.s2pData, 1.25);
    EXPECT_DOUBLE_EQ(mid.freq, 1.25);
    EXPECT_LT(distance(mid.sParams[1], Complex(0.7, 0.05)), kTol) << "interpolated S21";
    const TouchstonePoint none = interpolatePartData({}, 1.5);
    EXPECT_DOUBLE_EQ(none.freq, 1.5);
    EXPECT_TRUE(none.sParams.empty());
}

// A small library on disk: two inductors and a capacitor with files, one inductor whose file is
// missing, one whose file is unreadable as a file (a folder), and an unsafe part number.
class LibraryPartCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("korvex_parts_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "inductors");
        std::filesystem::create_directories(dir_ / "capacitors");
        write("inductors/L1_series.s2p", "# MHz S DB R 50\n100 -40 0 -0.5 -10 -0.5 -10 -40 0\n");
        write("inductors/L2_series.s2p", "1 0 0 0.5 0 0.5 0 0 0\n");
        write("capacitors/C1_DC0V_25degC_series.s2p", "1 0 0 0.25 -0.5 0.2 0.1 0 0\n");
        std::filesystem::create_directories(dir_ / "inductors" / "L4_series.s2p");
        std::filesystem::create_directories(dir_ / "evil");
        write("evil_series.s2p", "1 0 0 0.125 0 0.125 0 0 0\n");
        // Parts whose files hold no record: comments and an option line, and no byte at all.
        write("inductors/L5_series.s2p", "! L5 modelled\n# GHz S RI R 50\n");
        write("inductors/L6_series.s2p", "");
        ASSERT_TRUE(library_.loadIndexText(R"([
          {"pn": "L1", "val": 1e-9, "type": "L"}, {"pn": "L2", "val": 2e-9, "type": "L"},
          {"pn": "L3", "val": 3e-9, "type": "L"}, {"pn": "L4", "val": 4e-9, "type": "L"},
          {"pn": "C1", "val": 1e-12, "type": "C"}, {"pn": "../evil", "val": 5e-9, "type": "L"},
          {"pn": "L5", "val": 5.5e-9, "type": "L"}, {"pn": "L6", "val": 6.5e-9, "type": "L"}
        ])",
                                           dir_.string()));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }

    std::filesystem::path dir_;
    LibraryManager library_;
    std::vector<std::string> log_;
    DiagnosticLog logger() {
        return [this](std::string_view line) { log_.emplace_back(line); };
    }
};

TEST_F(LibraryPartCacheTest, MissingFilesAreReportedAndStandInsUsed) {
    LibraryPartCache cache(library_, logger());
    const std::vector<TouchstonePoint> port = {TouchstonePoint(1.0, SParamList(4)),
                                               TouchstonePoint(2.0, SParamList(4))};
    const std::vector<ComponentDef> combo = {*library_.findPart("L1"),      *library_.findPart("L3"),
                                             ComponentDef("0 Ohm", 0, "L"), *library_.findPart("C1"),
                                             ComponentDef("OPEN", 0, "C"),  *library_.findPart("L4"),
                                             *library_.findPart("../evil"), ComponentDef("L9", 9e-9, "L")};
    const auto data = cache.loadComboFiles(port, combo);
    ASSERT_EQ(data.size(), combo.size());

    ASSERT_EQ(data[0]->s2pData.size(), 1u);
    EXPECT_EQ(data[0]->name, "L1_series.s2p");
    EXPECT_NEAR(data[0]->s2pData[0].freq, 0.1, kTol);
    EXPECT_EQ(data[2]->name, "0 Ohm");
    EXPECT_TRUE(data[2]->s2pData.empty());
    EXPECT_EQ(data[4]->name, "OPEN");
    EXPECT_TRUE(data[4]->s2pData.empty());
    // C1's file has no option line: real and imaginary parts, as the library's files are written.
    EXPECT_LT(distance(data[3]->s2pData[0].sParams[1], Complex(0.25, -0.5)), kTol) << "C1 from its file";
    EXPECT_LT(distance(data[3]->s2pData[0].sParams[2], Complex(0.2, 0.1)), kTol) << "C1 from its file";

    // Missing, unreadable, unsafe and unknown parts: their ideal stand-ins at the port frequencies.
    for (const std::size_t i : {1u, 5u, 6u, 7u}) {
        const RFFile ideal = generateIdealS2P(combo[i], port);
        ASSERT_EQ(data[i]->s2pData.size(), 2u) << combo[i].pn;
        EXPECT_EQ(data[i]->name, combo[i].pn + "_series");
        const Complex s21 = data[i]->s2pData[1].sParams[1];
        EXPECT_LT(distance(s21, ideal.s2pData[1].sParams[1]), kTol) << combo[i].pn;
    }
    // A file that is there but is no part file is named with why; the others have none to read.
    EXPECT_EQ(cache.missingParts(), (std::vector<std::string>{"L3", "../evil", "L9"}));
    ASSERT_EQ(cache.unreadParts().size(), 1u);
    EXPECT_EQ(cache.unreadParts()[0].rfind("L4_series.s2p ", 0), 0u) << cache.unreadParts()[0];
    // Four parts not read, and C1's file, which has no option line, read with that warning, which
    // the search hands on to be said.
    EXPECT_EQ(cache.warnedParts(), (std::vector<std::string>{"C1_DC0V_25degC_series.s2p (" +
                                                             std::string(kPartNoOptionLineWarning) + ")"}));
    ASSERT_EQ(log_.size(), 5u);
    EXPECT_EQ(std::count_if(
                  log_.begin(), log_.end(),
                  [](const std::string& l) { return l.find(kPartNoOptionLineWarning) != std::string::npos; }),
              1);
}

// Both caches take a part file through one reader: a file without a record is refused by both, and
// the search mounts the part's ideal stand-in and names the part missing.
TEST_F(LibraryPartCacheTest, PartFilesWithoutARecordAreRefusedByBothCaches) {
    LibraryPartCache cache(library_, logger());
    const LibraryLookup lookup(library_);
    const std::vector<TouchstonePoint> port = {TouchstonePoint(1.5, SParamList(4))};
    for (const char* pn : {"L5", "L6"}) {
        const ComponentDef part = *library_.findPart(pn);
        EXPECT_FALSE(cache.partData(part)) << pn;
        const auto data = cache.loadComboFiles(port, {part});
        EXPECT_EQ(data[0]->name, std::string(pn) + "_series");
        EXPECT_LT(
            distance(data[0]->s2pData[0].sParams[1], generateIdealS2P(part, port).s2pData[0].sParams[1]),
            kTol);
        try {
            (void)lookup.partData(part);
            ADD_FAILURE() << pn << " read by the lookup";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "the part file " + std::string(pn) +
                                                 "_series.s2p was not read (it holds no complete S-parameter "
                                                 "record), so its part is simulated with its ideal value");
        }
    }
    EXPECT_TRUE(cache.missingParts().empty());
    EXPECT_EQ(cache.unreadParts(),
              (std::vector<std::string>{"L5_series.s2p (it holds no complete S-parameter record)",
                                        "L6_series.s2p (it holds no complete S-parameter record)"}));
    EXPECT_EQ(log_,
              (std::vector<std::string>{
                  "Library part file not read: L5_series.s2p: it holds no complete S-parameter record",
                  "Library part file not read: L6_series.s2p: it holds no complete S-parameter record"}));
}

TEST_F(LibraryPartCacheTest, EachFileIsReadOncePerRun) {
    LibraryPartCache cache(library_, logger());
    const ComponentDef l2 = *library_.findPart("L2");
    const ComponentDef l3 = *library_.findPart("L3");
    const PartData first = cache.partData(l2);
    ASSERT_TRUE(first);
    EXPECT_FALSE(cache.partData(l3));

    // Changes on disk during the run are not seen: the cached data stays, the failed path stays failed.
    std::filesystem::remove(dir_ / "inductors/L2_series.s2p");
    write("inductors/L3_series.s2p", "1 0 0 0.5 0 0.5 0 0 0\n");
    EXPECT_EQ(cache.partData(l2), first);
    EXPECT_FALSE(cache.partData(l3));
    EXPECT_EQ(cache.missingParts(), std::vector<std::string>{"L3"});

    // A new run reads afresh.
    LibraryPartCache next(library_, logger());
    EXPECT_FALSE(next.partData(l2));
    EXPECT_TRUE(next.partData(l3));
}

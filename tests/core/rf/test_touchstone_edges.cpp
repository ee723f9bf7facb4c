// The reader's own verdict on files at the edges of the format (tests/data/edges): what it reads,
// what it refuses naming the line and the word, and what it says about a read that went through.
// Each is asked of the text and of the file on disk, which is read in pieces and again whole where
// a fault must be named by its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

namespace korvex::touchstone_edges_test {

std::string edgePath(const std::string& name) {
    return std::string(KORVEX_TEST_DATA) + "/edges/" + name;
}

std::string edge(const std::string& name) {
    return readFileBytes(edgePath(name));
}

// Every read of one text: the shared and the chart reader on the text and on a file.
std::vector<std::pair<std::string, std::function<TouchstoneRead()>>> readsOf(const std::string& name,
                                                                             const std::string& text,
                                                                             const std::string& path) {
    return {
        {"shared text", [=] { return readSharedTouchstone(name, text); }},
        {"chart text", [=] { return readChartTouchstone(name, text); }},
        {"shared file", [=] { return readSharedTouchstoneFile(path); }},
        {"chart file", [=] { return readChartTouchstoneFile(path); }},
    };
}

std::string refusalOf(const std::function<TouchstoneRead()>& read) {
    try {
        (void)read();
    } catch (const Error& e) {
        return e.what();
    }
    return "(read)";
}

class TempFile {
  public:
    TempFile(const std::string& name, const std::string& text)
        : dir_(std::filesystem::temp_directory_path() / ("korvex_edges_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

TEST(TouchstoneEdges, OptionLineWordsThatCannotBeReadAreRefusedNamingTheWord) {
    const std::string data = "1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 14.5 60 -31 -25 -8 -40\n";
    struct Case {
        const char* line;
        const char* cause;  // after "line N: "
    };
    const Case refused[] = {
        {"# S DB R MHz", "the option line's \"R\" is followed by \"MHz\", not a reference impedance"},
        {"# GHz S DB R 0", "the option line's reference \"0\" is not an impedance above 0 ohms"},
        {"# GHz S DB R -75", "the option line's reference \"-75\" is not an impedance above 0 ohms"},
        {"# GHz S DB R inf", "the option line's reference \"inf\" is not an impedance above 0 ohms"},
        {"# GHz S DB R75", "the option line's word \"R75\" cannot be read"},
        {"# GHz S DB R 75ohm", "the option line's \"R\" is followed by \"75ohm\", not a reference impedance"},
        {"# GHz S DB R (50+50j)",
         "the option line's \"R\" is followed by \"(50+50j)\", not a reference impedance"},
        {"# GHz, S, DB, R 50", "the option line's word \"GHz,\" cannot be read"},
        {"# GHz S DB R", "the option line's \"R\" gives no reference impedance"},
        {"# GHz S Mag R 50", "the option line's word \"Mag\" cannot be read"},
    };
    for (const Case& c : refused) {
        // Second line, so that the line is counted, not assumed.
        const std::string text = std::string("! amplifier\n") + c.line + "\n" + data;
        const TempFile file("amp.s2p", text);
        for (const auto& [how, read] : readsOf("amp.s2p", text, file.path()))
            EXPECT_EQ(refusalOf(read), std::string("line 2: ") + c.cause) << c.line << " by " << how;
    }
    // A later option line is read by the same rule.
    EXPECT_EQ(refusalOf([&] {
                  return readSharedTouchstone("a.s2p", "# GHz S DB R 50\n" + data + "# MHz RI R x\n");
              }),
              "line 4: the option line's \"R\" is followed by \"x\", not a reference impedance");

    // Every word known, in any case and spacing, a comment after it.
    for (const char* line :
         {"# ghz s db r 75.0 ! 75-ohm fixture", "#GHz\tS\tDB\tR\t75", "#  GHZ  DB  S  R 75e0"}) {
        const TouchstoneRead read = readSharedTouchstone("amp.s2p", std::string(line) + "\n" + data);
        ASSERT_EQ(read.file.s2pData.size(), 2u) << line;
        EXPECT_EQ(read.file.referenceImpedances, (std::vector<double>{75, 75})) << line;
        EXPECT_EQ(read.file.format, "DB") << line;
    }
}

TEST(TouchstoneEdges, ValuesThatAreNotFiniteAreRefusedNamingLineAndWord) {
    const std::string head = "# GHz S MA R 50\n1 0.251 10 5.623 80 0.0316 -20 0.355 -30\n2 0.282 20 ";
    for (const char* word : {"nan", "NaN", "inf", "-inf", "+Infinity", "1e400"}) {
        const std::string text = head + word + " 60 0.0282 -25 0.398 -40\n";
        const TempFile file("amp.s2p", text);
        for (const auto& [how, read] : readsOf("amp.s2p", text, file.path()))
            EXPECT_EQ(refusalOf(read), "line 3: \"" + std::string(word) + "\" is not a finite number")
                << word << " by " << how;
    }
    // As a frequency too.
    EXPECT_EQ(refusalOf([] { return readSharedTouchstone("a.s1p", "# GHz S RI\n1 0.1 0.2\nnan 0.1 0.2\n"); }),
              "line 3: \"nan\" is not a finite number");
    EXPECT_EQ(refusalOf([] { return readSharedTouchstone("nan_s21.s2p", edge("nan_s21.s2p")); }),
              "line 3: \"nan\" is not a finite number");
    EXPECT_EQ(refusalOf([] { return readSharedTouchstone("inf_s21.s2p", edge("inf_s21.s2p")); }),
              "line 3: \"inf\" is not a finite number");
    // A finite number of dB whose magnitude no double holds: the largest that does still reads.
    const std::string db = "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -13 20 ";
    for (const char* word : {"7000", "6166"}) {
        const std::string text = db + word + " 60 -31 -25 -8 -40\n";
        const TempFile file("amp.s2p", text);
        for (const auto& [how, read] : readsOf("amp.s2p", text, file.path()))
            EXPECT_EQ(refusalOf(read),
                      "line 3: \"" + std::string(word) + "\" is not a finite number as a magnitude in dB")
                << word << " by " << how;
    }
    const TouchstoneRead edgeOfDouble = readSharedTouchstone("amp.s2p", db + "6165 60 -31 -25 -8 -40\n");
    EXPECT_TRUE(std::isfinite(edgeOfDouble.file.s2pData[1].sParams[1].re));
}

TEST(TouchstoneEdges, RecordsOfFiveNumbersThenFourAreRecordsNotNoise) {
    for (const char* name : {"segments_five_four.s2p", "segments_five_four_v2.s2p"}) {
        const std::string text = edge(name);
        for (const auto& [how, read] : readsOf(name, text, edgePath(name))) {
            const TouchstoneRead r = read();
            ASSERT_EQ(r.file.s2pData.size(), 5u) << name << " by " << how;
            EXPECT_EQ(r.file.s2pData[2].freq, 2.0);
            EXPECT_EQ(r.file.s2pData[3].freq, 2.0);
            EXPECT_EQ(r.file.s2pData[4].freq, 2.5);
            // The fourth record's S21 is its own, not its neighbour's: 14.4 dB at 58 degrees.
            EXPECT_NEAR(r.file.s2pData[3].sParams[1].abs(), std::pow(10.0, 14.4 / 20), 1e-12);
            EXPECT_TRUE(r.warnings.empty()) << name << " by " << how;
        }
    }
    // A record's halves on either side of the pieces a large file is cut into for reading.
    std::string large = "# GHz S DB R 50\n";
    int records = 0;
    while (large.size() < (std::size_t{5} << 20)) {
        const double f = 1 + records / 2;  // every frequency twice
        large += std::to_string(f) + " -12.25 10.5 15.125 80.5 -30.75\n-20.5 -9.25 -30.125\n";
        ++records;
    }
    const TempFile file("large.s2p", large);
    EXPECT_EQ(readSharedTouchstoneFile(file.path()).file.s2pData.size(), static_cast<std::size_t>(records));
    EXPECT_EQ(readSharedTouchstone("large.s2p", large).file.s2pData.size(),
              static_cast<std::size_t>(records));

    // Noise parameters after the S data still end them, a repeated frequency among the S data kept.
    const std::string noise = edge("noise_shape.s2p");
    for (const auto& [how, read] : readsOf("noise_shape.s2p", noise, edgePath("noise_shape.s2p"))) {
        const TouchstoneRead r = read();
        ASSERT_EQ(r.file.s2pData.size(), 4u) << how;
        EXPECT_EQ(r.file.s2pData[1].freq, 1.5);
        EXPECT_EQ(r.file.s2pData[2].freq, 1.5);
        EXPECT_NEAR(r.file.s2pData[3].sParams[1].re, 4.81, 1e-15);
        EXPECT_TRUE(r.warnings.empty()) << how;
    }
}

TEST(TouchstoneEdges, LinesThatAreNotDataAreSkippedAtEveryRead) {
    for (const char* name : {"info_block.s2p", "after_end.s2p"}) {
        const std::string text = edge(name);
        for (const auto& [how, read] : readsOf(name, text, edgePath(name))) {
            const TouchstoneRead r = read();
            ASSERT_EQ(r.file.s2pData.size(), 3u) << name << " by " << how;
            EXPECT_NEAR(20 * std::log10(r.file.s2pData[0].sParams[1].abs()), 15, 1e-12);
        }
    }
}

TEST(TouchstoneEdges, TheReaderSaysWhatItAssumedAndWhatItLeftOut) {
    const std::string data =
        "1 0.251 10 5.623 80 0.0316 -20 0.355 -30\n2 0.282 20 5.2 60 0.0282 -25 0.398 -40\n";
    struct Case {
        std::string name;
        std::string text;
        std::size_t points;
        std::vector<std::string> warnings;
    };
    const std::string leftOver = "the last record is incomplete: 5 value(s) left over";
    const Case cases[] = {
        {"plain.s2p", data, 2, {kNoOptionLineWarning}},
        {"stated.s2p", "# GHz S MA R 50\n" + data, 2, {}},
        {"trunc.s2p", edge("trunc.s2p"), 5, {leftOver}},
        {"plain_trunc.s2p", data + "3.5 0.2 -100 5.1 40\n", 2, {leftOver, kNoOptionLineWarning}},
        // Three records and six values: 33 numbers, one four-port record's count, in two-port lines.
        {"cut33.s2p",
         "# GHz S MA R 50\n" + data + "3 0.316 30 5.012 40 0.0251 -30 0.447 -50\n3.5 0.2 -100 5.1 40 0.03\n",
         3,
         {"the last record is incomplete: 6 value(s) left over"}},
        // Nothing read, nothing assumed.
        {"notes.s2p", "! nothing measured\n", 0, {}},
    };
    for (const Case& c : cases) {
        const TempFile file(c.name, c.text);
        for (const auto& [how, read] : readsOf(c.name, c.text, file.path())) {
            const TouchstoneRead r = read();
            EXPECT_EQ(r.file.s2pData.size(), c.points) << c.name << " by " << how;
            EXPECT_EQ(r.warnings, c.warnings) << c.name << " by " << how;
        }
    }
}

TEST(TouchstoneEdges, OneNameRuleForThePortCount) {
    // The extension after the last point decides, at every reader.
    const std::string four = edge("amp.s4p.s2p");
    for (const auto& [how, read] : readsOf("amp.s4p.s2p", four, edgePath("amp.s4p.s2p")))
        EXPECT_EQ(refusalOf(read), "its data are 4-port, not 2-port") << how;
    const TempFile asFour("amp.s2p.s4p", four);
    for (const auto& [how, read] : readsOf("amp.s2p.s4p", four, asFour.path())) {
        const TouchstoneRead r = read();
        EXPECT_EQ(r.file.portCount(), 4) << how;
        EXPECT_EQ(r.file.s2pData.size(), 3u) << how;
    }
}

TEST(TouchstoneEdges, TheLineLayoutDecidesAcrossThePiecesOfALargeFile) {
    // Read in pieces side by side, the rules that look at lines see the lines of every piece.
    // A four-port a record a line, the last cut to 7 values: the values also make whole six-port
    // records, which no line lays out.
    std::string four = "# GHz S RI R 50\n";
    std::size_t records = 0;
    while (four.size() < (std::size_t{3} << 20) || (records * 33 + 7) % 73 != 0) {
        four += std::to_string(1 + records * 1e-4);
        for (int v = 0; v < 32; ++v)
            four += v % 2 ? " -0.0" + std::to_string(v + 10) : " 0.1" + std::to_string(v);
        four += "\n";
        ++records;
    }
    four += "9 0.1 0.2 0.3 0.4 0.5 0.6\n";
    const TempFile fourFile("large.snp", four);
    for (const auto& [how, read] : readsOf("large.snp", four, fourFile.path())) {
        const TouchstoneRead r = read();
        EXPECT_EQ(r.file.portCount(), 4) << how;
        EXPECT_EQ(r.file.s2pData.size(), records) << how;
        EXPECT_EQ(r.warnings, std::vector<std::string>{"the last record is incomplete: 7 value(s) left over"})
            << how;
    }

    // A two-port of 70,000 records with a line of noise parameters after record 35,000: the records
    // after it are refused by their line, not dropped.
    std::string two = "# GHz S DB R 50\n";
    for (int k = 0; k < 70000; ++k) {
        if (k == 35000) two += "1 2.5 0.5 30 0.4\n";
        two += std::to_string(1 + k * 1e-4) + " -12.25 10.5 15.125 80.5 -30.75 -20.5 -9.25 -30.125\n";
    }
    for (const char* name : {"long.s2p", "long.snp"}) {
        const TempFile file(name, two);
        for (const auto& [how, read] : readsOf(name, two, file.path()))
            EXPECT_EQ(refusalOf(read), "line 35003: a two-port record after the noise parameters")
                << name << " by " << how;
    }
}

}  // namespace korvex::touchstone_edges_test

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rf/number_text.h"
#include "rf/touchstone_reader.h"
#include "scratch_folder.h"

using namespace korvex;

// Reading a file straight from disk (in pieces, never whole) must give what reading its bytes
// gives: the same points, header, format and warnings, or the same error.

namespace {

// Removed when the test's process ends.
const std::filesystem::path& scratchDir() {
    static const test::ScratchFolder folder("korvex_touchstone_file_read");
    return folder.path();
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = (scratchDir() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

struct Outcome {
    std::string error;
    TouchstoneRead read;
};

template <class Read>
Outcome outcome(Read&& read) {
    Outcome out;
    try {
        out.read = read();
    } catch (const Error& e) {
        out.error = e.what();
    }
    return out;
}

// The shared reader, and the chart reader that the chart's open button reads files with.
enum class Reader { shared, chart };

void expectSameAsBytes(const std::string& name, const std::string& bytes, Reader reader = Reader::shared) {
    SCOPED_TRACE(name + (reader == Reader::chart ? " (chart reader)" : ""));
    const std::string path = writeFile(name, bytes);
    const bool chart = reader == Reader::chart;
    const Outcome fromBytes =
        outcome([&] { return chart ? readChartTouchstone(name, bytes) : readSharedTouchstone(name, bytes); });
    const Outcome fromFile =
        outcome([&] { return chart ? readChartTouchstoneFile(path) : readSharedTouchstoneFile(path); });
    std::filesystem::remove(path);
    EXPECT_EQ(fromFile.error, fromBytes.error);
    const RFFile& a = fromFile.read.file;
    const RFFile& b = fromBytes.read.file;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.s2pHeader, b.s2pHeader);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(fromFile.read.warnings, fromBytes.read.warnings);
    ASSERT_EQ(a.s2pData.size(), b.s2pData.size());
    for (std::size_t i = 0; i < a.s2pData.size(); ++i) {
        // Exact: both must come from the same tokens through the same arithmetic.
        ASSERT_EQ(a.s2pData[i].freq, b.s2pData[i].freq) << i;
        ASSERT_TRUE(a.s2pData[i].sParams == b.s2pData[i].sParams) << i;
    }
}

// A sweep of several MiB, so that the file is read in pieces side by side and records cross the
// cuts. Each value names its record and place, so a token joined out of order shows.
std::string bigSweep(int ports, int records, const std::string& lineEnd, const std::string& head = "") {
    std::string text = head + "! big\n# MHz S RI R 50\n";
    for (int r = 0; r < records; ++r) {
        text += std::to_string(100 + r);
        for (int k = 0; k < ports * ports; ++k) {
            if (k % 3 == 2) text += lineEnd + " ";  // records spread over lines
            text += " " + std::to_string(r) + "." + std::to_string(k + 10) + " -" + std::to_string(k);
        }
        text += lineEnd;
        if (r == records / 2) text += "! a comment in the middle \xB5" + lineEnd;
    }
    return text;
}

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(TouchstoneFileRead, GivesWhatTheBytesGive) {
    const std::string big3 = bigSweep(3, 40000, "\r\n");
    ASSERT_GT(big3.size(), std::size_t{4} << 20);
    const std::string big2 = bigSweep(2, 60000, "\r");
    const std::size_t mid = big2.size() / 2;
    const std::size_t lineEnd = big2.find('\r', mid);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"crlf_mid_record.s3p", big3},
        {"lone_cr.s2p", big2},
        // The program's own mark deep in the file, after a value: the two middle values swap.
        {"marked.s2p", big2.substr(0, lineEnd) + " ! saved by Korvex App" + big2.substr(lineEnd)},
        {"inferred.snp", bigSweep(4, 20000, "\n")},
        {"long_line.s2p", "! " + std::string(200000, 'x') + "\n" + big2},
        {"utf8_mark.s2p", "\xEF\xBB\xBF" + big2},
        {"keywords.s2p",
         "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
         "[Number of Frequencies] 2\n[Reference] 75 60\n[Network Data]\n"
         "1 0.5 10 0.1 20 0.1 20 0.4 30\n2 0.4 11 0.1 21 0.1 21 0.3 31\n[End]\n"},
        {"no_end_of_line.s1p", "# Hz S DB R 50\n1 -3 40\n2 -4 41"},
        {"left_over.s2p", "1 2 3 4 5 6 7 8 9\n2 2 3 4\n"},
        {"comments_only.s2p", "! nothing\n! else\n"},
        {"empty.s2p", ""},
        {"utf16.s1p", utf16le("# GHz\n1 2 3\n2 4 5\n")},
        // Faults named by line, and noise parameters told from S data: the file is read again whole.
        {"word.s3p", big3.substr(0, big3.size() / 2) + "oops " + big3.substr(big3.size() / 2)},
        {"going_back.s2p", big2 + "5 1 2 3 4 5 6 7 8\r"},
        {"noise.s2p",
         "# GHz S RI R 50\n1 1 2 3 4 5 6 7 8\n2 1 2 3 4 5 6 7 8\n1 2.5 0.5 40 0.3\n2 2.6 0.5 41 0.3\n"},
        {"bad_keyword.s2p", "[Number of Ports] many\n1 2 3 4 5 6 7 8 9\n"},
        // The chart reader reads a word among the values as 0, and infers the ports of a ".txt".
        {"word_mid.s2p", big2.substr(0, lineEnd) + " oops" + big2.substr(lineEnd)},
        {"inferred.txt", bigSweep(3, 20000, "\n")},
    };
    for (const auto& c : cases) {
        expectSameAsBytes(c.name, c.bytes);
        expectSameAsBytes(c.name, c.bytes, Reader::chart);
    }
}

TEST(TouchstoneFileRead, ReadsSideBySideFromSeveralCallers) {
    // Callers on several threads at once share one set of helper threads or start their own.
    const std::string path = writeFile("shared.s3p", bigSweep(3, 30000, "\n"));
    const TouchstoneRead expected = readSharedTouchstoneFile(path);
    ASSERT_EQ(expected.file.s2pData.size(), 30000u);
    std::vector<std::size_t> differences(4, 0);
    std::vector<std::thread> callers;
    for (std::size_t t = 0; t < differences.size(); ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const TouchstoneRead read = readSharedTouchstoneFile(path);
                if (read.file.s2pData.size() != expected.file.s2pData.size()) {
                    ++differences[t];
                    continue;
                }
                for (std::size_t i = 0; i < read.file.s2pData.size(); ++i)
                    differences[t] += !(read.file.s2pData[i].sParams == expected.file.s2pData[i].sParams);
            }
        });
    }
    for (auto& c : callers) c.join();
    std::filesystem::remove(path);
    for (const std::size_t d : differences) EXPECT_EQ(d, 0u);
}

TEST(TouchstoneFileRead, AMissingFileIsNamed) {
    const std::string path = (scratchDir() / "missing.s2p").string();
    try {
        (void)readSharedTouchstoneFile(path);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path + ": No such file or directory");
    }
}

TEST(TouchstoneFileRead, NumbersReadExactlyAsFromChars) {
    // The reader takes a short way for the decimals instruments write; it must give the correctly
    // rounded double that from_chars gives, bit for bit, for every spelling.
    std::mt19937_64 rng(15);
    std::vector<std::string> words = {"0",
                                      "-0",
                                      "1.",
                                      ".5",
                                      "-.25",
                                      "1e22",
                                      "9e-22",
                                      "1e23",
                                      "1e-23",
                                      "123456789012345678",
                                      "9007199254740993",
                                      "0.1",
                                      "0.30000000000000004",
                                      "4.9406564584124654e-324",
                                      "1E+05",
                                      "2.5e-0",
                                      "17976931348623157e292",
                                      "00000000000000000001",
                                      "1e0001"};
    char buf[64];
    for (int i = 0; i < 3000; ++i) {
        const double x = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng),
                                    std::uniform_int_distribution<int>(-80, 80)(rng));
        static const char* const formats[] = {"%.9e", "%.17g", "%.6f", "%.3e", "%.15E", "%.0f"};
        std::snprintf(buf, sizeof buf, formats[i % std::size(formats)], x);
        words.emplace_back(buf);
    }
    std::string text = "# Hz S RI R 50\n";
    for (std::size_t i = 0; i < words.size(); ++i)
        text += std::to_string(i) + " " + words[i] + (i % 2 ? "\t" : " ") + words[i] + "\n";
    const RFFile file = _parseContent("x.s1p", text);
    ASSERT_EQ(file.s2pData.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        double expected = 0;
        const std::string& w = words[i];
        std::from_chars(w.data() + (w[0] == '-'), w.data() + w.size(), expected);
        if (w[0] == '-') expected = -expected;
        const Complex v = file.s2pData[i].sParams[0];
        EXPECT_EQ(std::memcmp(&v.re, &expected, sizeof expected), 0) << w;
        EXPECT_EQ(std::memcmp(&v.im, &expected, sizeof expected), 0) << w;
    }
}

/*
 * Checks that readFileBytes, FileBytes and the path readers for Touchstone files refuse with
 * FileRefused anything that is not a regular text file or zip archive of the right kind, before
 * reading it. Each refusal carries a message that names the file by its last path part. The
 * FileGate fixture gives every test its own temporary folder, where it writes ordinary files,
 * sparse files and named pipes to feed the gate.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "rf/file_gate.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

using namespace korvex;
namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the test name, so parallel runs and separate tests
// never share files.
class FileGate : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvex_gate_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears any folder left behind by an earlier run that ended before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir_ / name).string();
        // Binary mode keeps NUL and UTF-16 bytes as written, and the temporary stream closes at
        // the end of the statement, so the file is complete when its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // A file of `size` bytes that takes no disk: it reads as NUL bytes.
    std::string sparse(const std::string& name, std::uint64_t size) {
        const std::string p = write(name, "");
        fs::resize_file(p, size);
        return p;
    }
    std::string pipe(const std::string& name) {
        const std::string p = (dir_ / name).string();
        // A failed mkfifo is recorded as a test failure, but the path is still returned.
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return p;
    }

    fs::path dir_;
};

// A header and two frequency rows of eight values each, so a reader of this text gets two points.
const std::string kTwoPort =
    "# GHz S RI R 50\n1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n";

}  // namespace

TEST_F(FileGate, RefusesWhatIsNotARegularFileOfItsKindBeforeReadingIt) {
    struct Case {
        std::string label;
        std::string path;
        std::string message;  // empty: the file is read
    };
    // A byte-order mark and then every character followed by a zero byte: this holds NUL bytes yet
    // must read, unlike the NUL cases below.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("! note\n")) utf16 += std::string{c, '\0'};
    // The zip case is an empty end-of-central-directory record of 22 bytes. In "NUL after text"
    // the 13 text bytes put the NUL at byte 14.
    const Case cases[] = {
        {"regular text", write("good.s2p", kTwoPort), ""},
        {"UTF-16 text", write("wide.s1p", utf16), ""},
        {"zip archive", write("a.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')), ""},
        {"named pipe", pipe("pipe.s2p"), "pipe.s2p is a named pipe, not a file: it is not read"},
        {"folder", (fs::create_directory(dir_ / "dir.s2p"), (dir_ / "dir.s2p").string()),
         "dir.s2p is a folder, not a file"},
        {"device", "/dev/zero", "zero is a device, not a file: it is not read"},
        {"beyond the size rule", sparse("big.s2p", kMaxReadFileBytes + 1),
         "big.s2p (512 MiB) is too large to read: a file may hold at most 512 MiB"},
        {"NUL bytes", sparse("nul.s2p", 300 << 10),
         "nul.s2p holds binary data, not text (a NUL byte at byte 1)"},
        {"NUL after text", write("late.csv", "freq,s11\n1,2\n" + std::string(1, '\0')),
         "late.csv holds binary data, not text (a NUL byte at byte 14)"},
        {"zip name, not an archive", write("fake.ZIP", kTwoPort), "fake.ZIP is not a zip archive"},
        {"archive, text name", write("bank.csv", std::string("PK\x03\x04\x14\0", 6) + kTwoPort),
         "bank.csv is a zip archive, not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // A case with an empty message must read without refusal, and any other exception
            // escapes and fails the test.
            const std::string bytes = readFileBytes(c.path);
            EXPECT_EQ(c.message, "") << "read " << bytes.size() << " bytes";
        } catch (const FileRefused& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(FileGate, EveryCoreReaderOfPathsGoesThroughIt) {
    // A pipe that nothing writes to must be refused, not waited on: a read that opened it would hang
    // this test.
    const std::string p = pipe("pipe.s2p");
    // Each reader is checked separately, so one that opened the pipe before the gate would hang
    // here.
    EXPECT_THROW(readChartTouchstoneFile(p), FileRefused);
    EXPECT_THROW(readSharedTouchstoneFile(p), FileRefused);
    EXPECT_THROW(FileBytes{p}, FileRefused);
    // 2 GiB, four times the 512 MiB rule, yet sparse so it takes no disk.
    const std::string big = sparse("big.s2p", std::uint64_t{2} << 30);
    EXPECT_THROW(readChartTouchstoneFile(big), FileRefused);
    EXPECT_THROW(FileBytes{big}, FileRefused);
    // A large regular file within the rule still reads whole through the parallel path.
    const std::string text = "! " + std::string(3 << 20, 'x') + "\n" + kTwoPort;
    EXPECT_EQ(FileBytes(write("long.s2p", text)).bytes(), text);
    EXPECT_EQ(readChartTouchstoneFile(write("ok.s2p", kTwoPort)).file.s2pData.size(), 2u);
}

TEST_F(FileGate, ZipArchiveIsGatedAndItsInflationCapped) {
    // A small archive whose entries share one 256 MiB stream: the archive passes the gate, the
    // zip reader stops it at its cap with the cause.
    const std::string bomb = std::string(KORVEX_TEST_DATA) + "/bad_input/overlap_bomb.zip";
    // The zip reader records failures per entry instead of throwing, so the cap shows up as the
    // cause of the last failure.
    const auto read = readChartTouchstoneZip(readFileBytes(bomb));
    ASSERT_FALSE(read.failed.empty());
    EXPECT_NE(read.failed.back().cause.find("inflates to more than 1024 MiB"), std::string::npos)
        << read.failed.back().cause;
}

// What the reader warns of on a file it still reads reaches every way in, worded the same: a
// file cut off in its last record, an amplifier whose values all differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/converter_engines.h"
#include "convert/converter_inputs.h"
#include "convert/summary_table.h"
#include "library/library_part_data.h"
#include "rf/deembed.h"
#include "rf/read_warnings.h"
#include "rf/zip_touchstone.h"
#include "sim/sim_touchstone.h"
#include "zip_builder.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Five whole two-port records of nine values each, then a last line of only five values; the
// reader keeps the five whole records and warns of the rest.
const std::string kCut =
    "# GHz S DB R 50\n"
    "1.0 -12 10 15 80 -30 -20 -9 -30\n"
    "1.5 -11.5 15 14.8 70 -30.5 -22 -8.5 -35\n"
    "2.0 -11 20 14.5 60 -31 -25 -8 -40\n"
    "2.5 -10.5 25 14.2 50 -31.5 -28 -7.5 -45\n"
    "3.0 -10 30 14 40 -32 -30 -7 -50\n"
    "3.5 0.2 -100 5.1 40\n";
const std::vector<std::string> kWarnings = {"the last record is incomplete: 5 value(s) left over"};
// The same warning as a note: wrapped in brackets with a leading space, as it is appended after a
// file name in every status text below.
const std::string kNote = " (the last record is incomplete: 5 value(s) left over)";

class ReadWarnings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps the folders of runs made side by side apart. The zip holds the cut
        // file inside a subfolder, ahead of the amplifier.
        dir_ = fs::temp_directory_path() / ("korvex_read_warnings_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        cut_ = write("cut.s2p", kCut);
        amp_ = write("amp.s2p", test::kAmplifierDb);
        zip_ =
            write("lot.zip",
                  test::ZipBuilder().add("bench/cut.s2p", kCut).add("amp.s2p", test::kAmplifierDb).bytes());
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Written in binary mode so the bytes reach the disk unchanged; returns the path as a string
    // for the readers.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
    std::string cut_, amp_, zip_;
};

TEST_F(ReadWarnings, TheSimulatorsPickAndArchivesSayThem) {
    // The note is replaced on each call, not appended to: after a warned file, the clean amplifier
    // leaves it empty.
    std::string note;
    EXPECT_EQ(readSnpFileForBlock(cut_, &note)->s2pData.size(), 5u);
    EXPECT_EQ(note, kNote);
    EXPECT_EQ(readSnpBytesForBlock("cut.s2p", kCut, &note)->s2pData.size(), 5u);
    EXPECT_EQ(note, kNote);
    EXPECT_EQ(readSnpFileForBlock(amp_, &note)->s2pData.size(), 3u);
    EXPECT_EQ(note, "");
    // An archive's entry taken as the block: its warnings, then what is said of the other entries.
    EXPECT_EQ(readSnpFileForBlock(zip_, &note)->name, "cut.s2p");
    EXPECT_EQ(note, kNote + " (the first of 2 entries that reads; not taken: amp.s2p)");

    // Entries load in archive order, so the warning belongs to the second; each loaded file
    // carries its warnings as a list, not as a note.
    const auto chart = readChartTouchstoneZip(
        test::ZipBuilder().add("amp.s2p", test::kAmplifierDb).add("cut.s2p", kCut).bytes());
    ASSERT_EQ(chart.loaded.size(), 2u);
    EXPECT_TRUE(chart.loaded[0].readWarnings.empty());
    EXPECT_EQ(chart.loaded[1].readWarnings, kWarnings);
    EXPECT_EQ(readCheckedSharedTouchstone("cut.s2p", kCut).readWarnings, kWarnings);
}

TEST_F(ReadWarnings, TheConverterCountsTheFileAsDoneAndSaysThem) {
    // The archive expands to one item per entry (two here); items 0 and 2 are the cut file, from
    // the zip and from disk.
    std::vector<InputItem> inputs = inputItemsForFile(zip_, "lot.zip");
    inputs.push_back({cut_, "cut.s2p", nullptr, true});
    inputs.push_back({amp_, "amp.s2p", nullptr, true});
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(loadInputItem(inputs[0])->file.readWarnings, kWarnings);  // the zip's entry
    EXPECT_EQ(loadInputItem(inputs[2])->file.readWarnings, kWarnings);
    // A set handed over from the explorer or the Plot keeps what its reader said.
    InputItem handed{"plot:1", "cut.s2p",
                     std::make_shared<RFFile>(readCheckedSharedTouchstone("cut.s2p", kCut)), true};
    EXPECT_EQ(loadInputItem(handed)->file.readWarnings, kWarnings);

    // Warned files still count as converted; a zip entry is named by its path inside the archive,
    // a file on disk by its display name.
    const EngineOutcome all = _runFormatConvert(inputs, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(all.status,
              "Converted 4 of 4 file(s); read with warnings: bench/cut.s2p" + kNote + ", cut.s2p" + kNote);
    const EngineOutcome one =
        _runFreqRangeModify(cut_, inputs[2], {1.0, 2.0, 3.0}, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(one.status, "Preview; read with warnings: cut.s2p" + kNote);
    // Only the two files on disk are summarized, and this text ends in a full stop.
    EXPECT_EQ(summaryDoneText(runSummaryTable(inputs, {cut_, amp_}, {})),
              "Analyzed 2 of 2 file(s); read with warnings: cut.s2p" + kNote + ".");
}

TEST_F(ReadWarnings, ADeembeddingFixtureNamesThem) {
    std::vector<std::string> warned;
    const auto dut = readCheckedSharedTouchstone("amp.s2p", test::kAmplifierDb).s2pData;
    // The cut file and the amplifier serve as the two fixtures; only the cut one is named, and the
    // output keeps the amplifier's three points.
    const auto out = DeembedService::apply(dut, false, false, cut_, amp_, {}, {}, nullptr, &warned);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(warned, std::vector<std::string>{"cut.s2p" + kNote});
}

TEST_F(ReadWarnings, ALibraryPartLogsThem) {
    std::vector<std::string> log;
    // The warning reaches the caller through the log callback, prefixed to say a library part was
    // read.
    const auto part = loadAndParseAsset(cut_, [&](std::string_view l) { log.emplace_back(l); });
    ASSERT_TRUE(part);
    EXPECT_EQ(part->s2pData.size(), 5u);
    EXPECT_EQ(log, std::vector<std::string>{"Library part file read with warnings: cut.s2p" + kNote});
}

}  // namespace
}  // namespace korvex

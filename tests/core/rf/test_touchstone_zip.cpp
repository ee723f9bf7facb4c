#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "scratch_folder.h"
#include "sim/sim_touchstone.h"
#include "zip_builder.h"

using namespace korvex;
using korvex::test::ZipBuilder;

namespace korvex {
void PrintTo(const SnpEntryFailure& f, std::ostream* os) {
    *os << '"' << failureText(f) << '"';
}
}  // namespace korvex

namespace {

const std::string kOnePort = "# GHz S RI\n1 0.5 0.25\n";

}  // namespace

namespace {

const std::string& kAmp = test::kAmplifierDb;
const std::string& kTwoPortAsThree = kAmp;
const std::string& kNoData = test::kNoDataText;

std::vector<std::string> entryPaths(const std::vector<RFFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.name);
    return out;
}

}  // namespace

TEST(TouchstoneZip, ListsTouchstoneEntriesByPathInArchiveOrder) {
    const std::string zip = ZipBuilder()
                                .add("a.s2p", kAmp)
                                .add("notes.txt", "not data")
                                .addFolder("x/")
                                .add("x/c.s1p", kOnePort)
                                .add("empty.s2p", "")
                                .add("win\\dir\\d.s10p", "d")
                                .add("e.s2p.bak", "e")
                                .add("f.sp", "f")
                                .add("latin.S1P",
                                     "! 25 \xB0"
                                     "C\n1 0 0\n")
                                .bytes();
    const SnpEntryListing listing = listSnpEntries(zip);
    EXPECT_FALSE(listing.failure);
    std::vector<std::string> paths, names;
    for (const auto& e : listing.entries) {
        paths.push_back(e.path);
        names.push_back(e.name);
    }
    // An entry of no bytes is listed, so that every way in names it.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"a.s2p", "x/c.s1p", "empty.s2p", "win/dir/d.s10p", "latin.S1P"}));
    EXPECT_EQ(names, (std::vector<std::string>{"a.s2p", "c.s1p", "empty.s2p", "d.s10p", "latin.S1P"}));

    // Each entry's text as it inflated, Latin-1 read as such.
    std::vector<std::pair<std::string, std::string>> texts;
    const auto all = readSnpEntries(zip, [&](const SnpEntry& e, std::string_view text) {
        texts.emplace_back(e.path, text);
        return 0;
    });
    EXPECT_EQ(all.failed, (std::vector<SnpEntryFailure>{{"empty.s2p", "it is empty"}}));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].second, kOnePort);
    EXPECT_EQ(texts[3].second,
              "! 25 \xC2\xB0"
              "C\n1 0 0\n");
}

TEST(TouchstoneZip, RefusesWhatIsNotAnArchive) {
    const std::string zip = ZipBuilder().add("a.s1p", kOnePort).bytes();
    for (const std::string& bytes :
         {std::string(), std::string("PK"), std::string("# GHz S RI\n1 0 0\n"), "XX" + zip.substr(2)}) {
        const auto read = readChartTouchstoneZip(bytes);
        EXPECT_TRUE(read.loaded.empty());
        EXPECT_TRUE(read.failed.empty());
        EXPECT_THROW(readSharedTouchstoneZip(bytes), Error);
    }
    // A cut archive is named as such.
    const auto cut = readChartTouchstoneZip(zip.substr(0, zip.size() - 10));
    EXPECT_TRUE(cut.loaded.empty());
    ASSERT_EQ(cut.failed.size(), 1u);
    EXPECT_TRUE(cut.failed[0].entry.empty());
    EXPECT_TRUE(cut.failed[0].cause.starts_with("the archive cannot be opened")) << cut.failed[0].cause;
}

// Every reader that takes all entries loads the same ones and names the same failures; a reader
// that takes one takes the first that reads, and names the rest.
TEST(TouchstoneZip, EachEntryNotLoadedIsNamedAndTheOthersLoad) {
    struct Case {
        const char* what;
        std::string zip;
        std::vector<std::string> loaded;
        std::vector<SnpEntryFailure> failed;
    };
    const std::string tooLarge =
        "it is too large to read (2048 MiB): an entry of an archive may hold at most 256 MiB";
    const std::string noRecord = "it holds no complete S-parameter record";
    const Case cases[] = {
        {"first bad",
         ZipBuilder().add("empty.s2p", kNoData).add("good.s2p", kAmp).bytes(),
         {"good.s2p"},
         {{"empty.s2p", noRecord}}},
        {"one bad among good",
         ZipBuilder().add("a.s2p", kAmp).add("b.s3p", kTwoPortAsThree).add("c.s2p", kAmp).bytes(),
         {"a.s2p", "c.s2p"},
         {{"b.s3p", "its data are 2-port, not 3-port"}}},
        {"refused by its declared size",
         ZipBuilder().addDeclaring("big.s2p", "x", 0x80000000u).add("good.s2p", kAmp).bytes(),
         {"good.s2p"},
         {{"big.s2p", tooLarge}}},
        {"all bad",
         ZipBuilder().add("empty.s2p", kNoData).addDeclaring("big.s2p", "x", 0x80000000u).bytes(),
         {},
         {{"empty.s2p", noRecord}, {"big.s2p", tooLarge}}},
        {"damaged data",
         ZipBuilder()
             .addWithBadCrc("crc.s2p", kAmp)
             .addDeclaring("short.s2p", kAmp, kAmp.size() + 9)
             .add("z/good.s2p", kAmp)
             .bytes(),
         {"good.s2p"},
         {{"crc.s2p", "it is damaged: CRC error"}, {"short.s2p", "it holds less data than it declares"}}},
        {"binary",
         ZipBuilder().add("zeros.s2p", std::string(3 << 20, '\0')).add("good.s2p", kAmp).bytes(),
         {"good.s2p"},
         {{"zeros.s2p", "it holds binary data, not text (a NUL byte at byte 1)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chart = readChartTouchstoneZip(c.zip);
        EXPECT_EQ(entryPaths(chart.loaded), c.loaded);
        EXPECT_EQ(chart.failed, c.failed);
        if (c.loaded.empty()) {
            try {
                readSharedTouchstoneZip(c.zip);
                ADD_FAILURE() << "an archive from which no entry reads was taken";
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), "no entry of the archive reads: " + failuresText(c.failed));
            }
            continue;
        }
        const auto first = readSharedTouchstoneZip(c.zip);
        EXPECT_EQ(first.value.name, c.loaded.front());
        EXPECT_EQ(first.value.s2pData.size(), 3u);
        // It names the failures before the entry taken; every entry after it, whether it would read
        // or not, is not taken.
        std::vector<std::string> listed;
        for (const auto& e : listSnpEntries(c.zip).entries) listed.push_back(e.path);
        const auto taken = std::find(listed.begin(), listed.end(), first.entry);
        ASSERT_NE(taken, listed.end());
        std::vector<SnpEntryFailure> before;
        for (const auto& f : c.failed)
            if (std::find(listed.begin(), taken, f.entry) != taken) before.push_back(f);
        EXPECT_EQ(first.failed, before);
        EXPECT_EQ(first.notTaken, std::vector<std::string>(taken + 1, listed.end()));
    }
}

// An archive of several large sweeps: a reader that takes one entry stops at the first that reads
// and names the later entries from the directory. A later entry that would be refused by its size,
// fail its CRC or not read at all is named as not taken, for it was never inflated nor read.
TEST(TouchstoneZip, AReaderThatTakesOneReadsNoEntryAfterIt) {
    const std::string zip = ZipBuilder()
                                .add("empty.s2p", kNoData)
                                .add("a.s2p", kAmp)
                                .addDeclaring("big.s2p", "x", 0x80000000u)
                                .addWithBadCrc("crc.s2p", kAmp)
                                .add("b.s3p", kTwoPortAsThree)
                                .add("c.s2p", kAmp)
                                .bytes();
    std::vector<std::string> read;
    const auto first = readFirstReadableSnpEntry(zip, [&](const SnpEntry& e, std::string_view text) {
        read.push_back(e.path);
        return readCheckedSharedTouchstone(e.name, text);
    });
    EXPECT_EQ(read, (std::vector<std::string>{"empty.s2p", "a.s2p"}));
    EXPECT_EQ(first.entry, "a.s2p");
    EXPECT_EQ(first.failed,
              (std::vector<SnpEntryFailure>{{"empty.s2p", "it holds no complete S-parameter record"}}));
    EXPECT_EQ(first.notTaken, (std::vector<std::string>{"big.s2p", "crc.s2p", "b.s3p", "c.s2p"}));

    // The Simulator's drop and block pick say the same.
    const std::string note =
        " (the first of 6 entries that reads; not read: empty.s2p: it holds no complete "
        "S-parameter record; not taken: big.s2p, crc.s2p, b.s3p \u2026 and 1 more)";
    EXPECT_EQ(entriesNote(readSharedTouchstoneZip(zip)), note);
    std::string blockNote;
    EXPECT_EQ(readSnpBytesForBlock("lot.zip", zip, &blockNote)->name, "a.s2p");
    EXPECT_EQ(blockNote, note);
}

TEST(TouchstoneZip, TheNoteNamesEntriesNotReadAndNotTaken) {
    const std::string zip = ZipBuilder()
                                .add("empty.s2p", kNoData)
                                .add("a.s2p", kAmp)
                                .add("b.s2p", kAmp)
                                .add("c.s2p", kAmp)
                                .add("d.s2p", kAmp)
                                .add("e.s2p", kAmp)
                                .bytes();
    const auto first = readSharedTouchstoneZip(zip);
    EXPECT_EQ(first.entry, "a.s2p");
    EXPECT_EQ(entriesNote(first),
              " (the first of 6 entries that reads; not read: empty.s2p: it holds no complete "
              "S-parameter record; not "
              "taken: b.s2p, "
              "c.s2p, d.s2p \u2026 and 1 more)");
    EXPECT_EQ(entriesNote(readSharedTouchstoneZip(ZipBuilder().add("a.s2p", kAmp).bytes())), "");

    // However many entries before the one taken did not read, each is named with its cause; the
    // entries after it are never read, and only they are counted past three.
    const std::string many =
        ZipBuilder()
            .add("word.s2p", "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 x 1 2 3 4 5 6\n")
            .add("empty.s2p", kNoData)
            .add("falls.s2p",
                 "# GHz S DB R 50\n2 -12 10 15 80 -30 -20 -9 -30\n1 -11 20 14 60 -31 -25 -8 -40\n")
            .add("cut.s2p", "# GHz S DB R 50\n1 -12 10\n")
            .add("a.s2p", kAmp)
            .add("b.s2p", kAmp)
            .add("c.s2p", kAmp)
            .add("d.s2p", kAmp)
            .add("e.s2p", kAmp)
            .bytes();
    std::string blockNote;
    EXPECT_EQ(readSnpBytesForBlock("many.zip", many, &blockNote)->name, "a.s2p");
    EXPECT_EQ(blockNote,
              " (the first of 9 entries that reads; not read: word.s2p: line 3: \"x\" is not a number; "
              "empty.s2p: it holds no complete S-parameter record; falls.s2p: record 2 (line 3): the "
              "frequency \"1\" is below that of record 1; cut.s2p: its data are 1-port, not 2-port: each "
              "data line holds the 3 values of a one-port record; not taken: b.s2p, c.s2p, d.s2p \u2026 and "
              "1 more)");
}

// Each entry is read as itself, by its place in the directory and its path: entries of one name in
// two folders, and one path held twice, never read one entry for another, whether the archive is
// opened for the one entry or opened once and read entry after entry.
TEST(TouchstoneZip, EachEntryIsReadByItsPlaceAndPath) {
    const std::string lot2 = "# GHz S DB R 50\n1 -1 1 2 2 -3 3 -4 4\n";
    const std::string zip = ZipBuilder()
                                .add("lot1/dut.s2p", kAmp)
                                .add("lot2/dut.s2p", lot2)
                                .add("lot/dut.s2p", kAmp)
                                .add("lot/dut.s2p", lot2)
                                .add("lot/dut.s2p", kNoData)
                                .add("lot/dut.s2p", "")
                                .bytes();
    const auto listed = listSnpEntries(zip).entries;
    ASSERT_EQ(listed.size(), 6u);
    using Read = std::function<std::optional<std::string>(std::uint64_t, std::string_view,
                                                          const std::function<void(std::string_view)>&)>;
    SnpArchive opened(zip);
    const std::pair<const char*, Read> ways[] = {
        {"each entry on its own",
         [&](auto index, auto path, const auto& take) {
             return SnpArchive(zip).withEntry(index, path, take);
         }},
        {"one archive opened once",
         [&](auto index, auto path, const auto& take) { return opened.withEntry(index, path, take); }},
    };
    const std::string texts[] = {kAmp, lot2, kAmp, lot2, kNoData};
    for (const auto& [way, read] : ways) {
        SCOPED_TRACE(way);
        // Last to first, each twice: an entry read before never stands in for the next.
        for (std::size_t k = 0; k < 10; ++k) {
            const std::size_t i = 4 - k / 2;
            EXPECT_EQ(listed[i].index, i);
            std::string text;
            EXPECT_EQ(read(listed[i].index, listed[i].path, [&](std::string_view t) { text = t; }),
                      std::nullopt);
            EXPECT_EQ(text, texts[i]) << i;
        }
        EXPECT_EQ(read(5, "lot/dut.s2p", [](std::string_view) { FAIL() << "an empty entry read"; }),
                  "it is empty");
        // A place that holds another path, or none, is not taken for the entry.
        EXPECT_EQ(read(0, "lot2/dut.s2p", [](std::string_view) { FAIL(); }),
                  "lot2/dut.s2p is not in the archive");
        EXPECT_EQ(read(9, "lot/dut.s2p", [](std::string_view) { FAIL(); }),
                  "lot/dut.s2p is not in the archive");
        // What the reader throws reaches the caller as it was thrown, and the next entry still reads.
        EXPECT_THROW(read(1, "lot2/dut.s2p", [](std::string_view) { throw Error("refused by the reader"); }),
                     Error);
        std::string text;
        EXPECT_EQ(read(1, "lot2/dut.s2p", [&](std::string_view t) { text = t; }), std::nullopt);
        EXPECT_EQ(text, lot2);
    }
    const std::string refused = ZipBuilder().addDeclaring("big.s2p", "x", 0x80000000u).bytes();
    EXPECT_EQ(
        SnpArchive(refused).withEntry(0, "big.s2p", [](std::string_view) { FAIL() << "big.s2p inflated"; }),
        "it is too large to read (2048 MiB): an entry of an archive may hold at most 256 MiB");
    // Bytes that are no archive hold no entry, opened once or not.
    EXPECT_EQ(SnpArchive("PK not an archive").withEntry(0, "a.s2p", [](std::string_view) { FAIL(); }),
              "the archive cannot be opened: Not a zip archive");
}

TEST(TouchstoneZip, AZipPathGivesItsFirstEntryThatReads) {
    const test::ScratchFolder folder("korvex_touchstone_zip_test");
    const auto& dir = folder.path();
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    };
    const auto good = write("set.ZIP", ZipBuilder()
                                           .add("readme.md", "x")
                                           .add("empty.s1p", "! none\n")
                                           .add("sub/first.s1p", kOnePort)
                                           .bytes());
    const TouchstoneRead read = readSharedTouchstonePath(good);
    EXPECT_EQ(read.file.name, "first.s1p");
    EXPECT_EQ(read.file.s2pData.size(), 1u);
    const auto none = write("none.zip", ZipBuilder().add("readme.md", "x").bytes());
    EXPECT_THROW(readSharedTouchstonePath(none), Error);
    std::filesystem::remove_all(dir);
}

// Inputs that instruments, other tools and crafted archives produce, through every reader that
// feeds the chart, the simulator and de-embedding. Fixtures come from tests/data/bad_input.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "rf/csv_import.h"
#include "rf/deembed.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "scratch_folder.h"
#include "sim/point_interpolation.h"
#include "touchstone_reads.h"

using namespace korvex;

namespace {

std::string fixturePath(const std::string& name) {
    return std::string(KORVEX_TEST_DATA) + "/bad_input/" + name;
}

std::string fixture(const std::string& name) {
    return readFileBytes(fixturePath(name));
}

// The three Touchstone readers on one file: the shared one, the chart one (given the file's text as
// the application decodes it) and the de-embedding fixture reader.
struct ThreeReads {
    RFFile shared;
    std::optional<RFFile> chart;
    std::vector<TouchstonePoint> fixture;
};

ThreeReads readAll(const std::string& name) {
    const std::string bytes = fixture(name);
    return {_parseContent(name, bytes), test::chartRead(name, textFromFileBytes(bytes)),
            DeembedService::fixtureFromText(bytes, name).points};
}

void expectSame(const std::vector<TouchstonePoint>& got, const std::vector<TouchstonePoint>& want,
                const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].freq, want[i].freq) << what << " point " << i;
        ASSERT_EQ(got[i].sParams.size(), want[i].sParams.size()) << what;
        for (std::size_t k = 0; k < got[i].sParams.size(); ++k) {
            EXPECT_NEAR(got[i].sParams[k].re, want[i].sParams[k].re, 1e-12) << what << " " << i << "/" << k;
            EXPECT_NEAR(got[i].sParams[k].im, want[i].sParams[k].im, 1e-12) << what << " " << i << "/" << k;
        }
    }
}

std::string sharedError(const std::string& name, const std::string& text) {
    try {
        (void)_parseContent(name, text);
    } catch (const Error& e) {
        return e.what();
    }
    return "(accepted)";
}

// What the Plot writes to its log for a refused text.
std::string chartLog(const std::string& name, const std::string& text) {
    try {
        (void)readChartTouchstone(name, text);
    } catch (const Error& e) {
        return std::string("Parse Error: ") + e.what();
    }
    return "(accepted)";
}

// The fixture refused with the same cause by the shared reader (thrown) and the chart reader (logged).
void expectRefusedByBoth(const std::string& name, const std::string& cause) {
    const std::string text = fixture(name);
    EXPECT_EQ(sharedError(name, text), cause);
    EXPECT_EQ(chartLog(name, text), "Parse Error: " + cause);
}

// A zip archive of two deflated entries: `unit` repeated `times` (compressed as it is made, so a
// large entry costs little memory here), then `name2` holding `text2`.
std::string zipOfRepeated(const std::string& name, const std::string& unit, std::size_t times,
                          const std::string& name2, const std::string& text2) {
    struct Packed {
        std::string data;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };
    const auto pack = [](const std::string& piece, std::size_t repeats) {
        Packed p;
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string block;
        for (std::size_t i = 0; i < std::min<std::size_t>(repeats, 4096); ++i) block += piece;
        const std::size_t perBlock = std::min<std::size_t>(repeats, 4096);
        std::vector<char> out(1 << 16);
        for (std::size_t done = 0; done < repeats; done += perBlock) {
            const bool last = done + perBlock >= repeats;
            p.crc = static_cast<std::uint32_t>(
                crc32(p.crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size())));
            p.size += block.size();
            z.next_in = reinterpret_cast<Bytef*>(block.data());
            z.avail_in = static_cast<uInt>(block.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                p.data.append(out.data(), out.size() - z.avail_out);
            } while (z.avail_out == 0 || (last && z.avail_in > 0));
        }
        deflateEnd(&z);
        return p;
    };
    const auto u16 = [](std::string& s, std::uint32_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out, central;
    const std::pair<std::string, Packed> entries[] = {{name, pack(unit, times)}, {name2, pack(text2, 1)}};
    for (const auto& [n, p] : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto header = [&](std::string& s) {
            u16(s, 20);
            u16(s, 0);
            u16(s, 8);
            u16(s, 0);
            u16(s, 0x21);
            u32(s, p.crc);
            u32(s, static_cast<std::uint32_t>(p.data.size()));
            u32(s, static_cast<std::uint32_t>(p.size));
            u16(s, static_cast<std::uint32_t>(n.size()));
            u16(s, 0);
        };
        u32(out, 0x04034b50);
        header(out);
        out += n + p.data;
        u32(central, 0x02014b50);
        u16(central, 20);
        header(central);
        for (int k = 0; k < 3; ++k) u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += n;
    }
    const auto cd = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u32(out, 0);
    u16(out, 2);
    u16(out, 2);
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, cd);
    u16(out, 0);
    return out;
}

}  // namespace

TEST(ReaderHardening, KeywordLayoutIsReadNeverTakenAsData) {
    const ThreeReads r = readAll("amp_v2.s2p");
    // "[Two-Port Data Order] 12_21" lists S11, S12, S21, S22; points hold S11, S21, S12, S22.
    const std::vector<TouchstonePoint> want = {
        {1.0, {{0.1, 0.2}, {0.5, 0.6}, {0.3, 0.4}, {0.7, 0.8}}},
        {2.0, {{0.11, 0.21}, {0.51, 0.61}, {0.31, 0.41}, {0.71, 0.81}}},
    };
    expectSame(r.shared.s2pData, want, "shared");
    ASSERT_TRUE(r.chart);
    expectSame(r.chart->s2pData, want, "chart");
    expectSame(r.fixture, want, "fixture");
    EXPECT_EQ(r.shared.s2pHeader, "! amplifier, keyword layout\n");
}

TEST(ReaderHardening, ReferenceImpedancesAreKeptAsStoredAndNamed) {
    // A 50-ohm series resistor measured to 75-ohm references: the values stay as the file holds them.
    const ThreeReads r = readAll("series_r_75.s2p");
    for (const auto* points : {&r.shared.s2pData, &r.chart->s2pData, &r.fixture}) {
        ASSERT_EQ(points->size(), 1u);
        const auto& s = points->front().sParams;
        EXPECT_EQ(s[0].re, 0.25);
        EXPECT_EQ(s[1].re, 0.75);
        EXPECT_EQ(s[3].re, 0.25);
    }
    // One network in both layouts reads alike, and a reference other than 50 ohms is named.
    const std::string data = "1 0.5 0 0.8 90 0.8 90 0 0\n";
    const std::string v1 = "# GHz S MA R 15\n" + data;
    const std::string v2 =
        "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
        "[Number of Frequencies] 1\n[Reference] 15 15\n[Network Data]\n" +
        data + "[End]\n";
    for (const auto& read : {readSharedTouchstone("a.s2p", v1), readSharedTouchstone("a.s2p", v2),
                             readChartTouchstone("a.s2p", v1), readChartTouchstone("a.s2p", v2)}) {
        ASSERT_EQ(read.file.s2pData.size(), 1u);
        EXPECT_EQ(read.file.s2pData[0].sParams[3].re, 0.0);  // S22 as stored
        EXPECT_NEAR(read.file.s2pData[0].sParams[1].im, 0.8, 1e-12);
        EXPECT_EQ(read.referenceNote,
                  "its values are referred to 15 ohms as the file stores them, not to 50 ohms");
    }
    EXPECT_EQ(
        readSharedTouchstone("b.s2p",
                             "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Reference] "
                             "75 15.063\n[Network Data]\n" +
                                 data + "[End]\n")
            .referenceNote,
        "its values are referred to 75, 15.063 ohms at ports 1 to 2 as the file stores them, not to 50 ohms");
    EXPECT_EQ(readChartTouchstone("c.s2p", "# GHz S MA R 50\n" + data).referenceNote, "");
    EXPECT_EQ(readChartTouchstone("c.s2p", "# GHz S MA\n" + data).referenceNote, "");
}

TEST(ReaderHardening, OnePortLinesInATwoPortFileAreRefused) {
    // Nine one-port lines hold 27 values: three whole two-port records at 1, 4 and 7 GHz.
    std::string text = "# GHz S RI R 50\n";
    for (int f = 1; f <= 9; ++f) text += std::to_string(f) + " 0.5 -0.25\n";
    const std::string cause =
        "its data are 1-port, not 2-port: each data line holds the 3 values of a one-port record";
    EXPECT_EQ(sharedError("onep.s2p", text), cause);
    EXPECT_EQ(chartLog("onep.s2p", text), "Parse Error: " + cause);
    // Named as one-port, or as a two-port whose records stand on their lines, the data read as they are.
    EXPECT_EQ(_parseContent("onep.s1p", text).s2pData.size(), 9u);
    EXPECT_EQ(_parseContent("two.s2p", "# GHz S RI\n1 0 0 1 0 1 0 0 0\n2 0 0 1 0 1 0 0 0\n").s2pData.size(),
              2u);
}

TEST(ReaderHardening, BinaryTextIsRefusedAtOnce) {
    std::string text = "# GHz S RI\n1 0.5 0.25\n";
    text += std::string(1000, '\0');
    const std::string cause = "z.s1p holds binary data, not Touchstone text (a NUL byte at byte 23)";
    EXPECT_EQ(sharedError("z.s1p", text), cause);
    EXPECT_EQ(chartLog("z.s1p", text), "Parse Error: " + cause);

    // A zero-filled file of 300 MiB (sparse: it takes no disk) is refused from its first block, by
    // the files' gate before the reader sees it.
    const test::ScratchFolder folder("korvex_reader_nul");
    const auto path = folder / "korvex_reader_nul.s2p";
    { std::ofstream(path, std::ios::binary).put('\0'); }
    std::filesystem::resize_file(path, std::uintmax_t{300} << 20);
    try {
        (void)readSharedTouchstoneFile(path.string());
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "korvex_reader_nul.s2p holds binary data, not text (a NUL byte at byte 1)");
    }
    std::filesystem::remove(path);
}

TEST(ReaderHardening, WhatAReadWouldBuildIsBoundedByItsCost) {
    // Nearly ten million one-port records of zeros in 56 MiB of text: more than 512 MiB as points.
    std::string zeros(std::size_t{56} << 20, '0');
    for (std::size_t i = 1; i < zeros.size(); i += 2) zeros[i] = '\n';
    const std::string cause =
        "zeros.s1p (56 MiB) is too large to read: 9786709 points of 1 port(s) would take 746 MiB of memory, "
        "more than the 512 MiB one read may build";
    EXPECT_EQ(sharedError("zeros.s1p", zeros), cause);
    EXPECT_EQ(chartLog("zeros.s1p", zeros), "Parse Error: " + cause);
    zeros = {};

    // 96 MiB of zeros in a small archive: refused while its values are still being read, and the
    // entries after it are still read.
    const std::string archive = zipOfRepeated("zeros.s1p", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
                                              std::size_t{3} << 20, "after.s1p", "# GHz S RI\n1 0.5 0.25\n");
    const auto read = readChartTouchstoneZip(archive);
    EXPECT_EQ(
        read.failed,
        (std::vector<SnpEntryFailure>{{"zeros.s1p",
                                       "zeros.s1p (96 MiB) is too large to read: its values and lines would "
                                       "take more than 256 MiB of memory before a single point is built"}}));
    ASSERT_EQ(read.loaded.size(), 1u);
    EXPECT_EQ(read.loaded[0].name, "after.s1p");
}

TEST(ReaderHardening, LayoutsThatCannotBeReadAreRefusedByKeyword) {
    const std::pair<const char*, const char*> cases[] = {
        {"lower_matrix.s3p", "[Matrix Format] Lower cannot be read: only full matrices are supported"},
        {"mixed_mode.s4p", "[Mixed-Mode Order] cannot be read: mixed-mode data are not supported"},
        {"count_mismatch.s1p", "[Number of Frequencies] is 3 but the network data hold 2"},
    };
    for (const auto& [name, cause] : cases) expectRefusedByBoth(name, cause);
}

TEST(ReaderHardening, LoneCarriageReturnsEndLinesLikeLineFeeds) {
    const ThreeReads lf = readAll("sweep_lf.s2p");
    ASSERT_EQ(lf.shared.s2pData.size(), 3u);
    for (const char* name : {"sweep_cr.s2p", "sweep_crlf.s2p"}) {
        const ThreeReads r = readAll(name);
        expectSame(r.shared.s2pData, lf.shared.s2pData, name);
        ASSERT_TRUE(r.chart) << name;
        expectSame(r.chart->s2pData, lf.chart->s2pData, name);
        expectSame(r.fixture, lf.fixture, name);
        EXPECT_EQ(r.shared.s2pHeader, "! swept filter\n");
    }
    // CSV too: a wide file with lone carriage returns.
    const auto csv = _parseCsvToRfFile("Freq(GHz),S11_Re,S11_Im\r1,0.1,0.2\r2,0.3,0.4\r", "cr.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->s2pData.size(), 2u);
}

TEST(ReaderHardening, ValuesThatAreNotFiniteAreRefusedWhereTheyStand) {
    // They stand for no measured value: drawn, a NaN dives to the floor of the dB chart and an
    // infinity leaves a gap. Refused naming the first, by every reader.
    expectRefusedByBoth("nan_inf.s2p", "line 2: \"nan\" is not a finite number");
    EXPECT_THROW((void)DeembedService::fixtureFromText(fixture("nan_inf.s2p"), "nan_inf.s2p"), Error);
}

TEST(ReaderHardening, NoiseParametersEndTheSData) {
    const ThreeReads r = readAll("amp_noise.s2p");
    for (const auto* points : {&r.shared.s2pData, &r.chart->s2pData, &r.fixture}) {
        ASSERT_EQ(points->size(), 3u);
        EXPECT_EQ(points->back().freq, 3.0);
    }
    // Repeated segment edges are kept; a noise line at the last S frequency still ends the S data.
    const ThreeReads seg = readAll("segments_noise_at_edge.s2p");
    for (const auto* points : {&seg.shared.s2pData, &seg.chart->s2pData, &seg.fixture}) {
        ASSERT_EQ(points->size(), 4u);
        EXPECT_EQ((*points)[1].freq, 2.0);
        EXPECT_EQ((*points)[2].freq, 2.0);
        EXPECT_NEAR((*points)[2].sParams[0].re, 0.15, 1e-15);
        EXPECT_NEAR((*points)[3].sParams[0].re, 0.1, 1e-15);
    }
}

TEST(ReaderHardening, FrequenciesNoSweepCanHoldAreRefusedNamingTheRecord) {
    const std::pair<const char*, const char*> cases[] = {
        {"freq_negative.s2p", "record 2 (line 3): the frequency \"-2\" is negative"},
        {"freq_decreasing.s2p", "record 2 (line 3): the frequency \"0.5\" is below that of record 1"},
        {"freq_overflow.s2p", "line 3: \"1e400\" is not a finite number"},
        {"freq_nan.s2p", "line 3: \"nan\" is not a finite number"},
    };
    for (const auto& [name, cause] : cases) {
        expectRefusedByBoth(name, cause);
        const std::string path = fixturePath(name);
        try {
            (void)DeembedService::_loadFixture(path);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), path + ": " + cause);
        }
    }
    // The path reader names the same cause.
    try {
        (void)readSharedTouchstonePath(fixturePath("freq_negative.s2p"));
        ADD_FAILURE() << "freq_negative.s2p";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), cases[0].second);
    }
}

TEST(ReaderHardening, Utf16WithByteOrderMarkIsDecoded) {
    const RFFile lf = _parseContent("sweep.s2p", fixture("sweep_lf.s2p"));
    for (const char* name : {"sweep_utf16le.s2p", "sweep_utf16be.s2p"}) {
        const auto read = test::sharedPathRead(fixturePath(name));
        ASSERT_TRUE(read) << name;
        expectSame(read->s2pData, lf.s2pData, name);
        EXPECT_EQ(read->s2pHeader, "! swept filter\n");
        const auto chart = test::chartRead(name, textFromFileBytes(fixture(name)));
        ASSERT_TRUE(chart) << name;
        expectSame(chart->s2pData, lf.s2pData, name);
        expectSame(DeembedService::_loadFixture(fixturePath(name)).points, lf.s2pData, name);
    }
    try {
        (void)readSharedTouchstonePath(fixturePath("sweep_utf16_cut.s2p"));
        ADD_FAILURE() << "sweep_utf16_cut.s2p";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "the UTF-16 text ends in the middle of a character");
    }
    EXPECT_THROW(textFromFileBytes(fixture("sweep_utf16_cut.s2p")), Error);

    std::string csv = "\xFF\xFE";
    for (const char c : std::string("Freq(GHz),S11_Re,S11_Im\r\n1,0.5,0\r\n")) csv += std::string{c, '\0'};
    const auto wide = _parseCsvToRfFile(csv, "u.csv");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->s2pData.size(), 1u);
}

TEST(ReaderHardening, InterpolationOverEqualNeighbours) {
    // A segmented sweep repeats its edge frequency with a new value.
    const std::vector<TouchstonePoint> pts = {
        {1.0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {2.0, {{2, 0}, {2, 0}, {2, 0}, {2, 0}}},
        {2.0, {{3, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {3.0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}}},
    };
    const std::pair<double, double> cases[] = {{1.5, 1.5}, {2.0, 2.0}, {2.5, 3.5}, {3.0, 4.0}};
    const PointInterpolator interp(&pts);
    for (const auto& [f, want] : cases) {
        EXPECT_DOUBLE_EQ(interp.at(f).sParams[0].re, want) << f;
        EXPECT_DOUBLE_EQ(deembed::_interpS(pts, f)[0].re, want) << f;
    }
}

TEST(ReaderHardening, ZipTotalIsCappedAcrossEntriesSharingOneStream) {
    // Sixteen records over one 256 MiB stream: four fill the cap, the fifth is refused.
    const std::string bytes = fixture("overlap_bomb.zip");
    std::vector<std::string> names;
    const auto stop = forEachSnpEntry(
        bytes,
        [&](const SnpEntry& entry, std::string_view) {
            names.push_back(entry.path);
            return true;
        },
        [](const SnpEntry& entry, std::string cause) { ADD_FAILURE() << entry.path << ": " << cause; });
    EXPECT_EQ(names.size(), 4u);
    ASSERT_TRUE(stop);
    EXPECT_EQ(*stop,
              "the archive inflates to more than 1024 MiB; e04.s2p and the entries after it were not read");
}

TEST(ReaderHardening, ZipEntriesAreCheckedAgainstWhatTheyHold) {
    // A header that claims 1 GiB for twenty bytes: more than an entry may hold, refused by the claim
    // before anything is reserved or inflated.
    const auto liar = readChartTouchstoneZip(fixture("declared_1gib.zip"));
    EXPECT_TRUE(liar.loaded.empty());
    EXPECT_EQ(liar.failed,
              (std::vector<SnpEntryFailure>{{"liar.s1p",
                                             "it is too large to read (1023 MiB): an entry of an archive may "
                                             "hold at most 256 MiB"}}));

    // The good entry before a damaged one is kept, and the damage is named.
    const auto read = readChartTouchstoneZip(fixture("good_then_damaged.zip"));
    ASSERT_EQ(read.loaded.size(), 1u);
    EXPECT_EQ(read.loaded[0].name, "good.s2p");
    EXPECT_EQ(read.loaded[0].s2pData.size(), 3u);
    ASSERT_EQ(read.failed.size(), 1u);
    EXPECT_EQ(read.failed[0].entry, "bad.s2p");
    EXPECT_TRUE(read.failed[0].cause.starts_with("it is damaged")) << read.failed[0].cause;

    // Memory running out while an entry is read ends the scan, named as that entry's failure.
    const auto oom = readSnpEntries(fixture("good_then_damaged.zip"),
                                    [](const SnpEntry&, std::string_view) -> int { throw std::bad_alloc(); });
    EXPECT_EQ(oom.failed, (std::vector<SnpEntryFailure>{{"good.s2p", "not enough memory to read it"}}));
}

TEST(ReaderHardening, ZipEntriesAreRefusedOneByOneByTheirDeclaredSize) {
    // Two entries that declare 501 MiB and hold one short record each, then a good one. Inflated,
    // each would show that it holds less than it declares: the refusal by size shows they were not.
    const std::string bytes = fixture("declared_501mib_twice.zip");
    const std::string refused =
        "it is too large to read (501 MiB): an entry of an archive may hold at most 256 MiB";
    const auto chart = readChartTouchstoneZip(bytes);
    ASSERT_EQ(chart.loaded.size(), 1u);
    EXPECT_EQ(chart.loaded[0].name, "c.s2p");
    EXPECT_EQ(chart.failed, (std::vector<SnpEntryFailure>{{"a.s2p", refused}, {"b.s2p", refused}}));
    // A reader that takes one entry names them as refused, not as left untaken.
    const auto first = readSharedTouchstoneZip(bytes);
    EXPECT_EQ(first.value.name, "c.s2p");
    EXPECT_TRUE(first.notTaken.empty());
    EXPECT_EQ(first.failed, chart.failed);

    // One entry read by its path inflates that entry alone: a refused one names its own cause.
    EXPECT_EQ(SnpArchive(bytes).withEntry(1, "b.s2p", [](std::string_view) { FAIL() << "b.s2p inflated"; }),
              refused);
    std::string c;
    EXPECT_EQ(SnpArchive(bytes).withEntry(2, "c.s2p", [&](std::string_view text) { c = text; }),
              std::nullopt);
    EXPECT_TRUE(c.starts_with("! swept filter"));

    // The listing reads the directory alone and names every entry, the refused ones too.
    std::vector<std::string> listed;
    for (const auto& e : listSnpEntries(bytes).entries) listed.push_back(e.path);
    EXPECT_EQ(listed, (std::vector<std::string>{"a.s2p", "b.s2p", "c.s2p"}));
    EXPECT_TRUE(listSnpEntries("not an archive").entries.empty());
}

TEST(ReaderHardening, LongCsvGroupsByValueAndBoundsThePortCount) {
    const auto same = _parseCsvToRfFile(fixture("long_same_frequency.csv"), "s.csv");
    ASSERT_TRUE(same);
    ASSERT_EQ(same->s2pData.size(), 1u);  // 1, 1.0, 1.00 and 1e0 are one frequency
    EXPECT_EQ(same->s2pData[0].sParams.size(), 4u);
    EXPECT_DOUBLE_EQ(same->s2pData[0].sParams[3].re, 0.4);

    const std::pair<const char*, const char*> refused[] = {
        {"long_bad_cell.csv", "line 3: \"n/a\" is not a number"},
        {"long_port99.csv", "CSV names port 99, but no frequency has the 9801 lines that 99 ports need"},
        {"wide_decreasing.csv", "line 4: the frequency \"200\" is below the one before it"},
    };
    for (const auto& [name, cause] : refused) {
        try {
            (void)_parseCsvToRfFile(fixture(name), name);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), cause);
        }
    }
}

TEST(ReaderHardening, LargeTextsReadInPiecesJoinTheirTokensInOrder) {
    // Several MiB, so the text is cut into pieces read side by side; records spread over lines
    // cross the cuts. Each value names its record and place, so a token joined out of order shows.
    const int ports = 3;
    const int records = 40000;
    std::string text = "! big\n# MHz S RI R 50\n";
    for (int r = 0; r < records; ++r) {
        text += std::to_string(100 + r);
        for (int k = 0; k < ports * ports; ++k) {
            text += (k % 3 == 0) ? "\r\n " : " ";  // line ends of both kinds mid-record
            text += std::to_string(r) + "." + std::to_string(k + 10) + " -" + std::to_string(k);
        }
        text += "\n";
        if (r == records / 2) text += "! a comment in the middle\n";
    }
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    const auto check = [&](const std::vector<TouchstonePoint>& pts, const std::string& what) {
        ASSERT_EQ(pts.size(), static_cast<std::size_t>(records)) << what;
        for (const int r : {0, 1, records / 3, records / 2, records / 2 + 1, records - 1}) {
            EXPECT_DOUBLE_EQ(pts[r].freq, (100 + r) / 1e3) << what << " " << r;
            for (int k = 0; k < ports * ports; ++k) {
                EXPECT_DOUBLE_EQ(pts[r].sParams[k].re,
                                 std::stod(std::to_string(r) + "." + std::to_string(k + 10)))
                    << what << " " << r << "/" << k;
                EXPECT_DOUBLE_EQ(pts[r].sParams[k].im, -k) << what;
            }
        }
    };
    const RFFile shared = _parseContent("big.s3p", text);
    check(shared.s2pData, "shared");
    EXPECT_EQ(shared.s2pHeader, "! big\n! a comment in the middle\n");
    const auto chart = test::chartRead("big.s3p", text);
    ASSERT_TRUE(chart);
    check(chart->s2pData, "chart");

    // A word deep in the text: both readers name its line.
    std::string worded = text;
    const std::string target = " 30000.12 -2";
    const auto at = worded.find(target);
    ASSERT_NE(at, std::string::npos);
    worded.replace(at, target.size(), " oops -2");
    const auto line =
        3 + 30000 * 4 + 1 + 1;  // records of four lines from line 3, the comment, its second line
    const std::string cause = "line " + std::to_string(line) + ": \"oops\" is not a number";
    EXPECT_EQ(sharedError("big.s3p", worded), cause);
    try {
        (void)readChartTouchstone("big.s3p", worded);
        ADD_FAILURE() << "a word among the numbers was read";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), cause);
    }

    // A frequency going back deep in the text is named by its record and line.
    std::string back = text;
    const auto rec = back.find("\n35000\r\n");  // the frequency of record 34900 (from 0)
    ASSERT_NE(rec, std::string::npos);
    back.replace(rec, 6, "\n99");
    EXPECT_EQ(sharedError("big.s3p", back), "record 34901 (line " + std::to_string(3 + 34900 * 4 + 1) +
                                                "): the frequency \"99\" is below that of record 34900");
}

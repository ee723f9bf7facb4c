#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "config/listed_files.h"
#include "convert/converter_engines.h"
#include "convert/preview.h"
#include "convert/resample.h"
#include "convert/sparam_csv.h"
#include "convert/summary_table.h"
#include "rf/end_values.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "rf/zip_reader.h"
#include "rf/zip_touchstone.h"
#include "scratch_folder.h"
#include "zip_builder.h"

using namespace korvex;
namespace fs = std::filesystem;

namespace {

// A data set handed over from the chart, read from `text`.
InputItem held(const std::string& key, const std::string& name, const std::string& text,
               bool selected = true) {
    return InputItem{key, name, std::make_shared<RFFile>(_parseContent(name, text)), selected};
}

const char* kTwoPortDb =
    "! meas\n# MHz S DB R 50\n1000 -1 0 -20 90 -20 -90 -2 0\n2000 -3 10 -10 45 -10 -45 -4 0\n";
const char* kOnePort = "# GHz S RI R 50\n1 0.5 0\n";
const char* kThreePort = "# GHz S RI R 50\n1 1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0\n";

fs::path tempFile(const std::string& name, const std::string& text) {
    static const test::ScratchFolder dir("korvex_convert");
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

}  // namespace

TEST(ConverterInputs, SanitizeSelectionsTable) {
    const std::vector<InputItem> three = {held("a", "a.s2p", ""), held("b", "b.s2p", ""),
                                          held("c", "c.s2p", "")};
    const std::vector<InputItem> two = {held("a", "a.s2p", ""), held("b", "b.s2p", "")};
    const std::vector<InputItem> one = {held("a", "a.s2p", ""), held("b", "b.s2p", "", false)};

    {  // An unticked slice source is dropped with its ports; the open slice tool picks the first key.
        SourceSelections s;
        s.tool = ToolType::sxpToS2p;
        s.sliceSource = "b";
        s.slicePortA = 3;
        s.slicePortB = 4;
        s.slicePortCount = 4;
        sanitizeSelections(s, one);
        EXPECT_EQ(s.sliceSource, "a");
        EXPECT_EQ(s.slicePortA, 1);
        EXPECT_EQ(s.slicePortB, 2);
        EXPECT_EQ(s.slicePortCount, 0);
    }
    {  // A stale mapping source resets the mapping; another tool open leaves it empty.
        SourceSelections s;
        s.mapSource = "zz";
        s.mapOldToNew = {2, 1};
        s.mapPreviewFrom = 2;
        sanitizeSelections(s, two);
        EXPECT_FALSE(s.mapSource);
        EXPECT_TRUE(s.mapOldToNew.empty());
        EXPECT_EQ(s.mapPreviewFrom, 1);
    }
    struct AlignCase {
        std::vector<InputItem> inputs;
        std::optional<std::string> a, b;
        std::optional<std::string> wantA, wantB;
    };
    const AlignCase cases[] = {
        {two, {}, {}, "a", "b"},   {three, "b", "b", "b", "c"},
        {two, "b", "b", "b", "a"}, {two, "a", "a", "a", "a"},  // left equal: the run refuses
        {one, {}, "a", "a", {}},   {{}, "a", "b", {}, {}},
    };
    for (const auto& c : cases) {
        SourceSelections s;
        s.tool = ToolType::alignTwoSnp;
        s.alignA = c.a;
        s.alignB = c.b;
        sanitizeSelections(s, c.inputs);
        EXPECT_EQ(s.alignA, c.wantA);
        EXPECT_EQ(s.alignB, c.wantB);
    }
}

TEST(ConverterInputs, DirOfSniffAndLabels) {
    EXPECT_EQ(_dirOf("/data/x/f.s2p"), "/data/x");
    EXPECT_EQ(_dirOf("zip:/data/y/a.zip::f.s2p"), "/data/y");
    EXPECT_EQ(_dirOf("bare.s2p"), ".");
    // The format the list shows is the one the reader read the values in: the last option line's,
    // wherever it stands, and nothing where it read no value.
    const auto formatOf = [](const std::string& text) {
        return _detectTouchstoneFormatFromInputItem(
            InputItem{tempFile("head.snp", text).string(), "head.snp", {}});
    };
    EXPECT_EQ(formatOf("! c\n\r\n# ghz s ma r 50\r\n1 2 3\r\n"), "MA");
    EXPECT_EQ(formatOf("# GHz S MA R 50\n1 2 3\n# MHz S DB R 50\n2000 4 5\n"), "DB");
    EXPECT_EQ(formatOf("# ghz s ma r 50\r\n"), std::nullopt);
    EXPECT_EQ(formatOf("# GHz S DB R 50\n1 2 3\n2 x 4\n"), std::nullopt);
    // As the readers take it: words, not letters anywhere, and never from the comment; data without an
    // option line are MA.
    EXPECT_EQ(formatOf("1 2 3\n"), "MA");
    EXPECT_EQ(formatOf("! only a note\n"), std::nullopt);
    EXPECT_EQ(formatOf("# GHz S DB R 50 ! format: dB/angle\n1 2 3\n"), "DB");
    EXPECT_EQ(formatOf("#\tMHz\tS\tRI\tR\t50\n1 2 3\n"), "RI");
    EXPECT_EQ(formatOf("# GHz S R 50 ! DB\n1 2 3\n"), "MA");
    EXPECT_EQ(_touchstoneFormatLabelFromTag("ma"), "Mag/Phase(MA)");
    EXPECT_EQ(_touchstoneFormatLabelFromTag(std::nullopt), "-");
    EXPECT_EQ(_detectTouchstoneFormatTagFromFile(tempFile("s.s2p", kTwoPortDb).string()), "DB");
    {
        // An option line far into the file, past any head a look would take, decides as it does for
        // the reader.
        std::string text = "# GHz S MA R 50\n";
        for (int k = 0; k < 2000; ++k) text += "! padding line " + std::to_string(k) + "\n";
        text += "1 0.5 10 0.4 20 0.3 30 0.2 40\n# MHz S DB R 50\n";
        EXPECT_EQ(_detectTouchstoneFormatTagFromFile(tempFile("late.s2p", text).string()), "DB");
    }
    EXPECT_EQ(_detectTouchstoneFormatTagFromFile("/no/such/file.s2p"), std::nullopt);
    EXPECT_EQ(_detectTouchstoneFormatTagFromFile("zip:/a.zip::b.s2p"), std::nullopt);
}

TEST(ConverterInputs, HandedOverSetKeepsItsValuesInPlace) {
    RFFile f("Chart", {TouchstonePoint(1.0, SParamList{{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}})});
    EXPECT_EQ(handedOverName(f), "Chart.s2p");
    f.name = "done.S2P";
    EXPECT_EQ(handedOverName(f), "done.S2P");
    const auto loaded = loadInputItem(held("plot:1", "x.s2p", _buildSnPContent(f, {}).first));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->file.s2pData[0].sParams[1].re, 0.2);  // S21 stays S21
    EXPECT_EQ(loaded->file.s2pData[0].sParams[2].re, 0.3);
}

// The sources Send to Plot Tab hands over carry their files: a configuration saved from the Plot
// lists each file once, an archive where all its sets stand together in its order, and what it
// lists gives back the same values when read as the Plot's open reads it.
TEST(ConverterInputs, SourcesSentToThePlotKeepTheirFiles) {
    const test::ScratchFolder dir("korvex_sources");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream((dir / name), std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string amp = write("amp.s2p", test::kAmplifierDb);
    const std::string at75 = write("at75.s2p", "# GHz S DB R 75\n1 -20 10 15 80 -30 -20 -9 -30\n");
    const std::string bad =
        "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 gain 60 -31 -25 -8 -40\n";
    const std::string lot = write("lot.zip", test::ZipBuilder()
                                                 .add("lot/a.s2p", test::kAmplifierDb)
                                                 .add("lot/bad.s2p", bad)
                                                 .add("lot2/a.s2p", kTwoPortDb)
                                                 .bytes());
    const std::string pair =
        write("pair.zip", test::ZipBuilder().add("x.s1p", kOnePort).add("y.s1p", kOnePort).bytes());
    auto handed = std::make_shared<RFFile>(_parseContent("held.s2p", kTwoPortDb));
    handed->path = amp;

    std::vector<InputItem> items = {{amp, "amp.s2p", nullptr, true}, {at75, "at75.s2p", nullptr, true}};
    for (const auto& i : inputItemsForFile(lot, "lot.zip")) items.push_back(i);
    items.push_back(inputItemsForFile(pair, "pair.zip")[1]);
    items.push_back({"plot:1:held", "held.s2p", handed, true});
    const PlotSources sent = sourcesForPlot(items);

    std::string badCause;
    try {
        readChartTouchstone("bad.s2p", bad);
    } catch (const std::exception& e) {
        badCause = e.what();
    }
    EXPECT_EQ(sent.notSent, std::vector<std::string>{"lot/bad.s2p: " + badCause});
    std::vector<RFFilePtr> sets;
    for (const RFFile& s : sent.sets) sets.push_back(makeRFFile(s));
    ASSERT_EQ(sets.size(), 6u);
    const ListedFiles listed = listedFilesOf(sets);
    EXPECT_EQ(listed.paths, (std::vector<std::string>{amp, at75, lot, amp}));
    // One entry of two: listing the archive would bring back the other with it.
    EXPECT_EQ(
        notKeptText(listed.notKept),
        "not kept: y.s1p of pair.zip (the archive gives back all the sets read from it together, in its "
        "order)");

    // What the listed paths give back, read as the Plot's open reads them.
    std::vector<RFFile> back = {readChartTouchstoneFile(amp).file, readChartTouchstoneFile(at75).file};
    for (RFFile& f : readChartTouchstoneZip(FileBytes(lot).bytes()).loaded) back.push_back(std::move(f));
    ASSERT_EQ(back.size(), 4u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(sets[i]->name, back[i].name) << i;
        ASSERT_EQ(sets[i]->s2pData.size(), back[i].s2pData.size()) << i;
        for (std::size_t p = 0; p < back[i].s2pData.size(); ++p)
            EXPECT_TRUE(sets[i]->s2pData[p].sParams == back[i].s2pData[p].sParams) << i;
        EXPECT_EQ(sets[i]->referenceImpedances, back[i].referenceImpedances) << i;
    }
    EXPECT_EQ(sets[5]->name, "held.s2p");
    EXPECT_EQ(sets[5]->path, std::optional<std::string>(amp));
}

// A source gone before the send is named with why; an archive gone, once for all its entries.
TEST(ConverterInputs, SourcesGoneBeforeTheSendAreNamed) {
    const test::ScratchFolder dir("korvex_sources_gone");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream((dir / name), std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string kept = write("kept.s2p", kTwoPortDb);
    const std::string gone = write("gone.s2p", kTwoPortDb);
    const std::string lot =
        write("lot.zip", test::ZipBuilder().add("a.s2p", kTwoPortDb).add("b.s2p", kTwoPortDb).bytes());
    std::vector<InputItem> items = {{gone, "gone.s2p", nullptr, true}};
    for (const auto& i : inputItemsForFile(lot, "lot.zip")) items.push_back(i);
    items.push_back({kept, "kept.s2p", nullptr, true});
    fs::remove(gone);
    fs::remove(lot);
    const PlotSources sent = sourcesForPlot(items);
    ASSERT_EQ(sent.sets.size(), 1u);
    EXPECT_EQ(sent.sets[0].path, std::optional<std::string>(kept));
    ASSERT_EQ(sent.notSent.size(), 2u);
    EXPECT_TRUE(sent.notSent[0].starts_with("gone.s2p")) << sent.notSent[0];
    EXPECT_TRUE(sent.notSent[1].starts_with("lot.zip: ")) << sent.notSent[1];
    for (const std::string& n : sent.notSent) EXPECT_GT(n.size(), 12u) << n;
}

TEST(ConverterEngines, SnpToCsvCountsAndPreviews) {
    std::vector<InputItem> in;
    for (int i = 0; i < 7; ++i)
        in.push_back(held("k" + std::to_string(i), "f" + std::to_string(i) + ".s2p", kTwoPortDb));
    auto all = _runSnpToCsv(in, CsvLayout::wide, ValueFormat::dbPhase, FreqUnit::ghz);
    EXPECT_EQ(all.status, "Done: 7 success / 0 failed");
    EXPECT_EQ(all.exports[0].name, "f0_wide_dbPhase.csv");
    EXPECT_EQ(all.resultText,
              "As-Is vs To-Be (dB/Phase)\nExport ready: 7 file(s)\nf0_wide_dbPhase.csv\nf1_wide_dbPhase.csv\n"
              "f2_wide_dbPhase.csv\nf3_wide_dbPhase.csv\nf4_wide_dbPhase.csv\n...");
    EXPECT_EQ(all.inputFormatLabel, "dB/Phase(dB)");
    EXPECT_EQ(all.asIsText.substr(0, 3), "S21");

    in[2].data = std::make_shared<RFFile>();
    in[5].path = "/no/such.s2p";
    in[5].data.reset();
    auto some = _runSnpToCsv(in, CsvLayout::long_, ValueFormat::reIm, FreqUnit::mhz);
    // Each failure is named with its cause.
    EXPECT_EQ(some.status,
              "Converted 5 of 7 file(s); not converted: f2.s2p: it holds no complete S-parameter record; "
              "f5.s2p: cannot open /no/such.s2p: No such file or directory");
    EXPECT_EQ(some.resultText.find("..."), std::string::npos);
    EXPECT_EQ(some.exports[0].name, "f0_long_reIm.csv");
    EXPECT_EQ(precheckSnpToCsv({})->status, "No input file selected.");
}

TEST(ConverterEngines, RefusalsAndFailuresTable) {
    const auto one = held("one", "one.s1p", kOnePort);
    const auto three = held("three", "dut.s3p", kThreePort);
    const auto two = held("two", "two.s2p", kTwoPortDb);
    EXPECT_EQ(precheckSxpToS2p(std::nullopt)->status, "Please select an input file.");
    EXPECT_FALSE(_runSxpToS2p(std::nullopt, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).started);
    EXPECT_EQ(_runSxpToS2p(std::nullopt, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Failed to load file.");
    EXPECT_EQ(_runSxpToS2p(one, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Port count is less than 2.");
    EXPECT_EQ(_runSxpToS2p(three, 2, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Invalid port selection.");
    EXPECT_EQ(_runSxpToS2p(three, 1, 4, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Invalid port selection.");
    const auto ok = _runSxpToS2p(three, 1, 3, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(ok.status, "Done (Preview)");
    EXPECT_EQ(ok.resultText, "Export ready: dut_p13.s2p");
    EXPECT_EQ(ok.exports[0].content, "# GHZ S RI R 50\n1.0 1.0 0.0 7.0 0.0 3.0 0.0 9.0 0.0\n");

    EXPECT_EQ(
        _runPortMapping("gone", std::nullopt, false, {}, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
        "Parse failed: gone");
    EXPECT_EQ(
        _runPortMapping("three", three, false, {1, 2}, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
        "Mapping port count mismatch. Please reselect file.");
    // Preview ports are clamped to the port count: From 3 on a two-port shows S12.
    const auto m = _runPortMapping("two", two, true, {}, 3, 1, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(m.exports[0].name, "two_transpose.s2p");
    EXPECT_EQ(m.asIsText.substr(0, 3), "S12");

    EXPECT_EQ(precheckAlign("a", "a")->status, "Select two different input files (File A and File B).");
    EXPECT_EQ(
        _runAlignTwoSnp("two", two, "three", three, AlignGrid::useA, TouchstoneOutFormat::ri, FreqUnit::ghz)
            .status,
        "Port count mismatch: File A has 2 ports, File B has 3. Align only same port count.");

    struct RangeCase {
        RangeFields f;
        const char* status;
    };
    const RangeCase rc[] = {
        {{"2", "2", true, "601", "0.01"}, "Invalid start/stop frequency (GHz)."},
        {{"x", "6", true, "601", "0.01"}, "Invalid start/stop frequency (GHz)."},
        {{"0", "6", true, "1", "0.01"}, "Number of points must be >= 2."},
        {{"0", "6", true, "abc", "0.01"}, "Number of points must be >= 2."},
        {{"0", "6", false, "601", "-1"}, "Step (GHz) must be positive."},
        {{"0", "6", true, "100000000000", "0.01"}, "Too many points (at most 10000000)."},
        {{"0", "6", false, "", "1e-7"}, "Too many points (at most 10000000)."},
        {{"1e9", "1000000000.001", false, "", "1e-9"}, "Too many points (at most 10000000)."},
    };
    for (const auto& c : rc) EXPECT_EQ(precheckFreqRange("k", c.f).refused->status, c.status);
    EXPECT_EQ(precheckFreqRange(std::nullopt, {}).refused->status, "Select an input file.");
    const auto grid = precheckFreqRange("k", {" 0 ", "6", true, "601", ""});
    EXPECT_FALSE(grid.refused);
    ASSERT_TRUE(grid.makeGrid);
    EXPECT_EQ(grid.makeGrid()->size(), 601u);
}

TEST(ConverterEngines, FormatRewriteAlignAndRangeOutputs) {
    const auto two = held("two", "two.s2p", kTwoPortDb);
    auto fr = _runFormatConvert({two, held("e", "e.s2p", ""), two}, TouchstoneOutFormat::ri, FreqUnit::mhz);
    EXPECT_EQ(fr.status, "Converted 2 of 3 file(s); not converted: e.s2p: it holds no complete S-parameter record");
    ASSERT_EQ(fr.exports.size(), 2u);
    EXPECT_EQ(fr.exports[0].name, "two_ri.s2p");
    EXPECT_EQ(fr.exports[0].content.substr(0, 23), "! meas\n# MHZ S RI R 50\n");
    EXPECT_EQ(fr.asIsText.substr(0, 16), "S21  (dB/Phase) ");
    EXPECT_EQ(fr.toBeText.substr(0, 14), "S21  (Re/Im)  ");

    // A source that is not 50-ohm S-parameters keeps its reference, and Z-parameters (50 R, in a
    // version 1 file) are written as their S-parameters at it, (50 - 1) / (50 + 1), labelled S.
    const InputItem z{tempFile("z.s1p", "# GHz Z RI R 75\n1 50 0\n").string(), "z.s1p", nullptr, true};
    EXPECT_EQ(_runFormatConvert({z}, TouchstoneOutFormat::ma, FreqUnit::ghz).exports[0].content,
              "# GHZ S MA R 75\n1.0 0.9607843137254902 0.0\n");

    // Align B onto A's grid: both get A's points; A's values are untouched.
    const auto b = held("b", "b.s2p", "# GHz S RI R 50\n0.5 1 0 1 0 1 0 1 0\n3 3 0 3 0 3 0 3 0\n");
    const auto al =
        _runAlignTwoSnp("two", two, "b", b, AlignGrid::useA, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(al.status, "Done (Preview). Both files have 2 points.");
    EXPECT_EQ(al.exports[1].name, "b_align.s2p");
    EXPECT_EQ(al.exports[1].content,
              "# GHZ S RI R 50\n1.0 1.4 0.0 1.4 0.0 1.4 0.0 1.4 0.0\n2.0 2.2 0.0 2.2 0.0 2.2 0.0 2.2 0.0\n");

    const auto rg = _runFreqRangeModify("b", b, {0.0, 1.75, 4.0}, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(rg.resultText, "Export ready: b_freqRange.s2p\nPoints: 3");
    EXPECT_EQ(rg.asIsText,
              "# GHZ S RI R 50\n0.0 1.0 0.0 1.0 0.0 1.0 0.0 1.0 0.0\n1.75 2.0 0.0 2.0 0.0 2.0 0.0 2.0 0.0\n"
              "4.0 3.0 0.0 3.0 0.0 3.0 0.0 3.0 0.0\n");
}

// Freq. Change onto more points than one block of its run: every line, on both sides of the block
// boundaries and beyond the band, holds the linear values at its own frequency, read back.
TEST(ConverterEngines, FreqChangeOfManyPointsIsLinearAcrossBlocks) {
    // Values linear in f between 1 and 3 GHz, every one different: S11 = f, S21 = 2f + 1j, S12 = -f/10,
    // S22 = 0.5 - 0.1f (RI).
    const auto src = held("s", "s.s2p", "# GHz S RI R 50\n1 1 0 3 1 -0.1 0 0.4 0\n3 3 0 7 1 -0.3 0 0.2 0\n");
    const int n = 140001;
    const std::vector<double> grid = gridByPoints(0.5, 3.5, n);
    const auto out = _runFreqRangeModify("s", src, grid, TouchstoneOutFormat::ri, FreqUnit::ghz);
    ASSERT_TRUE(out.success) << out.status;
    EXPECT_EQ(out.resultText, "Export ready: s_freqRange.s2p\nPoints: 140001");
    EXPECT_NE(out.status.find("23334 below, 23334 above"), std::string::npos) << out.status;
    const RFFile back = _parseContent("back.s2p", out.exports.at(0).content);
    ASSERT_EQ(back.s2pData.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < back.s2pData.size(); ++i) {
        const auto& p = back.s2pData[i];
        ASSERT_NEAR(p.freq, grid[i], 1e-12);
        const double f = std::clamp(p.freq, 1.0, 3.0);
        ASSERT_NEAR(p.sParams[0].re, f, 1e-12) << i;
        ASSERT_NEAR(p.sParams[1].re, 2 * f + 1, 1e-12) << i;
        ASSERT_NEAR(p.sParams[1].im, 1.0, 1e-12) << i;
        ASSERT_NEAR(p.sParams[2].re, -f / 10, 1e-12) << i;
        ASSERT_NEAR(p.sParams[3].re, 0.5 - 0.1 * f, 1e-12) << i;
    }
}

TEST(ConverterEngines, PreviewTextsAndPendingReadBack) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 250; ++i) pts.emplace_back(i, SParamList{{0, 0}, {0.1, 0}, {0.2, 0}, {0, 0}});
    const RFFile big("b.s2p", pts);
    const std::string p = _formatPreview(big, "ri", 1, 2);
    EXPECT_EQ(p.substr(0, p.find('\n')), "S21  (Re/Im)   Freq(GHz), Re, Im");
    EXPECT_NE(p.find("\n0.0, 0.1, 0.0\n"), std::string::npos);
    EXPECT_EQ(p.substr(p.size() - 15), "\n... (50 more)\n");
    EXPECT_EQ(_formatPreview(RFFile("o", {TouchstonePoint(1, SParamList{{1, 0}})}), std::nullopt, 1, 2), "");
    EXPECT_EQ(_truncateLines("a\nb\nc\n", 80), "a\nb\nc\n");
    EXPECT_EQ(_truncateLines("a\nb\nc\n", 3), "a\nb\nc");

    SParamList v(100, Complex(0.5, 0));
    const std::string ten =
        _formatTouchstone(RFFile("t", {TouchstonePoint(1, v)}), TouchstoneOutFormat::ri, FreqUnit::ghz, 10);
    EXPECT_EQ(_rfFromPendingExport({"dut_ri.s10p", ten})->portCount(), 10);
    EXPECT_FALSE(_rfFromPendingExport({"notes.txt", ten}));
    EXPECT_EQ(uniqueExportNames({"a.s2p", "a.s2p", "a_2.s2p", "a.s2p", "b"}),
              (std::vector<std::string>{"a.s2p", "a_2.s2p", "a_2_2.s2p", "a_3.s2p", "b"}));
    EXPECT_EQ(uniqueExportNames({"../../etc/x.csv", "a\\b.s2p", ".."}),
              (std::vector<std::string>{".._.._etc_x.csv", "a_b.s2p", "_.."}));
}

TEST(ConverterEngines, FilesRefusedBeforeReadingAreNamedWithTheirCause) {
    // Refused by their size or first bytes without being read: the run names why.
    const fs::path big = tempFile("big.s2p", "");
    fs::resize_file(big, std::uint64_t{2} << 30);
    const fs::path zeros = tempFile("zeros.s2p", std::string(4096, '\0'));
    struct Case {
        fs::path path;
        const char* status;
    };
    const Case cases[] = {
        {big,
         "Not converted: big.s2p (2048 MiB) is too large to read: a file may hold at most 512 MiB"},
        {zeros, "Not converted: zeros.s2p holds binary data, not text (a NUL byte at byte 1)"},
    };
    for (const Case& c : cases) {
        const InputItem item{c.path.string(), c.path.filename().string(), nullptr, true};
        EXPECT_EQ(_runSnpToCsv({item}, CsvLayout::wide, ValueFormat::dbPhase, FreqUnit::ghz).status,
                  c.status);
        EXPECT_EQ(_runFormatConvert({item}, TouchstoneOutFormat::ri, FreqUnit::ghz).status, c.status);
    }
    fs::remove(big);
}

TEST(ConverterEngines, EveryFailedInputIsNamedWithItsCause) {
    // Two entries of an archive refused by the size they declare (listed without inflating, read
    // without inflating), an archive all of whose entries are refused, a file of binary data and a
    // good entry: the status names the failures its few lines hold, not the first alone, each name
    // whole and the last one's cause cut to fit, and counts the rest.
    const std::string twice = std::string(KORVEX_TEST_DATA) + "/bad_input/declared_501mib_twice.zip";
    const std::string liar = std::string(KORVEX_TEST_DATA) + "/bad_input/declared_1gib.zip";
    std::vector<InputItem> items;
    for (const auto& entry : listSnpEntries(readFileBytes(twice)).entries)
        items.push_back({zipEntryKey(twice, entry), entry.name, nullptr, true});
    items.push_back({liar, "declared_1gib.zip", nullptr, true});
    const fs::path zeros = tempFile("zeros.s2p", std::string(4096, '\0'));
    items.push_back({zeros.string(), "zeros.s2p", nullptr, true});
    const std::string failures =
        "; not converted: a.s2p: it is too large to read (501 MiB): an entry of an archive may hold at "
        "most 256 MiB; b.s2p: it is too large to read (501 MiB): an entry of an archive may hold at most "
        "256 MiB; declared_1gib.zip: no entry of the archive reads: liar.s1p: it is too large to read "
        "(1023 MiB): an entry of an archiv\u2026 \u2026 and 1 more";
    EXPECT_EQ(_runSnpToCsv(items, CsvLayout::wide, ValueFormat::dbPhase, FreqUnit::ghz).status,
              "Converted 1 of 5 file(s)" + failures);
    EXPECT_EQ(_runFormatConvert(items, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Converted 1 of 5 file(s)" + failures);
}

// An input a tool cannot load is named with the reader's own cause, whichever tool it fails in.
TEST(ConverterEngines, InputsNotLoadedAreNamedWithTheReadersCause) {
    const std::string word =
        tempFile("word.s2p",
                 "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 abc 14.5 60 -31 -25 -8 -40\n")
            .string();
    const std::string amp = tempFile("amp_ok.s2p", kTwoPortDb).string();
    const std::string one = tempFile("one.s1p", "# GHz S RI R 50\n1 0.5 0.25\n2 0.4 0.125\n").string();
    std::string five = "# GHz S RI R 50\n1";
    for (int v = 0; v < 25; ++v)
        five += " " + std::to_string(0.01 * (v + 1)) + " " + std::to_string(-0.02 * v);
    five = tempFile("five.s5p", five + "\n").string();
    const std::string empty = tempFile("empty.s2p", "").string();
    const InputItem w{word, "word.s2p", nullptr, true};
    const InputItem a{amp, "amp_ok.s2p", nullptr, true};
    const std::string cause = "line 3: \"abc\" is not a number";

    EXPECT_EQ(_runSxpToS2p(w, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Failed to load file: word.s2p: " + cause + ".");
    EXPECT_EQ(_runPortMapping(word, w, true, {}, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Parse failed: " + word + ": " + cause);
    EXPECT_EQ(_runFreqRangeModify(word, w, {1.0, 2.0}, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Parse failed: " + word + ": " + cause);
    EXPECT_EQ(
        _runAlignTwoSnp(amp, a, word, w, AlignGrid::useA, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
        "Parse failed: " + word + ": " + cause);
    // An archive's entry by its path in the archive, as the list tools name it, not by the list's key.
    const fs::path zip = tempFile(
        "bench.zip",
        test::ZipBuilder().add("amp.s2p", kTwoPortDb).add("runs/word.s2p", readFileBytes(word)).bytes());
    const SnpEntry entry = listSnpEntries(readFileBytes(zip.string())).entries.at(1);
    const std::string key = zipEntryKey(zip.string(), entry);
    const InputItem e{key, entry.name, nullptr, true};
    EXPECT_EQ(_runPortMapping(key, e, true, {}, 1, 2, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Parse failed: runs/word.s2p: " + cause);
    EXPECT_EQ(_runFreqRangeModify(key, e, {1.0, 2.0}, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Parse failed: runs/word.s2p: " + cause);
    EXPECT_EQ(_runAlignTwoSnp(amp, a, key, e, AlignGrid::useA, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Parse failed: runs/word.s2p: " + cause);

    // SNP > Table names every input it skipped, and why: not loaded, or of a port count it cannot take.
    const std::vector<InputItem> inputs = {a,
                                           w,
                                           {one, "one.s1p", nullptr, true},
                                           {five, "five.s5p", nullptr, true},
                                           {empty, "empty.s2p", nullptr, true}};
    const SummaryOutcome table = runSummaryTable(inputs, {amp, word, one, five, empty}, {});
    EXPECT_EQ(summaryDoneText(table),
              "Analyzed 1 of 5 file(s); skipped: word.s2p: " + cause +
                  "; one.s1p: it has 1 port, and the table reads 2 to 4; five.s5p: it has 5 ports, and the "
                  "table reads 2 to 4; empty.s2p: it holds no complete S-parameter record.");
}

TEST(ConverterEngines, ValuesBeyondASourcesBandAreCountedAndDisjointBandsRefused) {
    // Amplifier two-ports, every value its own: S21 about +15 dB, S12 about -30 dB, S11 != S22.
    const auto wide = held("w", "wide.s2p",
                           "# GHz S DB R 50\n"
                           "0.8 -11 10 15 -20 -30 40 -14 50\n1.5 -12 11 15.5 -30 -31 41 -15 51\n"
                           "2 -13 12 16 -40 -32 42 -16 52\n2.5 -9 13 14.5 -50 -29 43 -17 53\n"
                           "3.5 -8 14 14 -60 -28 44 -18 54\n");
    const auto low = held("l", "low.s2p",
                          "# MHz S DB R 50\n40 -21 1 13 -2 -33 3 -19 4\n50 -22 5 13.5 -6 -34 7 -18 8\n"
                          "60 -23 9 12.5 -10 -35 11 -17 12\n");
    const auto mid =
        held("m", "mid.s2p",
             "# GHz S RI R 50\n1 0.1 0.2 5.1 -2.3 0.03 0.004 0.15 -0.25\n"
             "2 0.2 0.1 4.9 -2.7 0.02 0.005 0.25 -0.15\n2.5 0.3 -0.1 4.5 -3.1 0.01 0.006 0.35 -0.05\n");

    // No common frequency, whichever file gives the grid: refused, nothing to export.
    for (const AlignGrid g : {AlignGrid::useA, AlignGrid::useB}) {
        const auto o = _runAlignTwoSnp("w", wide, "l", low, g, TouchstoneOutFormat::ri, FreqUnit::ghz);
        EXPECT_TRUE(o.started);
        EXPECT_FALSE(o.success);
        EXPECT_TRUE(o.exports.empty());
        EXPECT_EQ(
            o.status,
            "File A and File B share no band: wide.s2p spans 0.8 to 3.5 GHz, low.s2p 0.04 to 0.06 GHz.");
    }

    // A partial overlap keeps the end-value rule and says where it stood in.
    const auto al =
        _runAlignTwoSnp("w", wide, "m", mid, AlignGrid::useA, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(
        al.status,
        "Preview: both files have 5 points; 2 of 5 points lie beyond the band of mid.s2p (1 to 2.5 "
        "GHz) and hold its end values (1 below, 1 above).");
    ASSERT_EQ(al.exports.size(), 2u);
    const RFFile b = _parseContent("b.s2p", al.exports[1].content);
    ASSERT_EQ(b.s2pData.size(), 5u);
    EXPECT_DOUBLE_EQ(b.s2pData[0].sParams[1].re, 5.1);    // 0.8 GHz: the first point's S21
    EXPECT_DOUBLE_EQ(b.s2pData[1].sParams[1].re, 5.0);    // 1.5 GHz: between the first two
    EXPECT_DOUBLE_EQ(b.s2pData[4].sParams[2].im, 0.006);  // 3.5 GHz: the last point's S12

    // The frequency tool counts the same way; a grid inside the band says nothing more.
    const auto rg = _runFreqRangeModify("m", mid, {0.5, 1.0, 1.75, 2.5, 3.0, 4.0}, TouchstoneOutFormat::ri,
                                        FreqUnit::ghz);
    EXPECT_EQ(rg.status,
              "Preview; 3 of 6 points lie beyond the band of mid.s2p (1 to 2.5 GHz) and hold its end "
              "values (1 below, 2 above)");
    EXPECT_EQ(_runFreqRangeModify("m", mid, {1.0, 2.5}, TouchstoneOutFormat::ri, FreqUnit::ghz).status,
              "Done (Preview)");
}

// A dB value cannot hold 0: every dB output writes it as -100 dB and says how many it wrote so,
// while 1e-300, however small, is a value of its own.
TEST(ConverterEngines, DbOutputsSayTheZerosWrittenAsMinus100Db) {
    const char* text = "# GHz S RI R 50\n1 0.5 0.1 0 0 0 0 0 0\n2 0.4 0.2 0 0 0 0 1e-300 0\n";
    const auto a = held("a", "one.s2p", text);
    const auto b = held("b", "one_b.s2p", text);
    const std::string five = "; 5 values of 0 written as -100 dB, which reads back as 1e-5";
    const auto db = TouchstoneOutFormat::db;
    const auto ghz = FreqUnit::ghz;
    struct Case {
        const char* tool;
        EngineOutcome outcome;
        std::string status;
    } cases[] = {
        {"csv wide", _runSnpToCsv({a}, CsvLayout::wide, ValueFormat::dbPhase, ghz),
         "Converted 1 of 1 file(s)" + five},
        {"csv long", _runSnpToCsv({a}, CsvLayout::long_, ValueFormat::dbPhase, ghz),
         "Converted 1 of 1 file(s)" + five},
        {"csv re/im", _runSnpToCsv({a}, CsvLayout::wide, ValueFormat::reIm, ghz),
         "Done: 1 success / 0 failed"},
        {"format dB", _runFormatConvert({a, b}, db, ghz),
         "Converted 2 of 2 file(s); 10 values of 0 written as -100 dB, which reads back as 1e-5"},
        {"format MA", _runFormatConvert({a}, TouchstoneOutFormat::ma, ghz), "Done: 1 success / 0 failed"},
        {"slice", _runSxpToS2p(a, 1, 2, db, ghz), "Preview" + five},
        {"mapping", _runPortMapping("a", a, true, {}, 1, 2, db, ghz), "Preview" + five},
        {"range", _runFreqRangeModify("a", a, {1.0, 1.5, 2.0}, db, ghz),
         "Preview; 7 values of 0 written as -100 dB, which reads back as 1e-5"},
        {"align", _runAlignTwoSnp("a", a, "b", b, AlignGrid::useA, db, ghz),
         "Preview: both files have 2 points; 10 values of 0 written as -100 dB, which reads back as "
         "1e-5."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.status, c.status) << c.tool;
        ASSERT_FALSE(c.outcome.exports.empty()) << c.tool;
        if (c.status.find("-100 dB") != std::string::npos) {
            EXPECT_NE(c.outcome.exports[0].content.find("-100.0"), std::string::npos) << c.tool;
        }
    }
}

TEST(EndValues, CountsTheFrequenciesBeyondTheBand) {
    const std::vector<TouchstonePoint> band = {{1.0, SParamList{Complex(0.1, 0.2)}},
                                               {2.5, SParamList{Complex(0.3, -0.4)}}};
    struct Case {
        std::vector<double> ghz;
        std::size_t below, above;
        bool shares;
    };
    const Case cases[] = {
        {{1.0, 1.7, 2.5}, 0, 0, true},   // the end points themselves are data
        {{0.2, 0.9}, 2, 0, false},       // all below
        {{2.6, 3.0, 4.0}, 0, 3, false},  // all above
        {{0.8, 3.5}, 1, 1, true},        // no point within, but the grid spans the band
        {{0.8, 2.0, 2.5000001}, 1, 1, true},
        {{}, 0, 0, false},
    };
    for (const auto& c : cases) {
        const EndValueFill f = endValueFill(band, c.ghz);
        EXPECT_EQ(f.below, c.below);
        EXPECT_EQ(f.above, c.above);
        EXPECT_EQ(f.read, c.ghz.size());
        EXPECT_EQ(f.sharesBand(), c.shares);
    }
    EXPECT_EQ(endValueFill({}, std::vector<double>{1.0}).filled(), 0u);
    EXPECT_EQ(endValueText(endValueFill(band, std::vector<double>{1.2, 2.0}), "x.s2p"), "");
}

TEST(ConverterEngines, EachEntryOfARunIsReadAsItself) {
    // One path held twice, an entry with a word among its numbers, entries of one name in two
    // folders, and a list that turns from one archive to another and back: every entry converts to
    // its own values, and the one that does not read is named with the reader's own cause.
    const auto amp = [](double s21, double s12) {
        std::string text = "# GHz S DB R 50\n";
        for (int i = 0; i < 3; ++i)
            text += std::to_string(1 + i) + " " + std::to_string(-12 + i) + " 10 " +
                    std::to_string(s21 - 0.5 * i) + " 80 " + std::to_string(s12 - i) + " -20 -9 " +
                    std::to_string(-30 - 10 * i) + "\n";
        return text;
    };
    const std::string bad =
        "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 gain 60 -31 -25 -8 -40\n";
    const std::string texts[] = {amp(15, -30), amp(16, -31), bad, amp(17, -32), amp(18, -33)};
    const fs::path a = tempFile("lot_a.zip", test::ZipBuilder()
                                                 .add("lot/dut.s2p", texts[0])
                                                 .add("lot/dut.s2p", texts[1])
                                                 .add("lot/bad.s2p", texts[2])
                                                 .add("lot2/dut.s2p", texts[3])
                                                 .bytes());
    const fs::path b = tempFile("lot_b.zip", test::ZipBuilder().add("lot/dut.s2p", texts[4]).bytes());
    const auto fromA = inputItemsForFile(a.string(), "lot_a.zip");
    const auto fromB = inputItemsForFile(b.string(), "lot_b.zip");
    ASSERT_EQ(fromA.size(), 4u);
    ASSERT_EQ(fromB.size(), 1u);
    // A, B, A, A, A: the entries of each archive in directory order, with a turn to the other between.
    const std::vector<InputItem> items = {fromA[0], fromB[0], fromA[1], fromA[2], fromA[3]};
    const std::size_t textOf[] = {0, 4, 1, 2, 3};
    const double s21Of[] = {15, 16, 0, 17, 18};
    std::string cause;
    try {
        readCheckedSharedTouchstone("bad.s2p", bad);
    } catch (const std::exception& e) {
        cause = e.what();
    }
    ASSERT_FALSE(cause.empty());
    const std::string status = "Converted 4 of 5 file(s); not converted: lot/bad.s2p: " + cause;

    const EngineOutcome csv = _runSnpToCsv(items, CsvLayout::wide, ValueFormat::dbPhase, FreqUnit::ghz);
    EXPECT_EQ(csv.status, status);
    const EngineOutcome ri = _runFormatConvert(items, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(ri.status, status);
    ASSERT_EQ(csv.exports.size(), 4u);
    ASSERT_EQ(ri.exports.size(), 4u);
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (textOf[i] == 2) continue;
        const RFFile expected = readCheckedSharedTouchstone(items[i].name, texts[textOf[i]]);
        EXPECT_EQ(csv.exports[out].content, _csvWide(expected, ValueFormat::dbPhase, FreqUnit::ghz)) << i;
        const RFFile back = _parseContent("x.s2p", ri.exports[out].content);
        ASSERT_EQ(back.s2pData.size(), 3u);
        EXPECT_NEAR(back.s2pData[0].sParams[1].abs(), std::pow(10.0, s21Of[textOf[i]] / 20), 1e-6) << i;
        ++out;
    }
}

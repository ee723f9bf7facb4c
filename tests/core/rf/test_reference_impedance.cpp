// The reference impedance of every port travels with the data: read by every reader, stated by
// every writer, and renormalised to 50 ohms where data enter a 50-ohm computation. The numbers are
// checked against scikit-rf's (tests/data/reference/expected.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "chart/data_views.h"
#include "convert/converter_engines.h"
#include "convert/converter_inputs.h"
#include "convert/summary_table.h"
#include "library/library_part_data.h"
#include "reference_golden.h"
#include "rf/csv_import.h"
#include "rf/deembed.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/renormalize.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "scratch_folder.h"
#include "sim/sim_touchstone.h"
#include "text_listing.h"

using namespace korvex;
using korvex::testing::GoldenNetwork;
using korvex::testing::referenceDataPath;
using korvex::testing::referenceGolden;

namespace {

// One network of the reference data: its key prefix in the scikit-rf results, the file under the
// reference data folder, the per-port references every reader must report, and the option line the
// text view must show. The references also pick branches in the tests below: all at 50, one shared
// value, or mixed.
struct Case {
    const char* name;  // in expected.txt
    const char* file;
    std::vector<double> references;
    const char* optionLine;  // of the text view; a second line follows for different references
};

// Built once as a function-local static, so every test walks the same four networks and references
// into it stay valid. The four cover one shared reference other than 50, a six-port with a
// fractional reference, two different references, and the 50-ohm control that must pass through
// untouched.
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"r75", "ntwk1_r75.s2p", {75, 75}, "# GHz S RI R 75\n"},
        {"six15063", "six_port_ref15063.s6p", std::vector<double>(6, 15.063), "# GHz S MA R 15.063\n"},
        {"ref35_75", "ntwk1_ref35_75.s2p", {35, 75}, "# GHz S RI\n[Reference] 35 75\n"},
        {"r50", "ntwk1_r50.s2p", {50, 50}, "# GHz S RI R 50\n"},
    };
    return c;
}

// Every reader in a test gets this same text, so any difference between readers comes from parsing
// alone and not from how the bytes were decoded.
std::string text(const std::string& file) {
    return textFromFileBytes(readFileBytes(referenceDataPath(file)));
}

// Where S(i, j) (from 1) is held: a two-port as S11, S21, S12, S22, larger ones row by row.
std::size_t heldAt(int n, int i, int j) {
    // Example: n = 2, (i, j) = (2, 1) gives 1 + 0 = 1, so S21 is second; (1, 2) gives 0 + 2 = 2.
    // For n = 3, (2, 1) gives 3 + 0 = 3. The scikit-rf network is always row by row, which is why
    // the loops below index the two sides differently.
    return n == 2 ? static_cast<std::size_t>((i - 1) + 2 * (j - 1))
                  : static_cast<std::size_t>(n * (i - 1) + (j - 1));
}

// The largest |dS| between points and scikit-rf's network, frequencies checked on the way.
double largestDifference(const std::vector<TouchstonePoint>& points, const GoldenNetwork& g) {
    // A count mismatch is reported but does not stop the comparison: the loop covers only the
    // shorter list, so a short read neither runs past either vector nor hides the frequencies that
    // did arrive.
    EXPECT_EQ(points.size(), g.hz.size());
    double worst = 0;
    for (std::size_t k = 0; k < std::min(points.size(), g.hz.size()); ++k) {
        // The points' frequency is multiplied by 1e9 to compare it with the golden frequency in
        // hertz. The 1e-3 tolerance is therefore in hertz.
        EXPECT_NEAR(points[k].freq * 1e9, g.hz[k], 1e-3);
        for (int i = 1; i <= g.ports; ++i)
            for (int j = 1; j <= g.ports; ++j) {
                // The golden value is indexed row by row, while the read value is looked up
                // through heldAt. A wrong two-port order therefore shows as a large difference,
                // not as a silent swap.
                const Complex d = points[k].sParams[heldAt(g.ports, i, j)] -
                                  g.s[k][static_cast<std::size_t>(g.ports * (i - 1) + (j - 1))];
                worst = std::max(worst, d.abs());
            }
    }
    return worst;
}

// Compares two point lists value by value in their stored order. Each b[k] must hold at least as
// many values as a[k], because the inner loop runs over a[k]'s count.
double largestDifference(const std::vector<TouchstonePoint>& a, const std::vector<TouchstonePoint>& b) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        for (std::size_t v = 0; v < a[k].sParams.size(); ++v)
            worst = std::max(worst, (a[k].sParams[v] - b[k].sParams[v]).abs());
    return worst;
}

}  // namespace

// Each row gives a line and what each field must come out as, with nullopt meaning the reader
// leaves that field unset. The rows cover mixed case, a '#' joined to the next word, tabs, text
// after '!' being ignored, and the R word without a positive number, which sets no reference.
TEST(OptionLine, OneReadingOfUnitFormatAndReferenceWordByWord) {
    struct Row {
        const char* line;
        std::optional<double> hz;
        std::optional<PairFormat> format;
        std::optional<double> reference;
        std::optional<std::string> parameter;
    };
    const Row rows[] = {
        {"# GHz S RI R 75", 1e9, PairFormat::ri, 75.0, "S"},
        {"# mhz s ma r 15.063", 1e6, PairFormat::ma, 15.063, "S"},
        {"#MHz S DB R 50", 1e6, PairFormat::db, 50.0, "S"},  // the "#" glued to the first word
        {"#\tMHz\tS\tDB\tR\t50", 1e6, PairFormat::db, 50.0, "S"},
        {"#\tkHz S RI R 50", 1e3, PairFormat::ri, 50.0, "S"},
        {"#\tHz\tS\tMA\tR\t75", 1.0, PairFormat::ma, 75.0, "S"},
        {"#R 75", std::nullopt, std::nullopt, 75.0, std::nullopt},
        {"# GHz S RI ! R 75", 1e9, PairFormat::ri, std::nullopt, "S"},  // a comment
        {"# GHz S DB R 50 ! format: dB/angle, MA", 1e9, PairFormat::db, 50.0, "S"},
        // Words are whole: "MAG", "GHZ2" and "DBM" are none of the format's words.
        {"# MAG GHZ2 DBM S R 50", std::nullopt, std::nullopt, 50.0, "S"},
        {"# Z GHz MA R 50", 1e9, PairFormat::ma, 50.0, "Z"},
        {"# GHz S RI R -3", 1e9, PairFormat::ri, std::nullopt, "S"},  // no impedance
        {"# GHz S RI R 0", 1e9, PairFormat::ri, std::nullopt, "S"},
        {"# GHz S RI R", 1e9, PairFormat::ri, std::nullopt, "S"},
        {"# GHz S RI R NaN", 1e9, PairFormat::ri, std::nullopt, "S"},
    };
    // Every field is checked on its own, with the line streamed into the message, so a failing row
    // names itself and the rest still run.
    for (const Row& r : rows) {
        const OptionLine o = readOptionLine(r.line);
        EXPECT_EQ(o.hzPerUnit, r.hz) << r.line;
        EXPECT_EQ(o.format, r.format) << r.line;
        EXPECT_EQ(o.reference, r.reference) << r.line;
        EXPECT_EQ(o.parameter, r.parameter) << r.line;
    }
}

TEST(ReferenceImpedance, EveryReaderKeepsTheReferenceOfEveryPortWithTheStoredValues) {
    for (const Case& c : cases()) {
        const std::string t = text(c.file);
        // The shared and chart readers parse the same text, so their reference lists must match
        // both each other and the case.
        const TouchstoneRead shared = readSharedTouchstone(c.file, t);
        const TouchstoneRead chart = readChartTouchstone(c.file, t);
        EXPECT_EQ(shared.file.referenceImpedances, c.references) << c.file;
        EXPECT_EQ(chart.file.referenceImpedances, c.references) << c.file;
        // The path-based chart reader must agree with reading from text.
        EXPECT_EQ(readChartTouchstoneFile(referenceDataPath(c.file)).file.referenceImpedances, c.references);
        // The Simulator's block pick: the version 2 keyword lines are not data.
        const RFFilePtr sim = readSnpBytesForBlock(c.file, t);
        ASSERT_TRUE(sim) << c.file;
        EXPECT_EQ(sim->referenceImpedances, c.references) << c.file;
        // Values from the Simulator's reader must equal the chart's almost exactly, so skipping
        // the keyword lines loses or shifts no data row.
        EXPECT_LT(largestDifference(sim->s2pData, chart.file.s2pData), 1e-12) << c.file;
        // The chart adds a note exactly when the ports are not all at the impedance that the
        // one-argument allReferredTo checks.
        EXPECT_EQ(chart.referenceNote.empty(), allReferredTo(c.references)) << c.file;
    }
    // A two-port as a de-embedding fixture.
    EXPECT_EQ(
        DeembedService::fixtureFromText(text("ntwk2_ref35_75.s2p"), "ntwk2_ref35_75.s2p").referenceImpedances,
        (std::vector<double>{35, 75}));
    // Without any reference, 50 ohms on every port.
    std::string threePort = "# GHz S RI\n1";
    // A three-port holds nine complex values, which is 18 numbers in RI, so "1" followed by 18
    // zeros is one full data row.
    for (int k = 0; k < 18; ++k) threePort += " 0";
    EXPECT_EQ(readSharedTouchstone("a.s3p", threePort).file.referenceImpedances,
              (std::vector<double>{50, 50, 50}));
}

TEST(ReferenceImpedance, RenormalisingToFiftyOhmsAgreesWithScikitRf) {
    const auto golden = referenceGolden();
    for (const Case& c : cases()) {
        const auto file = makeRFFile(readChartTouchstone(c.file, text(c.file)).file);
        std::string note;
        // When nothing needs changing, referredTo50 hands back the same pointer and leaves the
        // note empty. Otherwise it returns a new set and describes the change in the note.
        const RFFilePtr at50 = referredTo50(file, &note);
        EXPECT_EQ(at50 == file, allReferredTo(c.references)) << c.file;
        EXPECT_EQ(note.empty(), allReferredTo(c.references)) << c.file;
        EXPECT_TRUE(allReferredTo(at50->referenceImpedances)) << c.file;
        // The "renorm" entry is scikit-rf's network after renormalising to 50 ohms. The values
        // must match it to within 1e-9.
        EXPECT_LT(largestDifference(at50->s2pData, golden.at(std::string(c.name) + " renorm")), 1e-9)
            << c.file;
        // The set itself, as the chart shows it, is untouched.
        EXPECT_EQ(file->referenceImpedances, c.references);
    }
}

TEST(ReferenceImpedance, RenormalisingRefusesValuesNoNetworkGives) {
    // With 25 ohms renormalised to 50 (G = 1/3), S11 = 3 makes I - G S singular.
    const std::vector<TouchstonePoint> points{{1.0, SParamList{Complex(3.0)}}};
    // A one-port with a single point at frequency 1.0. The reader must throw Error here instead of
    // dividing by the zero determinant.
    EXPECT_THROW(renormalizedPoints(points, {25}), Error);
}

TEST(ReferenceImpedance, SavedFilesStateTheReferenceAndReadBackAsTheNetworkThatWasOpened) {
    const auto golden = referenceGolden();
    for (const Case& c : cases()) {
        const RFFile opened = readChartTouchstone(c.file, text(c.file)).file;
        // The writer returns the text and the extension it chose. Reading back under "back" plus
        // that extension is the round trip under test.
        const auto [saved, extension] = _buildSnPContent(opened, "");
        const RFFile back = _parseContent("back" + extension, saved);
        // The two-argument form holds when every port equals the first one: a single value that
        // one option line can state. r75, six15063 and r50 take this branch; ref35_75 takes the
        // other.
        const bool oneReference = allReferredTo(c.references, c.references.front());
        if (oneReference) {
            // Written as stored, under the reference they are stored against.
            EXPECT_NE(saved.find("# Hz S RI R " + impedanceText(c.references.front()) + "\n"),
                      std::string::npos);
            EXPECT_EQ(back.referenceImpedances, c.references) << c.file;
            EXPECT_LT(largestDifference(back.s2pData, opened.s2pData), 1e-9) << c.file;
            // Nothing was changed on saving, so there is nothing to tell the user.
            EXPECT_EQ(savedReferenceNote(opened), "") << c.file;
        } else {
            // One option line cannot state two references: written at 50 ohms, and the save says so.
            EXPECT_NE(saved.find("# Hz S RI R 50\n"), std::string::npos);
            EXPECT_TRUE(allReferredTo(back.referenceImpedances)) << c.file;
            // The file on disk now holds 50-ohm values, so it is compared with scikit-rf's
            // renormalised network, not with the values that were opened.
            EXPECT_LT(largestDifference(back.s2pData, golden.at(std::string(c.name) + " renorm")), 1e-8);
            // The note must name the references the data had before saving.
            EXPECT_NE(savedReferenceNote(opened).find("35, 75 ohms"), std::string::npos);
        }
    }
}

TEST(ReferenceImpedance, TextViewStatesTheReferenceOfTheListedValues) {
    for (const Case& c : cases()) {
        const auto file = makeRFFile(readChartTouchstone(c.file, text(c.file)).file);
        // substr(0, 400) prints only the head of the listing on failure, where the option lines
        // are expected to be.
        const std::string listing = test::listedText({file}, {0.0, 1e9});
        EXPECT_NE(listing.find(c.optionLine), std::string::npos) << listing.substr(0, 400);
    }
    // A set without references of its own (a simulation result) is a 50-ohm set.
    const auto result =
        makeRFFile("Sim_Result", std::vector<TouchstonePoint>{{1.0, SParamList{Complex(0.5)}}});
    EXPECT_NE(test::listedText({result}, {0.0, 10.0}).find("# GHz S RI R 50\n"), std::string::npos);
}

TEST(ReferenceImpedance, DeembeddingCascadesFiftyOhmNetworksAsScikitRfDoes) {
    const auto golden = referenceGolden();
    for (const Case& c : cases()) {
        // Only two-port cases are run, since the fixtures paired with them are two-port files.
        if (c.references.size() != 2) continue;
        // Dropping the five characters of "ntwk1" leaves the variant. For example,
        // "ntwk1_ref35_75.s2p" becomes "_ref35_75.s2p", which selects the matching ntwk2 and ntwk3
        // fixture files.
        const std::string variant = std::string(c.file).substr(5);  // "_r75.s2p"
        const RFFile dut = readChartTouchstone(c.file, text(c.file)).file;
        DeembedService::Renormalized renormalized;
        // The DUT's own references are passed in, and the names of any fixtures that were
        // renormalised are collected in renormalized.
        const auto result = DeembedService::apply(
            dut.s2pData, false, false, referenceDataPath("ntwk2" + variant),
            referenceDataPath("ntwk3" + variant), {}, dut.referenceImpedances, &renormalized);
        EXPECT_LT(largestDifference(result, golden.at(std::string(c.name) + " deembed")), 1e-9) << c.file;
        // Each fixture away from 50 ohms is renormalised and named once, giving two names. The r50
        // case gives none.
        EXPECT_EQ(renormalized.size(), allReferredTo(c.references) ? 0u : 2u) << c.file;
        if (!renormalized.empty()) {
            // The entry pairs the fixture's file name with its references as referenceText renders
            // them.
            EXPECT_EQ(renormalized.front(), "ntwk2" + variant + " (" + referenceText(c.references) + ")");
        }
    }
}

TEST(ReferenceImpedance, LibraryPartsReferredElsewhereEnterTheSearchAtFiftyOhms) {
    const test::ScratchFolder dir("refz_part");
    const std::string path = (dir / "L1_series.s2p").string();
    const std::string partText = "# GHz S RI R 75\n1 0.2 0 0.8 0 0.8 0 0.2 0\n";
    // A 75-ohm two-port with a single point, written to a scratch folder so the loader reads it
    // from disk.
    std::ofstream(path) << partText;
    std::vector<std::string> log;
    // Each line the loader logs is collected, so the test can count them and read them.
    const auto part = loadAndParseAsset(path, [&](std::string_view l) { log.emplace_back(l); });
    ASSERT_TRUE(part);
    const auto expected =
        renormalizedPoints(readChartTouchstone("L1_series.s2p", partText).file.s2pData, {75, 75});
    // The same renormalisation is applied to the same values, so the tolerance is near machine
    // precision.
    EXPECT_LT(largestDifference(part->s2pData, expected), 1e-15);
    // S11 must have moved well away from its stored 0.2. Otherwise both sides could agree simply
    // because neither was renormalised.
    EXPECT_GT((part->s2pData.front().sParams[0] - Complex(0.2)).abs(), 0.01);
    // Exactly one log line, naming the 75 ohms the part was read at.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("75 ohms"), std::string::npos);
}

TEST(ReferenceImpedance, ConverterOutputsStateTheReferenceOfTheirValues) {
    const auto golden = referenceGolden();
    for (const Case& c : cases()) {
        InputItem item;
        item.path = referenceDataPath(c.file);
        item.name = c.file;
        const auto loaded = loadInputItem(item);
        ASSERT_TRUE(loaded) << c.file;
        const bool oneReference = allReferredTo(c.references, c.references.front());
        // The option line of every Touchstone output is made from this.
        EXPECT_EQ(loaded->carry.reference, impedanceText(oneReference ? c.references.front() : 50.0))
            << c.file;
        // Only mixed sets are renormalised on load; a single shared reference is kept as stored.
        if (!oneReference) {
            EXPECT_LT(largestDifference(loaded->file.s2pData, golden.at(std::string(c.name) + " renorm")),
                      1e-9);
        }
    }
}

namespace {

// The inputs of the CSV outputs: each case of expected.txt by its file, and whether its values are
// renormalised on the way out.
struct CsvInput {
    // The key prefix of the "renorm" entry in the scikit-rf results.
    const char* name;
    const char* file;
    // True for every input not already at 50 ohms; it selects the expected status text.
    bool renormalised;
};
const CsvInput kCsvInputs[] = {
    {"r75", "ntwk1_r75.s2p", true},
    {"ref35_75", "ntwk1_ref35_75.s2p", true},
    {"four20_35_50_75", "four_port_ref20_35_50_75.s4p", true},
    {"r50", "ntwk1_r50.s2p", false},
};

// The preloaded file is null, so the engine reads the item from its path.
InputItem fileItem(const char* file) {
    return InputItem{referenceDataPath(file), file, nullptr, true};
}

}  // namespace

TEST(ReferenceImpedance, CsvOutputsHoldFiftyOhmValuesAndSaySo) {
    // A CSV has no place for a reference and every reader takes it for 50-ohm data: what it holds
    // must be the network referred to 50 ohms, whichever layout and value pair.
    const auto golden = referenceGolden();
    for (const CsvInput& in : kCsvInputs) {
        const GoldenNetwork& at50 = golden.at(std::string(in.name) + " renorm");
        // Two layouts times three value pairs gives six exports per input, and 24 in all.
        for (const CsvLayout layout : {CsvLayout::wide, CsvLayout::long_}) {
            for (const ValueFormat format :
                 {ValueFormat::dbPhase, ValueFormat::reIm, ValueFormat::magPhase}) {
                const std::string what =
                    std::string(in.file) + " " + std::string(name(layout)) + " " + std::string(name(format));
                const EngineOutcome o = _runSnpToCsv({fileItem(in.file)}, layout, format, FreqUnit::ghz);
                ASSERT_EQ(o.exports.size(), 1u) << what << ": " << o.status;
                const std::string& csv = o.exports[0].content;
                // Both CSV readers, the converter's plot reader and the chart's, must read back
                // the 50-ohm network.
                const auto converter = _parseCsvToRfFileForPlot(csv, "x.csv");
                const auto chart = _parseCsvToRfFile(csv, "x.csv");
                ASSERT_TRUE(converter && chart) << what;
                EXPECT_LT(largestDifference(converter->s2pData, at50), 1e-9) << what;
                EXPECT_LT(largestDifference(chart->s2pData, at50), 1e-9) << what;
                // A renormalised input is named in the status; the 50-ohm control gets the plain
                // success line.
                EXPECT_EQ(o.status, in.renormalised
                                        ? std::string("Converted 1 of 1 file(s); renormalised to 50 "
                                                      "ohms, as a CSV states no reference: ") +
                                              in.file
                                        : std::string("Done: 1 success / 0 failed"));
                // The As-Is preview shows S21 as it is written: "freq, dB, phase" rows.
                std::size_t pos = o.asIsText.find('\n') + 1;
                std::size_t rows = 0;
                for (; rows < at50.hz.size(); ++rows) {
                    const std::size_t end = o.asIsText.find('\n', pos);
                    // On the last line find returns npos, and substr then takes the rest of the
                    // text.
                    const std::string_view line = trim(std::string_view(o.asIsText).substr(pos, end - pos));
                    pos = end + 1;
                    const auto c1 = line.find(", ");
                    const auto c2 = line.find(", ", c1 + 2);
                    ASSERT_NE(c2, std::string_view::npos) << what << ": " << line;
                    // c1 and c2 mark the two ", " separators: dB lies between them and degrees
                    // come after the second.
                    const double db = *parseDouble(line.substr(c1 + 2, c2 - c1 - 2));
                    const double deg = *parseDouble(line.substr(c2 + 2));
                    // Example: -6.0206 dB gives a magnitude of 10^(-0.30103), about 0.5.
                    const double mag = std::pow(10.0, db / 20.0);
                    const Complex shown(mag * std::cos(deg * M_PI / 180.0),
                                        mag * std::sin(deg * M_PI / 180.0));
                    // Index `ports` in a row-by-row matrix is row 2, column 1, so this is S21 for
                    // both the two-port and the four-port.
                    EXPECT_LT((shown - at50.s[rows][static_cast<std::size_t>(at50.ports)]).abs(), 1e-9)
                        << what;
                }
                // The preview must hold one row per golden frequency.
                EXPECT_EQ(rows, at50.hz.size());
            }
        }
    }
}

TEST(ReferenceImpedance, APortSliceTerminatesTheOtherPortsInTheirOwnReferences) {
    // scikit-rf's subnetwork of the four-port at 20, 35, 50 and 75 ohms, then renormalize(50): the
    // ports left out stay terminated in their own references, not in 50 ohms.
    const auto golden = referenceGolden();
    const char* const four = "four_port_ref20_35_50_75.s4p";
    struct Slice {
        int a, b;
        const char* golden;
    };
    // The pair is ordered: Slice{2, 1} makes a two-port whose first port is the source's port 2.
    // The golden key names the same order.
    for (const Slice& c : {Slice{2, 1, "p21"}, Slice{3, 4, "p34"}}) {
        const std::string what = std::string(four) + " " + c.golden;
        const EngineOutcome o = _runSxpToS2p(fileItem(four), c.a, c.b, TouchstoneOutFormat::ri, FreqUnit::hz);
        ASSERT_EQ(o.exports.size(), 1u) << what << ": " << o.status;
        EXPECT_EQ(o.status,
                  std::string("Preview; kept ports renormalised to 50 ohms after slicing, as they have "
                              "different references and the file states one: ") +
                      four);
        const RFFile back = _parseContent("slice.s2p", o.exports[0].content);
        // The kept ports had different references, so the file is written at 50 ohms.
        EXPECT_TRUE(allReferredTo(back.referenceImpedances)) << what;
        EXPECT_LT(largestDifference(back.s2pData, golden.at(std::string("four20_35_50_75 ") + c.golden)),
                  1e-9)
            << what;
    }
    // Kept ports of one reference keep it, the values as the file holds them; the port between them
    // stays at its own.
    auto three = std::make_shared<RFFile>(
        _parseContent("tri.s3p",
                      "# GHz S RI R 50\n"
                      "1 0.11 0.01 0.12 0.02 0.13 0.03\n  0.21 0.04 0.22 0.05 0.23 0.06\n"
                      "  0.31 0.07 0.32 0.08 0.33 0.09\n"));
    // The references are set after parsing, so that kept ports 1 and 3 share 35 ohms while port 2
    // between them is at 75.
    three->referenceImpedances = {35, 75, 35};
    const EngineOutcome o =
        _runSxpToS2p(InputItem{"tri", "tri.s3p", three, true}, 3, 1, TouchstoneOutFormat::ri, FreqUnit::ghz);
    EXPECT_EQ(o.status, "Done (Preview)");
    ASSERT_EQ(o.exports.size(), 1u);
    const RFFile back = _parseContent("tri_p31.s2p", o.exports[0].content);
    // Ports 3 and 1 both keep 35 ohms, the reference the option line can state.
    EXPECT_EQ(back.referenceImpedances, (std::vector<double>{35, 35}));
    ASSERT_EQ(back.s2pData.size(), 1u);
    // S33, S13, S31, S11 of the source, in the two-port's order.
    const std::vector<Complex> want = {{0.33, 0.09}, {0.13, 0.03}, {0.31, 0.07}, {0.11, 0.01}};
    // Nothing was renormalised, so the values must equal the source's almost exactly.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_LT((back.s2pData[0].sParams[k] - want[k]).abs(), 1e-12) << k;
}

TEST(ReferenceImpedance, SummaryTableMeasuresTheDeviceBetweenFiftyOhmPorts) {
    // The table states no reference either: a file referred elsewhere gives the rows of scikit-rf's
    // network referred to 50 ohms, and the run names it.
    const auto golden = referenceGolden();
    SummarySettings s;
    s.tech = RadioTech::nr;
    // The table's rows are per band, and each file is measured in these NR bands.
    s.bandsText = "n1,n2,n3,n7,n38,n40,n41,n77,n78,n79";
    for (const CsvInput& in : kCsvInputs) {
        const GoldenNetwork& g = golden.at(std::string(in.name) + " renorm");
        // scikit-rf's network as a 50-ohm file, every number written in full.
        std::string golden50 = "# Hz S RI R 50\n";
        // to_chars writes the shortest text that reads back to the same double, so the golden file
        // carries scikit-rf's numbers exactly.
        const auto put = [&](double v) {
            char buf[40];
            golden50.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
            golden50 += ' ';
        };
        for (std::size_t k = 0; k < g.hz.size(); ++k) {
            // Reorders the golden row-by-row values into the held order the reader expects.
            std::vector<Complex> held(g.s[k].size());
            for (int i = 1; i <= g.ports; ++i)
                for (int j = 1; j <= g.ports; ++j)
                    held[heldAt(g.ports, i, j)] =
                        g.s[k][static_cast<std::size_t>(g.ports * (i - 1) + (j - 1))];
            put(g.hz[k]);
            for (const Complex& v : held) {
                put(v.re);
                put(v.im);
            }
            golden50 += '\n';
        }
        const std::string ext = ".s" + std::to_string(g.ports) + "p";
        const std::vector<InputItem> items = {
            fileItem(in.file),
            {"golden", "golden" + ext, std::make_shared<RFFile>(_parseContent("golden" + ext, golden50)),
             true}};
        const SummaryOutcome o = runSummaryTable(items, {items[0].path, "golden"}, s);
        ASSERT_FALSE(o.error) << *o.error;
        // Only files away from 50 ohms are reported as renormalised.
        EXPECT_EQ(o.renormalized,
                  in.renormalised ? std::vector<std::string>{in.file} : std::vector<std::string>{});
        std::vector<SummaryRow> mine, theirs;
        // Rows are split by their file. The golden file's rows serve as the expectation for the
        // input's rows.
        for (const SummaryRow& r : o.rows) (r.file == in.file ? mine : theirs).push_back(r);
        // Only the two-ports must produce rows. For larger networks both sides need only produce
        // equal counts.
        if (g.ports == 2) {
            EXPECT_FALSE(mine.empty()) << in.file;
        }
        ASSERT_EQ(mine.size(), theirs.size()) << in.file;
        for (std::size_t k = 0; k < mine.size(); ++k) {
            EXPECT_EQ(mine[k].band, theirs[k].band);
            const std::optional<double> a[] = {mine[k].txLowDb, mine[k].txMidDb, mine[k].txHighDb,
                                               mine[k].rxLowDb, mine[k].rxMidDb, mine[k].rxHighDb};
            const std::optional<double> b[] = {theirs[k].txLowDb, theirs[k].txMidDb, theirs[k].txHighDb,
                                               theirs[k].rxLowDb, theirs[k].rxMidDb, theirs[k].rxHighDb};
            for (std::size_t v = 0; v < 6; ++v) {
                // A value missing on one side must be missing on the other, before the numbers are
                // compared.
                ASSERT_EQ(a[v].has_value(), b[v].has_value()) << in.file << " " << mine[k].band;
                if (a[v]) {
                    EXPECT_NEAR(*a[v], *b[v], 1e-9) << in.file << " " << mine[k].band;
                }
            }
        }
    }
}

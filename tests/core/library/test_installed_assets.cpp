// The data installed with the program: the matching example files and the modelled component
// library, both made by the scripts beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>

#include "library/library_manager.h"
#include "library/library_part_data.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "touchstone_reads.h"

using namespace korvex;

namespace {

const std::string kAssets = std::string(KORVEX_TEST_DATA) + "/../../assets";

double dB(const Complex& c) {
    return 20.0 * std::log10(std::hypot(c.re, c.im));
}

// Smallest and largest dB value of one S-parameter over [f1, f2] GHz.
std::pair<double, double> dbRange(const RFFile& f, std::size_t k, double f1, double f2) {
    double lo = 1e300, hi = -1e300;
    for (const auto& p : f.s2pData) {
        if (p.freq < f1 || p.freq > f2) continue;
        lo = std::min(lo, dB(p.sParams[k]));
        hi = std::max(hi, dB(p.sParams[k]));
    }
    return {lo, hi};
}

// The number after `key` in a "! Model:" comment line, e.g. "Cp=" in "Cp=6.05e-14 F".
std::optional<double> modelValue(const std::string& text, const std::string& key) {
    const auto line = text.find("! Model:");
    if (line == std::string::npos) return std::nullopt;
    const auto at = text.find(" " + key + "=", line);
    if (at == std::string::npos || at > text.find('\n', line)) return std::nullopt;
    const auto start = at + key.size() + 2;
    return parseDouble(std::string_view(text).substr(start, text.find_first_of(" ,\n", start) - start));
}

}  // namespace

TEST(InstalledExamples, ReadWithTheSharedReader) {
    struct Case {
        const char* file;
        int ports;
        std::size_t points;
        double firstGHz;
        double lastGHz;
    };
    const Case cases[] = {
        {"ANT_858_928.S1P", 1, 3001, 0.6, 1.2},
        {"1610_2690.S2P", 2, 2501, 1.0, 3.5},
        {"WiFi_BPF.s2p", 2, 2201, 1.9, 3.0},
    };
    for (const Case& c : cases) {
        const std::string text = readFileBytes(kAssets + "/examples/" + c.file);
        const RFFile f = _parseContent(c.file, text);
        ASSERT_EQ(f.s2pData.size(), c.points) << c.file;
        EXPECT_EQ(f.portCount(), c.ports) << c.file;
        EXPECT_NEAR(f.s2pData.front().freq, c.firstGHz, 1e-9) << c.file;
        EXPECT_NEAR(f.s2pData.back().freq, c.lastGHz, 1e-9) << c.file;
        // The chart's reader takes them the same way.
        const auto chart = test::chartRead(c.file, text);
        ASSERT_TRUE(chart) << c.file;
        EXPECT_EQ(chart->s2pData.size(), c.points) << c.file;
        EXPECT_EQ(chart->portCount(), c.ports) << c.file;
        for (const auto& p : f.s2pData) {
            for (const Complex& s : p.sParams)
                ASSERT_LE(std::hypot(s.re, s.im), 1.0 + 1e-6) << c.file << " is passive";
        }
    }

    const RFFile antenna =
        _parseContent("ANT_858_928.S1P", readFileBytes(kAssets + "/examples/ANT_858_928.S1P"));
    // Resonant inside its band: the return-loss dip lies between 858 and 928 MHz.
    double bestDb = 0, bestF = 0;
    for (const auto& p : antenna.s2pData) {
        if (dB(p.sParams[0]) < bestDb) {
            bestDb = dB(p.sParams[0]);
            bestF = p.freq;
        }
    }
    EXPECT_GT(bestF, 0.858);
    EXPECT_LT(bestF, 0.928);
    EXPECT_LT(bestDb, -6.0);
    EXPECT_GT(dbRange(antenna, 0, 0.6, 0.65).second, -2.0);  // well off resonance, nearly all reflected

    const RFFile line = _parseContent("1610_2690.S2P", readFileBytes(kAssets + "/examples/1610_2690.S2P"));
    const auto [lineLo, lineHi] = dbRange(line, 1, 1.61, 2.69);
    EXPECT_GT(lineLo, -2.0);  // a lossy, somewhat mismatched line, but a line
    EXPECT_LT(lineHi, -0.3);

    const RFFile bpf = _parseContent("WiFi_BPF.s2p", readFileBytes(kAssets + "/examples/WiFi_BPF.s2p"));
    EXPECT_GT(dbRange(bpf, 1, 2.4, 2.4835).first, -3.0);  // in band
    EXPECT_LT(dbRange(bpf, 1, 1.9, 2.2).second, -25.0);   // rejection below
    EXPECT_LT(dbRange(bpf, 1, 2.7, 3.0).second, -25.0);   // and above
    EXPECT_LT(dbRange(bpf, 0, 2.4, 2.4835).second, -8.0);
}

TEST(InstalledLibrary, IndexDescribesModelledParts) {
    LibraryManager lib;
    ASSERT_TRUE(lib.loadIndex(kAssets + "/library/index.json")) << lib.lastError();
    EXPECT_EQ(lib.vendorLabel(), "Modelled");
    const LibrarySummary l = lib.summary("L");
    const LibrarySummary c = lib.summary("C");
    EXPECT_EQ(l.count, 68u);
    EXPECT_EQ(c.count, 118u);
    EXPECT_DOUBLE_EQ(l.minVal, 0.6e-9);
    EXPECT_DOUBLE_EQ(l.maxVal, 75e-9);
    EXPECT_DOUBLE_EQ(c.minVal, 0.1e-12);
    EXPECT_DOUBLE_EQ(c.maxVal, 56e-12);
    EXPECT_EQ(lib.components().size(), l.count + c.count);
    // The simulator's default real parts exist with exactly these values.
    EXPECT_TRUE(lib.findExact("L", 6e-10));
    EXPECT_TRUE(lib.findExact("C", 3e-13));
    EXPECT_TRUE(lib.findExact("C", 1e-13));
    for (const ComponentDef& part : lib.components()) {
        const auto path = lib.partFilePath(part.pn);
        ASSERT_TRUE(path) << part.pn;
        EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
        const std::string shunt =
            path->substr(0, path->size() - std::string("series.s2p").size()) + "shunt.s2p";
        EXPECT_TRUE(std::filesystem::is_regular_file(shunt)) << shunt;
    }
}

// Each part file behaves as its model says: it resonates at 1 / (2 pi sqrt(L C)) of the model values
// written in the file, and below that acts as the value that the index gives.
TEST(InstalledLibrary, SelfResonancesLieWhereTheModelPutsThem) {
    LibraryManager lib;
    ASSERT_TRUE(lib.loadIndex(kAssets + "/library/index.json")) << lib.lastError();
    LibraryPartCache cache(lib);
    int resonancesSeen = 0;
    for (const ComponentDef& part : lib.components()) {
        const bool inductor = part.type == "L";
        const std::string text = readFileBytes(*lib.partFilePath(part.pn));
        const auto mainValue = modelValue(text, inductor ? "L" : "C");
        const auto parasitic = modelValue(text, inductor ? "Cp" : "ESL");
        ASSERT_TRUE(mainValue && parasitic) << part.pn;
        EXPECT_NEAR(*mainValue, part.val, part.val * 1e-6) << part.pn;
        const double srfGHz = 1.0 / (2 * std::numbers::pi * std::sqrt(*mainValue * *parasitic)) / 1e9;

        const PartData data = cache.partData(part);
        ASSERT_TRUE(data) << part.pn;
        ASSERT_GE(data->s2pData.size(), 50u) << part.pn;
        // The element's impedance from S21 in series between 50-ohm ports. Its reactance (a capacitor's
        // series resonance) or its susceptance (an inductor's parallel resonance) changes sign at the
        // self-resonance, smoothly enough to interpolate between points.
        const auto resonanceTerm = [&](const TouchstonePoint& p) {
            const Complex z = Complex(100, 0) * (Complex(1, 0) / p.sParams[1] - Complex(1, 0));
            return inductor ? (Complex(1, 0) / z).im : z.im;
        };
        std::optional<double> found;
        for (std::size_t i = 0; i + 1 < data->s2pData.size() && !found; ++i) {
            const auto& a = data->s2pData[i];
            const auto& b = data->s2pData[i + 1];
            const double ya = resonanceTerm(a), yb = resonanceTerm(b);
            if (ya < 0 && yb >= 0) found = a.freq + (b.freq - a.freq) * ya / (ya - yb);
        }
        if (srfGHz < data->s2pData.back().freq) {
            ASSERT_TRUE(found) << part.pn << " should resonate at " << srfGHz << " GHz";
            EXPECT_NEAR(*found, srfGHz, 0.01 * srfGHz) << part.pn;
            ++resonancesSeen;
        } else {
            EXPECT_FALSE(found) << part.pn << " resonates at " << *found << " GHz, model " << srfGHz;
        }

        // Well below resonance the part acts as its nominal value.
        const TouchstonePoint& low = data->s2pData.front();
        const Complex z = Complex(100, 0) * (Complex(1, 0) / low.sParams[1] - Complex(1, 0));
        const double omega = 2 * std::numbers::pi * low.freq * 1e9;
        const double effective = inductor ? z.im / omega : -1.0 / (omega * z.im);
        EXPECT_NEAR(effective, part.val, 0.02 * part.val) << part.pn;
        EXPECT_GT(z.re, 0.0) << part.pn << " has loss";
    }
    EXPECT_GT(resonancesSeen, 100);  // most parts resonate inside the data's range
    EXPECT_TRUE(cache.missingParts().empty());
}

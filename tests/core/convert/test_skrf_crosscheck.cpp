// The converter's outputs against scikit-rf's reading of the same sources. The reference values are
// committed (tests/data/convert/skrf_golden.txt, written by bench/skrf_convert_golden.py), so the
// tests need no scikit-rf.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "convert/port_ops.h"
#include "convert/sparam_csv.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

namespace {

// One reference value: the point's index in the data, the S-parameter's two port indices as given
// to valuePosition, the frequency in Hz, and the real and imaginary parts.
struct Golden {
    int point, i, j;
    double hz, re, im;
};

// Groups the committed reference lines by their first word, which names the case (a source file or
// a sliced or renumbered form of it); blank lines and lines starting with '#' are skipped. If the
// file cannot be opened, the map is empty and each later g.at() throws, failing the test.
std::map<std::string, std::vector<Golden>> golden() {
    std::map<std::string, std::vector<Golden>> g;
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/convert/skrf_golden.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string c;
        Golden x{};
        s >> c >> x.point >> x.i >> x.j >> x.hz >> x.re >> x.im;
        g[c].push_back(x);
    }
    return g;
}

// Reads a test source the way the program reads a file: raw bytes, turned into text, then parsed
// together with the file name.
RFFile source(const std::string& file) {
    const std::string path = std::string(KORVEX_TEST_DATA) + "/" + file;
    return _parseContent(file, textFromFileBytes(readFileBytes(path)));
}

// Every reference entry is checked against the file. Frequencies are held in GHz, so they are
// scaled by 1e9 to compare with the Hz reference within 1 mHz. Values must agree within 1e-12.
void expectMatches(const RFFile& f, const std::vector<Golden>& ref, const std::string& what) {
    ASSERT_FALSE(ref.empty()) << what;
    const int n = f.portCount();
    for (const auto& g : ref) {
        // at() throws on a point index beyond the data, so a reference longer than the file fails
        // rather than reading past it.
        const auto& p = f.s2pData.at(static_cast<std::size_t>(g.point));
        EXPECT_NEAR(p.freq * 1e9, g.hz, 1e-3) << what;
        const Complex& z = p.sParams[static_cast<std::size_t>(valuePosition(n, g.i, g.j))];
        EXPECT_NEAR(z.re, g.re, 1e-12) << what << " S" << g.i << g.j << " @" << g.point;
        EXPECT_NEAR(z.im, g.im, 1e-12) << what << " S" << g.i << g.j << " @" << g.point;
    }
}

}  // namespace

TEST(SkrfCrossCheck, CsvOfTwoAndFourPortsReadsBackAsScikitRfReadsTheSource) {
    const auto g = golden();
    // The two-port is read from .s2p and the four-port from .s4p. Both key the same reference as
    // their source, so each CSV must read back to exactly what the source holds.
    for (const std::string name : {"bpf_2g4", "hybrid_2g"}) {
        const RFFile src = source(name + (name == "bpf_2g4" ? ".s2p" : ".s4p"));
        // Two layouts, three value formats and three units make eighteen CSV texts per source, all
        // held to the one reference.
        for (auto layout : {CsvLayout::wide, CsvLayout::long_}) {
            for (auto vf : {ValueFormat::reIm, ValueFormat::dbPhase, ValueFormat::magPhase}) {
                for (auto unit : {FreqUnit::ghz, FreqUnit::mhz, FreqUnit::hz}) {
                    const std::string csv =
                        layout == CsvLayout::wide ? _csvWide(src, vf, unit) : _csvLong(src, vf, unit);
                    const auto back = _parseCsvToRfFileForPlot(csv, name + ".csv");
                    ASSERT_TRUE(back);
                    expectMatches(
                        *back, g.at(name),
                        name + " " + std::string(korvex::name(layout)) + " " + std::string(korvex::name(vf)));
                }
            }
        }
    }
}

TEST(SkrfCrossCheck, SliceAndRenumberingAgreeWithScikitRf) {
    const auto g = golden();
    const RFFile four = source("hybrid_2g.s4p");
    // Ports 1 and 3 of the four-port, kept as a two-port.
    expectMatches(_sliceToS2p(four, 1, 3), g.at("hybrid_2g_p13"), "slice 1,3");
    // The list reads old to new: old port 1 becomes new port 2, old 2 becomes 3, old 3 becomes 1,
    // and old 4 stays.
    expectMatches(_applyMapping(four, _newToOldFromOldToNew({2, 3, 1, 4})), g.at("hybrid_2g_mapped_2314"),
                  "old-to-new 2,3,1,4");
}

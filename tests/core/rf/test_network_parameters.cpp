// Files that state Y, Z, H or G parameters are held as the S-parameters of the same network at the
// file's references: the amplifier's files made by scikit-rf (tests/data/parameters) come back as
// its S-parameters, what cannot be converted is refused naming the parameter, and no output labels
// values as S that are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/converter_engines.h"
#include "rf/deembed.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "scikit_rf_rows.h"

namespace korvex {
namespace {

std::string parameterFile(const std::string& name) {
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/parameters/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string parameterPath(const std::string& name) {
    return std::string(KORVEX_TEST_DATA) + "/parameters/" + name;
}

double largestPointDifference(const std::vector<TouchstonePoint>& a, const std::vector<TouchstonePoint>& b) {
    double worst = a.size() == b.size() ? 0.0 : 1e300;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(a[i].freq - b[i].freq));
        if (a[i].sParams.size() != b[i].sParams.size()) return 1e300;
        for (std::size_t k = 0; k < a[i].sParams.size(); ++k)
            worst = std::max(worst, (a[i].sParams[k] - b[i].sParams[k]).abs());
    }
    return worst;
}

std::string refusalOf(const std::string& name, const std::string& text) {
    try {
        readChartTouchstone(name, text);
    } catch (const std::exception& e) {
        try {
            readSharedTouchstone(name, text);
        } catch (const std::exception& shared) {
            EXPECT_EQ(std::string(e.what()), shared.what()) << name;
        }
        return e.what();
    }
    return "read";
}

}  // namespace

TEST(NetworkParameters, WhatCannotBeConvertedIsRefusedNamingTheParameter) {
    struct Case {
        const char* name;
        const char* text;
        const char* refusal;
    };
    const Case cases[] = {
        {"h3.s3p", nullptr, "its data are H-parameters of 3 ports: H-parameters describe two-ports only"},
        {"g.s1p", "# GHz G RI R 50\n1 0.5 0.1\n",
         "its data are G-parameters of 1 ports: G-parameters describe two-ports only"},
        // A normalised impedance of -1 at a port: Z + R has no inverse, so there is no S.
        {"z.s1p", "# GHz Z RI R 75\n1 0.2 0\n2.5 -1 0\n", "the Z-parameters at 2.5 GHz have no S-parameters"},
        {"y.s2p",
         "[Version] 2.0\n# MHz Y RI R 50\n[Number of Ports] 2\n[Reference] 35 75\n[Network Data]\n"
         "1500 -0.02857142857142857 0 0 0 0 0 -0.013333333333333334 0\n[End]\n",
         "the Y-parameters at 1.5 GHz have no S-parameters"},
    };
    for (const Case& c : cases) {
        const std::string text = c.text ? c.text : parameterFile(c.name);
        EXPECT_EQ(refusalOf(c.name, text), c.refusal);
    }
    // A fixture is a two-port whatever its parameters: H-parameters are read, Z that have no S refused.
    EXPECT_LT(largestPointDifference(
                  DeembedService::fixtureFromText(parameterFile("amp_h_r75.s2p"), "h.s2p").points,
                  _parseContent("amp.s2p", parameterFile("amp.s2p")).s2pData),
              1e-9);
    EXPECT_THROW(DeembedService::fixtureFromText("# GHz Z RI R 50\n1 -1 0 0 0 0 0 -1 0\n", "z.s2p"), Error);
}

TEST(NetworkParameters, ANoteNamesTheParameterReadAsS) {
    EXPECT_EQ(readChartTouchstone("z.s2p", parameterFile("amp_z_r75.s2p")).referenceNote,
              "its Z-parameters, read as S-parameters, are referred to 75 ohms, not to 50 ohms");
    EXPECT_EQ(readSharedTouchstone("y.s2p", parameterFile("amp_y_r50.s2p")).referenceNote, "");
    EXPECT_EQ(readSharedTouchstone("amp.s2p", "# GHz S RI R 75\n1 0 0 0 0 0 0 0 0\n").referenceNote,
              "its values are referred to 75 ohms as the file stores them, not to 50 ohms");
}

// The Converter writes the same S-parameters under "S" whether it reads the file itself (Select
// Files) or is handed the set the Plot read ("->").
TEST(NetworkParameters, TheConverterWritesTheSameSAtEveryWayIn) {
    for (const char* name : {"amp_z_r75.s2p", "amp_g_r50.s2p", "three_y_r75.s3p"}) {
        const InputItem selected{parameterPath(name), name, nullptr, true};
        const InputItem handedOver{
            parameterPath(name), name,
            std::make_shared<RFFile>(readChartTouchstone(name, parameterFile(name)).file), true};
        const auto a = _runFormatConvert({selected}, TouchstoneOutFormat::ri, FreqUnit::ghz);
        const auto b = _runFormatConvert({handedOver}, TouchstoneOutFormat::ri, FreqUnit::ghz);
        ASSERT_EQ(a.exports.size(), 1u) << name << ": " << a.status;
        ASSERT_EQ(b.exports.size(), 1u) << name << ": " << b.status;
        EXPECT_EQ(a.exports[0].content, b.exports[0].content) << name;
        const std::string want = std::string("# GHZ S RI R ") + (name[4] == 'g' ? "50" : "75") + "\n";
        EXPECT_NE(a.exports[0].content.find(want), std::string::npos) << a.exports[0].content;
        const std::string original = std::string(name).starts_with("three") ? "three.s3p" : "amp.s2p";
        EXPECT_LT(largestPointDifference(_parseContent(name, a.exports[0].content).s2pData,
                                         _parseContent(original, parameterFile(original)).s2pData),
                  1e-9)
            << name;
    }
}

// Save SNP of a set read from a Z, Y, H or G file writes S-parameters that scikit-rf, which knows
// nothing of this program, reads as the amplifier: at the file's reference, or renormalised to
// 50 ohms where its ports differ. Skipped where python3 with scikit-rf is not installed.
TEST(NetworkParameters, SaveSnpWritesSThatScikitRfReadsAsTheAmplifier) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvex_parameters_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> names, paths;
    for (const char* kind : {"z", "y", "h", "g"}) {
        for (const char* refs : {"r75", "ref35_75"}) {
            const std::string name = std::string("amp_") + kind + "_" + refs + ".s2p";
            const RFFile set = readChartTouchstone(name, parameterFile(name)).file;
            paths.push_back((dir / name).string());
            std::ofstream(paths.back()) << _buildSnPContent(set, {}).first;
            names.push_back(name);
        }
    }
    // Each network renormalised back to the references of the file it came from, where the save
    // renormalised it.
    const auto rows = test::scikitRfRows(
        "import skrf, sys\n"
        "for p in sys.argv[1:]:\n"
        "    n = skrf.Network(p)\n"
        "    if 'ref35_75' in p:\n"
        "        n.renormalize([35, 75])\n"
        "    print('row ' + ' '.join('%.12f %.12f' % (v.real, v.imag) for k in range(len(n.f))\n"
        "          for v in (n.s[k, 0, 0], n.s[k, 1, 0], n.s[k, 0, 1], n.s[k, 1, 1])) +\n"
        "          ' %.3f' % n.z0[0, 1].real)\n",
        paths);
    std::filesystem::remove_all(dir);
    if (!rows) GTEST_SKIP() << "python3 with scikit-rf is not installed";
    ASSERT_EQ(rows->size(), names.size());
    const auto amp = _parseContent("amp.s2p", parameterFile("amp.s2p")).s2pData;
    for (std::size_t r = 0; r < rows->size(); ++r) {
        std::vector<double> numbers;
        const char* p = (*rows)[r].c_str();
        char* end = nullptr;
        for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            numbers.push_back(v);
            p = end;
        }
        ASSERT_EQ(numbers.size(), amp.size() * 8 + 1) << names[r];
        // Within what the nine decimals of the saved file hold.
        for (std::size_t k = 0; k < amp.size(); ++k) {
            for (std::size_t v = 0; v < 4; ++v) {
                EXPECT_NEAR(numbers[k * 8 + 2 * v], amp[k].sParams[v].re, 1e-8) << names[r];
                EXPECT_NEAR(numbers[k * 8 + 2 * v + 1], amp[k].sParams[v].im, 1e-8) << names[r];
            }
        }
        EXPECT_NEAR(numbers.back(), 75.0, 1e-9) << names[r];
    }
}

}  // namespace korvex

// Every Touchstone writer lists a two-port as S11, S21, S12, S22, the order every other tool reads,
// and every reader gives the values back in place; a file written with the old exchanged order and
// its marker line is still read right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert/touchstone_out.h"
#include "rf/deembed.h"
#include "rf/number_text.h"
#include "rf/renormalize.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "scikit_rf_rows.h"
#include "scratch_folder.h"
#include "sim/sim_touchstone.h"

namespace korvex::two_port_order_test {

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;

Complex dbAngle(double db, double deg) {
    return Complex::fromPolar(std::pow(10.0, db / 20.0), deg * kDeg);
}

// An amplifier: gain S21 +15 dB, isolation S12 -30 dB, every value and phase distinct. A header as
// it comes from a file of the old layout, so that a writer passing its marker on would be caught.
RFFile amplifier(std::vector<double> references) {
    RFFile f("amp.s2p", {});
    for (int i = 0; i < 3; ++i) {
        const double d = i;
        f.s2pData.emplace_back(1.0 + d,
                               SParamList{dbAngle(-12 - d, -40 + 7 * d), dbAngle(15 + 0.5 * d, 120 - 9 * d),
                                          dbAngle(-30 - d, -70 + 5 * d), dbAngle(-9 + d, 25 + 3 * d)});
    }
    f.s2pHeader = "! by Korvex App\n! Date: 2020-01-01 00:00:00.000\n! amplifier A7\n";
    f.referenceImpedances = std::move(references);
    return f;
}

// The values of the first data line of `text` as the option line states them, in file order: what
// any Touchstone reader takes as N11, N21, N12, N22.
std::vector<Complex> firstLineValues(const std::string& text) {
    std::string format = "MA";
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '!') continue;
        std::vector<double> numbers;
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ') ++at;
            const std::size_t stop = std::min(line.find(' ', at), line.size());
            if (stop > at) words.emplace_back(line.substr(at, stop - at));
            at = stop;
        }
        if (line.front() == '#') {
            for (const std::string& w : words)
                if (w == "RI" || w == "MA" || w == "DB") format = w;
            continue;
        }
        for (std::size_t k = 1; k + 1 < words.size(); k += 2) {
            const double a = *parseDouble(words[k]);
            const double b = *parseDouble(words[k + 1]);
            numbers.push_back(a);
            numbers.push_back(b);
        }
        std::vector<Complex> values;
        for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) {
            const double a = numbers[k], b = numbers[k + 1];
            values.push_back(format == "RI"   ? Complex(a, b)
                             : format == "DB" ? dbAngle(a, b)
                                              : Complex::fromPolar(a, b * kDeg));
        }
        return values;
    }
    return {};
}

struct Writer {
    const char* label;
    std::function<std::string(const RFFile&)> write;
    bool keepsReferences;  // states the set's own references; else writes them renormalised to 50 ohms
};

const LocalDateTime kAt{2026, 1, 2, 3, 4, 5, 6, 0};

std::vector<Writer> writers() {
    const auto converter = [](TouchstoneOutFormat format, FreqUnit unit) {
        return [format, unit](const RFFile& f) {
            OptionCarry carry;
            carry.reference = impedanceText(f.referenceImpedances.front());
            return _formatTouchstone(f, format, unit, 2, carry);
        };
    };
    return {
        {"Save SNP", [](const RFFile& f) { return _buildSnPContent(f, {}, kAt).first; }, false},
        // A simulated result saved with its circuit, a block named after a file of the old layout.
        {"simulator result",
         [](const RFFile& f) {
             return _buildSnPContent(f, "! Circuit:\n!  [1] [DUT] amp_by Korvex App.s2p\n", kAt).first;
         },
         false},
        {"converter RI GHz", converter(TouchstoneOutFormat::ri, FreqUnit::ghz), true},
        {"converter MA MHz", converter(TouchstoneOutFormat::ma, FreqUnit::mhz), true},
        {"converter DB Hz", converter(TouchstoneOutFormat::db, FreqUnit::hz), true},
    };
}

struct Reader {
    const char* label;
    std::function<RFFile(const std::string&)> read;
};

std::vector<Reader> readers() {
    return {
        {"shared", [](const std::string& t) { return _parseContent("amp.s2p", t); }},
        {"chart", [](const std::string& t) { return readChartTouchstone("amp.s2p", t).file; }},
        {"simulator block", [](const std::string& t) { return *readSnpBytesForBlock("amp.s2p", t); }},
        {"fixture",
         [](const std::string& t) {
             DeembedFixture r = DeembedService::fixtureFromText(t, "amp.s2p");
             RFFile f("fixture", std::move(r.points));
             f.referenceImpedances = std::move(r.referenceImpedances);
             return f;
         }},
    };
}

void expectNear(const Complex& got, const Complex& want, const std::string& what) {
    EXPECT_NEAR(got.re, want.re, 1e-6 + 1e-6 * std::abs(want.re)) << what;
    EXPECT_NEAR(got.im, want.im, 1e-6 + 1e-6 * std::abs(want.im)) << what;
}

}  // namespace

TEST(TwoPortOrder, EveryWriterListsTouchstoneOrderAndEveryReaderReadsItBack) {
    const char* names[] = {"S11", "S21", "S12", "S22"};
    for (const std::vector<double>& refs : {std::vector<double>{50, 50}, {75, 75}, {35, 75}}) {
        const RFFile set = amplifier(refs);
        const bool oneReference = refs[0] == refs[1];
        for (const Writer& w : writers()) {
            // The option line states one reference: the converter keeps what its source stated, so
            // it is not given a set whose ports differ.
            if (w.keepsReferences && !oneReference) continue;
            const std::string text = w.write(set);
            const std::string what = std::string(w.label) + " at " + referenceText(refs);
            EXPECT_EQ(text.find(kOldOrderMarker), std::string::npos) << what;
            const std::vector<TouchstonePoint> want =
                oneReference ? set.s2pData : renormalizedPoints(set.s2pData, refs);
            const double wantReference = oneReference ? refs[0] : kSystemReference;

            const std::vector<Complex> line = firstLineValues(text);
            ASSERT_EQ(line.size(), 4u) << what;
            for (std::size_t k = 0; k < 4; ++k)
                expectNear(line[k], want[0].sParams[k], what + " line " + names[k]);

            for (const Reader& r : readers()) {
                const RFFile back = r.read(text);
                const std::string pair = what + " read by " + r.label;
                ASSERT_EQ(back.s2pData.size(), want.size()) << pair;
                for (std::size_t i = 0; i < want.size(); ++i) {
                    EXPECT_NEAR(back.s2pData[i].freq, want[i].freq, 1e-9) << pair;
                    for (std::size_t k = 0; k < 4; ++k)
                        expectNear(back.s2pData[i].sParams[k], want[i].sParams[k], pair + " " + names[k]);
                }
                EXPECT_EQ(back.referenceImpedances, std::vector<double>(2, wantReference)) << pair;
            }
        }
    }
}

TEST(TwoPortOrder, AFileOfTheOldLayoutIsStillReadExchanged) {
    // As the program wrote two-ports before: S11, S12, S21, S22 behind the marker line.
    const std::string old =
        "! by Korvex App\n! Date: 2024-03-05 14:07:09.123\n# Hz S RI R 50\n"
        "1000000000 0.100000000 0.200000000 -0.003000000 0.004000000 5.000000000 -6.000000000 "
        "0.700000000 0.800000000 \n";
    const Complex s21(5, -6), s12(-0.003, 0.004);
    for (const Reader& r : readers()) {
        const RFFile back = r.read(old);
        ASSERT_EQ(back.s2pData.size(), 1u) << r.label;
        EXPECT_EQ(back.s2pData[0].sParams[1], s21) << r.label;
        EXPECT_EQ(back.s2pData[0].sParams[2], s12) << r.label;
        // Saved again, it is written in Touchstone order without the marker, and reads the same.
        const std::string again = _buildSnPContent(back, {}, kAt).first;
        EXPECT_EQ(again.find(kOldOrderMarker), std::string::npos) << r.label;
        EXPECT_EQ(firstLineValues(again)[1], s21) << r.label;
        EXPECT_EQ(_parseContent("again.s2p", again).s2pData[0].sParams[1], s21) << r.label;
    }
}

// scikit-rf, which knows nothing of this program, reads the gain where it was written. Skipped
// where python3 with scikit-rf is not installed.
TEST(TwoPortOrder, ScikitRfReadsTheGainAsTheGain) {
    const test::ScratchFolder folder("korvex_two_port_order");
    const auto& dir = folder.path();
    const RFFile set = amplifier({75, 75});
    std::vector<std::string> paths;
    for (const Writer& w : writers()) {
        const auto path = dir / (std::to_string(paths.size()) + ".s2p");
        std::ofstream(path) << w.write(set);
        paths.push_back(path.string());
    }
    const auto found = test::scikitRfRows(
        "import skrf, sys\n"
        "for p in sys.argv[1:]:\n"
        "    n = skrf.Network(p)\n"
        "    s = n.s[0]\n"
        "    print('row %.6f %.6f %.6f %.6f %.3f' % (20*np.log10(abs(s[1,0])), np.angle(s[1,0], deg=True),\n"
        "          20*np.log10(abs(s[0,1])), np.angle(s[0,1], deg=True), n.z0[0,1].real))\n",
        paths);
    std::filesystem::remove_all(dir);
    if (!found) GTEST_SKIP() << "python3 with scikit-rf is not installed";
    const std::vector<std::string>& rows = *found;
    ASSERT_EQ(rows.size(), paths.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double s21db = 0, s21deg = 0, s12db = 0, s12deg = 0, z0 = 0;
        ASSERT_EQ(std::sscanf(rows[i].c_str(), "%lf %lf %lf %lf %lf", &s21db, &s21deg, &s12db, &s12deg, &z0),
                  5);
        const std::string what = writers()[i].label;
        EXPECT_NEAR(s21db, 15.0, 1e-6) << what;
        EXPECT_NEAR(s21deg, 120.0, 1e-4) << what;
        EXPECT_NEAR(s12db, -30.0, 1e-6) << what;
        EXPECT_NEAR(s12deg, -70.0, 1e-4) << what;
        EXPECT_NEAR(z0, 75.0, 1e-9) << what;
    }
}

}  // namespace korvex::two_port_order_test

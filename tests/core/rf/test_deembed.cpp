#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "rf/complex.h"
#include "rf/deembed.h"
#include "rf/number_text.h"
#include "rf/touchstone_reader.h"
#include "scratch_folder.h"

using korvex::CMatrix;
using korvex::Complex;
using korvex::DeembedFixture;
using korvex::DeembedService;
using korvex::TouchstonePoint;
using S = std::array<Complex, 4>;  // S11, S21, S12, S22

namespace {

constexpr double kZ0 = 50.0;

// Chain matrices by the textbook conversions, independent of the transfer matrices under test.
CMatrix toAbcd(const S& s) {
    const Complex one{1, 0};
    const Complex s11 = s[0], s21 = s[1], s12 = s[2], s22 = s[3];
    const Complex twoS21 = s21 * 2.0;
    return {((one + s11) * (one - s22) + s12 * s21) / twoS21,
            ((one + s11) * (one + s22) - s12 * s21) * kZ0 / twoS21,
            ((one - s11) * (one - s22) - s12 * s21) / (twoS21 * kZ0),
            ((one - s11) * (one + s22) + s12 * s21) / twoS21};
}

S fromAbcd(const CMatrix& m) {
    const Complex den = m.a + m.b / kZ0 + m.c * kZ0 + m.d;
    return {(m.a + m.b / kZ0 - m.c * kZ0 - m.d) / den, Complex{2, 0} / den,
            (m.a * m.d - m.b * m.c) * 2.0 / den, (-m.a + m.b / kZ0 - m.c * kZ0 + m.d) / den};
}

S cascade(const S& a, const S& b, const S& c) {
    return fromAbcd(toAbcd(a) * toAbcd(b) * toAbcd(c));
}

S flipped(const S& s) {
    return {s[3], s[2], s[1], s[0]};
}

// Frequency-dependent, mismatched and lossy fixtures with S11 != S22 (and S21 != S12 at the input),
// so a wrong port swap shows.
S inputFixture(double f) {
    return {Complex::fromPolar(0.12, 0.3 * f), Complex::fromPolar(0.93, -1.1 * f),
            Complex::fromPolar(0.9, -1.0 * f), Complex::fromPolar(0.05, -0.7 * f)};
}
S outputFixture(double f) {
    return {Complex::fromPolar(0.02, 1.0), Complex::fromPolar(0.88, -0.6 * f),
            Complex::fromPolar(0.88, -0.6 * f), Complex::fromPolar(0.2, 0.4 * f)};
}
// An amplifier: far from reciprocal.
S device(double f) {
    return {Complex::fromPolar(0.3, -0.5 * f), Complex::fromPolar(10.0, 2.0 - f),
            Complex::fromPolar(0.01, 0.2 * f), Complex::fromPolar(0.25, 0.9)};
}

TouchstonePoint point(double f, const S& s) {
    return {f, korvex::SParamList{s[0], s[1], s[2], s[3]}};
}

std::string touchstoneRi(const std::vector<double>& freqsGHz, S (*fixture)(double), bool flip) {
    std::string text = "! fixture\n# Hz S RI R 50\n";
    for (double f : freqsGHz) {
        const S s = flip ? flipped(fixture(f)) : fixture(f);
        text += korvex::toShortString(f * 1e9);
        for (const auto& v : s) {
            text += ' ';
            text += korvex::toShortString(v.re);
            text += ' ';
            text += korvex::toShortString(v.im);
        }
        text += "\n";
    }
    return text;
}

void expectSame(const korvex::SParamList& got, const S& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), 4u) << what;
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[k].re, want[k].re, tol) << what << " value " << k;
        EXPECT_NEAR(got[k].im, want[k].im, tol) << what << " value " << k;
    }
}

class DeembedFiles : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) {
        const auto path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    korvex::test::ScratchFolder folder_{"korvex_deembed"};
};

const std::vector<double> kFreqs = {1.0, 1.5, 2.0, 2.5, 3.0};

std::vector<TouchstonePoint> measured() {
    std::vector<TouchstonePoint> dut;
    for (double f : kFreqs) dut.push_back(point(f, cascade(inputFixture(f), device(f), outputFixture(f))));
    return dut;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const korvex::Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST_F(DeembedFiles, RecoversTheDeviceFromAHandBuiltCascade) {
    const auto in = write("in.s2p", touchstoneRi(kFreqs, inputFixture, false));
    const auto out = write("out.s2p", touchstoneRi(kFreqs, outputFixture, false));
    const auto inFlipped = write("in_rev.s2p", touchstoneRi(kFreqs, inputFixture, true));
    const auto outFlipped = write("out_rev.s2p", touchstoneRi(kFreqs, outputFixture, true));

    struct Case {
        std::string in, out;
        bool flipIn, flipOut;
    } cases[] = {{in, out, false, false},
                 {inFlipped, out, true, false},
                 {in, outFlipped, false, true},
                 {inFlipped, outFlipped, true, true}};
    for (const auto& c : cases) {
        const auto got = DeembedService::apply(measured(), c.flipIn, c.flipOut, c.in, c.out);
        ASSERT_EQ(got.size(), kFreqs.size());
        for (std::size_t i = 0; i < kFreqs.size(); ++i) {
            EXPECT_NEAR(got[i].freq, kFreqs[i], 1e-12);
            expectSame(got[i].sParams, device(kFreqs[i]), 1e-9, c.in + " " + c.out);
        }
    }
    // A fixture in the wrong orientation does not give the device back.
    const auto wrong = DeembedService::apply(measured(), false, false, inFlipped, out);
    EXPECT_GT(std::abs(wrong[0].sParams[0].re - device(1.0)[0].re), 1e-3);
}

TEST(Deembed, OneSideAndFixturesHeldInMemory) {
    const DeembedFixture input{"in.s2p", {point(1.0, inputFixture(1.0)), point(2.0, inputFixture(2.0))}, {}};
    std::vector<TouchstonePoint> dut;
    for (double f : {1.0, 2.0}) dut.push_back(point(f, cascade(inputFixture(f), device(f), S{0, 1, 1, 0})));
    const auto got = DeembedService::apply(dut, false, false, &input, nullptr);
    for (std::size_t i = 0; i < 2; ++i) expectSame(got[i].sParams, device(dut[i].freq), 1e-9, "input only");

    // An ideal through leaves the device as it is.
    const DeembedFixture thru{"thru.s2p", {point(1.0, S{0, 1, 1, 0})}, {}};
    const auto same = DeembedService::apply(dut, true, false, &thru, &thru);
    ASSERT_EQ(same.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(same[i].sParams[k].re, dut[i].sParams[k].re, 1e-12);
            EXPECT_NEAR(same[i].sParams[k].im, dut[i].sParams[k].im, 1e-12);
        }
}

// Devices that transmit nothing or next to nothing, and an amplifier, behind non-reciprocal
// fixtures: the values scikit-rf gives for `fixture.flipped().inv ** device` (the input fixture
// stored with its port 1 at the device, as the flip takes it) and `in.inv ** device ** out.inv`
// (both stored in the cascade's orientation).
TEST_F(DeembedFiles, DevicesThatTransmitLittleOrNothingMatchAnIndependentCascade) {
    const auto in = write("in_nr.s2p",
                          "# GHz S RI R 50\n1 0.1 0.05 0.8 -0.3 0.6 -0.2 0.2 -0.1\n"
                          "4 -0.2 0.1 -0.3 -0.75 -0.2 -0.55 0.3 0.2\n");
    const auto out = write("out_nr.s2p",
                           "# GHz S RI R 50\n1 0.05 -0.2 0.7 0.4 0.55 0.35 -0.15 0.1\n"
                           "4 0.25 0.05 -0.6 0.45 -0.5 0.3 0.1 -0.3\n");
    struct Case {
        const char* device;
        S measured[2];  // at 1 and 4 GHz
        S inFlipped[2];
        S bothAsStored[2];
    } cases[] = {
        {"port 2 open",
         {S{{{0.25, -0.15}, {}, {}, {1, 0}}}, S{{{-0.1, 0.28}, {}, {}, {1, 0}}}},
         {S{{{0.12830660279108497, -0.014163715892522369}, {}, {}, {1, 0}}},
          S{{{0.9119021687862858, 0.5568009330326134}, {}, {}, {1, 0}}}},
         {S{{{0.42091369069443413, -0.07846300505976386}, {}, {}, {2.274760985258796, -2.2060000941930014}}},
          S{{{0.12210407076104196, -0.3695997670124257}, {}, {}, {1.135902636916835, 1.6632860040567956}}}}},
        {"one-port saved as a two-port",
         {S{{{0.4, 0.2}, {}, {}, {}}}, S{{{-0.3, -0.3}, {}, {}, {}}}},
         {S{{{-0.018475750577367334, 0.6928406466512701}, {}, {}, {}}},
          S{{{-0.4267838230102385, 1.9095437963362496}, {}, {}, {}}}},
         {S{{{0.2703639514731368, 0.48873483535528583}, {}, {}, {-0.034002040122407345, -0.36722203332199943}}},
          S{{{-0.32546952561281406, 1.1340258942735786}, {}, {}, {-0.8838482596793117, 0.031286664059444635}}}}},
        {"S21 1e-9, S12 2e-9",
         {S{{{0.2, 0.1}, {1e-9, 0}, {2e-9, 0}, {0.3, -0.2}}}, S{{{-0.1, 0.2}, {1e-9, 0}, {2e-9, 0}, {0.2, 0.3}}}},
         {S{{{-0.23659889094269884, 0.30314232902033267},
             {1.567467652495379e-09, 4.916820702402959e-10},
             {2.2920517560073937e-09, 8.133086876155266e-10},
             {0.3, -0.2}}},
          S{{{0.7272424002335183, 0.7339143488595139},
             {-8.306576039364497e-10, 1.9140152620824817e-09},
             {-1.2910220591301456e-09, 2.7338309495016896e-09},
             {0.2, 0.3}}}},
         {S{{{0.08768433638899953, 0.17935432443204452},
             {1.751822669160254e-09, -2.656774074868933e-10},
             {5.757524206972548e-09, -1.3791817691604334e-09},
             {-0.0847058823529411, -1.2988235294117652}}},
          S{{{0.008980915554446856, -0.2823999002120493},
             {1.8405666619047465e-09, -1.374145774508398e-09},
             {5.820163367373276e-09, -5.713279258873418e-09},
             {-1.5209988649262203, 1.3734392735527807}}}}},
        {"amplifier",
         {S{{{0.3, -0.1}, {4.2, 3.1}, {0.02, -0.015}, {0.25, 0.1}}},
          S{{{-0.2, -0.25}, {-3.5, 2.8}, {-0.012, 0.02}, {0.1, -0.3}}}},
         {S{{{0.14472023559108116, 0.11274716028607494},
             {4.83298275136727, 6.602440050483804},
             {0.02768195204038704, -0.008666386201093813},
             {0.2382856541859487, 0.07593184686579724}}},
          S{{{-0.3312017151517394, 1.6020404391379883},
             {-0.11799061102280628, -8.80427309355709},
             {-0.010985842605256346, -0.03132517650537834},
             {0.07558629357187743, -0.24865959413004102}}}},
         {S{{{0.42049260996557397, 0.12007748691348952},
             {6.300244941831208, 4.434650326092746},
             {0.045078803065019865, -0.04204697456180163},
             {0.38969237171586923, -0.6366295276851462}}},
          S{{{-0.3731049974150231, 0.8376279233267613},
             {-2.0111875527630656, 9.341719295293824},
             {0.02426046259145581, 0.08487981415401688},
             {0.18619576617255656, 0.1441707626682281}}}}},
    };
    const double freqs[] = {1.0, 4.0};
    for (const Case& c : cases) {
        const std::vector<TouchstonePoint> dut = {point(1.0, c.measured[0]), point(4.0, c.measured[1])};
        const auto inOnly = DeembedService::apply(dut, true, false, in, "");
        const auto both = DeembedService::apply(dut, false, false, in, out);
        for (std::size_t i = 0; i < 2; ++i)
            for (const auto& [got, want, how] : {std::tuple{&inOnly, &c.inFlipped[i], "input flipped"},
                                                 std::tuple{&both, &c.bothAsStored[i], "both as stored"}})
                for (std::size_t k = 0; k < 4; ++k) {
                    // Relative to each value: a transmission of 1e-9 is kept to its own digits, and
                    // one that is zero stays exactly zero.
                    const Complex g = (*got)[i].sParams[k];
                    EXPECT_LE((g - (*want)[k]).abs(), 1e-12 * (*want)[k].abs())
                        << c.device << ", " << how << ", " << freqs[i] << " GHz, value " << k << ": " << g.re
                        << " " << g.im;
                }
    }
}

TEST_F(DeembedFiles, PointsBeyondAFixturesBandAreCountedPerSide) {
    // A set of 0.5 to 4 GHz through an input fixture of 1.6 to 2.4 GHz and a full-band output one.
    std::vector<double> setFreqs;
    for (double f = 0.5; f <= 4.0; f += 0.25) setFreqs.push_back(f);
    std::vector<TouchstonePoint> dut;
    for (double f : setFreqs) dut.push_back(point(f, cascade(inputFixture(f), device(f), outputFixture(f))));
    const auto narrow = write("narrow.s2p", touchstoneRi({1.6, 2.0, 2.4}, inputFixture, false));
    const auto full = write("full.s2p", touchstoneRi(setFreqs, outputFixture, false));

    DeembedService::FixtureFills filled;
    filled.output.below = 99;  // what a reused report held before is not kept
    const auto got =
        DeembedService::apply(dut, false, false, narrow, full, {}, {}, nullptr, nullptr, &filled);
    EXPECT_EQ(filled.input.below, 5u);  // 0.5 to 1.5 GHz
    EXPECT_EQ(filled.input.above, 7u);  // 2.5 to 4 GHz
    EXPECT_EQ(filled.input.read, setFreqs.size());
    EXPECT_EQ(filled.output.filled(), 0u);
    EXPECT_EQ(korvex::endValueText(filled.input, "narrow.s2p"),
              "12 of 15 points lie beyond the band of narrow.s2p (1.6 to 2.4 GHz) and hold its end values (5 "
              "below, 7 above)");
    // Within the band the device comes back; beyond it the fixture's end values stood in, which the
    // count above reports, so the device does not.
    expectSame(got[6].sParams, device(2.0), 1e-9, "2 GHz");
    EXPECT_GT(std::abs(got[0].sParams[0].re - device(0.5)[0].re), 1e-3);
}

TEST(Deembed, WithoutFixturesTheVeryPointsComeBack) {
    auto dut = measured();
    const auto* data = dut.data();
    const auto got = DeembedService::apply(std::move(dut), true, true, "", "");
    EXPECT_EQ(got.data(), data);
    // An empty device list comes back before any fixture is looked at.
    EXPECT_TRUE(DeembedService::apply({}, false, false, "/no/such/file.s2p", "").empty());
}

TEST(Deembed, YieldsBeforeEveryHundredthPoint) {
    const DeembedFixture thru{"thru.s2p", {point(1.0, S{0, 1, 1, 0})}, {}};
    std::vector<TouchstonePoint> dut(250, point(1.0, device(1.0)));
    std::vector<std::size_t> calls;
    DeembedService::apply(dut, false, false, &thru, nullptr, [&](std::size_t n) { calls.push_back(n); });
    EXPECT_EQ(calls, (std::vector<std::size_t>{100, 200}));
}

TEST_F(DeembedFiles, Refusals) {
    const std::string notTwoPort = "Not a 2-port S2P file (requires 4 S-parameters): ";
    const std::string dutMessage = "DUT file must be 2-port S2P (requires 4 S-parameters).";
    const auto good = write("good.s2p", touchstoneRi(kFreqs, inputFixture, false));

    const std::vector<TouchstonePoint> onePort = {{1.0, korvex::SParamList{Complex{0.5, 0}}}};
    EXPECT_EQ(errorOf([&] { DeembedService::apply(onePort, false, false, good, ""); }), dutMessage);
    auto shortLater = measured();
    shortLater[3].sParams.resize(1);
    EXPECT_EQ(errorOf([&] { DeembedService::apply(shortLater, false, false, good, ""); }), dutMessage);

    const auto missing = (folder_ / "missing.s2p").string();
    EXPECT_EQ(errorOf([&] { DeembedService::apply(measured(), false, false, good, missing); }),
              "File not found: " + missing);
    const auto prose = write("notes.s2p", "! only a comment\n# GHz S RI R 50\n1 2 3 4 5\n");
    EXPECT_EQ(errorOf([&] { DeembedService::_loadFixture(prose); }), "Failed to read S2P data: " + prose);

    // A four-port (33 tokens a record) and a one-port (3 tokens a record) picked as a fixture,
    // even where their token count also divides into records of nine.
    std::string fourPort = "# GHz S RI R 50\n";
    for (int p = 1; p <= 3; ++p) {
        fourPort += std::to_string(p);
        for (int k = 0; k < 32; ++k) fourPort += " 0." + std::to_string(k % 7 + 1);
        fourPort += "\n";
    }
    const auto s4p = write("quad.s4p", fourPort);
    EXPECT_EQ(errorOf([&] { DeembedService::_loadFixture(s4p); }), notTwoPort + s4p);
    const auto s1p =
        write("ant.s2p", "# GHz S MA R 50\n1 0.5 10\n2 0.5 20\n3 0.5 30\n4 0.5 40\n5 0.5 50\n6 0.5 60\n");
    EXPECT_EQ(
        errorOf([&] { DeembedService::apply(measured(), false, false, "", s1p); }),
        s1p + ": its data are 1-port, not 2-port: each data line holds the 3 values of a one-port record");
    const auto single = write("single.s1p", "1 0.5 0.1\n");
    EXPECT_EQ(errorOf([&] { DeembedService::_loadFixture(single); }), notTwoPort + single);

    const DeembedFixture threeValues{"odd.s2p", {{1.0, korvex::SParamList(3)}}, {}};
    EXPECT_EQ(errorOf([&] { DeembedService::apply(measured(), false, false, nullptr, &threeValues); }),
              notTwoPort + "odd.s2p");
}

// A fixture that does not transmit at a frequency has no inverse there: nothing can be said of the
// device behind it, so the whole apply is refused, naming the file, the frequency and what is zero.
TEST_F(DeembedFiles, AFixtureThatDoesNotTransmitIsRefused) {
    const auto gap = write("gap.s2p",
                           "# GHz S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n2.5 0.5 0 0 0 0 0 0.5 0\n"
                           "4 0.1 0 0.9 0 0.9 0 0.1 0\n");
    const auto iso = write("iso.s2p", "# GHz S RI R 50\n1 0.1 0 0.9 0 0 0 0.1 0\n4 0.1 0 0.8 0 0 0 0.1 0\n");
    const auto rev = write("rev.s2p", "# GHz S RI R 50\n1 0.1 0 0 0 0.9 0 0.1 0\n4 0.1 0 0 0 0.8 0 0.1 0\n");
    // Referred to 75 ohms, so the fixture is renormalised before it is used: the zero is judged as
    // the file gives it.
    const auto iso75 = write("iso75.s2p", "# GHz S RI R 75\n1 0.1 0 0.9 0 0 0 0.1 0\n4 0.1 0 0.8 0 0 0 0.1 0\n");
    std::vector<TouchstonePoint> dut;
    for (double f : {1.0, 2.5, 4.0}) dut.push_back(point(f, device(f)));
    const std::string tail = ", so it cannot be removed";
    struct Case {
        std::string in, out;
        bool flip;
        std::string cause;
    } cases[] = {
        {gap, "", false, gap + ": the fixture does not transmit at 2.5 GHz (S21 = S12 = 0)" + tail},
        {"", iso, true, iso + ": the fixture does not transmit at 1.0 GHz (S12 = 0)" + tail},
        {rev, "", true, rev + ": the fixture does not transmit at 1.0 GHz (S21 = 0)" + tail},
        {iso75, "", false, iso75 + ": the fixture does not transmit at 1.0 GHz (S12 = 0)" + tail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { DeembedService::apply(dut, c.flip, c.flip, c.in, c.out); }), c.cause);
    // Between its points the gap fixture transmits, and there it is removed.
    const std::vector<TouchstonePoint> between = {point(2.0, device(2.0))};
    EXPECT_EQ(DeembedService::apply(between, false, false, gap, "").size(), 1u);
}

// Where the removal's one divisor is exactly zero no device behind the fixture gives the
// measurement: a quotient there would make one up (S11 = S21 = S12 = 0), so the apply is refused,
// naming the file, the frequency and the values met, on either side and through a flip.
TEST_F(DeembedFiles, AMeasurementNoDeviceGivesIsRefused) {
    // S21·S12 + S22·(m11 - S11) = 0.25 + 0.25·(-0.5 - 0.5) = 0 at 2 GHz only.
    const auto fix = write("fix.s2p",
                           "# GHz S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n2 0.5 0 0.5 0 0.5 0 0.25 0\n"
                           "3 0.1 0 0.9 0 0.9 0 0.1 0\n");
    const S amp = device(2.0);
    const auto at2 = [&](const S& s) { return std::vector<TouchstonePoint>{point(1.5, amp), point(2.0, s)}; };
    const S reflectsIn = {Complex{-0.5, 0}, amp[1], amp[2], amp[3]};
    const S reflectsOut = {amp[0], amp[1], amp[2], Complex{-0.5, 0}};
    const std::string in = fix +
                           ": the fixture cannot be removed at 2.0 GHz: no device behind it gives the "
                           "measured S11 = -0.5 (S21·S12 + S22·(measured S11 - S11) = 0 with the "
                           "fixture's S11 = 0.5, S21 = 0.5, S12 = 0.5, S22 = 0.25)";
    // The output fixture's port 2 faces the instrument: flipped, the file's S11 is that port.
    const std::string out = fix +
                            ": the fixture cannot be removed at 2.0 GHz: no device behind it gives the "
                            "measured S22 = -0.5 (S21·S12 + S11·(measured S22 - S22) = 0 with the "
                            "fixture's S22 = 0.5, S21 = 0.5, S12 = 0.5, S11 = 0.25)";
    EXPECT_EQ(errorOf([&] { DeembedService::apply(at2(reflectsIn), false, false, fix, ""); }), in);
    EXPECT_EQ(errorOf([&] { DeembedService::apply(at2(reflectsOut), false, true, "", fix); }), out);
    // Any other measurement there is de-embedded.
    EXPECT_EQ(DeembedService::apply(at2(reflectsOut), false, false, fix, "").size(), 2u);
}

// Where the exact device lies beyond the largest double, an infinity would be shown as measured: the
// apply is refused as the zero divisor is, naming the file, the frequency, the value beyond and what
// led there, on either side and through a flip; a device within the range there is de-embedded.
TEST_F(DeembedFiles, ADeviceBeyondTheLargestNumberIsRefused) {
    const auto tiny = write("tiny.s2p", "# GHz S RI R 50\n1 0 0 1e-160 0 1e-160 0 0 0\n");
    const S reflects = {Complex{0.1, 0.05}, {0.5, 0}, {0.5, 0}, {0.2, 0}};
    const std::string fixtureValues = " with the fixture's S11 = 0.0, S21 = 1e-160, S12 = 1e-160, S22 = 0.0)";
    const std::string head =
        tiny + ": the fixture cannot be removed at 1.0 GHz: the device behind it would have ";
    struct Case {
        const char* what;
        S measured;
        bool flipIn, flipOut, output;
        std::string cause;  // empty: de-embedded
    } cases[] = {
        {"input side", reflects, false, false, false,
         head + "S11 beyond ±1.8e308, the largest number held (measured S11 = 0.1 + j0.05" + fixtureValues},
        {"output side", flipped(reflects), false, false, true,
         head + "S22 beyond ±1.8e308, the largest number held (measured S22 = 0.1 + j0.05 with the fixture's "
                "S22 = 0.0, S21 = 1e-160, S12 = 1e-160, S11 = 0.0)"},
        {"input side, flipped", reflects, true, false, false,
         head + "S11 beyond ±1.8e308, the largest number held (measured S11 = 0.1 + j0.05" + fixtureValues},
        // A measured transmission of 1e-160 through 1e-160 each way leaves an ordinary device.
        {"no reflection", {Complex{0, 0}, {1e-160, 0}, {1e-160, 0}, {0.2, 0}}, false, false, false, ""},
    };
    for (const Case& c : cases) {
        const std::vector<TouchstonePoint> dut = {point(1.0, c.measured)};
        const std::string in = c.output ? "" : tiny;
        const std::string out = c.output ? tiny : "";
        if (c.cause.empty()) {
            std::vector<TouchstonePoint> got;
            ASSERT_NO_THROW(got = DeembedService::apply(dut, c.flipIn, c.flipOut, in, out)) << c.what;
            for (const Complex& v : got[0].sParams)
                EXPECT_TRUE(std::isfinite(v.re) && std::isfinite(v.im)) << c.what;
            EXPECT_NEAR(got[0].sParams[1].re, 1.0, 1e-12) << c.what;
            continue;
        }
        EXPECT_EQ(errorOf([&] { DeembedService::apply(dut, c.flipIn, c.flipOut, in, out); }), c.cause)
            << c.what;
    }
}

// A fixture that passes 1e-160 or less each way: S21·S12 lies at or below the least a double holds,
// while the device behind it is an ordinary one. Its values are those the measurement names,
// solved in long double, whose exponent reaches far below these products; only an exact zero
// divisor is refused. Each case is also run on the output side, with the ports exchanged.
TEST_F(DeembedFiles, AFixtureOfTinyTransmissionKeepsTheDevice) {
    if (std::numeric_limits<long double>::min_exponent10 > -4000)
        GTEST_SKIP() << "the reference needs a long double of wider range than a double";
    using Wide = std::complex<long double>;
    const auto wide = [](const Complex& c) { return Wide(c.re, c.im); };
    // The device at the fixture's port 2, by the textbook solution of the forward cascade
    // m11 = x11 + x21·x12·d11 / g, m21 = x21·d21 / g, m12 = x12·d12 / g, m22 = d22 + x22·d21·d12 / g,
    // g = 1 - x22·d11.
    const auto solved = [&](const S& m, const S& x) {
        const Wide e = wide(m[0]) - wide(x[0]);
        const Wide d11 = e / (wide(x[1]) * wide(x[2]) + wide(x[3]) * e);
        const Wide g = Wide(1) - wide(x[3]) * d11;
        const Wide d21 = wide(m[1]) * g / wide(x[1]), d12 = wide(m[2]) * g / wide(x[2]);
        return std::array<Wide, 4>{d11, d21, d12, wide(m[3]) - wide(x[3]) * d21 * d12 / g};
    };
    const double p600 = std::ldexp(1.0, -600), p126 = std::ldexp(1.0, -126);
    struct Case {
        const char* what;
        S fixture, measured;
        bool refused;
    } cases[] = {
        // S21·S12 = 1e-320, a subnormal of four digits; the triple product below it as well.
        {"1e-160 each way",
         {Complex{0, 0}, {1e-160, 0}, {1e-160, 0}, {0.5, 0}},
         {Complex{0, 0}, {3e-161, 1e-161}, {4e-161, 0}, {0.3, -0.1}},
         false},
        // S21·S12 = 2e-326 rounds to zero in a double.
        {"1e-163 each way",
         {Complex{0.1, 0}, {1e-163, 0}, {2e-163, 0}, {0.2, 0.1}},
         {Complex{0.1, 0}, {3e-164, 0}, {0, 4e-164}, {0.3, 0}},
         false},
        // Both terms of the divisor near 3e-322, the measured S11 a subnormal.
        {"complex and unequal",
         {Complex{0, 0}, {1e-161, 2e-162}, {3e-161, -1e-161}, {0.3, -0.1}},
         {Complex{1e-321, 0}, {5e-162, 1e-163}, {0, 7e-162}, {-0.2, 0.4}},
         false},
        // 2^-1200 - 2^-126·2^-1074 is exactly zero; one step beside it, 2^-1252, is not.
        {"an exact zero far below a double",
         {Complex{0, 0}, {p600, 0}, {p600, 0}, {-p126, 0}},
         {Complex{std::ldexp(1.0, -1074), 0}, {0.5, 0}, {0.5, 0}, {0.1, 0}},
         true},
        {"one step from that zero",
         {Complex{0, 0}, {p600, 0}, {p600, 0}, {-p126 * (1 - 0x1p-53), 0}},
         {Complex{std::ldexp(1.0, -1074), 0}, {p600, 0}, {p600, 0}, {0.1, 0}},
         false},
    };
    for (const Case& c : cases) {
        for (const bool outputSide : {false, true}) {
            const std::string what = std::string(c.what) + (outputSide ? ", output side" : ", input side");
            const S m = outputSide ? flipped(c.measured) : c.measured;
            const DeembedFixture fixture{
                "tiny.s2p", {point(2.0, outputSide ? flipped(c.fixture) : c.fixture)}, {}};
            const std::vector<TouchstonePoint> dut = {point(2.0, m)};
            if (c.refused) {
                EXPECT_NE(errorOf([&] {
                              DeembedService::apply(dut, false, false, outputSide ? nullptr : &fixture,
                                                    outputSide ? &fixture : nullptr);
                          }).find("tiny.s2p: the fixture cannot be removed at 2.0 GHz"),
                          std::string::npos)
                    << what;
                continue;
            }
            std::vector<TouchstonePoint> got;
            ASSERT_NO_THROW(got = DeembedService::apply(dut, false, false, outputSide ? nullptr : &fixture,
                                                        outputSide ? &fixture : nullptr))
                << what;
            const auto want = solved(c.measured, c.fixture);
            for (std::size_t k = 0; k < 4; ++k) {
                const Complex g = got[0].sParams[outputSide ? 3 - k : k];
                const long double off = std::abs(Wide(g.re, g.im) - want[k]);
                EXPECT_LE(off, 1e-14L * std::abs(want[k]))
                    << what << ", value " << k << ": " << g.re << " " << g.im;
            }
        }
    }
}

// At a frequency the fixture holds, its own point is used: a small transmission beside large ones
// is neither rounded away nor taken for none.
TEST_F(DeembedFiles, AFixturesOwnPointStandsAtItsFrequency) {
    const auto weak = write("weak.s2p",
                            "# GHz S RI R 50\n1 0.1 0 0.5 0 0.5 0 0.1 0\n"
                            "2 0.1 0 1e-300 0 2e-300 0 0.1 0\n3 0.1 0 0.5 0 0.5 0 0.1 0\n");
    const auto fixture = DeembedService::_loadFixture(weak);
    const auto s = korvex::deembed::_interpS(fixture.points, 2.0);
    EXPECT_EQ(s[1].re, 1e-300);
    EXPECT_EQ(s[2].re, 2e-300);
    const auto result = DeembedService::apply({point(2.0, device(2.0))}, false, false, weak, "");
    ASSERT_EQ(result.size(), 1u);
    // S21·S12 underflows beside S22·(m11 - S11): what lies behind reflects 1/S22.
    EXPECT_NEAR(result[0].sParams[0].re, 10.0, 1e-12);
    EXPECT_NEAR(result[0].sParams[0].im, 0.0, 1e-12);
}

TEST_F(DeembedFiles, FixturesTakeTheReadersVerdictAndTheNameRule) {
    const std::string amp = touchstoneRi(kFreqs, device, false);
    // The amplifier's last record cut after S21: 1 + 4 values left over.
    const std::string cut = amp.substr(0, amp.rfind('\n', amp.size() - 2) + 1) + "3e9 0.1 0.2 0.3 0.4\n";
    const std::string onePort = "# GHz S RI R 50\n1 0.11 -0.2\n2 0.13 -0.3\n3 0.17 -0.4\n";
    // Three one-port records and a fourth cut short: nine values and two over, as a two-port of
    // one record it was applied.
    const std::string truncOnePort = onePort + "4 0.19\n";
    // A two-port with the noise parameters of version 1 after its S records.
    const std::string noise = amp + "1.5 1.2 0.4 30 0.35\n2.5 1.5 0.45 60 0.4\n";
    enum class Want { taken, warned, refused, asReaderSays };
    struct Case {
        const char* name;
        std::string text;
        Want want;
    } cases[] = {
        {"amp.s2p", amp, Want::taken},
        {"amp.snp", amp, Want::taken},
        {"cut.s2p", cut, Want::warned},
        {"trunc.s1p", truncOnePort, Want::refused},
        {"one.s1p", onePort, Want::refused},
        {"two.s1p", amp, Want::refused},
        {"one.s2p", onePort, Want::refused},
        {"v1_noise.s2p", noise, Want::taken},
        {"v1_noise.snp", noise, Want::asReaderSays},
        {"trunc33.snp", truncOnePort + "5 0.21 -0.5 6 0.23 -0.6 7 0.29 -0.7 8 0.31 -0.8 9 0.37 -0.9 10 0.41",
         Want::asReaderSays},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.name, c.text);
        // What every other way in makes of the same file.
        std::string readerCause;
        korvex::TouchstoneRead read;
        try {
            read = korvex::readSharedTouchstone(c.name, c.text);
        } catch (const korvex::Error& e) {
            readerCause = e.what();
        }
        std::vector<std::string> warnings;
        std::optional<DeembedFixture> fixture;
        std::string cause;
        try {
            fixture = DeembedService::_loadFixture(path, &warnings);
        } catch (const korvex::Error& e) {
            cause = e.what();
        }
        if (!readerCause.empty()) {
            EXPECT_EQ(cause, path + ": " + readerCause) << c.name;
        } else if (read.file.portCount() != 2) {
            EXPECT_EQ(cause, "Not a 2-port S2P file (requires 4 S-parameters): " + path) << c.name;
        } else {
            ASSERT_TRUE(fixture) << c.name << ": " << cause;
            ASSERT_EQ(fixture->points.size(), read.file.s2pData.size()) << c.name;
            for (std::size_t p = 0; p < fixture->points.size(); ++p)
                EXPECT_EQ(fixture->points[p].sParams, read.file.s2pData[p].sParams)
                    << c.name << " point " << p;
            EXPECT_EQ(warnings, read.warnings) << c.name;
        }
        if (c.want == Want::asReaderSays) continue;
        EXPECT_EQ(fixture.has_value(), c.want != Want::refused) << c.name << ": " << cause;
        EXPECT_EQ(!warnings.empty(), c.want == Want::warned) << c.name;
    }
}

TEST(DeembedMaths, InterpolationAlongTheFixture) {
    using korvex::deembed::_interpS;
    const std::vector<TouchstonePoint> fx = {point(1.0, S{{{0, 0}, {1, 0}, {1, 0}, {0, 0}}}),
                                             point(2.0, S{{{0.2, -0.4}, {0, 1}, {0, 1}, {0.4, 0}}})};
    const auto at = [&](double f) { return _interpS(fx, f); };
    EXPECT_NEAR(at(1.25)[0].re, 0.05, 1e-15);
    EXPECT_NEAR(at(1.25)[0].im, -0.1, 1e-15);
    EXPECT_NEAR(at(1.5)[1].re, 0.5, 1e-15);
    EXPECT_NEAR(at(1.5)[1].im, 0.5, 1e-15);
    EXPECT_NEAR(at(3.0)[3].re, 0.4, 1e-15);  // beyond the range: the last point
    EXPECT_NEAR(at(0.5)[1].re, 1.0, 1e-15);  // below it: the first
    const auto thru = _interpS({}, 1.0);
    EXPECT_NEAR(thru[1].re, 1.0, 0.0);
    EXPECT_NEAR(thru[0].abs(), 0.0, 0.0);

    // A frequency that is not a number: no neighbouring pair need hold f, and then the last point
    // stands; two equal frequencies behind it never divide by zero.
    const double nan = std::nan("");
    const std::vector<TouchstonePoint> broken = {point(1.0, S{{{0.1, 0}}}), point(nan, S{{{0.9, 0}}}),
                                                 point(3.0, S{{{0.3, 0}}}), point(4.0, S{{{0.4, 0}}})};
    EXPECT_NEAR(_interpS(broken, 2.0)[0].re, 0.4, 1e-15);
    const std::vector<TouchstonePoint> repeated = {point(1.0, S{{{0.1, 0}}}), point(nan, S{{{0.9, 0}}}),
                                                   point(2.0, S{{{0.2, 0}}}), point(2.0, S{{{0.3, 0}}}),
                                                   point(3.0, S{{{0.4, 0}}})};
    EXPECT_NEAR(_interpS(repeated, 2.0)[0].re, 0.2, 1e-15);
}

TEST(DeembedReader, TwoPortRecords) {
    struct Case {
        const char* text;
        std::size_t points;
        double freq;  // of the first point, GHz
        Complex s21;
    } cases[] = {
        {"# MHz S RI R 50\n100 0 0 0.5 0.25 0 0 0 0\n", 1, 0.1, {0.5, 0.25}},
        {"#MHz S RI R 50\n100 0 0 0.5 0.25 0 0 0 0\n", 1, 0.1, {0.5, 0.25}},  // the "#" glued to the unit
        {"#\tkHz\tS\tRI\tR\t50\n1e5 0 0 0.5 0.25 0 0 0 0\n", 1, 0.1, {0.5, 0.25}},
        {"# Hz S MA R 50\n1e9 0 0 2 90 0 0 0 0 ! note\n", 1, 1, {0, 2}},
        {"# kHz S DB R 50\n1e6 0 0\n -20 180 0 0 0 0\n", 1, 1, {-0.1, 0}},  // records span lines
        {"# GHz S R 50\n1 0 0 2 0 0 0 0 0\n", 1, 1, {2, 0}},                // no format named: MA
        {"# GHz S RI R 50\n1 0 0 0.5 0.25 0 0 0 0 9 9 9 9 9 9\n",
         1,
         1,
         {0.5, 0.25}},                           // leftover tokens ignored
        {"1 0 0 2 90 0 0 0 0\n", 1, 1, {0, 2}},  // no option line: GHz and MA
        // One frequency: nine values that would also make three one-port records.
        {"# GHz S DB R 50\n1.0 -10 30 0 90 -30 160 -12 45\n", 1, 1, {0, 1}},
        {"! by Korvex App\n# GHz S RI R 50\n1 0 0 0.7 0 0.5 0.25 0 0\n", 1, 1, {0.5, 0.25}},
    };
    for (const auto& c : cases) {
        const auto pts = DeembedService::fixtureFromText(c.text, "f.s2p").points;
        ASSERT_EQ(pts.size(), c.points) << c.text;
        EXPECT_NEAR(pts[0].freq, c.freq, 1e-12 * c.freq) << c.text;
        EXPECT_NEAR(pts[0].sParams[1].re, c.s21.re, 1e-12) << c.text;
        EXPECT_NEAR(pts[0].sParams[1].im, c.s21.im, 1e-12) << c.text;
    }
    // A word among the numbers would stand for a value nobody measured.
    try {
        (void)DeembedService::fixtureFromText("# GHz S RI R 50\n1 0.1 0 abc 0.25 0 0 0 0\n", "f.s2p");
        ADD_FAILURE() << "a word among the numbers was read";
    } catch (const korvex::Error& e) {
        EXPECT_STREQ(e.what(), "f.s2p: line 2: \"abc\" is not a number");
    }
    EXPECT_EQ(errorOf([] { DeembedService::fixtureFromText("\r\n! nothing\r\n", "f.s2p"); }),
              "Failed to read S2P data: f.s2p");
}

TEST(DeembedReader, DamagedInputNeverCrashes) {
    std::mt19937 rng(1214);
    const std::string seed = touchstoneRi(kFreqs, inputFixture, false);
    for (int k = 0; k < 400; ++k) {
        std::string text;
        if (k % 2 == 0) {
            text = seed.substr(0, std::uniform_int_distribution<std::size_t>(0, seed.size())(rng));
        } else {
            const auto len = std::uniform_int_distribution<int>(0, 300)(rng);
            for (int i = 0; i < len; ++i)
                text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        try {
            const auto fx = DeembedService::fixtureFromText(text, "r.s2p");
            for (const auto& p : fx.points) ASSERT_EQ(p.sParams.size(), 4u);
            DeembedService::apply(measured(), false, true, &fx, &fx);
        } catch (const korvex::Error&) {
        }
    }
}

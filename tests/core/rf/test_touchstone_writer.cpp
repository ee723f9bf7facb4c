#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "touchstone_reads.h"

using namespace korvex;

namespace {

const LocalDateTime kWhen{2024, 3, 5, 14, 7, 9, 123, 0};

RFFile twoPortAt2400MHz() {
    RFFile f("amp.s2p", {TouchstonePoint(2.4, {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}})});
    return f;
}

// The chart's save, as Save SNP writes it, at a fixed time.
std::string savedText(const RFFile& f) {
    return _buildSnPContent(f, "", kWhen).first;
}

const std::string kDateLine = "! Date: 2024-03-05 14:07:09.123\n";

// Held order, S11, S21, S12, S22, is the Touchstone order: written as held.
const std::string kTwoPortLine =
    "2400000000 0.100000000 0.200000000 0.300000000 0.400000000 0.500000000 0.600000000 0.700000000 "
    "0.800000000 \n";

}  // namespace

TEST(TouchstoneWriter, TwoPortIsListedInTouchstoneOrderAndReadsBackInPlace) {
    const RFFile f = twoPortAt2400MHz();
    const std::string text = savedText(f);
    EXPECT_EQ(text, "! Korvex export\n" + kDateLine + "# Hz S RI R 50\n" + kTwoPortLine);

    const RFFile shared = _parseContent("amp.s2p", text);
    const auto chart = test::chartRead("amp.s2p", text);
    ASSERT_TRUE(chart);
    for (const RFFile* back : {&shared, &*chart}) {
        ASSERT_EQ(back->s2pData.size(), 1u);
        EXPECT_NEAR(back->s2pData[0].freq, 2.4, 1e-12);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(back->s2pData[0].sParams[k].re, f.s2pData[0].sParams[k].re, 1e-12) << k;
            EXPECT_NEAR(back->s2pData[0].sParams[k].im, f.s2pData[0].sParams[k].im, 1e-12) << k;
        }
    }
}

TEST(TouchstoneWriter, ChartTextWithDateAndNoDescription) {
    const auto [text, ext] = _buildSnPContent(twoPortAt2400MHz(), "", kWhen);
    EXPECT_EQ(text, "! Korvex export\n! Date: 2024-03-05 14:07:09.123\n# Hz S RI R 50\n" + kTwoPortLine);
    EXPECT_EQ(ext, ".s2p");
}

TEST(TouchstoneWriter, DateLine) {
    EXPECT_EQ(dateLineText({2024, 12, 31, 23, 59, 58, 7, 0}), "2024-12-31 23:59:58.007");
    EXPECT_EQ(dateLineText({987, 1, 2, 3, 4, 5, 0, 40}), "0987-01-02 03:04:05.000040");
    const LocalDateTime now = LocalDateTime::now();
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(now.microsecond, 1000);
    EXPECT_LT(now.millisecond, 1000);
}

TEST(TouchstoneWriter, FramedDescriptionAndHeader) {
    RFFile f = twoPortAt2400MHz();
    f.s2pHeader =
        "! measured\n! at 25 \xC2\xB0"
        "C";  // no final line feed
    const std::string dashes = "! ------------------------------------------\n";
    const auto [text, ext] = _buildSnPContent(f, "! Circuit:\n!  [1] [Port1]\n", kWhen);
    EXPECT_EQ(text, "! Korvex export\n! Date: 2024-03-05 14:07:09.123\n" + dashes +
                        "! Circuit:\n!  [1] [Port1]\n" + dashes + dashes +
                        "! measured\n! at 25 \xC2\xB0"
                        "C\n" +
                        dashes + "# Hz S RI R 50\n" + kTwoPortLine);
    EXPECT_EQ(savedText(f), "! Korvex export\n" + kDateLine + dashes +
                                "! measured\n! at 25 \xC2\xB0"
                                "C\n" +
                                dashes + "# Hz S RI R 50\n" + kTwoPortLine);
    // The header reads back as it was written, framing included.
    EXPECT_EQ(_parseContent("a.s2p", savedText(f)).s2pHeader, "! Korvex export\n" + kDateLine + dashes +
                                                                  "! measured\n! at 25 \xC2\xB0"
                                                                  "C\n" +
                                                                  dashes);
}

TEST(TouchstoneWriter, OtherPortCountsInStoredOrder) {
    RFFile one("x", {TouchstonePoint(1e-3, {{0.25, -0.5}})});
    EXPECT_EQ(savedText(one),
              "! Korvex export\n" + kDateLine + "# Hz S RI R 50\n1000000 0.250000000 -0.500000000 \n");
    EXPECT_EQ(_buildSnPContent(one, "", kWhen).second, ".s1p");

    SParamList nine;
    for (int k = 0; k < 9; ++k) nine.push_back({k * 0.125, 0.0});
    RFFile three("x", {TouchstonePoint(1.0, nine)});
    const auto [text, ext] = _buildSnPContent(three, "", kWhen);
    EXPECT_EQ(ext, ".s3p");
    EXPECT_NE(text.find("1000000000 0.000000000 0.000000000 0.125000000 0.000000000 0.250000000"),
              std::string::npos);

    // A set whose points hold two values: a one-port extension with both values on each line.
    RFFile two("x", {TouchstonePoint(1.0, {{1, 2}, {3, 4}})});
    EXPECT_EQ(_buildSnPContent(two, "", kWhen).second, ".s1p");
    EXPECT_NE(savedText(two).find("1000000000 1.000000000 2.000000000 3.000000000 4.000000000 \n"),
              std::string::npos);
}

TEST(TouchstoneWriter, EdgeValuesAndShortPoints) {
    RFFile f("x",
             {TouchstonePoint(1.0, {{0.25, -0.5}, {-1e300, 2e21}, {0.0000000005, -0.0000000005}, {1, 1}}),
              TouchstonePoint(2.0, {{1, 1}})});
    const std::string text = savedText(f);
    EXPECT_NE(text.find("1000000000 0.250000000 -0.500000000 -1e+300 2e+21 0.000000001 -0.000000001 "
                        "1.000000000 1.000000000 \n"),
              std::string::npos)
        << text;
    // A later point without the first point's positions writes only what it has.
    EXPECT_NE(text.find("2000000000 1.000000000 1.000000000 \n"), std::string::npos);
    EXPECT_THROW(_buildSnPContent(RFFile("empty", {}), "", kWhen), Error);
}

TEST(TouchstoneWriter, RoundTripKeepsEveryValue) {
    std::mt19937 rng(7);
    // Values on the written 9-decimal grid come back to the last bit; frequencies are whole hertz.
    std::uniform_int_distribution<long long> value(-2'000'000'000LL, 2'000'000'000LL);
    for (const int ports : {1, 2, 3, 4, 6}) {
        RFFile f("rt", {});
        for (int i = 0; i < 40; ++i) {
            SParamList s;
            for (int k = 0; k < ports * ports; ++k) {
                s.push_back({static_cast<double>(value(rng)) / 1e9, static_cast<double>(value(rng)) / 1e9});
            }
            f.s2pData.emplace_back((1'000'000'000.0 + 12'345'678.0 * i) / 1e9, s);
        }
        const std::string name = "rt.s" + std::to_string(ports) + "p";
        const std::string text = savedText(f);
        const RFFile shared = _parseContent(name, text);
        const RFFile chart = *test::chartRead(name, _buildSnPContent(f, "! circuit\n", kWhen).first);
        for (const RFFile* back : {&shared, &chart}) {
            ASSERT_EQ(back->s2pData.size(), f.s2pData.size());
            for (std::size_t i = 0; i < f.s2pData.size(); ++i) {
                const auto& want = f.s2pData[i];
                const auto& got = back->s2pData[i];
                EXPECT_NEAR(got.freq, want.freq, std::fabs(want.freq) * 1e-9);
                ASSERT_EQ(got.sParams.size(), want.sParams.size());
                for (std::size_t k = 0; k < want.sParams.size(); ++k) {
                    EXPECT_NEAR(got.sParams[k].re, want.sParams[k].re, std::fabs(want.sParams[k].re) * 1e-9);
                    EXPECT_NEAR(got.sParams[k].im, want.sParams[k].im, std::fabs(want.sParams[k].im) * 1e-9);
                }
            }
        }
    }
}

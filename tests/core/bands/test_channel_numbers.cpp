#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bands/band_tables.h"
#include "bands/channel_numbers.h"

using namespace korvex;

// Kept apart from the other tests of this folder, which are compiled with it in one unit.
namespace test_channel_numbers {

namespace {

const BandSegment& segment(const std::string& bandName, const std::string& segName) {
    for (const BandDef* b : allBands())
        if (b->name == bandName)
            for (const BandSegment& s : b->segments)
                if (s.name == segName) return s;
    throw std::runtime_error("no segment " + segName + " in " + bandName);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// EARFCN: F = F_low + 0.1 (N - N_Offs), N_Offs per band and direction.
TEST(ChannelNumbers, LteEarfcnFromFrequency) {
    struct Case {
        const char* band;
        const char* seg;
        double f;
        std::optional<int> want;
    } cases[] = {
        {"B27", "DL", 852, 9040},
        {"B51", "TDD", 1427, 59090},
        {"B65", "UL", 1920, 131072},
        {"B66", "UL", 1710, 131972},
        {"B71", "DL", 617, 68586},
        {"B6", "UL", 830, 20650},
        {"B38", "TDD", 2570, 37750},
        {"B1", "DL", 2140, 300},
        {"B3", "DL", 1842.5, 1575},
        {"B7", "UL", 2535, 21100},
        {"B20", "DL", 806, 6300},
        {"B41", "TDD", 2593, 40620},
        {"B66", "DL", 2110, 66436},
        {"B29", "SDL", 717, 9660},
        {"B88", "UL", 412, 134232},
        {"B13", "UL", 782, 23230},
        // Bands whose offsets are not held have no channel numbers, rather than band 1's.
        {"B103", "DL", 757, std::nullopt},
        {"B106", "UL", 896, std::nullopt},
        {"B54", "TDD", 1670, std::nullopt},
    };
    for (const Case& c : cases) {
        const BandSegment& s = segment(c.band, c.seg);
        EXPECT_EQ(freqToLteEarfcn(s.range, s.name, c.band, c.f), c.want)
            << c.band << " " << c.seg << " " << c.f;
    }
    // The frequency itself is not tested against the segment, only the channel against 0..262143.
    const FreqRange b1ul = segment("B1", "UL").range;
    EXPECT_EQ(freqToLteEarfcn(b1ul, "UL", "B1", 1900), 17800);
    EXPECT_EQ(freqToLteEarfcn(b1ul, "DL", "B1", 1919.9), std::nullopt);  // channel -1
    EXPECT_EQ(freqToLteEarfcn(b1ul, "UL", "B1", 1e9), std::nullopt);
    EXPECT_EQ(freqToLteEarfcn(b1ul, "UL", "B1", kNaN), std::nullopt);
    // Nor has the uplink of a downlink-only band.
    EXPECT_EQ(freqToLteEarfcn(segment("B29", "SDL").range, "UL", "B29", 717), std::nullopt);
}

TEST(ChannelNumbers, LteFrequencyFromEarfcnAllowsATenthBeyondTheEdges) {
    const BandSegment& s = segment("B1", "UL");
    struct Case {
        int n;
        std::optional<double> want;
    } cases[] = {{17999, 1919.9},
                 {18601, 1980.1},
                 {17998, std::nullopt},
                 {18602, std::nullopt},
                 {18000, 1920.0},
                 {18300, 1950.0},
                 {std::numeric_limits<int>::min(), std::nullopt},
                 {std::numeric_limits<int>::max(), std::nullopt}};
    for (const Case& c : cases) {
        const auto f = lteEarfcnToFreq(c.n, s.range, s.name, "B1");
        ASSERT_EQ(f.has_value(), c.want.has_value()) << c.n;
        if (f) {
            EXPECT_NEAR(*f, *c.want, 1e-9) << c.n;
        }
    }
    // A band whose offsets are not held converts no channel, however near band 1's numbering.
    EXPECT_EQ(lteEarfcnToFreq(300, segment("B107", "SDL").range, "SDL", "B107"), std::nullopt);
    EXPECT_EQ(lteEarfcnToFreq(0, segment("B54", "TDD").range, "TDD", "B54"), std::nullopt);
    // TDD and SDL segments count from the downlink offset.
    EXPECT_NEAR(*lteEarfcnToFreq(38000, segment("B38", "TDD").range, "TDD", "B38"), 2595, 1e-9);
    EXPECT_NEAR(*lteEarfcnToFreq(9710, segment("B29", "SDL").range, "SDL", "B29"), 722, 1e-9);
}

// The global raster: 5 kHz below 3 GHz, 15 kHz up to 24.25 GHz, 60 kHz above.
TEST(ChannelNumbers, NrArfcnOnTheGlobalRaster) {
    const FreqRange wide{0, 100000};
    struct Case {
        FreqRange range;
        double f;
        std::optional<int> want;
    } cases[] = {
        {wide, 3000, 600000},
        {wide, 2999.995, 599999},
        {segment("n1", "UL").range, 1919.99, std::nullopt},
        {segment("n1", "UL").range, 1920, 384000},
        {segment("n1", "DL").range, 2110, 422000},
        {segment("n3", "DL").range, 1805, 361000},
        {segment("n28", "DL").range, 758, 151600},
        {segment("n41", "TDD").range, 2496, 499200},
        {segment("n77", "TDD").range, 3300, 620000},
        {segment("n77", "TDD").range, 4200, 680000},
        {segment("n78", "TDD").range, 3500, 633333},
        {segment("n258", "TDD").range, 24250.1, 2016667},
        {segment("n257", "TDD").range, 26500, 2054166},
        {segment("n260", "TDD").range, 37000, 2229166},
        {segment("n261", "TDD").range, 27500, 2070832},  // nearest raster point, 0.02 MHz below the edge
        {wide, 99999.96, 3279165},
        {wide, 100000, std::nullopt},  // channel 3279166
        {wide, kNaN, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(freqToNrArfcn(c.range, c.f), c.want) << c.f;
}

TEST(ChannelNumbers, NrFrequencyFromArfcn) {
    const FreqRange n258 = segment("n258", "TDD").range;
    EXPECT_EQ(nrArfcnToFreq(2016667, n258), std::nullopt);  // 24250.08 MHz lies below the band's edge
    EXPECT_NEAR(*nrArfcnToFreq(2016668, n258), 24250.14, 1e-9);
    const FreqRange n261 = segment("n261", "TDD").range;
    EXPECT_EQ(nrArfcnToFreq(2070832, n261), std::nullopt);
    EXPECT_NEAR(*nrArfcnToFreq(2070833, n261), 27500.04, 1e-9);
    const FreqRange wide{0, 100000};
    EXPECT_NEAR(*nrArfcnToFreq(599999, wide), 2999.995, 1e-9);
    EXPECT_NEAR(*nrArfcnToFreq(600000, wide), 3000.0, 1e-9);
    EXPECT_NEAR(*nrArfcnToFreq(633333, wide), 3499.995, 1e-9);
    EXPECT_NEAR(*nrArfcnToFreq(680000, segment("n77", "TDD").range), 4200.0, 1e-9);  // the top edge itself
    EXPECT_EQ(nrArfcnToFreq(680001, segment("n77", "TDD").range), std::nullopt);
    EXPECT_EQ(nrArfcnToFreq(-1, wide), std::nullopt);
    EXPECT_EQ(nrArfcnToFreq(3279166, FreqRange{0, 1e9}), std::nullopt);
}

// UARFCN: N = 5 (F - F_offset).
TEST(ChannelNumbers, UmtsUarfcn) {
    struct Case {
        const char* band;
        const char* seg;
        double f;
        std::optional<int> want;
    } cases[] = {
        {"U20", "DL", 806, 4575},
        {"U4", "UL", 1712.4, 1312},
        {"U13", "UL", 779.4, 3792},
        {"U14", "DL", 760.4, 4117},
        {"U26", "DL", 861.4, 5762},
        {"XYZ", "DL", 2112.4, std::nullopt},
        {"U1", "DL", 4000, std::nullopt},
        {"U1", "UL", 1922.4, 9612},
        {"U8", "DL", 927.4, 2937},
        {"U12", "DL", 731.4, 3842},
        {"U38", "TDD", 2572.4, 12862},
        {"U1", "DL", -1, std::nullopt},
        {"U1", "DL", kNaN, std::nullopt},
        {"U5", "DL", 871.4, 4357},
        {"U9", "UL", 1752.4, 8762},
        // Band XXXII's offset is not held: no channel rather than one counted from 0 MHz.
        {"U32", "DL", 1454.4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freqToUmtsUarfcn(c.band, c.seg, c.f), c.want) << c.band << " " << c.f;

    const FreqRange u1dl = segment("U1", "DL").range;
    EXPECT_NEAR(*umtsUarfcnToFreq(10700, u1dl, "U1", "DL"), 2140, 1e-9);
    EXPECT_NEAR(*umtsUarfcnToFreq(10550, u1dl, "U1", "DL"), 2110, 1e-9);
    EXPECT_EQ(umtsUarfcnToFreq(10549, u1dl, "U1", "DL"), std::nullopt);
    EXPECT_NEAR(*umtsUarfcnToFreq(4575, segment("U20", "DL").range, "U20", "DL"), 806, 1e-9);
    EXPECT_EQ(umtsUarfcnToFreq(7300, segment("U32", "DL").range, "U32", "DL"), std::nullopt);
}

// ARFCN per 3GPP TS 45.005, uplink carriers (downlink = uplink + duplex distance). Every channel of
// every listed run converts both ways.
TEST(ChannelNumbers, GsmArfcnEveryChannelOfTheStandardRuns) {
    struct Run {
        const char* band;
        int first, last;
        double fAtFirst;  // uplink carrier of `first`
        double duplex;
    } runs[] = {
        {"GSM450", 259, 293, 450.6, 10},   {"GSM480", 306, 340, 479.0, 10},
        {"GSM850", 128, 251, 824.2, 45},   {"PGSM900", 1, 124, 890.2, 45},
        {"DCS1800", 512, 885, 1710.2, 95}, {"PCS1900", 512, 810, 1850.2, 80},
        {"EGSM900", 0, 124, 890.0, 45},    {"EGSM900", 975, 1023, 880.2, 45},
        {"RGSM900", 955, 1023, 876.2, 45}, {"ERGSM900", 940, 1023, 873.2, 45},
        {"ERGSM900", 0, 124, 890.0, 45},   {"GSM750", 438, 511, 747.2, 30},
    };
    for (const Run& r : runs) {
        for (const char* dir : {"UL", "DL"}) {
            const FreqRange range = segment(r.band, dir).range;
            const double shift = std::string(dir) == "DL" ? r.duplex : 0.0;
            for (int n = r.first; n <= r.last; ++n) {
                const double f = r.fAtFirst + 0.2 * (n - r.first) + shift;
                const auto back = gsmArfcnToFreq(n, range, r.band, dir);
                ASSERT_TRUE(back.has_value()) << r.band << " " << dir << " " << n;
                EXPECT_NEAR(*back, f, 1e-9) << r.band << " " << dir << " " << n;
                EXPECT_EQ(freqToGsmArfcn(range, r.band, dir, f), n) << r.band << " " << dir << " " << f;
            }
        }
    }
}

TEST(ChannelNumbers, GsmExtendedBandEdges) {
    const FreqRange ul = segment("EGSM900", "UL").range;
    struct Case {
        double f;
        std::optional<int> want;
    } toChannel[] = {{880.2, 975}, {889.8, 1023},         {890.2, 1},
                     {914.8, 124}, {915.0, std::nullopt}, {880.0, std::nullopt},
                     {890.0, 0},   {890.05, 0},           {kNaN, std::nullopt}};
    for (const Case& c : toChannel) EXPECT_EQ(freqToGsmArfcn(ul, "EGSM900", "UL", c.f), c.want) << c.f;

    struct Back {
        int n;
        std::optional<double> want;
    } toFreq[] = {{0, 890.0},          {1, 890.2},         {975, 880.2},        {125, std::nullopt},
                  {974, std::nullopt}, {-1, std::nullopt}, {1024, std::nullopt}};
    for (const Back& c : toFreq) {
        const auto f = gsmArfcnToFreq(c.n, ul, "EGSM900", "UL");
        ASSERT_EQ(f.has_value(), c.want.has_value()) << c.n;
        if (f) {
            EXPECT_NEAR(*f, *c.want, 1e-9) << c.n;
        }
    }
    EXPECT_NEAR(*gsmArfcnToFreq(0, segment("EGSM900", "DL").range, "EGSM900", "DL"), 935.0, 1e-9);
    // A range wider than the band does not give channels below the extension run.
    EXPECT_EQ(freqToGsmArfcn(FreqRange{800, 1000}, "EGSM900", "UL", 850.0), std::nullopt);
}

TEST(ChannelNumbers, GsmOneRunBands) {
    const FreqRange dcsDl = segment("DCS1800", "DL").range;
    EXPECT_NEAR(*gsmArfcnToFreq(885, dcsDl, "DCS1800", "DL"), 1879.8, 1e-9);
    EXPECT_EQ(gsmArfcnToFreq(886, dcsDl, "DCS1800", "DL"), std::nullopt);
    EXPECT_EQ(gsmArfcnToFreq(511, dcsDl, "DCS1800", "DL"), std::nullopt);
    // One-run bands convert frequencies outside the segment while the channel stays in 0..1023.
    EXPECT_EQ(freqToGsmArfcn(segment("GSM850", "UL").range, "GSM850", "UL", 823.0), 122);
    EXPECT_EQ(freqToGsmArfcn(segment("GSM850", "UL").range, "GSM850", "UL", 700.0), std::nullopt);
    // A band in neither table counts from the segment's low edge at channel 0.
    const FreqRange custom{100, 110};
    EXPECT_EQ(freqToGsmArfcn(custom, "XYZ", "UL", 100.4), 2);
    EXPECT_NEAR(*gsmArfcnToFreq(2, custom, "XYZ", "UL"), 100.4, 1e-9);
    EXPECT_EQ(gsmArfcnToFreq(51, custom, "XYZ", "UL"), std::nullopt);
}

// Every cellular segment's low edge converts to a channel and back to the same edge, wherever the
// band's channel numbers are held; where they are not, no channel comes out.
TEST(ChannelNumbers, LowEdgesRoundTrip) {
    for (const BandDef* b : allBands()) {
        for (const BandSegment& s : b->segments) {
            const double f = s.range.low;
            std::optional<int> n;
            std::optional<double> back;
            switch (b->tech) {
                case RadioTech::lte:
                    n = freqToLteEarfcn(s.range, s.name, b->name, f);
                    if (n) back = lteEarfcnToFreq(*n, s.range, s.name, b->name);
                    break;
                case RadioTech::umts:
                    n = freqToUmtsUarfcn(b->name, s.name, f);
                    if (n) back = umtsUarfcnToFreq(*n, s.range, b->name, s.name);
                    break;
                case RadioTech::gsm:
                    n = freqToGsmArfcn(s.range, b->name, s.name, f);
                    if (n) back = gsmArfcnToFreq(*n, s.range, b->name, s.name);
                    break;
                case RadioTech::nr:
                case RadioTech::wifi:
                    continue;  // NR edges need not sit on the raster
            }
            if (!channelNumbersHeld(*b)) {
                EXPECT_EQ(n, std::nullopt) << b->name << " " << s.name;
                continue;
            }
            ASSERT_TRUE(back.has_value()) << b->name << " " << s.name;
            EXPECT_NEAR(*back, f, 1e-6) << b->name << " " << s.name;
        }
    }
}

}  // namespace test_channel_numbers

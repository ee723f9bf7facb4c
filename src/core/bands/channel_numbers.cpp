/*
 * Converts between channel numbers and MHz for LTE, NR, UMTS and GSM using constant tables kept in
 * an anonymous namespace. LTE and UMTS pick a per-band row by the digits of the band name. GSM
 * matches the exact name in a run table and a table of 900 MHz extensions. NR picks a raster row
 * from the frequency or from the channel. Each public converter does linear arithmetic from those
 * constants, rounds, and bounds the result by the scheme's largest channel and, where it must, by
 * the segment. segmentHoldsChannel reuses the channel-to-frequency converters for NR, UMTS and
 * GSM, so a channel counts as held exactly when it converts.
 */
#include "bands/channel_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace korvex {

namespace {

// The largest channel number of each scheme; channelIn and inChannelRange refuse anything above
// it, so a far-off frequency gives nothing rather than a number outside the scheme.
constexpr int kMaxEarfcn = 262143;
constexpr int kMaxNrArfcn = 3279165;
constexpr int kMaxUarfcn = 16383;
constexpr int kMaxArfcn = 1023;

// Inclusive test with the edge slack against explicit edges; lteEarfcnToFreq passes edges widened
// by one 100 kHz step, so a channel one step beyond the segment still converts.
bool within(double f, double low, double high) {
    return f >= low - kEdgeSlackMhz && f <= high + kEdgeSlackMhz;
}
bool within(double f, const FreqRange& r) {
    return withinSegment(f, r);
}

// A rounded channel number, or nothing outside 0..max (NaN and infinities included).
std::optional<int> channelIn(double n, int max) {
    // Callers round before calling, so the cast loses no fraction.
    if (!(n >= 0.0 && n <= max)) return std::nullopt;
    return static_cast<int>(n);
}

bool inChannelRange(int n, int max) {
    return n >= 0 && n <= max;
}

// Digits of the name read as one decimal number ("B71" -> 71); 0 without digits or when too long.
int bandNumberOf(std::string_view bandName) {
    // Digits anywhere in the name are joined into one number. An empty digit string makes
    // from_chars fail, giving 0, which no offset row uses, so the look-ups find nothing.
    std::string digits;
    for (char c : bandName)
        if (c >= '0' && c <= '9') digits.push_back(c);
    int n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    (void)ptr;
    return ec == std::errc() ? n : 0;
}

bool isDownlinkName(std::string_view segmentName) {
    // TDD and SDL segments take the downlink offset; in the TDD rows 33 to 53 the two offsets are
    // equal, so the choice does not change the channel.
    return segmentName == "DL" || segmentName == "TDD" || segmentName == "SDL";
}

struct LteOffsets {
    int band;
    int dl;
    int ul;  // -1: the band has no uplink of its own
};

// E-UTRA channel-number offsets (N_Offs-DL, N_Offs-UL).
constexpr LteOffsets kLteOffsets[] = {
    {1, 0, 18000},       {2, 600, 18600},     {3, 1200, 19200},    {4, 1950, 19950},    {5, 2400, 20400},
    {6, 2650, 20650},    {7, 2750, 20750},    {8, 3450, 21450},    {9, 3800, 21800},    {10, 4150, 22150},
    {11, 4750, 22750},   {12, 5010, 23010},   {13, 5180, 23180},   {14, 5280, 23280},   {17, 5730, 23730},
    {18, 5850, 23850},   {19, 6000, 24000},   {20, 6150, 24150},   {21, 6450, 24450},   {22, 6600, 24600},
    {23, 7500, 25500},   {24, 7700, 25700},   {25, 8040, 26040},   {26, 8690, 26690},   {27, 9040, 27040},
    {28, 9210, 27210},   {29, 9660, -1},      {30, 9770, 27660},   {31, 9870, 27760},   {32, 9920, -1},
    {33, 36000, 36000},  {34, 36200, 36200},  {35, 36350, 36350},  {36, 36950, 36950},  {37, 37550, 37550},
    {38, 37750, 37750},  {39, 38250, 38250},  {40, 38650, 38650},  {41, 39650, 39650},  {42, 41590, 41590},
    {43, 43590, 43590},  {44, 45590, 45590},  {45, 46590, 46590},  {46, 46790, 46790},  {47, 54540, 54540},
    {48, 55240, 55240},  {49, 56740, 56740},  {50, 58240, 58240},  {51, 59090, 59090},  {52, 59140, 59140},
    {53, 60140, 60140},  {65, 65536, 131072}, {66, 66436, 131972}, {67, 67336, -1},     {68, 67536, 132672},
    {69, 67836, -1},     {70, 68336, 132972}, {71, 68586, 133122}, {72, 68936, 133472}, {73, 68986, 133522},
    {74, 69036, 133572}, {75, 69466, -1},     {76, 70316, -1},     {85, 70366, 134002}, {87, 70546, 134182},
    {88, 70596, 134232},
};

// A linear scan by band number; only the digits are read, so any prefix before them is ignored.
const LteOffsets* lteOffsetsOf(std::string_view bandName) {
    const int band = bandNumberOf(bandName);
    for (const LteOffsets& row : kLteOffsets)
        if (row.band == band) return &row;
    return nullptr;
}

// Nothing for a band whose offsets are not held, and for the uplink of a band without one: each
// band numbers its channels from its own offset, and another band's would name channels it does not
// hold.
std::optional<int> _getLteEarfcnOffset(std::string_view bandName, std::string_view segmentName) {
    // B1 gives 0 for "DL" and 18000 for "UL"; B29 gives 9660 for "DL" and nothing for "UL",
    // because its uplink entry is -1.
    const LteOffsets* row = lteOffsetsOf(bandName);
    if (!row) return std::nullopt;
    if (isDownlinkName(segmentName)) return row->dl;
    if (row->ul < 0) return std::nullopt;
    return row->ul;
}

struct UmtsOffsets {
    int band;
    double ul;
    double dl;
};

// F_UL_Offset and F_DL_Offset of the general UARFCN definition. Bands I, II, V, VI and IX and the
// TDD bands count from 0 MHz; a band not listed (XXXII among the table's rows) has no channel
// numbers here.
constexpr UmtsOffsets kUmtsOffsets[] = {
    {1, 0, 0},       {2, 0, 0},        {3, 1525, 1575}, {4, 1450, 1805},  {5, 0, 0},        {6, 0, 0},
    {7, 2100, 2175}, {8, 340, 340},    {9, 0, 0},       {10, 1135, 1490}, {11, 733, 736},   {12, -22, -37},
    {13, 21, -55},   {14, 12, -63},    {19, 770, 735},  {20, -23, -109},  {21, 1358, 1326}, {22, 2525, 2580},
    {25, 875, 910},  {26, -291, -291}, {33, 0, 0},      {34, 0, 0},       {35, 0, 0},       {36, 0, 0},
    {37, 0, 0},      {38, 0, 0},       {39, 0, 0},      {40, 0, 0},
};

const UmtsOffsets* umtsOffsetsOf(std::string_view bandName) {
    const int band = bandNumberOf(bandName);
    for (const UmtsOffsets& row : kUmtsOffsets)
        if (row.band == band) return &row;
    return nullptr;
}

std::optional<double> _getUmtsBandFreq0(std::string_view bandName, std::string_view segmentName) {
    const UmtsOffsets* row = umtsOffsetsOf(bandName);
    if (!row) return std::nullopt;
    // Only "DL" takes the downlink origin; "UL", "TDD" and any other name take the uplink one, and
    // the TDD rows hold 0 for both.
    return segmentName == "DL" ? row->dl : row->ul;
}

struct GsmRun {
    std::string_view band;
    int firstChannel;
    double firstUl;
    double firstDl;
};

// Bands numbered in one run of 0.2 MHz steps from their first channel.
constexpr GsmRun kGsmRuns[] = {
    {"TGSM380", 0, 380.2, 390.2},     {"TGSM410", 0, 410.2, 420.2},     {"GSM450", 259, 450.6, 460.6},
    {"GSM480", 306, 479.0, 489.0},    {"GSM710", 128, 698.2, 728.2},    {"GSM750", 438, 747.2, 777.2},
    {"TGSM810", 128, 806.2, 851.2},   {"GSM850", 128, 824.2, 869.2},    {"PGSM900", 1, 890.2, 935.2},
    {"DCS1800", 512, 1710.2, 1805.2}, {"PCS1900", 512, 1850.2, 1930.2},
};

// The 900 MHz bands that put an extension run below the primary channels 1..124.
constexpr GsmRun kGsmExtensions[] = {
    {"EGSM900", 975, 880.2, 925.2},
    {"RGSM900", 955, 876.2, 921.2},
    {"ERGSM900", 940, 873.2, 918.2},
};

constexpr double kPrimaryChannel1Ul = 890.2;
constexpr double kPrimaryChannel1Dl = 935.2;
constexpr double kGsmStepMhz = 0.2;

// GSM bands are matched by their full name, not by digits, so "GSM850" must be written exactly as
// in the table.
const GsmRun* findRun(std::string_view bandName) {
    for (const GsmRun& run : kGsmRuns)
        if (run.band == bandName) return &run;
    return nullptr;
}

const GsmRun* findExtension(std::string_view bandName) {
    for (const GsmRun& run : kGsmExtensions)
        if (run.band == bandName) return &run;
    return nullptr;
}

// 0 for a band not in the run table; callers pair it with an origin from the same table or with
// the segment's low edge, so both fall back together.
int _getGsmArfcnOffset(std::string_view bandName) {
    const GsmRun* run = findRun(bandName);
    return run ? run->firstChannel : 0;
}

std::optional<double> _getGsmBandFreq0(std::string_view bandName, std::string_view segmentName) {
    const GsmRun* run = findRun(bandName);
    if (!run) return std::nullopt;
    return segmentName == "DL" ? run->firstDl : run->firstUl;
}

struct NrRasterRow {
    double fRefOffsMhz;
    int nRefOffs;
    double deltaFGlobalMhz;
};

// The NR global frequency raster: below 3 GHz, up to 24.25 GHz, and above.
constexpr NrRasterRow kNrRaster[] = {
    {0.0, 0, 0.005},
    {3000.0, 600000, 0.015},
    {24250.08, 2016667, 0.06},
};

// The row is chosen by frequency for frequency-to-channel and by channel for the reverse, so both
// directions use the same step. 3300.015 MHz takes the middle row: 600000 + round(300.015 / 0.015)
// = 620001, and 620001 maps back to 3000 + 0.015 × 20001 = 3300.015.
const NrRasterRow& nrRowForFreq(double f) {
    if (f < 3000.0) return kNrRaster[0];
    if (f < 24250.0) return kNrRaster[1];
    return kNrRaster[2];
}

const NrRasterRow& nrRowForChannel(int n) {
    if (n < 600000) return kNrRaster[0];
    if (n < 2016667) return kNrRaster[1];
    return kNrRaster[2];
}

}  // namespace

bool channelNumbersHeld(const BandDef& band) {
    switch (band.tech) {
        case RadioTech::lte:
            // LTE and UMTS depend on a per-band offset row; a band whose digits match no row has
            // none.
            return lteOffsetsOf(band.name) != nullptr;
        case RadioTech::umts:
            return umtsOffsetsOf(band.name) != nullptr;
        case RadioTech::nr:
        case RadioTech::gsm:
        case RadioTech::wifi:
            return true;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool segmentHoldsChannel(const BandDef& band, const BandSegment& segment, int channel) {
    const FreqRange& r = segment.range;
    switch (band.tech) {
        case RadioTech::lte: {
            const std::optional<int> offset = _getLteEarfcnOffset(band.name, segment.name);
            if (!offset) return false;
            // The segment's channel count at 100 kHz each. llround keeps a 20 MHz width from
            // truncating to 199 when the division lands just under 200, so with offset 18000 the
            // segment holds 18000 to 18199.
            const long long count = std::llround((r.high - r.low) / 0.1);
            return channel >= *offset && channel < *offset + count && channel <= kMaxEarfcn;
        }
        case RadioTech::nr:
            // NR, UMTS and GSM hold a channel exactly when its frequency converts inside the
            // segment.
            return nrArfcnToFreq(channel, r).has_value();
        case RadioTech::umts:
            return umtsUarfcnToFreq(channel, r, band.name, segment.name).has_value();
        case RadioTech::gsm:
            return gsmArfcnToFreq(channel, r, band.name, segment.name).has_value();
        case RadioTech::wifi:
            return false;
    }
    return false;
}

int channelRasterDecimals(RadioTech tech) {
    return tech == RadioTech::nr ? 3 : 1;
}

std::optional<int> freqToLteEarfcn(const FreqRange& range, std::string_view segmentName,
                                   std::string_view bandName, double freqMhz) {
    const std::optional<int> offset = _getLteEarfcnOffset(bandName, segmentName);
    if (!offset) return std::nullopt;
    // Counts 100 kHz steps from the segment's low edge: with offset 18000, a frequency 1.0 MHz
    // above the low edge gives 18000 + 10 = 18010.
    return channelIn(*offset + std::round((freqMhz - range.low) / 0.1), kMaxEarfcn);
}

std::optional<double> lteEarfcnToFreq(int earfcn, const FreqRange& range, std::string_view segmentName,
                                      std::string_view bandName) {
    const std::optional<int> offset = _getLteEarfcnOffset(bandName, segmentName);
    if (!offset) return std::nullopt;
    // The channel number is not range-checked here; the widened frequency window alone bounds it.
    const double f = range.low + 0.1 * (static_cast<double>(earfcn) - *offset);
    if (!within(f, range.low - 0.1, range.high + 0.1)) return std::nullopt;
    return f;
}

std::optional<int> freqToNrArfcn(const FreqRange& range, double freqMhz) {
    if (!within(freqMhz, range)) return std::nullopt;
    // Below 3000 MHz the step is 5 kHz from 0: 1800 MHz gives round(1800 / 0.005) = 360000.
    const NrRasterRow& row = nrRowForFreq(freqMhz);
    return channelIn(row.nRefOffs + std::round((freqMhz - row.fRefOffsMhz) / row.deltaFGlobalMhz),
                     kMaxNrArfcn);
}

std::optional<double> nrArfcnToFreq(int arfcn, const FreqRange& range) {
    // The channel range is tested before the row look-up, so a negative channel never reaches the
    // arithmetic.
    if (!inChannelRange(arfcn, kMaxNrArfcn)) return std::nullopt;
    const NrRasterRow& row = nrRowForChannel(arfcn);
    const double f = row.fRefOffsMhz + row.deltaFGlobalMhz * (arfcn - row.nRefOffs);
    if (!within(f, range)) return std::nullopt;
    return f;
}

std::optional<int> freqToUmtsUarfcn(std::string_view bandName, std::string_view segmentName, double freqMhz) {
    const std::optional<double> f0 = _getUmtsBandFreq0(bandName, segmentName);
    if (!f0) return std::nullopt;
    // Five channels per MHz counted from the band's origin: with origin 0, 2112.4 MHz gives 10562;
    // with band 4's downlink origin of 1805, 2132.4 MHz gives round(5 × 327.4) = 1637.
    return channelIn(std::round(5.0 * (freqMhz - *f0)), kMaxUarfcn);
}

std::optional<double> umtsUarfcnToFreq(int uarfcn, const FreqRange& range, std::string_view bandName,
                                       std::string_view segmentName) {
    const std::optional<double> f0 = _getUmtsBandFreq0(bandName, segmentName);
    if (!f0 || !inChannelRange(uarfcn, kMaxUarfcn)) return std::nullopt;
    // The inverse, tested against the segment: with origin 0, 10562 / 5 = 2112.4 MHz.
    const double f = *f0 + uarfcn / 5.0;
    if (!within(f, range)) return std::nullopt;
    return f;
}

std::optional<int> freqToGsmArfcn(const FreqRange& range, std::string_view bandName,
                                  std::string_view segmentName, double freqMhz) {
    const bool downlink = segmentName == "DL";
    if (const GsmRun* ext = findExtension(bandName)) {
        if (!within(freqMhz, range)) return std::nullopt;
        const double f1 = downlink ? kPrimaryChannel1Dl : kPrimaryChannel1Ul;
        // The primary run counts from channel 1: an EGSM900 uplink at 900.0 MHz gives 1 +
        // round(9.8 / 0.2) = 50.
        if (freqMhz >= f1) return channelIn(1.0 + std::round((freqMhz - f1) / kGsmStepMhz), kMaxArfcn);
        const double fExt = downlink ? ext->firstDl : ext->firstUl;
        // The extension run counts from its own first channel: for EGSM900 uplink, 885.0 MHz gives
        // 975 + round(4.8 / 0.2) = 999, and 890.0 MHz gives 1024, which the wrap below turns into
        // 0.
        double n = ext->firstChannel + std::round((freqMhz - fExt) / kGsmStepMhz);
        if (n < ext->firstChannel) return std::nullopt;  // below the band, whatever range was passed
        // The extension run ends at 1023; counting on wraps to channel 0 at 890.0 MHz and then 1.
        if (n > kMaxArfcn) n -= kMaxArfcn + 1;
        return channelIn(n, kMaxArfcn);
    }
    // A GSM850 uplink at 848.8 MHz gives 128 + round(24.6 / 0.2) = 251. A band in neither table
    // counts from 0 at the segment's low edge, and here the frequency is not tested against the
    // segment.
    const double first = _getGsmBandFreq0(bandName, segmentName).value_or(range.low);
    return channelIn(_getGsmArfcnOffset(bandName) + std::round((freqMhz - first) / kGsmStepMhz), kMaxArfcn);
}

std::optional<double> gsmArfcnToFreq(int arfcn, const FreqRange& range, std::string_view bandName,
                                     std::string_view segmentName) {
    if (!inChannelRange(arfcn, kMaxArfcn)) return std::nullopt;
    const bool downlink = segmentName == "DL";
    double f = 0.0;
    if (const GsmRun* ext = findExtension(bandName)) {
        // Channels below the extension's first one fall in the primary run counted from channel 1.
        // Channel 0 gives 890.2 − 0.2 = 890.0 MHz and 124 gives 914.8 MHz uplink, while for
        // EGSM900 channel 975 gives 880.2 MHz.
        if (arfcn < ext->firstChannel)
            f = (downlink ? kPrimaryChannel1Dl : kPrimaryChannel1Ul) + kGsmStepMhz * (arfcn - 1);
        else
            f = (downlink ? ext->firstDl : ext->firstUl) + kGsmStepMhz * (arfcn - ext->firstChannel);
    } else {
        const double first = _getGsmBandFreq0(bandName, segmentName).value_or(range.low);
        f = first + kGsmStepMhz * (arfcn - _getGsmArfcnOffset(bandName));
    }
    // Every GSM result is tested against the segment, so a number that maps outside it gives
    // nothing.
    if (!within(f, range)) return std::nullopt;
    return f;
}

}  // namespace korvex

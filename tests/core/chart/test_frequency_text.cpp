// Every frequency read-out writes a crystal's points, 0.05 Hz apart, apart from each other, and an
// amplifier's frequencies exactly as it always has.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/data_views.h"
#include "chart/freq_zoom.h"
#include "chart/frequency_text.h"
#include "chart/marker_box.h"
#include "chart/marker_model.h"
#include "chart/marker_files.h"
#include "chart/marker_readout.h"
#include "chart/smith_math.h"
#include "config/graph_entry.h"
#include "rf/end_values.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// A crystal's 201 points from 32763.00 to 32773.00 Hz, or an amplifier's from 1 to 3 GHz.
RFFilePtr sweep(const std::string& name, double startGhz, double stepGhz) {
    std::vector<TouchstonePoint> points;
    for (int i = 0; i <= 200; ++i)
        points.push_back({startGhz + stepGhz * i, SParamList({{0.5, 0.1}, {0.2, 0.3}, {0.01, 0.0}, {0.4, -0.2}})});
    return makeRFFile(name, std::move(points));
}

struct Data {
    std::vector<RFFilePtr> files;
    double step = 0.0;             // the data's finest spacing (GHz), as the chart keeps it
    std::vector<double> markers;   // GHz
};

// The frequency a read-out's text names, in GHz: its first number, in the unit its text states, else
// in `plainUnitPerGhz`.
double ghzOf(std::string text, double plainUnitPerGhz) {
    if (text.starts_with("\u0394 ")) text.erase(0, 3);
    const std::size_t end = text.find_first_not_of("0123456789.-");
    const auto v = parseDouble(text.substr(0, end));
    EXPECT_TRUE(v) << text;
    const std::string unit = end == std::string::npos ? "" : text.substr(end);
    if (unit.starts_with("G") || unit.starts_with(" GHz")) return *v;
    if (unit.starts_with("M") || unit.starts_with(" MHz")) return *v / 1000.0;
    return *v / plainUnitPerGhz;
}

std::vector<std::string> splitOn(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(by, at)) != std::string::npos; at = next + by.size())
        out.push_back(text.substr(at, next - at));
    out.push_back(text.substr(at));
    return out;
}

struct ReadOut {
    const char* name;
    double plainUnitPerGhz;  // the unit of a text that states none
    // The texts of the two markers, or of the two ends of the band the markers span.
    std::function<std::vector<std::string>(const Data&)> texts;
    std::vector<std::string> amplifier;  // what the amplifier's read-out has always said
};

const ReadOut kReadOuts[] = {
    {"marker box", 1.0,
     [](const Data& d) {
         const std::vector<bool> visible{true, true, true, true};
         MarkerBoxInput in;
         in.files = &d.files;
         in.paramVisible = &visible;
         in.loadedPortCount = 2;
         in.markersGhz = d.markers;
         in.freqStepGhz = d.step;
         return buildMarkerBoxTable(in).freqTexts;
     },
     {"1.500G", "2.450G"}},
    {"marker strip", 1.0,
     [](const Data& d) {
         return std::vector<std::string>{markerLinkText(d.markers[0], false, 0.02, 2, d.step),
                                         markerLinkText(d.markers[1], true, 0.02, 2, d.step)};
     },
     {"1.500 GHz", "2.450 GHz, 20M BW, Port2"}},
    {"hover header", 1.0,
     [](const Data& d) {
         return std::vector<std::string>{frequencyText(d.markers[0], kHoverFrequency, d.step),
                                         frequencyText(d.markers[1], kHoverFrequency, d.step)};
     },
     {"1.5000 GHz", "2.4500 GHz"}},
    {"Smith range line", 1.0,
     [](const Data& d) { return splitOn(smithFreqRangeText({d.markers[0], d.markers[1]}, d.step), "  ~  "); },
     {"1.500 GHz", "2.450 GHz"}},
    {"marker CSV frequency line", 1000.0,
     [](const Data& d) {
         MarkerBoxInput none;
         none.markersGhz = d.markers;
         const std::string csv = markerValuesCsvText(MarkerBoxReadouts(none), d.step);
         const std::string line = splitOn(csv, "\n")[1];
         auto cells = splitOn(line, ",");
         return std::vector<std::string>(cells.begin() + 3, cells.end());
     },
     {"1500.00", "2450.00"}},
    {"stored marker text", 1000.0, [](const Data& d) { return splitOn(markerTextFromGhz(d.markers, d.step), ", "); },
     {"1500.00", "2450.00"}},
    {"beyond-the-data band", 1.0,
     [](const Data& d) {
         const std::string t = bandText(d.markers[0], d.markers[1]);
         return splitOn(t.substr(0, t.size() - 4), " to ");
     },
     {"1.5", "2.45"}},
    {"refused view end", 1.0,
     [](const Data& d) {
         const ViewRange view{d.markers[0], d.markers[1]};
         const auto refusal = [](const FreqEntryResult& r) {
             return r.refusal.substr(r.refusal.find('(') + 1, r.refusal.find(" GHz") - r.refusal.find('(') - 1);
         };
         return std::vector<std::string>{refusal(freqRangeEntry("0", false, view, d.step)),
                                         refusal(freqRangeEntry("100", true, view, d.step))};
     },
     {"1.500", "2.450"}},
};

}  // namespace

TEST(FrequencyText, ReadOutsWriteACrystalsNeighbouringPointsApart) {
    // Markers on two neighbouring points, at 32768.00 and 32768.05 Hz.
    const auto crystal = sweep("crystal.s2p", 32763e-9, 0.05e-9);
    const Data d{{crystal}, finestFrequencyStep(crystal->s2pData),
                 {crystal->s2pData[100].freq, crystal->s2pData[101].freq}};
    EXPECT_NEAR(d.step, 0.05e-9, 1e-20);
    for (const ReadOut& r : kReadOuts) {
        const auto texts = r.texts(d);
        ASSERT_EQ(texts.size(), 2u) << r.name;
        EXPECT_NE(texts[0], texts[1]) << r.name;
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(ghzOf(texts[k], r.plainUnitPerGhz), d.markers[k], d.step / 2)
                << r.name << ": " << texts[k];
    }
}

// A frequency given twice, one rounding step apart (as two units' conversions can give it), is no
// spacing: the finest spacing stays the data's own, for the read-outs' digits and the marker's step.
TEST(FrequencyText, TheFinestSpacingIgnoresAFrequencyRoundedTwoWays) {
    const auto withRepeat = [](RFFilePtr f, std::size_t at) {
        auto& p = f->s2pData;
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                 TouchstonePoint(std::nextafter(p[at].freq, 1e300), p[at].sParams));
        return f;
    };
    const auto lone = [](double f) {
        return makeRFFile("lone.s1p",
                          std::vector<TouchstonePoint>{
                              TouchstonePoint(f, SParamList({{0.5, 0.1}})),
                              TouchstonePoint(std::nextafter(f, 1e300), SParamList({{0.5, 0.1}}))});
    };
    struct Case {
        const char* what;
        RFFilePtr file;
        double finest;
    } cases[] = {
        {"a crystal 0.05 Hz apart", withRepeat(sweep("crystal.s2p", 32763e-9, 0.05e-9), 100), 0.05e-9},
        {"a sweep 10 MHz apart", withRepeat(sweep("amp.s2p", 1.0, 0.01), 0), 0.01},
        {"points 0.05 Hz apart at 100 GHz", sweep("mm.s2p", 100.0, 0.05e-9), 0.05e-9},
        {"one frequency given twice", lone(2.4), 0.0},
    };
    for (const Case& c : cases) {
        const double finest = finestFrequencyStep(c.file->s2pData);
        EXPECT_NEAR(finest, c.finest, c.finest * 1e-3) << c.what;
        EXPECT_EQ(finestFrequencyStep(std::vector<RFFilePtr>{c.file}), finest) << c.what;
    }
}

TEST(FrequencyText, ReadOutsOfOrdinaryDataKeepTheirTexts) {
    const auto amp = sweep("amp.s2p", 1.0, 0.01);
    const Data d{{amp}, finestFrequencyStep(amp->s2pData), {1.5, 2.45}};
    for (const ReadOut& r : kReadOuts) EXPECT_EQ(r.texts(d), r.amplifier) << r.name;
    // Below 1 GHz the short and hover texts are in MHz.
    EXPECT_EQ(frequencyText(0.9, kShortFrequency, 0.01), "900.0M");
    EXPECT_EQ(frequencyText(0.99999, kHoverFrequency, 0.01), "999.99 MHz");
    EXPECT_EQ(frequencyText(0.8, kViewFrequency, 0.0), "800.0 MHz");
}

TEST(FrequencyText, TheTextViewListsEveryPointOfACrystalApart) {
    const auto crystal = sweep("crystal.s2p", 32763e-9, 0.05e-9);
    const auto amp = sweep("amp.s2p", 1.0, 0.01);
    const auto rowsOf = [](const RFFilePtr& f) {
        std::vector<std::shared_ptr<const TextListingSet>> sets;
        for (auto& s : textListingHeadings({f}, {0.0, 10.0})) {
            EXPECT_TRUE(findTextListingRows(s));
            sets.push_back(std::make_shared<const TextListingSet>(std::move(s)));
        }
        const TextListing listing(std::move(sets));
        std::vector<std::string> freqs;
        std::size_t widest = 0;
        const TextListingSet& set = *listing.sets().front();
        for (std::size_t i = set.heading.size(); i < set.heading.size() + set.rowCount; ++i) {
            const std::string line = listing.line(i);
            widest = std::max(widest, line.size());
            freqs.push_back(line.substr(0, line.find(' ')));
        }
        EXPECT_LE(widest, set.widestRow);
        return freqs;
    };
    const auto crystalRows = rowsOf(crystal);
    ASSERT_EQ(crystalRows.size(), 201u);
    EXPECT_EQ(std::set<std::string>(crystalRows.begin(), crystalRows.end()).size(), 201u);
    for (std::size_t i = 0; i < 201; ++i)
        EXPECT_NEAR(*parseDouble(crystalRows[i]), crystal->s2pData[i].freq, 0.025e-9) << crystalRows[i];
    const auto ampRows = rowsOf(amp);
    ASSERT_EQ(ampRows.size(), 201u);
    EXPECT_EQ(ampRows.front(), "1.000000");
    EXPECT_EQ(ampRows[45], "1.450000");
    EXPECT_EQ(ampRows.back(), "3.000000");
}

TEST(FrequencyText, RangeEndsReadApart) {
    struct Case {
        double start, end, step;
        const char* startText;
        const char* endText;
    };
    for (const Case& c :
         {Case{1.0, 3.0, 0.01, "1.000 GHz", "3.000 GHz"}, Case{0.8, 2.4, 0.0, "800.0 MHz", "2.400 GHz"},
          Case{1.5201, 1.5204, 0.1, "1.5201 GHz", "1.5204 GHz"},
          Case{0.5201, 0.52012, 0.1, "520.10 MHz", "520.12 MHz"},
          Case{0.99996, 1.0, 0.0, "999.96 MHz", "1.00000 GHz"},
          Case{1.0005, 1.001499999, 0.000999999, "1.0005 GHz", "1.0015 GHz"}}) {
        const auto t = frequencyRangeTexts(c.start, c.end, kViewFrequency, c.step);
        EXPECT_EQ(t[0], c.startText) << c.start;
        EXPECT_EQ(t[1], c.endText) << c.end;
    }
}

TEST(FrequencyText, DecimalsGrowOnlyWhereTheTextsWouldMeet) {
    struct Case {
        std::vector<double> values;
        double step;
        int base;
        int want;
    };
    const Case cases[] = {
        {{1.0, 1.5}, 0.0, 2, 2},
        {{1.0, 1.004}, 0.0, 2, 3},  // two view ends a few MHz apart
        {{1.0, 1.0}, 0.0, 2, 2},    // the same value twice is no reason for more
        {{2.45}, 0.001, 3, 3},      // a step of 0.001 computed as 1.001 - 1.0 keeps three
        {{2.45}, 1.001 - 1.0, 3, 3},
        {{32768e-9}, 0.05e-9, 3, 11},
        {{1e15, 1e15 + 0.125}, 0.0, 0, 1},  // seventeen significant digits at most
        {{5.0}, 1e-300, 3, 16},
        {{}, 0.05e-9, 2, 11},         // no value to bound the digits by
        {{2.45}, 0.000999999, 3, 4},  // points 999.999 kHz apart are not a megahertz apart
        {{1.0}, 0.000999999, 3, 4},
        {{67.0}, 67.001 - 67.0, 3, 3},  // the rounding of points near 67 GHz is forgiven
    };
    for (const Case& c : cases)
        EXPECT_EQ(frequencyDecimals(c.values, c.step, c.base), c.want) << c.values.size() << " " << c.step;
    // The ticks take the same rule: "0" and "-0" are one label.
    EXPECT_EQ(distinctTickDecimals({-0.001, 0.001}, 2), 3);
}

// What the chart's read-outs write apart, found as the chart finds it: the arrows' or the data's
// step, the neighbouring points, the markers.
double chartReadoutStep(const std::vector<RFFilePtr>& files, ViewRange view,
                        const std::vector<double>& markers) {
    const double lo = files.front()->s2pData.front().freq, hi = files.front()->s2pData.back().freq;
    return distinctReadoutStepGhz(readoutStepGhz(view.span(), hi - lo, finestFrequencyStep(files)),
                                  pointDecimals(files), markers);
}

// A sweep read from a file in MHz: `count` points from `startMhz`, 1 MHz apart.
RFFilePtr mhzGrid(double startMhz, int count) {
    std::vector<TouchstonePoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(
            {(startMhz + i) / 1000.0, SParamList({{0.5, 0.1}, {0.2, 0.3}, {0.01, 0.0}, {0.4, -0.2}})});
    return makeRFFile("grid.s2p", std::move(points));
}

TEST(FrequencyText, ReadOutsTellApartWhatTheyShowApart) {
    const auto amp = sweep("amp.s2p", 2.0, 0.001);
    const auto offset = mhzGrid(1000.5, 1001);
    const auto regular = mhzGrid(1000.0, 1001);
    auto twice = mhzGrid(1000.0, 1001);
    twice->s2pData.insert(
        twice->s2pData.begin() + 63,
        TouchstonePoint(std::nextafter(twice->s2pData[62].freq, 1e300), twice->s2pData[62].sParams));
    struct Case {
        const char* what;
        RFFilePtr file;
        ViewRange view;
        std::vector<double> markers;
        std::vector<std::string> box;  // the marker box's frequency row
    };
    const Case cases[] = {
        {"markers dragged apart at a narrow view",
         amp,
         {2.07, 2.09},
         {2.078, 2.07821, 2.0783, 2.07824},
         {"2.07800G", "2.07821G", "2.07830G", "2.07824G"}},
        {"a grid on half a last place", offset, {1.0005, 2.0005}, {1.0625, 1.0635}, {"1.0625G", "1.0635G"}},
        {"the same grid zoomed in", offset, {1.06, 1.07}, {1.0625, 1.0635}, {"1.0625G", "1.0635G"}},
        {"a grid on whole megahertz", regular, {1.0, 2.0}, {1.062, 1.063}, {"1.062G", "1.063G"}},
        {"a frequency given twice", twice, {1.0, 2.0}, {1.062, 1.063}, {"1.062G", "1.063G"}},
        {"one marker twice", regular, {1.0, 2.0}, {1.5, 1.5}, {"1.500G", "1.500G"}},
    };
    for (const Case& c : cases) {
        const Data d{{c.file}, chartReadoutStep({c.file}, c.view, c.markers), c.markers};
        for (const ReadOut& r : kReadOuts) {
            const auto texts = r.texts(Data{d.files, d.step, {c.markers[0], c.markers[1]}});
            if (c.markers[0] != c.markers[1]) {
                EXPECT_NE(texts[0], texts[1]) << c.what << ": " << r.name;
            }
        }
        const ReadOut& box = kReadOuts[0];
        ASSERT_EQ(std::string(box.name), "marker box");
        EXPECT_EQ(box.texts(d), c.box) << c.what;
        // Every point in the view reads apart from its neighbours, in GHz and in the marker table's MHz.
        std::string previous, previousMhz;
        double previousGhz = 0.0;
        for (const TouchstonePoint& p : c.file->s2pData) {
            if (p.freq < c.view.start || p.freq > c.view.end) continue;
            const std::string text = frequencyText(p.freq, kShortFrequency, d.step);
            const std::string mhz = frequencyText(p.freq * 1000.0, d.step * 1000.0, 2);
            if (p.freq - previousGhz > 1e-9) {
                EXPECT_NE(text, previous) << c.what;
                EXPECT_NE(mhz, previousMhz) << c.what;
            }
            previous = text;
            previousMhz = mhz;
            previousGhz = p.freq;
        }
    }
}

// The view's ends and the Table view's rows are the data's own frequencies: where the data's points
// sit on half a last place they are written to the points' resolution, not rounded one up, one down.
TEST(FrequencyText, DataReadOutsWriteAGridOnHalfALastPlaceAsItIs) {
    struct Case {
        RFFilePtr file;
        ViewRange view;
        std::array<const char*, 2> ends;
    };
    for (const Case& c : {Case{mhzGrid(1000.5, 1001), {1.0005, 2.0005}, {"1.0005 GHz", "2.0005 GHz"}},
                          Case{mhzGrid(1000.0, 1001), {1.0, 2.0}, {"1.000 GHz", "2.000 GHz"}}}) {
        const std::vector<RFFilePtr> files{c.file};
        const double step = distinctReadoutStepGhz(finestFrequencyStep(files), pointDecimals(files), {});
        const auto ends = frequencyRangeTexts(c.view.start, c.view.end, kViewFrequency, step);
        EXPECT_EQ(ends[0], c.ends[0]);
        EXPECT_EQ(ends[1], c.ends[1]);
    }
}

}  // namespace korvex

namespace korvex {

// Frequencies at the bottom of the doubles, below the smallest normal one: a marker there, or a point,
// is 0 Hz to any read-out. No read-out takes hundreds of decimals for it, nor loses its step to an
// underflow and writes 0 Hz and 4 Hz alike.
TEST(FrequencyText, SubnormalFrequenciesAskForNoDecimals) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double subnormal = std::numeric_limits<double>::min() / 4;
    const auto points = [](std::vector<double> ghz) {
        std::vector<TouchstonePoint> out;
        for (double f : ghz)
            out.push_back({f, SParamList({{0.5, 0.1}, {0.2, 0.3}, {0.01, 0.0}, {0.4, -0.2}})});
        return makeRFFile("low.s2p", std::move(out));
    };
    struct Case {
        const char* what;
        std::vector<double> data;
        std::vector<double> markers;
        // A band's ends alone, with no data beside them, are written apart while doubles tell them
        // apart: 0 and 1e-300 GHz take their 300 decimals there.
        bool endsAloneShort;
    } const cases[] = {
        {"a marker at the smallest double", {0, 4e-9}, {0, tiny}, true},
        {"a subnormal marker beside 4 Hz", {0, 4e-9}, {subnormal, 4e-9}, true},
        {"a marker at the smallest normal double", {0, 4e-9}, {std::numeric_limits<double>::min(), 0}, false},
        {"a marker at 1e-300 GHz", {0, 4e-9}, {1e-300, 0}, false},
        {"a subnormal point", {0, subnormal, 4e-9}, {0, 4e-9}, true},
        {"points and markers at 0 Hz and 4 Hz", {0, 4e-9}, {0, 4e-9}, true},
    };
    for (const Case& c : cases) {
        const std::vector<RFFilePtr> files{points(c.data)};
        const double step = chartReadoutStep(files, {0, 4e-9}, c.markers);
        const double dataStep = distinctReadoutStepGhz(finestFrequencyStep(files), pointDecimals(files), {});
        for (const double s : {step, dataStep}) {
            EXPECT_GE(s, std::numeric_limits<double>::min()) << c.what;
            EXPECT_LE(s, 1e-9) << c.what;  // 0 Hz and 4 Hz, in every unit, read apart
            const std::string zero = frequencyText(0.0, kShortFrequency, s);
            const std::string four = frequencyText(4e-9, kShortFrequency, s);
            EXPECT_NE(zero, four) << c.what;
            EXPECT_LE(zero.size(), 12u) << c.what << ": " << zero;
            EXPECT_NE(frequencyText(0.0, s * 1000.0, 2), frequencyText(4e-6, s * 1000.0, 2)) << c.what;
        }
        for (const ReadOut& r : kReadOuts) {
            if (!c.endsAloneShort && std::string(r.name) == "beyond-the-data band") continue;
            for (const std::string& t : r.texts(Data{files, step, c.markers}))
                EXPECT_LE(t.size(), 40u) << c.what << ": " << r.name << " wrote " << t;
        }
    }
}

}  // namespace korvex

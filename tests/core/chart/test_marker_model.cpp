/*
 * Checks the marker model: how many markers act as tuning markers, their T and M labels, and how
 * MarkerSet keeps its index-keyed maps, zoom set, selection and drag state in step when markers
 * are removed, restored, replaced, or inserted after the tuning markers. It also checks the arrow
 * step and the read-out step chosen from the view span, data span and point spacing. Finally it
 * checks that frequencyText writes as many decimals as the read-out step needs.
 */
#include <gtest/gtest.h>

#include "chart/frequency_text.h"
#include "chart/marker_model.h"

using namespace korvex;

TEST(MarkerModel, TuningMarkerCount) {
    // With tuning on and five markers, a third argument of 0, 1 or 2 gives one tuning marker and 4
    // gives three. With tuning off, all five count.
    EXPECT_EQ(maxTuneMarkers(true, 5, 0), 1);
    EXPECT_EQ(maxTuneMarkers(true, 5, 1), 1);
    EXPECT_EQ(maxTuneMarkers(true, 5, 2), 1);
    EXPECT_EQ(maxTuneMarkers(true, 5, 4), 3);
    EXPECT_EQ(maxTuneMarkers(false, 5, 4), 5);
}

TEST(MarkerModel, Labels) {
    // With tuning on and two tuning markers, indices 0 and 1 are T1 and T2, and M numbering starts
    // again at index 2.
    EXPECT_EQ(markerLabel(0, true, 2), "T1");
    EXPECT_EQ(markerLabel(1, true, 2), "T2");
    EXPECT_EQ(markerLabel(2, true, 2), "M1");
    EXPECT_EQ(markerLabel(3, true, 2), "M2");
    EXPECT_EQ(markerLabel(3, false, 4), "M4");
    EXPECT_TRUE(isTuneMarker(0, true, 1));
    EXPECT_FALSE(isTuneMarker(0, false, 1));
}

TEST(MarkerModel, DeleteRekeysLaterEntries) {
    MarkerSet m;
    for (double f : {1.0, 2.0, 3.0, 4.0}) m.add(f, 1, false);
    m.markerBWs = {{0, 0.1}, {1, 0.2}, {2, 0.3}, {3, 0.4}};
    m.zoomMarkers = {1, 3};
    m.selectedMarker = 2;
    m.bwEditMarker = 2;
    m.markerDragFreq = 2.5;
    // Removing index 1 drops its entries and shifts later keys down by one: bandwidth 2→1 and 3→2,
    // zoom marker 3→2, and zoom marker 1 is removed. The selected index stays 2, which now points
    // at 4.0. The bandwidth edit and the drag are cleared.
    m.remove(1);
    EXPECT_EQ(m.markers, (std::vector<double>{1.0, 3.0, 4.0}));
    EXPECT_EQ(m.markerBWs, (std::map<int, double>{{0, 0.1}, {1, 0.3}, {2, 0.4}}));
    EXPECT_EQ(m.zoomMarkers, (std::set<int>{2}));
    EXPECT_EQ(m.selectedMarker, 2);  // now the former marker 3
    EXPECT_EQ(m.bwEditMarker, -1);
    EXPECT_FALSE(m.markerDragFreq);
    m.remove(2);
    EXPECT_EQ(m.selectedMarker, -1);
}

TEST(MarkerModel, RestoreAndReplace) {
    MarkerSet m;
    m.selectedMarker = 4;
    // Entries keyed outside the two restored markers (bandwidth key 5, out-port key -1) are
    // dropped. The selection moves to 0 when markers exist and to -1 when there are none.
    m.restore({1.0, 2.0}, {{0, 0.1}, {5, 0.2}}, {{1, 2}, {-1, 1}});
    EXPECT_EQ(m.markerBWs, (std::map<int, double>{{0, 0.1}}));
    EXPECT_EQ(m.markerOutPorts, (std::map<int, int>{{1, 2}}));
    EXPECT_EQ(m.selectedMarker, 0);
    m.restore({}, {}, {});
    EXPECT_EQ(m.selectedMarker, -1);

    m.add(1.0, 1, true);
    m.add(2.0, 1, true);
    m.bwEditMarker = 1;
    // replace swaps only the frequencies. The two bandwidth entries left by the calls to add stay,
    // while the selection and the bandwidth edit are reset.
    m.replace({3.0});
    EXPECT_EQ(m.markers, (std::vector<double>{3.0}));
    EXPECT_EQ(m.markerBWs.size(), 2u);  // stale entries stay
    EXPECT_EQ(m.selectedMarker, -1);
    EXPECT_EQ(m.bwEditMarker, -1);
}

TEST(MarkerModel, DefaultsStepsAndTuningGetters) {
    EXPECT_EQ(defaultOutPort(false, 3), 1);
    EXPECT_EQ(defaultOutPort(true, 1), 1);
    EXPECT_EQ(defaultOutPort(true, 0), 2);
    EXPECT_EQ(defaultOutPort(true, 2), 2);
    struct StepCase {
        double view, data, dataStep, step;
    };
    // GHz throughout. A crystal of 201 points 0.05 Hz apart, and a dense sweep zoomed below a megahertz,
    // step by their points: the fixed steps would cross the span in a few jumps.
    for (const StepCase& c :
         {StepCase{0.1, 5, 0.01, 0.001}, StepCase{0.09, 5, 0.01, 0.0001}, StepCase{0, 5, 0.01, 0.001},
          StepCase{0.09, 5, 2e-6, 0.0001}, StepCase{0.001, 5, 2e-6, 0.0001}, StepCase{0.0003, 5, 0.1, 0.0001},
          StepCase{0.0003, 5, 0, 0.0001}, StepCase{1e-8, 1e-8, 5e-11, 5e-11}, StepCase{0, 1e-8, 5e-11, 5e-11},
          StepCase{0.0009, 5, 2e-6, 2e-6}})
        EXPECT_DOUBLE_EQ(markerStepGhz(c.view, c.data, c.dataStep), c.step) << c.view << " " << c.dataStep;

    MarkerSet m;
    m.add(1.0, 5, false);
    m.add(1.5, 0, false);
    m.add(2.0, 2, false);
    // Per the first test, a third argument of 2 leaves one tuning marker, so k is 1 and only 1.0
    // GHz comes back. Its out port 5 reads as 2 with a last argument of 2, and with k of 2, marker
    // 1's port 0 reads as 1.
    const int k = maxTuneMarkers(true, m.count(), 2);
    EXPECT_EQ(tuningFrequencies(m, true, k), (std::vector<double>{1.0}));
    EXPECT_EQ(tuningOutPorts(m, true, k, 2), (std::map<int, int>{{0, 2}}));
    EXPECT_EQ(tuningBandwidths(m, true, k).size(), 1u);
    EXPECT_EQ(tuningOutPorts(m, true, 2, 2).at(1), 1);
    EXPECT_EQ(tuningFrequencies(m, false, 3).size(), 3u);
}

// At a view narrower than the data's spacing the arrows step 0.1 MHz: every marker read-out writes
// that step apart, so that four presses from 2.078 GHz read as four frequencies, not as one.
TEST(MarkerModel, ReadOutsWriteTheFinerOfTheDataAndTheArrowStep) {
    struct Case {
        double view, data, dataStep, step;
    };
    // Each case expects the smaller of the point spacing and the arrow step. At view 0.02 that is
    // 0.0001 against 0.01 spacing, but 2e-5 against a 2e-5 spacing. With a zero spacing the arrow
    // step is used.
    for (const Case& c :
         {Case{0.02, 0.2, 0.01, 0.0001}, Case{0.5, 0.2, 0.01, 0.001}, Case{0.02, 0.2, 2e-5, 2e-5},
          Case{0.5, 5, 2e-6, 2e-6}, Case{0.02, 0, 0, 0.0001}, Case{0, 1e-8, 5e-11, 5e-11}})
        EXPECT_DOUBLE_EQ(readoutStepGhz(c.view, c.data, c.dataStep), c.step) << c.view << " " << c.dataStep;

    const double step = readoutStepGhz(0.02, 0.2, 0.01);
    std::vector<std::string> texts;
    // A 0.0001 GHz step needs four decimals, so each press writes a different text from 2.0780 to
    // 2.0784.
    for (int k = 0; k <= 4; ++k) texts.push_back(frequencyText(2.078 + k * step, kViewFrequency, step));
    EXPECT_EQ(texts, (std::vector<std::string>{"2.0780 GHz", "2.0781 GHz", "2.0782 GHz", "2.0783 GHz",
                                               "2.0784 GHz"}));
    // A wide view keeps the three decimals of the data's 10 MHz spacing.
    EXPECT_EQ(frequencyText(2.078, kShortFrequency, readoutStepGhz(0.5, 0.2, 0.01)), "2.078G");
    // Below 1 GHz the short form switches to MHz: 0.9001 GHz at a 0.0001 step becomes 900.1M.
    EXPECT_EQ(frequencyText(0.9001, kShortFrequency, step), "900.1M");
}

TEST(MarkerModel, InsertAfterTuningKeepsOldMarkersAttributes) {
    MarkerSet m;
    for (double f : {1.0, 2.0, 3.0}) m.add(f, 1, false);  // T1, M1, M2
    m.markerBWs = {{0, 0.05}, {1, 0.1}, {2, 0.2}};
    m.markerOutPorts = {{0, 1}, {1, 3}, {2, 4}};
    m.zoomMarkers = {2};
    m.selectedMarker = 1;
    // The three new markers go in after T1 with out port 2 and bandwidth 0.02. Old M1 and M2 move
    // to indices 4 and 5 and keep their bandwidths, ports and zoom entry. The selection is
    // cleared.
    m.insertAfterTuning({1.1, 1.2, 1.3}, 1, 2, 0.5, 5.0);
    EXPECT_EQ(m.markers, (std::vector<double>{1.0, 1.1, 1.2, 1.3, 2.0, 3.0}));
    EXPECT_EQ(m.markerBWs,
              (std::map<int, double>{{0, 0.05}, {1, 0.02}, {2, 0.02}, {3, 0.02}, {4, 0.1}, {5, 0.2}}));
    EXPECT_EQ(m.markerOutPorts, (std::map<int, int>{{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 4}}));
    EXPECT_EQ(m.zoomMarkers, (std::set<int>{5}));
    EXPECT_EQ(m.selectedMarker, -1);
}

TEST(MarkerModel, InsertAfterTuningSkippedValueKeepsItsPosition) {
    MarkerSet m;
    for (double f : {1.0, 2.0}) m.add(f, 2, false);  // T1, M1
    // 9.0 is skipped, yet 1.5 still lands at the index it had in the list (2), after M1, not
    // straight after T1.
    m.insertAfterTuning({9.0, 1.5}, 1, 2, 0.5, 5.0);
    EXPECT_EQ(m.markers, (std::vector<double>{1.0, 2.0, 1.5}));

    MarkerSet empty;
    // In an empty set the inserted values become the markers, and each takes out port 1.
    empty.insertAfterTuning({1.5, 2.5}, 1, 1, 0.5, 5.0);  // the first becomes the tuning marker
    EXPECT_EQ(empty.markers, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(empty.markerOutPorts, (std::map<int, int>{{0, 1}, {1, 1}}));
}

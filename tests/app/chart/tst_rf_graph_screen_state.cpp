/*
 * Exercises the chart state behind the S-parameter screen: its set list and port count, the
 * frequency and Y views with their locks and automatic scale, markers and reference lines, chart
 * types and Smith formats, series colours, de-embedding and the Smith matching trace, and how
 * picked files are checked before they are added. Most tests use an attached state with a message
 * bar, because a detached state ignores loaded data. Work the state hands to a worker (delay
 * summaries, de-embedding) is awaited with QTRY or a built job. The results of this state are
 * compared with shared helpers used as the reference, such as autoYRange and digestInChunks.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "../../support/plot_open.h"
#include "chart/cartesian_chart.h"
#include "chart/chart_file_actions.h"
#include "chart/chart_layout.h"
#include "chart/chunked_digest.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"
#include "chart/smith_matching_trace_view.h"
#include "common/message_bar.h"

namespace korvex {

namespace {

// A sweep of `ports` ports whose every value is `v`.
std::vector<TouchstonePoint> flatSweep(double f0, double f1, int n, int ports, Complex v) {
    // The frequencies are spread evenly from f0 to f1 inclusive; max(1, n - 1) keeps a one-point
    // sweep from dividing by zero and puts its point at f0.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(f0 + (f1 - f0) * i / std::max(1, n - 1),
                         SParamList(static_cast<std::size_t>(ports * ports), v));
    return pts;
}

// Every set made here has eleven points, and each of its ports * ports values is v.
RFFilePtr setOf(const std::string& name, double f0, double f1, int ports, Complex v = {0.5, 0}) {
    return makeRFFile(name, flatSweep(f0, f1, 11, ports, v));
}

// The tolerance is relative once |b| exceeds 1 and absolute below that, for example b = -21.2 with
// tol 1e-9 allows 2.12e-8.
bool near(double a, double b, double tol = 1e-9) {
    return std::abs(a - b) <= tol * std::max(1.0, std::abs(b));
}

}  // namespace

// Each slot builds its own states, so no marker, lock or set carries over from one test to the
// next.
class TestRFGraphScreenState : public QObject {
    Q_OBJECT

    // An attached state with a message bar, as the chart screen makes it.
    struct Attached {
        // Members are built in declaration order: the host first, so that it exists as the bar's
        // parent, and the state last, after the bar it is given.
        QWidget host;
        MessageBar bar{&host};
        RFGraphScreenState state;
        explicit Attached(RFGraphScreenConfig c = {}) : state(std::move(c)) {
            state.setMessageBar(&bar);
            // The bar is set before attach, and the tests below expect a detached state to leave
            // its set list unchanged when data is loaded.
            state.attach();
        }
    };

  private slots:
    // These are the defaults of a state that has never been attached: no data, a 0..1 GHz view,
    // and a -100..0 dB scale.
    void freshStateShowsNothing() {
        RFGraphScreenState s;
        QCOMPARE(s.freqView(), (ViewRange{0, 1}));
        QCOMPARE(s.yView(), (ViewRange{-100, 0}));
        QCOMPARE(s.smithXView(), (ViewRange{-1.03, 1.03}));
        QCOMPARE(s.chartType(), ChartType::magnitudeDB);
        QCOMPARE(s.smithFormat(), SmithDataFormat::resistReact50);
        QVERIFY(s.markers().empty());
        QVERIFY(s.showHoverInfo() && s.showLegend() && s.showMarkerBox());
        QVERIFY(!s.showGraphTitle() && !s.showFreqRangeLabel());
        QCOMPARE(s.textStyles().graphTitle.size, 16.0);
        QCOMPARE(s.loadedFilePortCount(), 0);
    }

    // A value of 0.1 is 20·log10(0.1) = -20 dB on every one of the four parameters, which is the
    // constant trace scaled below.
    void addFileTakesFormatRangeAndScale() {
        Attached a;
        auto& s = a.state;
        auto f = setOf("a.s2p", 1.0, 3.0, 2, {0.1, 0});
        f->format = "ri";
        // The spy must see a single changed signal for one added set, not one per view that moved.
        QSignalSpy changed(&s, &RFGraphScreenState::changed);
        s.addFile(f);
        QCOMPARE(changed.count(), 1);
        // The set's "ri" format selects the real/imaginary Smith format.
        QCOMPARE(s.smithFormat(), SmithDataFormat::realImage);
        QCOMPARE(s.smithFormatName(), QString("resistReact50"));  // the observable is not touched
        QCOMPARE(s.files().size(), std::size_t(1));
        QVERIFY(s.files().front() == f);  // the record itself, not a copy
        QCOMPARE(s.freqView(), (ViewRange{1.0, 3.0}));
        QCOMPARE(s.paramVisible(), std::vector<bool>(4, true));
        // A constant -20 dB trace: -21 .. -19 widened by 10 %.
        QVERIFY(near(s.yView().start, -21.2) && near(s.yView().end, -18.8));
        QVERIFY(near(s.autoYMin(), -21.2));

        auto g = setOf("b.s2p", 0.5, 2.0, 2);
        s.addFile(g);  // no format: keeps realImage
        QCOMPARE(s.smithFormat(), SmithDataFormat::realImage);
        // The second set widens the frequency view to the union of both sets' ranges, 0.5..3 GHz.
        QCOMPARE(s.freqView(), (ViewRange{0.5, 3.0}));
        QCOMPARE(s.dataFreqMinGhz(), 0.5);
        // An ordinary add shows no message.
        QVERIFY(!a.bar.isShowing());
    }

    // Hundreds of short sets are read in chunks apart from the long ones: the extremes in the first
    // and in the last, partial chunk both count, a hidden set's do not.
    void scaleReadsEveryChunkOfManySets() {
        // The extremes are set 0 at 0.01 (-40 dB, first chunk) and set 299 at 2 (about 6.02 dB,
        // last chunk); the long set at 0 dB lies inside them, and the hidden set at 10 (20 dB)
        // must not count.
        Attached a;
        auto& s = a.state;
        std::vector<RFFilePtr> sets;
        for (int k = 0; k < 300; ++k)
            sets.push_back(setOf("s" + std::to_string(k) + ".s2p", 1, 3, 2,
                                 k == 0     ? Complex{0.01, 0}
                                 : k == 299 ? Complex{0, 2}
                                            : Complex{0.5, 0}));
        // At 300 points this set takes the long-set path, unlike the 11-point ones.
        sets.push_back(makeRFFile("long.s2p", flatSweep(1, 3, 300, 2, {1, 0})));
        auto hidden = setOf("hidden.s2p", 1, 3, 2, {10, 0});
        hidden->isVisible = false;
        sets.push_back(hidden);
        s.addFiles(sets);
        ValueExtent e;
        e.add(-40.0);
        e.add(20 * std::log10(2.0));
        // The expected scale comes from the same autoYRange helper, fed with only the two extremes
        // that must win.
        const ViewRange want = autoYRange(e, ChartType::magnitudeDB);
        QVERIFY(near(s.yView().start, want.start) && near(s.yView().end, want.end));
    }

    void lockedViewSurvivesAddingUnlessStillInitial() {
        Attached a;
        auto& s = a.state;
        s.setFreqRangeLocked(true);
        // A lock set while the view is still the initial 0..1 does not stop the first set from
        // taking the view.
        s.addFile(setOf("a.s2p", 0.5, 3.0, 2));  // the initial 0..1 view gives way despite the lock
        QCOMPARE(s.freqView(), (ViewRange{0.5, 3.0}));
        s.setFreqViewFromSlider(1, 2);
        // Once the user has moved the view (1..2 from the slider), the lock keeps it through a new
        // add.
        s.addFile(setOf("b.s2p", 0.5, 3.0, 2));
        QCOMPARE(s.freqView(), (ViewRange{1, 2}));
        s.setFreqRangeLocked(false);
        // The third argument locks the range from outside, and that lock is separate from
        // setFreqRangeLocked.
        s.setFreqRangeGhz(1, 2, true);  // an external lock holds it too
        s.addFile(setOf("c.s2p", 0.5, 3.0, 2));
        QCOMPARE(s.freqView(), (ViewRange{1, 2}));
        // Only after the external lock is released does an add rescale the view.
        s.unlockFreqRange();
        s.addFile(setOf("d.s2p", 0.5, 3.0, 2));
        QCOMPARE(s.freqView(), (ViewRange{0.5, 3.0}));
    }

    void addFileResetsAnAppliedDeembedding() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("dut.s2p", 1, 2, 2));
        // No second fixture is given; the application completes asynchronously, hence the QTRY
        // wait.
        s._applyDeembed(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p", std::nullopt, false, false);
        QTRY_VERIFY(s.deembedApplied());
        s.addFile(setOf("a.s2p", 1, 2, 2));
        QVERIFY(!s.deembedApplied());
        QVERIFY(s.deembedResetWarning());
        // The reset also drops every stored result, not only the applied flag.
        QCOMPARE(s.deembedState()->resultCount(), std::size_t(0));
        QVERIFY(a.bar.currentText().startsWith(
            QString::fromUtf8("De-embedding was reset \u2014 a new file was added.\n")));
        QCOMPARE(a.bar.currentBackground(), QColor::fromRgba(0xFFE65100));
    }

    // Simulation results go into one set named Sim_Result, which a re-run replaces instead of
    // appending.
    void simulationResultsReplaceAndKeepVisibility() {
        Attached a;
        auto& s = a.state;
        s.loadSimulationData(flatSweep(1, 2, 5, 2, {0.3, 0}));
        QCOMPARE(s.files().size(), std::size_t(1));
        QCOMPARE(s.files().front()->name, std::string("Sim_Result"));
        s.setParamVisible({true, false, true, true});
        s.loadSimulationData(flatSweep(1, 2, 5, 2, {0.2, 0}));  // a re-run keeps the chosen visibility
        QCOMPARE(s.files().size(), std::size_t(1));
        QCOMPARE(s.paramVisible(), (std::vector<bool>{true, false, true, true}));
        s.setParamVisible({true, true, true, true});
        // A call with its last argument true marks the result reflection-only, and visibility then
        // drops to S11 and S22 however it was set before.
        s.loadSimulationData(flatSweep(1, 2, 5, 2, {0.2, 0}), false, "", "Sim_Result", true);
        QCOMPARE(s.paramVisible(), (std::vector<bool>{true, false, false, true}));
        QVERIFY(s.reflectionOnly());
        // Back to dB after a reflection-only two-port result: S11 and S22 only.
        s.setParamVisible({true, true, true, true});
        // The dB mode keeps the reflection-only restriction even though all four parameters were
        // just switched on.
        s.setMagnitudeDbMode();
        QCOMPARE(s.paramVisible(), (std::vector<bool>{true, false, false, true}));

        // An empty result removes the set and resets the view to the initial 0..1.
        s.loadSimulationData({});  // an empty list removes the result
        QVERIFY(s.files().empty());
        QVERIFY(!s.reflectionOnly());
        QCOMPARE(s.freqView(), (ViewRange{0, 1}));

        // A state that was never attached ignores simulation data.
        RFGraphScreenState detached;
        detached.loadSimulationData(flatSweep(1, 2, 5, 2, {0.2, 0}));
        QVERIFY(detached.files().empty());
    }

    void namedDataPrefixesAndClear() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("filter.s2p", 1, 2, 2));
        // Named data replaces the set of the same name and moves it to the end, as the next check
        // shows.
        s.addOrReplaceNamedData("Z2P_E", flatSweep(1, 2, 3, 2, {}));
        const ViewRange y = s.yView();
        s.addFile(setOf("other.s2p", 1, 2, 2));
        s.addOrReplaceNamedData("Z2P_E", flatSweep(1, 2, 3, 2, {0.1, 0}));
        QCOMPARE(s.files().back()->name, std::string("Z2P_E"));  // the replacement goes to the end
        QCOMPARE(s.files().size(), std::size_t(3));
        // The Y view is pinned so the next step can check whether a drift run rescales.
        s.setYRange(y.start, y.end);
        s.addOrReplaceNamedData("Drift MC #01", flatSweep(1, 2, 3, 2, {}));
        QCOMPARE(s.yView(), y);  // not rescaled
        s.addOrReplaceNamedData("Drift", flatSweep(1, 2, 3, 2, {}));
        s.addOrReplaceNamedData("Drift MC 2", flatSweep(1, 2, 3, 2, {}));
        // Six sets come before this call and five after it, so the default prefix removes exactly
        // one of them.
        s.removeFilesByPrefix();
        QCOMPARE(s.files().size(), std::size_t(5));
        s.setMonteCarloMeta(12);
        QCOMPARE(*s.monteCarloTotalRuns(), 12);

        s.replaceMarkersGhz({1.2, 1.5});
        // The external lock is set here so that the check below can show that clearFiles drops it.
        s.setFreqRangeGhz(s.freqView().start, s.freqView().end, true);
        // Clearing empties sets, markers and visibility and deselects the marker, but the
        // published marker value stays as it was.
        s.clearFiles();
        QVERIFY(s.files().empty() && s.markers().empty() && s.paramVisible().empty());
        QCOMPARE(s.selectedMarker(), -1);
        QVERIFY(!s.externalFreqLock());
        QCOMPARE(s.freqView(), (ViewRange{0, 1}));
        QCOMPARE(s.markersValue(), (std::vector<double>{1.2, 1.5}));  // the observable is left as it was
    }

    void portCountsPathsAndSingleParameters() {
        Attached a;
        auto& s = a.state;
        // A spreadsheet set with no points adds no ports, so the count stays 0.
        auto table = makeRFFile("sheet.csv", std::vector<TouchstonePoint>{});
        table->isSpreadsheet = true;
        s.addFile(table);
        QCOMPARE(s.loadedFilePortCount(), 0);
        auto two = setOf("a.s2p", 1, 2, 2);
        two->path = "/data/a.s2p";
        s.addFile(two);
        s.addFile(setOf("b.s3p", 1, 2, 3));
        QCOMPARE(s.loadedFilePortCount(), 3);
        // Only sets that carry a path are listed; setOf gives its sets none.
        QCOMPARE(s.currentFilePaths().paths, std::vector<std::string>{"/data/a.s2p"});
        QCOMPARE(s.paramVisible().size(), std::size_t(9));
        s.showSingleParam(2, 1);  // three ports, row by row: S21 is index 3
        QCOMPARE(s.paramVisible(),
                 (std::vector<bool>{false, false, false, true, false, false, false, false, false}));
        s.showSingleParam(4, 1);  // out of range: ignored
        QVERIFY(s.paramVisible()[3]);

        Attached b;
        b.state.addFile(setOf("a.s2p", 1, 2, 2));
        // A two-port is held S11, S21, S12, S22, so S21 is index 1 here.
        b.state.showSingleParam(2, 1);
        QCOMPARE(b.state.paramVisible(), (std::vector<bool>{false, true, false, false}));
        // Row 3 does not exist on a two-port, so the call leaves the previous choice in place.
        b.state.showSingleParam(3, 1);
        QCOMPARE(b.state.paramVisible(), (std::vector<bool>{false, true, false, false}));
    }

    // The port count is kept with the set list: each way a set leaves must give it back its size.
    void portCountFollowsEachRemovalOfTheWidestSet() {
        using Removal = std::function<void(RFGraphScreenState&, const RFFilePtr& two)>;
        // Each entry removes the four-port set in its own way: by index, by a one-element index
        // list, by keeping only the two-port, by the default prefix, or by replacing the named set
        // with an empty sweep.
        const std::vector<std::pair<const char*, Removal>> removals = {
            {"removeFileAt", [](RFGraphScreenState& s, const RFFilePtr&) { s.removeFileAt(1); }},
            {"removeFilesAt", [](RFGraphScreenState& s, const RFFilePtr&) { s.removeFilesAt({1}); }},
            {"keepOnlyFile", [](RFGraphScreenState& s, const RFFilePtr& two) { s.keepOnlyFile(two); }},
            {"removeFilesByPrefix", [](RFGraphScreenState& s, const RFFilePtr&) { s.removeFilesByPrefix(); }},
            {"addOrReplaceNamedData",
             [](RFGraphScreenState& s, const RFFilePtr&) { s.addOrReplaceNamedData("Drift MC #1", {}); }},
        };
        for (const auto& [name, remove] : removals) {
            Attached a;
            auto& s = a.state;
            const RFFilePtr two = setOf("a.s2p", 1, 2, 2);
            // The four-port is named as a drift run so that the prefix and named-data removals
            // reach it.
            s.addFiles({two, setOf("Drift MC #1", 1, 2, 4)});
            QCOMPARE(s.loadedFilePortCount(), 4);
            remove(s, two);
            QVERIFY2(s.loadedFilePortCount() == 2, name);
        }
        // Clearing the list also takes the count back to 0.
        Attached a;
        a.state.addFile(setOf("b.s3p", 1, 2, 3));
        a.state.clearFiles();
        QCOMPARE(a.state.loadedFilePortCount(), 0);
    }

    // The sets' keys are read in chunks on several threads: every item, in its place, must still
    // count.
    void chunkedDigestSeesEveryItemInItsPlace() {
        // The digest adds one item per index, filled chunk by chunk by digestInChunks.
        const auto digestOf = [](const std::vector<double>& items) {
            return digestInChunks(items.size(), [&](KeyDigest& part, std::size_t i) { part.add(items[i]); });
        };
        // With 1500 items, both an early and a late index are tested.
        std::vector<double> items(1500);
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<double>(i);
        const KeyDigest whole = digestOf(items);
        // Two runs over the same items must give equal digests, whatever thread ran each chunk.
        QVERIFY(digestOf(items) == whole);
        auto changed = items;
        changed[1300] = -1;
        QVERIFY(!(digestOf(changed) == whole));
        auto swapped = items;
        std::swap(swapped[10], swapped[1100]);
        // Swapping two items keeps the same values but puts them in different places, so the
        // digest must depend on position and not only on the values.
        QVERIFY(!(digestOf(swapped) == whole));
        auto longer = items;
        longer.push_back(0);
        // One extra zero at the end must change the digest, so the length counts too.
        QVERIFY(!(digestOf(longer) == whole));
    }

    void chartTypeSelectionSetsVisibility() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("a.s3p", 1, 2, 3));
        // The reference line is switched on, placed at -3 and committed, and the X-zoom mode is
        // toggled, so that the chart-type change below can be seen to clear both.
        s._hLineTap();
        s.setReferenceLineLive(true, -3);
        s._hLineTap();
        s._toggleXZoomMode();
        s._chooseChartType(ChartType::vswr);
        // On a three-port held row by row, VSWR leaves only the diagonals visible: indices 0, 4
        // and 8 (S11, S22, S33).
        QCOMPARE(s.paramVisible(),
                 (std::vector<bool>{true, false, false, false, true, false, false, false, true}));
        QVERIFY(s.hLines().empty() && !s.xZoomMode());
        s._chooseChartType(ChartType::magnitudeDB);
        QCOMPARE(s.paramVisible(), std::vector<bool>(9, true));

        Attached one;
        one.state.addFile(setOf("a.s1p", 1, 2, 1));
        one.state._chooseChartType(ChartType::smithChart);
        // A one-port Smith chart shows its only parameter.
        QCOMPARE(one.state.paramVisible(), std::vector<bool>{true});
    }

    void automaticYScale() {
        Attached a;
        auto& s = a.state;
        // A magnitude of 10^(-3/20) is -3 dB, so the flat trace scales to -4..-2 widened by 0.2 a
        // side, giving -4.2..-1.8.
        s.addFile(setOf("a.s2p", 1, 2, 2, Complex::fromPolar(std::pow(10.0, -3.0 / 20), 0.3)));
        QVERIFY(near(s.yView().start, -4.2, 1e-9) && near(s.yView().end, -1.8, 1e-9));
        s.setParamVisible(std::vector<bool>(4, false));
        s.setChartTypeByName("phase");
        // With no parameter visible, the phase scale comes out as -1.2..1.2, which is -1..1
        // widened by 0.2 a side.
        QVERIFY(near(s.yView().start, -1.2) && near(s.yView().end, 1.2));
        s.setParamVisible(std::vector<bool>(4, true));

        // Choosing the S-parameters shown rescales to them, as the chips do: S21 and S12 at -20 dB.
        Attached p;
        auto two = flatSweep(1, 2, 2, 2, Complex::fromPolar(std::pow(10.0, -3.0 / 20), 0));
        // Indices 1 and 2 are S21 and S12; at 0.1 they sit at -20 dB while S11 and S22 stay at -3
        // dB.
        for (auto& pt : two) pt.sParams[1] = pt.sParams[2] = Complex::fromPolar(0.1, 0);
        p.state.addFile(makeRFFile("b.s2p", two));
        p.state.setParamVisible({false, true, true, false});
        // Only S21 and S12 are chosen, so the scale follows the -20 dB pair alone: -21..-19
        // widened to -21.2..-18.8.
        QVERIFY(near(p.state.yView().start, -21.2, 1e-9) && near(p.state.yView().end, -18.8, 1e-9));

        Attached v;
        auto pts = flatSweep(1, 2, 2, 1, {0.2, 0});
        pts[1].sParams[0] = {0.5, 0};  // VSWR 1.5 .. 3
        v.state.addFile(makeRFFile("a.s1p", pts));
        v.state.setChartTypeByName("vswr");
        // The expected ends are 0.95 and 3.0 widened by 10 % of their 2.05 span, which is 0.205 a
        // side.
        QVERIFY(near(v.state.yView().start, 0.95 - 0.205) && near(v.state.yView().end, 3.0 + 0.205));
    }

    void groupDelayAndPeaksUseEveryPoint() {
        // A 5 ns delay over 20,001 points, with a one-sample spike in the magnitude.
        Attached a;
        auto& s = a.state;
        const int n = 20001;
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i < n; ++i) {
            // The frequency f is in GHz, so a phase of -2π·f·5 is a delay of 5 ns at every point.
            const double f = 1.0 + 2.0 * i / (n - 1);
            const double mag = i == 12345 ? 0.9 : 0.1;
            pts.emplace_back(f, SParamList{Complex::fromPolar(mag, -2 * std::numbers::pi * f * 5.0)});
        }
        s.addFile(makeRFFile("line.s1p", pts));
        s.findPeakMarkers(true);
        QVERIFY(s.showPeaks());
        // The spike at sample 12345 lies at 1 + 2·12345/20000 = 2.2345 GHz, and the peak search
        // must find it even though the drawn trace is reduced.
        QVERIFY(near(s.maxPeak()->x, 1.0 + 2.0 * 12345 / (n - 1)));
        s.setChartTypeByName("groupDelay");
        QVERIFY(std::abs(s.yView().start - 5.0) < 0.2 && std::abs(s.yView().end - 5.0) < 0.2);
        QVERIFY(near(s.maxPeak()->y, 5.0, 1e-6));  // the active peak follows the new chart type
        // The series is reduced to 500 pixel columns.
        auto series = s._buildChartSeries(ChartType::groupDelay, 500);
        QVERIFY(!series.empty());
        for (const auto& pt : series.front().points) QVERIFY(std::abs(pt.y - 5.0) < 1e-6);
        QVERIFY(series.front().points.size() <= 4 * 500);  // a few points per pixel column
    }

    void aLongSweepsDelaysAreSummarisedOnAWorker() {
        // A 5 ns delay over 200,001 points: its delays are summarised away from the window thread,
        // and the scale and traces the chart then shows are those of the delays read at once.
        const int n = 200'001;
        std::vector<TouchstonePoint> pts;
        pts.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double f = 1.0 + 2.0 * i / (n - 1);
            pts.emplace_back(f, SParamList{Complex::fromPolar(0.1, -2 * std::numbers::pi * f * 5.0)});
        }
        const RFFilePtr line = makeRFFile("line.s1p", std::move(pts));
        // The second pass switches back to dB before the worker is done, and the finished summary
        // must then leave the dB scale alone.
        for (bool backToDb : {false, true}) {
            Attached a;
            auto& s = a.state;
            s.addFile(line);
            const ViewRange db = s.yView();
            QSignalSpy changed(&s, &RFGraphScreenState::changed);
            s.setChartTypeByName("groupDelay");
            // Right after the switch the delays are still being summarised, so the old dB scale
            // stays until they are back.
            QVERIFY(s.summarisingDelays());
            QCOMPARE(s.yView(), db);
            if (backToDb) s.setChartTypeByName("magnitudeDB");
            QTRY_VERIFY(!s.summarisingDelays());
            if (backToDb) {
                QCOMPARE(s.yView(), db);
                continue;
            }
            QVERIFY(std::abs(s.yView().start - 5.0) < 0.2 && std::abs(s.yView().end - 5.0) < 0.2);
            QVERIFY(changed.count() >= 2);  // once switched, once scaled
            const auto series = s._buildChartSeries(ChartType::groupDelay, 500);
            QVERIFY(!series.empty() && !s.summarisingDelays());
            for (const auto& pt : series.front().points) QVERIFY(std::abs(pt.y - 5.0) < 1e-6);
        }
    }

    void settingsOperations() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("a.s2p", 1, 3, 2));
        // "table" without table data leaves the chart at magnitudeDB.
        s.setChartTypeByName("table");
        QCOMPARE(s.chartType(), ChartType::magnitudeDB);
        QSignalSpy fmt(&s, &RFGraphScreenState::smithFormatNotified);
        // An unknown name leaves the format as it was, but the name observable takes it and the
        // notification is sent once.
        s.setSmithFormatByName("magPhas");
        QCOMPARE(s.smithFormat(), SmithDataFormat::resistReact50);
        QCOMPARE(fmt.count(), 1);
        QCOMPARE(s.smithFormatName(), QString("magPhas"));

        QSignalSpy freq(&s, &RFGraphScreenState::freqRangeNotified);
        // A reversed range is ignored and no notification is sent.
        s.setFreqRangeGhz(2, 1);
        QCOMPARE(freq.count(), 0);
        QCOMPARE(s.freqView(), (ViewRange{1, 3}));
        // A range wider than the data widens the data bounds with it.
        s.setFreqRangeGhz(0.5, 6);
        QCOMPARE(s.dataFreqMinGhz(), 0.5);
        QCOMPARE(s.dataFreqMaxGhz(), 6.0);
        QVERIFY(freq.count() >= 1);
        QCOMPARE(s.freqRangeValue(), (ViewRange{0.5, 6}));

        const ViewRange y = s.yView();
        // A zero span and equal ends are both ignored, so the view keeps y.
        s.setYFromRefSpan(0, 0);
        s.setYRange(5, 5);
        QCOMPARE(s.yView(), y);
        // With reference 10 and span 40 the view runs from 10 - 40 = -30 to 10.
        s.setYFromRefSpan(10, 40);
        QCOMPARE(s.yView(), (ViewRange{-30, 10}));

        // The rectangular chart and the Smith chart hold separate marker-box offsets; the Smith
        // one reads 9999, 9999 here, and switching back restores 10, 20.
        s.setMarkerBoxOffset(10, 20);
        s.setChartTypeByName("smithChart");
        QCOMPARE(s.markerBoxOffsetState(), QPointF(9999, 9999));
        s.setMarkerBoxOffset(1, 2);
        s.setChartTypeByName("magnitudeDB");
        QCOMPARE(s.markerBoxOffsetState(), QPointF(10, 20));

        // Fit on the Smith chart touches only its views; on the rectangular chart a lock keeps
        // the frequency view while Y is rescaled.
        s.setChartTypeByName("smithChart");
        // The wheel step moves the Smith view, so the later reset has something to undo.
        s.wheelZoom(true, 10, 10, 1.1, 100, 100);
        const ViewRange f = s.freqView();
        s.resetFitView();
        QCOMPARE(s.smithXView(), (ViewRange{-1.03, 1.03}));
        QCOMPARE(s.freqView(), f);
        s.setChartTypeByName("magnitudeDB");
        s.setFreqRangeGhz(1.5, 2.5, true);
        s.setYRange(-1, 1);
        s.resetFitView();
        // The locked 1.5..2.5 GHz survives the reset, while Y leaves the manual -1..1.
        QCOMPARE(s.freqView(), (ViewRange{1.5, 2.5}));
        QVERIFY(s.yView() != (ViewRange{-1, 1}));

        QSignalSpy changed(&s, &RFGraphScreenState::changed);
        s.setDragOver(true);
        // Setting the same drag state again sends no second changed signal.
        s.setDragOver(true);
        QCOMPARE(changed.count(), 1);
    }

    void viewButtons() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("a.s2p", 1, 3, 2));
        s.setYRange(-10, 10);
        s._yZoom(0.7);
        s._yZoom(1.5);
        // The zooms act about the centre: -10..10 times 0.7 gives -7..7, and times 1.5 gives
        // -10.5..10.5.
        QVERIFY(near(s.yView().start, -10.5) && near(s.yView().end, 10.5));
        s.setFreqRangeGhz(1.5, 2, true);
        // The reset clears the external lock, restores the full data range and sets Y to the
        // automatic bounds.
        s._resetView();
        QCOMPARE(s.freqView(), (ViewRange{1, 3}));
        QVERIFY(!s.externalFreqLock());
        QCOMPARE(s.yView(), (ViewRange{s.autoYMin(), s.autoYMax()}));

        RFGraphScreenState fresh;
        // With no data, the Y reset falls back to the initial -100..0.
        fresh._yReset();
        QCOMPARE(fresh.yView(), (ViewRange{-100, 0}));

        // Tap, place, tap, tap: on, commit (still placing), off.
        s._hLineTap();
        QVERIFY(s.hLineMode());
        s.setReferenceLineLive(true, -3);
        s._hLineTap();
        QCOMPARE(s.hLines(), std::vector<double>{-3});
        QVERIFY(s.hLineMode());
        s._hLineTap();
        QVERIFY(!s.hLineMode());
        // A long press removes every committed reference line.
        s._hLineLongPress();
        QVERIFY(s.hLines().empty());
    }

    void markerOperations() {
        Attached a;
        auto& s = a.state;
        // With no set loaded there is no frequency to place the marker at.
        s._addNewMarker();  // nothing loaded: ignored
        QVERIFY(s.markers().empty());
        s.addFile(setOf("a.s2p", 1, 3, 2));
        QSignalSpy published(&s, &RFGraphScreenState::markersNotified);
        s._addNewMarker();
        // The new marker sits in the middle of the 1..3 GHz data, with a 0.02 bandwidth and output
        // port 1.
        QCOMPARE(s.markers(), std::vector<double>{2.0});
        QCOMPARE(s.selectedMarker(), 0);
        QCOMPARE(s.markerBWs().at(0), 0.02);
        QCOMPARE(s.markerOutPorts().at(0), 1);
        QCOMPARE(published.count(), 1);
        QCOMPARE(s._getMarkerLabel(0), QString("M1"));
        s._stepMarkerFrequency(0, true);
        // A step moves the marker by 0.001 GHz here.
        QVERIFY(near(s.markers()[0], 2.001));
        QCOMPARE(published.count(), 1);  // stepping does not publish
        s._deleteMarker(0);
        QVERIFY(s.markers().empty());
        QCOMPARE(s.selectedMarker(), -1);
        QCOMPARE(published.count(), 2);

        // In tools mode the marker count goes to the config's callback.
        int counted = -1;
        RFGraphScreenConfig tools;
        tools.toolsMode = true;
        tools.onMarkerCountChanged = [&](int c) { counted = c; };
        Attached t(tools);
        t.state.addFile(setOf("dev.s3p", 1, 3, 3));
        t.state._addNewMarker();
        QCOMPARE(counted, 1);
        // On a three-port, the first tuning marker asks for the ports to be mapped and takes
        // output port 2.
        QCOMPARE(t.bar.currentText(), QString("Please map T1 and T2 to the correct ports."));
        QCOMPARE(t.state.markerOutPorts().at(0), 2);
        t.state._addNewMarker();
        t.state._addNewMarker();
        QCOMPARE(t.state._getMarkerLabel(1), QString("T2"));
        // The first two markers are tuning markers T1 and T2; the third becomes the plain M1, and
        // only the two tuning frequencies are reported.
        QCOMPARE(t.state._getMarkerLabel(2), QString("M1"));
        QCOMPARE(t.state.tuningFrequencies().size(), std::size_t(2));
    }

    void crystalMarkersStepPointByPoint() {
        // 201 points 0.05 Hz apart about 32.768 kHz: each step reaches the neighbouring point, in the
        // Plot tab and for the Simulator's tuning markers alike, and a held button five points a tick.
        // A point given twice one rounding step apart is no finer spacing to step by.
        const double lo = 32763e-9, hi = 32773e-9, point = 0.05e-9;
        auto repeated = flatSweep(lo, hi, 201, 2, {0.5, 0});
        // A copy of point 50 is inserted one representable double above it; the test requires
        // steps still to use the 0.05 Hz spacing.
        repeated.insert(repeated.begin() + 51,
                        TouchstonePoint(std::nextafter(repeated[50].freq, 1.0), repeated[50].sParams));
        // Each mode is run with the plain sweep and with the one that has the repeated point.
        for (const auto& [toolsMode, points] : {std::pair{false, flatSweep(lo, hi, 201, 2, {0.5, 0})},
                                                std::pair{true, flatSweep(lo, hi, 201, 2, {0.5, 0})},
                                                std::pair{false, repeated}, std::pair{true, repeated}}) {
            RFGraphScreenConfig c;
            c.toolsMode = toolsMode;
            Attached a(c);
            auto& s = a.state;
            s.addFile(makeRFFile("xtal.s2p", points));
            s._addNewMarker();
            const double start = s.markers()[0];
            // The first marker lands on the middle point, 32768 Hz.
            QVERIFY(near(start, 32768e-9, 1e-12));
            s._stepMarkerFrequency(0, true);
            QVERIFY(near(s.markers()[0], start + point, 1e-12));
            s._stepMarkerFrequency(0, false);
            s._stepMarkerFrequency(0, false);
            QVERIFY(near(s.markers()[0], start - point, 1e-12));
            s._stepMarkerFrequency(0, true, 5);
            // Starting one point below, five steps up end four points above the start.
            QVERIFY(near(s.markers()[0], start + 4 * point, 1e-12));
        }
    }

    void seriesColoursAndDashes() {
        Attached a;
        auto& s = a.state;
        s.addFile(setOf("a.s2p", 1, 2, 2));
        s.addFile(setOf("b.s2p", 1, 2, 2));
        s.addOrReplaceNamedData("Drift MC #01", flatSweep(1, 2, 11, 2, {0.2, 0}));
        s.setParamVisible({true, true, true, true});
        auto series = s._buildChartSeries(ChartType::magnitudeDB);
        // Three sets of four parameters each make twelve series, and the drift run is drawn first.
        QCOMPARE(series.size(), std::size_t(12));
        QCOMPARE(series[0].color.rgb(), QColor::fromRgba(0xFF9E9E9E).rgb());  // drift first, grey
        QVERIFY(std::abs(series[0].color.alphaF() - 0.4) < 0.01);
        QCOMPARE(series[0].width, 2.5);
        QVERIFY(series[0].dash.empty());
        QCOMPARE(series[4].color, QColor::fromRgba(0xFF2196F3));  // D1 S11, solid
        QVERIFY(series[4].dash.empty());
        QCOMPARE(series[5].color, QColor::fromRgba(0xFFF44336));
        QCOMPARE(series[9].color, QColor::fromRgba(0xFFF44336));  // D2 S21, dashed
        QCOMPARE(series[9].dash, (std::vector<double>{4, 4}));

        s.showSingleParam(2, 1);
        series = s._buildChartSeries(ChartType::magnitudeDB);
        // With a single parameter there is one series per set, coloured by set, and the second
        // set's dashes are dropped.
        QCOMPARE(series.size(), std::size_t(3));
        QCOMPARE(series[1].color, QColor::fromRgba(0xFF2196F3));  // one parameter: colour by set
        QCOMPARE(series[2].color, QColor::fromRgba(0xFFF44336));
        QVERIFY(series[2].dash.empty());

        s.toggleMonoColors();
        s.files()[1]->dashPattern = std::vector<int>{2, 2};
        s.setParamVisible(std::vector<bool>(4, true));
        series = s._buildChartSeries(ChartType::magnitudeDB);
        // In mono colours no series is dashed, even the set given its own dash pattern.
        for (const auto& x : series) QVERIFY(x.dash.empty());

        s.findPeakMarkers(true);
        series = s._buildChartSeries(ChartType::magnitudeDB);
        // Peaks add a final series with a dot painter on the rectangular chart, but not on the
        // Smith chart.
        QVERIFY(series.back().dotPainter);
        QVERIFY(s._buildChartSeries(ChartType::smithChart).back().dotPainter == nullptr);
    }

    void deembeddedPointsAreDrawnPerRecordWhileApplied() {
        QTemporaryDir dir;
        const QString fixture = dir.filePath("att.s2p");
        {
            QFile f(fixture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The fixture's S21 and S12 are 0.1 (-20 dB) at both frequencies, so it takes 20 dB
            // off each through: 0.1 shows 0 dB and 0.01 shows -20 dB.
            f.write("# GHz S RI R 50\n1 0 0 0.1 0 0.1 0 0 0\n2 0 0 0.1 0 0.1 0 0 0\n");
        }
        auto through = [](double s21) {
            std::vector<TouchstonePoint> pts;
            for (int i = 0; i <= 10; ++i)
                pts.emplace_back(1.0 + i * 0.1,
                                 SParamList{Complex(0), Complex(s21), Complex(s21), Complex(0)});
            return pts;
        };
        Attached a;
        auto& s = a.state;
        // Two sets of the same name and no path: each keeps results of its own.
        s.addFile(makeRFFile("a.s2p", through(0.1)));
        // Both sets share the name "a.s2p" and have no path, so their results must be kept per
        // record.
        s.addFile(makeRFFile("a.s2p", through(0.01)));
        s.showSingleParam(2, 1);
        s.setDeembedEnabled(true);
        s._applyDeembed(fixture, std::nullopt, false, false);
        QTRY_VERIFY(s.deembedApplied());
        auto series = s._buildChartSeries(ChartType::magnitudeDB);
        QCOMPARE(series.size(), std::size_t(2));
        QVERIFY(near(series[0].points.front().y, 0.0));
        QVERIFY(near(series[1].points.front().y, -20.0));
        // The de-embedded traces span -20..0, so 10 % of 20 widens them to -22..2.
        QVERIFY(near(s.yView().end, 2.0) &&
                near(s.yView().start, -22.0));  // rescaled to the de-embedded traces
        // A worker builds the same traces, from points it keeps while a clear drops them here.
        const auto job = s._chartSeriesJob(ChartType::magnitudeDB, RFGraphScreenState::kDefaultPlotColumns);
        QVERIFY(job);
        s._clearDeembed();
        const auto traces = job();
        QCOMPARE(traces.size(), std::size_t(2));
        QVERIFY(near(traces[0].points.front().y, 0.0));
        QVERIFY(near(traces[1].points.front().y, -20.0));
        s._applyDeembed(fixture, std::nullopt, false, false);
        QTRY_VERIFY(s.deembedApplied());
        // Switched off: the sets' own points.
        s.setDeembedEnabled(false);
        // With de-embedding off, the second set's raw -20 dB is drawn again.
        QVERIFY(near(s._buildChartSeries(ChartType::magnitudeDB).front().points.front().y, -20.0));
        // A set replaced under the same name shows its own points, and so does every other set: an
        // added set resets de-embedding whatever way it came in.
        s.setDeembedEnabled(true);
        // Replacing a set by name counts as an add, so the applied de-embedding is reset with a
        // warning.
        s.addOrReplaceNamedData("a.s2p", through(0.1));
        s.showSingleParam(2, 1);
        QVERIFY(!s.deembedApplied() && s.deembedResetWarning());
        QVERIFY(near(s._buildChartSeries(ChartType::magnitudeDB).front().points.front().y, -20.0));
    }

    void toolsModeDrawsTheMatchingTraceFromItsBlocks() {
        RFGraphScreenConfig cfg;
        cfg.toolsMode = true;
        auto dut = makeRFFile(
            "dut.s2p",
            std::vector<TouchstonePoint>{
                {0.5, SParamList{Complex(0.2, 0.1), Complex(0.5), Complex(0.5), Complex(-0.3, 0.2)}},
                {1.5, SParamList{Complex(0.2, 0.1), Complex(0.5), Complex(0.5), Complex(-0.3, 0.2)}}});
        ChartCircuit circuit;
        // The circuit runs port, series 5 nH, shunt 2 pF, the device, shunt 10 nH, port; the DUT
        // record is shared with the chart's set.
        circuit.circuitBlocks =
            std::vector<CircuitBlock>{CircuitBlock{.type = BlockType::port},
                                      CircuitBlock{.type = BlockType::seriesL, .value = 5e-9},
                                      CircuitBlock{.type = BlockType::shuntC, .value = 2e-12},
                                      CircuitBlock{.type = BlockType::s2p, .s2pFile = dut},
                                      CircuitBlock{.type = BlockType::shuntL, .value = 10e-9},
                                      CircuitBlock{.type = BlockType::port}};
        Attached a(cfg);
        auto& s = a.state;
        s.setCircuit(circuit);
        s.addFile(dut);
        QVERIFY(s._buildSmithMatchingTrace().empty());  // the check box is off
        SmithControls trace;
        trace.showSmithTrace = true;
        s.setSmithControls(trace);
        // With no marker the trace frequency is the middle of the first set, (0.5 + 1.5) / 2.
        QCOMPARE(s._getTraceFreqGHz(), 1.0);  // no marker: the middle of the first set
        auto layers = s._buildSmithMatchingTrace();
        QCOMPARE(layers.size(), std::size_t(2));
        // The input side uses palette entry 0 and the output side entry 3.
        QCOMPARE(layers[0].path.color, 0xCC2196F3u);  // input side: palette entry 0
        QCOMPARE(layers[1].path.color, 0xCCFF9800u);  // output side: palette entry 3
        QCOMPARE(layers[0].dots.size(), std::size_t(3));
        QCOMPARE(layers[1].dots.size(), std::size_t(2));
        // The output side's last dot is the device's S22 start, -0.3 + 0.2j.
        QVERIFY(near(layers[1].dots.back().gamma.re, -0.3));  // the start square on S22
        // Drawn on the Smith chart: the device end of the output side is an open black square.
        SmithChartView view;
        view.resize(300, 300);
        SmithChartData data;
        setSmithMatchingTrace(data, layers);
        QCOMPARE(data.matchingTrace.size(), std::size_t(2));
        // The five boundary dots are the three input dots and the two output dots, and the last
        // one is the device end.
        QCOMPARE(data.boundaryDots.size(), std::size_t(5));
        QCOMPARE(data.boundaryDots.back().kind, SmithBoundaryDot::Kind::device);
        view.setData(data);
        const QImage img = view.grab().toImage();
        // The Smith x view is 2.06 wide (-1.03..1.03) over 300 pixels, so this spot is three
        // pixels left of the square's centre, on its dark outline.
        const ChartPoint sq = view.viewport().toPixel(Complex(-0.3 - 3 * 2.06 / 300, 0.2));
        QVERIFY(
            img.pixelColor(static_cast<int>(std::lround(sq.x)), static_cast<int>(std::lround(sq.y))).value() <
            160);
        // Only the input side while S22 is hidden.
        auto visible = s.paramVisible();
        // Index 3 of a two-port is S22.
        visible[3] = false;
        s.setParamVisible(visible);
        QCOMPARE(s._buildSmithMatchingTrace().size(), std::size_t(1));

        // A new circuit without matching paths turns the trace off; one with paths leaves it.
        circuit.smithTraces = {{Complex(0.1), Complex(0.2)}};
        s.setCircuit(circuit);
        QVERIFY(s.showSmithTrace());
        circuit.smithTraces.clear();
        s.setCircuit(circuit);
        QVERIFY(!s.showSmithTrace());
    }

    void openingFilesChecksTypeAndPorts() {
        const QString data = KORVEX_TEST_DATA;
        Attached a;
        auto& s = a.state;
        int loadedCalls = 0;
        RFGraphScreenConfig c;
        // The hook counts each open that adds sets; a rejected file does not call it.
        c.onFileLoaded = [&] { ++loadedCalls; };
        s.setConfig(c);
        QVERIFY(korvex::test::openPicked(s, data + "/bpf_2g4.s2p"));
        QCOMPARE(s.files().size(), std::size_t(1));
        QCOMPARE(s.files()[0]->name, std::string("bpf_2g4.s2p"));
        QCOMPARE(*s.files()[0]->path, (data + "/bpf_2g4.s2p").toStdString());
        QCOMPARE(s.files()[0]->s2pData.size(), std::size_t(601));
        // The file's option line says DB, so the Smith format becomes log/phase.
        QCOMPARE(s.smithFormat(), SmithDataFormat::logPhase);  // "DB" in the option line
        QCOMPARE(loadedCalls, 1);

        QVERIFY(korvex::test::openPicked(s, data + "/hybrid_2g.s4p"));
        QCOMPARE(s.files().size(), std::size_t(1));
        // With an .s2p open, an .s4p is refused, and the set list stays at one.
        QCOMPARE(a.bar.currentText(), QString("Same file type required! (Opened: .s2p, Selected: .s4p)"));
        QCOMPARE(a.bar.currentBackground(), QColor::fromRgba(0xFFF44336));

        QTemporaryDir dir;
        const QString upper = dir.filePath("COPY.S2P");
        QVERIFY(QFile::copy(data + "/bpf_2g4.s2p", upper));
        // COPY.S2P passes the same-type check because extensions are compared without regard to
        // case.
        QVERIFY(korvex::test::openPicked(s, upper));  // the comparison ignores letter case
        QCOMPARE(s.files().size(), std::size_t(2));

        QVERIFY(korvex::test::openPicked(
            s, data + "/filter_bank.zip"));  // zip entries are not compared; they keep the archive's path
        // The three entries of the archive bring the list to five; the third entry is at index 4
        // with archive index 2, and the hook has now been called three times: bpf_2g4, COPY.S2P
        // and the zip as one.
        QCOMPARE(s.files().size(), std::size_t(5));
        QCOMPARE(s.files()[4]->name, std::string("bpf_2g8.s2p"));
        QCOMPARE(s.files()[4]->path.value_or(""), (data + "/filter_bank.zip").toStdString());
        QCOMPARE(s.files()[4]->archiveIndex, std::size_t(2));
        QCOMPARE(a.bar.currentText(), QString("Loaded 3 file(s) from zip."));
        QCOMPARE(loadedCalls, 3);

        const QString emptyZip = dir.filePath("none.zip");
        QFile z(emptyZip);
        QVERIFY(z.open(QIODevice::WriteOnly));
        // The bytes written form an archive that holds no S-parameter file, so the set list stays
        // at five.
        z.write("PK\x05\x06" + QByteArray(18, '\0'));
        z.close();
        QVERIFY(korvex::test::openPicked(s, emptyZip));
        QCOMPARE(a.bar.currentText(), QString("No S-parameter files in zip."));
        QCOMPARE(s.files().size(), std::size_t(5));

        // After a CSV set the port count decides instead of the extension.
        Attached b;
        // With a CSV set first, a four-port is refused for its port count, while a two-port .s2p
        // is accepted.
        b.state.addFile(makeRFFile("sweep.csv", flatSweep(1, 2, 3, 2, {})));
        QVERIFY(korvex::test::openPicked(b.state, data + "/hybrid_2g.s4p"));
        QCOMPARE(b.bar.currentText(),
                 QString("Same port count required! (Opened CSV: 2-port, Selected: 4-port)"));
        QVERIFY(korvex::test::openPicked(b.state, data + "/bpf_2g4.s2p"));
        QCOMPARE(b.state.files().size(), std::size_t(2));

        // Simulation results are never the reference.
        Attached c2;
        // The simulation result does not set the required type, so a one-port can join it.
        c2.state.loadSimulationData(flatSweep(1, 2, 3, 2, {}));
        QVERIFY(korvex::test::openPicked(c2.state, data + "/antenna_900m.s1p"));
        QCOMPARE(c2.state.files().size(), std::size_t(2));

        // A file that cannot be read is reported, not thrown.
        QVERIFY(korvex::test::openPicked(c2.state, dir.filePath("missing.s1p")));
        QVERIFY(c2.bar.currentText().startsWith("Error loading file: "));
    }

    void referenceLineIntersections() {
        LineSeries tr;
        tr.points = {{1, 0}, {2, -10}, {3, 0}};
        // The trace falls from 0 to -10 and rises back, so -5 crosses each segment once, at 1.5
        // and 2.5 GHz, labelled as (y, frequency).
        auto h = findHLineIntersections({tr}, -5, 0.0);
        QCOMPARE(h.size(), std::size_t(2));
        QVERIFY(near(h[0].spot.x, 1.5));
        QCOMPARE(h[0].label, QString("(-5.000, 1.500G)"));
        auto v = findVLineIntersections({tr}, 0.5, 0.0);
        // 0.5 GHz lies before the trace's first point, so nothing is found.
        QVERIFY(v.empty());
        v = findVLineIntersections({tr}, 3, 0.0);
        // 3 GHz is the trace's last point, which is found once.
        QCOMPARE(v.size(), std::size_t(1));
        auto through = findHLineIntersections({tr}, -10, 0.0);
        QCOMPARE(through.size(), std::size_t(2));  // both segments meeting at the point
        auto m = findVLineIntersections({tr}, 2.5, 0.0);
        QCOMPARE(m.front().label, QString("(-5.000, 2.500G)"));
        LineSeries low;
        low.points = {{0.5, 1}, {0.9, 1}};
        // Frequencies under 1 GHz are written in MHz: 0.8 GHz appears as 800.0M.
        QCOMPARE(findVLineIntersections({low}, 0.8, 0.0).front().label, QString("(1.000, 800.0M)"));
    }

    void axisSizesFollowTheFonts() {
        RFGraphScreenState s;
        QVERIFY(near(axisSizesOf(s.textStyles()).leftWidth(), 77));
        QVERIFY(near(axisSizesOf(s.textStyles()).xTicks, 28.8));
        QVERIFY(near(axisSizesOf(s.textStyles()).xTitle, 22));
        auto styles = s.textStyles();
        styles.yAxisTicks.size = 40;
        s.setTextStyles(styles);
        // A 40-point Y tick font makes the Y tick column 100 wide.
        QVERIFY(near(axisSizesOf(s.textStyles()).yTicks, 100));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestRFGraphScreenState)
#include "tst_rf_graph_screen_state.moc"

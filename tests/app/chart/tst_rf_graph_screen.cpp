#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "../../support/event_order.h"
#include "chart/line_chart_view.h"

#include "chart/rf_graph_screen.h"
#include "chart/smith_chart_view.h"
#include "chart/smith_math.h"

namespace korvex {

namespace {

RFFilePtr twoPort(const std::string& name) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 21; ++i) pts.emplace_back(1.0 + 0.05 * i, SParamList(4, Complex{0.3, 0.1}));
    return makeRFFile(name, pts);
}

// A screen built and laid out as the window shows it.
struct Screen {
    RFGraphScreenState state;
    RFGraphScreen view;
    explicit Screen(RFGraphScreenConfig c = {}) : state(std::move(c)), view(&state) {
        view.resize(1200, 800);
        view.show();
    }
    void apply() { view.rebuildNow(); }
    QWidget* page() const { return view.findChild<QStackedWidget*>("mainArea")->currentWidget(); }
    bool shown(const char* name) const {
        auto* w = view.region(name);
        return w && w->isVisibleTo(&view);
    }
    QToolButton* button(int i) const { return view.findChild<QToolButton*>(QString("viewButton%1").arg(i)); }
};

// A noisy one-port sweep of n points.
RFFilePtr longSweep(const std::string& name, std::size_t n, double seed) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        pts.emplace_back(1.0 + u, SParamList{Complex{0.2 + 0.1 * std::sin(seed + 9973.0 * u), 0.05}});
    }
    return makeRFFile(name, std::move(pts));
}

// The drawn points of every series of the chart, in order.
std::vector<std::vector<ChartPoint>> drawnPoints(const std::vector<LineSeries>& series) {
    std::vector<std::vector<ChartPoint>> out;
    for (const auto& s : series) out.push_back(s.points);
    return out;
}

bool samePoints(const std::vector<std::vector<ChartPoint>>& a,
                const std::vector<std::vector<ChartPoint>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
    }
    return true;
}

// Runs the event loop until the screen has no traces in the making; whether a worker built some.
bool settleTraces(RFGraphScreen& view) {
    bool sawWorker = false, framePassed = false;
    // A frame's timer started now fires after whatever the screen queued before it: a rebuild
    // queued so far has started its worker by then.
    QObject guard;
    QTimer::singleShot(16, &guard, [&framePassed] { framePassed = true; });
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents();
        sawWorker = sawWorker || view.buildingTraces();
    } while ((view.buildingTraces() || !framePassed) && waited.elapsed() < 20000);
    return sawWorker;
}

}  // namespace

class TestRFGraphScreen : public QObject {
    Q_OBJECT
  private slots:
    void plotTabWithoutDataShowsTheDropZoneOnly() {
        Screen s;
        QCOMPARE(s.page()->objectName(), QString("dropZone"));
        QVERIFY(s.shown("topControlRow"));
        QVERIFY(s.view.findChild<QPushButton*>("openSnpButton"));
        for (const char* r :
             {"controlBar", "traceVisibilityBar", "freqRangeRow", "markerDisplay", "toolsDivider"})
            QVERIFY2(!s.shown(r), r);
        QCOMPARE(s.view.findChild<QLabel*>("screenTitle")->text(), QString("S-Parameter Plot"));
    }

    void simulatorTabWithoutDataAsksForACircuit() {
        auto* header = new QWidget;  // the screen takes it over
        RFGraphScreenConfig c;
        c.title = "RF Circuit Simulator";
        c.toolsMode = true;
        c.showFileButtons = false;
        c.headerWidget = header;
        Screen s(c);
        QCOMPARE(s.page()->objectName(), QString("createCircuitHint"));
        QVERIFY(s.shown("toolsDivider"));
        QVERIFY(s.shown("headerArea"));
        QVERIFY(!s.view.findChild<QPushButton*>("openSnpButton"));
        QVERIFY(!s.view.findChild<QPushButton*>("clearButton"));
    }

    void dataShowsTheChartAndTheBars() {
        Screen s;
        s.state.addFile(twoPort("a.s2p"));
        s.apply();
        QCOMPARE(s.page()->objectName(), QString("chartArea"));
        for (const char* r : {"controlBar", "traceVisibilityBar", "freqRangeRow"}) QVERIFY2(s.shown(r), r);
        QVERIFY(!s.shown("markerDisplay"));
        for (int i = 0; i < 9; ++i) QVERIFY(s.button(i)->isVisibleTo(&s.view) && s.button(i)->isEnabled());
        QCOMPARE(s.button(0)->toolTip(), QString::fromUtf8("Reset view \u2014 full frequency & Y range"));
        QCOMPARE(s.button(0)->x(), s.button(0)->parentWidget()->width() - 8 - 28);

        // Table without table data draws the dB chart; text shows the text view without buttons.
        s.state._chooseChartType(ChartType::table);
        s.apply();
        QCOMPARE(s.page()->objectName(), QString("chartArea"));
        s.state._chooseChartType(ChartType::text);
        s.apply();
        QCOMPARE(s.page()->objectName(), QString("textView"));
        s.state.files().front()->isSpreadsheet = true;
        s.state.files().front()->tableHeaders = std::vector<std::string>{"a"};
        s.state.files().front()->tableRows = std::vector<std::vector<std::string>>{{"1"}};
        s.state._chooseChartType(ChartType::table);
        s.apply();
        QCOMPARE(s.page()->objectName(), QString("tableView"));
    }

    void rangeLabelsWriteANarrowViewsEndsApart() {
        // Points 0.05 GHz apart and a view 0.3 MHz wide: both range labels take the decimal the
        // range row shows.
        Screen s;
        s.state.addFile(twoPort("a.s2p"));
        s.state.setShowFreqRangeLabel(true);
        s.state.setFreqRangeGhz(1.5201, 1.5204);
        s.apply();
        auto* label = qobject_cast<QLabel*>(s.view.region("freqRangeLabel"));
        QVERIFY(label && s.shown("freqRangeLabel"));
        QCOMPARE(label->text(), QString("1.5201 GHz ~ 1.5204 GHz"));
        s.state._chooseChartType(ChartType::smithChart);
        s.apply();
        bool found = false;
        for (QLabel* l : s.view.findChildren<QLabel*>())
            found = found || (l->isVisibleTo(&s.view) && l->text() == QString("1.5201 GHz  ~  1.5204 GHz"));
        QVERIFY(found);
    }

    void smithChartDimsTheModeButtonsAndDropsTheYButtons() {
        Screen s;
        s.state.addFile(twoPort("a.s2p"));
        s.state._chooseChartType(ChartType::smithChart);
        s.apply();
        QVERIFY(s.button(0)->isEnabled());
        for (int i = 1; i <= 4; ++i) QVERIFY(s.button(i)->isVisibleTo(&s.view) && !s.button(i)->isEnabled());
        for (int i = 5; i < 9; ++i) QVERIFY(!s.button(i)->isVisibleTo(&s.view));
    }

    void smithTracesAreFirstBuiltForTheFrameTheyAreDrawnIn() {
        // The Smith traces are reduced to the plot's size: built for a frame not yet laid out,
        // they were built again, for a million points a file, at the first step of a zoom.
        Screen s;
        std::vector<TouchstonePoint> noise;
        std::uint64_t seed = 88172645463325252ull;
        auto next = [&seed] {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
        };
        for (int i = 0; i < 200000; ++i)
            noise.emplace_back(1.0 + i * 1e-5, SParamList{Complex{next(), next()}});
        s.state.addFile(makeRFFile("noise.s1p", std::move(noise)));
        s.apply();
        s.state._chooseChartType(ChartType::smithChart);
        s.apply();
        auto* view = s.view.findChild<SmithChartView*>();
        QVERIFY(view);
        // So long a trace is reduced on a worker: the frame shows first, the trace follows.
        QVERIFY(view->traces().empty());
        QTRY_VERIFY(!view->traces().empty());
        const std::size_t first = view->traces().front().points.size();
        s.apply();  // nothing changed: the traces stay as they were built
        QCOMPARE(view->traces().front().points.size(), first);
        QVERIFY(s.state.smithPlotSize() > 0);
        // The worker's trace is the one reduced here.
        const auto here = s.state._buildChartSeries(ChartType::smithChart);
        QCOMPARE(here.size(), view->traces().size());
        const auto& a = here.front().points;
        const auto& b = view->traces().front().points;
        QCOMPARE(a.size(), b.size());
        QVERIFY(std::equal(a.begin(), a.end(), b.begin(), [](const ChartPoint& p, const ChartPoint& q) {
            return p.x == q.x && p.y == q.y;
        }));
        QCOMPARE(view->traces().front().color, here.front().color);
    }

    void imageCaptureHidesButtonsAndPanel() {
        Screen s;
        s.state.addFile(twoPort("a.s2p"));
        s.state._addNewMarker();
        s.apply();
        QVERIFY(s.shown("selectedMarkerPanel"));
        s.state.setCapturingImage(true);
        s.apply();
        QVERIFY(!s.shown("selectedMarkerPanel"));
        for (int i = 0; i < 9; ++i) QVERIFY(!s.button(i)->isVisibleTo(&s.view));
    }

    void selectedMarkerPanelByMode() {
        Screen plot;
        plot.state.addFile(twoPort("a.s2p"));
        plot.state._addNewMarker();
        plot.apply();
        QVERIFY(plot.shown("cancelMarkerBox"));
        QVERIFY(!plot.shown("bandwidthBox"));
        QVERIFY(!plot.shown("portMenu"));
        plot.view.findChild<QPushButton*>("cancelMarkerBox")->click();
        QVERIFY(plot.state.markers().empty());

        RFGraphScreenConfig c;
        c.toolsMode = true;
        Screen tools(c);
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i < 5; ++i) pts.emplace_back(1.0 + i, SParamList(1, Complex{0.3, 0}));
        tools.state.addFile(makeRFFile("ant.s1p", pts));
        tools.state._addNewMarker();
        tools.state.setMarkerOutPort(0, 2);
        tools.apply();
        QVERIFY(tools.shown("bandwidthBox"));
        QCOMPARE(tools.view.findChild<QPushButton*>("bandwidthBox")->text(), QString("BW: 20"));
        auto* ports = tools.view.findChild<QComboBox*>("portMenu");
        QCOMPARE(ports->count(), 1);  // a one-port offers port 1 only, shown though 2 is stored
        QCOMPARE(ports->currentText(), QString("Port 1"));
        QCOMPARE(tools.state.markerOutPorts().at(0), 2);
        tools.state._addNewMarker();  // M1: not a tuning marker
        tools.apply();
        QVERIFY(!tools.shown("bandwidthBox"));
    }

    void chartTypeSelectorDrivesTheState() {
        Screen s;
        s.state.addFile(twoPort("a.s2p"));
        auto* box = s.view.findChild<QComboBox*>("chartTypeSelector");
        const int vswr = box->findText("VSWR");
        QVERIFY(vswr >= 0);
        box->setCurrentIndex(vswr);
        emit box->activated(vswr);
        QCOMPARE(s.state.chartType(), ChartType::vswr);
        QCOMPARE(s.state.paramVisible(), (std::vector<bool>{true, false, false, true}));
    }

    // A wheel step on the Smith chart moves what it shows; a change made in the same turn, before or
    // after the step, still reaches the traces and the marker dots.
    void manyMarkerDotsAreBuiltOnAWorker() {
        // 600 two-ports under five markers, their reflections shown: 6,000 dots, built away from the
        // window thread and shown once back, the dots reading the sets at every marker builds at once.
        Screen s;
        std::vector<RFFilePtr> sets;
        for (int k = 0; k < 600; ++k) {
            std::vector<TouchstonePoint> pts;
            for (int i = 0; i < 21; ++i)
                pts.emplace_back(1.0 + 0.05 * i, SParamList(4, Complex{0.3 + 0.0005 * k, 0.1 - 0.002 * i}));
            sets.push_back(makeRFFile("set" + std::to_string(k) + ".s2p", std::move(pts)));
        }
        s.state.addFiles(sets);
        s.state._chooseChartType(ChartType::smithChart);
        auto* view = s.view.findChild<SmithChartView*>();
        QVERIFY(view);
        const auto expected = [&] {
            std::vector<std::string> labels;
            for (int i = 0; i < s.state.markerCount(); ++i)
                labels.push_back(s.state._getMarkerLabel(i).toStdString());
            SmithMarkerDotInput in;
            in.files = s.state.files();
            in.shownOf = s.state.shownDataSource();
            in.paramVisible = &s.state.paramVisible();
            in.markers = s.state.markers();
            in.markerLabels = labels;
            in.showValues = s.state.showSmithMarkerValues();
            in.format = s.state.smithFormat();
            in.chipPorts = s.state.loadedFilePortCount();
            return buildSmithMarkerDots(in);
        };
        for (const std::vector<double>& markers :
             {std::vector<double>{1.1, 1.3, 1.5, 1.7, 1.9}, std::vector<double>{1.12, 1.3, 1.5, 1.7, 1.9}}) {
            s.state.replaceMarkersGhz(markers);
            s.apply();
            QVERIFY(s.view.buildingTraces());
            QTRY_VERIFY(!s.view.buildingTraces() && view->data().markerDots);
            const auto& shown = *view->data().markerDots;
            const auto built = expected();
            QCOMPARE(shown.size(), std::size_t{6000});
            QCOMPARE(shown.size(), built.size());
            for (std::size_t i = 0; i < built.size(); ++i) {
                QCOMPARE(shown[i].label, built[i].label);
                QCOMPARE(shown[i].gamma.re, built[i].gamma.re);
                QCOMPARE(shown[i].gamma.im, built[i].gamma.im);
            }
        }
    }

    void aSmithWheelStepKeepsOtherChangesOfItsTurn() {
        struct Case {
            const char* name;
            bool changeFirst;
            bool hideSet;  // otherwise a second marker is placed
        };
        for (const Case& c : {Case{"hide, wheel", true, true}, Case{"wheel, hide", false, true},
                              Case{"marker, wheel", true, false}, Case{"wheel, marker", false, false}}) {
            Screen s;
            const RFFilePtr a = twoPort("a.s2p"), b = twoPort("b.s2p");
            s.state.addFiles({a, b});
            s.state._chooseChartType(ChartType::smithChart);
            s.state.replaceMarkersGhz({1.5});
            auto* view = s.view.findChild<SmithChartView*>();
            QVERIFY(view);
            const auto dots = [&] { return view->data().markerDots ? view->data().markerDots->size() : 0; };
            QTRY_VERIFY(!view->traces().empty() && dots() > 0);
            const std::size_t tracesBefore = view->traces().size();
            const std::size_t dotsBefore = dots();
            const double w = view->width(), h = view->height();
            // A step alone moves the view and keeps what is drawn.
            s.state.wheelZoom(true, w * 0.4, h * 0.6, 0.9, w, h);
            QVERIFY(s.state.smithXView().span() != kSmithDefaultView.span());
            QTRY_COMPARE(view->data().xView.span(), s.state.smithXView().span());
            QCOMPARE(view->traces().size(), tracesBefore);
            QCOMPARE(dots(), dotsBefore);

            const auto change = [&] {
                if (c.hideSet)
                    s.state.setFilesVisible({b}, false);
                else
                    s.state.replaceMarkersGhz({1.2, 1.5});
            };
            const double spanBefore = s.state.smithXView().span();
            if (c.changeFirst) change();
            s.state.wheelZoom(true, w * 0.4, h * 0.6, 0.9, w, h);
            if (!c.changeFirst) change();
            QVERIFY2(s.state.smithXView().span() != spanBefore, c.name);
            QTRY_COMPARE(view->data().xView.span(), s.state.smithXView().span());
            QCOMPARE(view->traces().size(), c.hideSet ? tracesBefore / 2 : tracesBefore);
            QCOMPARE(dots(), c.hideSet ? dotsBefore / 2 : dotsBefore * 2);
        }
    }

    void seriesFollowEveryDataChange() {
        Screen s;
        auto pts = [](double mag) {
            std::vector<TouchstonePoint> p;
            for (int i = 0; i < 11; ++i) p.emplace_back(1.0 + 0.1 * i, SParamList(1, Complex{mag, 0}));
            return p;
        };
        auto firstY = [&] {
            s.apply();
            const auto& series = s.view.chartView()->data().series;
            return series.empty() ? 1e9 : series.front().points.front().y;
        };
        s.state.addOrReplaceNamedData("Drift MC #01", pts(0.1));
        QVERIFY(std::abs(firstY() + 20) < 1e-9);
        // Same name, same length: the new run may even sit where the old one was freed.
        s.state.addOrReplaceNamedData("Drift MC #01", pts(0.01));
        QVERIFY(std::abs(firstY() + 40) < 1e-9);
        s.state.files().front()->isVisible = false;  // shared records change in place
        QCOMPARE(firstY(), 1e9);
    }

    // Long sets opened through the event loop are reduced on a worker; what the chart shows in the
    // end is what a reduction on this thread gives for the state as it is then, also when the
    // state changed while the worker ran.
    void longSetsReducedOnAWorkerMatchTheState() {
        for (bool changeMidway : {false, true}) {
            Screen s;
            QCoreApplication::processEvents();
            std::vector<RFFilePtr> sets;
            for (int k = 0; k < 3; ++k)
                sets.push_back(longSweep("long" + std::to_string(k) + ".s1p", 200'000, k));
            sets[2]->lineColor = 0xFF123456;  // the drawing fields of a set go with its traces
            sets[2]->dashPattern = std::vector<int>{6, 2};
            for (const auto& set : sets) s.state.addFile(set);
            if (changeMidway) {
                // The rebuild starts the worker; the change comes before its traces are back.
                QElapsedTimer waited;
                waited.start();
                while (!s.view.buildingTraces() && waited.elapsed() < 5000) QCoreApplication::processEvents();
                QVERIFY(s.view.buildingTraces());
                s.state.setFilesVisible({sets[1]}, false);
            }
            const bool worker = settleTraces(s.view);
            QVERIFY(worker || changeMidway);  // midway, the worker was seen at work above
            const int columns = static_cast<int>(std::ceil(s.view.chartView()->plotRect().width()));
            const auto expected = s.state._buildChartSeries(s.state.chartType(), columns);
            const auto& shown = s.view.chartView()->data().series;
            QCOMPARE(expected.size(), std::size_t(changeMidway ? 2 : 3));
            QVERIFY(shown.size() >= expected.size());
            const std::vector<LineSeries> traces(shown.begin(), shown.begin() + expected.size());
            QVERIFY(samePoints(drawnPoints(traces), drawnPoints(expected)));
            for (std::size_t i = 0; i < expected.size(); ++i) {
                QCOMPARE(traces[i].color, expected[i].color);
                QCOMPARE(traces[i].dash, expected[i].dash);
            }
            QCOMPARE(traces.back().dash, (std::vector<double>{6, 2}));
        }
    }

    // The list above the chart and the bars under it take their room in the turn the sets arrive,
    // so that the chart's first frame with them is painted at its final size.
    void theChartIsLaidOutOnceWhenSetsArrive() {
        Screen s;
        QCoreApplication::processEvents();
        for (int k = 0; k < 5; ++k) s.state.addFile(twoPort("set" + std::to_string(k) + ".s2p"));
        while (!s.view.chartView()->isVisible()) QCoreApplication::processEvents();
        const QSize first = s.view.chartView()->size();
        QVERIFY(passTimersOf(16));  // a frame: whatever the arrival queued has run
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(s.view.chartView()->size(), first);
    }

    void stateOutlivesTheScreen() {
        RFGraphScreenState state;
        {
            RFGraphScreen view(&state);
            QVERIFY(state.isAttached());
        }
        QVERIFY(!state.isAttached());
        state.loadSimulationData({TouchstonePoint(1.0, SParamList(4))});
        QVERIFY(state.files().empty());  // not attached: nothing changes
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestRFGraphScreen)
#include "tst_rf_graph_screen.moc"

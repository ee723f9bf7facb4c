// Every way a user places or moves a marker takes the markers field's rule, whatever the data
// reach: over data of 9 to 20 THz, a marker at 15 THz is refused in the field's words and nothing
// changes, while one at the rule's very end is placed, saved by Cfg. Save and opened again.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "../../../support/event_order.h"
#include "../../../support/tools_tab_harness.h"
#include "chart/chart_file_actions.h"
#include "chart/line_chart_view.h"
#include "chart/markers/multi_marker_dialog.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "desktop/column/graph_entry_dialogs.h"
#include "desktop/column/graph_list_panel.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A non-reciprocal two-port from 9 to 20 THz: past the 10 THz a sweep, and so a marker, may reach.
std::string farTwoPort() {
    std::string s = "# GHz S DB R 50\n";
    for (int i = 0; i <= 11; ++i) {
        const double f = 9000.0 + 1000.0 * i;
        s += toShortString(f) + " " + toShortString(-12.0 - 0.3 * i) + " 40 " +
             toShortString(15.0 - 0.2 * i) + " -70 -30 " + toShortString(5.0 * i) + " " +
             toShortString(-20.0 + 0.1 * i) + " 110\n";
    }
    return s;
}

// The Plot tab's chart, shown, over the far two-port with one graph entry in its side-panel column.
struct Tabs {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("settings.ini")};
    MessageBar bar;
    RFGraphScreenState plot;
    RFGraphScreen view{&plot};
    QStringList snacks;
    std::unique_ptr<ChartColumn> column;

    Tabs() {
        plot.setMessageBar(&bar);
        plot.attach();
        view.resize(1000, 700);
        view.show();
        ChartColumnSetup setup;
        setup.chart = &plot;
        setup.getFolder = [this] { return dir.path(); };
        setup.snack = [this](const QString& t, StepOutcome) { snacks << t; };
        setup.settings = &store;
        column = std::make_unique<ChartColumn>(std::move(setup));
        column->resize(390, 520);
        column->show();
        column->graphList()->runDialog = [](QDialog& d) {
            static_cast<ChartTypeDialog&>(d).chooseType("magnitudeDB");
            return int(QDialog::Accepted);
        };
        column->graphList()->addChart();
        writeFile(dir.filePath("far.s2p"), farTwoPort());
        ChartFileActions(&plot).handleSharedPaths({dir.filePath("far.s2p")});
        QTRY_COMPARE_WITH_TIMEOUT(plot.files().size(), std::size_t(1), kConditionLimitMs);
        QVERIFY(passTimersOf(16));
        view.rebuildNow();
    }

    // The pointer's x over the chart for a frequency, as the chart's handlers map it back.
    double xOf(double ghz) const {
        LineChartView* chart = view.chartView();
        const double left = chart->plotRect().left(), width = chart->parentWidget()->width() - 2.0;
        const auto v = plot.freqView();
        return left + (ghz - v.start) / v.span() * (width - left);
    }
};

// One way a user places or moves a marker to `ghz`; `prepare` readies the chart first. A way that is
// not `exact` reaches `ghz` only to within a pixel, from below.
struct Way {
    const char* name;
    std::function<void(Tabs&, double ghz)> give;
    std::function<void(Tabs&, double ghz)> prepare = [](Tabs&, double) {};
    bool exact = true;
};

const Way kWays[] = {
    {"Single Mkr, in the middle of the view", [](Tabs& t, double) { t.plot._addNewMarker(); },
     [](Tabs& t, double ghz) { t.plot.setFreqRangeGhz(ghz - 1000.0, ghz + 1000.0); }},
    {"Multi. Mkr's Table page",
     [](Tabs& t, double ghz) {
         MultiMarkerDialog dialog(&t.plot);
         dialog.pages()->setCurrentIndex(1);
         dialog.inputs()[0]->setText(QString::fromStdString(toShortString(ghz)));
         dialog.apply();
     }},
    {"the marker's frequency dialog",
     [](Tabs& t, double ghz) {
         t.plot.applyMarkerFrequencyText(0, QString::fromStdString(toShortString(ghz)));
     },
     [](Tabs& t, double) { t.plot.replaceMarkersGhz({9500.0}); }},
    {"the marker's step button", [](Tabs& t, double) { t.plot._stepMarkerFrequency(0, true); },
     // From a marker one step of 1 MHz below.
     [](Tabs& t, double ghz) { t.plot.replaceMarkersGhz({ghz - 0.001}); }},
    {"a drag of the selected marker on the chart",
     [](Tabs& t, double ghz) {
         QWidget* chart = t.view.chartView();
         QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(int(t.xOf(9500.0)), 200));
         QTest::mouseMove(chart, QPoint(int(std::floor(t.xOf(ghz))), 200));
         QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(int(std::floor(t.xOf(ghz))), 200));
     },
     [](Tabs& t, double) {
         t.plot.replaceMarkersGhz({9500.0});
         t.plot.selectMarker(0);
         t.view.rebuildNow();
     },
     false},
};

}  // namespace

class TestMarkerFrequencyRule : public QObject {
    Q_OBJECT

  private slots:
    void everyWayRefusesAMarkerTheFieldRefusesAndTakesItsEnd() {
        const QString refusal(
            "\"Marker (MHz)\": a marker is 15000000.0 MHz, more than the 10000000.0 MHz a "
            "sweep may reach");
        for (const Way& way : kWays) {
            {
                Tabs t;
                QVERIFY(t.column->graphList()->entries().size() == 1);
                way.prepare(t, 15000.0);
                const std::vector<double> before = t.plot.markers();
                const QString entryBefore =
                    QString::fromStdString(t.column->graphList()->entries().front()->markerFreqsMhz);
                way.give(t, 15000.0);
                if (way.exact)
                    QVERIFY2(t.bar.currentText() == refusal,
                             qPrintable(way.name + (": " + t.bar.currentText())));
                else
                    QVERIFY2(t.bar.currentText().startsWith("\"Marker (MHz)\": a marker is 1499") &&
                                 t.bar.currentText().endsWith(
                                     " MHz, more than the 10000000.0 MHz a sweep may reach"),
                             qPrintable(way.name + (": " + t.bar.currentText())));
                QVERIFY2(t.plot.markers() == before, way.name);
                QVERIFY2(
                    t.column->graphList()->entries().front()->markerFreqsMhz == entryBefore.toStdString(),
                    way.name);
            }
            {
                Tabs t;
                way.prepare(t, 10000.0);
                way.give(t, 10000.0);
                const std::vector<double> made = t.plot.markers();
                QVERIFY2(!made.empty(), way.name);
                const double placed = made.back();
                if (way.exact)
                    QVERIFY2(placed == 10000.0, way.name);
                else
                    QVERIFY2(placed <= 10000.0 && placed > 9970.0,
                             qPrintable(way.name + (": " + QString::number(placed))));

                // Cfg. Save writes it, and Cfg. Load opens it again.
                const QString path = t.dir.filePath("edge.pcf");
                FileDialogs::Answers answers;
                answers.saveFile = [&](const QString&, const QString&) { return path; };
                FileDialogs::setAnswers(&answers);
                t.column->configRow()->saveAs();
                QTRY_VERIFY_WITH_TIMEOUT(!t.column->configRow()->isSaving(), 20000);
                FileDialogs::setAnswers(nullptr);
                QVERIFY(!t.snacks.isEmpty());
                QVERIFY2(t.snacks.last() == "Saved As \u2713  edge.pcf", qPrintable(t.snacks.last()));
                t.plot.replaceMarkersGhz({});
                bool done = false, ok = false;
                t.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
                QTRY_VERIFY_WITH_TIMEOUT(done, kConditionLimitMs);
                QVERIFY2(ok, qPrintable(way.name + (": " + t.snacks.join(" | "))));
                QVERIFY(passTimersOf(16));  // the entry's markers reach the chart after the next frame
                QVERIFY2(t.plot.markers().size() == made.size(), way.name);
                for (std::size_t i = 0; i < made.size(); ++i)
                    QVERIFY2(std::abs(t.plot.markers()[i] - made[i]) < 1e-5, way.name);
            }
        }
    }

    // The Simulator's tuning marker dragged left of the axis, below 0, stays where it was; the
    // circuit saved then opens again with it.
    void aTuningMarkerDraggedBelowZeroStays() {
        ToolsTabHarness tools;
        MessageBar bar;
        RFGraphScreenState& chart = *tools.state.chartState();
        chart.setMessageBar(&bar);
        tools.state.loadSnpFileFromPlot(twoPort("dut.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!tools.m().simPoints.empty(), kConditionLimitMs);
        chart.restoreMarkersFromCkt({1.5}, {{0, 0.05}}, {{0, 2}});
        chart.selectMarker(0);
        chart.beginPinch();
        chart.dragSelectedMarkerTo(-0.25);
        chart.endMarkerGesture();
        QCOMPARE(bar.currentText(), QString("\"Marker (MHz)\": a marker must be at least 0 MHz, not -250.0"));
        QCOMPARE(chart.markers(), std::vector<double>{1.5});

        QTemporaryDir dir;
        QVERIFY(saveCircuitText(tools.state, dir.filePath("c.json")));
        chart.replaceMarkersGhz({2.0});
        QSignalSpy opened(&tools.state, &ToolsTabState::circuitFileDone);
        tools.state.openCircuitFile(dir.filePath("c.json"));
        QVERIFY(opened.wait(kConditionLimitMs));
        QVERIFY(opened.takeFirst().at(0).toBool());
        QCOMPARE(chart.markers(), std::vector<double>{1.5});
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMarkerFrequencyRule)
#include "tst_marker_frequency_rule.moc"

#include <QtTest>

#include "chart/chart_area.h"
#include "chart/markers/floating_panels.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"

namespace korvex {

namespace {

RFFilePtr sweep(const std::string& name, double mag) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 101; ++i)
        pts.emplace_back(1.0 + i / 50.0, SParamList(std::vector<Complex>(4, Complex{mag, 0.0})));
    return makeRFFile(name, std::move(pts));
}

}  // namespace

class TestFloatingPanels : public QObject {
    Q_OBJECT

    struct Screen {
        RFGraphScreenState state;
        RFGraphScreen view{&state};
        Screen() {
            view.resize(1000, 800);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        FloatingMarkerPanels* panels() const { return view.chartArea()->floatingPanels(); }
        // Lets the deferred rebuilds (and the ones that placing a panel asks for) run.
        void settle() {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
    };

  private slots:
    void placedOncePerChartKindAndShownAtTheirPlace() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.addFile(sweep("b.s2p", 0.25));
        sc.settle();
        s.replaceMarkersGhz({1.5, 2.0});
        sc.settle();
        auto* legend = sc.panels()->legend(false);
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(legend->isVisible());
        QVERIFY(box->isVisible());
        const QWidget* stack = sc.view.region("chartStack");
        const double w = stack->width() - 20.0, h = stack->height();
        QCOMPARE(s.legendOffset()[0], QPointF(std::max(0.0, w / 2 - 60), 8));
        QCOMPARE(s.markerBoxOffset()[0], QPointF((w - 200) / 2, 0.62 * h));
        QCOMPARE(box->pos(), s.markerBoxOffset()[0].toPoint());
        // The Smith chart has not been shown: its places are still free.
        QCOMPARE(s.legendOffset()[1].x(), 9999.0);
        QCOMPARE(s.markerBoxOffset()[1], QPointF(9999, 9999));

        QCOMPARE(box->cellText(0, 0), QString("Trace"));
        QCOMPARE(box->cellText(0, 2), QString("M2"));
        QCOMPARE(box->cellText(1, 1), QString("1.500G"));
        QCOMPARE(box->cellText(2, 0), QString("D1"));
        QCOMPARE(box->cellText(3, 1), QString("-12.04dB"));
        QCOMPARE(legend->entries().size(), std::size_t{2});
        QCOMPARE(legend->entries()[1].text, QString("D2-b.s2p"));
        QCOMPARE(legend->entries()[1].color, QColor::fromRgba(RFGraphScreenState::paletteColor(1)));

        s._chooseChartType(ChartType::smithChart);
        sc.settle();
        QVERIFY(!box->isVisible());
        auto* smithBox = sc.panels()->markerBox(true);
        QVERIFY(smithBox->isVisible());
        const double side = sc.view.chartArea()->smithFrame()->plotArea()->width();
        QCOMPARE(s.markerBoxOffset()[1], QPointF(std::max(0.0, (side - 200) / 2), 0.62 * side));
        QCOMPARE(s.markerBoxOffset()[0], QPointF((w - 200) / 2, 0.62 * h));
    }

    // A panel's first place is kept without a change of the chart: a change would build the traces
    // and paint the whole chart again, only to show the same frame.
    void placingAPanelAsksForNoRedraw() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.replaceMarkersGhz({1.5});
        QSignalSpy changes(&s, &RFGraphScreenState::changed);
        sc.settle();
        QVERIFY(sc.panels()->legend(false)->isVisible());
        QVERIFY(sc.panels()->markerBox(false)->isVisible());
        QVERIFY(s.legendOffset()[0].x() != 9999.0);
        QVERIFY(s.markerBoxOffset()[0].x() != 9999.0);
        QCOMPARE(changes.count(), 0);
    }

    void dragStopsBeforeTheEdges() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.replaceMarkersGhz({1.5});
        sc.settle();
        const QWidget* stack = sc.view.region("chartStack");
        const double w = stack->width() - 20.0, h = stack->height();
        sc.panels()->markerBox(false)->onDrag(5000, -5000);
        sc.panels()->legend(false)->onDrag(5000, 5000);
        sc.settle();
        QCOMPARE(s.markerBoxOffset()[0], QPointF(w - 40, 0));
        QCOMPARE(s.legendOffset()[0], QPointF(w - 20, h - 20));
        QCOMPARE(sc.panels()->markerBox(false)->pos(), QPoint(static_cast<int>(w - 40), 0));
    }

    // A box of many markers ends at the chart's right edge and scrolls its marker columns there, the
    // first column staying in view; a box that fits has no bar.
    void aWideBoxScrollsInsideTheChart() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        std::vector<double> ghz;
        for (int i = 0; i < 12; ++i) ghz.push_back(1.1 + 0.15 * i);
        s.replaceMarkersGhz(ghz);
        sc.settle();
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(box->isVisible());
        const double w = sc.view.region("chartStack")->width() - 20.0;
        QVERIFY(box->geometry().right() < w);
        auto* bar = box->scrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(box->cellText(0, 12), QString("M12"));
        bar->setValue(bar->maximum());
        const QRectF last = box->cellRect(0, 12), first = box->cellRect(0, 0);
        QVERIFY(last.right() <= box->width() - 1 + 0.5);
        QVERIFY(box->cellRect(0, 1).right() <= first.right());  // M1 has slid under the first column
        QCOMPARE(first.left(), 1.0);

        s.replaceMarkersGhz({1.5});
        sc.settle();
        QVERIFY(!bar->isVisible());
        QCOMPARE(box->cellRect(0, 1).left(), first.right());
    }

    void absentWithoutDataMarkersOrSwitch() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        sc.settle();
        QVERIFY(sc.panels()->legend(false)->isVisible());
        QVERIFY(!sc.panels()->markerBox(false)->isVisible());  // no marker
        s.replaceMarkersGhz({1.5});
        s.setShowLegend(false);
        sc.settle();
        QVERIFY(!sc.panels()->legend(false)->isVisible());
        QVERIFY(sc.panels()->markerBox(false)->isVisible());
        s.setFilesVisible(s.files(), false);
        sc.settle();
        QVERIFY(!sc.panels()->markerBox(false)->isVisible());  // no visible set: no rows
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestFloatingPanels)
#include "tst_floating_panels.moc"

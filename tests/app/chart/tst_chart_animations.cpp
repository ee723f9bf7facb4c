#include <QtTest>

#include <QLabel>

#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen.h"

namespace korvex {

namespace {

LineChartData chart(ViewRange y, std::vector<ChartPoint> trace) {
    LineChartData d;
    d.xRange = {1.0, 3.0};
    d.yRange = y;
    LineSeries s;
    s.points = std::move(trace);
    s.color = Qt::blue;
    d.series.push_back(std::move(s));
    return d;
}

}  // namespace

class TestChartAnimations : public QObject {
    Q_OBJECT

    struct Shown {
        LineChartView view;
        explicit Shown(const LineChartData& first) {
            view.resize(400, 300);
            view.setData(first);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QCoreApplication::processEvents();  // the first frame is painted
        }
    };

  private slots:
    void rangesAndSameFrequencyPointsMoveToTheNewFrame() {
        Shown s(chart({-100, 0}, {{1, -10}, {2, -20}, {3, -30}}));
        s.view.setData(chart({-50, 0}, {{1, -12}, {2, -22}, {3, -32}}));
        // The new configuration is given at once; the screen starts from the old frame.
        QCOMPARE(s.view.data().yRange, (ViewRange{-50, 0}));
        QVERIFY(s.view.isAnimating());
        QCOMPARE(s.view.shownData().yRange, (ViewRange{-100, 0}));
        QCOMPARE(s.view.shownData().series[0].points[1].y, -20.0);
        s.view.setData(chart({-50, 0}, {{1, -12}, {2, -22}, {3, -32}}));
        QTRY_VERIFY(!s.view.isAnimating());
        QCOMPARE(s.view.shownData().yRange, (ViewRange{-50, 0}));
        QCOMPARE(s.view.shownData().series[0].points, s.view.data().series[0].points);
    }

    void anUnchangedFrameDoesNotAnimate() {
        // The hover read-out rebuilds the chart on every pointer move with the same configuration.
        const auto d = chart({-100, 0}, {{1, -10}, {2, -20}});
        Shown s(d);
        s.view.setData(d);
        QVERIFY(!s.view.isAnimating());
    }

    void tracesOfAnotherFrequencyGridShowAtOnce() {
        Shown s(chart({-100, 0}, {{1, -10}, {2, -20}, {3, -30}}));
        s.view.setData(chart({-60, 0}, {{1, -10}, {1.5, -15}, {2, -20}, {3, -30}}));
        QVERIFY(s.view.isAnimating());  // the range still moves
        QCOMPARE(s.view.shownData().series[0].points.size(), std::size_t{4});
        QCOMPARE(s.view.shownData().series[0].points[1].y, -15.0);
    }

    void aChartNotYetOnScreenTakesItsFrameAtOnce() {
        LineChartView view;
        view.setData(chart({-100, 0}, {{1, -10}, {2, -20}}));
        view.setData(chart({-50, 0}, {{1, -12}, {2, -22}}));
        QVERIFY(!view.isAnimating());
        QCOMPARE(view.shownData().yRange, (ViewRange{-50, 0}));
    }

    void dropZoneTurnsBlueWhileFilesAreDraggedOver() {
        RFGraphScreenState state;
        RFGraphScreen screen(&state);
        screen.resize(800, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* title = screen.findChild<QLabel*>("dropZoneTitle");
        QVERIFY(title->styleSheet().contains("rgba(97,97,97,255)"));
        state.setDragOver(true);
        QTRY_VERIFY(title->styleSheet().contains("rgba(33,150,243,255)"));
        state.setDragOver(false);
        QTRY_VERIFY(title->styleSheet().contains("rgba(97,97,97,255)"));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestChartAnimations)
#include "tst_chart_animations.moc"

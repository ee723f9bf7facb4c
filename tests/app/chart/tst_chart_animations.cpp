#include <QtTest>

#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>

#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen.h"
#include "picture_difference.h"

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
    void mergedBarsCoverExactlyThePixelsOfTheBars() {
        // Bars of a noisy trace in touching columns, with a gap, a step in width, a short bar that
        // ends a run and bars of one pixel: filling the merged rectangles lights the same pixels.
        QRandomGenerator rng(7);
        std::vector<QRect> bars;
        for (int c = 0; c < 300; ++c) {
            if (c == 120 || c == 121) continue;  // a column without a bar
            const int top = 20 + rng.bounded(10), bottom = 180 - rng.bounded(10);
            const int width = c < 200 ? 2 : 1;
            bars.emplace_back(c, c == 60 ? 90 : top, width, c == 60 ? 5 : bottom - top);
        }
        auto paint = [](const std::vector<QRect>& rects) {
            QImage img(320, 200, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            for (const QRect& r : rects) p.fillRect(r, Qt::black);
            return img;
        };
        const auto merged = mergedBars(bars);
        QCOMPARE(paint(merged), paint(bars));
        // Most of the height is filled once per run, not once per column.
        long rows = 0;
        for (const QRect& r : merged) rows += r.height();
        QVERIFY(rows < 300 * 150 / 4);
    }

    void dashedBarsKeepThePatternsRowsCountedFromTheTop() {
        // Rows 0-3 drawn, 4-7 skipped, and so on: a bar from row 3 to 20 keeps rows 3, 8-11 and
        // 16-19, and a bar beside it starting higher keeps the same rows, so their dashes line up.
        const auto rows = dashedBarRows(
            {QRect(QPoint(10, 3), QPoint(11, 20)), QRect(QPoint(12, 0), QPoint(12, 9))}, {4, 4});
        const std::vector<QRect> expected = {
            QRect(QPoint(10, 3), QPoint(11, 3)), QRect(QPoint(10, 8), QPoint(11, 11)),
            QRect(QPoint(10, 16), QPoint(11, 19)), QRect(QPoint(12, 0), QPoint(12, 3)),
            QRect(QPoint(12, 8), QPoint(12, 9))};
        QCOMPARE(rows, expected);
        // Without a pattern the bars stay whole.
        QCOMPARE(dashedBarRows({QRect(0, 0, 2, 9)}, {}), (std::vector<QRect>{QRect(0, 0, 2, 9)}));
    }

    void bandsPaintedAtOnceGiveThePictureOfOnePainter() {
        // The reference is the series painted through QPainter alone, on this thread, which gives
        // the picture the chart has always drawn.
        // Noisy traces dense enough to be painted in bands: solid and dashed, opaque and see-through,
        // wider than a pixel, with a gap, and a line that runs across every band.
        LineChartData d;
        d.xRange = {0.0, 1.0};
        d.yRange = {-60, 0};
        d.left.ticksSize = 37.5;  // a plot edge between pixels
        d.bottom.ticksSize = 20;
        QRandomGenerator rng(11);
        const std::vector<std::pair<QColor, std::vector<double>>> styles = {
            {QColor(0x21, 0x96, 0xF3), {}},
            {QColor(0xF4, 0x43, 0x36), {4, 4}},
            {QColor(0x4C, 0xAF, 0x50, 102), {}},
            {QColor(0xFF, 0x98, 0x00), {8, 3, 2, 3}},
            {QColor(0x9C, 0x27, 0xB0, 200), {4, 4}}};
        for (std::size_t k = 0; k < styles.size(); ++k) {
            LineSeries s;
            s.color = styles[k].first;
            s.dash = styles[k].second;
            s.width = k == 2 ? 2.5 : 1.5;
            const int n = 3000;
            for (int i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) / (n - 1);
                const double y = i == 1700 ? std::nan("") : -5 - 10.0 * k - 30 * rng.generateDouble();
                s.points.push_back({x, y});
            }
            d.series.push_back(std::move(s));
        }
        LineSeries sweep;
        sweep.color = Qt::black;
        sweep.dash = {4, 4};
        sweep.points = {{0.0, -2}, {1.0, -58}};
        d.series.push_back(sweep);

        LineChartView view;
        view.resize(640, 300);
        view.setData(d);
        const QImage banded = view.grab().toImage();
        view.setParallelPaint(false);
        const QImage reference = view.grab().toImage();
        // Where a line crosses from one band into the next, the antialiasing of its two clipped
        // parts may round a colour channel one step the other way; nothing else may differ.
        QCOMPARE(banded.size(), reference.size());
        const PictureDifference apart = pictureDifference(banded, reference);
        QVERIFY2(apart.worst <= 1, qPrintable(QString::number(apart.worst)));
        QVERIFY2(apart.pixels < reference.width() * reference.height() / 1000,
                 qPrintable(QString::number(apart.pixels)));
        // The traces are drawn at all: the reference is not an empty plot.
        QVERIFY(reference.pixelColor(320, 150) != QColor(Qt::white) ||
                reference.pixelColor(321, 140) != QColor(Qt::white));
    }

    void seriesTooLongForAFrameAreStrokedOnAWorkerForTheDataShownLast() {
        // A hundred see-through noisy traces, as a drift analysis around a long device draws: the
        // frame shows without them until their layer is stroked, and a layer stroked for data
        // replaced meanwhile is dropped. The picture that stays is the one of one painter.
        auto noisy = [](quint32 seed, ViewRange y) {
            LineChartData d;
            d.xRange = {0.0, 1.0};
            d.yRange = y;
            d.left.ticksSize = 30;
            d.bottom.ticksSize = 20;
            QRandomGenerator rng(seed);
            for (int k = 0; k < 100; ++k) {
                LineSeries s;
                s.color = QColor(0x21, 0x96, 0xF3, 102);
                s.width = 2.5;
                for (int i = 0; i < 2500; ++i)
                    s.points.push_back({i / 2499.0, -40 - 20 * rng.generateDouble()});
                d.series.push_back(std::move(s));
            }
            return d;
        };
        const LineChartData first = noisy(3, {-70, 0}), last = noisy(4, {-80, -30});
        Shown s(chart({-100, 0}, {{1, -10}, {2, -20}, {3, -30}}));
        s.view.setData(first);
        s.view.repaint();  // the first layer is under way
        s.view.setData(last);
        // Frames as slow as these are not moved through.
        QVERIFY(!s.view.isAnimating());
        s.view.repaint();

        LineChartView one;
        one.resize(s.view.size());
        one.setParallelPaint(false);
        one.setData(last);
        const QImage reference = one.grab().toImage();
        // Laid over the frame as a layer, the see-through traces are blended in another order than
        // one painter blends them: a colour channel may round up to two steps the other way. A
        // frame without traces or with the replaced ones differs by far more.
        QTRY_VERIFY_WITH_TIMEOUT(pictureDifference(s.view.grab().toImage(), reference).worst <= 2, 30000);
    }

    void rangesAndSameFrequencyPointsMoveToTheNewFrame() {
        Shown s(chart({-100, 0}, {{1, -10}, {2, -20}, {3, -30}}));
        s.view.setData(chart({-50, 0}, {{1, -12}, {2, -22}, {3, -32}}));
        // The new configuration is given at once; the frame painted next is already a step from the
        // old frame towards it, not the old frame again.
        QCOMPARE(s.view.data().yRange, (ViewRange{-50, 0}));
        QVERIFY(s.view.isAnimating());
        const double bottom = s.view.shownData().yRange.start,
                     point = s.view.shownData().series[0].points[1].y;
        QVERIFY2(bottom > -100 && bottom < -50, qPrintable(QString::number(bottom)));
        QVERIFY2(point < -20 && point > -22, qPrintable(QString::number(point)));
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

    void aLaterSeriesStaysOverAnEarlierOneOfHundredsOfThousandsOfPoints() {
        // Very long series are stroked a part of the list at a time: the order they are drawn in,
        // and so which one lies on top where they cross, is still the list's.
        LineChartData d = chart({-100, 0}, {});
        auto& under = d.series[0];
        under.color = Qt::red;
        under.width = 5;
        for (int i = 0; i <= 300'000; ++i) under.points.push_back({1.0 + 2.0 * i / 300'000, -50});
        for (const QColor& color : {QColor(Qt::blue), QColor(Qt::green)}) {
            LineSeries over;
            over.color = color;
            over.width = 5;
            over.points = {{1.0, -50}, {3.0, -50}};
            d.series.push_back(over);
        }
        LineChartView view;
        view.resize(400, 300);
        view.setParallelPaint(false);
        view.setData(d);
        const QImage picture = view.grab().toImage();
        const QPointF middle = view.plotRect().center();
        QCOMPARE(picture.pixelColor(middle.toPoint()), QColor(Qt::green));
    }

    void aLineLabelChangedInPlacePaintsAsIfDrawnFresh() {
        // Line labels are laid out once and kept between paints: a text or font changed under the
        // same line must not show what the label held before.
        auto labelled = [](const QString& text, int pixelSize) {
            auto d = chart({-100, 0}, {{1, -10}, {2, -20}});
            for (double at : {1.5, 2.5}) {
                ExtraLine line;
                line.value = at;
                line.label.show = true;
                line.label.text = text;
                line.label.font.setPixelSize(pixelSize);
                line.label.background = Qt::darkGray;
                d.verticalLines.push_back(line);
            }
            return d;
        };
        auto painted = [](std::initializer_list<LineChartData> steps) {
            LineChartView view;
            view.resize(400, 300);
            QImage last;
            for (const auto& d : steps) {
                view.setData(d);
                last = view.grab().toImage();
            }
            return last;
        };
        const LineChartData before = labelled("M1 1.500 GHz", 11);
        const struct {
            const char* name;
            LineChartData after;
        } cases[] = {{"text", labelled("M1 1.625 GHz", 11)}, {"font", labelled("M1 1.500 GHz", 14)}};
        for (const auto& c : cases) {
            const QImage fresh = painted({c.after});
            QVERIFY2(pictureDifference(painted({before}), fresh).pixels > 0, c.name);
            const PictureDifference apart = pictureDifference(painted({before, c.after}), fresh);
            QVERIFY2(apart.pixels == 0, c.name);
        }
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

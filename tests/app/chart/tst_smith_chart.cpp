#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QVariantAnimation>
#include <QtTest>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

#include "chart/smith_chart_frame.h"
#include "picture_difference.h"

using namespace korvex;

namespace {

constexpr std::uint32_t kPalette[] = {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800};

// A two-port with S11 on a circle through the matched point and the open: a resonance sweep.
RFFilePtr resonator(const std::string& name, double radius, int n = 201) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        const double a = std::numbers::pi * (2 * t - 1) * 0.95;
        const Complex s11{radius + radius * std::cos(a + std::numbers::pi), radius * std::sin(a)};
        pts.emplace_back(1.0 + t, SParamList{s11, Complex{0.9, 0}, Complex{0.9, 0}, s11 * Complex{0, -0.8}});
    }
    return makeRFFile(name, std::move(pts));
}

SmithTrace traceOf(const RFFile& f, std::size_t k, QColor color) {
    SmithTrace t;
    for (const auto& p : f.s2pData) t.points.push_back({p.sParams[k].re, p.sParams[k].im});
    t.color = color;
    return t;
}

// Every frame the test sees goes through here; with KORVEX_SMITH_PNG_DIR set it is also saved.
void keep(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("KORVEX_SMITH_PNG_DIR");
    if (!dir.isEmpty()) w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The hover wiring of the chart screen: the frame's pointer position through the core's search.
struct HoverDriver {
    std::vector<RFFilePtr> files;
    std::vector<bool> paramVisible{true, false, false, true};
    SmithDataFormat format = SmithDataFormat::resistReact50;

    void attach(SmithChartFrame& frame) {
        QObject::connect(&frame, &SmithChartFrame::hovered, &frame,
                         [this, &frame](QPointF pos, double w, double h) {
                             SmithHoverQuery q;
                             q.px = pos.x();
                             q.py = pos.y();
                             q.width = w;
                             q.height = h;
                             q.plotSize = frame.plotSize();
                             q.xView = frame.chartView()->data().xView;
                             q.yView = frame.chartView()->data().yView;
                             q.freqView = {0, 10};
                             q.files = files;
                             q.paramVisible = &paramVisible;
                             q.palette = kPalette;
                             q.format = format;
                             const auto u = updateSmithHover(q);
                             if (u.action == SmithHoverUpdate::Action::set) {
                                 frame.setHover({pos, u.freqGhz, u.rows, u.dots});
                             } else if (u.action == SmithHoverUpdate::Action::cleared) {
                                 frame.setHover({});
                             }
                         });
    }
};

// Two long straight traces of width 3 crossing at the centre: red rising, blue falling.
SmithChartData crossingLines() {
    auto line = [](double y0, double y1, QColor color) {
        SmithTrace t;
        t.width = 3;
        t.color = color;
        for (int i = 0; i < 3000; ++i) {
            const double u = i / 2999.0;
            t.points.push_back({-0.8 + 1.6 * u, y0 + (y1 - y0) * u});
        }
        return t;
    };
    SmithChartData data;
    data.traces = {line(-0.5, 0.5, Qt::red), line(0.5, -0.5, Qt::blue)};
    return data;
}

// What the window shows, as painted into its backing store.
QImage onScreen(QWidget& w) {
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A 400 by 400 Smith chart on screen with its first frame painted.
struct ShownSmith {
    SmithChartView view;
    explicit ShownSmith(const SmithChartData& data) {
        view.resize(400, 400);
        view.setData(data);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
};

}  // namespace

class TestSmithChart : public QObject {
    Q_OBJECT
  private slots:
    void aNewViewIsReachedIn150Ms() {
        SmithChartView view;
        view.resize(300, 300);
        view.setData({});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();  // the first frame is painted
        SmithChartData zoomed;
        zoomed.xView = {-0.5, 0.5};
        zoomed.yView = {-0.5, 0.5};
        view.setData(zoomed);
        // The new view is given at once; the frame painted next is already a step from the old view
        // towards it, not the old view again.
        QCOMPARE(view.data().xView, zoomed.xView);
        QVERIFY(view.isAnimating());
        const ViewRange first = view.shownData().xView;
        QVERIFY(first.start > kSmithDefaultView.start && first.start < zoomed.xView.start);
        QTRY_VERIFY(!view.isAnimating());
        QCOMPARE(view.shownData().yView, zoomed.yView);
        // The same view again (a hover rebuild) does not move.
        view.setData(zoomed);
        QVERIFY(!view.isAnimating());
    }

    void longTracesLaidIntoOneLayerAreTracesStrokedOneAfterAnother_data() {
        QTest::addColumn<int>("traces");
        QTest::addColumn<int>("points");
        QTest::newRow("three long") << 3 << 1500;
        // More traces than the layers they are stroked into: each layer holds a run of them.
        QTest::newRow("many short") << 300 << 14;
    }

    void longTracesLaidIntoOneLayerAreTracesStrokedOneAfterAnother() {
        // Noise that scribbles over the whole chart, dashed and solid, opaque and see-through, long
        // or many enough to be stroked into layers laid into one: the picture is the grid with every
        // trace stroked over it in turn, as Qt strokes each segment.
        QFETCH(int, traces);
        QFETCH(int, points);
        SmithChartData data;
        QRandomGenerator rng(3);
        const std::vector<std::pair<QColor, std::vector<double>>> styles = {
            {QColor(0x21, 0x96, 0xF3), {}},
            {QColor(0xF4, 0x43, 0x36), {4, 4}},
            {QColor(0x9E, 0x9E, 0x9E, 102), {}}};
        for (int k = 0; k < traces; ++k) {
            const auto& [color, dash] = styles[static_cast<std::size_t>(k) % styles.size()];
            SmithTrace t;
            t.color = color;
            t.dash = dash;
            for (int i = 0; i < points; ++i)
                t.points.push_back({rng.generateDouble() - 0.5, rng.generateDouble() - 0.5});
            data.traces.push_back(std::move(t));
        }
        SmithChartView view;
        view.resize(300, 300);
        view.setData(data);
        const QImage banded = view.grab().toImage();

        SmithChartData grid = data;
        grid.traces.clear();
        view.setData(grid);
        QImage reference = view.grab().toImage();
        {
            QPainter p(&reference);
            p.setClipRect(view.rect());
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const SmithTrace& t : data.traces) {
                QPen pen(t.color, t.width);
                pen.setCapStyle(t.dash.empty() && t.color.alpha() == 255 ? Qt::SquareCap : Qt::FlatCap);
                p.setPen(pen);
                for (const QPolygonF& line : smithPolylines(t.points, view.viewport(), QRectF(view.rect()))) {
                    const std::vector<QLineF> segments = dashedSegments(line, t.dash);
                    p.drawLines(segments.data(), static_cast<int>(segments.size()));
                }
            }
        }
        // Blending into see-through layers first may round a colour channel a few steps the other
        // way; nothing else may differ.
        const PictureDifference d = pictureDifference(banded, reference);
        QVERIFY2(d.worst <= 3, qPrintable(QString::number(d.worst)));
        QVERIFY2(d.pixels < reference.width() * reference.height() / 4,
                 qPrintable(QString::number(d.pixels)));
    }

    void longTracesLieOverTheGridInTheirOrder() {
        // Long traces are stroked apart and laid over the frame afterwards: the later trace still
        // covers the earlier one where they cross, and both cover the grid's real axis.
        const SmithChartData data = crossingLines();
        ShownSmith shown(data);
        SmithChartView& view = shown.view;
        const SmithViewport vp = view.viewport();
        auto colourAt = [&](ChartPoint g) {
            const ChartPoint c = vp.toPixel(g);
            return view.grab().toImage().pixelColor(static_cast<int>(c.x), static_cast<int>(c.y));
        };
        QCOMPARE(colourAt({0.0, 0.0}), QColor(Qt::blue));  // the crossing, on the real axis
        QCOMPARE(colourAt({-0.4, -0.25}), QColor(Qt::red));
        QCOMPARE(colourAt({0.4, -0.25}), QColor(Qt::blue));
    }

    void aMoveCarriesTheLongTracesWithTheViewAndEndsWithThemStrokedAfresh() {
        const SmithChartData data = crossingLines();
        ShownSmith shown(data);
        SmithChartView& view = shown.view;
        QTRY_VERIFY(!view.isStrokingTraces());
        SmithChartData zoomed = data;
        zoomed.xView = {-0.6, 0.6};
        zoomed.yView = {-0.6, 0.6};
        view.setData(zoomed);
        QVERIFY(view.isAnimating());
        // In the frame between, a trace point lies where that frame's view puts it.
        view.repaint();
        const ChartPoint c = view.viewport().toPixel(ChartPoint{0.4, -0.25});
        QCOMPARE(onScreen(view).pixelColor(static_cast<int>(c.x), static_cast<int>(c.y)), QColor(Qt::blue));
        QVERIFY(!view.isStrokingTraces());

        // The move's last frame lays the layer it holds and leaves the exact one to a worker.
        auto* move = view.findChild<QVariantAnimation*>();
        QVERIFY(move);
        move->setCurrentTime(move->duration());
        QVERIFY(!view.isAnimating());
        view.repaint();
        QVERIFY(view.isStrokingTraces());
        const ChartPoint end = view.viewport().toPixel(ChartPoint{0.4, -0.25});
        QCOMPARE(onScreen(view).pixelColor(static_cast<int>(end.x), static_cast<int>(end.y)),
                 QColor(Qt::blue));
        // A picture taken meanwhile does not wait: it is the exact one.
        SmithChartView fresh;
        fresh.resize(400, 400);
        fresh.setData(zoomed);
        const QImage exact = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(view.grab().toImage(), exact);
        // Once handed over, the screen shows what a chart opened at the new view draws.
        QTRY_VERIFY(!view.isStrokingTraces());
        QTRY_COMPARE(onScreen(view), exact);
    }

    void newLongTracesShowTheFrameFirstAndArriveFromAWorker() {
        ShownSmith shown(SmithChartData{});
        SmithChartView& view = shown.view;
        const QImage grid = onScreen(view);
        view.setData(crossingLines());
        view.repaint();
        QVERIFY(view.isStrokingTraces());
        QCOMPARE(onScreen(view), grid);
        const ChartPoint c = view.viewport().toPixel(ChartPoint{-0.4, -0.25});
        QTRY_COMPARE(onScreen(view).pixelColor(static_cast<int>(c.x), static_cast<int>(c.y)),
                     QColor(Qt::red));
    }

    void dashesRunOnAcrossVertices() {
        const QPolygonF straight{QPointF(0, 0), QPointF(20, 0)};
        auto segs = dashedSegments(straight, {4, 4});
        QCOMPARE(segs.size(), std::size_t(3));
        QCOMPARE(segs[1], QLineF(8, 0, 12, 0));
        QCOMPARE(segs[2], QLineF(16, 0, 20, 0));

        // The first dash turns the corner at 3 px; the next starts 8 px along the line.
        const QPolygonF corner{QPointF(0, 0), QPointF(3, 0), QPointF(3, 9)};
        segs = dashedSegments(corner, {4, 4});
        QCOMPARE(segs.size(), std::size_t(3));
        QCOMPARE(segs[0], QLineF(0, 0, 3, 0));
        QCOMPARE(segs[1], QLineF(3, 0, 3, 1));
        QCOMPARE(segs[2], QLineF(3, 5, 3, 9));

        // An odd pattern repeats with the roles swapped: 3 on, 3 off.
        QCOMPARE(dashedSegments(straight, {3}).size(), std::size_t(4));
        QCOMPARE(dashedSegments(corner, {}).size(), std::size_t(2));
    }

    void polylinesDropSubPixelStepsAndBreakAtNaN() {
        const SmithViewport vp{{-1, 1}, {-1, 1}, 400, 400};
        const QRectF bounds(0, 0, 400, 400);
        std::vector<ChartPoint> circle;
        for (int i = 0; i <= 100000; ++i) {
            const double a = 2 * std::numbers::pi * i / 100000;
            circle.push_back({0.5 * std::cos(a), 0.5 * std::sin(a)});
        }
        auto lines = smithPolylines(circle, vp, bounds);
        QCOMPARE(lines.size(), std::size_t(1));
        // A circle of radius 100 px needs some dozens of vertices, not 100,000, and its chords stay
        // within a quarter pixel of the circle.
        QVERIFY(lines[0].size() < 200);
        for (int i = 0; i + 1 < lines[0].size(); ++i) {
            const QPointF v = lines[0][i] - QPointF(200, 200);
            const QPointF mid = (lines[0][i] + lines[0][i + 1]) / 2 - QPointF(200, 200);
            QVERIFY(std::abs(std::hypot(v.x(), v.y()) - 100) < 0.01);
            QVERIFY(std::hypot(mid.x(), mid.y()) > 100 - 0.3);
        }
        QCOMPARE(lines[0].last(), QPointF(300, 200));  // the last point is never dropped

        circle[50000] = {std::nan(""), 0};
        QCOMPARE(smithPolylines(circle, vp, bounds).size(), std::size_t(2));

        // A wild value far off the chart is cut at the safe margin, keeping the visible direction.
        const std::vector<ChartPoint> wild{{0, 0}, {1e12, 1e12}, {0, 0.5}};
        lines = smithPolylines(wild, vp, bounds);
        QCOMPARE(lines.size(), std::size_t(2));
        for (const auto& l : lines) {
            for (const QPointF& p : l) QVERIFY(std::abs(p.x()) < 1e4 && std::abs(p.y()) < 1e4);
        }
        QVERIFY(std::abs(lines[0][1].x() - 200 - (200 - lines[0][1].y())) < 1e-6);  // still along 45°
    }

    void drawsTracesAndMarkerDots() {
        SmithChartView view;
        view.resize(206, 206);  // default view: 100 px per unit of Γ, Γ = 0 at (103, 103)
        SmithChartData d;
        SmithTrace t;
        t.points = {{-0.5, 0.5}, {0.5, 0.5}};
        t.color = Qt::red;
        t.width = 3;
        d.traces.push_back(t);
        d.markerDots = std::make_shared<const std::vector<SmithMarkerDot>>(
            std::vector<SmithMarkerDot>{{Complex{0, -0.5}, "M1", 0xFF9E9E9E, 0xFF2196F3}});
        // The matching trace lies under the data: where both cross, the data's red shows.
        SmithTrace matching;
        matching.points = {{0, 0.8}, {0, 0.2}};
        matching.color = Qt::green;
        matching.width = 3;
        d.matchingTrace.push_back(matching);
        d.boundaryDots.push_back({Complex{0.5, 0}, SmithBoundaryDot::Kind::port});
        view.setData(d);
        const QImage img = view.grab().toImage();
        QCOMPARE(img.pixelColor(103, 53), QColor(Qt::red));
        QCOMPARE(img.pixelColor(103, 40), QColor(Qt::green));
        QCOMPARE(img.pixelColor(153, 103), QColor(Qt::black));
        QCOMPARE(img.pixelColor(103, 153), QColor::fromRgba(0xFF9E9E9E));
        QCOMPARE(img.pixelColor(2, 2), QColor(Qt::white));  // outside the unit circle: blank
    }

    void manyMarkerDotsAreLaidOncePerPictureAndPlace() {
        // Past a few hundred dots each kind is laid as a picture: a repeat at the same place
        // changes nothing, and a dot of another kind at that place, or one laid partly left of
        // or above the chart, still shows.
        const SmithMarkerDot a1{Complex{0, -0.5}, "M1", 0xFF9E9E9E, 0xFF2196F3};
        const SmithMarkerDot b1{Complex{0, -0.5}, "M2", 0xFF9E9E9E, 0xFFF44336};
        const SmithMarkerDot aEdge{Complex{-1, 0}, "M1", 0xFF9E9E9E, 0xFF2196F3};
        const SmithMarkerDot bTop{Complex{0.3, 1}, "M2", 0xFF9E9E9E, 0xFFF44336};
        const auto picture = [](std::vector<SmithMarkerDot> dots) {
            // Dots far off the chart make the count; they lay nothing.
            dots.resize(400, SmithMarkerDot{Complex{60, 60}, "M9", 0xFF9E9E9E, 0xFF000000});
            SmithChartView view;
            view.resize(206, 206);
            SmithChartData d;
            d.markerDots = std::make_shared<const std::vector<SmithMarkerDot>>(std::move(dots));
            view.setData(d);
            return view.grab().toImage();
        };
        const QImage once = picture({a1, b1, aEdge, bTop});
        QCOMPARE(picture({a1, a1, b1, a1, b1, aEdge, aEdge, bTop, bTop}), once);
        QVERIFY(picture({a1, aEdge, bTop}) != once);
        QVERIFY(picture({a1, b1, bTop}) != once);
        QVERIFY(picture({a1, b1, aEdge}) != once);
    }

    void manyMarkerDotsShowWhatDrawingEachDotShows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("spread");  // of Γ round (0.1, -0.1)
        QTest::addColumn<bool>("values");    // each label ends in a value of its own
        QTest::addColumn<double>("zoom");    // of the view round its centre: 3 puts many dots off the chart
        QTest::addColumn<int>("mostLaid");   // pictures a frame lays at most
        QTest::newRow("piled on a small part") << 60000 << 0.25 << false << 1.0 << 3000;
        QTest::newRow("over the whole chart") << 60000 << 1.1 << false << 1.0 << 6000;
        QTest::newRow("each with its value") << 30000 << 0.25 << true << 1.0 << 3000;
        QTest::newRow("zoomed in, mostly off the chart") << 30000 << 0.5 << false << 3.0 << 6000;
        QTest::newRow("zoomed out, many far off the unit circle") << 30000 << 4.0 << false << 0.4 << 6000;
        QTest::newRow("a few hundred, sparse") << 300 << 1.0 << true << 1.0 << 300;
    }

    void manyMarkerDotsShowWhatDrawingEachDotShows() {
        // Marker by marker over sets from the last to the first, as the chart lists them: most dots
        // of one marker share its label, the first sets' labels have colours of their own, and
        // some dots are the black start dots. Drawn one by one, in order, at the pixel each is laid
        // at, a repeat of a label at a place drawn once, as the topmost, they are what the chart
        // shows, though it lays only what can be seen.
        QFETCH(int, count);
        QFETCH(double, spread);
        QFETCH(bool, values);
        QFETCH(double, zoom);
        QFETCH(int, mostLaid);
        QRandomGenerator random(7);
        std::vector<SmithMarkerDot> dots;
        const int sets = std::max(1, count / 30);
        for (int i = 0; static_cast<int>(dots.size()) < count; ++i) {
            const int marker = i / sets, set = sets - 1 - i % sets;
            std::string label = "M" + std::to_string(marker + 1);
            if (values) label += " (" + std::to_string(random.bounded(100000)) + ".00-1.50j)";
            const Complex g{0.1 + spread * (random.generateDouble() - 0.5),
                            -0.1 + spread * (random.generateDouble() - 0.5)};
            const std::uint32_t dot =
                marker == 0 && set % 7 == 0 ? kSmithStartDotColor : kSmithMarkerDotColor;
            dots.push_back({g, label, dot, smithMarkerTextColor(static_cast<std::size_t>(set))});
        }
        SmithChartData d;
        d.xView = {-1.03 / zoom, 1.03 / zoom};
        d.yView = d.xView;
        SmithChartView view;
        view.resize(300, 300);
        view.setData(d);
        QImage expected = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            std::set<std::tuple<std::string, std::uint32_t, std::uint32_t, double, double>> above;
            std::vector<bool> topmost(dots.size());
            for (std::size_t i = dots.size(); i-- > 0;) {
                const ChartPoint c = view.viewport().toPixel(dots[i].gamma);
                topmost[i] = above
                                 .insert({dots[i].label, dots[i].dotColor, dots[i].textColor, std::round(c.x),
                                          std::round(c.y)})
                                 .second;
            }
            for (std::size_t i = 0; i < dots.size(); ++i) {
                if (!topmost[i]) continue;
                const SmithMarkerDot& dot = dots[i];
                const ChartPoint c = view.viewport().toPixel(dot.gamma);
                SmithChartView::drawLabelDot(p, QPointF(std::round(c.x), std::round(c.y)),
                                             QString::fromStdString(dot.label),
                                             QColor::fromRgba(dot.dotColor), QColor::fromRgba(dot.textColor));
            }
        }
        d.markerDots = std::make_shared<const std::vector<SmithMarkerDot>>(std::move(dots));
        view.setData(d);
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const PictureDifference diff = pictureDifference(shown, expected);
        QVERIFY2(diff.worst <= 2,
                 qPrintable(QString("%1 pixels, up to %2").arg(diff.pixels).arg(diff.worst)));
        QVERIFY(view.markerPicturesLaid() <= static_cast<std::size_t>(mostLaid));
    }

    void plotIsSquareAndGrabKeepsTheFrameSize() {
        SmithChartFrame frame;
        QSignalSpy sizes(&frame, &SmithChartFrame::plotSizeChanged);
        frame.resize(500, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.plotSize(), 400.0);
        QCOMPARE(frame.plotArea()->geometry(), QRect(50, 0, 400, 400));
        QVERIFY(!sizes.isEmpty());

        SmithFrameData fd;
        fd.showFreqRangeLabel = true;
        fd.freqView = {0.8, 2.4};
        frame.setFrameData(fd);
        QCOMPARE(frame.plotSize(), 380.0);
        bool found = false;
        for (QLabel* l : frame.findChildren<QLabel*>()) {
            found = found || (l->isVisible() && l->text() == QString::fromUtf8("800.0 MHz  ~  2.400 GHz"));
        }
        QVERIFY(found);

        const QImage img = frame.grab().toImage();
        QCOMPARE(img.size(), QSize(500, 400) * frame.devicePixelRatioF());
    }

    void hoverShowsTheReadOutAtTheNearestPoint() {
        HoverDriver driver;
        driver.files = {resonator("A", 0.4)};
        SmithChartFrame frame;
        driver.attach(frame);
        frame.resize(412, 412);  // default view: 200 px per unit of Γ, Γ = 0 at (206, 206)
        SmithChartData d;
        d.traces.push_back(traceOf(*driver.files[0], 0, QColor::fromRgba(kPalette[0])));
        frame.setChartData(d);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // The resonance passes through the matched point at its middle frequency, 1.5 GHz.
        QTest::mouseMove(frame.chartView(), QPoint(206, 206));
        QTRY_VERIFY(!frame.hoverLayer()->boxRect().isEmpty());
        const QStringList lines = frame.hoverLayer()->boxLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("1.5000 GHz"));
        QCOMPARE(lines[1], QString("S11 [D1]: 50.00+j0.000"));
        QCOMPARE(lines[2], QString("S22 [D1]: 50.00+j0.000"));
        // 206 + 12 + 220 > 412: the box opens to the left, held at the left edge.
        QCOMPARE(frame.hoverLayer()->boxRect().topLeft(), QPointF(0, 210));
        QCOMPARE(frame.hoverLayer()->hover().dots.size(), std::size_t(2));
        keep(frame, "hover");

        // Far from the trace the read-out goes.
        QTest::mouseMove(frame.chartView(), QPoint(20, 20));
        QTRY_VERIFY(frame.hoverLayer()->boxRect().isEmpty());
    }

    void qControlsFollowTheirRules() {
        SmithChartFrame frame;
        frame.resize(400, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSignalSpy changes(&frame, &SmithChartFrame::controlsChanged);
        auto* q = frame.findChild<QPushButton*>();
        QVERIFY(q && q->text() == "Q");
        auto* slider = frame.findChild<QSlider*>();

        q->click();
        QCOMPARE(frame.frameData().controls.showQCircles, true);
        QCOMPARE(frame.frameData().controls.showQSlider, true);
        QVERIFY(slider->isVisible());
        q->click();
        QCOMPARE(frame.frameData().controls.showQCircles, false);
        QCOMPARE(frame.frameData().controls.showQSlider, true);

        slider->setValue(slider->maximum());
        QVERIFY(std::abs(frame.frameData().controls.qCircleValue - 20.0) < 1e-12);
        bool shown = false;
        for (QLabel* l : frame.findChildren<QLabel*>()) shown = shown || l->text() == "Q=20.00";
        QVERIFY(shown);
        slider->setValue(slider->minimum());
        QVERIFY(std::abs(frame.frameData().controls.qCircleValue - 0.1) < 1e-12);

        q->click();  // circles back on; then the close button hides the panel and keeps them
        for (QPushButton* b : frame.findChildren<QPushButton*>()) {
            if (b != q) b->click();
        }
        QCOMPARE(frame.frameData().controls.showQSlider, false);
        QCOMPARE(frame.frameData().controls.showQCircles, true);
        QCOMPARE(changes.last().first().value<SmithControls>().showQCircles, true);
    }

    void checkBoxesAndTheUnavailableTrace() {
        SmithChartFrame frame;
        frame.resize(400, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSignalSpy messages(&frame, &SmithChartFrame::refusalRequested);
        const auto boxes = frame.findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 3);
        QCheckBox* trace = boxes[0];
        QCheckBox* markers = boxes[1];
        QCheckBox* values = boxes[2];

        QVERIFY(!trace->isEnabled());
        QTest::mouseClick(trace, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(),
                 QString("Trace is only available when a Tune Freq marker is set."));
        QCOMPARE(frame.frameData().controls.showSmithTrace, false);

        values->click();
        QCOMPARE(frame.frameData().controls.showSmithMarkerValues, true);
        markers->click();  // markers off: "Data" is disabled but keeps its value
        QCOMPARE(frame.frameData().controls.showSmithMarkers, false);
        QVERIFY(!values->isEnabled());
        QCOMPARE(frame.frameData().controls.showSmithMarkerValues, true);

        SmithFrameData fd = frame.frameData();
        fd.controls.traceAvailable = true;
        frame.setFrameData(fd);
        trace->click();
        QCOMPARE(frame.frameData().controls.showSmithTrace, true);
        QCOMPARE(messages.size(), 1);
    }

    void formatSelectorAndCaptureMode() {
        SmithChartFrame frame;
        frame.resize(400, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSignalSpy chosen(&frame, &SmithChartFrame::formatChosen);
        auto* box = frame.findChild<QComboBox*>();
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->itemText(3), QString("dB/Phase"));
        QCOMPARE(box->currentText(), QString("Resist/React"));
        emit box->activated(2);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].value<SmithDataFormat>(), SmithDataFormat::magPhase);

        SmithFrameData fd = frame.frameData();
        fd.isCapturingImage = true;
        frame.setFrameData(fd);
        QVERIFY(!box->isVisible());
        QVERIFY(!frame.findChild<QPushButton*>()->isVisible());
    }

    // Not a check: the pictures for a person to look at (KORVEX_SMITH_PNG_DIR).
    void picturesOfEveryFormat() {
        if (qEnvironmentVariableIsEmpty("KORVEX_SMITH_PNG_DIR")) QSKIP("no picture folder given");
        const std::vector<RFFilePtr> files{resonator("A", 0.4), resonator("B", 0.3)};
        const std::vector<bool> visible{true, false, false, true};
        const std::vector<double> markers{1.3, 1.6};
        const std::vector<std::string> labels{"M1", "M2"};
        SmithChartFrame frame;
        frame.resize(600, 640);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        for (SmithDataFormat f : kAllSmithDataFormats) {
            SmithFrameData fd;
            fd.showGraphTitle = true;
            fd.graphTitle = "Resonators";
            fd.titleFont = chartPixelFont(16, 700);
            fd.showFreqRangeLabel = true;
            fd.freqView = {1.0, 2.0};
            fd.format = f;
            fd.controls.showSmithMarkerValues = true;
            fd.controls.showQCircles = f == SmithDataFormat::magPhase;
            fd.controls.showQSlider = fd.controls.showQCircles;
            fd.controls.qCircleValue = 2.0;
            frame.setFrameData(fd);
            SmithChartData d;
            d.showQCircles = fd.controls.showQCircles;
            d.qCircleValue = 2.0;
            d.markerDots = std::make_shared<const std::vector<SmithMarkerDot>>(
                buildSmithMarkerDots({files, &visible, markers, labels, {}, true, f}));
            for (std::size_t i = 0; i < files.size(); ++i) {
                d.traces.push_back(traceOf(*files[i], 0, QColor::fromRgba(kPalette[i])));
                SmithTrace s22 = traceOf(*files[i], 3, QColor::fromRgba(kPalette[i]));
                s22.dash = {4, 4};
                d.traces.push_back(s22);
            }
            if (f == SmithDataFormat::resistReact50) {
                // A matching trace as the simulator hands it in: an arc with its block boundaries.
                SmithTrace arc;
                for (int i = 0; i <= 30; ++i) {
                    const double a = std::numbers::pi * (0.5 + i / 60.0);
                    arc.points.push_back({0.5 + 0.5 * std::cos(a), 0.5 * std::sin(a)});
                }
                arc.color = QColor::fromRgba(0xCC2196F3);
                arc.width = 2;
                arc.dash = {2, 2};
                d.matchingTrace.push_back(arc);
                d.boundaryDots = {
                    {Complex{arc.points.front().x, arc.points.front().y}, SmithBoundaryDot::Kind::device},
                    {Complex{arc.points[15].x, arc.points[15].y}, SmithBoundaryDot::Kind::inner},
                    {Complex{arc.points.back().x, arc.points.back().y}, SmithBoundaryDot::Kind::port}};
            }
            frame.setChartData(d);
            frame.setHover({});
            keep(frame, (std::string("format_") + std::string(name(f))).c_str());
            if (f == SmithDataFormat::logPhase) {
                d.xView = {-0.2, 0.3};  // zoomed in round the matched point, clipped at every side
                d.yView = {-0.3, 0.2};
                frame.setChartData(d);
                keep(frame, "zoomed");
            }
        }
    }
};

QTEST_MAIN(TestSmithChart)
#include "tst_smith_chart.moc"

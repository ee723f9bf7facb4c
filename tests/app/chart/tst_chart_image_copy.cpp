#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QtTest>
#include <memory>
#include <optional>

#include "../../support/event_order.h"
#include "chart/chart_image_copy.h"

using namespace korvex;

namespace {

// A chart stand-in: red, with a blue square of `plot` pixels in the middle like a Smith plot.
class FakeChart : public QWidget {
  public:
    explicit FakeChart(int plot = 0) : plot_(plot) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::red);
        if (plot_ > 0) p.fillRect((width() - plot_) / 2, 0, plot_, height(), Qt::blue);
    }

  private:
    int plot_;
};

// The chart screen's side of a copy: its capture flag and its messages.
struct Screen {
    QObject guard;
    bool capturing = false;
    int captureSwitches = 0;
    std::vector<std::pair<QString, bool>> messages;

    ChartImageCopy::Request request(QWidget* boundary, double plotSize) {
        ChartImageCopy::Request r;
        r.boundary = [boundary] { return boundary; };
        r.smithPlotSize = [plotSize] { return plotSize; };
        r.isCapturing = [this] { return capturing; };
        r.setCapturing = [this](bool on) {
            capturing = on;
            ++captureSwitches;
        };
        r.report = [this](const QString& text, bool failed) { messages.emplace_back(text, failed); };
        return r;
    }
};

// The picture on the clipboard as other programs receive it: the PNG bytes, its one form.
QImage clipboardPicture() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || mime->formats() != QStringList{"image/png"}) return {};
    return QImage::fromData(mime->data("image/png"), "PNG");
}

}  // namespace

class TestChartImageCopy : public QObject {
    Q_OBJECT
  private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void rectangularChartIsCopiedAtThreeTimesItsSize() {
        FakeChart chart;
        chart.resize(600, 400);
        Screen screen;
        ChartImageCopy::copyToClipboard(&screen.guard, screen.request(&chart, 0));
        QCOMPARE(screen.capturing, true);
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        QCOMPARE(screen.messages[0].first, QString("Chart image copied to clipboard"));
        QCOMPARE(screen.messages[0].second, false);
        QCOMPARE(screen.capturing, false);
        // Offered only as the PNG encoded once: a picture offered as an image is encoded again
        // on the window's thread for every paste.
        const QImage image = clipboardPicture();
        QCOMPARE(image.size(), QSize(1800, 1200));
        QCOMPARE(image.pixelColor(900, 600), QColor(Qt::red));
    }

    void smithChartIsCroppedToItsSquarePlot() {
        FakeChart chart(400);
        chart.resize(900, 400);
        Screen screen;
        ChartImageCopy::copyToClipboard(&screen.guard, screen.request(&chart, 400));
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        const QImage image = clipboardPicture();
        // Cut from x = 750 of the 2700-pixel capture, full height: only the blue plot is left.
        QCOMPARE(image.size(), QSize(1200, 1200));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(1199, 1199), QColor(Qt::blue));
    }

    void cropRules() {
        QImage capture(2700, 300, QImage::Format_RGB32);
        QCOMPARE(ChartImageCopy::cropToSquarePlot(capture, 0, 3).width(), 2700);
        QCOMPARE(ChartImageCopy::cropToSquarePlot(capture, 900, 3).width(), 2700);  // not narrower
        QCOMPARE(ChartImageCopy::cropToSquarePlot(capture, 1000, 3).width(), 2700);
        QCOMPARE(ChartImageCopy::cropToSquarePlot(capture, 100.5, 3).width(), 302);  // 301.5 rounds up
    }

    void closingTheScreenFirstCapturesNothing() {
        FakeChart chart;
        chart.resize(200, 100);
        auto screen = std::make_unique<Screen>();
        bool asked = false;
        auto request = screen->request(&chart, 0);
        request.boundary = [&asked, &chart] {
            asked = true;
            return static_cast<QWidget*>(&chart);
        };
        ChartImageCopy::copyToClipboard(&screen->guard, request);
        screen.reset();
        // The capture's steps (a frame, a queued turn, a frame) have each had their turn.
        QVERIFY(passTimersOf(16) && passTimersOf() && passTimersOf(16));
        QVERIFY(!asked);
        QVERIFY(clipboardPicture().isNull());
    }

    void aMissingChartIsReportedAsAFailure() {
        Screen screen;
        ChartImageCopy::copyToClipboard(&screen.guard, screen.request(nullptr, 0));
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        QCOMPARE(screen.messages[0].first, QString("Copy image failed: no chart to capture"));
        QCOMPARE(screen.messages[0].second, true);
        QCOMPARE(screen.capturing, false);

        FakeChart empty;
        empty.resize(0, 0);
        screen.messages.clear();
        ChartImageCopy::copyToClipboard(&screen.guard, screen.request(&empty, 0));
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        QCOMPARE(screen.messages[0].second, true);
        QCOMPARE(screen.capturing, false);
    }
};

QTEST_MAIN(TestChartImageCopy)
#include "tst_chart_image_copy.moc"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

#include "../../support/event_order.h"
#include "chart/chart_image_copy.h"
#include "common/message_bar.h"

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

// Antialiased lines across the whole widget, text and a child: every band of the capture meets
// slanted edges and glyphs.
class DetailedChart : public QWidget {
  public:
    DetailedChart() {
        auto* child = new QWidget(this);
        child->setGeometry(37, 41, 90, 77);
        child->setAutoFillBackground(true);
        QPalette pal = child->palette();
        pal.setColor(QPalette::Window, QColor(20, 140, 90));
        child->setPalette(pal);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(rect(), QColor(250, 245, 235));
        for (int i = 0; i < 12; ++i) {
            p.setPen(QPen(QColor::fromHsv(i * 30, 200, 200), 1.3 + i * 0.2));
            p.drawLine(QPointF(i * 17.3, 0.4), QPointF(width() - i * 11.7, height() - 0.6));
        }
        p.setPen(Qt::black);
        for (int y = 10; y < height(); y += 23)
            p.drawText(QPointF(5.5, y + 0.3), "S21 -3.14 dB  S12 -27.1 dB");
        p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), width() / 3.1, height() / 2.7);
    }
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

    void thePictureIsTheChartRenderedWhole() {
        // Taller than many bands, with rows that do not divide into them.
        DetailedChart chart;
        chart.resize(241, 187);
        QImage whole(723, 561, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(3.0);
        whole.fill(Qt::white);
        chart.render(&whole);
        whole.setDevicePixelRatio(1.0);

        Screen screen;
        ChartImageCopy::copyToClipboard(&screen.guard, screen.request(&chart, 0));
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        QCOMPARE(screen.messages[0].second, false);
        const QImage image = clipboardPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), whole.size());
        // Rendered a band at a time, an antialiased edge may differ from the whole render by a
        // rounding step of the blend where a band's clip crosses it; a band out of place or left
        // out differs by far more.
        int most = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = whole.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        QVERIFY2(most <= 8, qPrintable(QString("a pixel differs by %1").arg(most)));
    }

    void thePictureWaitsForTracesStrokedOnAWorker() {
        // The chart's traces show (blue over red) only once its worker is done.
        FakeChart chart(200);
        chart.resize(200, 100);
        Screen screen;
        auto request = screen.request(&chart, 0);
        bool drawing = true;
        int asked = 0;
        request.isDrawing = [&] {
            ++asked;
            return drawing;
        };
        ChartImageCopy::copyToClipboard(&screen.guard, request);
        QTRY_VERIFY(asked >= 3);
        QVERIFY(screen.messages.empty());
        QCOMPARE(screen.capturing, true);
        drawing = false;
        QTRY_COMPARE(screen.messages.size(), std::size_t(1));
        QCOMPARE(screen.messages[0].second, false);
        QCOMPARE(clipboardPicture().pixelColor(300, 150), QColor(Qt::blue));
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

    // The copy's outcome comes turns after its click: it joins the copy's own notice, and a step taken
    // meanwhile keeps its notice beside it, whichever way the copy ended.
    void theOutcomeStaysInTheStepOfTheClick() {
        FakeChart chart;
        chart.resize(300, 200);
        for (QWidget* boundary : {static_cast<QWidget*>(&chart), static_cast<QWidget*>(nullptr)}) {
            QWidget window;
            window.resize(800, 600);
            window.show();
            auto* bar = new MessageBar(&window);
            Screen screen;
            auto request = screen.request(boundary, 0);
            request.report = [bar](const QString& text, bool failed) {
                bar->showOutcome(failed ? StepOutcome::refused : StepOutcome::done, text, 2000);
            };
            request.inStep = laterPartOfStep(bar);
            ChartImageCopy::copyToClipboard(&screen.guard, request);
            endUserStep();
            bar->showOutcome(StepOutcome::done, QString::fromUtf8("Saved \u2713  other.pcf"));
            const QString copied =
                boundary ? "Chart image copied to clipboard" : "Copy image failed: no chart to capture";
            QTRY_VERIFY(bar->shownNotices().contains(copied));
            QVERIFY2(bar->shownNotices().contains(QString::fromUtf8("Saved \u2713  other.pcf")),
                     qPrintable(bar->shownNotices().join(" | ")));
        }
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

#include "chart/chart_image_copy.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "common/background_work.h"
#include "common/worker_pools.h"
#include "platform/clipboard_text.h"

namespace korvex {

namespace {

constexpr int kWatchdogMs = 8000;
constexpr int kSettleMs = 16;
// The picture is rendered a band of rows at a time, bands following each other while the turn of
// the event loop is shorter than kTurnMs: a chart of thousands of sets rendered whole at three
// times its size held the window for a third of a second and more on a loaded machine.
constexpr int kBandRows = 24;
constexpr qint64 kTurnMs = 30;

// Renders logical rows [top, bottom) of `boundary`, on white, into `image`, whose device pixel
// ratio is `ratio`: the rest of the image is left as it is.
void renderRows(QWidget* boundary, QImage& image, int top, int bottom, double ratio) {
    const int from = static_cast<int>(std::lround(top * ratio));
    const int to = std::min(image.height(), static_cast<int>(std::lround(bottom * ratio)));
    for (int y = from; y < to; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), QRgb(0xFFFFFFFF));
    }
    boundary->render(&image, QPoint(0, top), QRegion(0, top, boundary->width(), bottom - top));
}

// The steps of one copy, each run from the event loop while the screen still exists.
struct CopyRun {
    QPointer<QObject> screen;
    ChartImageCopy::Request request;
    QElapsedTimer started;
    // The picture under way: the boundary it is taken of, at the size it had, and the logical rows
    // rendered so far.
    QPointer<QWidget> boundary;
    QSize logical;
    QImage image;
    int rows = 0;

    void finish() {
        if (screen && request.setCapturing) request.setCapturing(false);
    }

    void tell(const QString& error) {
        if (!request.report) return;
        const auto say = [this, &error] {
            if (error.isEmpty()) {
                request.report("Chart image copied to clipboard", false);
            } else {
                request.report("Copy image failed: " + error, true);
            }
        };
        if (request.inStep)
            request.inStep(say);
        else
            say();
    }

    void fail(const QString& error) {
        image = QImage();
        tell(error);
        finish();
    }

    // Traces stroked on a worker are not in the chart's frame until they are done: the picture
    // waits for them while the capture form lasts.
    bool waitsForDrawing() const {
        return request.isDrawing && started.elapsed() < kWatchdogMs && request.isDrawing();
    }

    void takePicture(const std::shared_ptr<CopyRun>& self) {
        if (!screen) return;
        if (waitsForDrawing()) {
            // Rows rendered before the traces changed would not match the rest: the picture starts over.
            rows = 0;
            QTimer::singleShot(kSettleMs, screen, [self] { self->takePicture(self); });
            return;
        }
        QWidget* now = request.boundary ? request.boundary() : nullptr;
        if (!now) return fail("no chart to capture");
        if (rows == 0 || now != boundary || now->size() != logical) {
            boundary = now;
            logical = now->size();
            rows = 0;
            image = QImage();
            if (logical.isEmpty()) return fail("the chart image is empty");
            const double ratio = ChartImageCopy::kPixelRatio;
            image = QImage(QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                                 static_cast<int>(std::lround(logical.height() * ratio))),
                           QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) return fail("the chart image is empty");
            image.setDevicePixelRatio(ratio);
        }
        QElapsedTimer turn;
        turn.start();
        do {
            const int bottom = std::min(logical.height(), rows + kBandRows);
            renderRows(now, image, rows, bottom, ChartImageCopy::kPixelRatio);
            rows = bottom;
        } while (rows < logical.height() && turn.elapsed() < kTurnMs);
        // The window answers between bands; a chart that began stroking meanwhile is taken again.
        if (rows < logical.height() || waitsForDrawing()) {
            QTimer::singleShot(0, screen, [self] { self->takePicture(self); });
            return;
        }
        deliver(self);
    }

    void deliver(const std::shared_ptr<CopyRun>& self) {
        image.setDevicePixelRatio(1.0);
        const double plot = request.smithPlotSize ? request.smithPlotSize() : 0.0;
        const QImage picture = ChartImageCopy::cropToSquarePlot(std::exchange(image, QImage()), plot,
                                                                ChartImageCopy::kPixelRatio);
        // The picture is taken: the chart shows its controls again while the picture is encoded.
        finish();
        // Encoded once, away from the window: a picture three times the chart's size takes a
        // third of a second to encode, and the clipboard then only hands over its bytes.
        runInBackground(
            screen.data(), encodingWorkerPool(),
            [picture] {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                return picture.save(&buffer, "PNG") ? png : QByteArray();
            },
            [self](QByteArray png) {
                self->tell(png.isEmpty() ? QString("the chart image could not be encoded")
                                         : ChartImageCopy::putOnClipboard(png));
            });
    }
};

}  // namespace

void ChartImageCopy::copyToClipboard(QObject* screen, Request request) {
    auto run = std::make_shared<CopyRun>();
    run->screen = screen;
    run->request = std::move(request);
    run->started.start();

    // The capture form never outlives 8 seconds, whatever happens to the copy itself.
    QTimer::singleShot(kWatchdogMs, screen, [run] {
        if (run->screen && run->request.isCapturing && run->request.isCapturing()) run->finish();
    });

    if (run->request.setCapturing) run->request.setCapturing(true);
    // Let the capture form lay itself out and paint: a pause, the next turn of the event loop
    // (after which pending repaints are done), and another pause.
    QTimer::singleShot(kSettleMs, screen, [run] {
        QTimer::singleShot(0, run->screen, [run] {
            QTimer::singleShot(kSettleMs, run->screen, [run] { run->takePicture(run); });
        });
    });
}

QImage ChartImageCopy::cropToSquarePlot(const QImage& image, double plotSize, double ratio) {
    if (!(plotSize > 0)) return image;
    const long w = std::lround(plotSize * ratio);  // halves away from zero
    const long full = image.width();
    if (w >= full) return image;
    const long x = std::lround((full - w) / 2.0);
    return image.copy(static_cast<int>(x), 0, static_cast<int>(w), image.height());
}

QString ChartImageCopy::putOnClipboard(const QByteArray& png) {
    if (png.isEmpty()) return "the chart image is empty";
    if (!QGuiApplication::clipboard()) return "no clipboard";
    if (!putPngOnClipboard(png)) return "the clipboard did not take the image";
    return {};
}

}  // namespace korvex

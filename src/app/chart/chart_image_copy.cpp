#include "chart/chart_image_copy.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>

#include "common/background_work.h"
#include "platform/clipboard_text.h"

namespace korvex {

namespace {

constexpr int kWatchdogMs = 8000;
constexpr int kSettleMs = 16;

// The steps of one copy, each run from the event loop while the screen still exists.
struct CopyRun {
    QPointer<QObject> screen;
    ChartImageCopy::Request request;

    void finish() {
        if (screen && request.setCapturing) request.setCapturing(false);
    }

    void tell(const QString& error) {
        if (request.report) {
            if (error.isEmpty()) {
                request.report("Chart image copied to clipboard", false);
            } else {
                request.report("Copy image failed: " + error, true);
            }
        }
    }

    void takePicture(const std::shared_ptr<CopyRun>& self) {
        if (!screen) return;
        QWidget* boundary = request.boundary ? request.boundary() : nullptr;
        if (!boundary) {
            tell("no chart to capture");
            finish();
            return;
        }
        const double plot = request.smithPlotSize ? request.smithPlotSize() : 0.0;
        const QImage image =
            ChartImageCopy::cropToSquarePlot(ChartImageCopy::capture(boundary, ChartImageCopy::kPixelRatio),
                                             plot, ChartImageCopy::kPixelRatio);
        // The picture is taken: the chart shows its controls again while the picture is encoded.
        finish();
        if (image.isNull()) {
            tell("the chart image is empty");
            return;
        }
        // Encoded once, away from the window: a picture three times the chart's size takes a
        // third of a second to encode, and the clipboard then only hands over its bytes.
        runInBackground(
            screen.data(),
            [image] {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                return image.save(&buffer, "PNG") ? png : QByteArray();
            },
            [self](QByteArray png) {
                self->tell(png.isEmpty() ? QString("the chart image could not be encoded")
                                         : ChartImageCopy::putOnClipboard(png));
            });
    }
};

}  // namespace

void ChartImageCopy::copyToClipboard(QObject* screen, Request request) {
    auto run = std::make_shared<CopyRun>(CopyRun{screen, std::move(request)});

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

QImage ChartImageCopy::capture(QWidget* boundary, double ratio) {
    const QSize logical = boundary->size();
    if (logical.isEmpty()) return {};
    QImage image(QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                       static_cast<int>(std::lround(logical.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    boundary->render(&image);
    image.setDevicePixelRatio(1.0);
    return image;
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

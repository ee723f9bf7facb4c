#include "platform/chart_image_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>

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

    void takePicture() {
        if (!screen) return;
        QString error;
        QWidget* boundary = request.boundary ? request.boundary() : nullptr;
        if (!boundary) {
            error = "no chart to capture";
        } else {
            const double plot = request.smithPlotSize ? request.smithPlotSize() : 0.0;
            const QImage image = ChartImageCopy::cropToSquarePlot(
                ChartImageCopy::capture(boundary, ChartImageCopy::kPixelRatio), plot,
                ChartImageCopy::kPixelRatio);
            error = ChartImageCopy::putOnClipboard(image);
        }
        if (request.report) {
            if (error.isEmpty()) {
                request.report("Chart image copied to clipboard", false);
            } else {
                request.report("Copy image failed: " + error, true);
            }
        }
        finish();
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
            QTimer::singleShot(kSettleMs, run->screen, [run] { run->takePicture(); });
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

QString ChartImageCopy::putOnClipboard(const QImage& image) {
    if (image.isNull()) return "the chart image is empty";
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return "no clipboard";
    clipboard->setImage(image);
    // The platform may refuse the data without saying so; read it back to know.
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) return "the clipboard did not take the image";
    return {};
}

}  // namespace korvex

#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

#include "common/message_bar.h"

class QWidget;

namespace korvex {

// Puts a picture of the chart on the system clipboard through Qt's own clipboard, as PNG encoded
// once on a worker: no helper process and no temporary file.
class ChartImageCopy {
  public:
    // Image pixels per logical pixel of the capture.
    static constexpr double kPixelRatio = 3.0;

    struct Request {
        // The capture boundary, looked up when the picture is taken (the chart may have been rebuilt
        // meanwhile); null when there is none.
        std::function<QWidget*()> boundary;
        // Side of the square Smith plot in logical pixels, read when the picture is taken; 0 keeps
        // the whole capture (the rectangular chart).
        std::function<double()> smithPlotSize;
        std::function<bool()> isCapturing;
        // The chart is still stroking traces it shows on a worker: the picture waits for them (at
        // most until the capture form's 8 seconds are over). Unset is never.
        std::function<bool()> isDrawing;
        // Switches the chart's capture form (its controls left out) on and off, with a redraw.
        std::function<void(bool)> setCapturing;
        // The outcome for the user: a transient message, `failed` when the copy did not happen.
        std::function<void(const QString& text, bool failed)> report;
        // Runs a later part of the step that asked for the copy (laterPartOfStep, taken at the click):
        // the outcome, said turns later, joins that step's notice and never takes the place of the
        // notice of a step taken meanwhile. Unset says it as it comes.
        LaterPart inStep;
    };

    // Starts a copy on the interface thread and returns at once. The chart switches into its
    // capture form, is drawn, captured at three times its size (a Smith chart cropped to its
    // square plot) a band of rows per turn of the event loop, encoded as PNG on a worker and put
    // on the clipboard; the capture form ends in every case, at the latest 8 seconds after the
    // start. Nothing further happens once `screen` is gone.
    static void copyToClipboard(QObject* screen, Request request);

    // The middle part, as wide as the square plot of side `plotSize` logical pixels, of a capture at
    // `ratio`; the image unchanged when `plotSize` is 0 or the plot is not narrower than it.
    static QImage cropToSquarePlot(const QImage& image, double plotSize, double ratio);

    // Puts the encoded picture on the clipboard; the cause of a failure, empty on success.
    static QString putOnClipboard(const QByteArray& png);
};

}  // namespace korvex

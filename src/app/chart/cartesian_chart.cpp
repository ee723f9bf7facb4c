/*
 * Builds the description of the rectangular chart from the screen state. It sizes the axis bands
 * to fit the Y tick labels and spaces ticks a tenth of each view's span apart. It adds marker
 * lines coloured by their role, the bandwidth and drag-preview lines, and dashed reference lines
 * whose crossings with the traces become one-point dot series. chartAxisSizes and
 * buildCartesianChart both take the Y ticks from yTicksOf, so the band kept for the labels fits
 * the labels drawn. All crossings are found before any dot series is appended, so dots are never
 * searched as traces.
 */
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "chart/cartesian_chart.h"

#include "chart/chart_layout.h"
#include "chart/chart_series.h"
#include "chart/frequency_text.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"
#include "common/chart_font_dialog.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString fixed(double v, int digits) {
    return QString::fromStdString(toFixed(v, digits));
}

// The axis ends are never labelled. A view narrower than a unit keeps its ends apart by a
// thousandth of its span, so that a narrow view still labels the ticks between them.
bool labelledTick(double v, ViewRange r) {
    // The margin is a thousandth of the span, capped at 0.001. In a view from 0 to 10 it is 0.001:
    // ticks 0 and 10 get no label, while 1 to 9 do. In a view 0.0005 wide it shrinks to 0.0000005,
    // so the inner ticks still fall inside it.
    const double apart = std::min(0.001, r.span() / 1000);
    return v > r.start + apart && v < r.end - apart;
}

// Decimals of one axis: the base count, or more where neighbouring labels would read the same.
int tickDecimals(ViewRange range, double interval, int baseDigits) {
    // Only ticks that will carry a label are passed on, so the unlabelled ends never raise the
    // decimal count.
    std::vector<double> labelled;
    for (double v : LineChartView::axisValues(range, interval))
        if (labelledTick(v, range)) labelled.push_back(v);
    return distinctTickDecimals(labelled, baseDigits);
}

// The text of a Y tick label, none for an axis end.
std::optional<std::string> yTickText(double v, ViewRange r, int digits) {
    if (!labelledTick(v, r)) return std::nullopt;
    return axisTickText(v, digits);
}

// The ticks of the Y axis of a view: a tenth of its span apart, with the decimals that tell their
// labels apart.
struct YTicks {
    double interval;
    int digits;
};

YTicks yTicksOf(ViewRange yView) {
    // The base decimals follow the interval. A span of 50 gives an interval of 5 and starts at 0
    // decimals. A span of 2 gives 0.2 and starts at 2.
    const double interval = yView.span() / 10;
    return {interval, tickDecimals(yView, interval, interval >= 1 ? 0 : 2)};
}

QFont boldPixelFont(int px) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

// The value comes first at three decimals, then the frequency in its short form, written apart
// from values `stepGhz` away.
QString intersectionLabel(double x, double y, double stepGhz) {
    return "(" + fixed(y, 3) + ", " + QString::fromStdString(frequencyText(x, kShortFrequency, stepGhz)) + ")";
}

}  // namespace

std::vector<Intersection> findVLineIntersections(const std::vector<LineSeries>& series, double x,
                                                 double stepGhz) {
    // A vertical line yields at most one crossing per series. Results follow the order of
    // `series`.
    std::vector<Intersection> out;
    for (const auto& s : series)
        if (const auto spot = verticalLineCrossing(s.points, x))
            out.push_back({intersectionLabel(x, spot->y, stepGhz), *spot});
    return out;
}

std::vector<Intersection> findHLineIntersections(const std::vector<LineSeries>& series, double y,
                                                 double stepGhz) {
    // A horizontal line can cross one trace many times, and each crossing gets its own entry,
    // labelled with its own frequency.
    std::vector<Intersection> out;
    for (const auto& s : series)
        for (const auto& spot : horizontalLineCrossings(s.points, y))
            out.push_back({intersectionLabel(spot.x, y, stepGhz), spot});
    return out;
}

AxisSizes chartAxisSizes(const RFGraphScreenState& st) {
    AxisSizes axes = axisSizesOf(st.textStyles());
    const ViewRange yView = st.yView();
    const YTicks ticks = yTicksOf(yView);
    const QFontMetricsF metrics(fontOf(st.textStyles().yAxisTicks));
    // The width is measured with the same font and the same labelled ticks that the left axis's
    // tickLabel draws, so the band fits the widest text shown.
    double widest = 0.0;
    for (double v : LineChartView::axisValues(yView, ticks.interval))
        if (const auto text = yTickText(v, yView, ticks.digits))
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(*text)));
    // The painter keeps a label 4 px off the plot; as much again keeps it off the title.
    axes.yTicks = std::max(axes.yTicks, std::ceil(widest) + 8);
    return axes;
}

LineChartData buildCartesianChart(const RFGraphScreenState& st, std::vector<LineSeries> series) {
    LineChartData d;
    const ViewRange freqView = st.freqView(), yView = st.yView();
    const ChartTextStyles& textStyles = st.textStyles();
    const AxisSizes axes = chartAxisSizes(st);
    const ChartType chartType = st.chartType();
    const MarkerSet& marks = st.markerSet();
    d.xRange = freqView;
    d.yRange = yView;
    // A zero or negative frequency span falls back to an interval of 1 GHz. The Y interval has no
    // such fallback.
    const double xInterval = freqView.span() / 10 > 0 ? freqView.span() / 10 : 1.0;
    const YTicks yTicks = yTicksOf(yView);
    const double yInterval = yTicks.interval;
    d.verticalGridInterval = xInterval;
    d.horizontalGridInterval = yInterval;
    d.clipLeft = d.clipRight = d.clipBottom = true;
    d.clipTop = false;

    // Axes.
    d.left.titleSize = axes.yTitle;
    d.left.ticksSize = axes.yTicks;
    d.left.interval = yInterval;
    d.left.ticksHint = "Double-click to set Y axis tick font";
    // Magnitude is the title for any chart type not named below.
    QString yTitle = "Mag(dB)";
    if (chartType == ChartType::vswr)
        yTitle = "VSWR";
    else if (chartType == ChartType::groupDelay)
        yTitle = "Delay(ns)";
    else if (chartType == ChartType::phase)
        yTitle = "Phase(deg)";
    d.left.title = AxisText{yTitle, fontOf(textStyles.yAxisTitle), Qt::black};
    const QFont yTickFont = fontOf(textStyles.yAxisTicks);
    const int yDigits = yTicks.digits;
    // The font and decimals are captured by value when the chart is built. Labels drawn later for
    // another range `r` still use the decimals worked out for the build-time Y view.
    d.left.tickLabel = [yTickFont, yDigits](double v, ViewRange r) -> std::optional<AxisText> {
        const auto text = yTickText(v, r, yDigits);
        if (!text) return std::nullopt;
        return AxisText{QString::fromStdString(*text), yTickFont, Qt::black};
    };
    d.bottom.titleSize = axes.xTitle;
    d.bottom.ticksSize = axes.xTicks;
    d.bottom.interval = xInterval;
    d.bottom.ticksHint = "Double-click to set X axis tick font";
    d.bottom.title = AxisText{"Frequency (GHz)", fontOf(textStyles.xAxisTitle), QColor::fromRgba(0xDD000000)};
    const QFont xTickFont = fontOf(textStyles.xAxisTicks);
    // X labels start from two decimals at any span and gain more only where neighbouring labels
    // would read the same.
    const int xDigits = tickDecimals(freqView, xInterval, 2);
    d.bottom.tickLabel = [xTickFont, xDigits](double v, ViewRange r) -> std::optional<AxisText> {
        if (!labelledTick(v, r)) return std::nullopt;
        return AxisText{QString::fromStdString(axisTickText(v, xDigits)), xTickFont, Qt::black};
    };

    // Marker lines.
    for (int i = 0; i < marks.count(); ++i) {
        const bool tune = st._isTuneMarker(i);
        QColor line, bg;
        // The first matching role sets the colour: the marker whose bandwidth is being edited
        // (alternating with the blink), then the selected marker, then a tune marker, then any
        // other marker. Plain markers get a translucent line and a darker translucent label
        // background.
        if (i == marks.bwEditMarker) {
            line = bg = QColor::fromRgba(st.blinkOn() ? 0xFFFF9800 : 0xFFF44336);
        } else if (i == marks.selectedMarker) {
            line = bg = QColor::fromRgba(tune ? 0xFF00C853 : 0xFF4CAF50);
        } else if (tune) {
            line = bg = QColor::fromRgba(0xFF2E7D32);
        } else {
            line = QColor::fromRgba(0x8A000000);
            bg = QColor::fromRgba(0x73000000);
        }
        ExtraLine l;
        l.value = marks.markers[static_cast<std::size_t>(i)];
        l.color = line;
        const bool selected = i == marks.selectedMarker;
        // Only the selected marker is solid and two pixels wide. All others are dashed.
        l.width = selected ? 2 : 1;
        if (!selected) l.dash = {4, 4};
        l.label.show = true;
        l.label.text = st._getMarkerLabel(i);
        l.label.font = boldPixelFont(11);
        l.label.textColor = Qt::white;
        l.label.background = bg;
        l.label.padding = 5;
        d.verticalLines.push_back(l);
    }

    // Bandwidth lines of the edited marker, and the preview of a marker drag.
    if (marks.bwEditMarker != -1 && marks.isValidIndex(marks.bwEditMarker)) {
        const double f = marks.markers[static_cast<std::size_t>(marks.bwEditMarker)];
        auto it = marks.markerBWs.find(marks.bwEditMarker);
        // A marker with no stored bandwidth uses the default. With f = 2.4 and bw = 0.1, the lines
        // fall at 2.35 and 2.45.
        const double bw = it != marks.markerBWs.end() ? it->second : MarkerSet::kDefaultBandwidthGhz;
        for (int side : {-1, 1}) {
            ExtraLine l;
            l.value = f + side * bw / 2;
            l.color = QColor::fromRgba(0xFFFF9800);
            l.width = 2;
            l.label.show = true;
            l.label.text = side < 0 ? QString::fromUtf8("\u25C0") : QString::fromUtf8("\u25B6");
            l.label.font = boldPixelFont(12);
            l.label.textColor = QColor::fromRgba(0xFFFF9800);
            l.label.padding = 6;
            // The lower line's left arrow sits at its left, the upper line's right arrow at its
            // right.
            l.label.alignment = side < 0 ? Qt::AlignLeft : Qt::AlignRight;
            d.verticalLines.push_back(l);
        }
    }
    // The drag preview shows only while a marker is selected and no bandwidth edit is open.
    if (marks.markerDragFreq && marks.selectedMarker != -1 && marks.bwEditMarker == -1) {
        ExtraLine l;
        l.value = *marks.markerDragFreq;
        l.color = QColor::fromRgba(0xFFF44336);
        l.width = 1;
        l.dash = {4, 4};
        l.label.show = true;
        l.label.text =
            QString::fromStdString(frequencyText(*marks.markerDragFreq, st.readoutFreqStepGhz(), 3));
        l.label.font = boldPixelFont(10);
        l.label.textColor = QColor::fromRgba(0xFFF44336);
        l.label.padding = 0;
        l.label.bottomInset = 25;
        d.verticalLines.push_back(l);
    }

    // Reference lines with a dot wherever they cross a trace. Every crossing is found over the traces
    // as they were given before any dot series is added, so dot series are never searched; the
    // traces are not copied for it, as a long sweep's traces hold megabytes.
    auto refLine = [](double v) {
        ExtraLine l;
        l.value = v;
        l.color = Qt::black;
        l.width = 1.2;
        l.dash = {4, 4};
        return l;
    };
    // Each entry pairs a line's crossings with whether their labels sit above the dot, which is
    // true for horizontal lines only.
    std::vector<std::pair<std::vector<Intersection>, bool>> crossings;
    // Each crossing becomes a one-point series with a fully transparent colour, so only its dot
    // painter is visible. The single painter is shared for that point.
    auto addDots = [&series](const std::vector<Intersection>& hits, bool above) {
        for (const auto& h : hits) {
            LineSeries s;
            s.points = {h.spot};
            s.color = QColor::fromRgba(0x00000000);
            auto painter = std::make_shared<LineIntersectDotPainter>(h.label, above);
            s.dotPainter = [painter](const ChartPoint&, int) { return painter; };
            series.push_back(std::move(s));
        }
    };
    std::vector<double> hs = st.hLines();
    // The live line being placed joins the fixed lines only while its mode is on and it has a
    // value, and it gets the same dots.
    if (st.hLineMode() && st.hLineLive()) hs.push_back(*st.hLineLive());
    for (double y : hs) {
        d.horizontalLines.push_back(refLine(y));
        crossings.emplace_back(findHLineIntersections(series, y, st.dataReadoutStepGhz()), true);
    }
    std::vector<double> vs = st.vLines();
    if (st.vLineMode() && st.vLineLive()) vs.push_back(*st.vLineLive());
    for (double x : vs) {
        d.verticalLines.push_back(refLine(x));
        crossings.emplace_back(findVLineIntersections(series, x, st.dataReadoutStepGhz()), false);
    }
    for (const auto& [hits, above] : crossings) addDots(hits, above);

    // The chart takes over the caller's traces together with the dots appended after them.
    d.series = std::move(series);
    return d;
}

}  // namespace korvex

#include <algorithm>
#include <cmath>

#include "chart/chart_series.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen_state.h"
#include "common/chart_font_dialog.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString fixed(double v, int digits) {
    return QString::fromStdString(toFixed(v, digits));
}

QFont boldPixelFont(int px) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

QString intersectionLabel(double x, double y) {
    return "(" + fixed(y, 3) + ", " + frequencyShortText(x) + ")";
}

}  // namespace

double RFGraphScreenState::_yTicksReservedSize() const {
    return std::clamp(textStyles.yAxisTicks.size * 4.5, 22.0, 100.0);
}
double RFGraphScreenState::_yTitleNameSize() const {
    return std::clamp(textStyles.yAxisTitle.size + 10, 18.0, 50.0);
}
double RFGraphScreenState::_xTitleNameSize() const {
    return std::clamp(textStyles.xAxisTitle.size + 8, 14.0, 40.0);
}
double RFGraphScreenState::_xTicksReservedSize() const {
    return std::clamp(textStyles.xAxisTicks.size * 2.4, 18.0, 50.0);
}
double RFGraphScreenState::_leftAxisWidth() const {
    return _yTicksReservedSize() + _yTitleNameSize();
}

std::vector<Intersection> RFGraphScreenState::_findVLineIntersections(const std::vector<LineSeries>& series,
                                                                      double x) {
    std::vector<Intersection> out;
    for (const auto& s : series) {
        if (s.points.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
            const auto& a = s.points[i];
            const auto& b = s.points[i + 1];
            if (std::abs(b.x - a.x) < 1e-12) continue;
            if (a.x <= x && x <= b.x) {
                const double y = a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
                out.push_back({intersectionLabel(x, y), {x, y}});
                break;
            }
        }
    }
    return out;
}

std::vector<Intersection> RFGraphScreenState::_findHLineIntersections(const std::vector<LineSeries>& series,
                                                                      double y) {
    std::vector<Intersection> out;
    for (const auto& s : series) {
        if (s.points.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
            const auto& a = s.points[i];
            const auto& b = s.points[i + 1];
            if ((a.y - y) * (b.y - y) > 0 || std::abs(b.y - a.y) < 1e-12) continue;
            const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
            out.push_back({intersectionLabel(x, y), {x, y}});
        }
    }
    return out;
}

LineChartData RFGraphScreenState::_buildCartesianChart(std::vector<LineSeries>& series) const {
    LineChartData d;
    d.xRange = freqView;
    d.yRange = yView;
    const double xInterval = freqView.span() / 10 > 0 ? freqView.span() / 10 : 1.0;
    const double yInterval = yView.span() / 10;
    d.verticalGridInterval = xInterval;
    d.horizontalGridInterval = yInterval;
    d.clipLeft = d.clipRight = d.clipBottom = true;
    d.clipTop = false;

    // Axes.
    d.left.titleSize = _yTitleNameSize();
    d.left.ticksSize = _yTicksReservedSize();
    d.left.interval = yInterval;
    d.left.ticksHint = "Double-click to set Y axis tick font";
    QString yTitle = "Mag(dB)";
    if (chartType == ChartType::vswr)
        yTitle = "VSWR";
    else if (chartType == ChartType::groupDelay)
        yTitle = "Delay(ns)";
    else if (chartType == ChartType::phase)
        yTitle = "Phase(deg)";
    d.left.title = AxisText{yTitle, fontOf(textStyles.yAxisTitle), Qt::black};
    const QFont yTickFont = fontOf(textStyles.yAxisTicks);
    d.left.tickLabel = [yTickFont, yInterval](double v, ViewRange r) -> std::optional<AxisText> {
        if (v <= r.start + 0.001 || v >= r.end - 0.001) return std::nullopt;
        return AxisText{fixed(v, yInterval >= 1 ? 0 : 2), yTickFont, Qt::black};
    };
    d.bottom.titleSize = _xTitleNameSize();
    d.bottom.ticksSize = _xTicksReservedSize();
    d.bottom.interval = xInterval;
    d.bottom.ticksHint = "Double-click to set X axis tick font";
    d.bottom.title = AxisText{"Frequency (GHz)", fontOf(textStyles.xAxisTitle), QColor::fromRgba(0xDD000000)};
    const QFont xTickFont = fontOf(textStyles.xAxisTicks);
    d.bottom.tickLabel = [xTickFont](double v, ViewRange r) -> std::optional<AxisText> {
        if (v <= r.start + 0.001 || v >= r.end - 0.001) return std::nullopt;
        return AxisText{fixed(v, 2), xTickFont, Qt::black};
    };

    // Marker lines.
    for (int i = 0; i < count(); ++i) {
        const bool tune = _isTuneMarker(i);
        QColor line, bg;
        if (i == bwEditMarker) {
            line = bg = QColor::fromRgba(blinkOn ? 0xFFFF9800 : 0xFFF44336);
        } else if (i == selectedMarker) {
            line = bg = QColor::fromRgba(tune ? 0xFF00C853 : 0xFF4CAF50);
        } else if (tune) {
            line = bg = QColor::fromRgba(0xFF2E7D32);
        } else {
            line = QColor::fromRgba(0x8A000000);
            bg = QColor::fromRgba(0x73000000);
        }
        ExtraLine l;
        l.value = markers[static_cast<std::size_t>(i)];
        l.color = line;
        const bool selected = i == selectedMarker;
        l.width = selected ? 2 : 1;
        if (!selected) l.dash = {4, 4};
        l.label.show = true;
        l.label.text = _getMarkerLabel(i);
        l.label.font = boldPixelFont(11);
        l.label.textColor = Qt::white;
        l.label.background = bg;
        l.label.padding = 5;
        d.verticalLines.push_back(l);
    }

    // Bandwidth lines of the edited marker, and the preview of a marker drag.
    if (bwEditMarker != -1 && isValidIndex(bwEditMarker)) {
        const double f = markers[static_cast<std::size_t>(bwEditMarker)];
        auto it = markerBWs.find(bwEditMarker);
        const double bw = it != markerBWs.end() ? it->second : kDefaultBandwidthGhz;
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
            l.label.alignment = side < 0 ? Qt::AlignLeft : Qt::AlignRight;
            d.verticalLines.push_back(l);
        }
    }
    if (markerDragFreq && selectedMarker != -1 && bwEditMarker == -1) {
        ExtraLine l;
        l.value = *markerDragFreq;
        l.color = QColor::fromRgba(0xFFF44336);
        l.width = 1;
        l.dash = {4, 4};
        l.label.show = true;
        l.label.text = fixed(*markerDragFreq, 3);
        l.label.font = boldPixelFont(10);
        l.label.textColor = QColor::fromRgba(0xFFF44336);
        l.label.padding = 0;
        l.label.bottomInset = 25;
        d.verticalLines.push_back(l);
    }

    // Reference lines with a dot wherever they cross a trace. The search runs over the series as
    // they were given, so earlier dot series are never searched.
    const std::vector<LineSeries> traces = series;
    auto refLine = [](double v) {
        ExtraLine l;
        l.value = v;
        l.color = Qt::black;
        l.width = 1.2;
        l.dash = {4, 4};
        return l;
    };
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
    std::vector<double> hs = hLines;
    if (hLineMode && hLineLive) hs.push_back(*hLineLive);
    for (double y : hs) {
        d.horizontalLines.push_back(refLine(y));
        addDots(_findHLineIntersections(traces, y), true);
    }
    std::vector<double> vs = vLines;
    if (vLineMode && vLineLive) vs.push_back(*vLineLive);
    for (double x : vs) {
        d.verticalLines.push_back(refLine(x));
        addDots(_findVLineIntersections(traces, x), false);
    }

    d.series = series;
    return d;
}

}  // namespace korvex

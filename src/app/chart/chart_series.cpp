#include "chart/chart_series.h"

#include <QPainter>
#include <algorithm>

#include "chart/rf_graph_screen_state.h"
#include "chart/trace_decimation.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QString fixed(double v, int digits) {
    return QString::fromStdString(toFixed(v, digits));
}

QFont boldFont(double pixelSize) {
    QFont f;
    f.setPixelSize(static_cast<int>(pixelSize));
    f.setBold(true);
    return f;
}

bool isDrift(const RFFile& f) {
    return f.name.rfind("Drift", 0) == 0;
}

}  // namespace

QString frequencyShortText(double ghz) {
    return ghz >= 1 ? fixed(ghz, 3) + "G" : fixed(ghz * 1000, 1) + "M";
}

void PeakDotPainter::draw(QPainter& p, QPointF c, const QRectF& area) const {
    const QColor color = QColor::fromRgba(isMax ? 0xFFF44336 : 0xFF2196F3);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double dy = isMax ? -8 : 8;
    const QPointF tri[3] = {c, QPointF(c.x() - 5, c.y() + dy), QPointF(c.x() + 5, c.y() + dy)};
    p.drawPolygon(tri, 3);

    const QFont font = boldFont(11);
    QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(label), h = fm.height();
    double x = c.x() - w / 2;
    if (x < 2)
        x = 2;
    else if (x + w > area.width() - 2)
        x = area.width() - w - 2;
    const double y = isMax ? c.y() - 26 : c.y() + 10;
    p.fillRect(QRectF(x, y, w, h), QColor::fromRgba(0xB3FFFFFF));
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, y + fm.ascent()), label);
}

void LineIntersectDotPainter::draw(QPainter& p, QPointF c, const QRectF& area) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, 4.5, 4.5);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 4.5, 4.5);

    const QFont font = boldFont(9);
    QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(label), h = fm.height();
    double x = labelAbove ? c.x() - w / 2 : c.x() + 7;
    double y = labelAbove ? c.y() - h - 7 : c.y() - h / 2;
    x = std::max(2.0, std::min(x, area.width() - w - 2));
    y = std::max(2.0, std::min(y, area.height() - h - 2));
    p.fillRect(QRectF(x, y, w, h), QColor::fromRgba(0xCCFFFFFF));
    p.setFont(font);
    p.setPen(QColor::fromRgba(0xFFF44336));
    p.drawText(QPointF(x, y + fm.ascent()), label);
}

std::vector<LineSeries> RFGraphScreenState::_buildChartSeries(ChartType type, int plotColumns) {
    std::vector<LineSeries> out;
    // Drift runs first, so that every ordinary trace lies over them.
    std::vector<std::size_t> order, others;
    for (std::size_t d = 0; d < files_.size(); ++d) (isDrift(*files_[d]) ? order : others).push_back(d);
    order.insert(order.end(), others.begin(), others.end());

    // Traces are reduced to what the plot's pixels can show: a few points per column of the
    // rectangular plot, or per pixel of the Smith chart.
    const int columns = std::max(1, plotColumns);
    const double side = smithPlotSize_ > 0 ? smithPlotSize_ : 600.0;
    // The Smith reduction is made at the whole chart's pixel grid, so that a zoom or pan of the
    // Smith view only repaints (a zoom of k shows at most k pixels of reduction).
    const SmithViewport smithGrid{kSmithDefaultView, kSmithDefaultView, side, side};
    const std::size_t smithBudget = static_cast<std::size_t>(side) * 16;
    std::vector<ChartPoint> gammas;

    std::vector<TouchstonePoint> storage;
    for (std::size_t d : order) {
        const RFFile& f = *files_[d];
        if (!f.isVisible) continue;
        // The full-resolution points in view: group delay is taken between neighbouring samples of
        // the data, and only the drawn line is thinned afterwards.
        auto inView = pointsInView(dataShownFor(f), freqView_, storage);
        if (inView.empty()) continue;
        const std::size_t n = inView.front().sParams.size();
        _ensureSeriesVisibility(n);
        const bool oneParam = std::count(paramVisible_.begin(), paramVisible_.end(), true) == 1;
        const bool drift = isDrift(f);

        QColor baseColor;
        for (std::size_t j = 0; j < n; ++j) {
            if (!paramVisible_[j]) continue;
            LineSeries s;
            if (type == ChartType::smithChart && !f.isSpreadsheet) {
                gammas.clear();
                gammas.reserve(inView.size());
                for (const auto& pt : inView) {
                    const Complex v = j < pt.sParams.size() ? pt.sParams[j] : Complex{};
                    gammas.push_back({v.re, v.im});
                }
                s.points = decimateScreenPath(gammas, smithGrid, smithBudget);
            } else {
                s.points = decimateTrace(inView, j, type, f.isSpreadsheet, freqView_, columns);
            }
            std::uint32_t argb;
            if (drift)
                argb = 0xFF9E9E9E;
            else if (f.lineColor)
                argb = *f.lineColor;
            else if (oneParam || monoColors_)
                argb = paletteColor(d);
            else
                argb = paletteColor(j);
            baseColor = QColor::fromRgba(argb);
            baseColor.setAlphaF(drift ? 0.4f : 1.0f);
            s.color = baseColor;
            s.width = drift ? 2.5 : 1.5;
            if (!drift && !monoColors_) {
                if (f.dashPattern)
                    s.dash.assign(f.dashPattern->begin(), f.dashPattern->end());
                else if (!oneParam && d != 0)
                    s.dash = {4, 4};
            }
            s.curved = type == ChartType::smithChart && !f.isSpreadsheet;
            out.push_back(std::move(s));
        }
    }

    if (showPeaks_ && type != ChartType::smithChart) {
        auto peakSeries = [](const ChartPoint& pt, bool isMax) {
            LineSeries s;
            s.points = {pt};
            s.color = QColor::fromRgba(0x00000000);
            const QString label =
                QString(isMax ? "Max (" : "Min (") + fixed(pt.y, 2) + ", " + fixed(pt.x, 3) + "G)";
            auto painter = std::make_shared<PeakDotPainter>(isMax, label);
            s.dotPainter = [painter](const ChartPoint&, int) { return painter; };
            return s;
        };
        if (maxPeak_) out.push_back(peakSeries(*maxPeak_, true));
        if (minPeak_) out.push_back(peakSeries(*minPeak_, false));
    }
    return out;
}

}  // namespace korvex

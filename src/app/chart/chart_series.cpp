#include "chart/chart_series.h"

#include <QPainter>
#include <algorithm>

#include "chart/data_views.h"
#include "chart/file_list_model.h"
#include "chart/rf_graph_screen_state.h"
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

std::vector<bool> RFGraphScreenState::visibleValuesFor(std::size_t valueCount) const {
    return visibleValuesOf(valueCount, paramVisible_, loadedFilePortCount());
}

bool RFGraphScreenState::oneParamVisible() const {
    return std::count(paramVisible_.begin(), paramVisible_.end(), true) == 1;
}

QColor RFGraphScreenState::traceColor(std::size_t d, std::size_t chip) const {
    if (d >= files_.size()) return QColor::fromRgba(paletteColor(d));
    const RFFile& f = *files_[d];
    if (isDrift(f)) {
        QColor c = QColor::fromRgba(0xFF9E9E9E);
        c.setAlphaF(0.4f);
        return c;
    }
    if (f.lineColor) return QColor::fromRgba(*f.lineColor);
    return QColor::fromRgba(oneParamVisible() || monoColors_ ? paletteColor(d) : paletteColor(chip));
}

std::vector<int> RFGraphScreenState::traceDash(std::size_t d) const {
    if (d >= files_.size() || monoColors_ || isDrift(*files_[d])) return {};
    if (files_[d]->dashPattern) return *files_[d]->dashPattern;
    return defaultDashPattern(d, paramVisible_);
}

std::vector<LineSeries> RFGraphScreenState::_buildChartSeries(ChartType type) {
    std::vector<LineSeries> out;
    // Drift runs first, so that every ordinary trace lies over them.
    std::vector<std::size_t> order, others;
    for (std::size_t d = 0; d < files_.size(); ++d) (isDrift(*files_[d]) ? order : others).push_back(d);
    order.insert(order.end(), others.begin(), others.end());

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
        const std::vector<bool> shown = visibleValuesFor(n);
        const bool drift = isDrift(f);

        for (std::size_t j = 0; j < n; ++j) {
            if (!shown[j]) continue;
            LineSeries s;
            if (type == ChartType::smithChart && !f.isSpreadsheet) {
                auto thinned = downsampleData(inView);
                for (const auto& pt : thinned) {
                    const Complex v = j < pt.sParams.size() ? pt.sParams[j] : Complex{};
                    s.points.push_back({v.re, v.im});
                }
            } else {
                const auto y = traceValues(inView, j, type, f.isSpreadsheet);
                s.points = thinSeries(inView, y);
            }
            s.color = traceColor(d, chipIndexOf(n, j, loadedFilePortCount()).value_or(j));
            s.width = drift ? 2.5 : 1.5;
            const auto dash = traceDash(d);
            s.dash.assign(dash.begin(), dash.end());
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

/*
 * Adapts a chart screen that may be destroyed to the EntryChart interface the graph entries call,
 * and keeps two helpers the configuration reader shares. Each ScreenEntryChart forwarder checks
 * the QPointer chart_ first, so a call on a destroyed chart does nothing and a getter returns a
 * fixed fallback. setChartTypeFromName picks the text and table views itself and hands every other
 * name to the chart. runAfterNextFrame delays a step by one frame's length on a timer tied to a
 * guard object.
 */
#include "desktop/column/chart_links.h"

#include <QTimer>

#include "chart/rf_graph_screen_state.h"
#include "rf/rf_file.h"

namespace korvex {

namespace {
// One frame of the window's refresh.
constexpr int kFrameMs = 16;
}  // namespace

// The delay is a fixed kFrameMs; the guard is the timer's context, so the step is dropped if the
// guard is destroyed before the timer fires.
void runAfterNextFrame(QObject* guard, std::function<void()> fn) {
    QTimer::singleShot(kFrameMs, guard, std::move(fn));
}

// The text and table names are matched here and chosen through _chooseChartType; every other name
// goes to the chart's setChartTypeByName.
void setChartTypeFromName(RFGraphScreenState& chart, const QString& name) {
    if (name == "text")
        chart._chooseChartType(ChartType::text);
    else if (name == "table")
        chart._chooseChartType(ChartType::table);
    else
        chart.setChartTypeByName(name);
}

void ScreenEntryChart::setChartTypeByName(const std::string& name) {
    if (chart_) setChartTypeFromName(*chart_, QString::fromStdString(name));
}
void ScreenEntryChart::showSingleParam(int out, int in) {
    if (chart_) chart_->showSingleParam(out, in);
}
void ScreenEntryChart::setShowGraphTitle(bool show) {
    if (chart_) chart_->setShowGraphTitle(show);
}
void ScreenEntryChart::setGraphTitle(const std::string& title) {
    if (chart_) chart_->setGraphTitle(QString::fromStdString(title));
}
void ScreenEntryChart::setShowLegend(bool show) {
    if (chart_) chart_->setShowLegend(show);
}
void ScreenEntryChart::setShowFreqRangeLabel(bool show) {
    if (chart_) chart_->setShowFreqRangeLabel(show);
}
void ScreenEntryChart::setSmithFormatByName(const std::string& name) {
    if (chart_) chart_->setSmithFormatByName(QString::fromStdString(name));
}
void ScreenEntryChart::replaceMarkersGhz(const std::vector<double>& ghz) {
    if (chart_) chart_->replaceMarkersGhz(ghz);
}
void ScreenEntryChart::setTextStyles(const ChartTextStyles& styles) {
    if (chart_) chart_->setTextStyles(styles);
}
void ScreenEntryChart::setLegendOffset(double x, double y) {
    if (chart_) chart_->setLegendOffset(x, y);
}
void ScreenEntryChart::setMarkerBoxOffset(double x, double y) {
    if (chart_) chart_->setMarkerBoxOffset(x, y);
}
void ScreenEntryChart::setFreqRangeGhz(double start, double stop, bool lock) {
    if (chart_) chart_->setFreqRangeGhz(start, stop, lock);
}
void ScreenEntryChart::unlockFreqRange() {
    if (chart_) chart_->unlockFreqRange();
}
void ScreenEntryChart::setYFromRefSpan(double ref, double span) {
    if (chart_) chart_->setYFromRefSpan(ref, span);
}
void ScreenEntryChart::autoScaleYAxis() {
    if (chart_) chart_->_autoScaleYAxis();
}
void ScreenEntryChart::afterNextFrame(std::function<void()> step) {
    // The step belongs to this chart: it is dropped when the chart or the owner is gone.
    QPointer<RFGraphScreenState> chart = chart_;
    // The timer is tied to the owner while it lives and to the chart otherwise; the closure still
    // checks its own pointer, because the owner can outlive the chart.
    runAfterNextFrame(owner_ ? owner_.data() : chart_.data(), [chart, step = std::move(step)] {
        if (chart) step();
    });
}

std::vector<double> ScreenEntryChart::markersGhz() const {
    // With no chart the entry sees no markers, an empty vector.
    return chart_ ? chart_->markers() : std::vector<double>{};
}
std::pair<double, double> ScreenEntryChart::freqViewGhz() const {
    // A chart that is gone reports a zero-width view from 0 to 0.
    if (!chart_) return {0, 0};
    const ViewRange v = chart_->freqView();
    return {v.start, v.end};
}
int ScreenEntryChart::loadedPortCount() const {
    return chart_ ? chart_->loadedFilePortCount() : 0;
}
double ScreenEntryChart::freqStepGhz() const {
    return chart_ ? chart_->readoutFreqStepGhz() : 0.0;
}
ChartTextStyles ScreenEntryChart::textStyles() const {
    return chart_ ? chart_->textStyles() : ChartTextStyles{};
}
std::pair<double, double> ScreenEntryChart::legendOffset() const {
    // When the chart is gone, these fixed pairs stand in for the legend and marker-box offsets.
    if (!chart_) return {9999, 8};
    const QPointF p = chart_->legendOffsetState();
    return {p.x(), p.y()};
}
std::pair<double, double> ScreenEntryChart::markerBoxOffset() const {
    if (!chart_) return {9999, 9999};
    const QPointF p = chart_->markerBoxOffsetState();
    return {p.x(), p.y()};
}

}  // namespace korvex

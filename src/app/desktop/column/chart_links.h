#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "config/config_reader.h"
#include "config/graph_entry.h"

namespace korvex {

class RFGraphScreenState;

// Sets the chart type by any of the seven chart type names, the text and table views among them
// (a saved table view comes back as the table view); other names give magnitude in dB.
void setChartTypeFromName(RFGraphScreenState& chart, const QString& name);

// A graph entry's view of a chart screen that may go away: every call on a chart that is gone does
// nothing, and post-frame steps run on a timer owned by `owner`.
class ScreenEntryChart : public EntryChart {
  public:
    ScreenEntryChart(RFGraphScreenState* chart, QObject* owner) : chart_(chart), owner_(owner) {}

    bool exists() const { return !chart_.isNull(); }
    // The port count of the chart's loaded data (0 for none or a chart gone): entries name their
    // S-parameters as that device names them.
    int loadedPortCount() const;

    void setChartTypeByName(const std::string& name) override;
    void showSingleParam(int out, int in) override;
    void setShowGraphTitle(bool show) override;
    void setGraphTitle(const std::string& title) override;
    void setShowLegend(bool show) override;
    void setShowFreqRangeLabel(bool show) override;
    void setSmithFormatByName(const std::string& name) override;
    void replaceMarkersGhz(const std::vector<double>& ghz) override;
    void setTextStyles(const ChartTextStyles& styles) override;
    void setLegendOffset(double x, double y) override;
    void setMarkerBoxOffset(double x, double y) override;
    void setFreqRangeGhz(double start, double stop, bool lock) override;
    void unlockFreqRange() override;
    void setYFromRefSpan(double ref, double span) override;
    void autoScaleYAxis() override;
    void afterNextFrame(std::function<void()> step) override;

    std::vector<double> markersGhz() const override;
    std::pair<double, double> freqViewGhz() const override;
    double freqStepGhz() const override;
    ChartTextStyles textStyles() const override;
    std::pair<double, double> legendOffset() const override;
    std::pair<double, double> markerBoxOffset() const override;

  private:
    QPointer<RFGraphScreenState> chart_;
    QPointer<QObject> owner_;
};

// Runs `fn` after the next frame has been drawn, unless `guard` has gone by then.
void runAfterNextFrame(QObject* guard, std::function<void()> fn);

}  // namespace korvex

#include "simulator/tools_tab.h"

#include <QVBoxLayout>

#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"

namespace korvex {

namespace {

RFGraphScreenConfig toolsChartConfig() {
    RFGraphScreenConfig c;
    c.title = "RF Circuit Simulator";
    c.markerButtonLabel = "Tune Freq";
    c.showFileButtons = false;
    c.toolsMode = true;
    return c;
}

}  // namespace

ToolsTabState::ToolsTabState(QObject* parent)
    : TabState(parent), chart_(new RFGraphScreenState(toolsChartConfig(), this)) {}

void ToolsTabState::loadSnpFileFromPlot(RFFilePtr file, bool) {
    if (!file) return;
    chart_->clearFiles();
    chart_->addFile(std::move(file));
}

ToolsTab::ToolsTab(ToolsTabState* state, std::function<void(RFFilePtr, bool)> onSend, QWidget* parent)
    : QWidget(parent), onSendSimToPlot(std::move(onSend)), state_(state) {
    setObjectName("toolsTab");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new RFGraphScreen(state_->chartState()));
}

}  // namespace korvex

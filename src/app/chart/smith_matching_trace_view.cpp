#include "chart/smith_matching_trace_view.h"

namespace korvex {

namespace {

SmithBoundaryDot::Kind dotKind(SmithTraceDot::Kind k) {
    switch (k) {
        case SmithTraceDot::Kind::start:
            return SmithBoundaryDot::Kind::device;
        case SmithTraceDot::Kind::end:
            return SmithBoundaryDot::Kind::port;
        case SmithTraceDot::Kind::intermediate:
            break;
    }
    return SmithBoundaryDot::Kind::inner;
}

}  // namespace

void setSmithMatchingTrace(SmithChartData& data, const std::vector<SmithTraceLayer>& layers) {
    data.matchingTrace.clear();
    data.boundaryDots.clear();
    for (const auto& layer : layers) {
        SmithTrace t;
        t.points = layer.path.points;
        t.color = QColor::fromRgba(layer.path.color);
        t.width = layer.path.width;
        t.dash = layer.path.dash;
        data.matchingTrace.push_back(std::move(t));
        for (const auto& d : layer.dots) data.boundaryDots.push_back({d.gamma, dotKind(d.kind)});
    }
}

}  // namespace korvex

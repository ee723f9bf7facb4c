#pragma once

#include <vector>

#include "chart/smith_chart_view.h"
#include "chart/smith_matching_trace.h"

namespace korvex {

// Puts the matching trace's layers into the Smith chart's frame data: the dashed paths and the
// boundary dots (the device end as the open square, the port end black, the others light green).
void setSmithMatchingTrace(SmithChartData& data, const std::vector<SmithTraceLayer>& layers);

}  // namespace korvex

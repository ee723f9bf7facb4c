#pragma once

#include <QRectF>
#include <vector>

#include "chart/smith_matching_trace.h"

class QPainter;

namespace korvex {

// Draws the layers of the matching trace: each dashed path, then its boundary dots (green
// intermediate dots, the black end dot and the open start square). Dots whose reflection is not
// finite are left out.
void paintSmithMatchingTrace(QPainter& p, const SmithViewport& viewport, const QRectF& bounds,
                             const std::vector<SmithTraceLayer>& layers);

}  // namespace korvex

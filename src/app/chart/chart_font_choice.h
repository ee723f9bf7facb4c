#pragma once

#include <QString>

#include "config/chart_text_styles.h"

namespace korvex {

class RFGraphScreenState;

// The chart's one way to the font dialog: the chosen font replaces one text role's style. Nothing
// changes when the dialog is cancelled or the state went away meanwhile.
void chooseChartFont(RFGraphScreenState* state, const QString& title, ChartFontStyle ChartTextStyles::*role);

}  // namespace korvex

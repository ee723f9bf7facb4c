/*
 * Picks a font for one chart text role through the dialog and stores it in the state.
 */
#include "chart/chart_font_choice.h"

#include <QPointer>

#include "chart/rf_graph_screen_state.h"
#include "common/chart_font_dialog.h"

namespace korvex {

void chooseChartFont(RFGraphScreenState* state, const QString& title, ChartFontStyle ChartTextStyles::*role) {
    if (!state || !state->isAttached()) return;
    // The state may go away while the dialog is open; the guard then reads null.
    QPointer<RFGraphScreenState> guard(state);
    auto chosen = showChartFontDialog(state->dialogParent(), state->textStyles().*role, title);
    if (!chosen || !guard || !guard->isAttached()) return;
    ChartTextStyles next = guard->textStyles();
    next.*role = *chosen;
    guard->setTextStyles(next);
}

}  // namespace korvex

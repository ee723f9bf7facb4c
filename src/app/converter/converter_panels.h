#pragma once

#include <QWidget>

namespace korvex {

class ConverterTabState;

// The option panel of the open tool, built from the state; its controls write the state.
QWidget* _toolPanel(ConverterTabState* state);

// The summary tool's set-up dialog; changes the tab's settings only on "Apply".
void _showSummaryTableSetupDialog(ConverterTabState* state, QWidget* parent);

}  // namespace korvex

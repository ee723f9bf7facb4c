#pragma once

#include "utils/calc_widgets.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace korvex {

class UtilsTabState;

// "Microstrip line Calculator": substrate, the two conversion rows and the results.
class MicrostripPage : public CalcPage {
    Q_OBJECT
  public:
    explicit MicrostripPage(UtilsTabState* state, QWidget* parent = nullptr);
    void refresh() override;

  private:
    UtilsTabState* state_;
    std::vector<CalcField*> fields_;
    std::vector<CalcField*> lengthFields_;  // those that carry the current unit
    QToolButton* unit_;
    QCheckBox* physical_;
    QLabel* result_;
};

}  // namespace korvex

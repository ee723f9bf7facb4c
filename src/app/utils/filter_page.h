#pragma once

#include <QDialog>

#include "calc/lc_filter.h"
#include "utils/calc_widgets.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvex {

class UtilsTabState;

// "Component Range Config": the eight element limits of the filter synthesis.
class RangeConfigDialog : public QDialog {
    Q_OBJECT
  public:
    RangeConfigDialog(const calc::ComponentLimits& limits, QWidget* parent = nullptr);
    // The limits as typed; a minimum that is not a number reads 0.1, a maximum 100.
    calc::ComponentLimits limits() const;

  private:
    std::vector<QLineEdit*> edits_;  // min, max of series L, shunt L, series C, shunt C
};

// "Filter Design".
class FilterPage : public CalcPage {
    Q_OBJECT
  public:
    explicit FilterPage(UtilsTabState* state, QWidget* parent = nullptr);
    void refresh() override;

  private:
    void _openRangeConfig();

    UtilsTabState* state_;
    ChipRow* type_;
    QComboBox* topology_;
    QComboBox* approximation_;
    CalcField* ripple_;
    std::vector<CalcField*> fields_;
    CalcField* bw_;
    QLabel* output_;
};

}  // namespace korvex

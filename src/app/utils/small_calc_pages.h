/*
 * Declares three calculator pages that read and write one shared state object through a pointer.
 * Each page keeps pointers to its own child widgets so that refresh can write the state's values
 * back into them.
 */
#pragma once

#include "utils/calc_widgets.h"

class QCheckBox;
class QLabel;

namespace korvex {

class UtilsTabState;

// "Q/Loss Calculator".
class QLossPage : public CalcPage {
    Q_OBJECT
  public:
    explicit QLossPage(UtilsTabState* state, QWidget* parent = nullptr);
    void refresh() override;

  private:
    // The state that refresh reads and that the page's widgets write into.
    UtilsTabState* state_;
    ChipRow* kind_;
    CalcField* value_;
    CalcField* esr_;
    CalcField* freq_;
    QCheckBox* shunt_;
    QLabel* result_;
};

// "S11 <-> Z Calculator".
class S11Page : public CalcPage {
    Q_OBJECT
  public:
    explicit S11Page(UtilsTabState* state, QWidget* parent = nullptr);
    void refresh() override;

  private:
    UtilsTabState* state_;
    // The five fields refresh updates: Z0, magnitude, phase, R and X.
    std::vector<CalcField*> fields_;
    CalcCard* infoCard_;
    QLabel* info_;
};

// "Attenuator Calculator".
class AttenuatorPage : public CalcPage {
    Q_OBJECT
  public:
    explicit AttenuatorPage(UtilsTabState* state, QWidget* parent = nullptr);
    void refresh() override;

  private:
    UtilsTabState* state_;
    CalcField* z0_;
    CalcField* db_;
    ChipRow* type_;
    QLabel* result_;
};

}  // namespace korvex

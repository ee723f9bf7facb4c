#pragma once

#include "chart/state_view.h"

class QScrollArea;

namespace korvex {

// The tabular marker display: one row per visible data set and selected S-parameter, one column per
// marker (magnitude in dB), sortable headers, resizable columns and delta rows against data set 1.
class MarkerTable : public StateView {
    Q_OBJECT
  public:
    explicit MarkerTable(RFGraphScreenState* state, QWidget* parent = nullptr);

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override;

  private:
    QWidget* _buildMarkerTableView();
    QWidget* content_ = nullptr;
    bool stale_ = false;  // the state changed while the table was hidden
};

}  // namespace korvex

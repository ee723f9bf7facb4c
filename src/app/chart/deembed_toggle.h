#pragma once

#include <QWidget>

#include "chart/chart_deembed_state.h"

class QCheckBox;
class QPushButton;

namespace korvex {

// The de-embedding group of the chart's top control row: the switch that shows de-embedded data
// and the button that opens the panel, labelled with the de-embedding state ("De-embed ✓" once
// results are applied and shown, "De-embed ⚠" after a new data set reset them).
class DeembedToggleGroup : public QWidget {
    Q_OBJECT
  public:
    explicit DeembedToggleGroup(QWidget* parent = nullptr);

    void refresh(const ChartDeembedState& state, bool panelOpen);

    QCheckBox* checkBox() const { return check_; }
    QPushButton* button() const { return button_; }

  signals:
    void enabledToggled(bool on);
    void panelToggleRequested();

  private:
    QCheckBox* check_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace korvex
